#include "asm/AsmNodeNXProd.h"

AsmNodeNXProd::AsmNodeNXProd(const std::string& path) : AsmNodeNX(AsmNodeNX(path), false) { mClassId = ASMNODE_NXPROD; }

AsmNodeNXProd::AsmNodeNXProd(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
