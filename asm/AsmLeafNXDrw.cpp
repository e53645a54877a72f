#include "asm/AsmLeafNXDrw.h"

AsmLeafNXDrw::AsmLeafNXDrw(const std::string& path) : AsmNodeNX(AsmNodeNX(path), false) { mClassId = ASMNODE_LEAF_NXDRW; }

AsmLeafNXDrw::AsmLeafNXDrw(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
