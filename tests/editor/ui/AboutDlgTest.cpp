// The About box opened from the editor's window, built from the program's own skin and texts on the
// headless harness: where it sits, what it says, how it closes, and that each request builds it anew.
#include "editor/ui/AboutDlg.h"

#include "tests/editor/ui/EditorWindowTestSupport.h"
#include "vqframework/application/Version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

using String = LControlFactory::String;
using Testing::UIHarness;

// What one opening of the About box showed while its modal loop ran.
struct AboutSeen {
    RCPtr<LAboutDlg> dialog;
    // The dialog window's client area, its origin relative to the main window's client origin.
    PointT<int32_t> position;
    PointT<int32_t> size;
    std::string caption;
    std::string product;
    std::string copyright;
    bool mainWindowEnabled = true;
};

// The editor's window with the real main control, device view and About box; plain panels for the
// editor's other classes.
class AboutWindow {
public:
    // dialogClass makes the About box; the editor's own dialog unless a test gives another.
    explicit AboutWindow(ControlCreateFunction dialogClass = &LControl::Create<LAboutDlg>)
        : harness(String(u"::"), 0x0409)
    {
        EditorClasses classes;
        classes.dialogAbout = dialogClass;
        RegisterEditorClasses(harness, classes);
        UseProgramTexts(harness);
    }

    // Takes a child out of the skin's About box before anything is built from it.
    void RemoveFromDialog(const char16_t* name)
    {
        ASSERT_TRUE(FindInSkin(harness, u"dialogAbout", {name}, true));
    }

    // Help -> About as the main menu sends it; the dialog is looked at, then closed with its frame's
    // close box. What it showed, or nothing when no dialog ran.
    std::vector<AboutSeen> OpenAbout()
    {
        std::vector<AboutSeen> seen;
        harness.modalActions.push_back([&] {
            const RCPtr<LRootWindow>& window = harness.DialogRootWindow();
            if (!window)
                return;
            AboutSeen now;
            now.dialog = RCPtrDynamicCast<LAboutDlg>(window->GetRootControl());
            const Testing::FakeWindowOSServices& dialogWindow = harness.DialogWindow();
            now.position = {dialogWindow.clientOrigin.x - harness.Window().clientOrigin.x,
                            dialogWindow.clientOrigin.y - harness.Window().clientOrigin.y};
            now.size = dialogWindow.clientSize;
            if (now.dialog) {
                now.product = TextOf(u"labelProduct");
                now.copyright = TextOf(u"labelCopyright");
            }
            if (!harness.DialogWindow().captions.empty())
                now.caption = Utf8(harness.DialogWindow().captions.back());
            now.mainWindowEnabled = harness.Window().enabled;
            seen.push_back(now);
            harness.CloseBox();
        });
        EXPECT_EQ(harness.RootWindow()->Post(u"NID_MENU_HELP_ABOUT_REQ", nullptr), S_OK);
        harness.RunIdle();
        harness.modalActions.clear();
        return seen;
    }

    UIHarness harness;

private:
    std::string TextOf(const char16_t* name) const
    {
        const RCPtr<LControl> label = harness.DialogRootWindow()->GetRootControl()->FindChild(String(name));
        return label ? Utf8(label->GetText()) : "<none>";
    }
};

TEST(AboutDlgTest, HelpAboutShowsTheVersionBlockModallyOverTheMainClientAndClosesThroughTheFrame)
{
    AboutWindow window;
    ASSERT_TRUE(window.harness.Build(u"mainControl"));
    const Version version;
    const std::string productVersion = Utf8(version.GetProductVersion());
    const std::string copyright = Utf8(version.GetLegalCopyright());
    EXPECT_TRUE(std::regex_match(productVersion, std::regex("[0-9]+(\\.[0-9]+)*"))) << productVersion;
    ASSERT_FALSE(copyright.empty());

    std::vector<AboutSeen> openings;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first opening" : "second opening");
        const std::vector<AboutSeen> seen = window.OpenAbout();
        ASSERT_EQ(seen.size(), 1u);
        const AboutSeen& about = seen[0];
        ASSERT_TRUE(about.dialog) << "the skin's About box is not the editor's dialog";
        // Centred on the 1200x550 client of the main window, at its own fixed size.
        EXPECT_EQ(about.position.x, 350);
        EXPECT_EQ(about.position.y, 175);
        EXPECT_EQ(about.size.x, 500);
        EXPECT_EQ(about.size.y, 200);
        EXPECT_EQ(about.caption, "About Tuvex RKT4 Editor");
        // Exactly the block's texts, in place of the string table's.
        EXPECT_EQ(about.product, productVersion);
        EXPECT_EQ(about.copyright, copyright);
        EXPECT_FALSE(about.mainWindowEnabled) << "the main window takes input while the About box runs";
        EXPECT_EQ(about.dialog->GetResultCode(), LDialog::ResultCancel);
        EXPECT_EQ(window.harness.DialogWindow().endModalResults.back(), 2);
        EXPECT_FALSE(window.harness.DialogRootWindow()) << "the dialog's window outlived its loop";
        EXPECT_TRUE(window.harness.Window().enabled);
        openings.push_back(about);
    }
    EXPECT_NE(openings[0].dialog.Get(), openings[1].dialog.Get()) << "a dialog is built for every request";
    EXPECT_EQ(window.harness.App().modalRuns, (std::vector<bool>{true, true}));
}

TEST(AboutDlgTest, ASkinWithoutALabelStillGivesADialogWithTheOtherText)
{
    struct Case {
        const char* what;
        std::vector<const char16_t*> removed;
        bool productShown;
        bool copyrightShown;
    };
    const Case cases[] = {
        {"no product label", {u"labelProduct"}, false, true},
        {"no copyright label", {u"labelCopyright"}, true, false},
        {"neither label", {u"labelProduct", u"labelCopyright"}, false, false},
    };
    const Version version;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AboutWindow window;
        for (const char16_t* name : c.removed)
            window.RemoveFromDialog(name);
        ASSERT_TRUE(window.harness.Build(u"mainControl"));

        const std::vector<AboutSeen> seen = window.OpenAbout();

        ASSERT_EQ(seen.size(), 1u);
        ASSERT_TRUE(seen[0].dialog);
        EXPECT_EQ(seen[0].product, c.productShown ? Utf8(version.GetProductVersion()) : "<none>");
        EXPECT_EQ(seen[0].copyright, c.copyrightShown ? Utf8(version.GetLegalCopyright()) : "<none>");
        EXPECT_EQ(seen[0].dialog->GetResultCode(), LDialog::ResultCancel);
    }
}

// Counts the About boxes alive.
class CountedAboutDlg : public LAboutDlg {
public:
    CountedAboutDlg(const RCPtr<LControl>& parent, const String& name) : LAboutDlg(parent, name) { ++alive; }
    ~CountedAboutDlg() override { --alive; }
    static inline int32_t alive = 0;
};

TEST(AboutDlgTest, NoAboutBoxOutlivesItsClosing)
{
    AboutWindow window(&LControl::Create<CountedAboutDlg>);
    // Built as the application builds it, straight from the factory: the harness's own way keeps
    // every top-level control it makes.
    window.harness.App().createTopLevelControl = [&window](const String& name) {
        RCPtr<LControl> control;
        window.harness.Factory().CreateTopLevelControl(control, name, nullptr);
        return control;
    };
    ASSERT_TRUE(window.harness.Build(u"mainControl"));
    CountedAboutDlg::alive = 0;
    for (int32_t cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            const std::vector<AboutSeen> seen = window.OpenAbout();
            ASSERT_EQ(seen.size(), 1u);
            ASSERT_TRUE(dynamic_cast<CountedAboutDlg*>(seen[0].dialog.Get()));
            EXPECT_EQ(CountedAboutDlg::alive, 1);
        }
        window.harness.RunIdle();
        EXPECT_EQ(CountedAboutDlg::alive, 0) << "an About box outlived its closing";
    }
}

} // namespace
} // namespace VQ::test
