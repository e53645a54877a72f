#include "asm/AsmNodeNXProd.h"

// Built from the path directly: the same names as an AsmNodeNX of that path, without a throw-away copy.
AsmNodeNXProd::AsmNodeNXProd(const std::string& path) : AsmNodeNX(path)
{
    mClassId = ASMNODE_NXPROD;
}

AsmNodeNXProd::AsmNodeNXProd(const std::string& fileName, const std::string& folder) : AsmNodeNX(fileName, folder)
{
    mClassId = ASMNODE_NXPROD;
}

AsmNodeNXProd::AsmNodeNXProd(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
