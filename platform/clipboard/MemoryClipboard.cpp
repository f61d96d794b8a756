/*
 * An in-process clipboard: a single MemoryClipboard, built on the first call to Memory() and never
 * deleted, holds the text, and an empty string stands for no text. The back end's methods and the
 * two test hooks all reach that same object, and the hooks write its fields directly.
 */
#include "platform/clipboard/ClipboardBackEnds.h"

namespace VQ::Platform {

namespace {

class MemoryClipboard : public ClipboardBackEnd {
public:
    bool SetText(std::string_view text) override
    {
        // A refused set leaves the earlier content as it was.
        if (refusing)
            return false;
        content.assign(text);
        return true;
    }
    bool HasText() override { return !content.empty(); }
    bool GetText(std::string& text) override
    {
        text = content;
        return !text.empty();
    }

    // Empty for content that is not text, as SDL reports it.
    std::string content;
    bool refusing = false;
};

MemoryClipboard& Memory()
{
    static MemoryClipboard* clipboard = new MemoryClipboard();
    return *clipboard;
}

} // namespace

ClipboardBackEnd& GetMemoryClipboard()
{
    return Memory();
}

void SetMemoryClipboardFromOtherProgram(const std::optional<std::string>& text)
{
    Memory().content = text.value_or(std::string());
}

void SetMemoryClipboardRefusing(bool refusing)
{
    Memory().refusing = refusing;
}

} // namespace VQ::Platform
