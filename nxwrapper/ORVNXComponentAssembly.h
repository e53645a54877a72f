#pragma once

#include <string>

#include "nxwrapper/ORVNXObject.h"

class ORVNXComparator;
class ORVNXComponent;
class ORVNXPart;
class ORVNXTransform;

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

    // ---- adding components; the result is the new occurrence, or null
    ORVNXComponent* AddComponent(const char* partFile, ORVNXTransform& transform, const char* name,
                                 const char* stableId);
    ORVNXComponent* AddComponentInt(std::string& partFile, ORVNXTransform& transform, const std::string& name,
                                    const std::string& stableId);
    ORVNXComponent* AddComponent(ORVNXPart& part, ORVNXTransform& transform, const std::string& name,
                                 const std::string& stableId);

    // ---- removing and matching children
    // 0 removed, 1 null handle, 2 left in NX: skipped (marked CANNOT_BE_REMOVED before) or
    // refused by NX in a tolerated way (then suppressed and marked CANNOT_BE_REMOVED).
    int RemoveChildComponent(ORVNXComponent& component);
    // The index-th direct child of the root component; always 0.
    int RemoveChildComponent(int index);
    int RemoveChildComponents(ORVNXComparator& comparator, int childSelection, int& numRemoved);
    ORVNXComponent* GetMatchingChildComponent(ORVNXComparator& comparator, int childSelection);

    static void InstallHooks();

private:
    ORVNXComponent* AddComponentWithStableId(ORVNXPart& part, ORVNXTransform& transform, const std::string& name,
                                             const std::string& stableId);
    ORVNXComponent* AddComponentWithoutStableId(ORVNXPart& part, ORVNXTransform& transform, const std::string& name);

    std::string mName;
    std::string mInsertionRefsetName;
    ORVNXPart* mOwnerPart = nullptr;
};
