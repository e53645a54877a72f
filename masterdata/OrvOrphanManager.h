#pragma once

#include <string>

class AsmNode;

// Finds or creates the collector nodes under which orphan files are hung.
class OrvOrphanManager
{
public:
    static OrvOrphanManager* GetInstance();

    // The collector of the style (a marker name) in the master structure,
    // created there when there is none; never null.
    AsmNode* GetCollectorNode(const std::string& style, const std::string& name, const std::string& text);

private:
    OrvOrphanManager() = default;
};
