#pragma once

#include <string>

// A thin view of the status NX returns from a load: prints the parts NX could
// not load and records each of them as unloadable for the rest of the run.
// The NX object is neither owned nor freed.
class ORVNXPartLoadStatus
{
public:
    // Records the unloaded parts at once.
    explicit ORVNXPartLoadStatus(void* partLoadStatus);
    ~ORVNXPartLoadStatus();

    void* GetPartLoadStatus();
    int HasUnloadedParts();
    int IsUnloadedPart(const std::string& name);
    void Print(int indent);

private:
    void Print(int indent, int index);
    void Propagate();

    void* m_pPartLoadStatus = nullptr;
};
