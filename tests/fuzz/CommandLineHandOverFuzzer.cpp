// Arbitrary bytes as the command line a second instance hands over: they are read no further than the
// block (the sanitizer sees any over-read) nor past the first zero, and the text read is one that
// reads back as itself.
#include "vqframework/control/CommandLineHandOver.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Text = VQ::StringT<char16_t, char>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Text text(u"before");
    Check(VQ::ReadCommandLineHandOver(data, size, text));
    const void* zero = size ? std::memchr(data, 0, size) : nullptr;
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    // A unit comes from at least one byte before the zero.
    Check(size_t(text.GetLength()) <= length);
    Check(text.View().find(u'\0') == std::u16string_view::npos);

    const std::string utf8 = text.ToUTF8().GetString();
    Text again;
    Check(VQ::ReadCommandLineHandOver(utf8.data(), utf8.size(), again));
    Check(again.View() == text.View());
    return 0;
}
