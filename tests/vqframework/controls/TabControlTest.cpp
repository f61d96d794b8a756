/*
 * Tests the tab control against a skin holding three tab controls: "tabs" with one page per tab,
 * "short" with fewer pages than tabs, and "pageless" with no page holder at all. The fixture
 * registers a TabLog on "tabs" for the button-clicked, becoming-unselected and selected
 * notifications, so each test can take the logged entries and compare their order. Shown reads
 * which pages of a control's page holder are visible, in insertion order, and tests pair it with
 * the selected index, name and page. The skin is added and built before "tabs" is found, and
 * "tabs" must be found before the log can be registered on it.
 */
#include "vqframework/controls/TabControl.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// A tab control at y with a button per tab name in "buttonHolder" and a page per page name in
// "pageHolder", each page holding one focusable control.
std::string TabsXml(std::string_view name, int y, const std::vector<std::string>& tabs,
                    const std::vector<std::string>& pages, bool withPageHolder = true)
{
    std::string buttons;
    // Tab buttons sit side by side, 60 wide each: tab i starts at x = i * 60, so "about" (i = 2)
    // spans 120 to 180 inside the button holder.
    for (size_t i = 0; i < tabs.size(); ++i)
        buttons += Testing::SubControl(tabs[i], "Framework.Button", int(i) * 60, 0, 60, 20, Testing::ButtonLookList);
    std::string pageXml;
    for (const std::string& page : pages)
        pageXml += Testing::SubControl(page, "Framework.Panel", 0, 0, 300, 80, "Harness.Plain",
                                       Testing::SubControl(page + "Field", "Harness.Control", 10, 10, 50, 20,
                                                           "Harness.Plain"));
    std::string inner = Testing::SubControl("buttonHolder", "Framework.Panel", 0, 0, 300, 20, "Harness.Plain", buttons);
    // With withPageHolder false the control has only its button holder; "pageless" is built this
    // way.
    if (withPageHolder)
        inner += Testing::SubControl("pageHolder", "Framework.Panel", 0, 20, 300, 80, "Harness.Plain", pageXml);
    return Testing::SubControl(name, "Framework.TabControl", 10, y, 300, 100, "Harness.Plain", inner);
}

// Logs the tab notifications with the name of their payload ("-" for none).
class TabLog : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        // A payload that is null or not a control logs as "-", which is how a selection of a name
        // that is no tab shows up in the log.
        const auto* control = dynamic_cast<const LControl*>(notification->GetPayload().Get());
        entries.push_back(test::NameOf(notification->GetID()) + " " +
                          (control ? control->GetName().ToUTF8().GetString() : std::string("-")));
    }
    // Take empties the log, so each check sees only the notifications since the previous Take.
    std::vector<std::string> Take() { return std::exchange(entries, {}); }
    std::vector<std::string> entries;
};

class TabControlTest : public ::testing::Test {
protected:
    TabControlTest()
    {
        Testing::RegisterStandInControls(harness);
        Testing::AddControlsSkin(harness,
                                 TabsXml("tabs", 10, {"general", "midi", "about"}, {"generalPage", "midiPage", "aboutPage"}) +
                                     TabsXml("short", 120, {"one", "two", "three"}, {"onePage", "twoPage"}) +
                                     TabsXml("pageless", 230, {"lonely"}, {}, false));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        tabs = harness.Find<LTabControl>(u"tabs");
        // Only "tabs" is listened to here; the pageless test registers its own log on its own
        // control.
        for (const char16_t* id : {u"NID_TAB_BUTTON_CLICKED", u"NID_TAB_BECOMING_UNSELECTED", u"NID_TAB_SELECTED"})
            listener->Register(RCPtr<LNotificationDistributor>(tabs.Get()), id, 0);
    }
    // Unregisters the log when each test ends.
    ~TabControlTest() override { listener->UnregisterAll(); }

    // Which pages of the control are visible, in order.
    static std::vector<bool> Shown(const RCPtr<LTabControl>& control)
    {
        std::vector<bool> shown;
        const RCPtr<LControl>& holder = control->GetPageHolder();
        // Insertion order follows the skin's page order, so element i of the result is page i.
        for (uint32_t i = 0; i < holder->GetChildren().GetCount(); ++i)
            shown.push_back(holder->GetChildren().GetAt(i, LControl::ChildControlList::OrderInsertion)->IsVisible(false));
        return shown;
    }

    // Clicks at the centre of the named control through the harness, so the tab button's own click
    // handling runs rather than a direct SelectTab call.
    void ClickTab(const char16_t* name) { harness.Click(UIHarness::CenterOf(harness.Find(name))); }

    UIHarness harness;
    RCPtr<LTabControl> tabs;
    // Created with the fixture so that the constructor can register it on "tabs".
    RCPtr<TabLog> listener{new TabLog()};
};

TEST_F(TabControlTest, StartsOnTheFirstTab)
{
    EXPECT_EQ(3u, tabs->GetTabCount());
    EXPECT_EQ("general", std::string(tabs->GetSelectedTabName().ToUTF8().GetString()));
    EXPECT_EQ(0, tabs->GetSelectedIndex());
    EXPECT_EQ((std::vector<bool>{true, false, false}), Shown(tabs));
    EXPECT_EQ(harness.Find(u"generalPage"), tabs->GetSelectedPage());
}

TEST_F(TabControlTest, ClickingAnotherTabReportsInOrderAndFocusesItsPage)
{
    ClickTab(u"midi");
    EXPECT_EQ((std::vector<std::string>{"NID_TAB_BUTTON_CLICKED midi", "NID_TAB_BECOMING_UNSELECTED generalPage",
                                        "NID_TAB_SELECTED midiPage"}),
              listener->Take());
    EXPECT_EQ((std::vector<bool>{false, true, false}), Shown(tabs));
    EXPECT_TRUE(harness.Find(u"midiPage")->ContainsFocus());
    EXPECT_EQ(1, tabs->GetSelectedIndex());

    // The selected tab again: nothing is left, but the selection is reported.
    ClickTab(u"midi");
    // No becoming-unselected entry appears because the same page stays selected.
    EXPECT_EQ((std::vector<std::string>{"NID_TAB_BUTTON_CLICKED midi", "NID_TAB_SELECTED midiPage"}), listener->Take());
    EXPECT_EQ((std::vector<bool>{false, true, false}), Shown(tabs));
}

TEST_F(TabControlTest, SelectingByAPositionOutsideTheTabsFailsAndChangesNothing)
{
    // uint32_t(-1) wraps to 4294967295, so the loop covers the largest position, the first one
    // past the last tab (3), and one far beyond.
    for (const uint32_t position : {uint32_t(-1), 3u, 100u}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(E_FAIL, tabs->SelectTabByIndex(position));
        EXPECT_TRUE(listener->Take().empty());
        EXPECT_EQ((std::vector<bool>{true, false, false}), Shown(tabs));
        EXPECT_EQ(0, tabs->GetSelectedIndex());
    }
    EXPECT_EQ(S_OK, tabs->SelectTabByIndex(2));
    EXPECT_EQ((std::vector<bool>{false, false, true}), Shown(tabs));
}

TEST_F(TabControlTest, ANameThatIsNoTabHidesEveryPageAndLeavesNoTabToUnselect)
{
    EXPECT_EQ(S_OK, tabs->SelectTab(String(u"nothing")));
    EXPECT_EQ((std::vector<std::string>{"NID_TAB_BECOMING_UNSELECTED generalPage", "NID_TAB_SELECTED -"}),
              listener->Take());
    EXPECT_EQ((std::vector<bool>{false, false, false}), Shown(tabs));
    // The index is -1 while the unknown name is still kept as the selected tab name.
    EXPECT_EQ(-1, tabs->GetSelectedIndex());
    EXPECT_EQ("nothing", std::string(tabs->GetSelectedTabName().ToUTF8().GetString()));

    EXPECT_EQ(S_OK, tabs->SelectTab(String(u"about")));
    // Only a selected entry is logged, since no page was selected to leave.
    EXPECT_EQ(std::vector<std::string>{"NID_TAB_SELECTED aboutPage"}, listener->Take());
    EXPECT_EQ((std::vector<bool>{false, false, true}), Shown(tabs));
}

TEST_F(TabControlTest, LookUpsByNameAndPosition)
{
    EXPECT_EQ(harness.Find(u"aboutPage"), tabs->GetPageByName(String(u"about")));
    EXPECT_EQ(harness.Find(u"about"), tabs->GetTabButtonByName(String(u"about")));
    EXPECT_EQ(harness.Find(u"midi"), tabs->GetTabButton(1));
    EXPECT_FALSE(tabs->GetTabButton(3));
    // "About" differs from "about" only in case, and "MIDI" from "midi" likewise, so both lookups
    // miss.
    EXPECT_FALSE(tabs->GetPageByName(String(u"About"))) << "names are compared with their case";
    EXPECT_EQ(-1, tabs->GetTabIndex(String(u"MIDI")));
}

TEST_F(TabControlTest, FewerPagesThanTabsShowsThePagesThereAre)
{
    const RCPtr<LTabControl> shortTabs = harness.Find<LTabControl>(u"short");
    ASSERT_TRUE(shortTabs);
    EXPECT_EQ(S_OK, shortTabs->SelectTab(String(u"three")));
    // "three" has index 2 but only two pages exist, so both stay hidden and there is no selected
    // page.
    EXPECT_EQ((std::vector<bool>{false, false}), Shown(shortTabs));
    EXPECT_FALSE(shortTabs->GetSelectedPage());
    EXPECT_FALSE(shortTabs->GetPage(2));
    ClickTab(u"two");
    EXPECT_EQ((std::vector<bool>{false, true}), Shown(shortTabs));
}

TEST_F(TabControlTest, WithoutPagesNothingIsSelectedAndClicksDoNothing)
{
    const RCPtr<LTabControl> pageless = harness.Find<LTabControl>(u"pageless");
    ASSERT_TRUE(pageless);
    // With no page holder even an existing tab name fails, and no selected name is kept.
    EXPECT_EQ(E_FAIL, pageless->SelectTab(String(u"lonely")));
    EXPECT_TRUE(pageless->GetSelectedTabName().IsEmpty());
    const RCPtr<TabLog> pagelessLog(new TabLog());
    pagelessLog->Register(RCPtr<LNotificationDistributor>(pageless.Get()), u"NID_TAB_BUTTON_CLICKED", 0);
    ClickTab(u"lonely");
    // The click on the only tab yields no button-clicked notification.
    EXPECT_TRUE(pagelessLog->Take().empty());
    pagelessLog->UnregisterAll();
}

TEST_F(TabControlTest, ARebuildShowsTheSameTab)
{
    ASSERT_EQ(S_OK, tabs->SelectTab(String(u"about")));
    // Discards the entries from the SelectTab above so that only those caused by the rebuild are
    // compared.
    listener->Take();
    // ASSERT_GE with 0 accepts any success code, not only S_OK.
    ASSERT_GE(tabs->CreateFromDescriptor(tabs->GetControlDescriptor()), 0);
    EXPECT_EQ("about", std::string(tabs->GetSelectedTabName().ToUTF8().GetString()));
    EXPECT_EQ((std::vector<bool>{false, false, true}), Shown(tabs));
    // The rebuild reselects the same page and reports it once, without a becoming-unselected
    // entry.
    EXPECT_EQ(std::vector<std::string>{"NID_TAB_SELECTED aboutPage"}, listener->Take());
}

} // namespace
} // namespace VQ
