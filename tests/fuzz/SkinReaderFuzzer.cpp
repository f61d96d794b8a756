// Arbitrary bytes to both readers of the control factory: as a skin parsed twice into one factory (the
// reader state carries from one parse to the next), and as both string-table documents in a language
// the first byte picks and then as a skin into that same factory, all from memory. Any parse may fail,
// but nothing may crash, and the language the string tables settle on is one of the fallback sequence.
#include "vqframework/controlbase/ControlFactory.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using VQ::LControlFactory;
using VQ::RCPtr;
using String = LControlFactory::String;

constexpr int32_t Languages[] = {0x0009, 0x0409, 0x0407, 0x0007, 0x0C04, 0x0404, 0x1404, 0x7C04, 0x0411, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input is parsed up to eight times; longer ones add time, not paths.
    if (size > 1 << 16)
        return 0;
    // Zero-terminated as well, since a length of 0 may mean "up to the zero".
    std::vector<char> bytes(data, data + size);
    bytes.push_back(0);

    {
        const RCPtr<LControlFactory> factory(new LControlFactory(String("PresetEditor")));
        for (int pass = 0; pass < 2; ++pass) {
            const VQ::VQRESULT result = factory->ParseXML(bytes.data(), int32_t(size));
            Check(result == VQ::S_OK || result == VQ::E_FAIL);
            Check(result == VQ::S_OK || !factory->GetParseErrorText().IsEmpty());
        }
    }

    const int32_t language = Languages[size ? data[0] % std::size(Languages) : 0];
    const RCPtr<LControlFactory> factory(new LControlFactory(String("PresetEditor")));
    const std::span<const char> document(bytes.data(), size);
    factory->ParseStringTables(document, document, language);
    const int32_t settled = factory->GetLanguage();
    Check(settled == language || settled == (language & 0xFF) ||
          settled == LControlFactory::LanguageChineseTraditional || settled == LControlFactory::LanguageEnglish);
    if (const RCPtr<VQ::LStringTable> table = factory->GetApplicationStringTable()) {
        VQ::LStringTable::Entries entries;
        table->GetStrings(entries);
        Check(entries.size() == table->GetCount());
    }
    factory->GetFrameworkStringTable();

    const VQ::VQRESULT loaded = factory->ParseXML(bytes.data(), int32_t(size));
    Check(loaded == VQ::S_OK || loaded == VQ::E_FAIL);
    return 0;
}
