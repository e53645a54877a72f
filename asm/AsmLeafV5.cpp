/*
 * Gives a new V5 node its class id and marks it external under its name.
 */
#include "asm/AsmLeafV5.h"

AsmLeafV5::AsmLeafV5(const std::string& name, const std::string& localName) : AsmNode(name, localName)
{
    mClassId = ASMNODE_LEAFV5;
    SetIsExternal(1, 0);
    SetExternalNameDirect(name);
}

AsmLeafV5::AsmLeafV5(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}
