#include "vqframework/control/RootWindow.h"
#include "platform/window/Window.h"

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlDump.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/renderer/Renderer.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/threads/UIThread.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

namespace VQ {

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* services)
    : m_renderer(renderer), m_services(services)
{
}

LRootWindow::~LRootWindow()
{
    ControlDump::Forget(this);
    if (m_closePending)
        HoldIdleTicks(false);
}

RCPtr<LRootWindow> LRootWindow::Create(const RCPtr<LRenderer>& renderer, IWindowOSServices* services)
{
    RCPtr<LRootWindow> window(new LRootWindow(renderer, services));
    window->SetDistributor(window);
    window->m_hotKeyManager = LGlobalHotKeyManager::Create(window->GetPostingReceiver());
    return window;
}

VQRESULT LRootWindow::ReleaseCyclicReferences()
{
    RemoveAllClients();
    ClearOSServices();
    SetRootControl(RCPtr<LControl>());
    Shutdown();
    return GetCyclicCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

RectT<int32_t> LRootWindow::GetScreenRect()
{
    if (IWindowOSServices* services = GetOSServices()) {
        RectT<int32_t> client = m_windowRect;
        PointT<int32_t> origin{m_windowRect.x, m_windowRect.y};
        if (services->GetClientRect(client) >= 0 && services->ClientToScreen(origin, {0, 0}) >= 0) {
            m_windowRect = {origin.x, origin.y, client.width, client.height};
            // Invalidations from other threads clip to this copy.
            std::scoped_lock lock(m_regionLock);
            m_clipSize = {client.width, client.height};
        }
    }
    return m_windowRect;
}

PointT<int32_t> LRootWindow::GetClientSize()
{
    const RectT<int32_t> rect = GetScreenRect();
    return {rect.width, rect.height};
}

void LRootWindow::SetWindowRect(const RectT<int32_t>& rect)
{
    IWindowOSServices* services = GetOSServices();
    if (!services || rect == GetScreenRect())
        return;
    services->SetWindowRect(rect.x, rect.y, rect.width, rect.height);
    if (const RCPtr<LControl> root = m_rootControl)
        root->Invalidate({0, 0, root->GetRect().width, root->GetRect().height}, true);
}

int32_t LRootWindow::ConstrainClientSize(PointT<int32_t>& size)
{
    const PointT<int32_t> proposed = size;
    if (const RCPtr<LControl> root = m_rootControl) {
        IApplicationServices* application = GetApplicationServices();
        const RectT<int32_t> client = GetScreenRect();
        const RectT<int32_t> workArea = application ? application->GetWorkArea() : RectT<int32_t>{};
        const RectT<double> screen{-double(client.x), -double(client.y), double(workArea.width),
                                   double(workArea.height)};
        // A named reference means the pointer here, in client coordinates as the root's own layout
        // takes it; only such a layout asks the display where it is.
        const RCPtr<LLayoutDescriptor> layout = root->GetLayout();
        PointT<double> point;
        if (application && layout && layout->HasNamedReference()) {
            const PointT<double> cursor = application->GetScreenCursorPos().ToDouble();
            point = {cursor.x - client.x, cursor.y - client.y};
        }
        const PointT<double> proposedSize = proposed.ToDouble();
        RectT<double> rect;
        if (LControl::ComputeControlRect(layout.Get(), nullptr, screen, proposedSize, point, rect) != S_OK)
            rect = {0, 0, proposedSize.x, proposedSize.y};
        rect.Normalize();
        PointT<double> position{rect.x, rect.y};
        PointT<double> extent{rect.width, rect.height};
        root->ApplyMaxSize(position, extent);
        root->ApplyMinSize(position, extent);
        rect = {position.x, position.y, extent.x, extent.y};
        rect.Normalize();
        size = {ConvertCoordinate<int32_t>(rect.width), ConvertCoordinate<int32_t>(rect.height)};
    }
    size.x = std::max(size.x, 1);
    size.y = std::max(size.y, 1);
    return size == proposed ? 0 : 1;
}

void LRootWindow::OnResize(int32_t width, int32_t height)
{
    if (const RCPtr<LControl> root = m_rootControl)
        static_cast<UITarget&>(*root).UpdateLayout(width, height);
}

void LRootWindow::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Only the UI thread may ask the platform window for its size; other threads clip to the size
    // it last saw.
    PointT<int32_t> client;
    const bool onUIThread = std::this_thread::get_id() == m_uiThread;
    if (onUIThread) {
        const RectT<int32_t> rect = GetScreenRect();
        client = {rect.width, rect.height};
    } else {
        std::scoped_lock lock(m_regionLock);
        client = m_clipSize;
    }
    // In 64 bits: x + width may leave the 32-bit range.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, client.x);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, client.y);
    if (right <= left || bottom <= top)
        return;
    {
        std::scoped_lock lock(m_regionLock);
        m_dirtyRegion.AddRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    }
    std::unique_lock<Mutex> servicesLock;
    if (!onUIThread)
        servicesLock = std::unique_lock<Mutex>(m_servicesLock);
    if (IWindowOSServices* services = GetOSServices())
        services->InvalidateRect(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

void LRootWindow::ClearOSServices()
{
    {
        std::scoped_lock lock(m_servicesLock);
        m_services.store(nullptr, std::memory_order_release);
    }
    // Without its window a pending close has nothing left to end, and would keep the loop ticking for
    // as long as a control still holds this object.
    if (m_closePending) {
        m_closePending = false;
        HoldIdleTicks(false);
    }
}

void LRootWindow::Redraw()
{
    const PointT<int32_t> client = GetClientSize();
    Invalidate(0, 0, client.x, client.y);
    if (IWindowOSServices* services = GetOSServices())
        services->Redraw();
}

void LRootWindow::TakeDirtyRegion(RectRegion& region)
{
    if (m_fullRedraw) {
        const PointT<int32_t> client = GetClientSize();
        Invalidate(0, 0, client.x, client.y);
        m_fullRedraw = false;
    }
    region.Clear();
    std::scoped_lock lock(m_regionLock);
    region.Append(m_dirtyRegion);
    m_dirtyRegion.Clear();
}

VQRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    // A copy: the argument may be m_rootControl itself, which is emptied below.
    const RCPtr<LControl> root = control;
    const bool reinstall = root && root == m_rootControl;
    // The focused control goes without losing the focus; the text input started for it ends with it.
    if (m_textInputControl)
        SetTextInputFocus(false, RCPtr<LControl>(), {});
    m_focusControl.Release();
    m_previousFocusControl.Release();
    m_hoverControl.Release();
    m_captureControl.Release();
    // The old tree's tooltip would otherwise stay shown and keep that tree alive.
    if (const RCPtr<LControl> owner = std::exchange(m_tooltipOwner, RCPtr<LControl>()))
        owner->ShowTooltip(false);
    // The control already shown stays open and keeps its link to this window.
    if (m_rootControl && !reinstall) {
        const RCPtr<LControl> old = std::exchange(m_rootControl, RCPtr<LControl>());
        // The old control's link to this window stops counting as cyclic before Close drops it.
        AddCyclicReferences(-1);
        old->Close();
        m_hotKeyManager->GetHotKeyMap().Clear();
    }
    if (!root)
        return S_OK;

    m_rootControl = root;
    if (const RCPtr<LStringTable> table = root->GetStringTable())
        (void)m_hotKeyManager->GetHotKeyMap().Load(table.Get(), u"GHK");
    if (!root->GetRootWindow())
        root->AttachToRootWindow(this);
    // The root control always fills the client area.
    if (const RCPtr<LLayoutDescriptor>& layout = root->GetLayout()) {
        LayoutPositionSpec position[2];
        LayoutSizeSpec size[2];
        for (int32_t axis = 0; axis < 2; ++axis) {
            layout->GetPlacement(axis, position[axis], size[axis]);
            position[axis] = {0, ReferenceClient, position[axis].name, 0, 0, position[axis].docked};
            size[axis] = {ReferenceClient, size[axis].name, 1.0f, 0};
        }
        root->SetPlacementXY(position[0], size[0], position[1], size[1]);
    }
    IWindowOSServices* services = GetOSServices();
    if (!m_focusControl && services) {
        if (services->HasFocus())
            root->SetFocus(true);
        else
            services->SetFocus();
    }
    if (!reinstall)
        AddCyclicReferences(1);
    const PointT<int32_t> client = GetClientSize();
    Invalidate(0, 0, client.x, client.y);
    return S_OK;
}

VQRESULT LRootWindow::LoadRootControl(const StringT<char16_t, char>& name)
{
    RCPtr<LControl> control;
    IApplicationServices* application = GetApplicationServices();
    LControlFactory* factory = application ? application->GetControlFactory() : nullptr;
    // The tree lays itself out many times while it is built and installed, all against one desktop.
    struct WorkAreaHold {
        IApplicationServices* services;
        explicit WorkAreaHold(IApplicationServices* holder) : services(holder)
        {
            if (services)
                services->HoldWorkArea(true);
        }
        ~WorkAreaHold()
        {
            if (services)
                services->HoldWorkArea(false);
        }
        WorkAreaHold(const WorkAreaHold&) = delete;
        WorkAreaHold& operator=(const WorkAreaHold&) = delete;
    } hold(application);
    // The desktop the tree is built against is read up front, before the thread below competes with
    // the display's answers for the processor.
    if (application)
        (void)application->GetWorkArea();
    // While the tree is built, another thread readies the pixels its first frame goes to.
    if (IWindowOSServices* services = GetOSServices())
        services->PrepareFirstFrame();
    if (factory && !name.IsEmpty())
        factory->CreateTopLevelControl(control, name, this);
    return SetRootControl(control);
}

VQRESULT LRootWindow::Close(int32_t result)
{
    if (!GetOSServices())
        return E_FAIL;
    m_closeResult = result;
    // Only this window's drain carries it out, which may have run already in this idle pass.
    if (!m_closePending)
        HoldIdleTicks(true);
    m_closePending = true;
    return S_OK;
}

bool LRootWindow::ProcessNotifications(bool sendIdle)
{
    // EndModal may destroy the platform window, which releases this window.
    const RCPtr<LRootWindow> self(this);
    const bool pending = LNotificationQueue::ProcessNotifications(sendIdle);
    if (m_closePending) {
        m_closePending = false;
        HoldIdleTicks(false);
        if (IWindowOSServices* services = GetOSServices())
            services->EndModal(m_closeResult);
    }
    return pending;
}

} // namespace VQ
