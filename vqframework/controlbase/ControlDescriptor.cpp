/*
 * Builds control descriptors and caches the lookup of their standard create parameters. Create and
 * CreateRoot make new nodes. Clone copies one node, sharing its children and the descriptors it
 * points to. The setters replace held pointers, and SetCreateParams also clears the cache that
 * GetCreationParams refills from the table.
 */
#include "vqframework/controlbase/ControlDescriptor.h"

#include <string_view>

namespace VQ {

LControlDescriptor::LControlDescriptor(const String& className, const String& name, LControlDescriptor* parent)
    : m_className(className), m_name(name), m_parent(parent)
{
}

RCPtr<LControlDescriptor> LControlDescriptor::Create(const String& className, const String& name,
                                                     LControlDescriptor* parent)
{
    return RCPtr<LControlDescriptor>(new LControlDescriptor(className, name, parent));
}

RCPtr<LControlDescriptor> LControlDescriptor::CreateRoot(const String& applicationName)
{
    return Create(String(u"Application"), applicationName, nullptr);
}

RCPtr<LControlDescriptor> LControlDescriptor::Clone(const String& newName) const
{
    RCPtr<LControlDescriptor> clone = Create(m_className, newName.IsEmpty() ? m_name : newName, m_parent);
    // Only the array is copied: a child changed through the clone is changed in the source as
    // well.
    clone->m_children.Assign(m_children);
    clone->m_skin = m_skin;
    clone->m_layout = m_layout;
    clone->m_createParams = m_createParams;
    clone->m_createFunction = m_createFunction;
    return clone;
}

VQRESULT LControlDescriptor::AddChild(const RCPtr<LControlDescriptor>& child)
{
    m_children.Add(child);
    return S_OK;
}

VQRESULT LControlDescriptor::SetSkin(const RCPtr<LSkinDescriptor>& skin)
{
    m_skin = skin;
    return S_OK;
}

VQRESULT LControlDescriptor::SetLayout(const RCPtr<LLayoutDescriptor>& layout)
{
    m_layout = layout;
    return S_OK;
}

VQRESULT LControlDescriptor::SetCreateParams(const RCPtr<LStringTable>& createParams)
{
    m_createParams = createParams;
    // Another table could come at the address of the one dropped here, with as many entries.
    m_creationParams = {};
    // With the remembered table cleared, the next GetCreationParams always runs the lookups again,
    // even if the new table matches the old address and count.
    m_creationParamsTable = nullptr;
    m_creationParamsCount = 0;
    return S_OK;
}

const LControlDescriptor::CreationParams& LControlDescriptor::GetCreationParams() const
{
    const LStringTable* table = m_createParams.Get();
    // A cache hit needs the same table and, for a non-null table, the same entry count. If three
    // entries were cached and a fourth id is added, 4 differs from 3 and the lookups run again.
    if (table == m_creationParamsTable && (!table || table->GetCount() == m_creationParamsCount))
        return m_creationParams;
    m_creationParams = {};
    m_creationParamsTable = table;
    m_creationParamsCount = table ? table->GetCount() : 0;
    if (table) {
        const LStringTable::Map& map = table->GetMap();
        const auto find = [&map](std::u16string_view id) -> const String* {
            const auto found = map.find(id);
            // The stored pointers point into the table's entries, so they are meaningful only
            // while m_createParams holds that table.
            return found == map.end() ? nullptr : &found->second;
        };
        m_creationParams.deferCreate = find(u"DEFER_CREATE");
        m_creationParams.initialValue = find(u"INITIAL_VALUE");
        m_creationParams.notFocusable = find(u"NOT_FOCUSABLE");
        m_creationParams.useParentTooltip = find(u"USE_PARENT_TOOLTIP");
        m_creationParams.wantsTab = find(u"WANTS_TAB");
    }
    return m_creationParams;
}

} // namespace VQ
