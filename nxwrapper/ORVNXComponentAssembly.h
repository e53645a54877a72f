#pragma once

#include <string>

#include "nxwrapper/ORVNXObject.h"

// The wrapper of a part's NX component assembly. Made and owned by the object manager.
class ORVNXComponentAssembly : public ORVNXObject
{
public:
    explicit ORVNXComponentAssembly(void* handle);
    ~ORVNXComponentAssembly() override;
    ORVNXComponentAssembly(const ORVNXComponentAssembly&) = delete;
    ORVNXComponentAssembly& operator=(const ORVNXComponentAssembly&) = delete;

    void ObjectManagerDump(int indent) override;
    std::string Name() override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;

    // NX's root component of the assembly, or null.
    void* GetRootComponentHandle();
    void SetName(const std::string& name);

    static void InstallHooks();

private:
    std::string m_name;
};
