#pragma once

class ORVNXPart;

// A view of the status NX returns from a save: which parts were not written
// and why. The NX object is neither owned nor freed; copies share it.
class ORVNXPartSaveStatus
{
public:
    explicit ORVNXPartSaveStatus(void* partSaveStatus);
    ~ORVNXPartSaveStatus();

    void* GetPartSaveStatus();
    // 1 when NX lists this very part among the unsaved ones.
    int TestSaveFailure(ORVNXPart* part);
    void Print(int indent);

private:
    void Print(int indent, int index);

    void* m_pPartSaveStatus = nullptr;
};
