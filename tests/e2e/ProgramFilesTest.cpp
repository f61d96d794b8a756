// Programs on disk as a user keeps them: saved by Ctrl+S and by the menu through the save dialog,
// opened back by Ctrl+O, broken files refused with a box each, a file the user may not read named
// with the cause, and a save that cannot be written leaving the file that was there.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace VQ::e2e::files {
namespace {

// Client coordinates, from the skin: the window's ground left of the controller, the program bank's
// GET of program 2 and pad 1's note field (the device view starts below the 24-pixel menu bar).
constexpr int GroundX = 8, GroundY = 300;
constexpr int GetProgram2X = 40 + 120 + 32, GetProgram2Y = 24 + 176 + 88 + 14;
constexpr int Pad1NoteX = 360 + 100 + 15, Pad1NoteY = 24 + 207 + 28 + 10;
// The "File" menu's title and its "Save Program" row: two 24-pixel rows, an 8-pixel separator, "Open Program".
constexpr int FileTitleX = 20, MenuBarY = 12;
constexpr int MenuItemX = 60, SaveProgramY = 37 + 2 * 24 + 8 + 24;

constexpr uint32_t ErrorIcon = 16;
const std::string LoadCaption = "Preset File Load";
const std::string LoadRefused = "Program file is not compatible with this version of the program editor";
const std::string SaveCaption = "Preset File Save";

void PutWord(Bytes& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(word >> shift));
}

// The program file: version, two device words, then per parameter a record (size, reserved 0, id)
// holding the value as an owned byte run (type 14) in the byte form of a value entry (size, format 1,
// type).
Bytes ProgramFile(const Program& program, uint32_t version = 1, uint32_t deviceA = 0)
{
    Bytes file;
    PutWord(file, version);
    PutWord(file, deviceA);
    PutWord(file, 0);
    std::vector<Bytes> values{{program.channel}};
    for (const auto& pad : program.pads)
        values.emplace_back(std::begin(pad), std::end(pad));
    for (const auto& knob : program.knobs)
        values.emplace_back(std::begin(knob), std::end(knob));
    for (uint32_t id = 0; id < values.size(); ++id) {
        const auto n = uint32_t(values[id].size());
        PutWord(file, 24 + n);
        PutWord(file, 0);
        PutWord(file, id);
        PutWord(file, 12 + n);
        PutWord(file, 1);
        PutWord(file, 14);
        file.insert(file.end(), values[id].begin(), values[id].end());
    }
    return file;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(file.flush()) << "cannot write " << path;
}

class ProgramFilesTest : public EditorTest {
protected:
    std::string Folder() const { return environment->folder.Path(); }

    // Keys go to the window under the pointer: nothing else gives it the focus without a window manager.
    void KeyOverWindow(const std::string& keys)
    {
        MoveTo(GroundX, GroundY);
        Key(keys);
    }

    void StartWithPanels()
    {
        ASSERT_TRUE(StartEditor());
        ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1")) << DumpText();
    }

    // Program 2 from the peer by the program bank's button, its success box counted.
    void GetFromPeer(const Program& program)
    {
        peer.SetProgram(program);
        const size_t boxes = Dialogs().size();
        Click(GetProgram2X, GetProgram2Y);
        ASSERT_TRUE(WaitForDialogs(boxes + 1)) << "no box after the get";
        ASSERT_EQ("Retrieve Successful", Dialogs().back().fields.at(1));
        ASSERT_NO_FATAL_FAILURE(ExpectPanelsShow(program));
    }

    // The dialog the keys or the click opened answers with the path; true once the dialog came.
    bool AnswerNextDialog(const std::string& path, const std::function<void()>& open, const std::string& kind)
    {
        const size_t before = Dialogs().size();
        AppendDialogAnswer(path);
        open();
        // A fatal failure in the opening steps ends the scenario here.
        if (HasFatalFailure())
            return false;
        if (!WaitForDialogs(before + 1)) {
            ADD_FAILURE() << "no " << kind << " dialog came";
            return false;
        }
        EXPECT_EQ(kind, Dialogs().at(before).kind);
        return true;
    }

    bool WaitForFile(const std::string& path, const Bytes& expected)
    {
        return WaitUntil([&] { return ReadBytes(path) == expected; });
    }

    // One more message box came, an error with the caption (and the text, when given), and no other.
    void ExpectOneMoreErrorBox(size_t before, const std::string& caption, const std::string& text = "")
    {
        // A second box for the same event would be counted when the program ends.
        ASSERT_TRUE(WaitForDialogs(before + 1)) << "no box came";
        const std::vector<test::DialogRecord> records = Dialogs();
        ASSERT_EQ(before + 1, records.size());
        ASSERT_EQ("message", records.back().kind);
        ASSERT_EQ(3u, records.back().fields.size());
        EXPECT_EQ(std::to_string(ErrorIcon), records.back().fields[0]) << "not an error box";
        EXPECT_EQ(caption, records.back().fields[1]);
        if (!text.empty()) {
            EXPECT_EQ(text, records.back().fields[2]);
        }
        EXPECT_FALSE(records.back().fields[2].empty()) << "a box without a text";
    }
};

TEST_F(ProgramFilesTest, SavesByCtrlSAndByTheMenuTheProgramShownAsAProgramFile)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPanels());
    const std::string byKeys = Folder() + "/Defaults.rkt4";
    const std::string byMenu = Folder() + "/Stored.rkt4";
    {
        E2E_STEP("Ctrl+S with the defaults");
        ASSERT_TRUE(AnswerNextDialog(byKeys, [&] { KeyOverWindow("ctrl+s"); }, "save"));
        EXPECT_EQ("Select Save Location", Dialogs().back().fields.at(0));
        const Bytes expected = ProgramFile(Program::Defaults());
        ASSERT_EQ(477u, expected.size());
        EXPECT_TRUE(WaitForFile(byKeys, expected)) << Describe(ReadBytes(byKeys)) << "\nnot\n" << Describe(expected);
    }
    {
        E2E_STEP("File > Save Program with the peer's program");
        ASSERT_NO_FATAL_FAILURE(GetFromPeer(Program::Varied(2)));
        ASSERT_TRUE(AnswerNextDialog(byMenu, [&] {
            Click(FileTitleX, MenuBarY);
            ASSERT_TRUE(WaitUntil([&] { return Shown(Dump(), {"File", "popupMenu", "ItemControl5"}).has_value(); }))
                << "the File menu did not open";
            Click(MenuItemX, SaveProgramY);
        }, "save"));
        const Bytes expected = ProgramFile(Program::Varied(2));
        EXPECT_TRUE(WaitForFile(byMenu, expected)) << Describe(ReadBytes(byMenu)) << "\nnot\n" << Describe(expected);
    }
    E2E_STEP("no box after a save that worked");
    for (const test::DialogRecord& record : Dialogs()) {
        if (record.kind == "message") {
            EXPECT_EQ("Retrieve Successful", record.fields.at(1));
        }
    }
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(ProgramFilesTest, OpensASavedProgramBackAfterTheValuesChanged)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPanels());
    const Program stored = Program::Varied(2);
    const std::string path = Folder() + "/Kept.rkt4";
    {
        E2E_STEP("get a program and save it");
        ASSERT_NO_FATAL_FAILURE(GetFromPeer(stored));
        ASSERT_TRUE(AnswerNextDialog(path, [&] { KeyOverWindow("ctrl+s"); }, "save"));
        ASSERT_TRUE(WaitForFile(path, ProgramFile(stored))) << Describe(ReadBytes(path));
    }
    {
        E2E_STEP("change the values: the defaults from the peer, then pad 1's note by the keyboard");
        ASSERT_NO_FATAL_FAILURE(GetFromPeer(Program::Defaults()));
        Click(Pad1NoteX, Pad1NoteY);
        Key("End BackSpace BackSpace BackSpace");
        Type("99");
        Key("Tab");
        ASSERT_TRUE(WaitForShown({"pad1", "noteMidiNoteSelector", "textBox"}, "99")) << DumpText();
    }
    {
        E2E_STEP("Ctrl+O the saved file");
        const size_t before = Dialogs().size();
        ASSERT_TRUE(AnswerNextDialog(path, [&] { KeyOverWindow("ctrl+o"); }, "open"));
        EXPECT_EQ("Select Preset File", Dialogs().at(before).fields.at(0));
        ASSERT_NO_FATAL_FAILURE(ExpectPanelsShow(stored));
        EXPECT_EQ(before + 1, Dialogs().size()) << "a box after a file that opened";
    }
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(ProgramFilesTest, RefusesBrokenFilesWithABoxEachAndKeepsThePanels)
{
    // The broken files carry the defaults, so that a value taken from one would show.
    const Bytes whole = ProgramFile(Program::Defaults());
    std::mt19937 random(50);
    Bytes noise(whole.size());
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    // A header the program takes (version 1, this device) before records of random bytes.
    Bytes randomRecords(whole.begin(), whole.begin() + 12);
    randomRecords.insert(randomRecords.end(), noise.begin() + 12, noise.end());
    const struct {
        const char* what;
        Bytes bytes;
    } Broken[] = {
        // Cut inside the fourth record (12 bytes of header, 25 of the channel's, 28 of each pad's):
        // the three before it are whole.
        {"truncated", Bytes(whole.begin(), whole.begin() + 100)},
        {"of version 2", ProgramFile(Program::Defaults(), 2)},
        {"for another device", ProgramFile(Program::Defaults(), 1, 1)},
        {"of random bytes", noise},
        {"of version 1 for this device with random records", randomRecords},
    };

    ASSERT_NO_FATAL_FAILURE(StartWithPanels());
    const Program shown = Program::Varied(2);
    ASSERT_NO_FATAL_FAILURE(GetFromPeer(shown));
    for (const auto& broken : Broken) {
        E2E_STEP(std::string("open a file ") + broken.what);
        const std::string path = Folder() + "/Broken.rkt4";
        ASSERT_NO_FATAL_FAILURE(WriteBytes(path, broken.bytes));
        const size_t before = Dialogs().size();
        ASSERT_TRUE(AnswerNextDialog(path, [&] { KeyOverWindow("ctrl+o"); }, "open"));
        ASSERT_NO_FATAL_FAILURE(ExpectOneMoreErrorBox(before + 1, LoadCaption, LoadRefused));
        // After a paint that came after the box, so that a value taken from the file would show.
        ASSERT_TRUE(Repaint());
        ASSERT_NO_FATAL_FAILURE(ExpectPanelsShow(shown));
    }
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(ProgramFilesTest, AFileTheUserMayNotReadGetsABoxNamingItAndTheCauseAndKeepsThePanels)
{
    // Permission bits stop every user but root; root is stopped by them too in a user namespace that
    // does not map it, where it keeps its files but not its power over them.
    const std::string locked = Folder() + "/Locked.rkt4";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(locked, ProgramFile(Program::Defaults())));
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    if (geteuid() == 0) {
        launcher = {"unshare", "--user"};
        std::vector<std::string> probe = launcher;
        probe.insert(probe.end(), {"cat", locked});
        const Platform::ChildProcessResult tried = Platform::RunChildProcess(probe);
        ASSERT_TRUE(tried.output.empty()) << "root reads the file even in a user namespace";
        if (tried.errors.find("Permission denied") == std::string::npos)
            GTEST_SKIP() << "no user namespace for root here: " << tried.errors;
    }

    ASSERT_NO_FATAL_FAILURE(StartWithPanels());
    const Program shown = Program::Varied(2);
    ASSERT_NO_FATAL_FAILURE(GetFromPeer(shown));
    E2E_STEP("Ctrl+O a file the user may not read");
    const size_t before = Dialogs().size();
    ASSERT_TRUE(AnswerNextDialog(locked, [&] { KeyOverWindow("ctrl+o"); }, "open"));
    ASSERT_NO_FATAL_FAILURE(ExpectOneMoreErrorBox(
        before + 1, LoadCaption, "The program file " + locked + " could not be read: Permission denied."));
    ASSERT_TRUE(Repaint());
    ASSERT_NO_FATAL_FAILURE(ExpectPanelsShow(shown));
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(ProgramFilesTest, ASaveIntoAReadOnlyFolderShowsAnErrorAndLeavesTheOldFileWhole)
{
    // Permission bits stop every user but root; root is stopped by a read-only mount of the folder
    // in a mount namespace of the program's own.
    const std::string folder = Folder() + "/ReadOnly";
    std::filesystem::create_directory(folder);
    const std::string old = folder + "/Old.rkt4";
    const Bytes oldBytes = ProgramFile(Program::Varied(2));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(old, oldBytes));
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    // Writable again at the end, so that the temporary folder can go.
    const struct Restore {
        std::string folder;
        ~Restore() { chmod(folder.c_str(), 0755); }
    } restore{folder};
    if (geteuid() == 0) {
        launcher = {"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                    "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", folder};
        std::vector<std::string> probe = launcher;
        probe.insert(probe.end(), {"touch", folder + "/Probe"});
        const Platform::ChildProcessResult tried = Platform::RunChildProcess(probe);
        ASSERT_FALSE(std::filesystem::exists(folder + "/Probe"))
            << "root can write the folder even in a read-only mount of it: " << tried.errors;
        if (tried.errors.find("Read-only") == std::string::npos)
            GTEST_SKIP() << "no read-only mount for root here (user namespaces not available): " << tried.errors;
    }

    ASSERT_NO_FATAL_FAILURE(StartWithPanels());
    for (const std::string& name : {std::string("Old.rkt4"), std::string("New.rkt4")}) {
        E2E_STEP("Ctrl+S into the read-only folder as " + name);
        const size_t before = Dialogs().size();
        ASSERT_TRUE(AnswerNextDialog(folder + "/" + name, [&] { KeyOverWindow("ctrl+s"); }, "save"));
        ASSERT_NO_FATAL_FAILURE(ExpectOneMoreErrorBox(before + 1, SaveCaption));
        EXPECT_EQ(Describe(oldBytes), Describe(ReadBytes(old))) << "the old file changed";
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"Old.rkt4"}, names) << "the folder changed";
    }
    EXPECT_EQ(0, CloseEditor());
}

} // namespace
} // namespace VQ::e2e::files
