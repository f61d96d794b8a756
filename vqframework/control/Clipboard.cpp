#include "vqframework/control/Clipboard.h"

#include "platform/clipboard/Clipboard.h"
#include "vqframework/application/ApplicationServices.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/objectbase/Exception.h"

#include <stdexcept>
#include <string>

namespace VQ {

namespace {

// Another program took the clipboard: what the application's clipboard cached is no longer there.
void ForgetApplicationClipboard()
{
    IApplicationServices* services = GetApplicationServices();
    if (const RCPtr<LClipboard> clipboard = services ? services->GetClipboard() : nullptr)
        (void)clipboard->SetText(nullptr);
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
    try {
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnCut, center, u"NID_EDIT_CUT_REQ", 0));
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnCopy, center, u"NID_EDIT_COPY_REQ", 0));
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnPaste, center, u"NID_EDIT_PASTE_REQ", 0));
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LClipboard::OnDelete, center, u"NID_EDIT_DELETE_REQ", 0));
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
    struct BusyScope {
        bool& busy;
        explicit BusyScope(bool& flag) : busy(flag) { busy = true; }
        ~BusyScope() { busy = false; }
    } busyScope(m_busy);

    m_content = content;
    if (!content)
        return S_OK;

    bool written;
    if (const auto* text = dynamic_cast<const TextObject*>(content.Get())) {
        std::string utf8;
        text->ToUTF8(utf8);
        written = Platform::SetClipboardText(utf8);
    } else {
        written = Platform::SetClipboardObjectMarker();
    }
    if (!written) {
        // The cache was not written to the clipboard, so it must not be given out as its content.
        m_content = nullptr;
        m_sequenceNumber = 0;
        return E_FAIL;
    }
    m_sequenceNumber = Platform::GetClipboardChangeCount();
    return S_OK;
}

RCPtr<LRefCountedObject> LClipboard::GetText()
{
    const uint32_t sequenceNumber = Platform::GetClipboardChangeCount();
    if (sequenceNumber == m_sequenceNumber || Platform::HasClipboardObjectMarker())
        return m_content;
    if (!Platform::HasClipboardText()) {
        m_content = nullptr;
        return m_content;
    }
    std::string utf8;
    if (Platform::GetClipboardText(utf8))
        m_content = TextObject::Create(String(std::string_view(utf8)));
    else
        m_content = nullptr;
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
    if (m_initialized && m_handlers)
        m_handlers->Dispatch(sender, notification);
}

VQRESULT LClipboard::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    if (m_handlers && distributor && id)
        m_handlers->RemoveHandler(distributor, id);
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
