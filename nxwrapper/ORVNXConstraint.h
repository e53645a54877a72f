#pragma once

#include <string>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"

class ORVNXComponent;
class ORVNXPart;

// What NX answers about a constraint's suppression; unknown when the constraint
// has no NX object or NX failed to answer.
enum ORV_CST_SUPPRESSION : int
{
    ORV_CST_SUPPRESSION_UNKNOWN = -1,
    ORV_CST_SUPPRESSION_OFF = 0,
    ORV_CST_SUPPRESSION_ON = 1
};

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
    // From the solver status and the references, read afresh; UNDEFINED
    // without an NX object or when NX fails.
    ORV_OBJECT_VALIDITY GetValidity() override;

    void SetOwner(ORVNXPart* owner);
    ORVNXPart* GetOwner();
    // The owner's short name, "<NULL>" without owner.
    std::string GetOwnerName();
    void SetName(const std::string& name);
    void SetType(const std::string& type);
    void SetStatus(const std::string& status);
    std::string GetName();
    std::string GetType();
    std::string GetStatus();
    // Name (when NX has one), type, solver status and referenced components;
    // 0 read, 1 failed.
    int ReadFromNX();
    // NX's suppression now.
    ORV_CST_SUPPRESSION GetSuppression();
    // 0 when NX holds the asked state afterwards (also when it held it
    // already), 1 when it does not or cannot be asked.
    int SetSuppression(bool suppress);
    // 1 once SetSuppression suppressed the constraint in this run.
    int WasSuppressed();
    // Reads the components the references move into the wrapper; the list
    // returned is a new empty one that the caller owns.
    ORVNXObjectList* RetrieveReferencedComponents();
    void SetReferencedComponent(ORVNXComponent* component);
    int HasReferencedComponent(int tag);
    // The worst finding over the references and its reason; lines unless
    // indent is negative.
    ORV_OBJECT_VALIDITY GetReferencedComponentsStatus(std::string& reason, int indent);
    void DumpReferencedComponents(int indent);
    // Instance names of the referenced components, "[a,b]"; "" when none.
    std::string AssembleRefCompNames();
    void OneLinerDump(const std::string& prefix, int indent);
    // Name, type, status and validity, one line each, then the recorded validities.
    void Dump(int indent);

    static std::string TypeToString(int type);
    static std::string StatusToString(int status);
    static ORV_OBJECT_VALIDITY StatusValidity(int status);

    static void InstallHooks();

private:
    ORVNXPart* m_pOwner = nullptr;
    std::string m_name;
    std::string m_type;
    std::string m_status;
    int m_wasSuppressed = 0;
    ORVNXObjectList m_referencedComponents;
    int m_referencesRead = 0;
};
