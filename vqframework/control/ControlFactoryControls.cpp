// The factory's work on controls: creating them through the registered create functions, attaching
// top-level ones, rebuilding them and finding their string tables. It is built with the control core,
// so that the skin and string-table reader does not depend on the controls it describes.
#include "vqframework/controlbase/ControlFactory.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/Control.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace VQ {

RCPtr<LControl>& LControlFactory::CreateControl(RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor,
                                                const RCPtr<LControl>& parent)
{
    control.Release();
    if (!descriptor)
        return control;
    ControlCreateFunction function = descriptor->GetCreateFunction();
    if (!function) {
        GetControlCreateFunction(descriptor->GetClassName(), function);
        descriptor->SetCreateFunction(function);
    }
    return function(control, parent, descriptor);
}

RCPtr<LControl>& LControlFactory::CreateTopLevelControl(RCPtr<LControl>& control, const String& name,
                                                        LRootWindow* rootWindow)
{
    control.Release();
    // Held here: the descriptor must outlive a create function that reloads the skin.
    const RCPtr<LControlDescriptor> descriptor = GetControlDescriptor(name);
    if (!descriptor)
        return control;
    // Top-level SubControls do not read IsVisible; a top-level control is shown when it is created.
    if (const RCPtr<LLayoutDescriptor>& layout = descriptor->GetLayout())
        layout->IsVisible = true;
    {
        // Restored also when the creation throws; a top-level control created inside this one's
        // creation sets its own window.
        const Platform::ScopedValue filling(m_windowBeingFilled, {descriptor.Get(), rootWindow});
        CreateControl(control, descriptor, RCPtr<LControl>());
    }
    if (control)
        control->AttachToRootWindow(rootWindow);
    return control;
}

VQRESULT LControlFactory::RebuildControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_FAIL;
    const RCPtr<LControlDescriptor> descriptor = GetControlDescriptor(control->GetName());
    if (!descriptor)
        return E_FAIL;
    return control->CreateFromDescriptor(descriptor);
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const RCPtr<LControl>& parent, const String& name) const
{
    std::u16string_view owner;
    if (parent) {
        const RCPtr<LControlDescriptor>& descriptor = parent->GetControlDescriptor();
        if (!descriptor)
            return nullptr;
        owner = descriptor->GetClassName().View();
    } else {
        owner = m_applicationName.View();
    }
    // "owner|name", looked up without building a string: every control asks once at creation.
    const std::u16string_view own = name.View();
    const size_t length = owner.size() + 1 + own.size();
    char16_t local[128];
    std::u16string spill;
    char16_t* key = local;
    if (length > std::size(local)) {
        spill.resize(length);
        key = spill.data();
    }
    std::copy(owner.begin(), owner.end(), key);
    key[owner.size()] = u'|';
    std::copy(own.begin(), own.end(), key + owner.size() + 1);
    return FindStringTable(std::u16string_view(key, length));
}

} // namespace VQ
