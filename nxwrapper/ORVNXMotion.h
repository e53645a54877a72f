#pragma once

#include <string>

class ORVNXPart;

// Writes the motion data (solutions, links and their geometry) of one simulation
// part to the log. Borrows its owner part; reads NX only.
class ORVNXMotion
{
public:
    ORVNXMotion();
    ~ORVNXMotion();

    void SetOwner(ORVNXPart* owner);
    ORVNXPart* GetOwner();
    std::string GetOwnerName();
    void Dump(int indent);
    // 0, or 1 without owner or motion manager.
    int ReadFromNX();

private:
    void Init();

    ORVNXPart* m_pOwner = nullptr;
};
