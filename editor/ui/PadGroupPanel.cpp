/*
 * Collects the child pad panels "pad1" upward into an array that GetPad indexes from 0, so index 0
 * is "pad1". Initialize looks up every pad and adds even a missing one before it reports the
 * failure. ReleaseCyclicReferences empties the array.
 */
#include "editor/ui/PadGroupPanel.h"

#include "editor/ui/PadEditPanel.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/objectbase/Exception.h"

#include <string>

using namespace VQ;

LPadGroupPanel::LPadGroupPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LPadGroupPanel::~LPadGroupPanel() = default;

VQRESULT LPadGroupPanel::Initialize()
{
    const VQRESULT result = LPanel::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();

    m_pads.Clear();
    bool complete = true;
    for (int32_t i = 1; i <= PadCount; ++i) {
        // Builds "pad1", "pad2" and so on by adding i to the character '0'.
        const std::u16string name = u"pad" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        const RCPtr<LPadEditPanel> pad(dynamic_cast<LPadEditPanel*>(FindPart(*this, String(name.c_str())).Get()));
        // A missing or wrongly typed pad is still added as an empty entry, keeping index i-1
        // matched to "pad" i; GetPad then returns empty for it.
        complete = complete && pad;
        (void)m_pads.Add(pad);
    }
    if (!complete)
        VQ_CHECK_RESULT(E_FAIL);
    return result;
}

RCPtr<IPad> LPadGroupPanel::GetPad(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_pads.GetCount())
        return nullptr;
    return RCPtr<IPad>(m_pads.GetAt(static_cast<uint32_t>(index)).Get());
}

void LPadGroupPanel::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LPadGroupPanel::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LPadGroupPanel::ReleaseCyclicReferences()
{
    // The pads are also children; holding them here would keep the tree alive past its release.
    m_pads.Clear();
    return LPanel::ReleaseCyclicReferences();
}
