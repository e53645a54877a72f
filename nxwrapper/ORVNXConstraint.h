#pragma once

#include <string>
#include <vector>

#include "nxwrapper/ORVNXObject.h"

class ORVNXPart;

// The wrapper of one assembly constraint displayed in a part. Made and owned by the object manager.
class ORVNXConstraint : public ORVNXObject
{
public:
    explicit ORVNXConstraint(void* handle);
    ~ORVNXConstraint() override;
    ORVNXConstraint(const ORVNXConstraint&) = delete;
    ORVNXConstraint& operator=(const ORVNXConstraint&) = delete;

    void ObjectManagerDump(int indent) override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;

    void SetOwner(ORVNXPart* owner);
    ORVNXPart* GetOwner();
    void SetName(const std::string& name);
    // Type, solver status, suppression and referenced components; 0 read, 1 failed.
    int ReadFromNX();
    std::string GetType();
    std::string GetStatus();
    int IsSuppressed();
    int HasReferencedComponent(int componentTag);
    void OneLinerDump(const std::string& prefix, int indent);
    // One line per component the constraint references, as read from NX.
    void DumpReferencedComponents(int indent);

    static void InstallHooks();

private:
    ORVNXPart* m_pOwner = nullptr;
    std::string m_name;
    std::string m_type;
    std::string m_status;
    int m_suppressed = 0;
    std::vector<int> m_componentTags;
    std::vector<std::string> m_componentNames;
};
