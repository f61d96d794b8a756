// The program's two string-table documents, read from the embedded resources as the program reads
// them: every text the program looks up is there, word for word, in the language it falls back to.
#include "vqframework/control/HotKeyMap.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/system/ProgramResources.h"

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <string>

namespace VQ {
namespace {

using String = LControlFactory::String;

// Converts a framework string to a UTF-8 std::string, so the checks below can compare it with
// plain char literals and gtest prints any mismatch as readable text.
std::string Utf8(const String& text)
{
    return text.ToUTF8().GetString();
}

// The two "::" names select the embedded application and framework documents. EXPECT_EQ is used
// rather than ASSERT_EQ because gtest's ASSERT macros can only be used in functions returning
// void. On a failed load the factory is still returned, and each lookup that follows then fails on
// its own.
RCPtr<LControlFactory> LoadEmbeddedStrings(int32_t language)
{
    // The constructor's name here is not the name the tests expect back from GetApplicationName,
    // so that name has to come from the loaded documents.
    RCPtr<LControlFactory> factory(new LControlFactory(String(u"Application")));
    EXPECT_EQ(S_OK, factory->LoadStringTables(String(u"::APP_STRINGS"), String(u"::FRAMEWORK_STRINGS"), language));
    return factory;
}

// One expected lookup: the string table's id, the entry id inside it, and the exact UTF-8 text.
// All three point at static literals, so the arrays of these can be constexpr.
struct ExpectedText {
    const char16_t* table;
    const char16_t* id;
    const char* text;
};

// The texts the program and the framework look up, with their spelling as the program shows it.
constexpr ExpectedText ApplicationTexts[] = {
    {u"|PresetEditor", u"SETTINGS_FILE_LOAD_CAPTION", "Preset File Load"},
    {u"|PresetEditor", u"SETTINGS_FILE_LOAD_OLDER_MESSAGE",
     "Program file is not compatible with this version of the program editor"},
    {u"|PresetEditor", u"SETTINGS_FILE_LOAD_NEWER_MESSAGE",
     "Program file is not compatible with this version of the program editor"},
    {u"|PresetEditor", u"SETTINGS_FILE_LOAD_CORRUPT_MESSAGE",
     "Program file is not compatible with this version of the program editor"},
    {u"|PresetEditor", u"SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE",
     "Program file is not compatible with this version of the program editor"},
    {u"|PresetEditor", u"SETTINGS_FILE_TRANSLATION_FAILURE_MESSAGE",
     "Program file is not compatible with this version of the program editor"},
    {u"|PresetEditor", u"SETTINGS_FILE_LOAD_UNREADABLE_MESSAGE", "The program file %s could not be read: %s."},
    {u"|PresetEditor", u"SETTINGS_FILE_SAVE_CAPTION", "Preset File Save"},
    {u"|PresetEditor", u"SETTINGS_FILE_SAVE_FAILED_MESSAGE",
     "The program file could not be saved. Check that the folder exists and is writable, and try again."},
    {u"|PresetEditor", u"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_1", "RKT4 Editor (*."},
    {u"|PresetEditor", u"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_2", "|All Files (*.*)|*.*"},
    {u"|PresetEditor", u"LOAD_PRESET_DIALOG_TITLE", "Select Preset File"},
    {u"|PresetEditor", u"SAVE_PRESET_DIALOG_TITLE", "Select Save Location"},
    {u"|PresetEditor", u"LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", "Retrieve Program Error"},
    {u"|PresetEditor", u"LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
     "Error retrieving program from device.  Connect controller and try again."},
    {u"|PresetEditor", u"LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", "Retrieve Successful"},
    {u"|PresetEditor", u"LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT", "The program has been successfully retrieved."},
    {u"|PresetEditor", u"LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", "Send Preset Error"},
    {u"|PresetEditor", u"LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
     "Error connecting to device. Verify your Tuvex RKT4 is connected to the computer and try again."},
    {u"|PresetEditor", u"LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", "Send Success"},
    {u"|PresetEditor", u"LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT", "Preset has been sent successfully to the device."},
    {u"|PresetEditor", u"GL_ERROR_CAPTION", "OpenGL Error"},
    {u"|PresetEditor", u"GL_ERROR_MESSAGE_GET_PROC_ADDRESS",
     "wglGetProcAddress(\\\"wglGetExtensionsStringARB\\\") failed with error %d: %s."},
    {u"|PresetEditor", u"GL_ERROR_MESSAGE_MAKE_CONTEXT_CURRENT", "wglMakeCurrent failed with error %d: %s."},
    {u"|PresetEditor", u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT", "SetPixelFormat failed."},
    {u"|PresetEditor", u"GL_ERROR_MESSAGE_CREATE_CONTEXT", "wglCreateContext failed."},
    {u"|PresetEditor", u"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT", "ChoosePixelFormat failed."},
    {u"|PresetEditor", u"GL_ERROR_MESSAGE_LOAD_LIBRARIES", "The OpenGL libraries could not be loaded:"},
    {u"|PresetEditor", u"GL_ERROR_UPDATE_DRIVER",
     "Updating your video card driver, with the latest driver from the manufacturer of your video card, may "
     "solve this issue."},
    {u"PresetEditor|mainControl", u"LABEL", "RKT4 Editor"},
    {u"PresetEditor|mainControl", u"HARDWARE_CONFIG_ERROR_TITLE", "Controller Error"},
    {u"PresetEditor|mainControl", u"HARDWARE_CONFIG_ERROR_MESSAGE",
     "The list of connected controllers could not be read. RKT4 Editor will now close."},
    {u"PresetEditor|dialogAbout", u"LABEL", "About Tuvex RKT4 Editor"},
    {u"PresetEditor.DialogAbout|labelProduct", u"LABEL", "RKT4 Editor"},
    {u"Framework.PopupMenu|templateItem", u"LABEL", "Context Menu"},
    {u"PresetEditor.MainControl|mainMenu", u"MENU_LABEL.00", "File"},
    {u"PresetEditor.MainControl|mainMenu", u"MENU_LABEL.01", "Help"},
    {u"PresetEditor.MainControl|mainMenu", u"CONTEXT_MENU0.00.MENU_FILE_SEND_PRESET_TO_DEVICE.",
     "Send Program | Send this program to the controller."},
    {u"PresetEditor.MainControl|mainMenu", u"CONTEXT_MENU0.01.MENU_FILE_GET_PRESET_TO_DEVICE.",
     "Get Program | Get Program from the controller"},
    {u"PresetEditor.MainControl|mainMenu", u"CONTEXT_MENU1.00.NID_MENU_HELP_ABOUT_REQ",
     "About RKT4 Editor | About RKT4 Editor"},
    {u"PresetEditor.ProgramBankPanel|program1Label", u"LABEL", "PROGRAM 1"},
    {u"PresetEditor.ProgramBankPanel|program2Label", u"LABEL", "PROGRAM 2"},
    {u"PresetEditor.ProgramBankPanel|program3Label", u"LABEL", "PROGRAM 3"},
    {u"PresetEditor.ProgramBankPanel|program4Label", u"LABEL", "PROGRAM 4"},
    {u"PresetEditor.ProgramBankPanel|getProgram1", u"TOOLTIP", "Get program 1 from the controller"},
    {u"PresetEditor.ProgramBankPanel|sendProgram4", u"TOOLTIP", "Send this program to program 4 of the controller"},
    {u"PresetEditor.ProgramBankPanel|sendToRam", u"LABEL", "SEND TO RAM"},
    {u"PresetEditor.Pad|ccLabel", u"LABEL", "CC"},
    {u"PresetEditor.Pad|noteLabel", u"LABEL", "Note"},
    {u"PresetEditor.Pad|programChangeLabel", u"LABEL", "PC"},
    {u"PresetEditor.Pad|ccTypeComboBox", u"ITEM.00", "Momentary"},
    {u"PresetEditor.Pad|ccTypeComboBox", u"ITEM.01", "Toggle"},
    {u"PresetEditor.Knob|knobNameLabel", u"LABEL", "K%d"},
    {u"PresetEditor.Knob|ccLabel", u"LABEL", "CC"},
    {u"PresetEditor.Knob|minLabel", u"LABEL", "LO"},
    {u"PresetEditor.Knob|maxLabel", u"LABEL", "HI"},
    {u"PresetEditor.MidiChannel|midiChannelLabel", u"LABEL", "MIDI CHANNEL"},
    {u"PresetEditor.MidiChannel|midiChannelComboBox", u"ITEM.00", "Channel 1"},
    {u"PresetEditor.MidiChannel|midiChannelComboBox", u"ITEM.09", "Channel 10"},
    {u"PresetEditor.MidiChannel|midiChannelComboBox", u"ITEM.15", "Channel 16"},
};

// A missing table hits ASSERT_TRUE, which returns from this helper and skips the remaining entries
// of the span. A missing or different text only records a failure and the loop goes on.
void ExpectTexts(const LControlFactory& factory, std::span<const ExpectedText> texts)
{
    for (const ExpectedText& expected : texts) {
        const RCPtr<LStringTable> table = factory.GetStringTable(String(expected.table));
        ASSERT_TRUE(table) << Utf8(String(expected.table));
        String text;
        // If GetString finds nothing, text stays default-constructed, so the comparison on the
        // next line fails as well. That gives two messages for one missing entry.
        EXPECT_TRUE(table->GetString(expected.id, text)) << Utf8(String(expected.id));
        // The table and the entry id are streamed after the comparison, so a failure names the
        // exact entry out of the sixty-odd in the list.
        EXPECT_EQ(expected.text, Utf8(text)) << Utf8(String(expected.table)) << " " << Utf8(String(expected.id));
    }
}

TEST(StringTablesTest, ApplicationTextsReadWordForWord)
{
    // The same language id as the other embedded-document tests. The expected texts are read in
    // that language with no fallback involved.
    const RCPtr<LControlFactory> factory = LoadEmbeddedStrings(0x0409);
    EXPECT_EQ("PresetEditor", Utf8(factory->GetApplicationName()));
    ExpectTexts(*factory, ApplicationTexts);
    // The tooltip has a table of its own and no text of its own.
    const RCPtr<LStringTable> toolTip = factory->GetStringTable(String(u"PresetEditor|toolTip"));
    ASSERT_TRUE(toolTip);
    // The table must exist, but GetCount must be zero: an empty table is expected, not an absent
    // one.
    EXPECT_EQ(0u, toolTip->GetCount());
    // The menu bar explains itself by its titles: no tooltip over its empty part.
    const RCPtr<LStringTable> menuBar = factory->GetStringTable(String(u"PresetEditor.MainControl|mainMenu"));
    ASSERT_TRUE(menuBar);
    // HasString only asks whether the id is present, so any TOOLTIP entry fails here, even an
    // empty one.
    EXPECT_FALSE(menuBar->HasString(u"TOOLTIP"));
}

// The labels show the entries by their place in id order, so a table may hold nothing else.
TEST(StringTablesTest, NoteSelectorTablesHoldOnlyTheNumberedNames)
{
    // GetStrings returns the entries in id order. Comparing the whole vector checks the count and
    // the order at once, so one extra or misnumbered entry in any of these tables fails the case.
    const RCPtr<LControlFactory> factory = LoadEmbeddedStrings(0x0409);
    const struct {
        const char16_t* table;
        std::vector<std::string> texts;
    } cases[] = {
        {u"PresetEditor.MidiNoteSelector|noteNameLabel",
         {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
        {u"PresetEditor.MidiNoteSelector|octaveNameLabel", {"-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {u"PresetEditor.Pad|ccTypeComboBox", {"Momentary", "Toggle"}},
    };
    for (const auto& c : cases) {
        // ccTypeComboBox is also checked entry by entry in ApplicationTexts. Here the check is
        // that ITEM.00 and ITEM.01 are its only entries.
        const RCPtr<LStringTable> table = factory->GetStringTable(String(c.table));
        ASSERT_TRUE(table);
        LStringTable::Entries entries;
        ASSERT_EQ(S_OK, table->GetStrings(entries));
        std::vector<std::string> texts;
        // The ids are ignored: only the order of the texts matters to the labels.
        for (const auto& [id, text] : entries)
            texts.push_back(Utf8(text));
        EXPECT_EQ(c.texts, texts) << Utf8(String(c.table));
    }
}

TEST(StringTablesTest, HotKeysBindTheEditAndFileCommands)
{
    const RCPtr<LControlFactory> factory = LoadEmbeddedStrings(0x0409);
    // Both hot-key maps are loaded from the one application table. Each Load call selects the
    // entries by the prefix it is given.
    const RCPtr<LStringTable> table = factory->GetApplicationStringTable();
    ASSERT_TRUE(table);
    HotKeyMap windows;
    ASSERT_EQ(S_OK, windows.Load(table.Get(), String(u"GHK_WIN")));
    HotKeyMap global;
    ASSERT_EQ(S_OK, global.Load(table.Get(), String(u"GHK")));
    // The cases hold references to the two local maps, which outlive the loop that reads them.
    const struct {
        const HotKeyMap& map;
        const char16_t* key;
        const char* command;
    } cases[] = {
        {windows, u"Ctrl+VKEY_C", "NID_EDIT_COPY_REQ"},
        {windows, u"Ctrl+VKEY_X", "NID_EDIT_CUT_REQ"},
        {windows, u"Ctrl+VKEY_V", "NID_EDIT_PASTE_REQ"},
        {windows, u"Ctrl+VKEY_O", "NID_MENU_FILE_LOAD_PRESET_FROM_FILE"},
        {windows, u"Ctrl+VKEY_S", "NID_MENU_FILE_SAVE_PRESET_TO_FILE"},
        {global, u"VKEY_DELETE", "NID_EDIT_DELETE_REQ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.command, Utf8(c.map.GetCommand(KeyCode::Parse(c.key)))) << Utf8(String(c.key));
    // "GHK." does not take the "GHK_WIN." entries.
    EXPECT_TRUE(global.GetCommand(KeyCode::Parse(u"Ctrl+VKEY_C")).IsEmpty());
}

// Separators are written as "-". One vector then shows both the labels and where the separators
// fall, in item order.
std::vector<std::string> Labels(const RCPtr<LMenuDescriptor>& menu)
{
    std::vector<std::string> labels;
    for (uint32_t i = 0; i < menu->GetItemCount(); ++i) {
        const RCPtr<LMenuItemDescriptor>& item = menu->GetItem(i);
        labels.push_back(item->IsSeparator() ? "-" : Utf8(item->GetLabel()));
    }
    return labels;
}

// Entries out of turn would silently drop out of the menus.
TEST(StringTablesTest, MainMenuEntriesBuildBothMenus)
{
    const RCPtr<LControlFactory> factory = LoadEmbeddedStrings(0x0409);
    const RCPtr<LStringTable> table = factory->GetStringTable(String(u"PresetEditor.MainControl|mainMenu"));
    ASSERT_TRUE(table);
    // Takes the entries whose id starts with prefix and strips that prefix, so CreateFromStrings
    // sees ids relative to one menu. For example, with prefix "CONTEXT_MENU0." (14 characters),
    // "CONTEXT_MENU0.00.MENU_FILE_SEND_PRESET_TO_DEVICE." becomes
    // "00.MENU_FILE_SEND_PRESET_TO_DEVICE.". EXPECT_EQ is used because the lambda returns a value.
    const auto menu = [&](std::u16string_view prefix) {
        LStringTable::Entries entries;
        EXPECT_EQ(S_OK, table->GetStringTableEntries(prefix, entries));
        for (auto& [id, text] : entries)
            id = String(std::u16string(id.View().substr(prefix.size())).c_str());
        return LMenuDescriptor::CreateFromStrings(entries);
    };
    const RCPtr<LMenuDescriptor> file = menu(u"CONTEXT_MENU0.");
    ASSERT_TRUE(file);
    // The text is split at "|" and both halves keep their spaces. "Send Program | Send this
    // program to the controller." gives the label "Send Program " and the help text " Send this
    // program to the controller.". The two "-" items count as items, so Exit sits at index 6.
    EXPECT_EQ((std::vector<std::string>{"Send Program ", "Get Program ", "-", "Open Program ", "Save Program ", "-",
                                        "Exit"}),
              Labels(file));
    // The first two items carry submenus. Send has RAM followed by four programs; Get has only the
    // four programs.
    EXPECT_EQ((std::vector<std::string>{"RAM", "Program 1", "Program 2", "Program 3", "Program 4"}),
              Labels(RCPtr<LMenuDescriptor>(file->GetItem(0).Get())));
    EXPECT_EQ((std::vector<std::string>{"Program 1", "Program 2", "Program 3", "Program 4"}),
              Labels(RCPtr<LMenuDescriptor>(file->GetItem(1).Get())));
    // Send's item 0 is RAM with PRESET0, so Send's program N sits at index N. Get has no RAM
    // entry, so its index 3 is "Program 4" with PRESET4.
    EXPECT_EQ("NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", Utf8(file->GetItem(0)->GetItem(0)->GetCommandId()));
    EXPECT_EQ("NID_MENU_FILE_GET_PRESET4_TO_DEVICE", Utf8(file->GetItem(1)->GetItem(3)->GetCommandId()));
    EXPECT_EQ("NID_MENU_FILE_EXIT_REQ", Utf8(file->GetItem(6)->GetCommandId()));
    // Exit's help text reads differently from its label "Exit".
    EXPECT_EQ("Exit RKT4 Editor", Utf8(file->GetItem(6)->GetHelpText()));
    EXPECT_EQ(" Send this program to the controller.", Utf8(file->GetItem(0)->GetHelpText()));
    EXPECT_EQ(" Get Program from the controller", Utf8(file->GetItem(1)->GetHelpText()));

    const RCPtr<LMenuDescriptor> help = menu(u"CONTEXT_MENU1.");
    ASSERT_TRUE(help);
    // ASSERT_EQ stops the test before GetItem(0) if the help menu came out empty. It also rejects
    // any extra item.
    ASSERT_EQ(1u, help->GetItemCount());
    EXPECT_EQ("NID_MENU_HELP_ABOUT_REQ", Utf8(help->GetItem(0)->GetCommandId()));
    EXPECT_EQ("About RKT4 Editor ", Utf8(help->GetItem(0)->GetLabel()));
    EXPECT_EQ(" About RKT4 Editor", Utf8(help->GetItem(0)->GetHelpText()));
}

// Framework texts expected when the framework document is read in English, including when English
// is reached by fallback.
constexpr ExpectedText FrameworkEnglishTexts[] = {
    {u"Framework", u"STARTUP_ERROR", "The application encountered problems during startup and will now close."},
    {u"Framework", u"STARTUP_ERROR_CAPTION", "Error"},
    {u"Framework", u"HANDOVER_CAPTION", "Already Running"},
    {u"Framework", u"HANDOVER_NO_ANSWER",
     "%s is already running but does not answer. Wait until it responds, or close it, then start it again."},
    {u"Framework", u"HANDOVER_NOT_TAKEN",
     "%s came to the front but did not take this start over in time. Once it responds, start it again if what you "
     "opened is not there."},
    {u"Framework", u"HANDOVER_STILL_STARTING",
     "%s is still starting and has not opened its window yet. Wait until it has, then start it again."},
    {u"Framework", u"EXCEPTION_ID",
     "The application has encountered Error ID %d.  Please contact Varquen Technical Support."},
    {u"Framework", u"EDIT_CUT", "Cut"},
    {u"Framework", u"EDIT_COPY", "Copy"},
    {u"Framework", u"EDIT_PASTE", "Paste"},
    {u"Framework", u"EDIT_DELETE", "Delete"},
    {u"Framework", u"HOURS_SINGULAR", "Hour"},
    {u"Framework", u"REMAINING", "Remaining"},
    {u"Framework", u"IMAGE_ERROR_CAPTION", "Image Error"},
    {u"Framework", u"IMAGE_ERROR_NOT_FOUND", "The image %s could not be found."},
    {u"Framework", u"IMAGE_ERROR_UNREADABLE", "The image %s could not be read: it is damaged or not a PNG image."},
    {u"Framework", u"IMAGE_ERROR_OUT_OF_MEMORY", "There is not enough memory to load the image %s."},
};

// The application document is English only: a German user falls back from 0x0407 through 0x0007 to
// English, and the framework document is then read in English as well.
TEST(StringTablesTest, GermanFallsBackToEnglishThroughTheNeutralLanguage)
{
    // 0x0407 is requested, yet GetLanguage must report LanguageEnglish. The same English lists as
    // the first test must then match in full.
    const RCPtr<LControlFactory> factory = LoadEmbeddedStrings(0x0407);
    EXPECT_EQ(LControlFactory::LanguageEnglish, factory->GetLanguage());
    ExpectTexts(*factory, ApplicationTexts);
    ExpectTexts(*factory, FrameworkEnglishTexts);
}

// A document with German texts but none for Germany is read in German, and so is the framework's: the
// neutral language is tried before English.
TEST(StringTablesTest, GermanIsReadFromTheNeutralLanguageBeforeEnglish)
{
    // A minimal application document holding one string, with a locale only for the neutral
    // language 0x0007 and none for 0x0407.
    constexpr char application[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
        <StringTable ID="|PresetEditor">
          <String ID="SETTINGS_FILE_SAVE_CAPTION"><Locale LCID="0x0007">Programmdatei speichern</Locale></String>
        </StringTable></Varquen_StringTable_Definitions>)";
    // The framework document is taken from the embedded resources by name and type. An empty span
    // means it was not found, and ASSERT_FALSE ends the test before it is parsed.
    const std::span<const uint8_t> framework = FindProgramResource(String(u"::FRAMEWORK_STRINGS"), "VQXML");
    ASSERT_FALSE(framework.empty());
    RCPtr<LControlFactory> factory(new LControlFactory(String(u"Application")));
    // sizeof counts the terminating NUL of the literal, so 1 is subtracted to pass only the
    // document's characters. ParseStringTables reads spans directly, which lets an inline
    // application document stand beside the embedded framework one.
    factory->ParseStringTables(std::span<const char>(application, sizeof application - 1),
                               std::span<const char>(reinterpret_cast<const char*>(framework.data()), framework.size()),
                               0x0407);
    // The resolved language is the neutral 0x0007, not the requested 0x0407 and not English.
    EXPECT_EQ(0x0007, factory->GetLanguage());
    const ExpectedText german[] = {
        {u"|PresetEditor", u"SETTINGS_FILE_SAVE_CAPTION", "Programmdatei speichern"},
        {u"Framework", u"HOURS_SINGULAR", "Stunde"},
        {u"Framework", u"EDIT_PASTE", "Einfügen"},
    };
    // Two framework words are checked along with the application one, to show that the framework
    // document was read in the same resolved language.
    ExpectTexts(*factory, german);
}

// The framework's languages, in the column order of the tables below.
constexpr int32_t FrameworkLanguages[] = {0x0009, 0x000A, 0x0007, 0x0011, 0x000C, 0x0010, 0x0012, 0x7C04, 0x0004};

// The progress bar's time words, word for word in each language.
constexpr struct {
    const char16_t* id;
    // One text per entry of FrameworkLanguages, in the same column order. A row with more texts
    // than there are languages does not compile.
    const char* texts[std::size(FrameworkLanguages)];
} FrameworkTimeWords[] = {
    {u"HOURS_SINGULAR", {"Hour", "hora", "Stunde", "時間", "heure", "Ora", "시간", "小時", "小时"}},
    {u"HOURS_PLURAL", {"Hours", "horas", "Stunden", "時間", "heures", "Ore", "시간", "小時", "小时"}},
    {u"MINUTES_SINGULAR", {"Minute", "minuto", "Minute", "分", "minute", "Minuto", "분", "分鐘", "分钟"}},
    {u"MINUTES_PLURAL", {"Minutes", "minutos", "Minuten", "分", "minutes", "Minuti", "분", "分鐘", "分钟"}},
    {u"SECONDS_SINGULAR", {"Second", "segundo", "Sekunde", "秒", "seconde", "Secondo", "초", "秒", "秒钟"}},
    {u"SECONDS_PLURAL", {"Seconds", "segundos", "Sekunden", "秒", "secondes", "Secondi", "초", "秒", "秒"}},
    {u"REMAINING",
     {"Remaining", "restantes", "verbleibend", "残り", "restantes", "Rimanenti", "남은 시간", "剩餘", "剩余"}},
};

// The EDIT_PASTE text per language, indexed by the same column as FrameworkLanguages.
constexpr const char* FrameworkPaste[std::size(FrameworkLanguages)] = {
    "Paste", "Pegar", "Einfügen", "貼り付け", "Coller", "Incolla", "붙여넣기", "貼上", "粘贴"};

// The framework document alone, as the program would read it for a user of each of its languages.
TEST(StringTablesTest, FrameworkWordsInEachOfItsLanguages)
{
    const std::span<const uint8_t> bytes = FindProgramResource(String(u"::FRAMEWORK_STRINGS"), "VQXML");
    ASSERT_FALSE(bytes.empty());
    const std::span<const char> document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Each column gets a fresh factory, so no language or table carries over from the previous
    // column.
    for (size_t column = 0; column < std::size(FrameworkLanguages); ++column) {
        const int32_t language = FrameworkLanguages[column];
        // SCOPED_TRACE tags every failure inside this iteration with the language id in hex.
        SCOPED_TRACE(testing::Message() << std::hex << language);
        RCPtr<LControlFactory> factory(new LControlFactory(String(u"PresetEditor")));
        // The empty application span means only the framework document is read. Its table is then
        // reached through GetFrameworkStringTable.
        factory->ParseStringTables({}, document, language);
        // Each of these languages must be matched exactly, with no fallback to another.
        EXPECT_EQ(language, factory->GetLanguage());
        const RCPtr<LStringTable> framework = factory->GetFrameworkStringTable();
        ASSERT_TRUE(framework);
        for (const auto& word : FrameworkTimeWords) {
            String text;
            EXPECT_TRUE(framework->GetString(word.id, text)) << Utf8(String(word.id));
            // word.texts[column] picks the text for this iteration's language. For column 2
            // (0x0007), HOURS_PLURAL must read "Stunden".
            EXPECT_EQ(word.texts[column], Utf8(text)) << Utf8(String(word.id));
        }
        String paste;
        EXPECT_TRUE(framework->GetString(u"EDIT_PASTE", paste));
        EXPECT_EQ(FrameworkPaste[column], Utf8(paste));
        // The seven time words and the four edit names are in every language.
        LStringTable::Entries entries;
        ASSERT_EQ(S_OK, framework->GetStrings(entries));
        // EXPECT_LE(11u, size) requires at least eleven entries and allows more.
        EXPECT_LE(11u, entries.size());
    }
}

} // namespace
} // namespace VQ
