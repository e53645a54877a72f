#include "asm/AsmLeafNXKinArc.h"

AsmLeafNXKinArc::AsmLeafNXKinArc(const std::string& path) : AsmNodeNX(AsmNodeNX(path), false) { mClassId = ASMNODE_LEAF_NX_KIN_ARC; }

AsmLeafNXKinArc::AsmLeafNXKinArc(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
