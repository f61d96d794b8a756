// The control dump: which controls give lines and how their paths and texts are written, the file
// left alone while nothing shown changed, and the blocks of several windows sharing the file.
#include "tests/support/ControlDump.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"
#include "vqframework/control/ControlDump.h"
#include "vqframework/renderer/gdi/GDIRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using Testing::PlaceControl;

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A root window of its own, painted whole through the Cairo back end.
struct DumpedWindow {
    explicit DumpedWindow(const char16_t* topName)
    {
        services.clientSize = {100, 60};
        window = LRootWindow::Create(renderer, &services);
        top = PlaceControl({}, topName, {0, 0, 100, 60});
        window->SetRootControl(top);
        EXPECT_EQ(S_OK, renderer->InitRenderContextInfo({0, 0, 100, 60}, nullptr, true, context));
    }
    ~DumpedWindow() { window->ReleaseCyclicReferences(); }

    void Paint()
    {
        renderer->RenderStart(context);
        RectRegion region;
        region.AddRect(0, 0, 100, 60);
        window->Paint(region);
        renderer->RenderFinish(context);
        // As the OS window does once the frame is presented.
        ControlDump::AfterPaint(*window);
    }

    Testing::FakeWindowOSServices services;
    RCPtr<LRenderer> renderer = LGDIRenderer::Create();
    RCPtr<LRenderContextInfo> context;
    RCPtr<LRootWindow> window;
    RCPtr<Testing::TestControl> top;
};

class ControlDumpTest : public testing::Test {
protected:
    ControlDumpTest() { ControlDump::SetFileForTesting(file); }
    ~ControlDumpTest() override { ControlDump::SetFileForTesting(std::string()); }

    Testing::ControlTestApplication app;
    test::TemporaryFolder folder;
    std::string file = folder.Path() + "/dump.txt";
};

TEST_F(ControlDumpTest, WritesVisibleNamedControlsWithTextEscapedUnderTheirNamedAncestors)
{
    DumpedWindow main(u"main");
    PlaceControl(main.top, u"title", {0, 0, 50, 10})->SetText(String(u"Caf\u00e9 \u266a"), false);
    // An unnamed control adds nothing to its children's paths.
    RCPtr<LControl> group = PlaceControl(main.top, u"", {0, 10, 100, 40});
    group->SetText(String(u"no name, no line"), false);
    RCPtr<LControl> panel = PlaceControl(group, u"panel", {0, 0, 100, 40});
    PlaceControl(panel, u"odd\tname", {0, 0, 50, 10})->SetText(String(u"a\\b\tc\nd\re"), false);
    // Unpaired surrogates, alone and at the end, beside a pair that stays.
    PlaceControl(panel, u"broken", {0, 15, 50, 5})
        ->SetText(String(u"x\xDC00\U0001F600\xD800"), false);
    PlaceControl(panel, u"empty", {0, 10, 50, 10});
    // Hidden, or of no size, a control hides its whole subtree.
    RCPtr<LControl> hidden = PlaceControl(panel, u"hidden", {0, 20, 50, 10});
    hidden->SetText(String(u"x"), false);
    PlaceControl(hidden, u"inside", {0, 0, 50, 10})->SetText(String(u"y"), false);
    hidden->SetVisible(false);
    PlaceControl(panel, u"flat", {0, 30, 50, 0})->SetText(String(u"z"), false);
    main.top->SetText(String(u"Main"), false);

    main.Paint();

    EXPECT_EQ("main\tMain\n"
              "main/title\tCaf\xc3\xa9 \xe2\x99\xaa\n"
              "main/panel/odd\\tname\ta\\\\b\\tc\\nd\\re\n"
              "main/panel/broken\tx\xef\xbf\xbd\xf0\x9f\x98\x80\xef\xbf\xbd\n",
              FileText(file));
    const std::map<std::string, std::string> expected = {
        {"main", "Main"}, {"main/title", "Caf\xc3\xa9 \xe2\x99\xaa"}, {"main/panel/odd\tname", "a\\b\tc\nd\re"},
        {"main/panel/broken", "x\xef\xbf\xbd\xf0\x9f\x98\x80\xef\xbf\xbd"}};
    EXPECT_EQ(expected, test::ReadControlDump(file)) << "the reader undoes the escaping";
    EXPECT_TRUE(test::ReadControlDump(folder.Path() + "/missing.txt").empty());
}

TEST_F(ControlDumpTest, RewritesTheFileOnlyWhenAShownTextChanged)
{
    DumpedWindow main(u"main");
    RCPtr<LControl> field = PlaceControl(main.top, u"field", {0, 0, 50, 10});
    field->SetText(String(u"1"), false);
    main.Paint();
    ASSERT_EQ("main/field\t1\n", FileText(file));

    std::filesystem::remove(file);
    main.Paint();
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing shown changed, so nothing was written";

    field->SetText(String(u"2"), false);
    main.Paint();
    EXPECT_EQ("main/field\t2\n", FileText(file));

    field->SetVisible(false);
    main.Paint();
    EXPECT_EQ("", FileText(file)) << "a control that went out of sight leaves the file";

    ControlDump::SetFileForTesting(std::string());
    field->SetVisible(true);
    std::filesystem::remove(file);
    main.Paint();
    EXPECT_FALSE(std::filesystem::exists(file)) << "without a file named, a paint writes nothing";
}

// A write that failed (here: its folder not there yet) is made good by a later paint, even when no
// shown text changed in between; otherwise a reader waits on a file that never comes.
TEST_F(ControlDumpTest, AFailedWriteIsMadeGoodByTheNextPaint)
{
    const std::string later = folder.Path() + "/later/dump.txt";
    ControlDump::SetFileForTesting(later);
    DumpedWindow main(u"main");
    RCPtr<LControl> value = PlaceControl(main.top, u"value", {0, 0, 50, 10});
    value->SetText(String(u"35"), false);
    testing::internal::CaptureStderr();
    main.Paint();
    value->SetText(String(u"36"), false);
    main.Paint();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(std::filesystem::exists(later));
    EXPECT_NE(std::string::npos, said.find(later)) << said;
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << "one line, however often it fails: " << said;

    std::filesystem::create_directory(folder.Path() + "/later");
    main.Paint();
    EXPECT_EQ("main/value\t36\n", FileText(later)) << "the dump stays missing until some text changes";
}

TEST_F(ControlDumpTest, WindowsShareTheFileInTheOrderTheyFirstPainted)
{
    DumpedWindow main(u"main");
    PlaceControl(main.top, u"value", {0, 0, 50, 10})->SetText(String(u"36"), false);
    main.Paint();
    {
        DumpedWindow about(u"about");
        RCPtr<LControl> version = PlaceControl(about.top, u"version", {0, 0, 50, 10});
        version->SetText(String(u"1.0"), false);
        about.Paint();
        EXPECT_EQ("main/value\t36\nabout/version\t1.0\n", FileText(file));

        version->SetText(String(u"1.1"), false);
        about.Paint();
        main.Paint();
        EXPECT_EQ("main/value\t36\nabout/version\t1.1\n", FileText(file)) << "the main window's block stays first";
    }
    EXPECT_EQ("main/value\t36\n", FileText(file)) << "a closed window's lines leave with it";
}

} // namespace
} // namespace VQ
