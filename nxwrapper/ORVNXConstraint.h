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
    // A deleted constraint leaves the registry but stays valid for its holders.
    void SetMarker(ORV_NXOBJECT_MARKER marker) override;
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
    // Whether NX has the constraint suppressed now (read afresh).
    bool GetSuppression();
    // Sets NX's suppression when it differs; 0 when the NX constraint exists
    // (also when NX refused), 1 without an NX object.
    int SetSuppression(bool suppress);
    // Non-zero when SetSuppression suppressed it during this run (and it was not unsuppressed since).
    int WasSuppressed();
    // From the solver status and the referenced components.
    ORV_OBJECT_VALIDITY GetValidity() override;
    // Name, type, status and validity, one line each.
    void Dump(int indent);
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
    int m_wasSuppressed = 0;
    std::size_t m_namedComponents = 0;
    std::vector<int> m_componentTags;
    std::vector<std::string> m_componentNames;
};
