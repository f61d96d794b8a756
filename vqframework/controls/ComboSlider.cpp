// The combo slider: its value and its panel's slider kept in step, the value shown as a whole number,
// and the panel placed inside the top-level control when it opens.
#include "vqframework/controls/ComboSlider.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/LayoutDescriptor.h"
#include "vqframework/controlbase/LookStates.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/Slider.h"

#include <algorithm>
#include <cmath>

namespace VQ {

namespace {

constexpr uint32_t ComboSliderHasFocusBit = 0x1;
constexpr uint32_t ComboSliderContainsFocusBit = 0x2;
constexpr uint32_t ComboSliderMouseOverBit = 0x4;

} // namespace

LComboSlider::LComboSlider(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboSlider::~LComboSlider() = default;

VQRESULT LComboSlider::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.ComboSlider"), &LControl::Create<LComboSlider>);
}

RCPtr<LSlider> LComboSlider::GetSlider() const
{
    if (!m_dropDownPanel)
        return {};
    return RCPtr<LSlider>(dynamic_cast<LSlider*>(m_dropDownPanel->FindChild(String(u"slider")).Get()));
}

bool LComboSlider::IsDroppedDown()
{
    if (!m_dropDownPanel)
        return false;
    const RCPtr<LLayoutDescriptor>& layout = m_dropDownPanel->GetLayout();
    const RectT<double>& rect = m_dropDownPanel->GetRect();
    return layout && layout->IsVisible && rect.width > 0 && rect.height > 0;
}

VQRESULT LComboSlider::SetDroppedDown(bool open)
{
    if (!m_dropDownPanel)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const RCPtr<LPanel> panel = m_dropDownPanel;
    const RCPtr<LControlDescriptor>& descriptor = panel->GetControlDescriptor();
    const RCPtr<LLayoutDescriptor>& skinLayout = descriptor ? descriptor->GetLayout() : RCPtr<LLayoutDescriptor>();
    const RCPtr<LLayoutDescriptor>& layout = panel->GetLayout();
    const RCPtr<LControl> top = GetTopLevelControl();
    if (open && skinLayout && layout && top) {
        // Each opening starts again from the skin's place, so a panel once shifted goes back when
        // there is room.
        // The panel's X is measured in this control's client area: a look that insets it moves the
        // panel by the inset, which the fit inside the top-level control has to count.
        const double inset = GetLookClientRect(-1).x;
        const double skinX = skinLayout->XPosition.abs;
        PointT<double> point{skinX + inset, 0};
        top->MapPointFrom(self, point);
        const double width = panel->GetRect().width;
        const double topWidth = top->GetRect().width;
        double x = skinX;
        if (point.x + width > topWidth) {
            PointT<double> shifted{std::max(topWidth - width, 0.0), 0};
            MapPointFrom(top, shifted);
            x = shifted.x - inset;
        }
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        layout->GetPlacement(0, position, size);
        if (x != position.abs) {
            position.abs = x;
            panel->SetPlacement(0, position, size);
        }
    }
    panel->SetVisible(open);
    // Opened or closed from code, no condition changes: the look follows here.
    SelectComboLook();
    return 0;
}

double LComboSlider::SetValue(double normalized)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LSlider> slider = GetSlider())
        slider->SetValue(normalized);
    return LControl::SetValue(normalized);
}

void LComboSlider::OnValueChanged()
{
    const RCPtr<LControl> self(this);
    LDropDownControl::OnValueChanged();
    if (const RCPtr<LSlider> slider = GetSlider())
        slider->SetValue(m_value);
    ShowValue();
}

VQRESULT LComboSlider::SetRange(double minimum, double maximum, int32_t taper)
{
    const VQRESULT result = LDropDownControl::SetRange(minimum, maximum, taper);
    if (result != S_OK)
        return result;
    // The same value stands for another number in the new range.
    ShowValue();
    return S_OK;
}

void LComboSlider::ShowValue()
{
    // Ties round away from zero, as everywhere else in the framework, not to even.
    const double value = NormalizedToValue(m_value);
    const double rounded = std::signbit(value) ? std::trunc(value - 0.5) : std::trunc(value + 0.5);
    SetText(LNumericUpDown::FormatValue(rounded), false);
}

void LComboSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const RCPtr<LControl> self(this);
    LDropDownControl::OnConditionsChanged(param);
    SelectComboLook();
}

void LComboSlider::SelectComboLook()
{
    const uint32_t conditions = GetConditions();
    SelectLook(GetComboBoxLookState(IsDroppedDown(), (conditions & ComboSliderMouseOverBit) != 0,
                                    (conditions & (ComboSliderHasFocusBit | ComboSliderContainsFocusBit)) != 0,
                                    !IsEnabled(true)));
}

VQRESULT LComboSlider::Initialize()
{
    m_handlers.Disable();
    m_dropDownPanel = nullptr;
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    m_dropDownPanel = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindPart(*this, String(u"dropDownPanel")).Get()));
    // A new combo shows its value from the start, not an empty text until the first change.
    ShowValue();
    if (!m_dropDownPanel)
        return 0;
    m_dropDownPanel->SetVisible(false);
    m_handlers.Enable();
    if (const RCPtr<LSlider> slider = GetSlider())
        (void)m_handlers->RegisterHandler(&LComboSlider::OnSliderValueChange,
                                          RCPtr<LNotificationDistributor>(slider.Get()), ValueChangeName, 0);
    return 0;
}

VQRESULT LComboSlider::OnSliderValueChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LSlider> slider = GetSlider())
        LControl::SetValue(slider->GetValue());
    return 1;
}

void LComboSlider::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LComboSlider::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
