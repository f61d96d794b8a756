// A window's event handler that ignores every event, for tests to override only the events they look at.
#pragma once

#include "platform/window/Window.h"

#include <cstddef>
#include <cstdint>

namespace VQ::test {

class IgnoringWindowEvents : public Platform::IWindowEvents {
public:
    void OnPaint(const Platform::WindowRect&) override {}
    void OnPresented() override {}
    void OnKey(const Platform::KeyInput&) override {}
    void OnCharacter(const Platform::CharacterInput&) override {}
    void OnButton(const Platform::ButtonInput&) override {}
    void OnPointerMove(const Platform::PointerMoveInput&) override {}
    void OnWheel(const Platform::WheelInput&) override {}
    void OnFocusGained() override {}
    void OnFocusLost() override {}
    void OnDisabled() override {}
    void OnSize(Platform::SizeKind, int32_t, int32_t) override {}
    void OnMove() override {}
    void OnCloseRequest() override {}
    void OnClosePosted() override {}
    void OnDisplayChange() override {}
    void OnCopyData(uint32_t, const void*, size_t) override {}
};

} // namespace VQ::test
