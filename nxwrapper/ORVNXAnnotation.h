#pragma once

#include <string>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"

class ORVNXComponent;
class ORVNXPart;

// The wrapper of one PMI object of a part, shaped like the constraint wrapper
// so that PMI can be listed and dumped with the same tools. It reads nothing
// from NX: the name is its maker's, type and status stay empty and it is
// always valid. Made and owned by the object manager.
class ORVNXAnnotation : public ORVNXObject
{
public:
    explicit ORVNXAnnotation(void* handle);
    ~ORVNXAnnotation() override;
    ORVNXAnnotation(const ORVNXAnnotation&) = delete;
    ORVNXAnnotation& operator=(const ORVNXAnnotation&) = delete;

    void ObjectManagerDump(int indent) override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;
    ORV_OBJECT_VALIDITY GetValidity() override;

    void SetOwner(ORVNXPart* owner);
    ORVNXPart* GetOwner();
    std::string GetOwnerName();
    void SetName(const std::string& name);
    void SetType(const std::string& type);
    void SetStatus(const std::string& status);
    std::string GetName();
    std::string GetType();
    std::string GetStatus();
    // 0: there is nothing to read.
    int ReadFromNX();
    // A new empty list that the caller owns; the wrapper's own list stays.
    ORVNXObjectList* RetrieveReferencedComponents();
    void SetReferencedComponent(ORVNXComponent* component);
    int HasReferencedComponent(int tag);
    // VALID at once; reason untouched, no line.
    ORV_OBJECT_VALIDITY GetReferencedComponentsStatus(std::string& reason, int indent);
    void DumpReferencedComponents(int indent);
    // Always "".
    std::string AssembleRefCompNames();
    void OneLinerDump(const std::string& prefix, int indent);
    void Dump(int indent);

    static void InstallHooks();

private:
    ORVNXPart* m_pOwner = nullptr;
    std::string m_name;
    std::string m_type;
    std::string m_status;
    ORVNXObjectList m_referencedComponents;
    int m_referencesRead = 0;
};
