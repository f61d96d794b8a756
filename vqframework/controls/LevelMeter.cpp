// The level meter: sizes the overlay along its axis, moves the peak marker between its two reference
// parts, and drives the clip light from the caller's clip counter.
#include "vqframework/controls/LevelMeter.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"

namespace VQ {

LLevelMeter::LLevelMeter(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LLevelMeter::~LLevelMeter() = default;

VQRESULT LLevelMeter::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.LevelMeter"), &LControl::Create<LLevelMeter>);
}

VQRESULT LLevelMeter::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    // The handlers must be enabled here for SetClipLatching to register the click handler later;
    // before this, turning latching on records the setting but registers nothing.
    m_handlers.Enable();
    // OnCreated reads the three children found here, so they must be looked up before it runs.
    m_peakMarker = FindChild(String(u"peakLo"));
    if (m_peakMarker)
        m_peakMarker->SetUsesParentTooltip(true);
    m_activeOverlay = FindChild(String(u"activeOverlay"));
    if (m_activeOverlay)
        m_activeOverlay->SetUsesParentTooltip(true);
    m_clipLight = FindChild(String(u"clipButton"));
    return result;
}

VQRESULT LLevelMeter::OnCreated()
{
    // A meter taller than wide is vertical (a 20×100 rect gives 1); a square one counts as
    // horizontal.
    m_axis = m_rect.height > m_rect.width ? 1 : 0;
    if (m_peakMarker) {
        m_peakMarker->SetVisible(false);
        m_peakMarker->SetNotFocusable(true);
        // The two reference parts' positions are kept before they are hidden; without "peakHi" the
        // marker is dropped, so ShowPeak does nothing for this meter.
        m_peakLowPosition = {m_peakMarker->GetRect().x, m_peakMarker->GetRect().y};
        if (const RCPtr<LControl>& peakHigh = FindChild(String(u"peakHi"))) {
            peakHigh->SetVisible(false);
            peakHigh->SetNotFocusable(true);
            m_peakHighPosition = {peakHigh->GetRect().x, peakHigh->GetRect().y};
        } else {
            m_peakMarker = nullptr;
        }
    }
    if (m_activeOverlay) {
        m_activeOverlay->SetVisible(false);
        m_activeOverlay->SetNotFocusable(true);
    }
    if (m_clipLight)
        m_clipLight->SetNotFocusable(true);
    SetNotFocusable(true);
    // Shows the starting value as a level, with the peak marker hidden.
    OnValueChanged();
    return S_OK;
}

VQRESULT LLevelMeter::SetLevel(double level, double peak)
{
    return SetLevelAndClip(level, peak, m_clipCounter);
}

VQRESULT LLevelMeter::SetLevelAndClip(double level, double peak, int32_t clipCounter)
{
    // Holds a reference to the meter while the light's and its own SetValue run their listeners.
    const RCPtr<LControl> self(this);
    if (m_clipLight) {
        // Stored counter 3, passed 4: the light goes on and 4 is stored; a later call still
        // passing 4 turns it off unless latching.
        if (clipCounter != m_clipCounter)
            m_clipLight->SetValue(1.0);
        else if (!m_clipLatching)
            m_clipLight->SetValue(0.0);
    }
    m_clipCounter = clipCounter;
    {
        // Put back however SetValue leaves, so that a throwing listener cannot mute OnValueChanged.
        const Platform::ScopedValue settingLevel(m_inSetLevel, true);
        // SetValue reaches OnValueChanged, which the flag keeps from calling back into this
        // method.
        SetValue(level);
    }
    ShowLevel(level);
    ShowPeak(peak);
    return S_OK;
}

void LLevelMeter::ShowLevel(double level)
{
    if (!m_activeOverlay)
        return;
    // A vertical overlay covers the part of the meter above the level.
    const int32_t length = RoundToPixels(m_axis ? m_rect.height * (1.0 - level) : m_rect.width * level);
    // Vertical, height 200 and level 0.25 give 150 pixels covering the top; horizontal, width 200
    // gives 50. A full vertical level gives 0 and hides the overlay.
    if (length < 1) {
        m_activeOverlay->SetVisible(false);
        return;
    }
    m_activeOverlay->SetVisible(true);
    const RCPtr<LLayoutDescriptor>& layout = m_activeOverlay->GetLayout();
    if (!layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    layout->GetPlacement(m_axis, position, size);
    // Only the size along the axis becomes an absolute length; the position read from the layout
    // stays.
    size.kind = ReferenceSelf;
    size.abs = length;
    m_activeOverlay->SetPlacement(m_axis, position, size);
}

void LLevelMeter::ShowPeak(double peak)
{
    if (!m_peakMarker)
        return;
    // The range may be negative: peakLo at y 180 and peakHi at y 20 give -160, so peak 0.5 gives
    // offset -80.
    const double range =
        m_axis ? m_peakHighPosition.y - m_peakLowPosition.y : m_peakHighPosition.x - m_peakLowPosition.x;
    const int32_t offset = RoundToPixels(range * peak);
    // A peak of 0, as OnValueChanged passes, hides the marker.
    if (offset == 0) {
        m_peakMarker->SetVisible(false);
        return;
    }
    m_peakMarker->SetVisible(true);
    const RCPtr<LLayoutDescriptor>& layout = m_peakMarker->GetLayout();
    if (!layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    layout->GetPlacement(m_axis, position, size);
    position.abs = offset;
    m_peakMarker->SetPlacement(m_axis, position, size);
}

VQRESULT LLevelMeter::SetClipLatching(bool latching)
{
    if (!m_clipLight)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // The light goes off even when the latching setting is unchanged.
    m_clipLight->SetValue(0.0);
    if (latching == m_clipLatching)
        return S_OK;
    m_clipLatching = latching;
    const RCPtr<LNotificationDistributor> light(m_clipLight.Get());
    if (latching) {
        // Registration needs the handlers enabled by Initialize; otherwise only the flag changes.
        if (m_handlers.IsEnabled())
            (void)m_handlers->RegisterHandler(&LLevelMeter::OnClipLightClick, light, LeftClickName, 0);
    } else {
        (void)Unregister(light, LeftClickName);
    }
    return S_OK;
}

bool LLevelMeter::IsClipLit()
{
    // The light counts as lit from value 0.5 upward.
    return m_clipLight && m_clipLight->GetValue() >= 0.5;
}

int32_t LLevelMeter::GetClipCounter()
{
    return m_clipCounter;
}

void LLevelMeter::SetClipCounter(int32_t clipCounter)
{
    // The next SetLevel compares against this counter, so storing the caller's current counter
    // keeps the light from coming on.
    m_clipCounter = clipCounter;
}

void LLevelMeter::OnValueChanged()
{
    LControl::OnValueChanged();
    if (m_inSetLevel)
        return;
    // Uses the stored counter, so the light goes off here unless latching is on.
    SetLevelAndClip(m_value, 0.0, m_clipCounter);
}

VQRESULT LLevelMeter::OnClipLightClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (IsClipLit()) {
        const RCPtr<LControl> self(this);
        m_clipLight->SetValue(0.0);
        Send(LNotification::Create(ClipLightUnlatchedName));
    }
    return 1;
}

void LLevelMeter::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Routes the clip light's click to OnClipLightClick while it is registered.
    m_handlers.Receive(sender, notification);
}

VQRESULT LLevelMeter::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
