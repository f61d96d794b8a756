// A drop-down control that shows its value as a whole number and opens a panel with a slider that
// sets it; the panel opens inside the window.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/controls/DropDownControl.h"

namespace VQ {

class LControlFactory;
class LPanel;
class LSlider;

class LComboSlider : public LDropDownControl {
public:
    LComboSlider(const RCPtr<LControl>& parent, const String& name);
    ~LComboSlider() override;

    // Registers the combo slider's create function for "Framework.ComboSlider"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    bool IsDroppedDown() override;
    // E_FAIL without the panel; opening starts from the skin's X and keeps the panel inside the
    // top-level control.
    VQRESULT SetDroppedDown(bool open) override;

    // The slider follows the value; a skin without the panel or its slider has only the value.
    double SetValue(double normalized) override;
    void OnValueChanged() override;
    // Shows the value again as a number of the new range.
    VQRESULT SetRange(double minimum, double maximum, int32_t taper) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    VQRESULT Initialize() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    const RCPtr<LPanel>& GetDropDownPanel() const { return m_dropDownPanel; }
    // The panel's "slider"; none without it.
    RCPtr<LSlider> GetSlider() const;

protected:
    VQRESULT OnSliderValueChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);

    LControlHandlers<LComboSlider, LDropDownControl, HandlerFalse::PassesOn> m_handlers{this};
    RCPtr<LPanel> m_dropDownPanel;

private:
    // The value as a whole number in the text.
    void ShowValue();
    // The look for the open state, the pointer, the focus and the enabling.
    void SelectComboLook();
};

} // namespace VQ
