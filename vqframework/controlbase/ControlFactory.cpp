#include "vqframework/controlbase/ControlFactory.h"

#include "vqframework/objectbase/Exception.h"

#include <stdexcept>

namespace VQ {

LControlFactory::LControlFactory(const String& applicationName) : m_applicationName(applicationName) {}

LControlFactory::~LControlFactory()
{
    // Skins begun and never taken: their reading is waited for, as a thread left running would end
    // the program.
    if (m_skinReader.joinable())
        m_skinReader.join();
}

const RCPtr<LControlDescriptor>& LControlFactory::GetCurrentRoot() const
{
    // The application sets the index; a skin list it does not fit (none loaded) has no root.
    if (m_currentSkinIndex < 0 || uint32_t(m_currentSkinIndex) >= m_skins.GetCount())
        return RCPtr<LControlDescriptor>::Null;
    return m_skins.GetAt(uint32_t(m_currentSkinIndex));
}

VQRESULT LControlFactory::RegisterControlCreateFunction(const String& className, ControlCreateFunction function)
{
    // The framework registers its classes first; an application cannot replace them.
    m_createFunctions.emplace(className, function);
    return S_OK;
}

VQRESULT LControlFactory::GetControlCreateFunction(const String& className, ControlCreateFunction& function) const
{
    const auto found = m_createFunctions.find(className);
    if (found == m_createFunctions.end())
        VQ_THROW(std::runtime_error);
    function = found->second;
    return S_OK;
}

const RCPtr<LControlDescriptor>& LControlFactory::GetControlDescriptor(const String& name) const
{
    const RCPtr<LControlDescriptor>& root = GetCurrentRoot();
    if (!root)
        return RCPtr<LControlDescriptor>::Null;
    // From the end, so that the last of several same-named descriptors wins.
    const RCPtrArray<LControlDescriptor>& children = root->GetChildren();
    for (uint32_t i = children.GetCount(); i-- > 0;) {
        const RCPtr<LControlDescriptor>& child = children.GetAt(i);
        if (child && child->GetName() == name)
            return child;
    }
    return RCPtr<LControlDescriptor>::Null;
}

RCPtr<LControlDescriptor>& LControlFactory::CloneControlDescriptor(RCPtr<LControlDescriptor>& clone,
                                                                   const RCPtr<LControlDescriptor>& source,
                                                                   const RCPtr<LLayoutDescriptor>& layout,
                                                                   const String& newName)
{
    if (!source) {
        clone.Release();
        return clone;
    }
    clone = source->Clone(newName);
    clone->SetLayout(layout);
    return clone;
}

VQRESULT LControlFactory::GetSkinFont(String& fontName, float& fontSize, int32_t& fontStyle) const
{
    const RCPtr<LControlDescriptor>& root = GetCurrentRoot();
    if (!root || !root->GetSkin())
        return 1;
    const LSkinDescriptor& skin = *root->GetSkin();
    bool reported = false;
    if (!skin.fontName.IsEmpty()) {
        fontName = skin.fontName;
        reported = true;
    }
    if (skin.fontSize >= 1) {
        fontSize = skin.fontSize;
        reported = true;
    }
    if (skin.fontStyle != -1) {
        fontStyle = skin.fontStyle;
        reported = true;
    }
    return reported ? S_OK : 1;
}

} // namespace VQ
