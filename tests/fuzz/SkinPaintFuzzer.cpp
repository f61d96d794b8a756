// Arbitrary bytes as a skin document, optionally followed by a zero byte and a string-table document,
// taken the whole way to pixels: every top-level control of the skin is created (every class name it
// uses stands for a panel), installed in a root window with its texts and hot keys from the string
// tables, laid out at two sizes and drawn into an offscreen surface; the application table is also
// made into a menu and a hot-key map. Any step may refuse the skin with one of the framework's
// exceptions, but nothing may crash, leak, or run out of memory because of the skin's numbers: a
// std::bad_alloc or std::length_error is a finding. Images are the program's resources, and the one
// the target embeds is "ce.png" (4 x 4).
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/services/FakeApplicationServices.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/HotKeyMap.h"
#include "vqframework/control/Panel.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/graphics/RectRegion.h"
#include "vqframework/renderer/gdi/GDIRenderer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace VQ;
using String = LControlFactory::String;

// Deeper trees only add recursion, and the program's own skins nest a handful of levels.
constexpr int MaxDepth = 32;
// Each top-level control is built and drawn; more of them add time, not paths.
constexpr uint32_t MaxTopLevelControls = 6;

struct Client {
    int32_t width;
    int32_t height;
};
constexpr Client Sizes[] = {{320, 240}, {97, 41}};

// Registers every class name the tree uses for a panel; false when the tree is too deep.
bool RegisterClasses(LControlFactory& factory, const RCPtr<LControlDescriptor>& root)
{
    std::vector<std::pair<const LControlDescriptor*, int>> pending{{root.Get(), 0}};
    std::set<String> seen;
    while (!pending.empty()) {
        const auto [descriptor, depth] = pending.back();
        pending.pop_back();
        if (!descriptor)
            continue;
        if (depth > MaxDepth)
            return false;
        if (seen.insert(descriptor->GetClassName()).second)
            factory.RegisterControlCreateFunction(descriptor->GetClassName(), &LControl::Create<LPanel>);
        const RCPtrArray<LControlDescriptor>& children = descriptor->GetChildren();
        for (uint32_t i = 0; i < children.GetCount(); ++i)
            pending.emplace_back(children.GetAt(i).Get(), depth + 1);
    }
    return true;
}

void Paint(LGDIRenderer& renderer, LRootWindow& window, Client size)
{
    RCPtr<LRenderContextInfo> context;
    if (Failed(renderer.InitRenderContextInfo({0, 0, size.width, size.height}, nullptr, true, context)))
        return;
    context->GetRegion().AddRect(0, 0, size.width, size.height);
    if (Failed(renderer.RenderStart(context)))
        return;
    RectRegion region;
    region.AddRect(0, 0, size.width, size.height);
    try {
        window.Paint(region);
    } catch (...) {
        renderer.RenderFinish(context);
        throw;
    }
    renderer.RenderFinish(context);
}

// Builds, lays out and draws one top-level control; the framework's exceptions end it early.
void ShowTopLevel(LControlFactory& factory, LGDIRenderer& renderer, const RCPtr<LRootWindow>& window,
                  Testing::FakeWindowOSServices& services, const String& name)
{
    RCPtr<LControl> control;
    try {
        factory.CreateTopLevelControl(control, name, window.Get());
        if (control) {
            window->SetRootControl(control);
            for (const Client size : Sizes) {
                services.clientSize = {size.width, size.height};
                control->UpdateLayout(size.width, size.height);
                Paint(renderer, *window, size);
            }
        }
    } catch (const std::bad_alloc&) {
        std::abort();
    } catch (const std::length_error&) {
        std::abort();
    } catch (const std::exception&) {
        // Skin contents the drawing does not support, or a broken contract the skin caused.
    }
    window->SetRootControl(RCPtr<LControl>());
    if (control)
        control->ReleaseCyclicReferences();
}

void MenusAndHotKeys(LControlFactory& factory)
{
    const RCPtr<LStringTable> table = factory.GetApplicationStringTable();
    if (!table)
        return;
    LStringTable::Entries entries;
    table->GetStrings(entries);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStrings(entries);
    if (menu) {
        const RCPtr<LMenuDescriptor> copy = menu->Clone();
        (void)copy;
    }
    HotKeyMap keys;
    (void)keys.Load(table.Get(), String(u"GHK"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static test::FakeApplicationServices app;
    static const RCPtr<LGDIRenderer> renderer = [] {
        RCPtr<LGDIRenderer> made = LGDIRenderer::Create();
        app.measurementRenderer = made;
        return made;
    }();

    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto* split = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::span<const char> skin(bytes, split ? size_t(split - bytes) : size);
    const std::span<const char> strings =
        split ? std::span<const char>(split + 1, size - skin.size() - 1) : std::span<const char>();

    const RCPtr<LControlFactory> factory(new LControlFactory(String(u"PresetEditor")));
    factory->SetResourcePrefix(String(u"::"));
    factory->ParseStringTables(strings, {}, 0x0409);
    // A length of 0 would mean "up to the zero", which an empty skin does not have.
    if (skin.empty() || Failed(factory->ParseXML(skin.data(), int32_t(skin.size()))))
        return 0;
    MenusAndHotKeys(*factory);
    const RCPtr<LControlDescriptor> root = factory->GetSkins().GetCount() ? factory->GetSkins().GetAt(0) : nullptr;
    if (!root || !RegisterClasses(*factory, root))
        return 0;

    app.controlFactory = factory.Get();
    Testing::FakeWindowOSServices services;
    const RCPtr<LRootWindow> window = LRootWindow::Create(renderer, &services);
    app.rootWindows = {window.Get()};
    app.activeRootWindow = window.Get();
    const RCPtrArray<LControlDescriptor>& topLevel = root->GetChildren();
    for (uint32_t i = 0; i < topLevel.GetCount() && i < MaxTopLevelControls; ++i)
        if (const RCPtr<LControlDescriptor>& descriptor = topLevel.GetAt(i))
            ShowTopLevel(*factory, *renderer, window, services, descriptor->GetName());
    app.rootWindows.clear();
    app.activeRootWindow = nullptr;
    window->ReleaseCyclicReferences();
    app.controlFactory = nullptr;
    return 0;
}
