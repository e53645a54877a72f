#include "asm/AsmLeafNXJT.h"

AsmLeafNXJT::AsmLeafNXJT(const std::string& path) : AsmNodeNX(AsmNodeNX(path), false) { mClassId = ASMNODE_LEAF_NX_JT; }

AsmLeafNXJT::AsmLeafNXJT(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
