#include "asm/AsmLeafNXJT.h"

// Built from the path directly: the same names as an AsmNodeNX of that path, without a throw-away copy.
AsmLeafNXJT::AsmLeafNXJT(const std::string& path) : AsmNodeNX(path)
{
    mClassId = ASMNODE_LEAF_NX_JT;
}

AsmLeafNXJT::AsmLeafNXJT(const std::string& fileName, const std::string& folder) : AsmNodeNX(fileName, folder)
{
    mClassId = ASMNODE_LEAF_NX_JT;
}

AsmLeafNXJT::AsmLeafNXJT(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
