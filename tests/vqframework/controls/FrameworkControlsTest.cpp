/*
 * Checks that registering the framework controls with a control factory binds every skin class
 * name to a create function that makes a control of the expected class. It also checks that the
 * registration leaves a name the application registered earlier untouched. Each entry of the table
 * pairs a name with a type predicate. The first test registers the framework controls, looks up
 * each name's function, calls it with an empty parent and a fresh descriptor, and tests the result
 * against the predicate. The second test registers its own function first and expects the lookup
 * to still return that function.
 */
#include "vqframework/controls/FrameworkControls.h"

#include "tests/vqframework/control/ControlTestSupport.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/CheckedComboBox.h"
#include "vqframework/controls/CheckedListBox.h"
#include "vqframework/controls/CheckedListBoxItem.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/ComboMenu.h"
#include "vqframework/controls/ComboSlider.h"
#include "vqframework/controls/FileDropper.h"
#include "vqframework/controls/Knob.h"
#include "vqframework/controls/Label.h"
#include "vqframework/controls/LevelMeter.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/controls/MenuListBoxItem.h"
#include "vqframework/controls/MultiColumnListBox.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/PopupMenu.h"
#include "vqframework/controls/ProgressBar.h"
#include "vqframework/controls/ScrollBar.h"
#include "vqframework/controls/Slider.h"
#include "vqframework/controls/Splitter.h"
#include "vqframework/controls/StatusBar.h"
#include "vqframework/controls/TabControl.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/controls/ToolTip.h"
#include "vqframework/controls/TreeView.h"
#include "vqframework/controls/TreeViewItem.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace VQ {
namespace {

// Accepts the class or anything derived from it; a null control gives false, because dynamic_cast
// of a null pointer is null.
template <class T> bool Is(LControl* control) { return dynamic_cast<T*>(control) != nullptr; }
// For a class that others derive from: that class itself, not one built on it.
template <class T> bool IsExactly(LControl* control) { return control && typeid(*control) == typeid(T); }

// Every framework class a skin may name, with the class the factory must make for it.
const struct {
    // Several names may share one class, such as the three that expect LPanel, so names are unique
    // here but classes are not.
    const char16_t* className;
    // A plain function pointer, so the table can hold instantiations of either Is or IsExactly.
    bool (*isExpected)(LControl*);
} FrameworkClasses[] = {
    {u"Framework.Panel", &Is<LPanel>},
    {u"Framework.ScrollChannel", &Is<LPanel>},
    {u"Framework.ComboSlider.DropDownPanel", &Is<LPanel>},
    {u"Framework.Button", &Is<LButton>},
    {u"Framework.Label", &Is<LLabel>},
    {u"Framework.ToolTip", &Is<LToolTip>},
    {u"Framework.TextBox", &Is<LTextBox>},
    {u"Framework.NumericUpDown", &Is<LNumericUpDown>},
    {u"Framework.ScrollBar", &Is<LScrollbar>},
    {u"Framework.Slider", &Is<LSlider>},
    {u"Framework.ComboSlider", &Is<LComboSlider>},
    {u"Framework.ListBox", &Is<LListBox>},
    {u"Framework.listboxNoScroll", &Is<LListBox>},
    {u"Framework.ListBoxItem", &Is<LListBoxItem>},
    {u"Framework.OverlayButton", &Is<LListBoxItem>},
    {u"Framework.CheckedListBox", &Is<LCheckedListBox>},
    {u"Framework.ListBoxWithIcons", &Is<LCheckedListBox>},
    {u"Framework.CheckedListBoxItem", &Is<LCheckedListBoxItem>},
    {u"Framework.TreeView", &Is<LTreeView>},
    {u"Framework.TreeViewItem", &Is<LTreeViewItem>},
    {u"Framework.PopupMenu", &Is<LPopupMenu>},
    {u"Framework.MenuItem", &Is<LMenuListBoxItem>},
    {u"Framework.ComboMenu", &Is<LComboMenu>},
    {u"Framework.MainMenu", &Is<LMainMenu>},
    {u"Framework.FileDropper", &Is<LFileDropper>},
    {u"Framework.StatusBar", &Is<LStatusBar>},
    {u"Framework.ComboBox", &IsExactly<LComboBox>},
    {u"Framework.ComboTextBox", &IsExactly<LComboBox>},
    {u"Framework.CheckedComboBox", &Is<LCheckedComboBox>},
    {u"Framework.ComboBoxWithIcons", &Is<LCheckedComboBox>},
    {u"Framework.SplitterH", &Is<LSplitterH>},
    {u"Framework.SplitterV", &Is<LSplitterV>},
    {u"Framework.Knob", &IsExactly<LKnob>},
    {u"Framework.listbox2ColumnSortable", &Is<LMultiColumnListBox>},
    {u"Framework.TabControl", &Is<LTabControl>},
    {u"Framework.LevelMeter", &Is<LLevelMeter>},
    {u"Framework.ProgressBar", &Is<LProgressBar>},
};

TEST(FrameworkControlsTest, EveryFrameworkClassCreatesItsControl)
{
    Testing::ControlTestApplication application;
    // Registration must come before any lookup; the ASSERT ends the test at once if it fails,
    // rather than failing every entry.
    ASSERT_EQ(S_OK, RegisterFrameworkControls(*application.factory));
    for (const auto& entry : FrameworkClasses) {
        // Converted to UTF-8 only so that SCOPED_TRACE names the entry in any failure reported
        // inside the loop.
        const std::string className = Testing::U8(LControl::String(entry.className));
        SCOPED_TRACE(className);
        ControlCreateFunction function = nullptr;
        ASSERT_EQ(S_OK, application.factory->GetControlCreateFunction(LControl::String(entry.className), function));
        RCPtr<LControl> made;
        // The first argument receives the new control; the parent is an empty pointer, so each
        // control is made without a parent.
        function(made, RCPtr<LControl>(), Testing::MakeDescriptor(u"made"));
        // The ASSERT stops the loop here, so the predicate and ReleaseCyclicReferences below are
        // never reached with a null control.
        ASSERT_TRUE(made);
        EXPECT_TRUE(entry.isExpected(made.Get()));
        // Each control made in the loop has its cyclic references released before made leaves
        // scope at the end of the pass.
        made->ReleaseCyclicReferences();
    }
}

TEST(FrameworkControlsTest, AClassTheApplicationRegisteredFirstStaysItsOwn)
{
    Testing::ControlTestApplication application;
    const LControl::String className(u"Framework.Panel");
    // Framework.Panel is taken before RegisterFrameworkControls runs, which still has to return
    // S_OK below.
    ASSERT_EQ(S_OK, application.factory->RegisterControlCreateFunction(className, &Testing::CreateTestControl));
    ASSERT_EQ(S_OK, RegisterFrameworkControls(*application.factory));
    ControlCreateFunction function = nullptr;
    ASSERT_EQ(S_OK, application.factory->GetControlCreateFunction(className, function));
    // Equality of the function pointers shows that the earlier binding was kept and not
    // overwritten.
    EXPECT_EQ(&Testing::CreateTestControl, function);
}

} // namespace
} // namespace VQ
