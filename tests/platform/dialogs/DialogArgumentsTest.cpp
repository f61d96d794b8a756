/*
 * Checks, case by case, the helpers that sit between the program and the desktop's dialog tools.
 * They build the command lines for zenity and kdialog from a message, a question or a file
 * request. They read a tool's exit status and printed output back into a result and paths. They
 * also hold the path and filter rules both tools share. Each parameterized suite pairs an input
 * with the exact argument vector or value expected, one string per argv entry, so a change to
 * quoting, order or splitting fails a single named case. Nothing here starts a tool.
 */
#include "platform/dialogs/DialogArguments.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace VQ::Platform {
namespace {

using Arguments = std::vector<std::string>;

// One icon style with the message kind each tool must get; the tools name the kinds differently,
// kdialog using --sorry for a warning and --msgbox for information.
struct MessageStyleCase {
    uint32_t style;
    const char* zenityKind;
    const char* kdialogKind;
};

class MessageStyleTest : public ::testing::TestWithParam<MessageStyleCase> {};

TEST_P(MessageStyleTest, IconPicksTheToolsMessageKind)
{
    const MessageStyleCase& c = GetParam();
    // Zenity takes each option joined to its value with '=', with --no-markup after the text so it
    // is shown as written; kdialog takes the title as its own argument and the text after the
    // kind.
    EXPECT_EQ(ZenityMessageArguments("Caption", "Text", c.style),
              (Arguments{"zenity", c.zenityKind, "--title=Caption", "--text=Text", "--no-markup"}));
    EXPECT_EQ(KDialogMessageArguments("Caption", "Text", c.style),
              (Arguments{"kdialog", "--title", "Caption", c.kdialogKind, "Text"}));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageStyleTest,
    ::testing::Values(MessageStyleCase{MessageBoxOk, "--info", "--msgbox"},
                      MessageStyleCase{MessageBoxIconError, "--error", "--error"},
                      MessageStyleCase{MessageBoxIconWarning, "--warning", "--sorry"},
                      MessageStyleCase{MessageBoxIconInformation, "--info", "--msgbox"},
                      // Bits outside the icon's do not change it.
                      MessageStyleCase{MessageBoxIconError | 0x1001, "--error", "--error"},
                      MessageStyleCase{0x20, "--info", "--msgbox"}));

TEST(DialogArgumentsTest, TextsFromDataReachTheToolAsOneLiteralArgument)
{
    // Markup, a percent sign, a newline, an option-like word, quotes, a shell variable and a
    // backslash in one string: every builder must pass it on as a single argv element, unchanged.
    const std::string text = "<b>50% & more</b>\n--help \"$HOME\" C:\\x";
    // A title that begins with a dash stays a value: zenity gets it inside --title=, kdialog as
    // the argument right after --title.
    EXPECT_EQ(ZenityMessageArguments("-t", text, MessageBoxOk),
              (Arguments{"zenity", "--info", "--title=-t", "--text=" + text, "--no-markup"}));
    EXPECT_EQ(KDialogMessageArguments("-t", text, MessageBoxOk), (Arguments{"kdialog", "--title", "-t", "--msgbox", text}));
    EXPECT_EQ(ZenityQuestionArguments("Save Program", text),
              (Arguments{"zenity", "--question", "--title=Save Program", "--text=" + text, "--no-markup"}));
    EXPECT_EQ(KDialogQuestionArguments("Save Program", text),
              (Arguments{"kdialog", "--title", "Save Program", "--warningyesno", text}));
}

TEST(DialogArgumentsTest, ADialogWithAnOwnerIsMadeTransientForItsWindow)
{
    const Arguments zenity = ZenityMessageArguments("Caption", "Text", MessageBoxOk);
    // 0x2a00007 is 2·16^6 + 10·16^5 + 7 = 44040199, so the window id is written in decimal; zenity
    // also gets --modal, and both go right after the program name.
    EXPECT_EQ(ZenityAttached(zenity, 0x2a00007),
              (Arguments{"zenity", "--attach=44040199", "--modal", "--info", "--title=Caption", "--text=Text",
                         "--no-markup"}));
    // An id of zero stands for no owner and leaves the arguments exactly as they were, for both
    // tools.
    EXPECT_EQ(ZenityAttached(zenity, 0), zenity);
    const Arguments kdialog = KDialogQuestionArguments("Title", "Text");
    // kdialog gets the id as a separate argument after --attach, and no --modal.
    EXPECT_EQ(KDialogAttached(kdialog, 44040199),
              (Arguments{"kdialog", "--attach", "44040199", "--title", "Title", "--warningyesno", "Text"}));
    EXPECT_EQ(KDialogAttached(kdialog, 0), kdialog);
}

// How the tool ended and what it printed, read as a file dialog's answer.
struct FileAnswerCase {
    // The first four fields fill a ChildProcessResult in the same order; multiple says whether the
    // dialog allowed several paths.
    bool started;
    int exitStatus;
    const char* output;
    const char* errors;
    bool multiple;
    FileDialogResult result;
    Arguments paths;
};

class FileAnswerTest : public ::testing::TestWithParam<FileAnswerCase> {};

TEST_P(FileAnswerTest, ReadsChoiceCancelAndFailureFromTheEnding)
{
    const FileAnswerCase& c = GetParam();
    const ChildProcessResult ending{c.started, c.exitStatus, c.output, c.errors};
    // Every ending is read once with each tool's reader, so the cancel and failure rules are held
    // for both tools.
    for (const auto reader : {ZenityChosenPaths, KDialogChosenPaths}) {
        // Filled beforehand so the check below can see that any result other than Chosen leaves
        // the caller's paths untouched.
        Arguments paths{"stale"};
        EXPECT_EQ(ReadFileDialogAnswer(ending, c.multiple, reader, paths), c.result) << c.output;
        EXPECT_EQ(paths, c.result == FileDialogResult::Chosen ? c.paths : Arguments{"stale"}) << c.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FileAnswerTest,
    ::testing::Values(FileAnswerCase{true, 0, "/a/Song.rkt4\n", "", false, FileDialogResult::Chosen, {"/a/Song.rkt4"}},
                      FileAnswerCase{true, 1, "/a/Song.rkt4\n", "", false, FileDialogResult::Cancelled, {}},
                      FileAnswerCase{true, 1, "", "cannot open display: :0", false, FileDialogResult::Failed, {}},
                      FileAnswerCase{true, 1, "", "could not connect to display :0", false, FileDialogResult::Failed, {}},
                      FileAnswerCase{true, 2, "/a/x\n", "", false, FileDialogResult::Failed, {}},
                      FileAnswerCase{true, -1, "/a/x\n", "", false, FileDialogResult::Failed, {}},
                      FileAnswerCase{false, 0, "/a/x\n", "", false, FileDialogResult::Failed, {}},
                      FileAnswerCase{true, 0, "\n", "", false, FileDialogResult::Failed, {}},
                      // An empty path in the list would stand for the dialog's folder.
                      FileAnswerCase{true, 0, "//a\n\n/b\n", "", true, FileDialogResult::Failed, {}},
                      FileAnswerCase{true, 0, "/a\n", "", true, FileDialogResult::Chosen, {"/a"}}));

struct FileDialogCase {
    const char* name;
    FileDialogRequest request;
    Arguments zenity;
    Arguments kdialog;
};

const std::vector<FileFilter> ProgramFilters{{"RKT4 Program (*.rkt4)", "*.rkt4"}, {"All Files (*.*)", "*.*"}};

// The title follows the kind and the default extension is always rkt4, so the cases below differ
// only in these five arguments.
FileDialogRequest Request(FileDialogKind kind, bool multiple, std::string folder, std::string fileName,
                          std::vector<FileFilter> filters)
{
    FileDialogRequest request;
    request.kind = kind;
    request.multiple = multiple;
    request.title = kind == FileDialogKind::Save ? "Save Program" : "Open Program";
    request.folder = std::move(folder);
    request.fileName = std::move(fileName);
    request.filters = std::move(filters);
    request.defaultExtension = "rkt4";
    return request;
}

class FileDialogArgumentsTest : public ::testing::TestWithParam<FileDialogCase> {};

TEST_P(FileDialogArgumentsTest, BuildsTheToolsCommandLine)
{
    const FileDialogCase& c = GetParam();
    // Both command lines come from the same request, and each case holds the full vector expected
    // from each tool.
    EXPECT_EQ(ZenityFileDialogArguments(c.request), c.zenity);
    EXPECT_EQ(KDialogFileDialogArguments(c.request), c.kdialog);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FileDialogArgumentsTest,
    ::testing::Values(
        FileDialogCase{"Open",
                       Request(FileDialogKind::Open, false, "/home/u/Programs", "ignored", ProgramFilters),
                       {"zenity", "--file-selection", "--title=Open Program", "--filename=/home/u/Programs/",
                        "--file-filter=RKT4 Program (*.rkt4) | *.rkt4", "--file-filter=All Files (*.*) | *"},
                       {"kdialog", "--title", "Open Program", "--getopenfilename", "/home/u/Programs",
                        "RKT4 Program (*.rkt4) (*.rkt4)\nAll Files (*.*) (*)"}},
        FileDialogCase{"OpenMultiple",
                       Request(FileDialogKind::Open, true, "/home/u", "", {{"Programs and banks", "*.rkt4;*.rkb"}}),
                       {"zenity", "--file-selection", "--title=Open Program", "--filename=/home/u/", "--multiple",
                        "--separator=/", "--file-filter=Programs and banks | *.rkt4 *.rkb"},
                       {"kdialog", "--title", "Open Program", "--multiple", "--separate-output", "--getopenfilename",
                        "/home/u", "Programs and banks (*.rkt4 *.rkb)"}},
        FileDialogCase{"Save",
                       Request(FileDialogKind::Save, false, "/home/u/My Programs", "Untitled", ProgramFilters),
                       {"zenity", "--file-selection", "--title=Save Program", "--filename=/home/u/My Programs/Untitled",
                        "--save", "--confirm-overwrite", "--file-filter=RKT4 Program (*.rkt4) | *.rkt4",
                        "--file-filter=All Files (*.*) | *"},
                       {"kdialog", "--title", "Save Program", "--getsavefilename", "/home/u/My Programs/Untitled",
                        "RKT4 Program (*.rkt4) (*.rkt4)\nAll Files (*.*) (*)"}},
        // A save never offers a multiple choice; the root takes no second '/'; no filters, no list.
        FileDialogCase{"SaveInTheRootWithoutFilters",
                       Request(FileDialogKind::Save, true, "/", "Untitled", {}),
                       {"zenity", "--file-selection", "--title=Save Program", "--filename=/Untitled", "--save",
                        "--confirm-overwrite"},
                       {"kdialog", "--title", "Save Program", "--getsavefilename", "/Untitled"}},
        FileDialogCase{"SaveWithoutSuggestedName",
                       Request(FileDialogKind::Save, false, "/tmp", "", {{"Text", " *.txt ; ;*.TXT;"}}),
                       {"zenity", "--file-selection", "--title=Save Program", "--filename=/tmp/", "--save",
                        "--confirm-overwrite", "--file-filter=Text | *.txt *.TXT"},
                       {"kdialog", "--title", "Save Program", "--getsavefilename", "/tmp/", "Text (*.txt *.TXT)"}}),
    [](const ::testing::TestParamInfo<FileDialogCase>& info) { return std::string(info.param.name); });

struct PatternsCase {
    const char* patterns;
    Arguments converted;
};

class ConvertFilterPatternsTest : public ::testing::TestWithParam<PatternsCase> {};

TEST_P(ConvertFilterPatternsTest, SplitsAtSemicolonsAndWidensStarDotStar)
{
    EXPECT_EQ(ConvertFilterPatterns(GetParam().patterns), GetParam().converted);
}

INSTANTIATE_TEST_SUITE_P(Patterns, ConvertFilterPatternsTest,
                         ::testing::Values(PatternsCase{"*.rkt4", {"*.rkt4"}}, PatternsCase{"*.*", {"*"}},
                                           PatternsCase{"*.rkt4;*.*", {"*.rkt4", "*"}},
                                           PatternsCase{" *.a ;; *.b;", {"*.a", "*.b"}},
                                           // Only the whole pattern "*.*" means every file.
                                           PatternsCase{"*.*x;x*.*", {"*.*x", "x*.*"}}, PatternsCase{"", {}},
                                           PatternsCase{" ; ", {}}));

struct ChosenPathsCase {
    const char* output;
    bool multiple;
    Arguments zenity;
    Arguments kdialog;
};

class ChosenPathsTest : public ::testing::TestWithParam<ChosenPathsCase> {};

TEST_P(ChosenPathsTest, ReadsThePathsTheToolPrinted)
{
    const ChosenPathsCase& c = GetParam();
    EXPECT_EQ(ZenityChosenPaths(c.output, c.multiple), c.zenity);
    EXPECT_EQ(KDialogChosenPaths(c.output, c.multiple), c.kdialog);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ChosenPathsTest,
    ::testing::Values(ChosenPathsCase{"/a/Song.rkt4\n", false, {"/a/Song.rkt4"}, {"/a/Song.rkt4"}},
                      // Only the tool's own final newline goes; a name may end in one.
                      ChosenPathsCase{"/a/odd\n\n", false, {"/a/odd\n"}, {"/a/odd\n"}},
                      ChosenPathsCase{"", false, {}, {}}, ChosenPathsCase{"\n", true, {}, {}},
                      ChosenPathsCase{"/a/b c//x|y\n", true, {"/a/b c", "/x|y"}, {"/a/b c//x|y"}},
                      ChosenPathsCase{"/x//y//a/z\n", true, {"/x", "/y", "/a/z"}, {"/x//y//a/z"}},
                      ChosenPathsCase{"/a/one\n/a/two\n", true, {"/a/one\n/a/two"}, {"/a/one", "/a/two"}},
                      // A newline inside a name stays with the name for zenity.
                      ChosenPathsCase{"/a/li\nne//b\n", true, {"/a/li\nne", "/b"}, {"/a/li", "ne//b"}}));

struct ExtensionCase {
    const char* path;
    const char* extension;
    const char* result;
};

class WithDefaultExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(WithDefaultExtensionTest, AddsTheExtensionOnlyToANameWithoutOne)
{
    EXPECT_EQ(WithDefaultExtension(GetParam().path, GetParam().extension), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Names, WithDefaultExtensionTest,
                         ::testing::Values(ExtensionCase{"/a/Song", "rkt4", "/a/Song.rkt4"},
                                           ExtensionCase{"/a.b/Song", "rkt4", "/a.b/Song.rkt4"},
                                           ExtensionCase{"/a/Song.syx", "rkt4", "/a/Song.syx"},
                                           ExtensionCase{"/a/Song.", "rkt4", "/a/Song."},
                                           ExtensionCase{"/a/.hidden", "rkt4", "/a/.hidden.rkt4"},
                                           ExtensionCase{"/a/.hidden.x", "rkt4", "/a/.hidden.x"},
                                           ExtensionCase{"/a/Song", "", "/a/Song"},
                                           ExtensionCase{"/a/", "rkt4", "/a/"}));

TEST(DialogPathsTest, FoldersAreMadeAbsoluteAgainstTheCurrentFolder)
{
    const std::string current = std::filesystem::current_path().string();
    // An empty folder and "." both mean the current folder; a relative folder is joined to it, and
    // its trailing slash dropped.
    EXPECT_EQ(AbsoluteFolder(""), current);
    EXPECT_EQ(AbsoluteFolder("."), current);
    EXPECT_EQ(AbsoluteFolder("sub/dir/"), current + "/sub/dir");
    // The "." and ".." parts are resolved and the trailing slash dropped, so "/a/./b/../c/"
    // becomes "/a/c".
    EXPECT_EQ(AbsoluteFolder("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(AbsoluteFolder("/"), "/");
}

TEST(DialogPathsTest, JoinsNamesToFolders)
{
    EXPECT_EQ(JoinPath("/a", "b.rkt4"), "/a/b.rkt4");
    EXPECT_EQ(JoinPath("/", "b.rkt4"), "/b.rkt4");
    // A name that is already absolute replaces the folder instead of being appended to it.
    EXPECT_EQ(JoinPath("/a", "/c/b.rkt4"), "/c/b.rkt4");
    // With no name the save starts inside the folder, so the start path ends in a slash.
    EXPECT_EQ(SaveStartPath("/a", ""), "/a/");
    EXPECT_EQ(SaveStartPath("/", "Untitled"), "/Untitled");
}

} // namespace
} // namespace VQ::Platform
