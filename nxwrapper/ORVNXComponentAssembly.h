#pragma once

#include <string>

#include "nxwrapper/ORVNXObject.h"

class ORVNXComponent;
class ORVNXPart;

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

    // The part whose component assembly this is (kept once found), or null.
    ORVNXPart* GetOwnerPart();
    ORVNXComponent* GetRootComponent();
    // NX's root component of the assembly, or null.
    void* GetRootComponentHandle();
    void SetName(const std::string& name);
    // The reference set under which components are inserted.
    void SetInsertionRefsetName(const std::string& name);
    void SetInsertionRefsetNameC(const char* name);
    const std::string& GetInsertionRefsetName() const { return mInsertionRefsetName; }
    void Dump(int indent);

    static void InstallHooks();

private:
    std::string mName;
    std::string mInsertionRefsetName;
    ORVNXPart* mOwnerPart = nullptr;
};
