// The panel: Tab through nested panels, Ctrl+Tab to the parent, keys relayed from siblings into its
// children, unhandled keys up to the application's hot keys; its registration and GetChildIndex.
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/control/Panel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Log = std::vector<std::string>;
using Testing::PathOf;
using Testing::TabCall;
using Testing::U8;
using Testing::VirtualKeyTab;

// Used with the Alt modifier in the hot-key test, where the application's exit hot key matches it
// and the log shows NID_APP_EXIT_REQ.
constexpr uint32_t VirtualKeyF4 = 0x73;

// Shift and Ctrl become modifier bits OR-ed together, so Tab(true, true) carries both and Tab()
// carries neither; Ctrl+Tab tests compare these codes against what each panel recorded.
KeyCode Tab(bool shift = false, bool ctrl = false)
{
    return KeyCode::FromVirtualKey(VirtualKeyTab, true, false,
                                   (shift ? KeyCode::ModifierShift : 0) | (ctrl ? KeyCode::ModifierCtrl : 0));
}

// The letter's character value is passed as the virtual-key code, so callers pass upper-case
// letters such as 'K'.
KeyCode CtrlKey(char letter)
{
    return KeyCode::FromVirtualKey(uint32_t(letter), true, false, KeyCode::ModifierCtrl);
}

// A panel that keeps working as an LPanel but logs every TabNavigate call it gets, so tests can
// see how a Tab key climbs through nested panels.
class RecordingPanel : public LPanel {
public:
    using LPanel::LPanel;

    VQRESULT TabNavigate(const RCPtr<LKeyParam>& param) override
    {
        // Recorded before delegating, so a call the base hands further up is still logged here;
        // the path lists the controls the key has passed, as in "i2 inner".
        tabs.push_back({param->key.GetCode(), param->route, PathOf(param)});
        return LPanel::TabNavigate(param);
    }
    // One entry per call, in order; entries accumulate until a test clears them.
    std::vector<TabCall> tabs;
};

// Listens for its parent's "NID_SIBLING_KEY", logs it and handles it when told to.
class SiblingListener : public Testing::TestControl {
public:
    using TestControl::TestControl;

    // Registration happens after the base initialisation, and only when there is a parent, so a
    // listener without a parent listens to nothing.
    VQRESULT Initialize() override
    {
        const VQRESULT result = TestControl::Initialize();
        if (m_parent)
            Register(m_parent, u"NID_SIBLING_KEY", 0);
        return result;
    }
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        // Only notifications whose payload is an LSiblingKeyParam count; anything else goes
        // straight to the base class.
        auto* sibling = notification ? dynamic_cast<LSiblingKeyParam*>(notification->GetPayload().Get()) : nullptr;
        // Nothing is logged while log is null, as it is after a fixture has been destroyed.
        if (sibling && sender && log) {
            // Entries read like "k<parent:NID_SIBLING_KEY": the listener's name, then the
            // notification's name.
            log->push_back(U8(GetName()) + "<parent:" + test::NameOf(notification->GetID()));
            // Setting the result to 0 stops the key; in the relay test, it then never reaches the
            // application's Ctrl+K hot key.
            if (handles)
                sibling->result = 0;
        }
        // Always passed on, so TestControl's own handling still runs.
        TestControl::Receive(sender, notification);
    }

    // Static because the factory, not the test, creates listeners; the fixture points it at its
    // own log.
    static Log* log;
    // Also static, so it outlives a test; the fixture resets it to false each time.
    static bool handles;
};

Log* SiblingListener::log = nullptr;
bool SiblingListener::handles = false;

// Adapts LControl::Create<T> to the factory's create-function signature, so one instantiation can
// be registered per control class.
template <class T>
RCPtr<LControl>& Create(RCPtr<LControl>& out, const RCPtr<LControl>& parent, const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<T>(out, parent, descriptor);
}

// Every sub-control gets a fixed 20 by 20 size. The attributes are inserted raw, so callers write
// them already quoted; Sub("k", "Test.Listener") yields a SubControl named k with class
// Test.Listener and no children.
std::string Sub(const char* name, const char* className, const std::string& attributes = "",
                const std::string& inner = "")
{
    return std::string("<SubControl Name=\"") + name + "\" Class=\"" + className +
           "\" XSizeAbs=\"20\" YSizeAbs=\"20\" " + attributes + ">" + inner + "</SubControl>";
}

// Test.Panel is registered as RecordingPanel, so every panel in a tree logs its Tab calls.
std::string Panel(const char* name, const std::string& attributes, const std::string& inner)
{
    return Sub(name, "Test.Panel", attributes, inner);
}

std::string Plain(const char* name, const std::string& attributes = "")
{
    return Sub(name, "Test.Control", attributes);
}

// A tree made from a skin, shown in a root window whose platform window does not have the keyboard
// focus, so that nothing takes the focus on its own.
class PanelTest : public ::testing::Test {
protected:
    // The window is built with a pointer to services, which is declared before it and so already
    // constructed.
    PanelTest() : factory(Testing::NewFactory()), window(LRootWindow::Create({}, &services))
    {
        // The static log and handles persist between tests, so each fixture repoints the log and
        // resets handles.
        SiblingListener::log = &log;
        SiblingListener::handles = false;
        // With the platform window unfocused, no control takes the focus by itself; each test sets
        // it explicitly.
        services.hasFocus = false;
        app.controlFactory = factory.Get();
        // These class names must be registered before Show parses a skin that uses them.
        factory->RegisterControlCreateFunction(String(u"Test.Panel"), &Create<RecordingPanel>);
        factory->RegisterControlCreateFunction(String(u"Test.Listener"), &Create<SiblingListener>);
        factory->RegisterControlCreateFunction(String(u"Test.Control"), &Testing::CreateTestControl);
    }
    // The log pointer is cleared first, so a listener cannot write into a log that is being
    // destroyed; clients are unregistered before cyclic references are released.
    ~PanelTest() override
    {
        SiblingListener::log = nullptr;
        for (const RCPtr<test::RecordingClient>& client : clients)
            client->UnregisterAll();
        window->ReleaseCyclicReferences();
        // root stays null in tests that never call Show.
        if (root)
            root->ReleaseCyclicReferences();
    }

    // Wraps the tree in an application and a single skin, then builds the control named "root", so
    // every tree's top control must carry that name. A failed ASSERT returns only from Show.
    void Show(const std::string& tree)
    {
        const std::string body =
            R"(<Application Name="PresetEditor" /><Skins><Skin Name="S">)" + tree + "</Skin></Skins>";
        ASSERT_EQ(S_OK, Testing::Parse(*factory, body));
        factory->SetCurrentSkinIndex(0);
        factory->CreateControl(root, factory->GetControlDescriptor(String(u"root")), RCPtr<LControl>());
        ASSERT_TRUE(root);
        window->SetRootControl(root);
    }

    // The nested panels of most tests: root > x, outer > (o1, inner > (i1, i2)), y in tab order.
    void ShowNested()
    {
        // i1 and i2 have no TabStop; the tests show them tabbing in the order they were added.
        Show(Panel("root", "",
                   Plain("x", "TabStop=\"0\"") +
                       Panel("outer", "TabStop=\"1\"",
                             Plain("o1", "TabStop=\"0\"") +
                                 Panel("inner", "TabStop=\"1\"", Plain("i1") + Plain("i2"))) +
                       Plain("y", "TabStop=\"2\"")));
    }

    // EXPECT rather than ASSERT, so a failed lookup reports the missing name in the test output.
    LControl& C(const char* name)
    {
        const RCPtr<LControl> control = Testing::FindControl(root, String(name));
        EXPECT_TRUE(control) << name;
        return *control;
    }
    // The reference dynamic_cast throws std::bad_cast if the named control is not a
    // RecordingPanel.
    RecordingPanel& P(const char* name) { return dynamic_cast<RecordingPanel&>(C(name)); }
    // Returns "none" when the window has no focus control.
    std::string FocusName() const
    {
        return window->GetFocusControl() ? U8(window->GetFocusControl()->GetName()) : std::string("none");
    }
    // The key as the window hands it to the focus control.
    void Press(const char* name, const KeyCode& key) { C(name).KeyInput(LKeyParam::Create(key, 1)); }

    // The client is kept in clients so that the destructor unregisters it; its entries read like
    // "app:NID_APP_K".
    RCPtr<test::RecordingClient> Recorder(const char* name)
    {
        RCPtr<test::RecordingClient> client(new test::RecordingClient(name, &log));
        client->withId = true;
        clients.push_back(client);
        return client;
    }

    RCPtr<LControlFactory> factory;
    Testing::KeysApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<LControl> root;
    Log log;
    std::vector<RCPtr<test::RecordingClient>> clients;
};

TEST_F(PanelTest, TabLeavesNestedPanelsAtTheirEndsAndCyclesOnlyInTheTopPanel)
{
    ShowNested();
    struct Case {
        const char* from;
        bool shift;
        const char* to;
    };
    // For example, Tab from i2 leaves inner at its end, passes outer's end as well, and root moves
    // on to y.
    const Case cases[] = {
        {"i1", false, "i2"},
        {"i2", false, "y"},
        {"i1", true, "o1"},
        {"o1", true, "x"},
        {"o1", false, "i1"},
        {"x", false, "o1"},
        // Shift+Tab enters a panel at its last control, through both panels.
        {"y", true, "i2"},
        // The top panel has no parent to hand Tab to: it cycles.
        {"y", false, "x"},
        {"x", true, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.shift ? " Shift+Tab" : " Tab"));
        // Focus is set and checked before each press, so a case never depends on where the
        // previous one left it.
        C(c.from).SetFocus(true);
        ASSERT_EQ(c.from, FocusName());
        Press(c.from, Tab(c.shift));
        EXPECT_EQ(c.to, FocusName());
    }
}

TEST_F(PanelTest, TabOutOfTwoNestedPanelsCarriesTheInnerPanelFirstInItsPath)
{
    ShowNested();
    C("i2").SetFocus(true);
    Press("i2", Tab());
    // Each panel further up sees a path one name longer, with the inner panel first after the
    // focused control.
    EXPECT_EQ((std::vector<TabCall>{{Tab().GetCode(), 1, "i2"}}), P("inner").tabs);
    EXPECT_EQ((std::vector<TabCall>{{Tab().GetCode(), 1, "i2 inner"}}), P("outer").tabs);
    EXPECT_EQ((std::vector<TabCall>{{Tab().GetCode(), 1, "i2 inner outer"}}), P("root").tabs);
    EXPECT_EQ("y", FocusName());
}

TEST_F(PanelTest, CtrlTabGoesStraightToTheParentAndStopsAtTheTopPanel)
{
    ShowNested();
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        // The records would otherwise carry over from the Ctrl+Tab pass into the Ctrl+Shift+Tab
        // pass.
        for (const char* panel : {"inner", "outer", "root"})
            P(panel).tabs.clear();
        C("i1").SetFocus(true);
        const KeyCode key = Tab(shift, true);
        Press("i1", key);
        // The same key all the way up; nothing moves inside the panels on the way.
        EXPECT_EQ((std::vector<TabCall>{{key.GetCode(), 1, "i1"}}), P("inner").tabs);
        EXPECT_EQ((std::vector<TabCall>{{key.GetCode(), 1, "i1 inner"}}), P("outer").tabs);
        EXPECT_EQ((std::vector<TabCall>{{key.GetCode(), 1, "i1 inner outer"}}), P("root").tabs);
        // The key reaches root with no parent to go to, so the focus stays on i1.
        EXPECT_EQ("i1", FocusName());
    }
}

TEST_F(PanelTest, ANestedPanelListensForItsSiblingsKeysAndATopPanelDoesNot)
{
    Show(Panel("root", "", Plain("a") + Panel("p", "", Sub("k", "Test.Listener"))));
    // root is the top panel, so it registers with nothing, while p registers in root's pool for
    // sibling keys.
    EXPECT_EQ(0, root->GetRegistrationCount());
    const auto pool = root->FindClientPool(LNotification::InternID(u"NID_SIBLING_KEY"));
    ASSERT_TRUE(pool);
    EXPECT_GE(pool->IndexOfClient(&C("p")), 0);
}

TEST_F(PanelTest, KeysASiblingDidNotHandleAreRelayedIntoThePanelsChildren)
{
    Show(Panel("root", "", Plain("a") + Panel("p", "", Sub("k", "Test.Listener"))));
    const RCPtr<test::RecordingClient> application = Recorder("app");
    // Ctrl+K is mapped to NID_APP_K, so a key no control handles shows up as "app:NID_APP_K".
    app.hotKeyManager = LGlobalHotKeyManager::Create(application);
    ASSERT_EQ(S_OK, app.hotKeyManager->GetHotKeyMap().Add(CtrlKey('K'), u"NID_APP_K"));

    struct Case {
        bool handles;
        Log expected;
    };
    const Case cases[] = {
        {true, {"k<parent:NID_SIBLING_KEY"}},
        // Not handled below the panel: the key goes on, at the top to the application.
        {false, {"k<parent:NID_SIBLING_KEY", "app:NID_APP_K"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handles);
        SiblingListener::handles = c.handles;
        log.clear();
        // a is p's sibling, so its unhandled key is offered to p, which relays it to k.
        C("a").SetFocus(true);
        Press("a", CtrlKey('K'));
        EXPECT_EQ(c.expected, log);
    }
}

TEST_F(PanelTest, AKeyNothingHandlesReachesTheApplicationsHotKeysNotTheWindows)
{
    Show(Panel("root", "", Plain("a") + Panel("p", "", Sub("k", "Test.Listener"))));
    const RCPtr<test::RecordingClient> application = Recorder("app");
    app.hotKeyManager = LGlobalHotKeyManager::Create(application);
    ASSERT_TRUE(app.hotKeyManager->AddExitHotKey());
    const KeyCode altF4 = KeyCode::FromVirtualKey(VirtualKeyF4, true, false, KeyCode::ModifierAlt);
    const RCPtr<test::RecordingClient> atWindow = Recorder("window");
    // If the window's own Alt+F4 entry were used, "window:NID_WIN_EXIT" would appear; the expected
    // logs exclude it.
    atWindow->Register(RCPtr<LNotificationDistributor>(window.Get()), u"NID_WIN_EXIT", 0);
    ASSERT_EQ(S_OK, window->GetHotKeyManager()->GetHotKeyMap().Add(altF4, u"NID_WIN_EXIT"));

    struct Case {
        const char* from;
        Log expected;
    };
    const Case cases[] = {
        // Up through the panel, which does not offer the key back to the child it came from.
        {"k", {"app:NID_APP_EXIT_REQ"}},
        // Offered to the panel's children on the way.
        {"a", {"k<parent:NID_SIBLING_KEY", "app:NID_APP_EXIT_REQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        log.clear();
        C(c.from).SetFocus(true);
        Press(c.from, altF4);
        // Pending notifications are delivered before the log is checked.
        window->ProcessNotifications(true);
        EXPECT_EQ(c.expected, log);
    }
}

TEST_F(PanelTest, RegistersThePanelForTheFrameworksPanelClasses)
{
    RCPtr<LControlFactory> framework = Testing::NewFactory();
    ASSERT_EQ(S_OK, LPanel::RegisterCreateFunctions(*framework));
    for (const char16_t* className :
         {u"Framework.Panel", u"Framework.ScrollChannel", u"Framework.ComboSlider.DropDownPanel"}) {
        ControlCreateFunction function = nullptr;
        ASSERT_EQ(S_OK, framework->GetControlCreateFunction(String(className), function));
        RCPtr<LControl> made;
        // Each function builds a control with no parent; releasing its cyclic references
        // afterwards lets it be freed.
        function(made, RCPtr<LControl>(), Testing::MakeDescriptor(u"made"));
        EXPECT_TRUE(dynamic_cast<LPanel*>(made.Get())) << U8(String(className));
        made->ReleaseCyclicReferences();
    }
}

TEST_F(PanelTest, GetChildIndexCountsInEachOrderFromTheEnd)
{
    // Added c, a, b; tab order a, b, c; z order b, c, a.
    Show(Panel("root", "",
               Plain("c", "TabStop=\"2\" Z_Order=\"1\"") + Plain("a", "TabStop=\"0\" Z_Order=\"2\"") +
                   Plain("b", "TabStop=\"1\" Z_Order=\"0\"")));
    struct Case {
        const char* child;
        int32_t insertion;
        int32_t z;
        int32_t tab;
    };
    // Each case lists the child's index in the insertion, z and tab orders; for example, c was
    // added first, is at z index 1 and tab index 2.
    for (const Case& c : {Case{"c", 0, 1, 2}, Case{"a", 1, 2, 0}, Case{"b", 2, 0, 1}}) {
        SCOPED_TRACE(c.child);
        const RCPtr<LControl> child(&C(c.child));
        EXPECT_EQ(c.insertion, root->GetChildIndex(child, LControl::ChildControlList::OrderInsertion));
        EXPECT_EQ(c.z, root->GetChildIndex(child, LControl::ChildControlList::OrderZ));
        EXPECT_EQ(c.tab, root->GetChildIndex(child, LControl::ChildControlList::OrderTab));
        // An order value outside the three defined orders yields -1.
        EXPECT_EQ(-1, root->GetChildIndex(child, 3));
    }
    // root is not its own child, and a null child is in no order, so both yield -1.
    EXPECT_EQ(-1, root->GetChildIndex(root, 0));
    EXPECT_EQ(-1, root->GetChildIndex(RCPtr<LControl>(), 0));
}

} // namespace
} // namespace VQ
