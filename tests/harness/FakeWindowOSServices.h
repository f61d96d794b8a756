// A platform window for tests of the control core: a client area, screen origin, pointer and focus
// state the test sets, and a record of what the root window asked of it. InvalidateRect may be
// called from any thread, as the root window's invalidation is.
#pragma once

#include "vqframework/control/WindowOSServices.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace VQ::Testing {

class FakeWindowOSServices : public IWindowOSServices {
public:
    VQRESULT SetCaption(const String& text) override
    {
        captions.push_back(text);
        return S_OK;
    }
    VQRESULT InvalidateAll() override
    {
        ++invalidateAllCount;
        return S_OK;
    }
    VQRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        std::scoped_lock lock(m_invalidatedLock);
        m_invalidated.push_back({x, y, width, height});
        return S_OK;
    }
    VQRESULT GetClientRect(RectT<int32_t>& rect) override
    {
        ++clientRectRequests;
        rect = {0, 0, clientSize.x, clientSize.y};
        return S_OK;
    }
    VQRESULT ScreenToClient(PointT<int32_t>& result, const PointT<int32_t>& point) override
    {
        result = {point.x - clientOrigin.x, point.y - clientOrigin.y};
        return S_OK;
    }
    VQRESULT ClientToScreen(PointT<int32_t>& result, const PointT<int32_t>& point) override
    {
        result = {point.x + clientOrigin.x, point.y + clientOrigin.y};
        return S_OK;
    }
    // The window takes the rectangle at once, as a window manager that grants it would.
    VQRESULT SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        windowRects.push_back({x, y, width, height});
        clientOrigin = {x, y};
        clientSize = {width, height};
        return S_OK;
    }
    bool Show(int32_t) override { return true; }
    VQRESULT Redraw() override
    {
        ++redrawCount;
        return S_OK;
    }
    VQRESULT BringToTop() override { return S_OK; }
    VQRESULT SetTopMost(bool) override { return S_OK; }
    VQRESULT EndModal(int32_t result) override
    {
        endModalResults.push_back(result);
        m_modalResult = result;
        m_modalEnded = true;
        if (onEndModal)
            onEndModal(result);
        return S_OK;
    }
    // Runs modalStep (an idle pass, say) until EndModal is called, at most modalStepLimit times;
    // -1 when the steps run out, as when the application quits during the loop. The owner is disabled
    // meanwhile and enabled again however the loop ends.
    int32_t RunModalLoop() override
    {
        m_modalEnded = false;
        modal = true;
        struct Leave {
            FakeWindowOSServices& window;
            bool disabledOwner;
            ~Leave()
            {
                window.modal = false;
                if (disabledOwner)
                    window.owner->enabled = true;
            }
        } leave{*this, owner && owner->enabled};
        if (leave.disabledOwner)
            owner->enabled = false;
        for (int32_t step = 0; step < modalStepLimit && !m_modalEnded; ++step)
            if (modalStep)
                modalStep();
        return m_modalEnded ? m_modalResult : -1;
    }
    bool IsModal() override { return modal; }
    bool IsActive() override { return active; }
    bool HasFocus() override { return hasFocus; }
    VQRESULT SetFocus() override
    {
        ++focusRequests;
        return S_OK;
    }
    CursorHandle SetCursor(CursorHandle value) override
    {
        const CursorHandle previous = cursor;
        cursor = value;
        return previous;
    }
    VQRESULT GetCursorPos(PointT<int32_t>& point) override
    {
        point = cursorPos;
        return S_OK;
    }
    uint32_t GetMouseButtons() override { return mouseButtons; }
    Platform::Window* GetWindowHandle() override { return nullptr; }
    void PrepareFirstFrame() override {}
    VQRESULT SetTextInputFocus(bool active, const String& value) override
    {
        textInputCalls.push_back({active, value});
        return S_OK;
    }

    // The rectangles InvalidateRect was given, in order.
    std::vector<RectT<int32_t>> Invalidated() const
    {
        std::scoped_lock lock(m_invalidatedLock);
        return m_invalidated;
    }
    void ClearInvalidated()
    {
        std::scoped_lock lock(m_invalidatedLock);
        m_invalidated.clear();
    }

    struct TextInputCall {
        bool active;
        String value;
    };

    PointT<int32_t> clientOrigin{100, 50};
    PointT<int32_t> clientSize{1200, 550};
    PointT<int32_t> cursorPos;
    uint32_t mouseButtons = 0;
    bool active = true;
    bool hasFocus = true;
    bool modal = false;
    // A disabled window takes no input (the harness drops what it would send it).
    bool enabled = true;
    // The window that owns this one; not held.
    FakeWindowOSServices* owner = nullptr;
    CursorHandle cursor = 0;
    std::vector<String> captions;
    std::vector<RectT<int32_t>> windowRects;
    int32_t focusRequests = 0;
    int32_t invalidateAllCount = 0;
    int32_t redrawCount = 0;
    std::vector<int32_t> endModalResults;
    std::vector<TextInputCall> textInputCalls;
    std::function<void()> modalStep;
    // Runs inside EndModal, as a platform window that destroys itself there.
    std::function<void(int32_t)> onEndModal;
    // Counted from any thread: only the UI thread may ask for the client area.
    std::atomic<int32_t> clientRectRequests{0};
    int32_t modalStepLimit = 100;

private:
    mutable std::mutex m_invalidatedLock;
    std::vector<RectT<int32_t>> m_invalidated;
    bool m_modalEnded = false;
    int32_t m_modalResult = -1;
};

} // namespace VQ::Testing
