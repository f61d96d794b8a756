/*
 * Registers every framework control class with a factory by calling each class's static
 * RegisterCreateFunctions in a fixed order, and stops at the first failure. Each entry registers
 * its own skin class names, so this file only fixes which classes take part and in what order.
 * Adding a control class means including its header and placing its function in the list at the
 * position its names should take.
 */
#include "vqframework/controls/FrameworkControls.h"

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

namespace VQ {

VQRESULT RegisterFrameworkControls(LControlFactory& factory)
{
    // The braced list is a std::initializer_list of function pointers that all share the signature
    // VQRESULT(LControlFactory&), so any class whose RegisterCreateFunctions has another signature
    // will not compile here.
    for (VQRESULT (*registerClasses)(LControlFactory&) :
         // In the order the skins' class names list them: the first registration of a name stays.
         {&LButton::RegisterCreateFunctions, &LListBoxItem::RegisterCreateFunctions,
          &LListBox::RegisterCreateFunctions, &LCheckedListBox::RegisterCreateFunctions,
          &LCheckedListBoxItem::RegisterCreateFunctions, &LMultiColumnListBox::RegisterCreateFunctions,
          &LScrollbar::RegisterCreateFunctions,
          &LPanel::RegisterCreateFunctions, &LComboBox::RegisterCreateFunctions,
          &LCheckedComboBox::RegisterCreateFunctions, &LComboSlider::RegisterCreateFunctions,
          &LSlider::RegisterCreateFunctions, &LKnob::RegisterCreateFunctions, &LTabControl::RegisterCreateFunctions,
          &LLabel::RegisterCreateFunctions,
          &LTextBox::RegisterCreateFunctions, &LNumericUpDown::RegisterCreateFunctions,
          &LToolTip::RegisterCreateFunctions, &LPopupMenu::RegisterCreateFunctions,
          &LMenuListBoxItem::RegisterCreateFunctions, &LComboMenu::RegisterCreateFunctions,
          &LMainMenu::RegisterCreateFunctions, &LFileDropper::RegisterCreateFunctions,
          &LStatusBar::RegisterCreateFunctions, &LSplitterBase::RegisterCreateFunctions,
          &LLevelMeter::RegisterCreateFunctions, &LProgressBar::RegisterCreateFunctions,
          &LTreeView::RegisterCreateFunctions, &LTreeViewItem::RegisterCreateFunctions}) {
        // It returns at once without undoing anything: entries earlier in the list stay
        // registered, and every entry after the failing one is never registered.
        if (const VQRESULT result = registerClasses(factory); Failed(result))
            return result;
    }
    // Reached only when all 29 entries succeeded.
    return S_OK;
}

} // namespace VQ
