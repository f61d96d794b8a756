#include "vqframework/controls/Label.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::SubControl;
using Testing::UIHarness;
using String = LControl::String;

// "tipped" has a tooltip of its own in the string table; both labels have a tab stop in the skin.
constexpr char LabelStrings[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
    <StringTable ID="Harness.Panel|tipped">
      <String ID="LABEL"><Locale LCID="0x0009">CC</Locale></String>
      <String ID="TOOLTIP"><Locale LCID="0x0009">Controller number</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

class LabelTest : public ::testing::Test {
protected:
    // The string table is parsed before the build so that "tipped" is created with the table's
    // label and tooltip text.
    LabelTest()
    {
        // The stand-in tooltip, registered before the framework's classes so that it stays.
        harness.RegisterControlClass(u"Framework.ToolTip", &LControl::Create<Testing::StandInToolTip>);
        // The span leaves out the literal's terminating null character.
        harness.Factory().ParseStringTables(std::span<const char>(LabelStrings, sizeof LabelStrings - 1), {}, 0x0409);
        Testing::RegisterStandInControls(harness);
        Testing::AddControlsSkin(harness,
                                 SubControl("plain", "Framework.Label", 10, 10, 100, 20, "Harness.Framed") +
                                     SubControl("tipped", "Framework.Label", 10, 40, 100, 20, "Harness.Framed") +
                                     SubControl("button", "Framework.Button", 10, 70, 100, 30, "Harness.Framed"));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        // Either pointer can be empty if the lookup fails, which is why the focus test asserts
        // both before using them.
        plain = harness.Find<LLabel>(u"plain");
        tipped = harness.Find<LLabel>(u"tipped");
    }

    UIHarness harness;
    RCPtr<LLabel> plain;
    RCPtr<LLabel> tipped;
};

TEST_F(LabelTest, NeverTakesTheKeyboardFocus)
{
    ASSERT_TRUE(plain && tipped);
    const RCPtr<LControl> button = harness.Find(u"button");
    // Focus starts on the button so that each later check can show it never moved to a label.
    ASSERT_EQ(S_OK, button->SetFocus(true));
    EXPECT_TRUE(plain->IsNotFocusable());
    EXPECT_FALSE(plain->CanTakeFocus());
    plain->SetFocus(true);
    EXPECT_FALSE(plain->HasFocus());
    harness.Click(UIHarness::CenterOf(plain));
    EXPECT_FALSE(plain->HasFocus());
    // Tab passes over both labels.
    harness.Key(UIHarness::VirtualKeyTab);
    harness.Key(UIHarness::VirtualKeyTab);
    EXPECT_FALSE(plain->HasFocus());
    EXPECT_FALSE(tipped->HasFocus());
    EXPECT_TRUE(button->HasFocus());

    // Rebuilt from its descriptor, whose tab stop would make it focusable, it stays as it was.
    ASSERT_TRUE(Succeeded(plain->CreateFromDescriptor(plain->GetControlDescriptor())));
    EXPECT_TRUE(plain->IsNotFocusable());
}

TEST_F(LabelTest, StandsWhereTheSkinPutsItAndDrawsItsText)
{
    EXPECT_EQ((RectT<double>{10, 10, 100, 20}), plain->GetRect());
    EXPECT_EQ((RectT<double>{10, 40, 100, 20}), tipped->GetRect());
    // Clearing the log first leaves only this paint's draw calls to inspect.
    harness.Renderer().calls.clear();
    RectRegion all;
    // The region is larger than every control in the skin, so all of them are repainted.
    all.AddRect(0, 0, 1200, 550);
    harness.RootWindow()->Paint(all);
    std::vector<std::string> texts;
    for (const auto& call : harness.Renderer().calls)
        if (call.what == "string")
            texts.push_back(call.text);
    // "plain" has no entry in the string table, so only "tipped" draws text.
    EXPECT_EQ(std::vector<std::string>{"CC"}, texts) << "the text of the table's LABEL entry, once";
}

TEST_F(LabelTest, ClippedTextBecomesTheTooltipInPlaceOfTheTableOne)
{
    // Before any SetText the label shows the table's LABEL string.
    EXPECT_EQ(String(u"CC"), tipped->GetText());
    const struct {
        const char16_t* text;
        const char16_t* plainTooltip;
        const char16_t* tippedTooltip;
    } cases[] = {
        // 10 pixels a character against a text area of 100.
        {u"CC", u"", u"Controller number"},
        {u"Ten chars!", u"", u"Controller number"},
        {u"Eleven char", u"Eleven char", u"Eleven char"},
    };
    // Each case gives both labels the same text. At ten characters or fewer the text fits, so
    // plain has no tooltip and tipped keeps the table's. At eleven characters (110 pixels) the
    // text is clipped and both show the text itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.text).ToUTF8().GetString());
        plain->SetText(String(c.text));
        tipped->SetText(String(c.text));
        EXPECT_EQ(String(c.plainTooltip), plain->GetTooltipText());
        EXPECT_EQ(String(c.tippedTooltip), tipped->GetTooltipText());
    }
}

TEST_F(LabelTest, HoveringACutOffLabelShowsItsWholeTextAsTheTooltip)
{
    plain->SetText(String(u"Eleven char"));
    harness.Move(UIHarness::CenterOf(plain));
    const RCPtr<Testing::StandInToolTip> tooltip(
        dynamic_cast<Testing::StandInToolTip*>(plain->FindChild(String(u"toolTip")).Get()));
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(1, tooltip->shows);
    EXPECT_EQ(String(u"Eleven char"), tooltip->GetText());

    // Once the text fits, nothing shows.
    harness.Move({600, 400});
    harness.RunIdle();
    plain->SetText(String(u"Fits"));
    harness.Move(UIHarness::CenterOf(plain));
    // With text that fits, hovering creates no tooltip child at all.
    EXPECT_FALSE(plain->FindChild(String(u"toolTip")));
}

} // namespace
} // namespace VQ
