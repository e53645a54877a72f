/*
 * Stores collected errors in order and owns them; lookups hand out plain pointers that stay valid
 * while the list keeps its entries.
 */
#include "nxsim/ErrorList.h"

#include <utility>

namespace NXOpen
{

// The object is kept as a plain pointer and is not owned.
ErrorInfo::ErrorInfo(int code, std::string description, std::string objectDescription, NXObject* object)
    : m_code(code), m_description(std::move(description)), m_objectDescription(std::move(objectDescription)),
      m_object(object)
{
}
int ErrorInfo::ErrorCode() const
{
    return m_code;
}
NXString ErrorInfo::Description() const
{
    return NXString(m_description);
}
NXString ErrorInfo::ErrorObjectDescription() const
{
    return NXString(m_objectDescription);
}
NXObject* ErrorInfo::ErrorObject() const
{
    return m_object;
}

int ErrorList::Length() const
{
    return static_cast<int>(m_entries.size());
}
ErrorInfo* ErrorList::GetErrorInfo(int index) const
{
    // Checked before the cast, since -1 would become a huge index. With two entries, 0 and 1 pass,
    // 2 and -1 give null.
    if (index < 0 || index >= Length())
    {
        return nullptr;
    }
    return m_entries[static_cast<std::size_t>(index)].get();
}
void ErrorList::Add(std::unique_ptr<ErrorInfo> info)
{
    m_entries.push_back(std::move(info));
}

} // namespace NXOpen
