/*
 * Gives a new CGR node its class id and marks it external under its name.
 */
#include "asm/AsmLeafCGR.h"

AsmLeafCGR::AsmLeafCGR(const std::string& name, const std::string& localName) : AsmNode(name, localName)
{
    mClassId = ASMNODE_CGR;
    SetIsExternal(1, 0);
    SetExternalNameDirect(name);
}

AsmLeafCGR::AsmLeafCGR(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}
