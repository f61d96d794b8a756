// The application's one clipboard service: text on and off the system clipboard with a cache keyed by
// its change counter, an object of the application carried beside it, and the four edit requests
// turned into edit operations of the control that has the keyboard focus.
#pragma once

#include "vqframework/notification/NotificationClient.h"
#include "vqframework/notification/NotificationHandler.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/RefCountedObject.h"
#include "vqframework/objectbase/Result.h"
#include "vqframework/storage/Holder.h"
#include "vqframework/storage/StringT.h"

#include <cstdint>

namespace VQ {

class LControl;

class LClipboard : public LNotificationClient {
public:
    using String = StringT<char16_t, char>;
    // The string object the clipboard takes and gives text as.
    using TextObject = LWrapperStringable<String, &StringToString, LRefCountedObject>;

    static RCPtr<LClipboard> Create();

    // Registers the edit requests at the "application" centre and has the platform clipboard report
    // another program taking the clipboard to the application's clipboard. 0; E_FAIL when a
    // run-time error interrupted the registrations; a registration that fails throws.
    VQRESULT Initialize();

    // Puts the content on the clipboard: a text object as text, any other object as this
    // application's object, which only the cache holds. Null forgets the cache and leaves the
    // clipboard alone. 0; 1 when called again while running; E_FAIL when the clipboard refused
    // (the cache is forgotten then, so GetText reads the clipboard).
    VQRESULT SetText(const RCPtr<LRefCountedObject>& content);
    // The clipboard's content: a text object, the application's object, or null. The clipboard is
    // read only when it changed since this object last read or wrote it.
    RCPtr<LRefCountedObject> GetText();

    // Whether the focus scope of the active window's focus control can perform the edit now
    // (LControl::EditCut and its peers).
    bool CanPerformEdit(int32_t code);
    // Performs the edit on that focus scope when it can; its result, else 1.
    VQRESULT PerformEdit(int32_t code);

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

protected:
    LClipboard() = default;
    ~LClipboard() override;

private:
    // The focus scope the edit requests go to; none when nothing has the focus.
    static RCPtr<LControl> EditTarget();

    VQRESULT OnCut(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnCopy(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnPaste(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnDelete(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LClipboard>> m_handlers;
    // The platform clipboard's change counter at this object's last successful read or write; 0
    // (which the counter never is) when the cache does not stand for the clipboard.
    uint32_t m_sequenceNumber = 0;
    RCPtr<LRefCountedObject> m_content;
    bool m_initialized = false;
    // Set while SetText runs: forgetting the cache on a clipboard update must not re-enter it.
    bool m_busy = false;
};

} // namespace VQ
