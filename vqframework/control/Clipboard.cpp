/*
 * Implements LClipboard, which moves text between the application's UTF-16 strings and the system
 * clipboard's UTF-8 and turns the four edit notifications into edits on the active window's focus
 * scope. SetText and GetText share a cache, m_content, which stands for the clipboard only while
 * the platform change counter still equals m_sequenceNumber. When another program takes the
 * clipboard, ForgetApplicationClipboard drops the cache through the application services.
 * Initialize must succeed before Receive passes anything on, because it sets m_initialized.
 */
#include "vqframework/control/Clipboard.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/scope/ScopedValue.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/storage/ConvertUTF.h"

#include <stdexcept>
#include <string>

namespace VQ {

namespace {

// Another program took the clipboard: what the application's clipboard cached is no longer there.
void ForgetApplicationClipboard()
{
    IApplicationServices* services = GetApplicationServices();
    // When there is no service or no clipboard, nothing happens. Null content only drops the cache
    // and writes nothing to the system clipboard.
    if (const RCPtr<LClipboard> clipboard = services ? services->GetClipboard() : nullptr)
        (void)clipboard->SetText(nullptr);
}

// Other programs may put any bytes on the clipboard: each byte that starts no well-formed sequence
// reads as U+FFFD, and the text goes on after it.
LClipboard::String FromClipboardText(std::string_view utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes.
    std::u16string units(utf8.size(), u'\0');
    const char* source = utf8.data();
    const char* const end = source + utf8.size();
    char16_t* target = units.data();
    char16_t* const targetEnd = target + units.size();
    while (source != end) {
        // The converter stops at the first byte it rejects and leaves source there. For "A\xFFB",
        // the first call writes 'A' and stops at 0xFF. The loop then writes U+FFFD and skips that
        // byte, and the second call writes 'B' and returns ConversionOK. Each replacement uses one
        // unit for at least one byte, so the buffer is never overrun.
        if (ConvertUTF8ToUTF16(&source, end, &target, targetEnd, StrictConversion) == ConversionOK)
            break;
        *target++ = u'\xFFFD';
        ++source;
    }
    LClipboard::String text;
    // Only the units actually written are kept; the rest of the buffer is zero padding.
    text.Assign(units.data(), int32_t(target - units.data()));
    return text;
}

// Our own text may hold unpaired surrogates, which are no UTF-8: they go out as U+FFFD.
std::string ToClipboardText(const LClipboard::String& text)
{
    const std::u16string_view units = text.View();
    // Three bytes a unit at most: a pair of four bytes is two units.
    std::string utf8(units.size() * 3, '\0');
    const char16_t* source = units.data();
    const char16_t* const end = source + units.size();
    char* target = utf8.data();
    char* const targetEnd = target + utf8.size();
    while (source != end) {
        // With StrictConversion, a lone surrogate stops the call. Take D800 followed by 'a': the
        // loop writes EF BF BD and skips the unit, then the next call writes 'a'. That is 4 bytes
        // against the 6 reserved.
        if (ConvertUTF16ToUTF8(&source, end, &target, targetEnd, StrictConversion) == ConversionOK)
            break;
        for (const char byte : {'\xEF', '\xBF', '\xBD'})
            *target++ = byte;
        ++source;
    }
    // Drops the unused tail of the three-bytes-per-unit reserve.
    utf8.resize(size_t(target - utf8.data()));
    return utf8;
}

} // namespace

RCPtr<LClipboard> LClipboard::Create()
{
    return RCPtr<LClipboard>(new LClipboard());
}

LClipboard::~LClipboard() = default;

VQRESULT LClipboard::Initialize()
{
    m_handlers = LNotificationHandler<LClipboard>::Create(this);
    IApplicationServices* services = GetApplicationServices();
    const RCPtr<LNotificationCenter> center = services ? services->GetNotificationCenter() : nullptr;
    // Registrations made before a throw stay in place. A thrown run-time error returns E_FAIL
    // before the lost-clipboard handler and m_initialized are set, so Receive then ignores every
    // notification.
    try {
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnCut, center, EditCutRequestName, 0));
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnCopy, center, EditCopyRequestName, 0));
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnPaste, center, EditPasteRequestName, 0));
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnDelete, center, EditDeleteRequestName, 0));
    } catch (const Exception<std::runtime_error>&) {
        return E_FAIL;
    }
    Platform::SetClipboardLostHandler(&ForgetApplicationClipboard);
    m_initialized = true;
    return S_OK;
}

VQRESULT LClipboard::SetText(const RCPtr<LRefCountedObject>& content)
{
    // A clipboard update arriving while the clipboard is written comes back here.
    if (m_busy)
        return S_FALSE;
    // m_busy goes back to false on every return below.
    const Platform::ScopedValue busy(m_busy, true);

    m_content = content;
    if (!content)
        return S_OK;

    bool written;
    // Only a TextObject becomes clipboard text. Any other object puts just a marker on the
    // clipboard and stays in m_content.
    if (const auto* text = dynamic_cast<const TextObject*>(content.Get())) {
        written = Platform::SetClipboardText(ToClipboardText(*text));
    } else {
        written = Platform::SetClipboardObjectMarker();
    }
    if (!written) {
        // The cache was not written to the clipboard, so it must not be given out as its content.
        m_content = nullptr;
        m_sequenceNumber = 0;
        return E_FAIL;
    }
    // Recording the counter after the write makes GetText take this write as unchanged and return
    // the cache.
    m_sequenceNumber = Platform::GetClipboardChangeCount();
    return S_OK;
}

RCPtr<LRefCountedObject> LClipboard::GetText()
{
    const uint32_t sequenceNumber = Platform::GetClipboardChangeCount();
    // While the marker is present, the cache is returned even when it is null.
    if (sequenceNumber == m_sequenceNumber || Platform::HasClipboardObjectMarker())
        return m_content;
    if (!Platform::HasClipboardText()) {
        m_content = nullptr;
        return m_content;
    }
    std::string utf8;
    if (Platform::GetClipboardText(utf8))
        m_content = TextObject::Create(FromClipboardText(utf8));
    else
        m_content = nullptr;
    // The counter is recorded even when reading failed, so the clipboard is not read again until
    // it changes.
    m_sequenceNumber = sequenceNumber;
    return m_content;
}

RCPtr<LControl> LClipboard::EditTarget()
{
    IApplicationServices* services = GetApplicationServices();
    LRootWindow* window = services ? services->GetActiveRootWindow() : nullptr;
    if (!window)
        return nullptr;
    const RCPtr<LControl> focus = window->GetFocusControl();
    if (!focus)
        return nullptr;
    RCPtr<LControl> scope = focus->GetFocusScope();
    // Only a scope that reports itself a focus scope receives edits.
    if (!scope || !scope->IsFocusScope())
        return nullptr;
    return scope;
}

bool LClipboard::CanPerformEdit(int32_t code)
{
    const RCPtr<LControl> target = EditTarget();
    return target && target->CanPerformEdit(code);
}

VQRESULT LClipboard::PerformEdit(int32_t code)
{
    const RCPtr<LControl> target = EditTarget();
    if (!target || !target->CanPerformEdit(code))
        return S_FALSE;
    return target->PerformEdit(code);
}

void LClipboard::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Before Initialize succeeds, nothing is dispatched.
    if (m_initialized && m_handlers)
        m_handlers->Dispatch(sender, notification);
}

VQRESULT LClipboard::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    if (m_handlers && distributor && id)
        m_handlers->RemoveHandler(distributor, id);
    // The base unregistration runs even when the table is absent or an argument is null.
    return LNotificationClient::Unregister(distributor, id);
}

// Each handler reports the request handled, whatever the edit did.
VQRESULT LClipboard::OnCut(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEdit(LControl::EditCut);
    return S_FALSE;
}

VQRESULT LClipboard::OnCopy(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEdit(LControl::EditCopy);
    return S_FALSE;
}

VQRESULT LClipboard::OnPaste(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEdit(LControl::EditPaste);
    return S_FALSE;
}

VQRESULT LClipboard::OnDelete(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEdit(LControl::EditDelete);
    return S_FALSE;
}

} // namespace VQ
