#pragma once

#include <string>

class AsmNode;
class OrvInputFile;

// Walks the master structure depth first from its first root into the
// current export: opens the exporter on the root and brackets every link it
// descends with OutAddRefBegin and OutAddRefEnd, and tells it with
// OutChildrenEnd when a node's links are done. A node reached by several
// links is converted once, at its first link.
class OrvConverter
{
public:
    OrvConverter(const std::string& outFormat, OrvInputFile* input);
    OrvConverter(const OrvConverter&) = delete;
    OrvConverter& operator=(const OrvConverter&) = delete;

    void Run();

private:
    void ConvertNode(AsmNode* node);
    void ConvertAssemblyNodeChildren(AsmNode* node);
    static void SetCreateFileFlag(AsmNode* node);

    std::string mOutFormat;
    OrvInputFile* mInput;
};
