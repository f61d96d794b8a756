// The application's clipboard service over the in-process platform clipboard: text and objects on the
// clipboard, the cache keyed by the change counter, failed writes, and the edit requests routed to the
// focus scope of the active window's focus control.
#include "vqframework/control/Clipboard.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardBackEnds.h"
#include "tests/harness/UIHarness.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LClipboard::String;
using Testing::HarnessControl;
using Testing::UIHarness;

RCPtr<LRefCountedObject> TextObject(const char16_t* text)
{
    // Wraps the characters in the clipboard's own text object type, the kind that SetText writes
    // as text rather than as an object marker.
    return LClipboard::TextObject::Create(String(text));
}

// The text of a text object; "<null>" for none and "<object>" for any other object.
std::u16string TextOf(const RCPtr<LRefCountedObject>& content)
{
    if (!content)
        return u"<null>";
    // Any object that is not a TextObject is reported as "<object>", so tests can tell application
    // objects from text.
    const auto* text = dynamic_cast<const LClipboard::TextObject*>(content.Get());
    return text ? std::u16string(text->View()) : u"<object>";
}

std::string PlatformText()
{
    std::string text;
    (void)Platform::GetClipboardText(text);
    return text;
}

// The fake application holding the clipboard under test, which another program's copy reaches.
class ClipboardApplication : public test::FakeApplicationServices {
public:
    // Hands out the clipboard under test, so the platform's notice of another program's copy
    // reaches this instance.
    RCPtr<LClipboard> GetClipboard() override { return clipboard; }
    RCPtr<LClipboard> clipboard;
};

// Something of the application's that is not text.
class Widget : public virtual LRefCountedObject {};

class ClipboardTest : public ::testing::Test {
protected:
    ClipboardTest()
    {
        // The memory clipboard's state is process-wide, so each test starts from a writable, empty
        // foreign content.
        Platform::SetMemoryClipboardRefusing(false);
        Platform::SetMemoryClipboardFromOtherProgram(std::nullopt);
        app.clipboard = clipboard;
    }
    ~ClipboardTest() override
    {
        // Reset again so a test that refused writes cannot affect later tests.
        Platform::SetMemoryClipboardRefusing(false);
        // Drops the clipboard's notification registrations before the fixture lets go of it.
        clipboard->UnregisterAll();
        app.clipboard = nullptr;
    }

    // Another program puts this on the clipboard, and the window loop hears of it.
    static void OtherProgramCopies(const std::optional<std::string>& text)
    {
        // The content changes first, then the update notice arrives, matching the order of a real
        // copy by another program.
        Platform::SetMemoryClipboardFromOtherProgram(text);
        Platform::OnClipboardUpdate();
    }

    // Declared before app and clipboard, so the memory back end is selected before either is
    // constructed, since members are built in declaration order.
    test::ScopedEnvironmentVariable backEnd{"VQ_CLIPBOARD", "memory"};
    ClipboardApplication app;
    RCPtr<LClipboard> clipboard = LClipboard::Create();
};

TEST_F(ClipboardTest, TextGoesOnTheClipboardAndIsReadBackFromTheCache)
{
    const RCPtr<LRefCountedObject> text = TextObject(u"abc");
    // SetText takes any ref-counted object; a TextObject is written as plain UTF-8 text.
    ASSERT_EQ(S_OK, clipboard->SetText(text));
    EXPECT_EQ("abc", PlatformText());
    // Plain text leaves no object marker on the clipboard.
    EXPECT_FALSE(Platform::HasClipboardObjectMarker());

    // Changed behind the counter's back: the cache answers, the clipboard is not read.
    Platform::SetMemoryClipboardFromOtherProgram("not read");
    // The cache returns the same object pointer that was set, not a copy read back from the
    // clipboard.
    EXPECT_EQ(text.Get(), clipboard->GetText().Get());
}

TEST_F(ClipboardTest, NonAsciiTextTravelsWhole)
{
    ASSERT_EQ(S_OK, clipboard->SetText(TextObject(u"\u00E4\u20AC \U0001F3B9")));
    // UTF-16 is converted to UTF-8: U+00E4 becomes two bytes, U+20AC three, and the surrogate pair
    // for U+1F3B9 four.
    EXPECT_EQ("\xC3\xA4\xE2\x82\xAC \xF0\x9F\x8E\xB9", PlatformText());

    OtherProgramCopies("\xC3\xB6\xF0\x9F\x8E\xB8");
    // The conversion also works in the other direction, and the four-byte sequence becomes a
    // surrogate pair again.
    EXPECT_EQ(u"\u00F6\U0001F3B8", TextOf(clipboard->GetText()));
}

TEST_F(ClipboardTest, AnotherProgramsContentIsReadAgainAtEveryLook)
{
    ASSERT_EQ(S_OK, clipboard->SetText(TextObject(u"ours")));
    // After another program's copy, the foreign text replaces the cached "ours".
    OtherProgramCopies("theirs");
    EXPECT_EQ(u"theirs", TextOf(clipboard->GetText()));

    // A third program replaces it; the system tells only the program that lost it.
    Platform::SetMemoryClipboardFromOtherProgram("a third's");
    // No update notice arrived, yet the new text is read: foreign content is not cached.
    EXPECT_EQ(u"a third's", TextOf(clipboard->GetText()));
    Platform::SetMemoryClipboardFromOtherProgram(std::nullopt);
    // No text on the clipboard reads as a null object.
    EXPECT_EQ(u"<null>", TextOf(clipboard->GetText())) << "an image is no text";
}

TEST_F(ClipboardTest, IllFormedTextIsCarriedWithReplacementCharacters)
{
    // Each ill-formed byte becomes one U+FFFD. A truncated three-byte sequence gives two, and an
    // encoded surrogate (ED A0 80) gives three.
    struct Case {
        const char* theirs;
        std::u16string read;
    } cases[] = {
        {"abc\xFF" "def", u"abc\uFFFDdef"},
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"},
        {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},
        {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theirs);
        OtherProgramCopies(c.theirs);
        EXPECT_EQ(c.read, TextOf(clipboard->GetText()));
    }

    // Our own unpaired surrogates are no UTF-8 either.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), 0};
    ASSERT_EQ(S_OK, clipboard->SetText(TextObject(lone)));
    EXPECT_EQ("a\xEF\xBF\xBD" "b\xEF\xBF\xBD", PlatformText());
}

TEST_F(ClipboardTest, AnObjectIsMarkedAndGivenBackUntilAnotherProgramTakesTheClipboard)
{
    // The clipboard is initialised here, unlike in the text-only tests.
    ASSERT_EQ(S_OK, clipboard->Initialize());
    const RCPtr<LRefCountedObject> widget(new Widget());
    ASSERT_EQ(S_OK, clipboard->SetText(widget));
    // An object that is not text puts only a marker on the clipboard and no text.
    EXPECT_TRUE(Platform::HasClipboardObjectMarker());
    EXPECT_FALSE(Platform::HasClipboardText());
    // Reading back returns the object from the cache itself.
    EXPECT_EQ(widget.Get(), clipboard->GetText().Get());

    OtherProgramCopies("theirs");
    EXPECT_EQ(u"theirs", TextOf(clipboard->GetText()));
    // A count of one means only the test's own pointer is left, so the cache released its
    // reference on the update notice.
    EXPECT_EQ(1, widget->GetRefCount()) << "the cache let go of the object when the clipboard was taken";
}

TEST_F(ClipboardTest, NullForgetsTheCacheAndLeavesTheClipboardAlone)
{
    ASSERT_EQ(S_OK, clipboard->SetText(TextObject(u"kept on the clipboard")));
    const uint32_t count = Platform::GetClipboardChangeCount();
    // Null succeeds without writing, so the change counter stays the same.
    EXPECT_EQ(S_OK, clipboard->SetText(nullptr));
    EXPECT_EQ(count, Platform::GetClipboardChangeCount());
    EXPECT_EQ("kept on the clipboard", PlatformText());

    ASSERT_EQ(S_OK, clipboard->SetText(TextObject(u"next")));
    // After a null set, the next write and read behave normally.
    EXPECT_EQ(u"next", TextOf(clipboard->GetText()));
}

// A refused write: the call fails, the next call is not taken for a re-entry, and the text that never
// reached the clipboard is not pasted.
TEST_F(ClipboardTest, ARefusedWriteFailsAndLeavesNoCacheBehind)
{
    ASSERT_EQ(S_OK, clipboard->SetText(TextObject(u"old")));
    // From here every write to the memory clipboard is refused.
    Platform::SetMemoryClipboardRefusing(true);
    // The refused text write returns E_FAIL, and the clipboard still holds "old".
    EXPECT_EQ(E_FAIL, clipboard->SetText(TextObject(u"new")));
    EXPECT_EQ(u"old", TextOf(clipboard->GetText()));
    // An object write is refused in the same way.
    EXPECT_EQ(E_FAIL, clipboard->SetText(RCPtr<LRefCountedObject>(new Widget())));
    EXPECT_EQ(u"old", TextOf(clipboard->GetText()));

    Platform::SetMemoryClipboardRefusing(false);
    // Once writes are accepted again, SetText succeeds, so the earlier failures left no state that
    // blocks it.
    EXPECT_EQ(S_OK, clipboard->SetText(TextObject(u"after")));
    EXPECT_EQ(u"after", TextOf(clipboard->GetText()));
}

TEST(ClipboardInitialize, FailsLoudlyWithoutTheApplicationCentre)
{
    // Created outside any fixture, so no fake application is present.
    const RCPtr<LClipboard> clipboard = LClipboard::Create();
    try {
        (void)clipboard->Initialize();
        FAIL() << "no exception";
    } catch (const FailedResultException& error) {
        const std::string message = error.what();
        // The message names the failure kind, the method and the source file.
        EXPECT_NE(std::string::npos, message.find("Failed Result")) << message;
        EXPECT_NE(std::string::npos, message.find("LClipboard::Initialize")) << message;
        EXPECT_NE(std::string::npos, message.find("vqframework/control/Clipboard.cpp")) << message;
    }
}

// A focus scope that can perform the edits the test allows, and records those it performed.
class EditingControl : public HarnessControl {
public:
    EditingControl(const RCPtr<LControl>& parent, const String& name) : HarnessControl(parent, name) {}

    // IsFocusScope reads this flag, so only a control marked here takes the edits.
    void MakeFocusScope() { m_focusScope = true; }
    bool IsFocusScope() const override { return m_focusScope; }
    // Reports an edit as possible only if its code is in the allowed set.
    bool CanPerformEdit(int32_t code) override { return allowed.count(code) != 0; }
    VQRESULT PerformEdit(int32_t code) override
    {
        // Records every edit that reaches the control and always reports success.
        performed.push_back(code);
        return S_OK;
    }

    // All four edits are allowed until a test narrows the set.
    std::set<int32_t> allowed{LControl::EditCut, LControl::EditCopy, LControl::EditPaste, LControl::EditDelete};
    std::vector<int32_t> performed;
};

// Factory that makes the harness build EditingControl objects for its control class.
RCPtr<LControl>& CreateEditingControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                      const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<EditingControl>(out, parent, descriptor);
}

class ClipboardEditTest : public ::testing::Test {
protected:
    ClipboardEditTest()
    {
        // Registered before Build, so the named controls are created as EditingControls.
        harness.RegisterControlClass(u"Harness.Control", &CreateEditingControl);
        harness.Build();
        first = harness.Find<EditingControl>(u"first");
        second = harness.Find<EditingControl>(u"second");
        // Only "first" is a focus scope; "second" stays outside any scope and is used for that
        // case.
        first->MakeFocusScope();
    }
    ~ClipboardEditTest() override { clipboard->UnregisterAll(); }

    // Sends the request through the application's notification centre; the result is ignored.
    void Send(const char16_t* request)
    {
        (void)harness.App().center->Send(LNotification::Create(request));
    }

    UIHarness harness;
    // Not initialised by the fixture, so the first test can check requests before Initialize.
    RCPtr<LClipboard> clipboard = LClipboard::Create();
    RCPtr<EditingControl> first;
    RCPtr<EditingControl> second;
};

TEST_F(ClipboardEditTest, EachRequestPerformsItsEditOnTheFocusScope)
{
    ASSERT_TRUE(first && second);
    // Before Initialize the clipboard does not act on edit requests.
    Send(u"NID_EDIT_PASTE_REQ");
    EXPECT_TRUE(first->performed.empty()) << "not initialised yet";

    ASSERT_EQ(S_OK, clipboard->Initialize());
    // The focus goes to the focus scope, so requests are routed to it.
    harness.RootWindow()->SetFocusControl(first);
    ASSERT_EQ(first.Get(), harness.RootWindow()->GetFocusControl().Get());
    // Each request maps to its own edit code, performed in the order sent.
    for (const char16_t* request : {u"NID_EDIT_CUT_REQ", u"NID_EDIT_COPY_REQ", u"NID_EDIT_PASTE_REQ",
                                    u"NID_EDIT_DELETE_REQ"})
        Send(request);
    EXPECT_EQ((std::vector<int32_t>{LControl::EditCut, LControl::EditCopy, LControl::EditPaste, LControl::EditDelete}),
              first->performed);

    // With only copy allowed, CanPerformEdit reflects the control's answer.
    first->allowed = {LControl::EditCopy};
    first->performed.clear();
    EXPECT_TRUE(clipboard->CanPerformEdit(LControl::EditCopy));
    EXPECT_FALSE(clipboard->CanPerformEdit(LControl::EditPaste));
    // A disallowed edit returns S_FALSE and never reaches the control's PerformEdit, as the
    // recorded list shows.
    EXPECT_EQ(S_FALSE, clipboard->PerformEdit(LControl::EditPaste));
    EXPECT_EQ(S_OK, clipboard->PerformEdit(LControl::EditCopy));
    EXPECT_EQ(std::vector<int32_t>{LControl::EditCopy}, first->performed);
}

TEST_F(ClipboardEditTest, NothingHappensWithoutAFocusScopeToEdit)
{
    ASSERT_EQ(S_OK, clipboard->Initialize());
    struct Case {
        const char* what;
        EditingControl* focus;
        bool active;
    };
    // The cases run in order on shared state; the last one restores the focus to "first" but
    // leaves no window active.
    const Case cases[] = {
        {"nothing has the focus", nullptr, true},
        {"the focus control is in no focus scope", second.Get(), true},
        {"no window is active", first.Get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.RootWindow()->SetFocusControl(RCPtr<LControl>(c.focus));
        // With no active root window, the focus control of the root window is not consulted.
        harness.App().activeRootWindow = c.active ? harness.RootWindow().Get() : nullptr;
        EXPECT_FALSE(clipboard->CanPerformEdit(LControl::EditPaste));
        EXPECT_EQ(S_FALSE, clipboard->PerformEdit(LControl::EditPaste));
        Send(u"NID_EDIT_PASTE_REQ");
        // Neither control records an edit in any case, whether through the direct calls or the
        // notification.
        EXPECT_TRUE(first->performed.empty());
        EXPECT_TRUE(second->performed.empty());
    }
}

} // namespace
} // namespace VQ
