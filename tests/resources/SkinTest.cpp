// The program's skin, read from the embedded resources: it loads without error, holds every control
// the program looks up with the class it expects, draws every state of every look list, and builds a
// main window whose parts land where the program and the user expect them.
#include "tests/harness/UIHarness.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/ComboMenu.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/controls/MenuListBoxItem.h"
#include "vqframework/controls/PopupMenu.h"
#include "vqframework/graphics/Bitmap.h"
#include "vqframework/controls/FrameworkControls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace VQ {
namespace {

using String = LControlFactory::String;
using Testing::UIHarness;

// Converts a framework String to a UTF-8 std::string, so that gtest can compare it with narrow
// literals and stream it into failure messages. Every test uses it for both purposes.
std::string SkinUtf8(const String& text)
{
    return text.ToUTF8().GetString();
}

// The editor's own classes come later; until then a plain panel stands in for each.
class StandInPanel : public LPanel {
public:
    // Only forwards the parent and the name to LPanel and adds no behaviour. Each editor class
    // name therefore builds a plain panel with LPanel's own drawing and layout.
    StandInPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
};

// The fixture registers each of these class names with the StandInPanel factory. Any skin control
// whose class is one of these names can then be created by the harness.
constexpr const char16_t* EditorClasses[] = {
    u"PresetEditor.MainControl", u"PresetEditor.DialogAbout", u"PresetEditor.MainControl.DeviceView",
    u"PresetEditor.KnobBank", u"PresetEditor.Knob", u"PresetEditor.PadBank", u"PresetEditor.Pad",
    u"PresetEditor.MidiChannel", u"PresetEditor.MidiNoteSelector",
    u"PresetEditor.MainControl.DeviceView.ControllerBody", u"PresetEditor.ProgramBankPanel",
};

// Each test gets a fresh fixture, so every test loads the skin and registers the classes anew. No
// test depends on controls that another test built. The "::" string passed to the harness also
// prefixes every resource name the tests load, such as "::ce.png".
class SkinTest : public ::testing::Test {
protected:
    SkinTest() : harness(String(u"::"), 0x0409)
    {
        // The framework's own controls are registered before the editor classes. EXPECT is used
        // rather than ASSERT because a fatal gtest assertion cannot end a test from inside a
        // constructor.
        EXPECT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
        // Each class name is mapped to LControl::Create<StandInPanel>, so all of them share one
        // creation function.
        for (const char16_t* className : EditorClasses)
            harness.RegisterControlClass(className, &LControl::Create<StandInPanel>);
    }

    // The popup of the main menu's first title, made as opening the title makes it.
    RCPtr<LPopupMenu> FirstTitlePopup()
    {
        // Find returns null until Build has made the main window, or when no control is named
        // "mainMenu". The empty pointer lets callers fail on ASSERT_TRUE instead of dereferencing
        // null. Asking for the first title's popup adds it to the tree, as
        // MainWindowStartsWithoutItsMenuBarsPopups shows when its count goes from 0 to 1.
        const RCPtr<LMainMenu> bar = harness.Find<LMainMenu>(u"mainMenu");
        return bar ? LMainMenu::GetPopupMenu(bar->GetMenuControlAt(0)) : RCPtr<LPopupMenu>();
    }

    // The descriptor at a path of names from a top-level control ("mainControl/viewDevice"); null when
    // a name is missing.
    RCPtr<LControlDescriptor> Descriptor(std::u16string_view path)
    {
        // Starts null. The first name is looked up among the factory's top-level descriptors, and
        // each later name among the children of the previous match.
        RCPtr<LControlDescriptor> descriptor;
        while (!path.empty()) {
            // When no slash remains, substr(0, npos) takes the whole rest as the last name.
            const size_t slash = path.find(u'/');
            // A copy is made because a string_view need not be null-terminated and String takes a
            // terminated pointer.
            const String name(std::u16string(path.substr(0, slash)).c_str());
            // Traced for "mainControl/viewDevice": the first pass takes the name "mainControl" and
            // leaves "viewDevice". The second pass takes "viewDevice" and leaves an empty view,
            // which ends the loop.
            path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
            if (!descriptor) {
                descriptor = harness.Factory().GetControlDescriptor(name);
            } else {
                RCPtr<LControlDescriptor> child;
                // A linear scan that does not stop at the first match. If two children share a
                // name, the last one wins.
                for (uint32_t i = 0; i < descriptor->GetChildren().GetCount(); ++i)
                    if (descriptor->GetChildren().GetAt(i)->GetName() == name)
                        child = descriptor->GetChildren().GetAt(i);
                // Becomes null when no child has the name, and the check below then ends the walk.
                descriptor = child;
            }
            // Returns as soon as one name is missing, so the rest of the path is never searched.
            if (!descriptor)
                return descriptor;
        }
        // An empty path never enters the loop and returns null.
        return descriptor;
    }

    // The harness owns the control factory and every control built from it, and lives exactly as
    // long as the test.
    UIHarness harness;
};

TEST_F(SkinTest, LoadsAsTheOneSkinWithItsFont)
{
    LControlFactory& factory = harness.Factory();
    // The parse error text is streamed on failure, so a broken skin reports why it did not parse.
    EXPECT_TRUE(factory.GetParseErrorText().IsEmpty()) << SkinUtf8(factory.GetParseErrorText());
    // ASSERT rather than EXPECT, because the other tests read GetSkins().GetAt(0) and rely on
    // there being exactly one skin.
    ASSERT_EQ(1u, factory.GetSkins().GetCount());
    EXPECT_EQ("PresetEditor", SkinUtf8(factory.GetApplicationName()));
    String font;
    float size = 0;
    int32_t style = 0;
    // GetSkinFont fills the three outputs by reference. Only the font name is compared here; size
    // and style are read but not checked.
    EXPECT_EQ(S_OK, factory.GetSkinFont(font, size, style));
    EXPECT_EQ("Arial", SkinUtf8(font));
    // The program's images are named by the rule that finds them among its resources.
    const RCPtr<LVisualPartDescriptor> corner = factory.FindPart(String(u"CE.MainMenu.tr"));
    // Fatal here, because the next lines dereference the part.
    ASSERT_TRUE(corner);
    EXPECT_EQ("::ce.png", SkinUtf8(corner->GetImage().file));
    // The sprite's top-left corner within the image file. Together with the file name, it pins
    // down which piece of the image is drawn.
    EXPECT_EQ(162, corner->GetImage().x);
    EXPECT_EQ(28, corner->GetImage().y);
}

// One row of the lookup table: a slash-separated path through the descriptor tree, the expected
// class, and the expected look list. A null class skips the class check.
struct NamedControl {
    const char16_t* path;
    const char* className;
    const char* lookList;  // null: any
};

// Rows with a null class, such as the popup's corner and the About box logos, check only that the
// control exists or only its look list.
constexpr NamedControl NamedControls[] = {
    {u"mainControl", "PresetEditor.MainControl", "PresetEditor.Background"},
    {u"mainControl/mainMenu", "Framework.MainMenu", "CE.MenuBar"},
    {u"mainControl/mainMenu/templateMenu", "Framework.ComboMenu", "CE.MainMenu.MenuItem"},
    {u"mainControl/mainMenu/templateMenu/popupMenu", "Framework.PopupMenu", "CE.MainMenu"},
    {u"mainControl/mainMenu/templateMenu/popupMenu/hBar", "Framework.ScrollBar", nullptr},
    {u"mainControl/mainMenu/templateMenu/popupMenu/vBar", "Framework.ScrollBar", nullptr},
    {u"mainControl/mainMenu/templateMenu/popupMenu/corner", nullptr, nullptr},
    {u"mainControl/mainMenu/templateMenu/popupMenu/templateItem", "Framework.MenuItem", "CE.MenuItem"},
    {u"mainControl/mainMenu/templateMenu/popupMenu/templateItem/hotKeyLabel", "Framework.Label",
     "CE.Text.CenterRight"},
    {u"mainControl/mainMenu/templateMenu/popupMenu/templateItem/checkBox", "Framework.Button", "CE.MenuItem.Check"},
    {u"mainControl/viewDevice", "PresetEditor.MainControl.DeviceView", nullptr},
    {u"mainControl/viewDevice/midiChannel", "PresetEditor.MidiChannel", nullptr},
    {u"mainControl/viewDevice/midiChannel/midiChannelComboBox", "Framework.ComboBox", nullptr},
    {u"mainControl/viewDevice/midiChannel/midiChannelComboBox/listBox", "Framework.ListBox", nullptr},
    {u"mainControl/viewDevice/midiChannel/midiChannelComboBox/listBox/templateItem", "Framework.ListBoxItem",
     "CE.ListItem"},
    {u"mainControl/viewDevice/midiChannel/midiChannelLabel", "Framework.Label", nullptr},
    {u"mainControl/viewDevice/programBankPanel", "PresetEditor.ProgramBankPanel", nullptr},
    {u"mainControl/viewDevice/padBank1", "PresetEditor.PadBank", nullptr},
    {u"mainControl/viewDevice/knobBank1", "PresetEditor.KnobBank", nullptr},
    {u"dialogAbout", "PresetEditor.DialogAbout", "Dialog.Consumer.White"},
    {u"dialogAbout/labelProduct", "Framework.Label", nullptr},
    {u"dialogAbout/labelCopyright", "Framework.Label", nullptr},
    {u"dialogAbout/companyLogo", nullptr, "PresetEditor.CompanyLogo"},
    {u"dialogAbout/productLogo", nullptr, "PresetEditor.ProductLogo"},
    {u"toolTip", "Framework.ToolTip", "ToolTip"},
    {u"contextMenu", "Framework.PopupMenu", "CE.MainMenu"},
    {u"contextMenu/templateItem", "Framework.MenuItem", "CE.MenuItem"},
};

// ASSERT_TRUE in this void helper returns only from the helper. A missing control ends the checks
// for that one row while the caller's loop goes on to the next row.
void ExpectControl(const RCPtr<LControlDescriptor>& descriptor, const std::string& path, const char* className,
                   const char* lookList, const LControlFactory& factory)
{
    ASSERT_TRUE(descriptor) << path;
    if (className) {
        EXPECT_EQ(className, SkinUtf8(descriptor->GetClassName())) << path;
    }
    if (lookList) {
        // Fatal for this row, because the skin is dereferenced on the next lines.
        ASSERT_TRUE(descriptor->GetSkin()) << path;
        // The expected list is looked up by name in the factory. Its absence is reported with the
        // list's name, not the control's path.
        const RCPtr<LookList> expected = factory.FindLookList(String(lookList));
        ASSERT_TRUE(expected) << lookList;
        // Compared by identity, not by name: the control's skin must hold the very LookList object
        // the factory registers under that name.
        EXPECT_EQ(expected.Get(), descriptor->GetSkin()->lookList.Get()) << path;
    }
}

TEST_F(SkinTest, HoldsEveryControlTheProgramLooksUp)
{
    // Each fixed row is checked on its own. The path is converted only to label failures.
    for (const NamedControl& control : NamedControls)
        ExpectControl(Descriptor(control.path), SkinUtf8(String(control.path)), control.className, control.lookList,
                      harness.Factory());

    // Runs the same check for paths built at run time. A look list is checked only when one is
    // passed.
    const auto add = [&](const std::u16string& path, const char* className, const char* lookList = nullptr) {
        ExpectControl(Descriptor(path), SkinUtf8(String(path.c_str())), className, lookList, harness.Factory());
    };
    const std::u16string bank = u"mainControl/viewDevice/programBankPanel/";
    // Appends a single char16_t digit to the path, for example u'2' gives "…/getProgram2". This
    // only works while the counts stay below ten.
    for (char16_t n = u'1'; n <= u'4'; ++n) {
        add(bank + u"getProgram" + n, "Framework.Button");
        add(bank + u"sendProgram" + n, "Framework.Button");
        add(bank + u"program" + n + u"Label", "Framework.Label");
    }
    add(bank + u"sendToRam", "Framework.Button");
    // Pads and knobs are numbered alike, so one loop checks pad1 to pad8 and knob1 to knob8
    // together.
    for (char16_t n = u'1'; n <= u'8'; ++n) {
        const std::u16string pad = std::u16string(u"mainControl/viewDevice/padBank1/pad") + n;
        add(pad, "PresetEditor.Pad", "PresetEditor.Pad");
        add(pad + u"/ccTypeComboBox", "Framework.ComboBox");
        add(pad + u"/ccTypeComboBox/listBox", "Framework.ListBox");
        add(pad + u"/noteMidiNoteSelector", "PresetEditor.MidiNoteSelector");
        add(pad + u"/noteMidiNoteSelector/numericUpDown", "Framework.NumericUpDown");
        add(pad + u"/noteMidiNoteSelector/numericUpDown/textBox", "Framework.TextBox");
        add(pad + u"/noteMidiNoteSelector/noteNameLabel", "Framework.Label");
        add(pad + u"/noteMidiNoteSelector/octaveNameLabel", "Framework.Label");
        // Both pad fields are checked down to their up and down buttons. The knob fields below are
        // checked only as far as their text boxes.
        for (const char16_t* field : {u"/ccNumericUpDown", u"/programChangeNumericUpDown"}) {
            add(pad + field, "Framework.NumericUpDown");
            add(pad + field + u"/textBox", "Framework.TextBox", "PresetEditor.TextBox");
            add(pad + field + u"/buttonUp", "Framework.Button");
            add(pad + field + u"/buttonDown", "Framework.Button");
        }
        for (const char16_t* name : {u"/ccLabel", u"/noteLabel", u"/programChangeLabel"})
            add(pad + name, "Framework.Label");

        // Built fresh for each digit, in the same way as the pad path, for example
        // "…/knobBank1/knob5".
        const std::u16string knob = std::u16string(u"mainControl/viewDevice/knobBank1/knob") + n;
        add(knob, "PresetEditor.Knob", "PresetEditor.Knob");
        for (const char16_t* field : {u"/ccNumericUpDown", u"/minNumericUpDown", u"/maxNumericUpDown"}) {
            add(knob + field, "Framework.NumericUpDown");
            add(knob + field + u"/textBox", "Framework.TextBox", "PresetEditor.TextBox");
        }
        for (const char16_t* name : {u"/knobNameLabel", u"/ccLabel", u"/minLabel", u"/maxLabel"})
            add(knob + name, "Framework.Label");
    }
}

// A null entry, a look without a client part or a text drawn with an image part would show a
// control blank or throw while it paints.
void ExpectDrawable(const LControlDescriptor& descriptor, const std::string& path)
{
    // Only descriptors that carry a skin with a look list have their looks checked. A descriptor
    // without one fails unless it has no parent, which exempts only the skin's root.
    if (const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkin(); skin && skin->lookList) {
        const LookList& list = *skin->lookList;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            const RCPtr<LLookDescriptor>& look = list.GetAt(i);
            // A null entry ends this call through ASSERT, so the children of that descriptor are
            // not visited.
            ASSERT_TRUE(look) << path << " look " << i;
            EXPECT_TRUE(look->GetClientPart()) << path << " " << SkinUtf8(look->GetName());
            if (const RCPtr<LVisualPartDescriptor>& ink = look->GetTextForegroundPart()) {
                // Text ink must come from a colouriser rather than from an image part.
                EXPECT_FALSE(ink->GetImage().HasImage()) << SkinUtf8(look->GetName());
                EXPECT_TRUE(ink->GetColorizer()) << SkinUtf8(look->GetName());
            }
        }
    } else if (descriptor.GetParent()) {
        ADD_FAILURE() << path << " has no look list";
    }
    // Recurses into every child, extending the path for failure messages, for example
    // "Skin1/mainControl/mainMenu".
    for (uint32_t i = 0; i < descriptor.GetChildren().GetCount(); ++i) {
        const LControlDescriptor& child = *descriptor.GetChildren().GetAt(i);
        ExpectDrawable(child, path + "/" + SkinUtf8(child.GetName()));
    }
}

TEST_F(SkinTest, EveryControlHasAFullLookList)
{
    const LControlFactory& factory = harness.Factory();
    // Relies on the skin count that LoadsAsTheOneSkinWithItsFont asserts. Here the first skin is
    // taken without checking it exists.
    ExpectDrawable(*factory.GetSkins().GetAt(0), "Skin1");
    // The lists whose entries the controls pick by state.
    for (const auto& [name, count] : {std::pair{"PresetEditor.Button", 14u}, std::pair{"CE.MenuItem", 14u},
                                      std::pair{"CE.ListItem", 14u}, std::pair{"PresetEditor.TextBox", 14u},
                                      std::pair{"PresetEditor.ComboBox", 7u}, std::pair{"CE.MainMenu.MenuItem", 4u},
                                      std::pair{"PresetEditor.ScrollChannel", 3u}}) {
        // Each list is looked up by name. A missing list stops the test before its count is read.
        const RCPtr<LookList> list = factory.FindLookList(String(name));
        ASSERT_TRUE(list) << name;
        EXPECT_EQ(count, list->GetCount()) << name;
    }
}

// The titles fill the menu bar's whole height, so each of their looks draws the bar's bottom line as
// well: the line runs unbroken under "File" and "Help" in every state.
TEST_F(SkinTest, MenuBarLineRunsUnderItsTitles)
{
    const LControlFactory& factory = harness.Factory();
    const RCPtr<LookList> bar = factory.FindLookList(String(u"CE.MenuBar"));
    // The bar's list must hold a single look whose only non-client part is the bottom line. That
    // part is the reference every title look is compared with.
    ASSERT_TRUE(bar && bar->GetCount() == 1 && bar->GetAt(0));
    ASSERT_EQ(1u, bar->GetAt(0)->GetNonClientParts().GetCount());
    const RCPtr<LDockedPart> line = bar->GetAt(0)->GetNonClientParts().GetAt(0);
    // One pixel high, and placed by its left, right and bottom offsets.
    EXPECT_EQ(1, line->GetPlacement().Height);
    EXPECT_EQ(DockRecord::LeftGiven | DockRecord::RightGiven | DockRecord::BottomGiven, line->GetPlacement().offsetFlags);

    const RCPtr<LookList> titles = factory.FindLookList(String(u"CE.MainMenu.MenuItem"));
    ASSERT_TRUE(titles);
    for (uint32_t i = 0; i < titles->GetCount(); ++i) {
        const RCPtr<LLookDescriptor>& look = titles->GetAt(i);
        ASSERT_TRUE(look) << i;
        bool drawsLine = false;
        for (uint32_t j = 0; j < look->GetNonClientParts().GetCount(); ++j) {
            const RCPtr<LDockedPart>& part = look->GetNonClientParts().GetAt(j);
            // A part counts only when it uses the same part and the same placement as the bar's
            // line. The |= keeps a match found among any of the look's parts.
            drawsLine |= part->GetPart() == line->GetPart() && part->GetPlacement() == line->GetPlacement();
        }
        EXPECT_TRUE(drawsLine) << SkinUtf8(look->GetName());
    }
}

// Every image part of every look the controls use, by name.
void CollectImageParts(const LControlDescriptor& descriptor, std::map<std::string, RCPtr<LVisualPartDescriptor>>& parts)
{
    if (const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkin(); skin && skin->lookList) {
        for (uint32_t i = 0; i < skin->lookList->GetCount(); ++i) {
            const RCPtr<LLookDescriptor>& look = skin->lookList->GetAt(i);
            if (!look)
                continue;
            // The client part and all non-client parts are gathered into one list, so both kinds
            // of images are checked.
            std::vector<RCPtr<LDockedPart>> docked;
            if (look->GetClientPart())
                docked.push_back(look->GetClientPart());
            for (uint32_t j = 0; j < look->GetNonClientParts().GetCount(); ++j)
                docked.push_back(look->GetNonClientParts().GetAt(j));
            for (const RCPtr<LDockedPart>& part : docked)
                if (part->GetPart()->GetImage().HasImage())
                    parts.emplace(SkinUtf8(part->GetPart()->GetName()), part->GetPart());
        }
    }
    // Descends the whole tree, so parts used only by deep controls are included too.
    for (uint32_t i = 0; i < descriptor.GetChildren().GetCount(); ++i)
        CollectImageParts(*descriptor.GetChildren().GetAt(i), parts);
}

// A sprite cut outside its image, or an image the program lacks, would draw nothing.
TEST_F(SkinTest, EveryImagePartIsCutFromAnEmbeddedImage)
{
    std::map<std::string, RCPtr<LVisualPartDescriptor>> parts;
    CollectImageParts(*harness.Factory().GetSkins().GetAt(0), parts);
    std::set<std::string> files;
    for (const auto& [name, part] : parts) {
        const ImageRef& image = part->GetImage();
        // Every file is recorded before it is loaded. The set below then shows exactly which
        // images the skin refers to.
        files.insert(SkinUtf8(image.file));
        // Stops at the first image that cannot be loaded, naming both the part and the file.
        const RCPtr<LBitmap> bitmap = LBitmap::Load(image.file);
        ASSERT_TRUE(bitmap) << name << " " << SkinUtf8(image.file);
        EXPECT_GE(image.x, 0) << name;
        EXPECT_GE(image.y, 0) << name;
        // The sprite's right edge must lie within the bitmap. For example, a cut at x 162 of width
        // w needs a bitmap at least 162 + w wide.
        EXPECT_LE(image.x + image.width, bitmap->GetWidth()) << name;
        EXPECT_LE(image.y + image.height, bitmap->GetHeight()) << name;
    }
    // An exact set, so any image used beyond these four, or any of these no longer used, fails.
    EXPECT_EQ((std::set<std::string>{"::bodylogo.png", "::ce.png", "::companylogo.png", "::productlogo.png"}), files);
}

// The window icon, square at each size.
TEST_F(SkinTest, IconIsEmbeddedAtEachSize)
{
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        // Size 32, for example, gives "::Icon32.png".
        const std::string name = "::Icon" + std::to_string(size) + ".png";
        const RCPtr<LBitmap> icon = LBitmap::Load(String(name.c_str()));
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(size, icon->GetWidth()) << name;
        EXPECT_EQ(size, icon->GetHeight()) << name;
    }
}

// Pairs a control's window-relative origin with its own width and height. This lets rectangles of
// controls under different parents be compared in one space.
RectT<double> WindowRect(const RCPtr<LControl>& control)
{
    const PointT<double> origin = control->GetPositionInWindow();
    return {origin.x, origin.y, control->GetRect().width, control->GetRect().height};
}

// Edges are inclusive, so a rectangle that touches the outer one's edges still counts as inside.
bool Inside(const RectT<double>& inner, const RectT<double>& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Uses strict comparisons, so rectangles that only share an edge do not overlap. For example, a at
// x 0 with width 10 and b at x 10: 10 < 10 is false, so the test finds no overlap.
bool Overlap(const RectT<double>& a, const RectT<double>& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(SkinTest, MainWindowPartsLandInTheirPlaces)
{
    // Builds the main window from its descriptor. Every later Find in this test searches that
    // tree.
    const RCPtr<LControl> root = harness.Build(u"mainControl");
    ASSERT_TRUE(root);
    // The root's own rectangle.
    EXPECT_EQ((RectT<double>{0, 0, 1200, 550}), root->GetRect());
    const struct {
        const char16_t* name;
        RectT<double> rect;  // in its parent's client area
    } places[] = {
        {u"mainMenu", {0, 0, 1200, 24}},
        {u"viewDevice", {0, 24, 1200, 526}},
    };
    // Each entry's rectangle is compared in its parent's client area, as the field's comment
    // states.
    for (const auto& place : places) {
        const RCPtr<LControl> control = harness.Find(place.name);
        ASSERT_TRUE(control) << SkinUtf8(String(place.name));
        EXPECT_EQ(place.rect, control->GetRect()) << SkinUtf8(String(place.name));
    }

    // Every card sits on the controller's body, and none covers another.
    const RectT<double> body = WindowRect(harness.Find(u"controllerBody"));
    // Each card is paired with its name, so a failing pair can be named in the message.
    std::vector<std::pair<std::string, RectT<double>>> cards;
    for (const char16_t* name : {u"midiChannel", u"programBankPanel"})
        cards.emplace_back(SkinUtf8(String(name)), WindowRect(harness.Find(name)));
    // Each bank must hold exactly eight children. They are taken in insertion order, so their
    // names appear in the order they were created.
    for (const RCPtr<LControl>& bank : {harness.Find(u"padBank1"), harness.Find(u"knobBank1")}) {
        ASSERT_TRUE(bank);
        LControl::ChildControlList& children = bank->GetChildren();
        ASSERT_EQ(8u, children.GetCount());
        for (uint32_t i = 0; i < children.GetCount(); ++i) {
            const RCPtr<LControl>& card = children.GetAt(i, LControl::ChildControlList::OrderInsertion);
            cards.emplace_back(SkinUtf8(card->GetName()), WindowRect(card));
        }
    }
    // Each pair is checked once, because j starts after i. Eighteen cards (two panels and sixteen
    // from the banks) give 153 pairs.
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_TRUE(Inside(cards[i].second, body)) << cards[i].first;
        for (size_t j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE(Overlap(cards[i].second, cards[j].second)) << cards[i].first << " " << cards[j].first;
    }

    // The knob panel's own table.
    const RCPtr<LControl> knob = harness.Find(u"knob1");
    ASSERT_TRUE(knob);
    // The knob's own size at the origin of its parent. The table below is in the knob's client
    // area.
    EXPECT_EQ((RectT<double>{0, 0, 93, 151}), knob->GetRect());
    const struct {
        const char16_t* name;
        RectT<double> rect;
    } knobPlaces[] = {
        {u"ccLabel", {10, 88, 27, 14}},          {u"minLabel", {10, 107, 27, 14}},
        {u"maxLabel", {10, 126, 27, 14}},        {u"knobNameLabel", {37, 67, 64, 14}},
        {u"ccNumericUpDown", {37, 88, 47, 14}}, {u"maxNumericUpDown", {37, 126, 47, 14}},
        {u"minNumericUpDown", {37, 107, 47, 14}},
    };
    for (const auto& place : knobPlaces) {
        // Looks only among the knob's children, so a same-named label on a pad cannot match.
        const RCPtr<LControl> child = knob->FindChild(String(place.name));
        ASSERT_TRUE(child) << SkinUtf8(String(place.name));
        EXPECT_EQ(place.rect, child->GetRect()) << SkinUtf8(String(place.name));
    }
}

// A pad's card: its labels, fields and the note selector's name and octave side by side without
// touching, so "C#" and "2" read as two words, and all of it clear of the card's right edge.
TEST_F(SkinTest, PadPartsStandApartWithinTheirCard)
{
    ASSERT_TRUE(harness.Build(u"mainControl"));
    const struct {
        const char16_t* name;
        RectT<double> rect;  // in the pad's client area
    } padPlaces[] = {
        {u"noteLabel", {68, 28, 32, 20}},          {u"noteMidiNoteSelector", {100, 28, 84, 20}},
        {u"programChangeLabel", {68, 54, 32, 20}}, {u"programChangeNumericUpDown", {100, 54, 44, 20}},
        {u"ccLabel", {68, 80, 32, 20}},            {u"ccNumericUpDown", {100, 80, 44, 20}},
        {u"ccTypeComboBox", {68, 106, 116, 20}},
    };
    const struct {
        const char16_t* name;
        RectT<double> rect;  // in the selector's client area
    } selectorPlaces[] = {
        {u"numericUpDown", {0, 0, 44, 20}},
        {u"noteNameLabel", {48, 0, 20, 20}},
        {u"octaveNameLabel", {72, 0, 12, 20}},
    };
    // Every part must end at least 8 pixels inside the card. With the card width of 194, that is x
    // + width <= 186. For example, the combo box ends at 68 + 116 = 184.
    constexpr double RightMargin = 8;
    for (char16_t n = u'1'; n <= u'8'; ++n) {
        const std::u16string name = std::u16string(u"pad") + n;
        // Adds the pad's name to every failure raised in this pass of the loop.
        SCOPED_TRACE(SkinUtf8(String(name.c_str())));
        const RCPtr<LControl> pad = harness.Find(name.c_str());
        ASSERT_TRUE(pad);
        EXPECT_EQ(194, pad->GetRect().width);
        std::vector<std::pair<std::string, RectT<double>>> parts;
        for (const auto& place : padPlaces) {
            const RCPtr<LControl> child = pad->FindChild(String(place.name));
            ASSERT_TRUE(child) << SkinUtf8(String(place.name));
            EXPECT_EQ(place.rect, child->GetRect()) << SkinUtf8(String(place.name));
            // The selector is left out of the overlap list because its own three children are
            // added below. Keeping it would make them overlap their own parent.
            if (String(place.name) != String(u"noteMidiNoteSelector"))
                parts.emplace_back(SkinUtf8(String(place.name)), child->GetRect());
        }
        const RCPtr<LControl> selector = pad->FindChild(String(u"noteMidiNoteSelector"));
        ASSERT_TRUE(selector);
        for (const auto& place : selectorPlaces) {
            const RCPtr<LControl> child = selector->FindChild(String(place.name));
            ASSERT_TRUE(child) << SkinUtf8(String(place.name));
            EXPECT_EQ(place.rect, child->GetRect()) << SkinUtf8(String(place.name));
            // Moves the child from the selector's client area into the pad's. For example,
            // noteNameLabel at 48 plus the selector's 100 starts at 148 and ends at 168, and
            // octaveNameLabel then spans 172 to 184.
            RectT<double> inPad = child->GetRect();
            inPad.x += selector->GetRect().x;
            inPad.y += selector->GetRect().y;
            parts.emplace_back(SkinUtf8(String(place.name)), inPad);
        }
        // Each part is checked against the right margin, and each pair once for overlap.
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_LE(parts[i].second.x + parts[i].second.width, pad->GetRect().width - RightMargin) << parts[i].first;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i].second, parts[j].second)) << parts[i].first << " " << parts[j].first;
        }
    }
}

// A popup's entries end where its corner begins, the column its vertical bar takes, so a long menu's
// entries never run under the bar: the menu-bar titles' popups and the context menu alike.
// Popup menus in the tree below a control, the control included.
int32_t CountPopupMenus(const LControl& control)
{
    // Counts the control itself through dynamic_cast, then adds the counts of its children
    // recursively. Null children are skipped.
    int32_t count = dynamic_cast<const LPopupMenu*>(&control) ? 1 : 0;
    const LControl::ChildControlList& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (const RCPtr<LControl>& child = children.GetAt(i, LControl::ChildControlList::OrderInsertion))
            count += CountPopupMenus(*child);
    return count;
}

// The main window comes up without the menus of its bar; a title makes its own when asked for it.
TEST_F(SkinTest, MainWindowStartsWithoutItsMenuBarsPopups)
{
    const RCPtr<LControl> main = harness.Build(u"mainControl");
    ASSERT_TRUE(main);
    // Zero right after Build: the popups of the bar are not created with the window.
    EXPECT_EQ(0, CountPopupMenus(*main));
    ASSERT_TRUE(FirstTitlePopup());
    // Exactly one popup after asking for the first title's, so asking creates just that one,
    // inside the main window's tree.
    EXPECT_EQ(1, CountPopupMenus(*main));
}

TEST_F(SkinTest, PopupEntriesEndWhereTheScrollBarBegins)
{
    // Both the bar's popup template and the context menu template must tie their item width to the
    // control named "corner" in their layout.
    for (const char16_t* path : {u"mainControl/mainMenu/templateMenu/popupMenu/templateItem", u"contextMenu/templateItem"}) {
        const RCPtr<LControlDescriptor> item = Descriptor(path);
        ASSERT_TRUE(item && item->GetLayout()) << SkinUtf8(String(path));
        EXPECT_EQ("corner", SkinUtf8(item->GetLayout()->XSize.name)) << SkinUtf8(String(path));
    }

    ASSERT_TRUE(harness.Build(u"mainControl"));
    const RCPtr<LPopupMenu> popup = FirstTitlePopup();
    ASSERT_TRUE(popup);
    popup->SetAutoDismiss(false);
    LStringTable::Entries entries;
    // Sixty entries with two-digit prefixes, for example i 7 gives "07.NID_ENTRY7" and i 42 gives
    // "42.NID_ENTRY42".
    for (int i = 0; i < 60; ++i) {
        const std::string key = (i < 10 ? "0" : "") + std::to_string(i) + ".NID_ENTRY" + std::to_string(i);
        entries.emplace_back(String(key.c_str()), String(u"An entry"));
    }
    // A negative result means the descriptor was rejected.
    ASSERT_GE(popup->SetMenuDescriptor(LMenuDescriptor::CreateFromStrings(entries)), 0);
    // Held to 100 pixels, as the screen's edge holds a long menu: the entries overflow.
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    // Reads placement 1, replaces only its size with an absolute 100, and writes it back, leaving
    // the position as it was.
    ASSERT_EQ(S_OK, popup->GetLayout()->GetPlacement(1, position, size));
    size.abs = 100;
    popup->SetPlacement(1, position, size);
    popup->SetVisible(true);
    // Lets layout run, so the rectangles read below reflect the 100-pixel limit.
    harness.IdlePass();
    // The content must be taller than the view, which is the case where the vertical bar takes its
    // column.
    ASSERT_LT(popup->GetViewRect().height, popup->GetClientExtent().y);

    const RCPtr<LControl>& bar = popup->GetVerticalBar();
    ASSERT_TRUE(bar);
    const double barLeft = bar->GetRect().x;
    // The corner must begin at the bar's left edge, since the item width is tied to the corner.
    EXPECT_EQ(barLeft, popup->GetCorner()->GetRect().x);
    ASSERT_GT(popup->GetItemControlCount(), 0u);
    for (uint32_t i = 0; i < popup->GetItemControlCount(); ++i) {
        const RCPtr<LMenuListBoxItem> item = popup->GetItemControl(i);
        ASSERT_TRUE(item);
        // Each item starts at the left edge and ends exactly where the bar begins, so no item runs
        // under the bar.
        EXPECT_EQ(0, item->GetRect().x) << i;
        EXPECT_GT(item->GetRect().width, 0) << i;
        EXPECT_EQ(barLeft, item->GetRect().x + item->GetRect().width) << i;
    }
}

// A popup's shortcuts stand well clear of the entries' labels, and clear of the popup's right edge.
TEST_F(SkinTest, PopupShortcutsKeepAClearGapFromTheLabels)
{
    ASSERT_TRUE(harness.Build(u"mainControl"));
    const RCPtr<LPopupMenu> popup = FirstTitlePopup();
    ASSERT_TRUE(popup);
    popup->SetAutoDismiss(false);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStrings(
        {{String(u"00.NID_OPEN"), String(u"Open Program")}, {String(u"01.NID_EXIT"), String(u"Exit")}});
    ASSERT_TRUE(menu);
    // The shortcuts are set on the descriptor before it is handed to the popup, so the item
    // controls are built with them.
    menu->GetItem(0)->SetShortcutText(String(u"Ctrl+O"));
    menu->GetItem(1)->SetShortcutText(String(u"Ctrl+Q"));
    ASSERT_GE(popup->SetMenuDescriptor(menu), 0);
    popup->SetVisible(true);

    const RCPtr<LMenuListBoxItem> open = popup->GetItemControl(0);
    ASSERT_TRUE(open);
    const RCPtr<LControl> shortcut = open->FindChild(String(u"hotKeyLabel"));
    ASSERT_TRUE(shortcut && open->GetLook(-1) && shortcut->GetLook(-1));
    // "Open Program", the widest label, is 12 characters of 10 pixels from where the row's text starts.
    const double labelEnd = open->GetLook(-1)->GetTextOrigin().x + 12 * 10;
    // Where the shortcut's text starts in the row: the label control's left edge plus the text
    // origin of its look.
    const double shortcutLeft = shortcut->GetPositionInParent().x + shortcut->GetLook(-1)->GetTextOrigin().x;
    // Needs 24 pixels between the label's end and the shortcut text. For example, a row text
    // origin of 20 puts the label's end at 140, so the shortcut text must start at 164 or later.
    EXPECT_LE(labelEnd + 24, shortcutLeft) << "a clear gap between the label and its shortcut";
    // Leaves at least 8 pixels between the shortcut label's right edge and the row's.
    EXPECT_LE(shortcut->GetPositionInParent().x + shortcut->GetRect().width + 8, open->GetRect().width)
        << "room right of the shortcut";
}

TEST_F(SkinTest, ControlsTakeTheirTextsFromTheirTables)
{
    ASSERT_TRUE(harness.Build(u"mainControl"));
    // The root takes its text from its table, like the controls below.
    EXPECT_EQ("RKT4 Editor", SkinUtf8(harness.Root()->GetText()));
    const RCPtr<LControl> pad = harness.Find(u"pad3");
    ASSERT_TRUE(pad);
    EXPECT_EQ("PAD 3", SkinUtf8(pad->GetText()));
    EXPECT_EQ("Note", SkinUtf8(pad->FindChild(String(u"noteLabel"))->GetText()));
    EXPECT_EQ("PC", SkinUtf8(pad->FindChild(String(u"programChangeLabel"))->GetText()));
    const RCPtr<LControl> knob = harness.Find(u"knob2");
    ASSERT_TRUE(knob);
    EXPECT_EQ("LO", SkinUtf8(knob->FindChild(String(u"minLabel"))->GetText()));
    // The label holds the pattern unformatted at this point.
    EXPECT_EQ("K%d", SkinUtf8(knob->FindChild(String(u"knobNameLabel"))->GetText()));
    EXPECT_EQ("PROGRAM 4", SkinUtf8(harness.Find(u"program4Label")->GetText()));
    EXPECT_EQ("MIDI CHANNEL", SkinUtf8(harness.Find(u"midiChannelLabel")->GetText()));

    const RCPtr<LComboBox> channel = harness.Find<LComboBox>(u"midiChannelComboBox");
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->GetListBox());
    // The channel list is filled with sixteen entries.
    EXPECT_EQ(16u, channel->GetListBox()->GetItemCount());
    // FindChild returns a plain control, so it is cast. A child that is not a combo box becomes
    // null and fails the next assertion.
    const RCPtr<LComboBox> mode = RCPtr<LComboBox>(dynamic_cast<LComboBox*>(pad->FindChild(String(u"ccTypeComboBox")).Get()));
    ASSERT_TRUE(mode);
    ASSERT_TRUE(mode->GetListBox());
    EXPECT_EQ(2u, mode->GetListBox()->GetItemCount());
}

// A tooltip is a text a table gave the control (or its own text cut off), never a name from the skin.
TEST_F(SkinTest, NoControlOffersItsNameAsItsTooltip)
{
    ASSERT_TRUE(harness.Build(u"mainControl"));
    // The About box is a separate top-level control, not part of the root's tree, so it is visited
    // separately below.
    const RCPtr<LControl> about = harness.CreateTopLevelControl(u"dialogAbout");
    ASSERT_TRUE(about);
    std::vector<std::string> named;
    int withTooltip = 0;
    // A generic lambda that is passed itself as its first argument, because a lambda cannot name
    // itself to recurse.
    const auto visit = [&](const auto& self, const RCPtr<LControl>& control) -> void {
        const String tooltip = control->GetTooltipText();
        // The bool adds 0 or 1, counting every control that offers any tooltip.
        withTooltip += !tooltip.IsEmpty();
        if (!tooltip.IsEmpty() && tooltip == control->GetName())
            named.push_back(SkinUtf8(tooltip));
        for (uint32_t i = 0; i < control->GetChildren().GetCount(); ++i)
            self(self, control->GetChildren().GetAt(i, LControl::ChildControlList::OrderInsertion));
    };
    visit(visit, harness.Root());
    visit(visit, about);
    // Compared with an empty vector, so a failure prints every control whose tooltip is its own
    // name.
    EXPECT_EQ(std::vector<std::string>{}, named);
    // The program bank's nine buttons have tooltips of their own.
    EXPECT_GE(withTooltip, 9);
    EXPECT_EQ("Get program 1 from the controller", SkinUtf8(harness.Find(u"getProgram1")->GetTooltipText()));
}

TEST_F(SkinTest, AboutBoxIsCentredOverTheMainWindow)
{
    ASSERT_TRUE(harness.Build(u"mainControl"));
    const RCPtr<LControl> about = harness.CreateTopLevelControl(u"dialogAbout");
    ASSERT_TRUE(about);
    // Centred over the 1200 by 550 main window: (1200 − 500) / 2 = 350 and (550 − 200) / 2 = 175.
    EXPECT_EQ((RectT<double>{350, 175, 500, 200}), about->GetRect());
    EXPECT_EQ("About Tuvex RKT4 Editor", SkinUtf8(about->GetText()));
}

} // namespace
} // namespace VQ
