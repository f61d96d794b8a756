// What the controls tests share: the framework classes registered on a harness, a skin document
// made in code around the fixture's looks, a log of the notifications a control sends, and an
// application with the in-process clipboard and the edit hot keys.
#pragma once

#include "platform/clipboard/ClipboardBackEnds.h"
#include "tests/harness/UIHarness.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPaths.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/control/Clipboard.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/controls/FrameworkControls.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VQ::Testing {

// A look list of 14 entries, every one the fixture's framed look (text area = the whole control),
// so that the entry shown tells the state, as a button's looks do.
inline constexpr char ButtonLookList[] = "Controls.Button14";

// Registers the framework classes and reads a skin whose top-level "controls" panel (1200 x 550)
// holds the given SubControl elements, and whose other top-level entries are topLevel; the skin
// becomes the current one. Call before Build.
inline void AddControlsSkin(UIHarness& harness, std::string_view subControls, std::string_view topLevel = {})
{
    ASSERT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><LookLists>)";
    document += std::string(R"(<LookList Name=")") + ButtonLookList + R"(" NumLooks="14">)";
    for (int index = 0; index < 14; ++index)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(index) + R"(" />)";
    document += R"(</LookList></LookLists><Skins><Skin Name="Controls" FontName="Arial" FontSize="9">
        <SubControl Name="controls" Class="Harness.Panel"><Skin Name="Plain" LookList="Harness.Plain" />)";
    document += subControls;
    document += "</SubControl>";
    document += topLevel;
    document += "</Skin></Skins></Varquen_Skin_Definitions>";
    LControlFactory& factory = harness.Factory();
    ASSERT_EQ(S_OK, factory.ParseXML(document.data(), int32_t(document.size())))
        << factory.GetParseErrorText().ToUTF8().GetString();
}

// Reads a skin document whose image parts name files of the fixture images' folder
// (tests/vqframework/graphics/resources; CE.png is 4 x 4, every pixel different).
inline void ParseWithFixtureImages(UIHarness& harness, const std::string& document)
{
    LControlFactory& factory = harness.Factory();
    const LControl::String before = factory.GetResourcePrefix();
    const std::string folder = test::SourcePath("tests/vqframework/graphics/resources") + "/";
    factory.SetResourcePrefix(LControl::String(folder.c_str()));
    const VQRESULT parsed = factory.ParseXML(document.data(), int32_t(document.size()));
    factory.SetResourcePrefix(before);
    ASSERT_EQ(S_OK, parsed) << factory.GetParseErrorText().ToUTF8().GetString();
}

// The <Parts> and <Looks> of a look "<name>.IconStrip" whose three non-client parts are one-pixel
// icons cut from CE.png, each a different pixel: what a list with icons takes from its fourth look.
inline std::string IconStripXml(std::string_view name)
{
    const std::string prefix(name);
    std::string parts = "<Parts>";
    std::string look = R"(<Looks><Look Name=")" + prefix + R"(.IconStrip">)";
    for (int i = 0; i < 3; ++i) {
        const std::string part = prefix + ".Icon" + std::to_string(i);
        parts += R"(<Part Name=")" + part + R"(" Width="1" Height="1" ResizeType="Stretch" ImageFile="CE.png" ImageLocX=")" +
                 std::to_string(i) + R"(" ImageLocY="0" />)";
        look += R"(<NonClientPart Name=")" + part + R"(" OffsetLeft=")" + std::to_string(i) +
                R"(" OffsetTop="0" Width="1" Height="1" />)";
    }
    return parts + "</Parts>" + look + "</Look></Looks>";
}

// One SubControl element at a fixed place in its parent's client area, with a tab stop and a look
// list; inner is the XML inside it (create parameters, children).
inline std::string SubControl(std::string_view name, std::string_view className, int x, int y, int width, int height,
                              std::string_view lookList, std::string_view inner = {})
{
    return std::string(R"(<SubControl Name=")") + std::string(name) + R"(" Class=")" + std::string(className) +
           R"(" XPositionToControl="Client" XPositionAbs=")" + std::to_string(x) +
           R"(" YPositionToControl="Client" YPositionAbs=")" + std::to_string(y) +
           R"(" XSizeToControl="Self" XSizeAbs=")" + std::to_string(width) +
           R"(" YSizeToControl="Self" YSizeAbs=")" + std::to_string(height) + R"(" TabStop="1">)" +
           R"(<Skin Name="Look" LookList=")" + std::string(lookList) + R"(" />)" + std::string(inner) +
           "</SubControl>";
}

// The channel's three looks (normal, pressed, disabled), their client areas without an offset as in
// the application's skins.
inline constexpr char ScrollBarChannelLooks[] = "Controls.ScrollChannel";

inline void AddScrollBarChannelLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><LookLists>)";
    document += std::string(R"(<LookList Name=")") + ScrollBarChannelLooks + R"(" NumLooks="3">)";
    for (int index = 0; index < 3; ++index)
        document += R"(<Look Name="Harness.Plain" Index=")" + std::to_string(index) + R"(" />)";
    document += "</LookList></LookLists></Varquen_Skin_Definitions>";
    ASSERT_EQ(S_OK, harness.Factory().ParseXML(document.data(), int32_t(document.size())))
        << harness.Factory().GetParseErrorText().ToUTF8().GetString();
}

// A bar of the application's make: arrows 17 square at both ends, the channel between them and a
// thumb 17 thick in it. channelLength is the channel's run; thumb false leaves the thumb out.
inline std::string ScrollBarXml(const char* name, bool vertical, int x, int y, int channelLength, bool thumb = true)
{
    const int length = channelLength + 34;
    const int width = vertical ? 17 : length;
    const int height = vertical ? length : 17;
    const auto at = [vertical](int along) { return vertical ? std::pair{0, along} : std::pair{along, 0}; };
    const auto [decX, decY] = at(0);
    const auto [incX, incY] = at(channelLength + 17);
    const auto [channelX, channelY] = at(17);
    const std::string thumbXml = thumb ? SubControl("thumb", "Framework.Button", 0, 0, 17, 17, ButtonLookList) : "";
    return SubControl(name, "Framework.ScrollBar", x, y, width, height, "Harness.Plain",
                      SubControl("dec", "Framework.Button", decX, decY, 17, 17, ButtonLookList) +
                          SubControl("inc", "Framework.Button", incX, incY, 17, 17, ButtonLookList) +
                          SubControl("channel", "Framework.ScrollChannel", channelX, channelY,
                                     vertical ? 17 : channelLength, vertical ? channelLength : 17, ScrollBarChannelLooks,
                                     thumbXml));
}

// Logs "<name>:<id>" for the given notifications of the controls it listens to, and lets them go
// when it ends.
class NotificationLog {
public:
    ~NotificationLog()
    {
        for (const RCPtr<test::RecordingClient>& listener : m_listeners)
            listener->UnregisterAll();
    }

    RCPtr<test::RecordingClient> Listen(const RCPtr<LControl>& control, std::initializer_list<const char16_t*> ids)
    {
        RCPtr<test::RecordingClient> listener(
            new test::RecordingClient(control->GetName().ToUTF8().GetString(), &entries));
        listener->withId = true;
        for (const char16_t* id : ids)
            listener->Register(RCPtr<LNotificationDistributor>(control.Get()), id, 0);
        m_listeners.push_back(listener);
        return listener;
    }

    // The entries logged since the last call.
    std::vector<std::string> Take() { return std::exchange(entries, {}); }

    std::vector<std::string> entries;

private:
    std::vector<RCPtr<test::RecordingClient>> m_listeners;
};

// The harness's application with the clipboard and the global hot keys a real one has; everything
// else is the harness's own, read at each call.
class ClipboardApplication : public test::FakeApplicationServices {
public:
    explicit ClipboardApplication(test::FakeApplicationServices& inner) : m_inner(inner) {}

    RCPtr<LClipboard> GetClipboard() override { return clipboard; }
    RCPtr<LGlobalHotKeyManager> GetHotKeyManager() override { return hotKeys; }

    RCPtr<LNotificationCenter> GetNotificationCenter() override { return m_inner.GetNotificationCenter(); }
    RCPtr<LMeasurementRenderer> GetMeasurementRenderer() override { return m_inner.GetMeasurementRenderer(); }
    uint32_t GetTimeMs() override { return m_inner.GetTimeMs(); }
    double GetTimeSeconds() override { return m_inner.GetTimeSeconds(); }
    LControlFactory* GetControlFactory() override { return m_inner.GetControlFactory(); }
    RCPtr<LFont> GetDefaultFont() override { return m_inner.GetDefaultFont(); }
    LRootWindow* GetActiveRootWindow() override { return m_inner.GetActiveRootWindow(); }
    LRootWindow* GetRootWindow(int32_t index) override { return m_inner.GetRootWindow(index); }
    int32_t IndexOfRootWindow(const LRootWindow* window) override { return m_inner.IndexOfRootWindow(window); }
    int32_t GetRootWindowCount() override { return m_inner.GetRootWindowCount(); }
    PointT<int32_t> GetScreenCursorPos() override { return m_inner.GetScreenCursorPos(); }
    VQRESULT GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled) override
    {
        return m_inner.GetKeyState(virtualKey, pressed, toggled);
    }
    uint32_t GetMouseButtons() override { return m_inner.GetMouseButtons(); }
    uintptr_t GetCursorHandle(const char16_t* id) override { return m_inner.GetCursorHandle(id); }
    void AddRootWindow(const RCPtr<LRootWindow>& window) override { m_inner.AddRootWindow(window); }
    int32_t RemoveRootWindow(const LRootWindow* window) override { return m_inner.RemoveRootWindow(window); }
    bool ProcessNotifications(bool sendIdle) override { return m_inner.ProcessNotifications(sendIdle); }

    RCPtr<LClipboard> clipboard;
    RCPtr<LGlobalHotKeyManager> hotKeys;

private:
    test::FakeApplicationServices& m_inner;
};

// A ClipboardApplication in place of the harness's application while it lives, with the in-process
// clipboard (VQ_CLIPBOARD=memory) and the hot keys of the four edits: Ctrl+X, Ctrl+C, Ctrl+V, Delete.
class EditingApplication {
public:
    explicit EditingApplication(UIHarness& harness) : m_reinstall{harness}, app(harness.App())
    {
        app.clipboard = clipboard;
        app.hotKeys = LGlobalHotKeyManager::Create(harness.App().center->GetPostingReceiver());
        HotKeyMap& keys = app.hotKeys->GetHotKeyMap();
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_X"), u"NID_EDIT_CUT_REQ"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_C"), u"NID_EDIT_COPY_REQ"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_V"), u"NID_EDIT_PASTE_REQ"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"VKEY_DELETE"), u"NID_EDIT_DELETE_REQ"));
        EXPECT_EQ(S_OK, clipboard->Initialize());
        Platform::SetMemoryClipboardRefusing(false);
        Platform::SetMemoryClipboardFromOtherProgram(std::nullopt);
    }
    ~EditingApplication()
    {
        Platform::SetMemoryClipboardRefusing(false);
        clipboard->UnregisterAll();
    }
    EditingApplication(const EditingApplication&) = delete;
    EditingApplication& operator=(const EditingApplication&) = delete;

private:
    test::ScopedEnvironmentVariable m_backEnd{"VQ_CLIPBOARD", "memory"};

public:
    RCPtr<LClipboard> clipboard = LClipboard::Create();

private:
    // The harness's application comes back when this one goes.
    struct Reinstall {
        UIHarness& harness;
        ~Reinstall() { SetApplicationServices(&harness.App()); }
    } m_reinstall;

public:
    ClipboardApplication app;
};

} // namespace VQ::Testing
