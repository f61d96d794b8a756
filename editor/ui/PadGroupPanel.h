// The bank of the controller's eight pads: the UI tree's pad bank, which hands out the pad panels
// "pad1" to "pad8" by index.
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"
#include "vqframework/storage/RCPtrArray.h"

class LPadEditPanel;

class LPadGroupPanel : public VQ::LPanel, public VQ::IPadBank {
public:
    LPadGroupPanel(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LPadGroupPanel() override;

    // Takes "pad1" to "pad8"; a missing pad or one of another class is a failed result.
    VQ::VQRESULT Initialize() override;

    // IPadBank: the pad at that index; empty past the pads taken.
    using VQ::IPadBank::GetPad;
    VQ::RCPtr<VQ::IPad> GetPad(int32_t index) override;

    void Receive(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                 const VQ::RCPtr<VQ::LNotification>& notification) override;
    VQ::VQRESULT Unregister(const VQ::RCPtr<VQ::LNotificationDistributor>& distributor, const char16_t* id) override;
    VQ::VQRESULT ReleaseCyclicReferences() override;

private:
    // Stays without handlers; kept so that the bank handles notifications as every panel does.
    VQ::LControlHandlers<LPadGroupPanel, VQ::LPanel> m_handlers{this};
    VQ::RCPtrArray<LPadEditPanel> m_pads;
};
