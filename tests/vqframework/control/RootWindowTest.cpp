/*
 * Tests a root window's pointer, hover, tooltip, root control, hot key, geometry and close
 * behaviour through fake OS and application services. PointerControl logs enter, leave and tooltip
 * calls into a shared log and records focus calls. Its hit tests return answers the test scripts
 * instead of looking at children. Hooks on PointerControl fire inside leave and tooltip-hide calls
 * to change the hover mid-change. CountedControl adds a live-instance counter, so a test can see a
 * swapped-out tree freed. Each fixture ends by releasing the cycles between its window and tree.
 */
#include "tests/support/TemporaryFolder.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using Log = std::vector<std::string>;

// Logs the pointer calls a root window makes and answers hit tests as the test sets.
class PointerControl : public Testing::TestControl {
public:
    // log must be non-null: Note writes through it without a check.
    PointerControl(const RCPtr<LControl>& parent, const char16_t* name, Log* log)
        : TestControl(parent, String(name)), log(log)
    {
    }

    // An empty text with useParent set hands tooltip ownership to an ancestor. The owner test
    // walks through that rule case by case.
    void SetTooltip(const char16_t* text, bool useParent)
    {
        m_tooltipText = String(text);
        m_useParentTooltip = useParent;
    }

    VQRESULT MouseEnter() override { return Note("enter"); }
    VQRESULT MouseLeave() override
    {
        Note("leave");
        // The hook is cleared before it runs, so a leave caused from inside the hook does not run
        // it again.
        if (onLeave)
            std::exchange(onLeave, nullptr)();
        return S_OK;
    }
    VQRESULT ShowTooltip(bool show) override
    {
        Note(show ? "tooltip on" : "tooltip off");
        // Runs only on a hide, once, under the same exchange as the leave hook.
        if (!show && onHide)
            std::exchange(onHide, nullptr)();
        return S_OK;
    }
    // Records whether the first or last form was asked, without logging. The swap tests compare
    // the recorded list directly.
    VQRESULT SetFocus(bool first) override
    {
        focusCalls.push_back(first);
        return S_OK;
    }
    // Ignores children and bounds. It records the call's point, mayHit flag and priority, then
    // answers with the scripted hitResult and hitLocal.
    void HitTest(RCPtr<LControl>& hit, const PointT<int32_t>& point, bool mayHit, PointT<int32_t>& hitPoint,
                 int32_t& priority) override
    {
        hitPoints.push_back(point);
        hitMayHit = mayHit;
        hitPriority = priority;
        hit = hitResult;
        hitPoint = hitLocal;
    }

    VQRESULT Note(const char* what)
    {
        // The entry reads "name:what", e.g. "a:enter".
        log->push_back(GetName().ToUTF8().GetString() + std::string(":") + what);
        return S_OK;
    }

    Log* log;
    // Hooks run once, from inside the call they follow.
    std::function<void()> onLeave;
    std::function<void()> onHide;
    // One entry per SetFocus call: true for first, false for last.
    std::vector<bool> focusCalls;
    // Every point a hit test was asked about, in this control's coordinates.
    std::vector<PointT<int32_t>> hitPoints;
    bool hitMayHit = false;
    // The priority the caller passed in, before this control would change it.
    int32_t hitPriority = 0;
    // The control a hit test reports; null reports nothing under the point.
    RCPtr<LControl> hitResult;
    // The local point a hit test reports with its result.
    PointT<int32_t> hitLocal;
};

class RootWindowPointerTest : public ::testing::Test {
protected:
    RootWindowPointerTest() : window(LRootWindow::Create({}, &services))
    {
        // SetCursor(0) looks up the arrow cursor under this name. Registering 11 makes that lookup
        // visible.
        app.services.cursors[u"UI_CURSOR_ARROW"] = 11;
        root = New({}, u"root");
        window->SetRootControl(root);
        a = New(root, u"a");
        b = New(root, u"b");
        log.clear();
    }
    ~RootWindowPointerTest() override
    {
        window->ReleaseCyclicReferences();
        root->ReleaseCyclicReferences();
    }

    RCPtr<PointerControl> New(const RCPtr<LControl>& parent, const char16_t* name)
    {
        RCPtr<PointerControl> control(new PointerControl(parent, name, &log));
        // Builds the control from a descriptor named after it, as the window expects of a tree's
        // controls.
        control->CreateFromDescriptor(Testing::MakeDescriptor(name));
        return control;
    }

    Log log;
    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<PointerControl> root;
    RCPtr<PointerControl> a;
    RCPtr<PointerControl> b;
};

TEST_F(RootWindowPointerTest, CursorPositionComesFromTheActiveWindowElseFromTheScreen)
{
    services.cursorPos = {12, 34};
    app.services.screenCursorPos = {500, 400};
    // The active window reads the fake's client-relative cursor.
    EXPECT_EQ((PointT<int32_t>{12, 34}), window->GetCursorPos());
    services.active = false;
    // The fake's client origin is (100, 50).
    EXPECT_EQ((PointT<int32_t>{400, 350}), window->GetCursorPos());

    // Without services the cursor is (0, 0) and SetCursor reports the previous cursor as 0.
    const RCPtr<LRootWindow> bare = LRootWindow::Create({}, nullptr);
    EXPECT_EQ((PointT<int32_t>{}), bare->GetCursorPos());
    EXPECT_EQ(0u, bare->SetCursor(5));
    bare->ReleaseCyclicReferences();
}

TEST_F(RootWindowPointerTest, SetCursorHandsOverTheCursorAndNoneMeansTheArrow)
{
    services.cursor = 3;
    // SetCursor returns the cursor it replaces, here the fake's 3.
    EXPECT_EQ(3u, window->SetCursor(7));
    EXPECT_EQ(7u, services.cursor);
    // Zero stands for the arrow, so the registered 11 is installed. The 7 it replaces is returned.
    EXPECT_EQ(7u, window->SetCursor(0));
    EXPECT_EQ(11u, services.cursor);
}

TEST_F(RootWindowPointerTest, ControlAtPointAsksTheRootInItsCoordinatesAndMayMoveTheHover)
{
    // The size kept, so that the window does not lay its root out again.
    root->SetRect({10.5, -3.4}, {root->GetRect().width, root->GetRect().height});
    // root's scripted answer: a, at local (4, 5).
    root->hitResult = a;
    root->hitLocal = {4, 5};
    PointT<int32_t> local{-1, -1};
    EXPECT_EQ(RCPtr<LControl>(a), window->ControlAtPoint({50, 20}, local, false));
    EXPECT_EQ((PointT<int32_t>{4, 5}), local);
    ASSERT_EQ(1u, root->hitPoints.size());
    // The root's position is rounded half away from zero before it is taken off.
    EXPECT_EQ((PointT<int32_t>{39, 23}), root->hitPoints[0]);
    EXPECT_TRUE(root->hitMayHit);
    // The hit test starts at the lowest priority.
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), root->hitPriority);
    EXPECT_FALSE(window->GetHoverControl()) << "no hover change unless asked";
    EXPECT_TRUE(log.empty());

    // With the last argument true, the hit control becomes the hover and enters.
    window->ControlAtPoint({50, 20}, local, true);
    EXPECT_EQ(RCPtr<LControl>(a), window->GetHoverControl());
    EXPECT_EQ((Log{"a:enter"}), log);

    // Nothing under the point: no control, the local point (0, 0), and no hover.
    root->hitResult = RCPtr<LControl>();
    local = {9, 9};
    // The local point is reset to (0, 0). The hover is cleared, so a leaves.
    EXPECT_FALSE(window->ControlAtPoint({50, 20}, local, true));
    EXPECT_EQ((PointT<int32_t>{}), local);
    EXPECT_FALSE(window->GetHoverControl());
    EXPECT_EQ((Log{"a:enter", "a:leave"}), log);

    // Without a root control there is nothing to ask.
    window->SetRootControl(RCPtr<LControl>());
    root->hitPoints.clear();
    local = {9, 9};
    // The detached root is not asked; its hit point list stays empty.
    EXPECT_FALSE(window->ControlAtPoint({50, 20}, local, true));
    EXPECT_EQ((PointT<int32_t>{}), local);
    EXPECT_TRUE(root->hitPoints.empty());
}

TEST_F(RootWindowPointerTest, HoverChangeLeavesTheOldControlThenEntersTheNewOne)
{
    window->SetHoverControl(a);
    // Setting the same hover twice enters only once.
    window->SetHoverControl(a);
    EXPECT_EQ((Log{"a:enter"}), log);
    window->SetHoverControl(b);
    EXPECT_EQ((Log{"a:enter", "a:leave", "b:enter"}), log);

    // A control no longer in the tree is dropped without a leave.
    b->SetParent(RCPtr<LControl>());
    log.clear();
    window->SetHoverControl(a);
    // b, outside the tree, gets no leave when a replaces it.
    EXPECT_EQ((Log{"a:enter"}), log);
    window->SetHoverControl(RCPtr<LControl>());
    EXPECT_EQ((Log{"a:enter", "a:leave"}), log);
    // b is out of the tree, so its cycles are released here and not by the fixture.
    b->ReleaseCyclicReferences();
}

TEST_F(RootWindowPointerTest, TooltipOwnerFollowsTheHoverAndShowsOnlyOnAChange)
{
    // root has its own text; a has none and inherits; b has text and would inherit. plain is set
    // up with no tooltip of its own.
    root->SetTooltip(u"root tip", false);
    a->SetTooltip(u"", true);
    b->SetTooltip(u"b tip", true);
    const RCPtr<PointerControl> plain = New(root, u"plain");

    // a inherits the root's tooltip.
    window->SetHoverControl(a);
    EXPECT_EQ(RCPtr<LControl>(root), window->GetTooltipOwner());
    // The tooltip shows before the hover's enter.
    EXPECT_EQ((Log{"root:tooltip on", "a:enter"}), log);

    log.clear();
    window->SetHoverControl(root);
    // Moving from a to root keeps root as owner, so no tooltip call is made.
    EXPECT_EQ((Log{"a:leave", "root:enter"}), log) << "same owner: the tooltip stays";

    log.clear();
    window->SetHoverControl(b);
    EXPECT_EQ(RCPtr<LControl>(b), window->GetTooltipOwner());
    // The old owner hides and the new one shows, both before the leave and enter.
    EXPECT_EQ((Log{"root:tooltip off", "b:tooltip on", "root:leave", "b:enter"}), log);

    // A control without text that does not inherit has no tooltip.
    log.clear();
    window->SetHoverControl(plain);
    EXPECT_FALSE(window->GetTooltipOwner());
    EXPECT_EQ((Log{"b:tooltip off", "b:leave", "plain:enter"}), log);
}

TEST_F(RootWindowPointerTest, HoverChangedFromALeaveHookIsKeptAndLeavesOnce)
{
    window->SetHoverControl(a);
    // When a leaves, the hook moves the hover to b from inside the outer change.
    a->onLeave = [this] { window->SetHoverControl(b); };
    log.clear();
    // The outer change records root as hover before a's leave, and the nested change then replaces
    // it. root never enters, but it does get a leave from the nested change.
    window->SetHoverControl(root);
    // The nested change finds root recorded as the hover, so a leaves once and b, entered last, stays.
    EXPECT_EQ((Log{"a:leave", "root:leave", "b:enter"}), log);
    EXPECT_EQ(RCPtr<LControl>(b), window->GetHoverControl());

    log.clear();
    window->SetHoverControl(RCPtr<LControl>());
    // b, the hover that was kept, leaves exactly once.
    EXPECT_EQ((Log{"b:leave"}), log);
}

TEST_F(RootWindowPointerTest, TooltipOwnerChangedFromAHideHookIsKeptAndHidesOnce)
{
    root->SetTooltip(u"root tip", false);
    b->SetTooltip(u"b tip", false);
    const RCPtr<PointerControl> plain = New(root, u"plain");
    window->SetHoverControl(root);
    // When root's tooltip hides, the hook moves the hover to plain, which has no tooltip.
    root->onHide = [this, plain] { window->SetHoverControl(plain); };
    log.clear();
    // The outer change has already recorded b as owner when root hides. The nested change hides
    // b's tooltip, and the hover goes root to plain. The outer change then moves the hover from
    // plain to b without showing b's tooltip.
    window->SetHoverControl(b);
    EXPECT_EQ((Log{"root:tooltip off", "b:tooltip off", "root:leave", "plain:enter", "plain:leave", "b:enter"}),
              log);
    // The nested change left no owner; b is not shown as one behind the window's back.
    EXPECT_FALSE(window->GetTooltipOwner());
    EXPECT_EQ(RCPtr<LControl>(b), window->GetHoverControl());
}

// Counts the controls of a test that are still alive.
class CountedControl : public PointerControl {
public:
    CountedControl(const RCPtr<LControl>& parent, const char16_t* name, Log* log, int32_t* alive)
        : PointerControl(parent, name, log), alive(alive)
    {
        // Counts up on construction and down in the destructor. A test sees how many controls of
        // its trees are still alive.
        ++*alive;
    }
    ~CountedControl() override { --*alive; }
    RCPtr<LStringTable> GetStringTable() const override { return table ? table : PointerControl::GetStringTable(); }

    int32_t* alive;
    RCPtr<LStringTable> table;
};

class RootWindowSwapTest : public ::testing::Test {
protected:
    // Controls are made per test, so the constructor installs no root.
    RootWindowSwapTest() : window(LRootWindow::Create({}, &services)) {}
    ~RootWindowSwapTest() override
    {
        // A test may release the window itself, so a null pointer is skipped.
        if (window)
            window->ReleaseCyclicReferences();
    }

    RCPtr<CountedControl> New(const RCPtr<LControl>& parent, const char16_t* name)
    {
        RCPtr<CountedControl> control(new CountedControl(parent, name, &log, &alive));
        control->CreateFromDescriptor(Testing::MakeDescriptor(name));
        return control;
    }

    Log log;
    int32_t alive = 0;
    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
};

TEST_F(RootWindowSwapTest, NewRootStartsWithCleanStateAndClosesTheOldTree)
{
    RCPtr<CountedControl> first = New({}, u"first");
    const RCPtr<CountedControl> child = New(first, u"child");
    child->SetTooltip(u"tip", false);
    window->SetRootControl(first);
    window->SetHoverControl(child);
    ASSERT_EQ(RCPtr<LControl>(child), window->GetTooltipOwner());
    // Emptying the dirty region here leaves only what the swap adds for the check below.
    RectRegion region;
    window->TakeDirtyRegion(region);

    const RCPtr<CountedControl> second = New({}, u"second");
    LLayoutDescriptor& layout = *second->GetLayout();
    // Positions and sizes are given named references, offsets and a docked x. This shows what the
    // swap overwrites and what it keeps.
    layout.XPosition = {0.5f, ReferencePositionNamed, String(u"kept x"), 0.25f, 7};
    layout.YPosition = {1, ReferencePositionNamed, String(u"kept y"), 0.5f, -3};
    layout.XIsDocked = true;
    layout.XSize = {ReferenceSizeNamed, String(u"size x"), 0.3f, 40};
    layout.YSize = {ReferenceSelf, String(u"size y"), 0, 20};
    log.clear();
    // Installing a new root resets focus, hover, capture and tooltip owner.
    EXPECT_EQ(S_OK, window->SetRootControl(second));

    EXPECT_EQ(RCPtr<LControl>(second), window->GetRootControl());
    EXPECT_FALSE(window->GetFocusControl());
    EXPECT_FALSE(window->GetHoverControl());
    EXPECT_FALSE(window->GetCaptureControl());
    EXPECT_FALSE(window->GetTooltipOwner()) << "the old tree's tooltip is not kept";
    // The old tree's tooltip is hidden once on the way out.
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "child:tooltip off"));

    window->TakeDirtyRegion(region);
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    ASSERT_TRUE(region.GetBounds(left, top, right, bottom));
    // The whole 1200 x 550 client area is marked dirty.
    EXPECT_EQ((std::vector<int32_t>{0, 0, 1200, 550}), (std::vector<int32_t>{left, top, right, bottom}));

    // The root fills the client area; reference names and the docked flags survive.
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    ASSERT_EQ(S_OK, second->GetLayout()->GetPlacement(0, position, size));
    // The root is anchored at 0 on the client, with no offset. Its name and docked flag are kept.
    EXPECT_EQ(0, position.anchor);
    EXPECT_EQ(ReferenceClient, position.kind);
    EXPECT_EQ(std::string("kept x"), position.name.ToUTF8().GetString());
    EXPECT_EQ(0, position.rel);
    EXPECT_EQ(0, position.abs);
    EXPECT_TRUE(position.docked);
    EXPECT_EQ(ReferenceClient, size.kind);
    EXPECT_EQ(std::string("size x"), size.name.ToUTF8().GetString());
    // The size is the full client extent (rel 1, abs 0), with its name kept.
    EXPECT_EQ(1.0f, size.rel);
    EXPECT_EQ(0, size.abs);
    ASSERT_EQ(S_OK, second->GetLayout()->GetPlacement(1, position, size));
    EXPECT_EQ(ReferenceClient, position.kind);
    EXPECT_EQ(std::string("kept y"), position.name.ToUTF8().GetString());
    EXPECT_FALSE(position.docked);
    EXPECT_EQ(1.0f, size.rel);
    EXPECT_EQ(std::string("size y"), size.name.ToUTF8().GetString());

    // The old tree is closed: hidden and no longer in any window.
    EXPECT_FALSE(first->GetRootWindow());
    EXPECT_FALSE(child->GetRootWindow());
    EXPECT_FALSE(first->IsVisible(false));
    EXPECT_EQ(RCPtr<LRootWindow>(window), second->GetRootWindow());

    // Released, the window lets go of everything.
    first->ReleaseCyclicReferences();
    first.Release();
    EXPECT_EQ(2, alive);
    // The window reports success releasing its cycles once the old tree has been closed.
    EXPECT_EQ(S_OK, window->ReleaseCyclicReferences());
    window.Release();
    second->ReleaseCyclicReferences();
}

TEST_F(RootWindowSwapTest, ReinstallingTheShownRootKeepsItOpen)
{
    const RCPtr<CountedControl> root = New({}, u"root");
    window->SetRootControl(root);
    const RCPtr<CountedControl> child = New(root, u"child");
    window->SetHoverControl(child);
    // The member itself and the same control through another pointer.
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 0)
            window->SetRootControl(window->GetRootControl());
        else
            window->SetRootControl(RCPtr<LControl>(root.Get()));
        EXPECT_EQ(RCPtr<LControl>(root), window->GetRootControl());
        EXPECT_EQ(RCPtr<LRootWindow>(window), root->GetRootWindow());
        EXPECT_TRUE(root->IsVisible(false));
        // Reinstalling still clears the hover, while the root stays open, visible and attached.
        EXPECT_FALSE(window->GetHoverControl());
    }
    // The cyclic count still matches: the window alone is left after the release.
    EXPECT_EQ(S_OK, window->ReleaseCyclicReferences());
    window.Release();
    // After the window's release, the root no longer names a root window.
    EXPECT_FALSE(root->GetRootWindow());
    root->ReleaseCyclicReferences();
}

TEST_F(RootWindowSwapTest, FocusGoesToTheRootOrIsAskedOfTheWindow)
{
    const RCPtr<CountedControl> focused = New({}, u"focused");
    window->SetRootControl(focused);
    // The fake has the OS focus, so the new root is asked for first focus directly.
    EXPECT_EQ((std::vector<bool>{true}), focused->focusCalls);
    EXPECT_EQ(0, services.focusRequests);

    // Without the OS focus the window asks the fake for it once, and the root is not focused yet.
    services.hasFocus = false;
    const RCPtr<CountedControl> unfocused = New({}, u"unfocused");
    window->SetRootControl(unfocused);
    EXPECT_TRUE(unfocused->focusCalls.empty());
    EXPECT_EQ(1, services.focusRequests);
    window->SetRootControl(RCPtr<LControl>());
    focused->ReleaseCyclicReferences();
    unfocused->ReleaseCyclicReferences();
}

// UTF-16 string-table document with a byte-order mark.
std::string StringTableBytes(std::u16string_view body)
{
    // The body sits inside the string-table element this test's loader reads.
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Varquen_StringTable_Definitions>";
    text += body;
    text += u"</Varquen_StringTable_Definitions>";
    // A byte-order mark, then each UTF-16 unit as low byte and high byte. For example, u'<'
    // (0x003C) becomes 0x3C, 0x00.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

TEST_F(RootWindowSwapTest, HotKeysComeFromTheRootsStringTableAndGoWithIt)
{
    test::TemporaryFolder folder;
    const std::string path = folder.Path() + "/strings.xml";
    // A file with a global and a local hot key entry under a table whose ID ends with the control
    // name "keyed".
    std::ofstream(path, std::ios::binary) << StringTableBytes(uR"(<StringTable ID="PresetEditor|keyed">
          <String ID="GHK.NID_EDIT_DELETE_REQ"><Locale LCID="0x0009">Ctrl+VKEY_D</Locale></String>
          <String ID="LHK.NID_LOCAL_ONLY"><Locale LCID="0x0009">Ctrl+VKEY_L</Locale></String></StringTable>)");
    ASSERT_EQ(S_OK, app.factory->LoadStringTables(String(path.c_str()), String(), 0x0409));

    // The window has a hot key manager before any root is installed.
    ASSERT_TRUE(window->GetHotKeyManager());
    const RCPtr<CountedControl> keyed = New({}, u"keyed");
    ASSERT_TRUE(keyed->GetStringTable());
    window->SetRootControl(keyed);
    LGlobalHotKeyManager& keys = *window->GetHotKeyManager();
    // Installing keyed registers the entry with the first prefix as a command of the window's
    // manager. The entry with the second prefix is not registered.
    EXPECT_EQ(KeyCode::Parse(u"Ctrl+VKEY_D"), keys.GetKeyForCommand(String(u"NID_EDIT_DELETE_REQ")));
    EXPECT_FALSE(keys.HasCommand(String(u"NID_LOCAL_ONLY")));

    // Reinstalled, the keys stay; a tree without a table leaves none.
    window->SetRootControl(keyed);
    EXPECT_TRUE(keys.HasCommand(String(u"NID_EDIT_DELETE_REQ")));
    const RCPtr<CountedControl> bare = New({}, u"bare");
    // A root whose string table holds no such entries clears the keys the previous root left.
    window->SetRootControl(bare);
    EXPECT_FALSE(keys.HasCommand(String(u"NID_EDIT_DELETE_REQ")));

    window->SetRootControl(RCPtr<LControl>());
    keyed->ReleaseCyclicReferences();
    bare->ReleaseCyclicReferences();
}

TEST(ControlTooltipOwnerTest, OwnerIsTheNearestControlWithTextOrThatDoesNotInherit)
{
    Log log;
    struct Case {
        const char16_t* rootText;
        bool middleInherits;
        const char16_t* middleText;
        bool leafInherits;
        const char16_t* leafText;
        const char* owner;
    } cases[] = {
        {u"", false, u"", false, u"", "leaf"},
        {u"", false, u"", true, u"tip", "leaf"},
        {u"", false, u"", true, u"", "middle"},
        {u"", true, u"mid", true, u"", "middle"},
        {u"", true, u"", true, u"", "root"},
        {u"top", true, u"", true, u"", "root"},
    };
    for (const Case& c : cases) {
        RCPtr<PointerControl> root(new PointerControl({}, u"root", &log));
        RCPtr<PointerControl> middle(new PointerControl(root, u"middle", &log));
        RCPtr<PointerControl> leaf(new PointerControl(middle, u"leaf", &log));
        root->SetTooltip(c.rootText, true);
        middle->SetTooltip(c.middleText, c.middleInherits);
        leaf->SetTooltip(c.leafText, c.leafInherits);
        EXPECT_EQ(std::string(c.owner), leaf->GetTooltipOwner()->GetName().ToUTF8().GetString());
        // Each case's tree is freed by releasing the cycles from its root.
        root->ReleaseCyclicReferences();
    }
}


// Every rectangle of a region, as (left, top, right, bottom).
std::vector<std::vector<int32_t>> Edges(const RectRegion& region)
{
    Array<RectT<int32_t>> rects;
    region.GetRects(rects);
    std::vector<std::vector<int32_t>> edges;
    for (uint32_t i = 0; i < rects.GetCount(); ++i) {
        const RectT<int32_t>& r = rects.GetAt(i);
        // Turns x, y, width, height into edges; {10, 20, 30, 40} gives {10, 20, 40, 60}.
        edges.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return edges;
}

class RootWindowGeometryTest : public ::testing::Test {
protected:
    RootWindowGeometryTest() : window(LRootWindow::Create({}, &services)) {}
    ~RootWindowGeometryTest() override
    {
        if (window)
            window->ReleaseCyclicReferences();
        if (root)
            root->ReleaseCyclicReferences();
    }

    // A root control installed with the dirty region and the fake's record emptied after.
    void InstallRoot()
    {
        // A root filling the fake's 1200 x 550 client area.
        root = Testing::PlaceControl(RCPtr<LControl>(), u"root", {0, 0, 1200, 550});
        window->SetRootControl(root);
        Drain();
    }
    // Empties both the window's dirty region and the fake's record of invalidations, so each check
    // sees one action's effect.
    std::vector<std::vector<int32_t>> Drain()
    {
        RectRegion region;
        window->TakeDirtyRegion(region);
        services.ClearInvalidated();
        return Edges(region);
    }

    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<Testing::TestControl> root;
};

TEST_F(RootWindowGeometryTest, CacheStartsAtTheDefaultUntilTheWindowAnswers)
{
    const RCPtr<LRootWindow> bare = LRootWindow::Create({}, nullptr);
    // Without services the window falls back to a 1024 x 768 screen at the origin.
    EXPECT_EQ((RectT<int32_t>{0, 0, 1024, 768}), bare->GetScreenRect());
    EXPECT_EQ((PointT<int32_t>{1024, 768}), bare->GetClientSize());
    EXPECT_EQ(S_OK, bare->ReleaseCyclicReferences());

    EXPECT_EQ((RectT<int32_t>{100, 50, 1200, 550}), window->GetScreenRect());
    // The client size follows the fake once the fake answers.
    services.clientSize = {640, 480};
    EXPECT_EQ((PointT<int32_t>{640, 480}), window->GetClientSize());
}

TEST_F(RootWindowGeometryTest, InvalidationIsClippedToTheClientArea)
{
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    struct Case {
        RectT<int32_t> rect;
        // Rectangles are x, y, width, height and are clipped to 1200 x 550. (-10, -20, 30, 40)
        // covers -10 to 20 and -20 to 20, and is clipped to 0 to 20 on both axes. A rectangle that
        // starts at the right or bottom edge, or ends at 0, is empty. Zero or negative sizes are
        // empty. Min + Max ends at -1 and is empty.
        std::vector<int32_t> clipped;  // left, top, right, bottom; empty: nothing
    } cases[] = {
        {{10, 20, 30, 40}, {10, 20, 40, 60}},
        {{-10, -20, 30, 40}, {0, 0, 20, 20}},
        {{1190, 540, 30, 40}, {1190, 540, 1200, 550}},
        {{Min, Min, Max, Max}, {}},
        {{-5, -5, Max, Max}, {0, 0, 1200, 550}},
        {{1200, 0, 10, 10}, {}},
        {{0, 550, 10, 10}, {}},
        {{-40, 0, 40, 10}, {}},
        {{5, 5, 0, 10}, {}},
        {{5, 5, 10, -3}, {}},
        {{Max, Max, Max, Max}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
        window->Invalidate(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        const std::vector<RectT<int32_t>> asked = services.Invalidated();
        const std::vector<std::vector<int32_t>> dirty = Drain();
        if (c.clipped.empty()) {
            EXPECT_TRUE(dirty.empty());
            // An empty clip asks the platform for nothing.
            EXPECT_TRUE(asked.empty());
            continue;
        }
        EXPECT_EQ((std::vector<std::vector<int32_t>>{c.clipped}), dirty);
        ASSERT_EQ(1u, asked.size());
        const std::vector<int32_t> c2 = c.clipped;
        // The platform is asked for the clipped rectangle, back in x, y, width, height.
        EXPECT_EQ((RectT<int32_t>{c2[0], c2[1], c2[2] - c2[0], c2[3] - c2[1]}), asked[0]);
    }

    // Without services the default client size clips, and nothing is asked.
    const RCPtr<LRootWindow> bare = LRootWindow::Create({}, nullptr);
    bare->Invalidate(1000, 700, 100, 100);
    RectRegion region;
    bare->TakeDirtyRegion(region);
    // The default 1024 x 768 clips (1000, 700, 100, 100) to (1000, 700, 1024, 768).
    EXPECT_EQ((std::vector<std::vector<int32_t>>{{1000, 700, 1024, 768}}), Edges(region));
    bare->ReleaseCyclicReferences();
}

TEST_F(RootWindowGeometryTest, RedrawAndFullRedrawCoverTheWholeClientArea)
{
    window->Redraw();
    // Redraw is passed to the fake once and dirties the whole client area.
    EXPECT_EQ(1, services.redrawCount);
    EXPECT_EQ((std::vector<std::vector<int32_t>>{{0, 0, 1200, 550}}), Drain());

    window->SetFullRedraw();
    EXPECT_EQ((std::vector<std::vector<int32_t>>{{0, 0, 1200, 550}}), Drain());
    // The full-redraw flag applies to one take only.
    EXPECT_TRUE(Drain().empty()) << "the flag is cleared";
}

TEST_F(RootWindowGeometryTest, SetWindowRectMovesTheWindowAndRedrawsTheRoot)
{
    InstallRoot();
    // The fake's screen rectangle is already (100, 50, 1200, 550), so no move is asked and nothing
    // is redrawn.
    window->SetWindowRect({100, 50, 1200, 550});
    EXPECT_TRUE(services.windowRects.empty()) << "the window covers that rectangle already";
    EXPECT_TRUE(Drain().empty());

    window->SetWindowRect({10, 20, 800, 600});
    // The new rectangle is asked of the fake once.
    EXPECT_EQ((std::vector<RectT<int32_t>>{{10, 20, 800, 600}}), services.windowRects);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    RectRegion region;
    window->TakeDirtyRegion(region);
    ASSERT_TRUE(region.GetBounds(left, top, right, bottom));
    EXPECT_EQ(0, left);
    EXPECT_EQ(0, top);
    // The dirty region starts at the origin and covers at least 800 x 550.
    EXPECT_GE(right, 800);
    EXPECT_GE(bottom, 550);

    window->ClearOSServices();
    window->SetWindowRect({0, 0, 10, 10});
    // Without services no further move is asked.
    EXPECT_EQ(1u, services.windowRects.size());
}

TEST_F(RootWindowGeometryTest, ConstrainClientSizeKeepsAtLeastOnePixelWithoutARoot)
{
    struct Case {
        PointT<int32_t> proposed;
        PointT<int32_t> result;
        int32_t changed;
    } cases[] = {
        {{300, 200}, {300, 200}, 0}, {{0, 200}, {1, 200}, 1}, {{300, -7}, {300, 1}, 1}, {{1, 1}, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        PointT<int32_t> size = c.proposed;
        EXPECT_EQ(c.changed, window->ConstrainClientSize(size));
        EXPECT_EQ(c.result, size);
    }
}

TEST_F(RootWindowGeometryTest, ConstrainClientSizeAppliesTheRootsSizeLimits)
{
    InstallRoot();
    LLayoutDescriptor& layout = *root->GetLayout();
    layout.XMinSize.abs = 200;
    layout.YMinSize.abs = 150;
    layout.XMaxSize.abs = 900;
    layout.YMaxSize.abs = 700;
    struct Case {
        PointT<int32_t> proposed;
        PointT<int32_t> result;
        int32_t changed;
    } cases[] = {
        {{400, 300}, {400, 300}, 0}, {{100, 300}, {200, 300}, 1}, {{400, 100}, {400, 150}, 1},
        {{1000, 800}, {900, 700}, 1}, {{0, -5}, {200, 150}, 1}, {{900, 700}, {900, 700}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proposed.x << "x" << c.proposed.y);
        PointT<int32_t> size = c.proposed;
        EXPECT_EQ(c.changed, window->ConstrainClientSize(size));
        EXPECT_EQ(c.result, size);
    }

    // The minimum wins over a smaller maximum, as it is applied last; below 1 still becomes 1.
    layout.XMaxSize.abs = 100;
    layout.YMinSize.abs = 0;
    PointT<int32_t> size{500, 0};
    EXPECT_EQ(1, window->ConstrainClientSize(size));
    // The x maximum of 100 loses to the minimum of 200. The y minimum of 0 still lifts 0 to 1.
    EXPECT_EQ((PointT<int32_t>{200, 1}), size);
    EXPECT_EQ(0, app.services.screenCursorReads) << "a root that does not follow the pointer never asks for it";
}

TEST_F(RootWindowGeometryTest, CloseEndsTheWindowAtTheNextNotificationPass)
{
    const RCPtr<LRootWindow> bare = LRootWindow::Create({}, nullptr);
    // A window without services cannot close.
    EXPECT_EQ(E_FAIL, bare->Close(3));
    bare->ProcessNotifications(true);
    bare->ReleaseCyclicReferences();

    EXPECT_EQ(S_OK, window->Close(7));
    // Close only schedules the end; the modal loop is not ended inside Close.
    EXPECT_TRUE(services.endModalResults.empty()) << "never inside the caller";
    window->ProcessNotifications(false);
    // The next notification pass ends the modal loop with 7.
    EXPECT_EQ((std::vector<int32_t>{7}), services.endModalResults);
    window->ProcessNotifications(true);
    // A later pass does not end it again.
    EXPECT_EQ(1u, services.endModalResults.size());

    // Close (5) and an idle pass end the modal loop with 5.
    services.endModalResults.clear();
    EXPECT_EQ(S_OK, window->Close(5));
    // Each modal step runs an idle pass, which delivers the pending close.
    services.modalStep = [this] { window->ProcessNotifications(true); };
    EXPECT_EQ(5, services.RunModalLoop());
    EXPECT_EQ((std::vector<int32_t>{5}), services.endModalResults);
}

TEST_F(RootWindowGeometryTest, EndModalMayReleaseTheWindowInsideItsOwnPass)
{
    // The platform window's teardown: it cuts the window loose and drops the last other reference.
    LRootWindow* raw = window.Get();
    bool alive = false;
    // Inside the end-modal call the window's cycles and the test's last pointer are dropped. raw
    // stays usable only if the pass holds its own reference.
    services.onEndModal = [&](int32_t) {
        window->ReleaseCyclicReferences();
        window.Release();
        alive = raw->GetRefCount() > 0;
    };
    raw->Close(1);
    raw->ProcessNotifications(true);
    EXPECT_TRUE(alive) << "the pass holds the window until it returns";
    EXPECT_FALSE(window);
}

TEST_F(RootWindowGeometryTest, LoadRootControlCreatesTheNamedTopLevelControl)
{
    static constexpr const char* Skin = R"(<Root><Skins><Skin Name="Test">
        <SubControl Name="mainControl" Class="Test.Control" /></Skin></Skins></Root>)";
    ASSERT_EQ(S_OK, app.factory->ParseXML(Skin, int32_t(std::strlen(Skin))));
    app.factory->SetCurrentSkinIndex(0);

    EXPECT_EQ(S_OK, window->LoadRootControl(String(u"mainControl")));
    const RCPtr<LControl> loaded = window->GetRootControl();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::string("mainControl"), loaded->GetName().ToUTF8().GetString());
    EXPECT_EQ(RCPtr<LRootWindow>(window), loaded->GetRootWindow());

    // The tree was built and laid out against one work area, held no longer than the load.
    EXPECT_EQ(0, app.services.workAreaHolds);
    EXPECT_GE(app.services.heldWorkAreaReads, 2) << "the load's own read and the tree's layout";
    EXPECT_EQ(0, app.services.workAreaReads);

    // An unknown or empty name installs none.
    for (const char16_t* name : {u"missing", u""}) {
        // Reinstalled each pass, so a failed load visibly clears the root.
        window->SetRootControl(loaded);
        // An unknown or empty name still reports S_OK but leaves no root.
        EXPECT_EQ(S_OK, window->LoadRootControl(String(name)));
        EXPECT_FALSE(window->GetRootControl());
    }
    loaded->ReleaseCyclicReferences();
}

TEST_F(RootWindowGeometryTest, TheConstrainedSizeMeasuresAgainstThePointerAsTheRootsLayoutDoes)
{
    InstallRoot();
    // Later the root's width follows the pointer: from the client's left edge to the pointer.
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    ASSERT_EQ(S_OK, root->GetLayout()->GetPlacement(0, position, size));
    // The width now refers to a reference named "pointer", with no relative or absolute part.
    size = {ReferenceSizeNamed, u"pointer", 0.0f, 0};
    root->SetPlacement(0, position, size);
    // The fake's client origin is (100, 50).
    app.services.screenCursorPos = {700, 300};
    root->UpdateLayout();
    ASSERT_EQ(600, root->GetRect().width) << "the pointer in client coordinates";

    PointT<int32_t> constrained{1200, 550};
    window->ConstrainClientSize(constrained);
    // Constraining measures the root's layout against the same pointer, so 1200 becomes 600.
    EXPECT_EQ(600, constrained.x) << "the window is sized to what the root's layout gives";
}

TEST_F(RootWindowGeometryTest, TeardownBreaksTheCyclesOfAWindowWithARoot)
{
    InstallRoot();
    // Focus and capture both point into the tree, so teardown has them to clear as well.
    window->SetFocusControl(root);
    window->SetCaptureControl(root);
    // Releasing the window clears its root, its services and the root's link back to it.
    EXPECT_EQ(S_OK, window->ReleaseCyclicReferences());
    EXPECT_FALSE(window->GetRootControl());
    EXPECT_FALSE(window->GetOSServices());
    EXPECT_FALSE(root->GetRootWindow());
    window.Release();
}

} // namespace
} // namespace VQ
