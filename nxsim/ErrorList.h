#pragma once
// Errors that an NX operation collected.

#include <memory>
#include <string>
#include <vector>

#include "nxsim/NXString.h"

namespace NXOpen
{

class NXObject;

class ErrorInfo
{
public:
    ErrorInfo(int code, std::string description, std::string objectDescription, NXObject* object);
    int ErrorCode() const;
    NXString Description() const;
    NXString ErrorObjectDescription() const;
    NXObject* ErrorObject() const;

private:
    int m_code;
    std::string m_description;
    std::string m_objectDescription;
    NXObject* m_object;
};

class ErrorList
{
public:
    int Length() const;
    // Null for an entry that holds no information.
    ErrorInfo* GetErrorInfo(int index) const;
    void Add(std::unique_ptr<ErrorInfo> info);

private:
    std::vector<std::unique_ptr<ErrorInfo>> m_entries;
};

} // namespace NXOpen
