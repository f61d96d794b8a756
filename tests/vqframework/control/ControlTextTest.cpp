/*
 * Tests a control's text and font: what SetText returns, that a changed text redraws and names the
 * platform window, that looks receive text and font, and how a font is built from the application
 * default or the parent, with name, size and style each either inherited or given. FontControl
 * lets a test set the two skin flags directly, and it records its OnFontChanged and
 * InheritParentFont calls into the fixture's shared log, so the order across several controls can
 * be checked. The fixture sets the default font first, then creates a root control attached to a
 * root window over fake OS services, which record captions; TakeDirty reads what was invalidated.
 */
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"

#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controlbase/LookDescriptor.h"
#include "vqframework/controlbase/SkinDescriptor.h"
#include "vqframework/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ::Testing {
namespace {

using String = LControl::String;
using Log = std::vector<std::u16string>;

// A control whose font settings a test gives as a skin would, and which logs its font hooks.
class FontControl : public TestControl {
public:
    using TestControl::TestControl;

    // What building from a skin does: the two skin flags, then the skin's font.
    VQRESULT SetSkinFont(const char16_t* name, float size, int32_t style, bool inherit, bool relative)
    {
        // The skin flags are written before SetFont, as a skin build would leave them; the size's
        // meaning comes from the relative argument, which SetFont also records.
        m_inheritParentFont = inherit;
        m_fontSizeRelative = relative;
        return SetFont(String(name), size, style, relative);
    }
    bool SizeFromBase() const { return m_fontSizeFromBase; }
    bool NameFromBase() const { return m_fontNameFromBase; }
    bool StyleFromBase() const { return m_fontStyleFromBase; }
    bool SizeRelative() const { return m_fontSizeRelative; }

    // The log entries are the control's name plus a suffix, for example "a:changed", so the order
    // across controls shows in one list.
    void OnFontChanged() override { Record(u":changed"); }
    VQRESULT InheritParentFont() override
    {
        Record(u":inherit");
        // Calls the base so the test still sees the real inheritance while logging that it ran.
        return LControl::InheritParentFont();
    }

    // Null means nothing is recorded; Make points it at the fixture's log.
    Log* log = nullptr;

private:
    void Record(const char16_t* what)
    {
        if (log)
            log->push_back(std::u16string(GetName().View()) + what);
    }
};

// Style 0 and the name "Text Sans" are the defaults, so Font(12) is the fixture's default font;
// tests compare results against a fresh call with equal arguments.
RCPtr<LFont> Font(float size, int32_t style = 0, const char16_t* name = u"Text Sans")
{
    return LFont::GetFont(String(name), size, style);
}

class ControlTextTest : public ::testing::Test {
protected:
    ControlTextTest()
    {
        // Set before the root is created, because creation without a skin takes the application
        // default.
        m_app.services.defaultFont = Font(12);
        m_window = LRootWindow::Create(RCPtr<LRenderer>(), &m_services);
        m_root = Make(u"root", {});
        // Attaching routes invalidation into the window's dirty region and lets the top-level
        // control's text become a caption.
        m_root->AttachToRootWindow(m_window.Get());
        m_root->SetRect({0, 0}, {100, 20});
    }
    // Runs in the destructor body, while m_window is still alive.
    ~ControlTextTest() override { m_root->AttachToRootWindow(nullptr); }

    // Built without skin, the control has the application's default font from its creation, so a
    // skin font that resolves to that font again changes nothing and returns 1.
    RCPtr<FontControl> Make(const char16_t* name, const RCPtr<LControl>& parent)
    {
        RCPtr<LControl> control;
        // Create builds a FontControl, so the static_cast below matches the real type.
        LControl::Create<FontControl>(control, parent, MakeDescriptor(name));
        RCPtr<FontControl> typed(static_cast<FontControl*>(control.Get()));
        // Every control writes into the same log.
        typed->log = &m_log;
        return typed;
    }

    // Whether anything was invalidated since the last call.
    bool TakeDirty()
    {
        RectRegion region;
        // The region is taken out, so the next call sees only newer invalidations.
        m_window->TakeDirtyRegion(region);
        return region.GetCount() > 0;
    }

    ControlTestApplication m_app;
    FakeWindowOSServices m_services;
    RCPtr<LRootWindow> m_window;
    RCPtr<FontControl> m_root;
    Log m_log;
};

TEST_F(ControlTextTest, SetTextReportsWhetherTheTextChangedComparingExactly)
{
    const struct {
        const char16_t* text;
        VQRESULT result;
    } steps[] = {{u"Hello", S_OK}, {u"Hello", S_FALSE}, {u"hello", S_OK}, {u"", S_OK}, {u"", S_FALSE}};
    for (const auto& step : steps) {
        EXPECT_EQ(m_root->SetText(String(step.text)), step.result) << std::string(String(step.text).ToUTF8());
        EXPECT_EQ(m_root->GetText(), step.text);
    }
    // The two-argument form is checked only as a truth value: false for the unchanged empty text,
    // true for a new one.
    EXPECT_FALSE(m_root->SetText(String(u""), false));
    EXPECT_TRUE(m_root->SetText(String(u"x"), false));
}

TEST_F(ControlTextTest, AChangedTextRedrawsAndCaptionsTheWindowAnEqualOneDoesNot)
{
    // Drops the invalidation left by the fixture's SetRect.
    TakeDirty();
    EXPECT_EQ(m_root->SetText(String(u"Title")), S_OK);
    EXPECT_TRUE(TakeDirty());
    // The caption comes from the fake services.
    ASSERT_FALSE(m_services.captions.empty());
    EXPECT_EQ(m_services.captions.back(), u"Title");
    const size_t captions = m_services.captions.size();

    EXPECT_EQ(m_root->SetText(String(u"Title")), S_FALSE);
    EXPECT_FALSE(TakeDirty());
    EXPECT_EQ(m_services.captions.size(), captions);

    // Only the top-level control names the window.
    const RCPtr<FontControl> child = Make(u"child", m_root);
    // A child's text changes, but the caption count stays the same.
    EXPECT_EQ(child->SetText(String(u"Child")), S_OK);
    EXPECT_EQ(m_services.captions.size(), captions);
}

TEST_F(ControlTextTest, AWindowWithoutPlatformWindowTakesTheTextWithoutCaption)
{
    // With no platform window left, SetText must still store the text.
    m_window->ClearOSServices();
    EXPECT_EQ(m_root->SetText(String(u"Title")), S_OK);
    EXPECT_EQ(m_root->GetText(), u"Title");
}

TEST_F(ControlTextTest, LooksTakeTheTextAndTheFontSkippingEmptyEntries)
{
    const RCPtr<LLookDescriptor> descriptor = LLookDescriptor::Create(String(u"look"));
    // Text properties make each created look carry a text block, which the assertion below relies
    // on.
    descriptor->SetTextProperties(LookTextProperties{}, nullptr);
    const RCPtr<LLook> first = LLook::Create(descriptor, false);
    const RCPtr<LLook> last = LLook::Create(descriptor, false);
    ASSERT_TRUE(first && first->GetTextBlock());
    m_root->AddLook(first);
    // A null look sits between the two; SetText and ApplyFont pass over it.
    m_root->AddLook(RCPtr<LLook>());
    m_root->AddLook(last);

    EXPECT_EQ(m_root->SetText(String(u"Label")), S_OK);
    EXPECT_EQ(first->GetTextBlock()->GetText(), u"Label");
    EXPECT_EQ(last->GetTextBlock()->GetText(), u"Label");

    const RCPtr<LFont> font = Font(9);
    EXPECT_EQ(m_root->ApplyFont(font), S_OK);
    EXPECT_EQ(first->GetTextBlock()->GetFont(), font);
    EXPECT_EQ(last->GetTextBlock()->GetFont(), font);
}

TEST_F(ControlTextTest, ATopLevelControlDerivesItsFontFromTheApplicationDefault)
{
    // Creation from a descriptor without skin already took the default: the same font again is 1.
    EXPECT_EQ(m_root->GetFont(), m_app.services.defaultFont);
    // An empty name, size 0 and style -1 each mean "from the base"; the result resolves to the
    // default again, so 1 (S_FALSE).
    EXPECT_EQ(m_root->SetSkinFont(u"", 0, -1, true, false), 1);
    EXPECT_EQ(m_root->GetFont(), m_app.services.defaultFont);
    EXPECT_TRUE(m_root->NameFromBase() && m_root->SizeFromBase() && m_root->StyleFromBase());

    // Only the size comes from the base: the name and Bold are given, giving Text Serif, 12, bold.
    EXPECT_EQ(m_root->SetSkinFont(u"Text Serif", 0, LFont::Bold, false, false), S_OK);
    EXPECT_EQ(m_root->GetFont(), Font(12, LFont::Bold, u"Text Serif"));
    EXPECT_FALSE(m_root->NameFromBase());
    EXPECT_TRUE(m_root->SizeFromBase());
    EXPECT_FALSE(m_root->StyleFromBase());
}

TEST_F(ControlTextTest, WithoutABaseFontOnlyAFullyGivenFontResults)
{
    // Cleared before Make, so the new control is created without a font.
    m_app.services.defaultFont = nullptr;
    // Creation itself finds no font.
    const RCPtr<FontControl> bare = Make(u"bare", {});
    EXPECT_FALSE(bare->GetFont());
    // Nothing is given and there is no base, so E_FAIL.
    EXPECT_EQ(bare->SetSkinFont(u"", 0, -1, false, false), E_FAIL);
    // A factor of 1.5 needs a base size even with a name given, so this also fails.
    EXPECT_EQ(bare->SetSkinFont(u"Text Sans", 1.5f, 0, false, true), E_FAIL);
    EXPECT_FALSE(bare->GetFont());
    EXPECT_FALSE(bare->NameFromBase() || bare->SizeFromBase() || bare->StyleFromBase());

    // A child inheriting from a parent without a font fails the same way.
    const RCPtr<FontControl> child = Make(u"child", bare);
    EXPECT_EQ(child->SetSkinFont(u"", 0, -1, true, false), E_FAIL);
    EXPECT_FALSE(child->GetFont());

    // Name, size and style are all given, so no base is needed.
    EXPECT_EQ(bare->SetSkinFont(u"Text Sans", 10, 0, false, false), S_OK);
    EXPECT_EQ(bare->GetFont(), Font(10));
    EXPECT_FALSE(bare->NameFromBase() || bare->SizeFromBase() || bare->StyleFromBase());
}

TEST_F(ControlTextTest, InheritingChildrenDeriveTheirFontsAgainFromTheParents)
{
    // The root has no parent, so inheriting falls back to the default; unchanged, hence 1.
    ASSERT_EQ(m_root->SetSkinFont(u"", 0, -1, true, false), 1);
    const RCPtr<FontControl> same = Make(u"same", m_root);
    const RCPtr<FontControl> relative = Make(u"relative", m_root);
    const RCPtr<FontControl> named = Make(u"named", m_root);
    const RCPtr<FontControl> fixed = Make(u"fixed", m_root);
    const RCPtr<FontControl> own = Make(u"own", m_root);
    const RCPtr<FontControl> grandchild = Make(u"grandchild", relative);
    ASSERT_EQ(same->SetSkinFont(u"", 0, -1, true, false), 1);
    // 1.5 × 12 = 18.
    ASSERT_EQ(relative->SetSkinFont(u"", 1.5f, -1, true, true), S_OK);
    ASSERT_EQ(named->SetSkinFont(u"Text Mono", 0, LFont::Italic, true, false), S_OK);
    ASSERT_EQ(fixed->SetSkinFont(u"Text Mono", 8, 0, true, false), S_OK);
    ASSERT_EQ(own->SetSkinFont(u"", 0, -1, false, false), 1);
    // S_OK because the grandchild moves from the default 12 to relative's 18.
    ASSERT_EQ(grandchild->SetSkinFont(u"", 0, -1, true, false), S_OK);

    // Everything from the parent: the parent's font object itself.
    EXPECT_EQ(same->GetFont(), m_root->GetFont());
    EXPECT_EQ(relative->GetFont(), Font(18));
    EXPECT_FLOAT_EQ(relative->GetFontSizeFactor(), 1.5f);
    EXPECT_EQ(grandchild->GetFont(), relative->GetFont());
    EXPECT_EQ(named->GetFont(), Font(12, LFont::Italic, u"Text Mono"));

    // Each inheriting child recomputes: relative becomes 1.5 × 20 = 30 bold; named keeps Text Mono
    // and Italic but takes 20; fixed gave everything, so it stays Text Mono 8 with no Bold.
    ASSERT_EQ(m_root->ApplyFont(Font(20, LFont::Bold)), S_OK);
    EXPECT_EQ(same->GetFont(), m_root->GetFont());
    EXPECT_EQ(relative->GetFont(), Font(30, LFont::Bold));
    EXPECT_FLOAT_EQ(relative->GetFontSizeFactor(), 1.5f);
    EXPECT_EQ(grandchild->GetFont(), relative->GetFont());
    EXPECT_EQ(named->GetFont(), Font(20, LFont::Italic, u"Text Mono"));
    EXPECT_EQ(fixed->GetFont(), Font(8, 0, u"Text Mono"));
    // Not inheriting: the application's default stays its base.
    EXPECT_EQ(own->GetFont(), m_app.services.defaultFont);
}

TEST_F(ControlTextTest, ApplyFontNotifiesTheControlThenItsChildrenInInsertionOrder)
{
    ASSERT_EQ(m_root->SetSkinFont(u"", 0, -1, true, false), 1);
    const RCPtr<FontControl> a = Make(u"a", m_root);
    const RCPtr<FontControl> b = Make(u"b", m_root);
    ASSERT_EQ(a->SetSkinFont(u"", 0, -1, true, false), 1);
    ASSERT_EQ(b->SetSkinFont(u"", 0, -1, true, false), 1);
    m_log.clear();
    TakeDirty();

    // The control itself is notified first, then each child in turn inherits and then reports its
    // change.
    EXPECT_EQ(m_root->ApplyFont(Font(14)), S_OK);
    EXPECT_EQ(m_log, (Log{u"root:changed", u"a:inherit", u"a:changed", u"b:inherit", u"b:changed"}));
    EXPECT_TRUE(TakeDirty());

    // An equal font: nothing happens.
    m_log.clear();
    // An equal font returns 1, logs nothing and invalidates nothing.
    EXPECT_EQ(m_root->ApplyFont(Font(14)), 1);
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(TakeDirty());
    // A null font is rejected and leaves the font as it was.
    EXPECT_EQ(m_root->ApplyFont(RCPtr<LFont>()), E_INVALIDARG);
    EXPECT_EQ(m_root->GetFont(), Font(14));

    // A font given straight to a child is its own: it no longer follows the parent.
    EXPECT_EQ(a->ApplyFont(Font(7)), S_OK);
    EXPECT_FALSE(a->NameFromBase() || a->SizeFromBase() || a->StyleFromBase());
    EXPECT_EQ(m_root->ApplyFont(Font(16)), S_OK);
    EXPECT_EQ(a->GetFont(), Font(7));
    EXPECT_EQ(b->GetFont(), Font(16));
}

// The relative argument, not the flag a previous call left, decides whether the size is a factor.
// A parent that counts the changes its children report.
class ChildChangeCounter : public TestControl {
public:
    using TestControl::TestControl;

    // Counts each report, then forwards it so the base behaviour still happens.
    VQRESULT OnChildChanged(const RCPtr<LControl>& child) override
    {
        ++changes;
        return TestControl::OnChildChanged(child);
    }

    int changes = 0;
};

TEST_F(ControlTextTest, AControlBuiltWithASkinFontIsPlacedOnce)
{
    // Built directly, not from a descriptor, so it has no layout of its own.
    RCPtr<ChildChangeCounter> parent(new ChildChangeCounter(m_root, String(u"parent")));
    parent->SetRect({0, 0}, {100, 20});
    const RCPtr<LControlDescriptor> descriptor = MakeDescriptor(u"labelled");
    // The layout fixes the child at 30 by 10.
    descriptor->GetLayout()->XSize = {ReferenceSelf, String(), 0, 30};
    descriptor->GetLayout()->YSize = {ReferenceSelf, String(), 0, 10};
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(u"skin"));
    // The skin gives only name and size; the style is left unset.
    skin->fontName = String(u"Text Serif");
    skin->fontSize = 14;
    descriptor->SetSkin(skin);

    RCPtr<LControl> child;
    LControl::Create<TestControl>(child, parent, descriptor);
    ASSERT_TRUE(child);
    EXPECT_EQ(Font(14, 0, u"Text Serif"), child->GetFont());
    EXPECT_EQ((RectT<double>{0, 0, 30, 10}), child->GetRect());
    // One change report shows that applying the skin font did not place the child a second time.
    EXPECT_EQ(1, parent->changes);
}

TEST_F(ControlTextTest, SetFontTakesTheRelativeArgumentForTheSize)
{
    ASSERT_EQ(m_root->SetSkinFont(u"", 0, -1, true, false), 1);
    const RCPtr<FontControl> child = Make(u"child", m_root);

    ASSERT_EQ(child->SetSkinFont(u"", 0, -1, true, false), 1);
    ASSERT_FALSE(child->SizeRelative());
    // The flag was false, yet the true argument makes 1.5 a factor: 1.5 × 12 = 18.
    EXPECT_EQ(child->SetFont(String(), 1.5f, -1, true), S_OK);
    EXPECT_EQ(child->GetFont(), Font(18));
    EXPECT_TRUE(child->SizeRelative());
    EXPECT_FLOAT_EQ(child->GetFontSizeFactor(), 1.5f);

    // An absolute 14 clears the relative flag and resets the factor to 1.
    EXPECT_EQ(child->SetFont(String(), 14, -1, false), S_OK);
    EXPECT_EQ(child->GetFont(), Font(14));
    EXPECT_FALSE(child->SizeFromBase());
    EXPECT_FALSE(child->SizeRelative());
    EXPECT_FLOAT_EQ(child->GetFontSizeFactor(), 1.0f);
    // A given size stays when the parent's changes; the name still follows.
    ASSERT_EQ(m_root->ApplyFont(Font(20, 0, u"Text Serif")), S_OK);
    // The given 14 stays, while the name follows the parent to Text Serif.
    EXPECT_EQ(child->GetFont(), Font(14, 0, u"Text Serif"));
}

} // namespace
} // namespace VQ::Testing
