// Keys at the base control: Tab navigation, local hot keys, keys passed to siblings and the hot-key managers.
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Log = std::vector<std::string>;
using Testing::PathOf;
using Testing::TabCall;
using Testing::U8;
using Testing::VirtualKeyTab;


// Logs the notifications it receives ("name:id", "name<parent:id" when its parent delivered), and the
// keys and Tab navigations it is given.
class KeyControl : public Testing::TestControl {
public:
    using TestControl::TestControl;

    // Writes a log entry only when the fixture has installed a log, then always hands the
    // notification on to TestControl::Receive. The handlers still run, and the log entry lands
    // before anything a handler adds. For example, "k:NID_SIBLING_KEY" comes before "k:NID_K_CMD".
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        if (log && notification) {
            const std::string name = U8(GetName());
            // The sender counts as the parent only when it is the same object as m_parent seen as
            // a distributor. A null sender, or a notification the control posts to itself, logs as
            // "name:id".
            const bool fromParent = sender && sender.Get() == static_cast<LNotificationDistributor*>(m_parent.Get());
            log->push_back(name + (fromParent ? "<parent:" : ":") + test::NameOf(notification->GetID()));
            // Only notifications whose payload is an LSiblingKeyParam update lastSiblingKey. The
            // control field becomes an empty string when the payload names no control.
            if (const auto* payload = dynamic_cast<const LSiblingKeyParam*>(notification->GetPayload().Get()))
                lastSiblingKey = {payload->key, payload->control ? U8(payload->control->GetName()) : "",
                                  payload->result};
        }
        TestControl::Receive(sender, notification);
    }
    // Every call is logged, whether or not the control takes the key. Setting handlesKeys answers
    // S_OK, which stops the key at this control before Tab navigation or sibling passing.
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override
    {
        if (log)
            log->push_back(U8(GetName()) + ":OnKey");
        return handlesKeys ? S_OK : TestControl::OnKey(param);
    }
    // Records the key code, the route and the path before delegating, so the call shows up in tabs
    // even when the base class moves the focus elsewhere.
    VQRESULT TabNavigate(const RCPtr<LKeyParam>& param) override
    {
        tabs.push_back({param->key.GetCode(), param->route, PathOf(param)});
        return TestControl::TabNavigate(param);
    }

    // Shared by every KeyControl. The fixture points it at its own log on construction and nulls
    // it in its destructor, so controls torn down afterwards write nothing.
    static Log* log;
    bool handlesKeys = false;
    // Every TabNavigate call this control received since it was last cleared, in order.
    std::vector<TabCall> tabs;
    // The last LSiblingKeyParam received, copied: holding it would hold its control.
    struct SiblingKey {
        KeyCode key;
        std::string control;
        int32_t result = 0;
    } lastSiblingKey;
};

Log* KeyControl::log = nullptr;

// Factory create function registered for the class name "Test.Keys", so every SubControl built by
// KeysSub becomes a KeyControl.
RCPtr<LControl>& CreateKeyControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<KeyControl>(out, parent, descriptor);
}

// The attributes are pasted verbatim before '>', so a caller passes text such as TabStop="1". The
// inner text nests child SubControls. Every control is a fixed 20 by 20.
std::string KeysSub(const char* name, const std::string& attributes = "", const std::string& inner = "")
{
    return std::string("<SubControl Name=\"") + name + "\" Class=\"Test.Keys\" XSizeAbs=\"20\" YSizeAbs=\"20\" " +
           attributes + ">" + inner + "</SubControl>";
}

// Builds a one-entry parameter list of String type. For example, Params("WANTS_TAB", "True") gives
// the control one WANTS_TAB parameter.
std::string Params(const char* id, const char* value)
{
    return std::string("<CreateParamList><CreateParam ID=\"") + id + "\" Type=\"String\">" + value +
           "</CreateParam></CreateParamList>";
}

// Bytes of a UTF-16 string-table document with a byte-order mark.
std::string StringTableBytes(const std::u16string& body)
{
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Varquen_StringTable_Definitions>" + body +
        u"</Varquen_StringTable_Definitions>";
    // The two byte-order-mark bytes come first. Each UTF-16 unit then follows as its low byte and
    // then its high byte.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // For example, u'<' (0x003C) is written as 0x3C followed by 0x00.
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

// "LHK.<command>" entries of a child of the root: pairs of command and key text.
std::u16string LocalKeys(const char16_t* control, std::initializer_list<std::pair<const char16_t*, const char16_t*>> keys)
{
    // The table ID joins the class name "Test.Keys" and the control's name. For example,
    // LocalKeys(u"k", ...) yields the ID "Test.Keys|k".
    std::u16string table = std::u16string(u"<StringTable ID=\"Test.Keys|") + control + u"\">";
    // Each pair becomes a String with ID "LHK.<command>" holding the key text under one locale. An
    // empty list leaves an empty table.
    for (const auto& [command, key] : keys)
        table += std::u16string(u"<String ID=\"LHK.") + command + u"\"><Locale LCID=\"0x0009\">" + key +
                 u"</Locale></String>";
    return table + u"</StringTable>";
}

KeyCode Tab(bool shift = false, bool ctrl = false)
{
    // A key-down Tab with the modifier bits ORed together. For example, Tab(true, true) is
    // Shift+Ctrl+Tab.
    return KeyCode::FromVirtualKey(VirtualKeyTab, true, false,
                                   (shift ? KeyCode::ModifierShift : 0) | (ctrl ? KeyCode::ModifierCtrl : 0));
}

KeyCode CtrlKey(char letter)
{
    // The letter's character code is used as the virtual key, so callers pass upper-case letters
    // such as 'C'.
    return KeyCode::FromVirtualKey(uint32_t(letter), true, false, KeyCode::ModifierCtrl);
}

// A tree made from a skin and string tables, shown in a root window whose platform window does not
// have the keyboard focus, so that nothing takes the focus on its own.
class ControlKeysTest : public ::testing::Test {
protected:
    // services is declared before window, so it is already constructed when the window is given
    // its address.
    ControlKeysTest() : factory(Testing::NewFactory()), window(LRootWindow::Create({}, &services))
    {
        // Installed before any control exists, so creation and every later step can log.
        KeyControl::log = &log;
        // The platform window reports no focus, so no control takes the focus until a test calls
        // SetFocus.
        services.hasFocus = false;
        app.controlFactory = factory.Get();
        factory->RegisterControlCreateFunction(String(u"Test.Keys"), &CreateKeyControl);
    }
    // The log pointer is cleared first because the controls released below outlive this fixture's
    // log member. Recorders are unregistered, then the window's and the tree's cyclic references
    // are broken so the tree can be freed.
    ~ControlKeysTest() override
    {
        KeyControl::log = nullptr;
        for (const RCPtr<test::RecordingClient>& client : clients)
            client->UnregisterAll();
        window->ReleaseCyclicReferences();
        // root stays null when a test never called Show, or when Show stopped at a failed
        // assertion.
        if (root)
            root->ReleaseCyclicReferences();
    }

    void Show(const std::string& tree, const std::u16string& strings = u"")
    {
        // The string tables are written and loaded before the tree is created, so the controls can
        // find their LHK entries while they are being built.
        if (!strings.empty()) {
            const std::string path = folder.Path() + "/strings.xml";
            std::ofstream(path, std::ios::binary) << StringTableBytes(strings);
            // An ASSERT inside this helper returns only from Show. The calling test then goes on
            // with whatever was built.
            ASSERT_EQ(S_OK, factory->LoadStringTables(String(path.c_str()), String(), 0x0409));
        }
        const std::string body =
            R"(<Application Name="PresetEditor" /><Skins><Skin Name="S">)" + tree + "</Skin></Skins>";
        ASSERT_EQ(S_OK, Testing::Parse(*factory, body));
        factory->SetCurrentSkinIndex(0);
        // The tree is always created from the descriptor named "root", so every tree passed to
        // Show must have a top SubControl with that name.
        factory->CreateControl(root, factory->GetControlDescriptor(String(u"root")), RCPtr<LControl>());
        ASSERT_TRUE(root);
        window->SetRootControl(root);
        // Drops whatever creation and attaching logged, so each test sees only what its own key
        // presses cause.
        log.clear();
    }

    KeyControl& C(const char* name)
    {
        const RCPtr<LControl> control = Testing::FindControl(root, String(name));
        EXPECT_TRUE(control) << name;
        // All controls here are of class Test.Keys, so the reference cast finds a KeyControl.
        return dynamic_cast<KeyControl&>(*control);
    }
    std::string FocusName() const
    {
        // Answers "none" when the window has no focus control.
        return window->GetFocusControl() ? U8(window->GetFocusControl()->GetName()) : std::string("none");
    }
    // The key as the window hands it to the focus control.
    void Press(const char* name, const KeyCode& key) { C(name).KeyInput(LKeyParam::Create(key, 1)); }

    RCPtr<test::RecordingClient> Recorder(const char* name)
    {
        // The recorder writes into the same log as the controls, so their entries interleave in
        // delivery order. It is kept in clients so the destructor unregisters it.
        RCPtr<test::RecordingClient> client(new test::RecordingClient(name, &log));
        client->withId = true;
        clients.push_back(client);
        return client;
    }

    test::TemporaryFolder folder;
    RCPtr<LControlFactory> factory;
    Testing::KeysApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<LControl> root;
    Log log;
    std::vector<RCPtr<test::RecordingClient>> clients;
};

TEST_F(ControlKeysTest, TabFromTheWindowCyclesInsideTheParentInTabOrder)
{
    // Tab order: A, B (TabStop 0, added in that order), then C.
    Show(KeysSub("root", "", KeysSub("C", "TabStop=\"1\"") + KeysSub("A", "TabStop=\"0\"") + KeysSub("B", "TabStop=\"0\"")));
    // Each case gives the focus to from, presses Tab or Shift+Tab there, and expects the focus on
    // to.
    struct Case {
        const char* from;
        bool shift;
        const char* to;
    };
    // Both directions wrap at the ends. Forward C goes to A, and backward A goes to C.
    const Case cases[] = {
        {"A", false, "B"}, {"B", false, "C"}, {"C", false, "A"},
        {"A", true, "C"},  {"C", true, "B"},  {"B", true, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.shift ? " Shift+Tab" : " Tab"));
        C(c.from).SetFocus(true);
        ASSERT_EQ(c.from, FocusName());
        // Clears the root's record so the check below sees only this press.
        C("root").tabs.clear();
        Press(c.from, Tab(c.shift));
        EXPECT_EQ(c.to, FocusName());
        EXPECT_TRUE(C(c.to).HasFocus());
        EXPECT_FALSE(C(c.from).HasFocus());
        // The key reaches the root's TabNavigate once, carrying the pressed key's code, route 1
        // and a path naming the control it was pressed on.
        EXPECT_EQ((std::vector<TabCall>{{Tab(c.shift).GetCode(), 1, c.from}}), C("root").tabs);
    }
}

TEST_F(ControlKeysTest, TabEntersAContainerAtItsFirstChildAndShiftTabAtItsLast)
{
    // Tab order is x, panel, y. The panel's children have no TabStop attribute.
    Show(KeysSub("root", "",
             KeysSub("x", "TabStop=\"0\"") +
                 KeysSub("panel", "TabStop=\"1\"", KeysSub("p1") + KeysSub("p2") + KeysSub("p3")) +
                 KeysSub("y", "TabStop=\"2\"")));
    struct Case {
        const char* from;
        bool shift;
        const char* to;
    };
    // Tab coming from outside enters the panel at p1, and Shift+Tab from y enters it at p3.
    const Case cases[] = {
        {"x", false, "p1"},
        {"y", true, "p3"},
        // A Tab from the window stays inside the innermost container.
        {"p3", false, "p1"},
        {"p1", true, "p3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.shift ? " Shift+Tab" : " Tab"));
        C(c.from).SetFocus(true);
        ASSERT_EQ(c.from, FocusName());
        Press(c.from, Tab(c.shift));
        EXPECT_EQ(c.to, FocusName());
    }
    // The last case leaves the focus on p3, still inside the panel.
    EXPECT_TRUE(C("panel").ContainsFocus());
    EXPECT_FALSE(C("x").HasFocus() || C("y").HasFocus());
}

TEST_F(ControlKeysTest, CtrlTabLeavesTheContainerForTheNextControlOfItsParent)
{
    Show(KeysSub("root", "",
             KeysSub("x", "TabStop=\"0\"") +
                 KeysSub("panel", "TabStop=\"1\"", KeysSub("p1") + KeysSub("p2") + KeysSub("p3")) +
                 KeysSub("y", "TabStop=\"2\"")));
    struct Case {
        bool shift;
        uint32_t reissued;
        const char* to;
    };
    // For each direction, the second field is the code the panel hands on to the root, and the
    // third field is the control that ends up with the focus.
    for (const Case& c : {Case{false, 0x00000009u, "y"}, Case{true, 0x02000009u, "x"}}) {
        SCOPED_TRACE(c.shift);
        // Pins S_FALSE as SetFocus's result for p2 each time round.
        ASSERT_EQ(S_FALSE, C("p2").SetFocus(true));
        C("panel").tabs.clear();
        C("root").tabs.clear();
        Press("p2", Tab(c.shift, true));
        EXPECT_EQ(c.to, FocusName());
        // The panel, as p2's parent, gets Ctrl+Tab first with route 1 and p2's path.
        EXPECT_EQ((std::vector<TabCall>{{Tab(c.shift, true).GetCode(), 1, "p2"}}), C("panel").tabs);
        // The root then receives a second call with route 0 whose path names the panel, carrying
        // the code given in the case.
        EXPECT_EQ((std::vector<TabCall>{{c.reissued, 0, "panel"}}), C("root").tabs);
        EXPECT_FALSE(C("panel").ContainsFocus());
    }
}

TEST_F(ControlKeysTest, TabPassesOverNotFocusableControls)
{
    // Tab order: m (TabStop -1), a, n, b.
    Show(KeysSub("root", "",
             KeysSub("a", "TabStop=\"0\"") + KeysSub("n", "TabStop=\"0\"", Params("NOT_FOCUSABLE", "True")) +
                 KeysSub("m", "TabStop=\"-1\"") + KeysSub("b", "TabStop=\"0\"")));
    struct Case {
        const char* from;
        bool shift;
        const char* to;
    };
    // Only a and b can take the focus, so from either one both directions land on the other.
    const Case cases[] = {{"a", false, "b"}, {"b", false, "a"}, {"a", true, "b"}, {"b", true, "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.shift ? " Shift+Tab" : " Tab"));
        C(c.from).SetFocus(true);
        ASSERT_EQ(c.from, FocusName());
        Press(c.from, Tab(c.shift));
        EXPECT_EQ(c.to, FocusName());
    }
}

TEST_F(ControlKeysTest, AControlThatWantsTabKeepsTheFocusWhenItDoesNotHandleTab)
{
    // Only w has WANTS_TAB. b is an ordinary control beside it.
    Show(KeysSub("root", "", KeysSub("w", "", Params("WANTS_TAB", "True")) + KeysSub("b")));
    ASSERT_EQ(S_FALSE, C("w").SetFocus(true));
    Press("w", Tab());
    EXPECT_EQ("w", FocusName());
    EXPECT_TRUE(C("root").tabs.empty());
    // The Tab is first offered to siblings and then given to OnKey. Since it is not handled, it
    // stays with w and never reaches the root's TabNavigate.
    EXPECT_EQ((Log{"w:NID_SIBLING_KEY", "w:OnKey"}), log);

    // A control that handles a key stops it there.
    C("b").handlesKeys = true;
    // b does not want Tab, but its OnKey now answers S_OK, so the root's TabNavigate is still not
    // called.
    ASSERT_EQ(S_FALSE, C("b").SetFocus(true));
    Press("b", Tab());
    EXPECT_EQ("b", FocusName());
    EXPECT_TRUE(C("root").tabs.empty());
}

TEST_F(ControlKeysTest, KeysOfHiddenOrDisabledControlsAreDropped)
{
    // hidden is invisible from the skin. disabled is switched off below.
    Show(KeysSub("root", "", KeysSub("hidden", "IsVisible=\"False\"") + KeysSub("disabled")));
    C("disabled").SetEnabled(false);
    // Cleared again because SetEnabled may itself produce entries.
    log.clear();
    Press("hidden", Tab());
    Press("disabled", CtrlKey('C'));
    // A null key param is dropped in the same way.
    C("hidden").KeyInput(RCPtr<LKeyParam>());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(C("root").tabs.empty());
}

TEST_F(ControlKeysTest, ALocalHotKeyRaisesItsCommandFromTheControlAndFromASiblingThatPassedTheKey)
{
    // Only k binds Ctrl+K locally. f has no string table.
    Show(KeysSub("root", "", KeysSub("k") + KeysSub("f")), LocalKeys(u"k", {{u"NID_K_CMD", u"Ctrl+VKEY_K"}}));
    // The application's binding of the same key is never reached.
    const RCPtr<test::RecordingClient> application = Recorder("app");
    // The application-level manager binds the same key to a different command.
    app.hotKeyManager = LGlobalHotKeyManager::Create(application);
    ASSERT_EQ(S_OK, app.hotKeyManager->GetHotKeyMap().Add(CtrlKey('K'), u"NID_APP_K"));

    struct Case {
        const char* focus;
        Log expected;
    };
    // With the focus on f, the key goes through f's own sibling-key step and OnKey. It then
    // reaches k through the parent, and k raises its command.
    const Case cases[] = {
        {"k", {"k:NID_SIBLING_KEY", "k:NID_K_CMD"}},
        {"f", {"f:NID_SIBLING_KEY", "f:OnKey", "k<parent:NID_SIBLING_KEY", "k:NID_K_CMD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        log.clear();
        Press(c.focus, CtrlKey('K'));
        EXPECT_EQ(c.expected, log);
        // The command carries the LSiblingKeyParam: the key, the control it was pressed on, handled.
        EXPECT_EQ(CtrlKey('K'), C("k").lastSiblingKey.key);
        // The recorded control is the one the key was pressed on: k itself in the first case and f
        // in the second.
        EXPECT_EQ(c.focus, C("k").lastSiblingKey.control);
        EXPECT_EQ(0, C("k").lastSiblingKey.result);
    }
    // The local binding stops the key in both cases, so the application's recorder gets nothing.
    EXPECT_EQ(0, application->received);
}

TEST_F(ControlKeysTest, AnUnhandledKeyGoesToTheSiblingsThenTheWindowThenTheApplication)
{
    // a binds nothing and s binds only Ctrl+X, so a Ctrl+C pressed on a passes both of them.
    Show(KeysSub("root", "", KeysSub("a") + KeysSub("s")), LocalKeys(u"s", {{u"NID_S_CUT", u"Ctrl+VKEY_X"}}));
    const RCPtr<test::RecordingClient> atWindow = Recorder("window");
    // The window recorder hears only NID_WIN_COPY from the window.
    atWindow->Register(RCPtr<LNotificationDistributor>(window.Get()), u"NID_WIN_COPY", 0);
    const RCPtr<test::RecordingClient> application = Recorder("app");
    app.hotKeyManager = LGlobalHotKeyManager::Create(application);

    struct Case {
        bool windowBinds;
        bool applicationBinds;
        Log expected;
    };
    // When both the window and the application bind the key, only the window's command appears.
    // The application's command appears only when the window has no binding.
    const Case cases[] = {
        {true, true, {"window:NID_WIN_COPY"}},
        {false, true, {"app:NID_APP_COPY"}},
        {true, false, {"window:NID_WIN_COPY"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowBinds) + std::to_string(c.applicationBinds));
        // Both maps are emptied so each case's bindings start fresh.
        window->GetHotKeyManager()->GetHotKeyMap().Clear();
        app.hotKeyManager->GetHotKeyMap().Clear();
        if (c.windowBinds)
            window->GetHotKeyManager()->GetHotKeyMap().Add(CtrlKey('C'), u"NID_WIN_COPY");
        if (c.applicationBinds)
            app.hotKeyManager->GetHotKeyMap().Add(CtrlKey('C'), u"NID_APP_COPY");
        window->ProcessNotifications(false);
        log.clear();

        Press("a", CtrlKey('C'));
        // Notifications are processed after the press, and only then is the log compared.
        window->ProcessNotifications(true);
        // Common prefix: a's own steps, then s hearing the key through the parent. Then come the
        // entries of the case.
        Log expected = {"a:NID_SIBLING_KEY", "a:OnKey", "s<parent:NID_SIBLING_KEY"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, log);
    }

    // Without a parent the key goes to the hot keys at once.
    window->GetHotKeyManager()->GetHotKeyMap().Add(CtrlKey('C'), u"NID_WIN_COPY");
    log.clear();
    // root has no parent, so the only step between its own OnKey and the window's binding is its
    // sibling-key notification.
    Press("root", CtrlKey('C'));
    window->ProcessNotifications(true);
    EXPECT_EQ((Log{"root:NID_SIBLING_KEY", "root:OnKey", "window:NID_WIN_COPY"}), log);
}

TEST_F(ControlKeysTest, ASiblingKeyGoesBackwardsInTabOrderFromItsSourceAndStopsAtTheFirstHandler)
{
    // Added in reverse of the tab order A, B, C, D; each listens for its siblings' keys.
    Show(KeysSub("root", "",
             KeysSub("D", "TabStop=\"3\"") + KeysSub("C", "TabStop=\"2\"") + KeysSub("B", "TabStop=\"1\"") +
                 KeysSub("A", "TabStop=\"0\"")),
         LocalKeys(u"A", {{u"NID_A_CMD", u"Ctrl+VKEY_Q"}}) + LocalKeys(u"B", {{u"NID_B_CMD", u"Ctrl+VKEY_W"}}) +
             LocalKeys(u"C", {{u"NID_C_CMD", u"Ctrl+VKEY_E"}}) + LocalKeys(u"D", {{u"NID_D_CMD", u"Ctrl+VKEY_R"}}));
    // Each case presses Ctrl+key on C and lists the entries made by controls other than C, in
    // order.
    struct Case {
        char key;
        Log expected;
    };
    // The key travels backwards from C through B and A, then wraps to D. Z is unbound, so all
    // three hear it. Q stops at A, and W stops at B.
    const Case cases[] = {
        {'Z', {"B<parent:NID_SIBLING_KEY", "A<parent:NID_SIBLING_KEY", "D<parent:NID_SIBLING_KEY"}},
        {'Q', {"B<parent:NID_SIBLING_KEY", "A<parent:NID_SIBLING_KEY", "A:NID_A_CMD"}},
        {'W', {"B<parent:NID_SIBLING_KEY", "B:NID_B_CMD"}},
        // C's own key never leaves it.
        {'E', {"C:NID_C_CMD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Every case presses its key on C.
        Press("C", CtrlKey(c.key));
        Log seen;
        // C's own sibling-key entries and its OnKey are filtered out, leaving only what other
        // controls logged.
        for (const std::string& entry : log)
            if (entry.rfind("C:NID_SIBLING_KEY", 0) != 0 && entry != "C:OnKey")
                seen.push_back(entry);
        EXPECT_EQ(c.expected, seen);
        log.clear();
    }
}

TEST_F(ControlKeysTest, SiblingKeyReceiversAreOrderedByTabPositionAroundTheSource)
{
    // x is a child of A, not of the root. D is marked not focusable.
    Show(KeysSub("root", "",
             KeysSub("A", "TabStop=\"0\"", KeysSub("x")) + KeysSub("B", "TabStop=\"1\"") + KeysSub("C", "TabStop=\"2\"") +
                 KeysSub("D", "TabStop=\"3\"", Params("NOT_FOCUSABLE", "True"))));
    const RCPtr<test::RecordingClient> first = Recorder("first");
    const RCPtr<test::RecordingClient> second = Recorder("second");
    // Registration order: first, C, A, x (not a child), second, B, D (not focusable, so its TabStop
    // turned to -3 and it comes first in tab order: D, A, B, C).
    Array<LNotificationClient*> receivers;
    // Indices in receivers: 0 first, 1 C, 2 A, 3 x, 4 second, 5 B, 6 D.
    for (LNotificationClient* client : std::initializer_list<LNotificationClient*>{
             first.Get(), &C("C"), &C("A"), &C("x"), second.Get(), &C("B"), &C("D")})
        receivers.Add(client);

    struct Case {
        const char* source;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        // The entries up to the first focusable one, then those after the source, then the rest.
        {"C", {0, 3, 4, 6, 2, 5, 1}},
        {"A", {0, 5, 1, 3, 4, 6, 2}},
        {"", {0, 6, 2, 5, 1, 3, 4}},
        {"x", {0, 6, 2, 5, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const RCPtr<LKeyParam> param = LKeyParam::Create(CtrlKey('C'), 1);
        // An empty source leaves the path empty. A named source becomes the path's only entry.
        if (*c.source)
            param->path.Add(RCPtr<LControl>(&C(c.source)));
        Array<int32_t> order;
        // OrderSiblingKeyReceivers fills order with indices into receivers, not with the clients
        // themselves.
        root->OrderSiblingKeyReceivers(param, receivers, order);
        std::vector<int32_t> seen;
        for (uint32_t i = 0; i < order.GetCount(); ++i)
            seen.push_back(order.GetAt(i));
        EXPECT_EQ(c.expected, seen);
    }

    // Without a focusable entry the sorted order stands whatever the source.
    Array<LNotificationClient*> unfocusable;
    // Indices here are 0 first, 1 D, 2 second. D is the only control and it is not focusable.
    for (LNotificationClient* client :
         std::initializer_list<LNotificationClient*>{first.Get(), &C("D"), second.Get()})
        unfocusable.Add(client);
    const RCPtr<LKeyParam> param = LKeyParam::Create(CtrlKey('C'), 1);
    param->path.Add(RCPtr<LControl>(&C("C")));
    Array<int32_t> order;
    root->OrderSiblingKeyReceivers(param, unfocusable, order);
    std::vector<int32_t> seen;
    for (uint32_t i = 0; i < order.GetCount(); ++i)
        seen.push_back(order.GetAt(i));
    // The expected 0 2 1 puts D last, even though the source C is given.
    EXPECT_EQ((std::vector<int32_t>{0, 2, 1}), seen);
}

} // namespace
} // namespace VQ
