// The controls the OS window tests put into their windows: they record the input the root window
// hands them and the paints they are drawn in.
#pragma once

#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/controlbase/LookTestSupport.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"

#include <string>
#include <vector>

namespace VQ::Testing {

// What the controls of one window received.
struct Received {
    std::vector<int32_t> presses;
    std::vector<int32_t> wheels;
    std::vector<KeyCode> keys;
};

// Records the input the root window hands it and the areas it is drawn for.
class Probe : public TestControl {
public:
    Probe(const RCPtr<LControl>& parent, const StringT<char16_t, char>& name) : TestControl(parent, name) {}

    VQRESULT MouseDown(const RCPtr<LMouseButtonParam>& param) override
    {
        received->presses.push_back(param->doubleClick ? -param->button : param->button);
        return S_OK;
    }
    VQRESULT MouseWheel(const RCPtr<LMouseWheelParam>& param) override
    {
        received->wheels.push_back(param->direction);
        return S_OK;
    }
    VQRESULT MouseHWheel(const RCPtr<LMouseWheelParam>& param) override { return MouseWheel(param); }
    // Every point hits the control asked first, the root: input tests need no looks.
    void HitTest(RCPtr<LControl>& hit, const PointT<int32_t>& point, bool, PointT<int32_t>& hitPoint,
                 int32_t&) override
    {
        hit = this;
        hitPoint = point;
    }
    void KeyInput(const RCPtr<LKeyParam>& param) override { received->keys.push_back(param->key); }
    VQRESULT RenderOverlay(const RCPtr<LRenderer>&) override
    {
        if (log)
            log->push_back(GetName().ToUTF8().GetString());
        return S_OK;
    }

    Received* received = nullptr;
    std::vector<std::string>* log = nullptr;
};

// A grey look whose client area is the whole control: a parent draws its children through its looks.
RCPtr<LLook> PlainLook()
{
    RCPtr<LLookDescriptor> descriptor = LLookDescriptor::Create(StringT<char16_t, char>(u"plain"));
    descriptor->SetClientPart(test::Dock(LVisualPartDescriptor::CreateFromColorizer(StringT<char16_t, char>(u"solid"),
                                                                                    test::Solid(0xFF808080u), 4, 4,
                                                                                    ResizeStretch, 1, ImageRef()),
                                         DockRecord::AllGiven, 0, 0, 0, 0));
    return LLook::Create(descriptor, false);
}

} // namespace VQ::Testing
