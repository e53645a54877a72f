#include "asm/AsmLeafNXPart.h"

AsmLeafNXPart::AsmLeafNXPart(const std::string& path) : AsmNodeNX(AsmNodeNX(path), false) { mClassId = ASMNODE_LEAF_NXPART; }

AsmLeafNXPart::AsmLeafNXPart(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
