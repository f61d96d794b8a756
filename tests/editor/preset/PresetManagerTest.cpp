// The program manager against the engine: the saved bytes, loads that apply all values or none, the
// load notifications, the load messages and the settings value of the last folder.
#include "editor/preset/PresetManager.h"

#include "editor/preset/PresetFile.h"
#include "tests/devicecontrol/generatedcode/engine/EngineTestSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/storage/Holder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

namespace fs = std::filesystem;
using String = StringT<char16_t, char>;
using Program = std::vector<Bytes>;

// The one text given to each load message below; the box must show exactly this text.
constexpr const char16_t* English = u"Program file is not compatible with this version of the program editor";

// A 32-bit word, low byte first: Le(28) gives {0x1C, 0, 0, 0}, the form every word of the file
// takes in the expected bytes.
Bytes Le(uint32_t word)
{
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

// Concatenates the parts in order, to build expected files and appended records word by word.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Receives the manager's load notifications, in order.
class LoadListener : public LNotificationClient {
public:
    // Logs the notification id, followed by the load result when the payload is load data, or by "
    // ?" for any other payload. A failed post-load thus logs "NID_PRESETFILE_POST_LOAD -3", and an
    // unexpected payload cannot pass unnoticed.
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        const auto data = RCPtrDynamicCast<LPresetFileLoadNotificationData>(notification->GetPayload());
        received.push_back(String(notification->GetID()).ToUTF8().GetString() +
                           (data ? " " + std::to_string(data->GetResult()) : std::string()) +
                           (notification->GetPayload() && !data ? " ?" : ""));
    }
    std::vector<std::string> received;
};

class PresetManagerTest : public ::testing::Test, public EngineFixtureBase {
protected:
    // A fresh engine and manager for each test, with the listener subscribed to both load
    // notifications before anything runs, so no announcement is missed.
    void SetUp() override
    {
        MakeEngine();
        manager = LPresetManager::Create();
        loads = RCPtr<LoadListener>(new LoadListener());
        loads->Register(manager, u"NID_PRESETFILE_PRE_LOAD", 0);
        loads->Register(manager, u"NID_PRESETFILE_POST_LOAD", 0);
    }
    void TearDown() override
    {
        loads->UnregisterAll();
        manager->UnregisterAll();
    }

    String PathOf(const std::string& name) const { return String((folder.Path() + "/" + name).c_str()); }

    Bytes ReadFile(const std::string& name) const
    {
        std::ifstream stream(folder.Path() + "/" + name, std::ios::binary);
        // Reads the whole file as raw bytes; a file that cannot be opened gives an empty result.
        return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream stream(folder.Path() + "/" + name, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    size_t FolderEntries() const
    {
        // Counts every entry, file or folder, so a save that left a temporary or second file
        // behind shows up as more entries than expected.
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()));
    }

    Program Values() const
    {
        // Collects the values of ids 0 to 16 (channel, pads 1-8, knobs 9-16) as bytes in id order,
        // so comparing two programs checks every value at once.
        Array<ParamValue> values;
        EXPECT_EQ(engine->GetParamValues(ParamRange{0, 17}, values, -1), S_OK);
        Program program;
        for (uint32_t i = 0; i < values.GetCount(); ++i)
            program.push_back(BytesOf(values.GetAt(i).value));
        return program;
    }
    // Every value differs from the default program's.
    Program SetOtherProgram()
    {
        // The default program is channel 0, pads {36+i, i, i, 0} and knobs {i, 0, 127}. Here the
        // channel is 9, each pad starts at 60+i and each knob's second byte is 5, so a load that
        // skipped any single value would be caught.
        EXPECT_EQ(engine->SetParamValue(ParamDescriptor(0), Blob({9})), S_OK);
        for (uint8_t i = 0; i < 8; ++i) {
            EXPECT_EQ(engine->SetParamValue(ParamDescriptor(1 + i), Blob({uint8_t(60 + i), 9, 9, 1})), S_OK);
            EXPECT_EQ(engine->SetParamValue(ParamDescriptor(9 + i), Blob({uint8_t(20 + i), 5, 100})), S_OK);
        }
        return Values();
    }

    TemporaryFolder folder;
    RCPtr<LPresetManager> manager;
    RCPtr<LoadListener> loads;
};

TEST_F(PresetManagerTest, TheDefaultProgramIsSavedAsItsExact477Bytes)
{
    ASSERT_EQ(manager->SavePresetFile(PathOf("default.rkt4")), S_OK);
    const Bytes file = ReadFile("default.rkt4");
    // 12 header bytes, one channel record of 25, eight pad records of 28 and eight knob records of
    // 27: 12 + 25 + 224 + 216 = 477.
    ASSERT_EQ(file.size(), 477u);

    // Header: version 1, then two device words of 0.
    Bytes expected = Join({Le(1), Le(0), Le(0)});
    // Each record holds its total size (24 + value length), a reserved 0, the id, a second size of
    // 12 + value length, the words 1 and 14, and then the value. For the channel that is 25 = 24 +
    // 1 and 13 = 12 + 1.
    expected = Join({expected, Le(25), Le(0), Le(0), Le(13), Le(1), Le(14), {0}});
    for (uint32_t pad = 0; pad < 8; ++pad)
        expected = Join({expected, Le(28), Le(0), Le(1 + pad), Le(16), Le(1), Le(14),
                         {uint8_t(36 + pad), uint8_t(pad), uint8_t(pad), 0}});
    for (uint32_t knob = 0; knob < 8; ++knob)
        expected = Join({expected, Le(27), Le(0), Le(9 + knob), Le(15), Le(1), Le(14), {uint8_t(knob), 0, 127}});
    EXPECT_EQ(file, expected);
    // The landmarks as a reader of the format sees them.
    EXPECT_EQ(Bytes(file.begin() + 37, file.begin() + 37 + 28),
              (Bytes{0x1C, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0, 0x0E, 0, 0, 0, 0x24, 0, 0, 0}));
    // Offset 450 = 477 - 27 is the last knob record, id 0x10 = 16, whose value {7, 0, 127} ends
    // the file.
    EXPECT_EQ(Bytes(file.begin() + 450, file.end()),
              (Bytes{0x1B, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x0F, 0, 0, 0, 1, 0, 0, 0, 0x0E, 0, 0, 0, 7, 0, 0x7F}));
}

TEST_F(PresetManagerTest, ASavedProgramLoadsBackWithEveryValueAndReplacesAnotherProgram)
{
    const Program saved = SetOtherProgram();
    ASSERT_EQ(manager->SavePresetFile(PathOf("mine.rkt4")), S_OK);
    // A load returns 0 on success, the same result a read gives for a good file.
    EXPECT_EQ(manager->LoadPresetFile(PathOf("mine.rkt4")), 0);
    EXPECT_EQ(Values(), saved);

    // Two values are changed after the save, and the second load must put both back, so loading
    // replaces the whole program.
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(3), Blob({1, 1, 1, 1})), S_OK);
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(16), Blob({1, 1, 1})), S_OK);
    EXPECT_EQ(manager->LoadPresetFile(PathOf("mine.rkt4")), 0);
    EXPECT_EQ(Values(), saved);
    // Only the saved file remains: neither saving nor loading leaves another file in the folder.
    EXPECT_EQ(FolderEntries(), 1u);
}

TEST_F(PresetManagerTest, AValueOfAnotherLengthNeverGetsInSoEverySaveLoadsBack)
{
    const Program before = SetOtherProgram();
    // The engine refuses values of the wrong length and keeps the program as it was. The save
    // below therefore holds only model-length values and is the full 477 bytes.
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(0), Blob({1, 2})), E_INVALIDARG);
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(5), Blob({1, 2, 3})), E_INVALIDARG);
    EXPECT_EQ(Values(), before);

    ASSERT_EQ(manager->SavePresetFile(PathOf("mine.rkt4")), S_OK);
    EXPECT_EQ(ReadFile("mine.rkt4").size(), 477u);
    // Changed so the load has a value to restore.
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(0), Blob({3})), S_OK);
    EXPECT_EQ(manager->LoadPresetFile(PathOf("mine.rkt4")), 0);
    EXPECT_EQ(Values(), before);
}

TEST_F(PresetManagerTest, ARejectedFileGivesItsResultAndChangesNoValue)
{
    ASSERT_EQ(manager->SavePresetFile(PathOf("default.rkt4")), S_OK);
    const Bytes good = ReadFile("default.rkt4");
    // A copy of the good file with one little-endian word overwritten at a byte offset in the
    // layout checked by the first test.
    const auto with = [&](size_t offset, uint32_t word) {
        Bytes file = good;
        const Bytes bytes = Le(word);
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        return file;
    };
    // The good file's first size bytes only.
    const auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    // A well-formed record of an id outside the model, big enough to pass the limit of a program file.
    Bytes huge = good;
    Bytes big(PresetFile::MaxFileSize, 0x11);
    // A record of id 100 whose value alone is MaxFileSize bytes. Every size word in it is
    // consistent, so only the file-size limit can reject the file.
    huge = Join({huge, Le(24 + PresetFile::MaxFileSize), Le(0), Le(100), Le(12 + PresetFile::MaxFileSize), Le(1),
                 Le(14), big});

    // Results: -1 for version 0, -2 for version 2, -4 for a non-zero device word, and -3 for
    // anything corrupt or unreadable.
    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
    };
    // Records start at 12, 37 and 65 = 37 + 28, so 65 + 4 is the third record's reserved word. 37
    // + 12 is the first pad's inner size, set to 15 = 12 + 3, and 12 + 20 is the channel record's
    // type word.
    const Case cases[] = {
        {"version 0", with(0, 0), -1},
        {"version 2", with(0, 2), -2},
        {"device word A 1 with version 2", with(4, 1), -4},
        {"device word B 1", with(8, 1), -4},
        {"a header of 8 bytes", cut(8), -3},
        {"a header and no record", cut(12), -3},
        {"a record size below 4", with(12, 3), -3},
        {"a record size beyond the file", with(12, 1000), -3},
        {"the third record's reserved word 1", with(65 + 4, 1), -3},
        {"a last record cut short", cut(476), -3},
        {"a pad value of three bytes", with(37 + 12, 15), -3},
        {"a channel value as a number", with(12 + 20, Variant::TypeUInt8), -3},
        {"a file of more than a mebibyte", huge, -3},
        {"a newer file of more than a mebibyte", [&] {
             // Version 2 on the huge file gives -2 rather than -3, and device word 1 below gives
             // -4, so version and device are judged before the size limit.
             Bytes file = huge;
             file[0] = 2;
             return file;
         }(),
         -2},
        {"another device's file of more than a mebibyte", [&] {
             Bytes file = huge;
             file[4] = 1;
             return file;
         }(),
         -4},
    };
    // Set once before the cases, so each rejected file can be shown to leave this differing
    // program untouched.
    const Program before = SetOtherProgram();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        WriteFile("case.rkt4", each.file);
        EXPECT_EQ(manager->ReadPresetFile(PathOf("case.rkt4")), each.result);
        EXPECT_EQ(Values(), before);
    }
    // A missing path and a folder give -3, the same result as a corrupt file.
    EXPECT_EQ(manager->ReadPresetFile(PathOf("missing.rkt4")), -3);
    EXPECT_EQ(manager->ReadPresetFile(String(folder.Path().c_str())), -3) << "a folder";
    EXPECT_EQ(Values(), before);
}

// The system's error comes back for a file it would not give; a file that was read has none.
TEST_F(PresetManagerTest, AFileThatCannotBeReadGivesTheSystemsErrorAndAFileThatWasReadNone)
{
    ASSERT_EQ(manager->SavePresetFile(PathOf("good.rkt4")), S_OK);
    WriteFile("short.rkt4", {1, 0, 0, 0});
    fs::create_directory(folder.Path() + "/folder.rkt4");
    struct Case {
        std::string name;
        int32_t result;
        int error;
    };
    // short.rkt4 opens and is read but holds only a version word, so it is corrupt with no system
    // error. good.rkt4/inner.rkt4 treats a file as a folder, giving ENOTDIR.
    const Case cases[] = {
        {"missing.rkt4", -3, ENOENT},
        {"folder.rkt4", -3, EISDIR},
        {"good.rkt4/inner.rkt4", -3, ENOTDIR},
        {"short.rkt4", -3, 0},
        {"good.rkt4", 0, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Set to -1 before each call so the check proves the call writes the error, 0 included.
        int error = -1;
        EXPECT_EQ(manager->ReadPresetFile(PathOf(each.name), &error), each.result);
        EXPECT_EQ(error, each.error);
        error = -1;
        // A load must report the same result and error as a read of the same path.
        EXPECT_EQ(manager->LoadPresetFile(PathOf(each.name), &error), each.result);
        EXPECT_EQ(error, each.error);
    }
}

TEST_F(PresetManagerTest, ALoadIsAnnouncedBeforeAndItsResultAfter)
{
    ASSERT_EQ(manager->SavePresetFile(PathOf("default.rkt4")), S_OK);
    EXPECT_EQ(manager->LoadPresetFile(PathOf("default.rkt4")), 0);
    EXPECT_EQ(manager->LoadPresetFile(PathOf("missing.rkt4")), -3);
    EXPECT_EQ(manager->ReadPresetFile(PathOf("default.rkt4")), 0) << "reading alone announces nothing";
    // The failed load is still announced before and after, with its -3 carried in the post-load
    // payload; the read adds nothing.
    EXPECT_EQ(loads->received, (std::vector<std::string>{"NID_PRESETFILE_PRE_LOAD", "NID_PRESETFILE_POST_LOAD 0",
                                                         "NID_PRESETFILE_PRE_LOAD", "NID_PRESETFILE_POST_LOAD -3"}));
}

TEST_F(PresetManagerTest, AFailedSaveKeepsTheFileThereAndLeavesNoOtherFile)
{
    WriteFile("kept.rkt4", {1, 2, 3});
    // Without an engine there is nothing to save from, and the file already at the path must
    // survive unchanged.
    application.engine = nullptr;
    EXPECT_EQ(manager->SavePresetFile(PathOf("kept.rkt4")), E_FAIL) << "no engine";
    application.engine = engine;
    // A path inside a folder that does not exist and a path that is itself a folder both fail.
    EXPECT_EQ(manager->SavePresetFile(PathOf("no such folder/new.rkt4")), E_FAIL);
    EXPECT_EQ(manager->SavePresetFile(String(folder.Path().c_str())), E_FAIL) << "a folder";

    EXPECT_EQ(ReadFile("kept.rkt4"), (Bytes{1, 2, 3}));
    // Still only kept.rkt4: no failed save leaves a partial or temporary file behind.
    EXPECT_EQ(FolderEntries(), 1u);
}

// A table without the message's text shows no box, whatever the caption.
TEST_F(PresetManagerTest, EachLoadMessageShowsItsOwnTextUnderTheLoadCaptionWithTheErrorIconOrNoBoxWithoutIt)
{
    struct Case {
        void (LPresetManager::*show)();
        const char16_t* textId;
    };
    const Case cases[] = {
        {&LPresetManager::ShowOlderFileMessage, u"SETTINGS_FILE_LOAD_OLDER_MESSAGE"},
        {&LPresetManager::ShowNewerFileMessage, u"SETTINGS_FILE_LOAD_NEWER_MESSAGE"},
        {&LPresetManager::ShowCorruptFileMessage, u"SETTINGS_FILE_LOAD_CORRUPT_MESSAGE"},
        {&LPresetManager::ShowWrongDeviceMessage, u"SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE"},
        {&LPresetManager::ShowTranslationFailureMessage, u"SETTINGS_FILE_TRANSLATION_FAILURE_MESSAGE"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(String(each.textId).ToUTF8().GetString());
        // Reset on each round so only the caption is known and a text set for an earlier message
        // cannot satisfy this one.
        application.strings = {{u"SETTINGS_FILE_LOAD_CAPTION", u"Preset File Load"}};
        application.messageBoxes.clear();
        (manager.Get()->*each.show)();
        EXPECT_TRUE(application.messageBoxes.empty()) << "a box without its text";

        // Only the id under test has a text, so a message showing another id's text shows none.
        application.strings[each.textId] = English;
        (manager.Get()->*each.show)();
        ASSERT_EQ(application.messageBoxes.size(), 1u);
        EXPECT_EQ(application.messageBoxes[0].caption, "Preset File Load");
        EXPECT_EQ(application.messageBoxes[0].text, String(English).ToUTF8().GetString());
        // Style 16 is the error-icon style that the test requires of every load message box.
        EXPECT_EQ(application.messageBoxes[0].style, 16u);
    }
}

TEST_F(PresetManagerTest, TheUnreadableFileBoxNamesTheFileAndTheSystemsCauseOrIsNotShownWithoutItsText)
{
    application.strings = {{u"SETTINGS_FILE_LOAD_CAPTION", u"Preset File Load"}};
    // The path has a non-ASCII letter and a percent sign. The % must reach the box as text and not
    // act as a format directive.
    manager->ShowUnreadableFileMessage(u"/home/j\u00FCrgen/50% off.rkt4", EISDIR);
    EXPECT_TRUE(application.messageBoxes.empty()) << "a box without its text";

    application.strings[u"SETTINGS_FILE_LOAD_UNREADABLE_MESSAGE"] = u"The program file %s could not be read: %s.";
    manager->ShowUnreadableFileMessage(u"/home/j\u00FCrgen/50% off.rkt4", EISDIR);
    ASSERT_EQ(application.messageBoxes.size(), 1u);
    EXPECT_EQ(application.messageBoxes[0].caption, "Preset File Load");
    // The path fills the first %s unchanged, with ü as the UTF-8 bytes C3 BC, and EISDIR fills the
    // second %s with the system's text for that error.
    EXPECT_EQ(application.messageBoxes[0].text,
              "The program file /home/j\xC3\xBCrgen/50% off.rkt4 could not be read: Is a directory.");
    EXPECT_EQ(application.messageBoxes[0].style, 16u);
}

TEST_F(PresetManagerTest, TheApplicationsLoadRequestLoadsTheWrappedFile)
{
    using WrappedText = LWrapperStringable<String, &StringToString, LRefCountedObject>;
    const Program saved = SetOtherProgram();
    ASSERT_EQ(manager->SavePresetFile(PathOf("mine.rkt4")), S_OK);
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(0), Blob({3})), S_OK);

    // The path arrives wrapped as a string object in the notification's payload, and the manager
    // loads it.
    application.center->Send(
        LNotification::Create(u"NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS", WrappedText::Create(PathOf("mine.rkt4"))));
    EXPECT_EQ(Values(), saved);
    // A request with no payload; the log below shows it caused no second load.
    application.center->Send(LNotification::Create(u"NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS"));
    EXPECT_EQ(loads->received, (std::vector<std::string>{"NID_PRESETFILE_PRE_LOAD", "NID_PRESETFILE_POST_LOAD 0"}))
        << "a request without a path loads nothing";
}

TEST_F(PresetManagerTest, CreateThrowsWithoutTheApplicationsCentre)
{
    // Creating the manager needs the application's notification centre; without it, Create throws.
    application.center = nullptr;
    EXPECT_THROW(LPresetManager::Create(), Exception<FailedResultException>);
}

TEST_F(PresetManagerTest, TheSaveFolderGoesIntoTheUserSettingsFile)
{
    // Without a store there is nowhere to write, and nothing fails.
    manager->SaveLastFolderPath(LFileDialog::Create(u"/nowhere"));

    // A real settings store loaded from the settings library folder, with a user settings file
    // opened in the temporary folder and handed to the application.
    const RCPtr<LIniFileManager> store = LIniFileManager::Create();
    ASSERT_EQ(store->Load(String(TestPath("SETTINGS_LIBRARY_FOLDER").c_str())), S_OK);
    int32_t handle = 0;
    ASSERT_EQ(store->OpenIniFile(PathOf("UserSettings.ini"), u"1_0_0", u"RKT4 Editor", handle), S_OK);
    application.settingsStore = store;
    application.settingsFileHandle = handle;

    manager->SaveLastFolderPath(LFileDialog::Create(u"/home/j\u00FCrgen/Programme"));
    String stored;
    ASSERT_EQ(store->GetIniValueStr(handle, u"PresetLastFolderPath", u"<none>", stored), S_OK);
    EXPECT_TRUE(stored == u"/home/j\u00FCrgen/Programme") << stored.ToUTF8().GetString();
    EXPECT_EQ(store->CloseIniFile(handle, 0), S_OK);
    application.settingsStore = nullptr;
}

} // namespace
} // namespace VQ::test
