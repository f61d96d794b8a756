// One line of status text in a label: texts posted from anywhere show at the next idle pass, only the
// newest of a burst; a text set at once repaints the window before the call returns, for moments when
// the UI thread is busy and no idle pass comes.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/notification/NotificationQueue.h"

namespace VQ {

class LControlFactory;
class LLabel;

class LStatusBar : public LControl {
public:
    LStatusBar(const RCPtr<LControl>& parent, const String& name);
    ~LStatusBar() override;

    // Registers "Framework.StatusBar"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Posts the text for the next idle pass. The post's result: E_FAIL before Initialize, after the
    // bar let go of its queue (closed, or its cyclic references released), and for a bar without its
    // label.
    VQRESULT SetStatusText(const String& text);
    // Shows the texts posted so far, then this one, and repaints the whole window now. 0; E_FAIL for
    // a bar without its label.
    VQRESULT SetStatusTextImmediate(const String& text);
    // The label's text from its string table when the bar was initialized; later texts are not kept.
    String GetStatusText() const { return m_defaultText; }

    // Binds the text queue to the bar and finds the label.
    VQRESULT Initialize() override;
    // Never focusable, whatever the descriptor says.
    VQRESULT ApplyCreateParams() override;
    // A rebuild from a descriptor reads the focusability anew; the bar stays unfocusable.
    VQRESULT OnCreated() override;
    // Delivers the texts posted since the last pass.
    void OnIdle() override;
    // A closed bar gets no idle pass again, even when put back into a window: it drops the texts
    // queued and lets go of its queue, so that later posts are refused.
    VQRESULT Close() override;
    // Lets go of the queue, which holds the bar as its distributor.
    VQRESULT ReleaseCyclicReferences() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

private:
    // Clears and shuts down the queue for good.
    void LetGoOfQueue();
    VQRESULT OnSetStatusText(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationQueue> m_textQueue;
    LControlHandlers<LStatusBar, LControl> m_handlers{this};
    RCPtr<LLabel> m_label;
    String m_defaultText;
    // Whether the queue holds the bar, counted as a reference of the bar on itself.
    bool m_queueBound = false;
};

} // namespace VQ
