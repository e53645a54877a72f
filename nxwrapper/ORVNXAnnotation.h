#pragma once

#include <string>

#include "nxwrapper/ORVNXObject.h"

class ORVNXPart;

// The wrapper of one PMI object of a part. Made and owned by the object manager.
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

    void SetOwner(ORVNXPart* owner);
    ORVNXPart* GetOwner();
    void SetName(const std::string& name);
    // Nothing is read from NX yet; 0.
    int ReadFromNX();
    void OneLinerDump(const std::string& prefix, int indent);

    static void InstallHooks();

private:
    ORVNXPart* m_pOwner = nullptr;
    std::string m_name;
};
