// What the controls tests share: the framework classes registered on a harness, a skin document
// made in code around the fixture's looks, and a log of the notifications a control sends.
#pragma once

#include "tests/harness/UIHarness.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/controls/FrameworkControls.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VQ::Testing {

// A look list of 14 entries, every one the fixture's framed look (text area = the whole control),
// so that the entry shown tells the state, as a button's looks do.
inline constexpr char ButtonLookList[] = "Controls.Button14";

// Registers the framework classes and reads a skin whose top-level "controls" panel (1200 x 550)
// holds the given SubControl elements; the skin becomes the current one. Call before Build.
inline void AddControlsSkin(UIHarness& harness, std::string_view subControls)
{
    ASSERT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><LookLists>)";
    document += std::string(R"(<LookList Name=")") + ButtonLookList + R"(" NumLooks="14">)";
    for (int index = 0; index < 14; ++index)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(index) + R"(" />)";
    document += R"(</LookList></LookLists><Skins><Skin Name="Controls" FontName="Arial" FontSize="9">
        <SubControl Name="controls" Class="Harness.Panel"><Skin Name="Plain" LookList="Harness.Plain" />)";
    document += subControls;
    document += "</SubControl></Skin></Skins></Varquen_Skin_Definitions>";
    LControlFactory& factory = harness.Factory();
    ASSERT_EQ(S_OK, factory.ParseXML(document.data(), int32_t(document.size())))
        << factory.GetParseErrorText().ToUTF8().GetString();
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

} // namespace VQ::Testing
