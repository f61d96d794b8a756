// Creating controls from a skin, building them again after a skin change, closing them, and
// releasing whole trees.
#include "vqframework/control/Control.h"

#include "tests/support/TemporaryFolder.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"
#include "vqframework/control/MenuItemUpdater.h"
#include "vqframework/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VQ {
namespace {

using Testing::ControlTestApplication;
using Testing::TestControl;
using Testing::U8;
using String = LControl::String;

// What the recording controls did, in order, as "name:step".
std::vector<std::string> g_log;
// Counts RecordingControl instances alive right now. The fixture destructor expects zero, so a
// tree that is never freed fails the test.
int32_t g_alive = 0;

// Logs the creation steps, counts live instances and takes one test notification.
class RecordingControl : public TestControl {
public:
    // Every instance is counted and logged at construction, which is how the logs tell a new
    // control from a re-created one.
    RecordingControl(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name)
    {
        ++g_alive;
        Log("constructor");
    }
    ~RecordingControl() override { --g_alive; }

    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override
    {
        // IsCreated tells the first creation apart from a rebuild of an existing control, so
        // rebuilds log "re-create".
        Log(IsCreated() ? "re-create" : "CreateFromDescriptor");
        return LControl::CreateFromDescriptor(descriptor);
    }
    VQRESULT RecreateChildren(const RCPtr<LControlDescriptor>& descriptor) override
    {
        Log("RecreateChildren");
        return LControl::RecreateChildren(descriptor);
    }
    VQRESULT Initialize() override
    {
        Log("Initialize");
        return LControl::Initialize();
    }
    VQRESULT OnCreated() override
    {
        // Posts its ping to itself before LControl::OnCreated runs. The first test checks that
        // this ping never arrives: pings is still 0 until the test posts its own.
        Log(IsCreated() ? "OnCreated again" : "OnCreated");
        // A notification handed over before the control counts as created is not delivered.
        GetHandlerTable()->AddHandler(static_cast<Handler>(&RecordingControl::OnPing), u"NID_TEST_PING");
        PostNotification(RCPtr<LNotificationReceiver>(this), u"NID_TEST_PING");
        return LControl::OnCreated();
    }
    bool SetVisible(bool visible) override
    {
        Log(visible ? "SetVisible true" : "SetVisible false");
        return LControl::SetVisible(visible);
    }
    // Returns 0 and leaves rect alone unless adjustTo is set. Otherwise it copies the target
    // rectangle and returns 1, which the top-level rebuild test uses to move the window.
    int32_t AdjustWindowRect(RectT<double>& rect) override
    {
        if (!adjustTo)
            return 0;
        rect = *adjustTo;
        return 1;
    }

    VQRESULT OnPing(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
    {
        ++pings;
        return S_OK;
    }

    int32_t pings = 0;
    // Not owned. It points at a rectangle owned by the test, which must stay alive across the
    // rebuild that reads it.
    const RectT<double>* adjustTo = nullptr;

private:
    using Handler = LNotificationHandler<LControl>::Handler;

    // Entries read "name:step". For example, "kid:Initialize".
    void Log(const char* step) { g_log.push_back(U8(GetName()) + ":" + step); }
};

RCPtr<LControl>& CreateRecordingControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                        const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<RecordingControl>(out, parent, descriptor);
}

// Bytes of a UTF-16 string-table document with a byte-order mark.
std::string StringTableBytes(std::u16string_view body)
{
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Varquen_StringTable_Definitions>" +
                                std::u16string(body) + u"</Varquen_StringTable_Definitions>";
    // The two byte-order-mark bytes, then each UTF-16 unit as its low byte and then its high byte.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

// Tells whether a control made its handler table.
class HandlerTableProbe : public LControl {
public:
    // Derives from LControl directly so it can read m_handlerTable without calling
    // GetHandlerTable.
    HandlerTableProbe(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    // Reads the member only, so asking never makes the table.
    bool HasTable() const { return bool(m_handlerTable); }
    // Does nothing. It exists only as a handler to put into the table.
    VQRESULT OnPing(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) { return S_OK; }
};

RCPtr<LControl>& CreateHandlerTableProbe(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                         const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<HandlerTableProbe>(out, parent, descriptor);
}

// Looks and look lists the skins below use: "Text" has a text block, "Plain" has none.
constexpr std::string_view LookBase = R"(<Application Name="PresetEditor" />
  <Colorizers><Colorizer Name="Dark" ColorType="SolidFill" Color="0xFF333333" /></Colorizers>
  <Parts><Part Name="Back" Width="8" Height="8" ResizeType="Tile" ColorizerName="Dark" ColorizerAlphaMod="1" /></Parts>
  <Looks>
    <Look Name="Text"><ClientPart Name="Back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0" />
      <TextProperties TextLeftRel="0" TextLeftAbs="2" TextRightRel="1" TextRightAbs="-2" TextHAlign="0.5"
                      TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0.5"
                      TextForegroundPart="Back" /></Look>
    <Look Name="Plain"><ClientPart Name="Back" OffsetLeft="1" OffsetTop="1" OffsetRight="-1" OffsetBottom="-1" /></Look>
  </Looks>
  <LookLists>
    <LookList Name="Gap" NumLooks="3"><Look Name="Text" Index="0" /><Look Name="Plain" Index="2" /></LookList>
    <LookList Name="One" NumLooks="1"><Look Name="Text" Index="0" /></LookList>
  </LookLists>
)";

class ControlLifecycleTest : public ::testing::Test {
protected:
    ControlLifecycleTest()
    {
        g_log.clear();
        // Every test can use the class name Test.Recording. Test.TableProbe is registered only by
        // the test that needs it.
        m_app.factory->RegisterControlCreateFunction(String(u"Test.Recording"), &CreateRecordingControl);
    }
    // Runs after every member's teardown is scheduled but before members are destroyed, so any
    // control still held by a member counts as outliving its test.
    ~ControlLifecycleTest() override { EXPECT_EQ(g_alive, 0) << "a recording control outlived its test"; }

    // Skins made of SubControl text; the first becomes the current skin.
    void LoadSkins(const std::vector<std::string>& skins)
    {
        // LookBase supplies the Text and Plain looks and the Gap and One look lists. The skins are
        // named S0, S1 and so on in the order given.
        std::string body(LookBase);
        body += "<Skins>";
        for (size_t i = 0; i < skins.size(); ++i)
            body += "<Skin Name=\"S" + std::to_string(i) + "\">" + skins[i] + "</Skin>";
        body += "</Skins>";
        ASSERT_EQ(S_OK, Testing::Parse(*m_app.factory, body));
        // The first skin is current, so a later SetCurrentSkinIndex(1) switches to the second.
        m_app.factory->SetCurrentSkinIndex(0);
    }
    void LoadStrings(std::u16string_view body)
    {
        const std::string path = m_folder.Path() + "/strings.xml";
        // Binary mode keeps the bytes exactly as StringTableBytes built them.
        std::ofstream(path, std::ios::binary) << StringTableBytes(body);
        ASSERT_EQ(S_OK, m_app.factory->LoadStringTables(String(path.c_str()), String(), 0x0409));
    }
    RCPtr<LControl> Create(const char16_t* name)
    {
        RCPtr<LControl> control;
        // A null parent makes the control top-level. A failed creation leaves control null.
        m_app.factory->CreateControl(control, m_app.factory->GetControlDescriptor(String(name)), RCPtr<LControl>());
        return control;
    }
    static RecordingControl& Recording(const RCPtr<LControl>& control)
    {
        // Throws std::bad_cast when the control is not a RecordingControl.
        return dynamic_cast<RecordingControl&>(*control);
    }
    static RCPtr<LControl> Child(const RCPtr<LControl>& parent, const char16_t* name)
    {
        return parent->FindChild(String(name));
    }

    test::TemporaryFolder m_folder;
    ControlTestApplication m_app;
};

TEST_F(ControlLifecycleTest, CreatesInProtocolOrderAndIgnoresNotificationsUntilCreated)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording"><SubControl Name="kid" Class="Test.Recording" />
                  </SubControl>)"});
    const RCPtr<LControl> root = Create(u"root");
    ASSERT_TRUE(root);
    // Worked order: the parent runs CreateFromDescriptor and RecreateChildren before the child is
    // even constructed. The child completes through OnCreated before the parent's Initialize.
    const std::vector<std::string> expected = {
        "root:constructor", "root:CreateFromDescriptor", "root:RecreateChildren", "kid:constructor",
        "kid:CreateFromDescriptor", "kid:RecreateChildren", "kid:Initialize", "kid:OnCreated",
        "root:Initialize", "root:OnCreated"};
    EXPECT_EQ(g_log, expected);

    const RCPtr<LControl> kid = Child(root, u"kid");
    ASSERT_TRUE(kid);
    EXPECT_EQ(kid->GetParent(), root);
    for (const RCPtr<LControl>& control : {root, kid}) {
        EXPECT_TRUE(control->IsCreated());
        EXPECT_EQ(Recording(control).pings, 0);
        // Once a control is created, a posted ping is handled within this call, so the count is
        // already 1 on the next line.
        PostNotification(RCPtr<LNotificationReceiver>(control.Get()), u"NID_TEST_PING");
        EXPECT_EQ(Recording(control).pings, 1);
    }
    EXPECT_EQ(root->GetNotificationCenter(), m_app.services.center);
}

TEST_F(ControlLifecycleTest, LooksKeepTheLookListIndices)
{
    // Gap has three slots with nothing at index 1. none has no Skin element at all.
    LoadSkins({R"(<SubControl Name="gap" Class="Test.Control" TextOverflowXType="Wrap"><Skin Name="G" LookList="Gap" />
                  </SubControl>
                  <SubControl Name="none" Class="Test.Control" />)"});
    const RCPtr<LControl> gap = Create(u"gap");
    // The count follows NumLooks, empty slot included.
    ASSERT_EQ(gap->GetLookCount(), 3u);
    EXPECT_EQ(U8(gap->GetLook(0)->GetDescriptor()->GetName()), "Text");
    EXPECT_FALSE(gap->GetLook(1));
    EXPECT_EQ(U8(gap->GetLook(2)->GetDescriptor()->GetName()), "Plain");
    // The Wrap overflow attribute reaches the text block of the Text look.
    EXPECT_TRUE(gap->GetLook(0)->GetTextBlock()->GetWrap());
    // The first creation shows look 0.
    EXPECT_EQ(gap->GetLookOpacity(0), 1.0f);
    // Only the look at index 0 is shown after creation. The Plain look starts at opacity 0.
    EXPECT_EQ(gap->GetLookOpacity(2), 0.0f);

    EXPECT_EQ(Create(u"none")->GetLookCount(), 0u);
}

// The skin's looks are made when first asked for; until then the control answers for them from the
// look list, and once made they hold the size, text and font the control was given meanwhile.
TEST_F(ControlLifecycleTest, LooksMadeLateAnswerAsLooksMadeAtCreation)
{
    // Size and text are set below before any look is asked for.
    LoadSkins({R"(<SubControl Name="gap" Class="Test.Control" TextOverflowXType="Wrap"><Skin Name="G" LookList="Gap" />
                  </SubControl>)"});
    const RCPtr<LControl> gap = Create(u"gap");
    ASSERT_TRUE(gap);
    ASSERT_EQ(S_OK, gap->SetRect({0, 0}, {40, 20}));
    gap->SetText(String(u"Hello"));

    // Answered before any look exists: "Text" covers the control, "Plain" is inset by one pixel.
    EXPECT_EQ(gap->GetLookCount(), 3u);
    // Index -1 in the calls below stands for the currently visible look, which starts at 0.
    EXPECT_EQ(gap->GetVisibleLookIndex(), 0);
    EXPECT_TRUE(gap->HasLook(-1));
    EXPECT_FALSE(gap->HasLook(1));
    const RectT<double> whole{0, 0, 40, 20};
    // 38 by 18 is 40 by 20 less one pixel on every side, from Plain's client offsets of 1, 1, -1
    // and -1.
    const RectT<double> inset{1, 1, 38, 18};
    EXPECT_EQ(gap->GetLookClientRect(-1), whole);
    EXPECT_EQ(gap->GetLookClientRect(1), whole) << "an empty entry has the whole control";
    EXPECT_EQ(gap->GetLookClientRect(2), inset);
    // After selecting look 2, the current look (-1) answers with Plain's inset rectangle.
    ASSERT_EQ(S_OK, gap->SelectLook(2));
    EXPECT_EQ(gap->GetLookClientRect(-1), inset);

    // Made now, with what the control holds.
    const RCPtr<LLook>& text = gap->GetLook(0);
    // The reference comes from GetLook, which makes the look on first request.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetWidth(), 40);
    EXPECT_EQ(text->GetHeight(), 20);
    ASSERT_TRUE(text->GetTextBlock());
    EXPECT_EQ(U8(text->GetTextBlock()->GetText()), "Hello");
    EXPECT_TRUE(text->GetTextBlock()->GetWrap());
    // 36 is the look's 40 less Text's 2-pixel inset on the left and 2 on the right.
    EXPECT_EQ(text->GetTextBlock()->GetWidth(), 36);
    EXPECT_EQ(text->GetTextBlock()->GetFont(), gap->GetFont());
    EXPECT_FALSE(gap->GetLook(1));
    // The Plain look, once made, matches what was answered for it before it existed.
    EXPECT_EQ(gap->GetLook(2)->GetClientRect().ToDouble(), inset);
    EXPECT_EQ(gap->GetLookClientRect(-1), inset);

    // A look added by hand goes after the skin's, whose places stay theirs.
    EXPECT_EQ(gap->AddLook(LLook::Create(LLookDescriptor::Create(String(u"extra")), false)), 3);
    // AddLook returned 3, placing the extra look after the three skin slots.
    EXPECT_EQ(gap->GetLookCount(), 4u);
    EXPECT_EQ(U8(gap->GetLook(2)->GetDescriptor()->GetName()), "Plain");

    // Rebuilt, the control starts over with unmade looks that still get its text and size.
    ASSERT_EQ(S_OK, m_app.factory->RebuildControl(gap));
    // The hand-added look is gone after the rebuild, and the count is back to the look list's
    // three.
    EXPECT_EQ(gap->GetLookCount(), 3u);
    ASSERT_TRUE(gap->GetLook(0));
    EXPECT_EQ(U8(gap->GetLook(0)->GetTextBlock()->GetText()), "Hello");
    // The made look is as wide as the control's rectangle after conversion to whole pixels.
    EXPECT_EQ(gap->GetLook(0)->GetWidth(), ConvertCoordinate<int32_t>(gap->GetRect().width));
}

// Children built from a skin are laid out once they are all in; the parent, sized to cover them,
// ends where a later layout leaves it.
TEST_F(ControlLifecycleTest, ATreeBuiltFromASkinEndsLaidOut)
{
    // box starts at 10 by 10, but its minimum size follows its children at relative factor 1.
    LoadSkins({R"(<SubControl Name="outer" Class="Test.Control">
                <SubControl Name="box" Class="Test.Control" XPositionRel="0" XPositionAbs="0" YPositionAbs="0"
                  XSizeAbs="10" YSizeAbs="10" XMinSizeToControl="Children" XMinSizeRel="1"
                  YMinSizeToControl="Children" YMinSizeRel="1">
                  <SubControl Name="a" Class="Test.Control" XPositionRel="0" XPositionAbs="5" YPositionAbs="5"
                    XSizeAbs="40" YSizeAbs="20" />
                  <SubControl Name="b" Class="Test.Control" XPositionRel="0" XPositionAbs="50" YPositionAbs="30"
                    XSizeAbs="30" YSizeAbs="30" />
                  <SubControl Name="leaf" Class="Test.Control" XPositionRel="0" XPositionAbs="2" YPositionAbs="2"
                    XSizeAbs="4" YSizeAbs="4" />
                </SubControl></SubControl>)"});
    const RCPtr<LControl> outer = Create(u"outer");
    ASSERT_TRUE(outer);
    const RCPtr<LControl> box = Child(outer, u"box");
    ASSERT_TRUE(box);
    const RectT<double> built = box->GetRect();
    // Worked numbers: the span runs from leaf's left edge at 2 to b's right edge at 50 + 30 = 80,
    // giving 78. The heights run from leaf's top at 2 to b's bottom at 30 + 30 = 60, giving 58.
    EXPECT_EQ(built.width, 78) << "the children span from 2 to 80";
    EXPECT_EQ(built.height, 58);
    std::vector<RectT<double>> children;
    for (const char16_t* name : {u"a", u"b", u"leaf"})
        children.push_back(Child(box, name)->GetRect());
    EXPECT_EQ(children[1], (RectT<double>{50, 30, 30, 30}));

    // A second layout must leave both the box and every child exactly where creation put them.
    box->UpdateLayout();
    EXPECT_EQ(box->GetRect(), built);
    int i = 0;
    for (const char16_t* name : {u"a", u"b", u"leaf"})
        EXPECT_EQ(Child(box, name)->GetRect(), children[i++]);
}

// A control has no handler table before Initialize, and none after it until it needs one.
TEST_F(ControlLifecycleTest, TheHandlerTableIsMadeWhenFirstNeeded)
{
    // Built directly, with no descriptor and no Initialize.
    RCPtr<LControl> unmade(new Testing::TestControl({}, String(u"unmade")));
    EXPECT_FALSE(unmade->GetHandlerTable());
    // Nothing to hand a notification to.
    unmade->Receive(m_app.services.center, LNotification::Create(u"NID_TEST_PING"));

    // The probe class is registered only here, under the class name Test.TableProbe.
    m_app.factory->RegisterControlCreateFunction(String(u"Test.TableProbe"), &CreateHandlerTableProbe);
    LoadSkins({R"(<SubControl Name="plain" Class="Test.TableProbe" />)"});
    const RCPtr<LControl> plain = Create(u"plain");
    ASSERT_TRUE(plain);
    const auto& probe = dynamic_cast<const HandlerTableProbe&>(*plain);
    EXPECT_FALSE(probe.HasTable()) << "created, with no handler registered";
    // Neither Receive nor a failed Unregister makes the table.
    plain->Receive(m_app.services.center, LNotification::Create(u"NID_TEST_PING"));
    // With nothing registered, Unregister answers something other than S_OK.
    EXPECT_NE(plain->Unregister(m_app.services.center, LNotification::InternID(u"NID_TEST_PING")), S_OK);
    EXPECT_FALSE(probe.HasTable());

    // GetHandlerTable makes the table on the first call and returns the same table after that.
    const RCPtr<LNotificationHandler<LControl>> table = plain->GetHandlerTable();
    ASSERT_TRUE(table);
    EXPECT_TRUE(probe.HasTable());
    EXPECT_EQ(plain->GetHandlerTable(), table) << "made once";
    // A second Initialize keeps the table and the handlers in it.
    table->AddHandler(static_cast<LNotificationHandler<LControl>::Handler>(&HandlerTableProbe::OnPing),
                      u"NID_TEST_PING");
    // The handler added just above must survive a second Initialize.
    plain->Initialize();
    EXPECT_EQ(plain->GetHandlerTable(), table);
    EXPECT_TRUE(table->HasHandler(nullptr, u"NID_TEST_PING"));
}

TEST_F(ControlLifecycleTest, AppliesCreateParameters)
{
    // Builds one String-typed CreateParam. Case strings are concatenations of these.
    auto param = [](const char* id, const char* value) {
        return std::string("<CreateParam ID=\"") + id + "\" Type=\"String\">" + value + "</CreateParam>";
    };
    struct Case {
        const char* name;
        std::string params;
        int32_t tabStop;
        bool notFocusable;
        double value;
        bool parentTooltip;
        bool wantsTab;
    };
    // Worked readings: " 0.25xyz" reads 0.25 from the leading number, "abc" and "--1" read 0, and
    // "1e-1e" reads 0.1. A TabStop of -2 alone already marks a control not focusable, as
    // "negativeTab" shows.
    const Case cases[] = {
        {"padded", param("NOT_FOCUSABLE", " TRUE ") + param("INITIAL_VALUE", " 0.25xyz"), 0, true, 0.25, false, false},
        {"yes", param("NOT_FOCUSABLE", "yes") + param("INITIAL_VALUE", "+.5e0"), -1, false, 0.5, false, false},
        {"exact", param("NOT_FOCUSABLE", "True") + param("INITIAL_VALUE", "abc"), 3, true, 0.0, false, false},
        {"negativeTab", param("INITIAL_VALUE", "1e-1e"), -2, true, 0.1, false, false},
        {"positiveTab", param("USE_PARENT_TOOLTIP", "True\n") + param("WANTS_TAB", "tRuE"), 2, false, 0.0, true, true},
        {"other", param("USE_PARENT_TOOLTIP", "1") + param("WANTS_TAB", "false") + param("INITIAL_VALUE", "--1"), 0,
         false, 0.0, false, false},
        // Only blanks (space, tab, CR, LF) around the word are dropped, and only ASCII letters fold.
        {"blanksOnly", param("NOT_FOCUSABLE", "  ") + param("WANTS_TAB", " \t\n "), 0, false, 0.0, false, false},
        {"innerBlank", param("NOT_FOCUSABLE", "tr ue") + param("WANTS_TAB", "\t TRUE \t\n"), 0, false, 0.0, false,
         true},
        {"longer", param("NOT_FOCUSABLE", "truex") + param("USE_PARENT_TOOLTIP", "\xEF\xBD\x94rue"), 0, false, 0.0,
         false, false},
        // Out of range reads as an infinity, which the value clamps.
        {"huge", param("INITIAL_VALUE", "1e999"), 0, false, 1.0, false, false},
        {"hugeNegative", param("INITIAL_VALUE", "-1e999x"), 0, false, 0.0, false, false},
        {"tiny", param("INITIAL_VALUE", "1e-999"), 0, false, 0.0, false, false},
        // Ids are matched whole, among few entries and among many, with neighbours on either side.
        {"nearIds", param("NOT_FOCUSABL", "True") + param("NOT_FOCUSABLEX", "True") + param("WANTS_TABS", "True") +
             param("INITIAL_VALU", "0.5"),
         0, false, 0.0, false, false},
        {"manyIds", param("A", "True") + param("INITIAL_VALUE", "0.75") + param("NOT_FOCUSABLE", "True") +
             param("NOT_FOCUSABLEX", "no") + param("USE_PARENT_TOOLTIP", "True") + param("WANTS_TAB", "True") +
             param("Z", "True"),
         0, true, 0.75, true, true},
    };
    // One child per case under a single root, each with its TabStop and its parameters.
    std::string skin = "<SubControl Name=\"root\" Class=\"Test.Control\">";
    for (const Case& c : cases)
        skin += std::string("<SubControl Name=\"") + c.name + "\" Class=\"Test.Control\" TabStop=\"" +
                std::to_string(c.tabStop) + "\"><CreateParamList>" + c.params + "</CreateParamList></SubControl>";
    skin += "</SubControl>";
    LoadSkins({skin});
    const RCPtr<LControl> root = Create(u"root");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RCPtr<LControl> child = root->FindChild(String(c.name));
        ASSERT_TRUE(child);
        EXPECT_EQ(child->IsNotFocusable(), c.notFocusable);
        // Being not focusable and having a negative TabStop must always go together.
        EXPECT_EQ(child->GetLayout()->TabStop < 0, c.notFocusable);
        // Compared as doubles, so 0.1 from "1e-1e" needs no exact bit match.
        EXPECT_DOUBLE_EQ(child->GetValue(), c.value);
        EXPECT_EQ(child->UsesParentTooltip(), c.parentTooltip);
        EXPECT_EQ(child->WantsTab(), c.wantsTab);
    }
}

TEST_F(ControlLifecycleTest, DeferredChildrenAreNotCreated)
{
    // Only the trimmed, case-folded " TRUE " defers. "yes" does not.
    LoadSkins({R"(<SubControl Name="root" Class="Test.Control">
        <SubControl Name="deferred" Class="Test.Control"><CreateParamList>
          <CreateParam ID="DEFER_CREATE" Type="Boolean"> TRUE </CreateParam></CreateParamList></SubControl>
        <SubControl Name="notDeferred" Class="Test.Control"><CreateParamList>
          <CreateParam ID="DEFER_CREATE" Type="Boolean">yes</CreateParam></CreateParamList></SubControl>
        <SubControl Name="plain" Class="Test.Control" /></SubControl>)"});
    const RCPtr<LControl> root = Create(u"root");
    EXPECT_FALSE(Child(root, u"deferred"));
    EXPECT_TRUE(Child(root, u"notDeferred"));
    EXPECT_TRUE(Child(root, u"plain"));
    // The deferred child is absent, not just hidden: the root holds two children.
    EXPECT_EQ(root->GetChildren().GetCount(), 2u);
}

TEST_F(ControlLifecycleTest, TakesLabelTooltipAndLocalHotKeysFromItsStringTable)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Control"><Skin Name="R" LookList="One" />
                    <SubControl Name="keyed" Class="Test.Control" /><SubControl Name="bare" Class="Test.Control" />
                  </SubControl>)"});
    // The tables are keyed "PresetEditor|root" for the root and "Test.Control|keyed" for keyed.
    // The LHKX entry is not an LHK key.
    LoadStrings(uR"(<StringTable ID="PresetEditor|root">
          <String ID="LABEL"><Locale LCID="0x0009">Main</Locale></String>
          <String ID="TOOLTIP"><Locale LCID="0x0009">Main tip</Locale></String>
          <String ID="LHK.NID_ROOT_KEY"><Locale LCID="0x0009">Ctrl+VKEY_R</Locale></String></StringTable>
        <StringTable ID="Test.Control|keyed">
          <String ID="LHK.NID_COPY_IT"><Locale LCID="0x0009">Ctrl+VKEY_C</Locale></String>
          <String ID="LHK.NID_COPY_TOO"><Locale LCID="0x0009">Ctrl+VKEY_C</Locale></String>
          <String ID="LHKX.NID_NOT_A_KEY"><Locale LCID="0x0009">Ctrl+VKEY_X</Locale></String></StringTable>)");
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> keyed = Child(root, u"keyed");
    const RCPtr<LControl> bare = Child(root, u"bare");

    EXPECT_EQ(U8(root->GetText()), "Main");
    EXPECT_EQ(U8(static_cast<TestControl&>(*root).GetTooltip()), "Main tip");
    // The LHK prefix is stripped, so the root's key is looked up by command name alone.
    EXPECT_EQ(root->GetLocalHotKey(String(u"NID_ROOT_KEY")), KeyCode::Parse(u"Ctrl+VKEY_R"));
    // A top-level control has no parent to hear sibling keys from.
    EXPECT_FALSE(root->GetHandlerTable()->HasHandler(nullptr, u"NID_SIBLING_KEY"));

    EXPECT_EQ(keyed->GetLocalHotKey(String(u"NID_COPY_IT")), KeyCode::Parse(u"Ctrl+VKEY_C"));
    // Both the second command bound to the same Ctrl+VKEY_C and the command under the LHKX prefix
    // must come back unbound.
    for (const char16_t* unbound : {u"NID_COPY_TOO", u"NID_NOT_A_KEY"}) {
        const KeyCode none = keyed->GetLocalHotKey(String(unbound));
        // Both return the same unbound KeyCode value, with side mask 0.
        EXPECT_EQ(none.GetCode(), 0x80000000u);
        EXPECT_EQ(none.GetSideMask(), 0);
    }
    // Sibling keys come from the parent and straight to the control.
    EXPECT_TRUE(root->HasClient(keyed.Get()));
    // keyed's table holds a sibling-key handler for the root as sender and one for any sender
    // (nullptr).
    EXPECT_TRUE(keyed->GetHandlerTable()->HasHandler(root, u"NID_SIBLING_KEY"));
    EXPECT_TRUE(keyed->GetHandlerTable()->HasHandler(nullptr, u"NID_SIBLING_KEY"));

    // Without a table: no label, tooltip or keys, and creation goes on.
    EXPECT_FALSE(bare->GetStringTable());
    EXPECT_TRUE(bare->GetText().IsEmpty());
    EXPECT_TRUE(static_cast<TestControl&>(*bare).GetTooltip().IsEmpty());
    EXPECT_TRUE(bare->GetString(String(u"LABEL")).IsEmpty());
    // bare has no local keys, so it is not registered with its parent.
    EXPECT_FALSE(root->HasClient(bare.Get()));
    EXPECT_TRUE(bare->IsCreated());
}

TEST_F(ControlLifecycleTest, RecreationKeepsNamedChildrenAndState)
{
    // The second skin switches root to the Gap look list, hides keep and sets its TabStop to -1,
    // drops drop, and adds added.
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording"><Skin Name="R" LookList="One" />
                    <SubControl Name="keep" Class="Test.Recording" />
                    <SubControl Name="drop" Class="Test.Recording" /></SubControl>)",
               R"(<SubControl Name="root" Class="Test.Recording"><Skin Name="R" LookList="Gap" />
                    <SubControl Name="keep" Class="Test.Recording" IsVisible="False" TabStop="-1" />
                    <SubControl Name="added" Class="Test.Recording" /></SubControl>)"});
    LoadStrings(uR"(<StringTable ID="PresetEditor|root">
          <String ID="LABEL"><Locale LCID="0x0009">Main</Locale></String></StringTable>)");
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> keep = Child(root, u"keep");
    RCPtr<LControl> drop = Child(root, u"drop");
    ASSERT_TRUE(keep && drop);
    // Disabled before the rebuild, to check that state set at runtime survives it.
    root->SetEnabled(false);
    ASSERT_EQ(U8(root->GetLook(0)->GetTextBlock()->GetText()), "Main");

    // The rebuild below uses the second skin.
    m_app.factory->SetCurrentSkinIndex(1);
    g_log.clear();
    ASSERT_EQ(m_app.factory->RebuildControl(root), S_OK);

    EXPECT_EQ(root->GetControlDescriptor(), m_app.factory->GetControlDescriptor(String(u"root")));
    // The same keep object stays, now pointing at the second skin's descriptor under root's.
    EXPECT_EQ(Child(root, u"keep"), keep);
    EXPECT_EQ(keep->GetControlDescriptor()->GetParent(), root->GetControlDescriptor().Get());
    EXPECT_FALSE(Child(root, u"drop"));
    // drop is detached but still held here, which is why it is released at the end.
    EXPECT_FALSE(drop->GetParent());
    // LControl creates no item controls for names it did not have.
    EXPECT_FALSE(Child(root, u"added"));
    EXPECT_EQ(root->GetChildren().GetCount(), 1u);

    EXPECT_FALSE(root->IsEnabled(false));
    EXPECT_FALSE(keep->GetLayout()->IsVisible);
    EXPECT_TRUE(keep->IsNotFocusable());
    // No constructor or Initialize entries appear: the existing controls are re-created in place.
    // keep takes its new visibility, and children finish OnCreated before their parent.
    const std::vector<std::string> expected = {"root:re-create", "keep:re-create", "keep:SetVisible false",
                                               "keep:OnCreated again", "root:OnCreated again"};
    EXPECT_EQ(g_log, expected);

    ASSERT_EQ(root->GetLookCount(), 3u);
    EXPECT_EQ(U8(root->GetText()), "Main");
    // The label from the string table reaches the first look of the new list as well.
    EXPECT_EQ(U8(root->GetLook(0)->GetTextBlock()->GetText()), "Main");

    drop.Release();
}

TEST_F(ControlLifecycleTest, RecreationAtTopLevelMayMoveTheWindow)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording" />)"});
    Testing::FakeWindowOSServices window;
    // A root window with no renderer is enough here: only the fake's calls are checked.
    RCPtr<LRootWindow> rootWindow = LRootWindow::Create(RCPtr<LRenderer>(), &window);
    const RCPtr<LControl> root = Create(u"root");
    ASSERT_EQ(root->AttachToRootWindow(rootWindow.Get()), S_OK);

    // Laying the control out sizes the window, but without an adjusted rectangle it keeps its place.
    ASSERT_EQ(m_app.factory->RebuildControl(root), S_OK);
    // Every rectangle the fake recorded during this rebuild is at x 100, y 50.
    for (const RectT<int32_t>& rect : window.windowRects) {
        EXPECT_EQ(rect.x, 100);
        EXPECT_EQ(rect.y, 50);
    }
    EXPECT_EQ(window.clientOrigin.x, 100);
    EXPECT_EQ(window.clientOrigin.y, 50);

    const RectT<double> taken{10, 20, 300, 200};
    // Points at taken, which lives to the end of this test.
    Recording(root).adjustTo = &taken;
    window.windowRects.clear();
    ASSERT_EQ(m_app.factory->RebuildControl(root), S_OK);
    ASSERT_FALSE(window.windowRects.empty());
    // The first placement after the rebuild uses the rectangle AdjustWindowRect returned.
    EXPECT_EQ(window.windowRects.front(), (RectT<int32_t>{10, 20, 300, 200}));
    // The later layouts keep that rectangle, and the control fills the window's client area again.
    EXPECT_EQ(window.windowRects.back(), (RectT<int32_t>{10, 20, 300, 200}));
    // The control sits at the client origin with the window's 300 by 200 size.
    EXPECT_EQ(root->GetRect(), (RectT<double>{0, 0, 300, 200}));
    EXPECT_TRUE(root->GetLayout()->IsVisible);

    // Closed while the window is still held, then the window is released.
    root->Close();
    rootWindow.Release();
}

TEST_F(ControlLifecycleTest, AttachesOnlyTopLevelControlsAndShowsTheirText)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Control"><SubControl Name="kid" Class="Test.Control" />
                  </SubControl>)"});
    LoadStrings(uR"(<StringTable ID="PresetEditor|root">
          <String ID="LABEL"><Locale LCID="0x0009">Editor</Locale></String></StringTable>)");
    Testing::FakeWindowOSServices window;
    RCPtr<LRootWindow> rootWindow = LRootWindow::Create(RCPtr<LRenderer>(), &window);
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> kid = Child(root, u"kid");

    // A child cannot be attached: it gets E_FAIL, no window of its own, and no caption is set.
    EXPECT_EQ(kid->AttachToRootWindow(rootWindow.Get()), E_FAIL);
    EXPECT_FALSE(static_cast<TestControl&>(*kid).GetOwnRootWindow());
    EXPECT_TRUE(window.captions.empty());

    ASSERT_EQ(root->AttachToRootWindow(rootWindow.Get()), S_OK);
    ASSERT_EQ(window.captions.size(), 1u);
    // The caption is the root's LABEL string from the table.
    EXPECT_EQ(U8(window.captions[0]), "Editor");
    // The child reaches the window through its top-level control.
    EXPECT_EQ(kid->GetRootWindow(), rootWindow);
    EXPECT_EQ(kid->GetTopLevelControl(), root);

    // Closing the top-level control detaches it from its window.
    EXPECT_EQ(root->Close(), S_OK);
    // After Close, the root has no window and is hidden.
    EXPECT_FALSE(root->GetRootWindow());
    EXPECT_FALSE(root->GetLayout()->IsVisible);
    rootWindow.Release();
}

TEST_F(ControlLifecycleTest, IdleRequestsSubscribeAtTheRootWindowWhileCounted)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Control"><SubControl Name="kid" Class="Test.Control" />
                  </SubControl>)"});
    Testing::FakeWindowOSServices window;
    RCPtr<LRootWindow> rootWindow = LRootWindow::Create(RCPtr<LRenderer>(), &window);
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> kid = Child(root, u"kid");

    // Before the tree has a window the count waits; attaching registers it.
    EXPECT_EQ(kid->RequestIdle(), S_OK);
    // The request is only counted so far, so the window has no client yet.
    EXPECT_FALSE(rootWindow->HasClient(kid.Get()));
    root->AttachToRootWindow(rootWindow.Get());
    // Attaching the tree registers the pending request with the new window.
    EXPECT_TRUE(rootWindow->HasClient(kid.Get()));

    // Moving the tree to another window moves the registration with it; leaving every window drops it
    // and keeps the count for the next one.
    Testing::FakeWindowOSServices otherWindow;
    RCPtr<LRootWindow> otherRootWindow = LRootWindow::Create(RCPtr<LRenderer>(), &otherWindow);
    root->AttachToRootWindow(otherRootWindow.Get());
    EXPECT_FALSE(rootWindow->HasClient(kid.Get()));
    EXPECT_TRUE(otherRootWindow->HasClient(kid.Get()));
    root->AttachToRootWindow(nullptr);
    EXPECT_FALSE(otherRootWindow->HasClient(kid.Get()));
    // Detaching from every window keeps the count at 1 for the next attach.
    EXPECT_EQ(kid->GetIdleRequests(), 1);
    root->AttachToRootWindow(rootWindow.Get());
    EXPECT_TRUE(rootWindow->HasClient(kid.Get()));

    EXPECT_EQ(kid->RequestIdle(), S_OK);
    EXPECT_EQ(kid->ReleaseIdle(), S_OK);
    // Two requests are outstanding, so releasing one keeps the registration.
    EXPECT_TRUE(rootWindow->HasClient(kid.Get()));
    EXPECT_EQ(kid->ReleaseIdle(), S_OK);
    // The registration goes once the count reaches 0, along with the idle handler for that window.
    EXPECT_FALSE(rootWindow->HasClient(kid.Get()));
    EXPECT_FALSE(kid->GetHandlerTable()->HasHandler(rootWindow, u"NID_IDLE"));
    // A release with nothing outstanding answers S_FALSE and the count stays at 0.
    EXPECT_EQ(kid->ReleaseIdle(), S_FALSE);
    EXPECT_EQ(kid->GetIdleRequests(), 0);

    root->Close();
    rootWindow.Release();
    otherRootWindow.Release();
}

// A counted idle request follows its control when SetParent moves it into another window's tree:
// left at the old window, the registration keeps ticking the control, holds it, and ReleaseIdle
// (which looks only at the new window) can no longer remove it.
TEST_F(ControlLifecycleTest, IdleRegistrationsFollowATreeMovedWithSetParent)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Control"><SubControl Name="kid" Class="Test.Control" />
                  </SubControl><SubControl Name="other" Class="Test.Control"><SubControl Name="host" Class="Test.Control" />
                  </SubControl>)"});
    Testing::FakeWindowOSServices firstOs;
    Testing::FakeWindowOSServices secondOs;
    RCPtr<LRootWindow> first = LRootWindow::Create(RCPtr<LRenderer>(), &firstOs);
    RCPtr<LRootWindow> second = LRootWindow::Create(RCPtr<LRenderer>(), &secondOs);
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> other = Create(u"other");
    const RCPtr<LControl> kid = Child(root, u"kid");
    const RCPtr<LControl> host = Child(other, u"host");
    ASSERT_TRUE(kid && host);
    // The two trees are attached to different windows before any move.
    root->AttachToRootWindow(first.Get());
    other->AttachToRootWindow(second.Get());

    // A child moved from the first window's tree into the second's.
    ASSERT_EQ(kid->RequestIdle(), S_OK);
    ASSERT_TRUE(first->HasClient(kid.Get()));
    // The move takes place while the idle request is registered at the first window.
    ASSERT_EQ(kid->SetParent(other), S_OK);
    EXPECT_EQ(kid->GetRootWindow(), second);
    EXPECT_FALSE(first->HasClient(kid.Get()));
    // The release succeeds on the count, yet neither window has kid as a client afterwards.
    EXPECT_EQ(kid->ReleaseIdle(), S_OK);
    EXPECT_FALSE(first->HasClient(kid.Get()));
    EXPECT_FALSE(second->HasClient(kid.Get()));

    // A top-level control that becomes a child in the second window's tree.
    ASSERT_EQ(root->RequestIdle(), S_OK);
    ASSERT_TRUE(first->HasClient(root.Get()));
    // The top-level root becomes a child of host in the second window's tree.
    ASSERT_EQ(root->SetParent(host), S_OK);
    EXPECT_EQ(root->GetRootWindow(), second);
    EXPECT_FALSE(first->HasClient(root.Get()));
    EXPECT_EQ(root->ReleaseIdle(), S_OK);
    EXPECT_FALSE(first->HasClient(root.Get()));

    (void)root->Close();
    (void)other->Close();

    // Both trees were closed above, before their windows are released.
    first.Release();
    second.Release();
}

TEST_F(ControlLifecycleTest, ClosesChildrenAtOnceOrAtTheNextIdleTick)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording">
                    <SubControl Name="a" Class="Test.Recording" /><SubControl Name="b" Class="Test.Recording" />
                    <SubControl Name="c" Class="Test.Recording" /></SubControl>
                  <SubControl Name="stranger" Class="Test.Recording" />)"});
    Testing::FakeWindowOSServices window;
    RCPtr<LRootWindow> rootWindow = LRootWindow::Create(RCPtr<LRenderer>(), &window);
    const RCPtr<LControl> root = Create(u"root");
    root->AttachToRootWindow(rootWindow.Get());
    const RCPtr<LControl> a = Child(root, u"a");
    const RCPtr<LControl> b = Child(root, u"b");
    const RCPtr<LControl> c = Child(root, u"c");
    // stranger is created top-level and never joins root's tree.
    const RCPtr<LControl> stranger = Create(u"stranger");

    // Close takes effect at once: the child is detached and hidden.
    EXPECT_EQ(a->Close(), S_OK);
    EXPECT_FALSE(a->GetParent());
    EXPECT_FALSE(Child(root, u"a"));
    EXPECT_FALSE(a->GetLayout()->IsVisible);

    // Only current children can be queued. A stranger and a null control both get E_INVALIDARG.
    EXPECT_EQ(root->RemoveChildLater(stranger), E_INVALIDARG);
    EXPECT_EQ(root->RemoveChildLater(RCPtr<LControl>()), E_INVALIDARG);
    EXPECT_EQ(root->RemoveChildLater(b), S_OK);
    EXPECT_EQ(root->RemoveChildLater(c), S_OK);
    // Queuing c a second time still answers S_OK, but the queue count below stays 2.
    EXPECT_EQ(root->RemoveChildLater(c), S_OK);
    // Hidden at once, still children until the idle tick.
    EXPECT_FALSE(b->GetLayout()->IsVisible);
    EXPECT_EQ(b->GetParent(), root);
    EXPECT_EQ(static_cast<TestControl&>(*root).GetCloseQueueCount(), 2);
    // One idle request covers the whole queue, whatever its length.
    EXPECT_EQ(root->GetIdleRequests(), 1);
    EXPECT_TRUE(rootWindow->HasClient(root.Get()));

    // The idle tick from the window closes every queued child, drops the request, and unregisters
    // root.
    rootWindow->Send(LNotification::Create(u"NID_IDLE"));
    EXPECT_FALSE(b->GetParent());
    EXPECT_FALSE(c->GetParent());
    EXPECT_EQ(root->GetChildren().GetCount(), 0u);
    EXPECT_EQ(static_cast<TestControl&>(*root).GetCloseQueueCount(), 0);
    EXPECT_EQ(root->GetIdleRequests(), 0);
    EXPECT_FALSE(rootWindow->HasClient(root.Get()));
    // Closing with an empty queue is a no-op that answers S_OK.
    EXPECT_EQ(root->CloseQueuedControls(), S_OK);

    root->Close();
    rootWindow.Release();
}

TEST_F(ControlLifecycleTest, AQueuedChildThatMovedToAnotherParentIsNotClosed)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording"><SubControl Name="a" Class="Test.Recording" />
                    <SubControl Name="b" Class="Test.Recording" /></SubControl>
                  <SubControl Name="other" Class="Test.Recording" />)"});
    // No window is attached here, so the queue is only emptied by calling CloseQueuedControls
    // directly.
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> other = Create(u"other");
    const RCPtr<LControl> a = Child(root, u"a");
    const RCPtr<LControl> b = Child(root, u"b");
    ASSERT_EQ(root->RemoveChildLater(a), S_OK);
    ASSERT_EQ(root->RemoveChildLater(b), S_OK);
    // b changes parent while it is still in root's queue.
    ASSERT_EQ(b->SetParent(other), S_OK);

    EXPECT_EQ(root->CloseQueuedControls(), S_OK);
    EXPECT_FALSE(a->GetParent());
    // Closing the queue leaves b with its new parent.
    EXPECT_EQ(b->GetParent(), other);
    EXPECT_EQ(Child(other, u"b"), b);
    EXPECT_EQ(static_cast<TestControl&>(*root).GetCloseQueueCount(), 0);
    // The queue is empty and no idle request remains counted.
    EXPECT_EQ(root->GetIdleRequests(), 0);
}

// Fails while re-creation hands its children their new descriptors.
class FailingRecreation : public TestControl {
public:
    using TestControl::TestControl;

    VQRESULT AddChildFromDescriptor(const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&) override
    {
        // Only re-creation calls this, so the first creation through LControl::Create still
        // completes.
        throw std::runtime_error("re-creation failed");
    }
};

TEST_F(ControlLifecycleTest, AFailedRecreationDoesNotLeaveTheLayoutSuspended)
{
    const RCPtr<LControlDescriptor> descriptor = Testing::MakeDescriptor(u"root");
    // Gives the root descriptor one child, so re-creation has a child descriptor to hand out and
    // reaches the throwing override.
    Testing::MakeDescriptor(u"child", descriptor);
    RCPtr<LControl> root;
    LControl::Create<FailingRecreation>(root, {}, descriptor);
    // Creation succeeded despite the override, so only the second CreateFromDescriptor reaches it.
    ASSERT_TRUE(root->IsCreated());

    // The exception passes out of CreateFromDescriptor unchanged.
    EXPECT_THROW(root->CreateFromDescriptor(descriptor), std::runtime_error);
    // The layout is not left suspended after the exception.
    EXPECT_FALSE(root->IsLayoutSuspended());
}

TEST_F(ControlLifecycleTest, AddChildFromDescriptorNeedsBothArguments)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Control" /><SubControl Name="other" Class="Test.Control" />)"});
    const RCPtr<LControl> root = Create(u"root");
    const RCPtr<LControl> other = Create(u"other");
    const RCPtr<LControlDescriptor> descriptor = Testing::MakeDescriptor(u"other");
    // A null control or a null descriptor gets E_FAIL and leaves other without a parent.
    EXPECT_EQ(root->AddChildFromDescriptor(RCPtr<LControl>(), descriptor), E_FAIL);
    EXPECT_EQ(root->AddChildFromDescriptor(other, RCPtr<LControlDescriptor>()), E_FAIL);
    EXPECT_FALSE(other->GetParent());

    EXPECT_EQ(root->AddChildFromDescriptor(other, descriptor), S_OK);
    EXPECT_EQ(other->GetParent(), root);
    // On success the child is attached and takes the descriptor it was given.
    EXPECT_EQ(other->GetControlDescriptor(), descriptor);
    other->Close();
}

TEST_F(ControlLifecycleTest, ASiblingWithATakenNameIsLeftWithoutParent)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording">
                    <SubControl Name="twin" Class="Test.Recording" /><SubControl Name="twin" Class="Test.Recording" />
                  </SubControl>)"});
    const RCPtr<LControl> root = Create(u"root");
    // Only the first twin is added under root.
    EXPECT_EQ(root->GetChildren().GetCount(), 1u);
    // The 2 alive are root and the first twin. Nothing holds the rejected twin, so it is already
    // destroyed.
    EXPECT_EQ(g_alive, 2);
}

TEST_F(ControlLifecycleTest, ReleasingTheRootFreesTheWholeTree)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording">
                    <SubControl Name="panel" Class="Test.Recording">
                      <SubControl Name="keyed" Class="Test.Recording" ClipToParent="False" />
                      <SubControl Name="leaf" Class="Test.Recording" /></SubControl>
                    <SubControl Name="queued" Class="Test.Recording" /></SubControl>)"});
    LoadStrings(uR"(<StringTable ID="Test.Recording|keyed">
          <String ID="LHK.NID_KEY"><Locale LCID="0x0009">Ctrl+VKEY_K</Locale></String></StringTable>)");
    Testing::FakeWindowOSServices window;
    RCPtr<LRootWindow> rootWindow = LRootWindow::Create(RCPtr<LRenderer>(), &window);
    RCPtr<LControl> root = Create(u"root");
    // 5 = root, panel, keyed, leaf and queued.
    EXPECT_EQ(g_alive, 5);
    root->AttachToRootWindow(rootWindow.Get());

    RCPtr<LControl> panel = Child(root, u"panel");
    RCPtr<LControl> keyed = Child(panel, u"keyed");
    // keyed's ClipToParent="False" counts as one overflow at its panel and again at the root.
    EXPECT_EQ(panel->GetOverflowCount(), 1);
    EXPECT_EQ(root->GetOverflowCount(), 1);
    // Links of every kind: updaters, a sibling-key registration, an idle subscription, a queued child,
    // and a control registered as a client of another.
    const RCPtr<LMenuItemUpdater>& updater = root->GetMenuItemUpdater();
    // The updater refers back to the root.
    EXPECT_EQ(updater->GetControl(), root);
    // A second call returns the same stored updater, not a new one.
    EXPECT_EQ(&root->GetMenuItemUpdater(), &updater);
    keyed->GetMenuItemUpdater();
    EXPECT_TRUE(panel->HasClient(keyed.Get()));
    Child(panel, u"leaf")->RequestIdle();
    root->RemoveChildLater(Child(root, u"queued"));
    // keyed becomes a client of root as well, adding one more link between them.
    keyed->Register(root, u"NID_VALUE_CHANGE", 0);

    keyed.Release();
    root.Release();
    // The panel keeps its subtree; the rest went with the root.
    EXPECT_EQ(g_alive, 3);
    // Freeing the root detached the panel but left its own children in place.
    EXPECT_FALSE(panel->GetParent());
    EXPECT_EQ(panel->GetChildren().GetCount(), 2u);
    panel.Release();
    // Releasing the last outside reference frees the panel's subtree too.
    EXPECT_EQ(g_alive, 0);
    rootWindow.Release();
}

TEST_F(ControlLifecycleTest, ReleaseCyclicReferencesTellsWhetherOnlyTheCallerRemains)
{
    LoadSkins({R"(<SubControl Name="root" Class="Test.Recording"><SubControl Name="kid" Class="Test.Recording" />
                  </SubControl>)"});
    RCPtr<LControl> root = Create(u"root");
    // Makes the root's menu-item updater.
    root->GetMenuItemUpdater();
    {
        const RCPtr<LControl> extra = root;
        // The extra reference makes the call answer E_FAIL.
        EXPECT_EQ(root->ReleaseCyclicReferences(), E_FAIL);
    }
    // The teardown went through although references remained.
    EXPECT_EQ(root->GetChildren().GetCount(), 0u);
    // The teardown still ran: kid is gone, and only root, held here, remains.
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(root->GetCyclicCount(), 0);
    // Now that the caller holds the only reference, the same call answers S_OK.
    EXPECT_EQ(root->ReleaseCyclicReferences(), S_OK);
    root.Release();
    EXPECT_EQ(g_alive, 0);
}

} // namespace
} // namespace VQ
