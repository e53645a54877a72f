#include "asm/AsmNodeNX.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"

AsmNodeNX::AsmNodeNX(const std::string& path) : AsmNode(path, 0) { mClassId = ASMNODE_NX; }

AsmNodeNX::AsmNodeNX(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}

// The product data of the part and of a broken component come from the NX
// PDM tools, which this build does not have yet: binding, referenced name and
// encoding are set here.
void AsmNodeNX::SynchFrom(ORVNXPart* part, ORVNXComponent* component) {
  if (part != nullptr) {
    SetNXPart(part);
    SetExternalNameRefd(part->GetRefdFileName());
  }
  SetMetaDataEncoding(OrvSystemTools::TestSwitchIsSetTo("Mantis6506") != 0 ? 1 : 2);
  if (part == nullptr && component == nullptr) {
    OrvQuorel::Abort("Internal error in AsmNodeNX::SynchFrom", 1);
  }
}
