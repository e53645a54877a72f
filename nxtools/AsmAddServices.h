#pragma once

class ORVNXComponent;
class ORVNXPart;

// Places one open NX part into another as a new component at the origin.
class AsmAddServices
{
public:
    AsmAddServices() = delete;

    // The new component (owned by the wrapper's object manager); the run
    // ends when it cannot be made. The father is changed in the session only.
    static ORVNXComponent* AddComponent(ORVNXPart* father, ORVNXPart* child);
};
