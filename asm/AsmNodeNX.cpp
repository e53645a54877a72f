/*
 * Marks path-built nodes with the NX class id; copies leave the id to the base constructor.
 */
#include "asm/AsmNodeNX.h"

AsmNodeNX::AsmNodeNX(const std::string& path) : AsmNode(path, 0)
{
    mClassId = ASMNODE_NX;
}

AsmNodeNX::AsmNodeNX(const std::string& fileName, const std::string& folder) : AsmNode(fileName, folder, 0)
{
    mClassId = ASMNODE_NX;
}

AsmNodeNX::AsmNodeNX(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}
