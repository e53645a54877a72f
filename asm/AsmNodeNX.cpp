#include "asm/AsmNodeNX.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"

AsmNodeNX::AsmNodeNX(const std::string& path) : AsmNode(path, 0) { mClassId = ASMNODE_NX; }

AsmNodeNX::AsmNodeNX(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}

void AsmNodeNX::SynchFrom(ORVNXPart* part, ORVNXComponent* component) {
  if (part != nullptr) SetNXPart(part);
  SetMetaDataEncoding(OrvSystemTools::TestSwitchIsSetTo("Mantis6506") != 0 ? 1 : 2);
  if (part == nullptr && component == nullptr) {
    OrvQuorel::Abort("Internal error in AsmNodeNX::SynchFrom", 1);
  }
}
