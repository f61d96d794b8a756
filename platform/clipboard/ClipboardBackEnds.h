// The stores the clipboard's text lives in: the system's, through SDL, and an in-process one for
// tests. The counter and the marker are kept above them, in Clipboard.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VQ::Platform {

class ClipboardBackEnd {
public:
    virtual ~ClipboardBackEnd() = default;
    // Empty text leaves the clipboard without text.
    virtual bool SetText(std::string_view text) = 0;
    virtual bool HasText() = 0;
    // False, with text emptied, when there is no text or it cannot be read.
    virtual bool GetText(std::string& text) = 0;
};

// Each made on first use and never destroyed.
ClipboardBackEnd& GetSdlClipboard();
ClipboardBackEnd& GetMemoryClipboard();

// Plays another program on the in-process clipboard: replaces its content with the text, or with
// something that is not text when there is none. The caller then does what the window loop does on
// the system's update event (OnClipboardUpdate).
void SetMemoryClipboardFromOtherProgram(const std::optional<std::string>& text);
// While set, the in-process clipboard refuses every set, as a system clipboard held open elsewhere
// does.
void SetMemoryClipboardRefusing(bool refusing);

} // namespace VQ::Platform
