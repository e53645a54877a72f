/*
 * Gives a new V4 node its class id and marks it external under its name.
 */
#include "asm/AsmLeafV4.h"

AsmLeafV4::AsmLeafV4(const std::string& name, const std::string& localName) : AsmNode(name, localName)
{
    mClassId = ASMNODE_LEAFV4;
    SetIsExternal(1, 0);
    SetExternalNameDirect(name);
}

AsmLeafV4::AsmLeafV4(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}
