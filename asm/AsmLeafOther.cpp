/*
 * Gives a new node the class id for other documents and marks it external by name.
 */
#include "asm/AsmLeafOther.h"

AsmLeafOther::AsmLeafOther(const std::string& name, const std::string& localName) : AsmNode(name, localName)
{
    mClassId = ASMNODE_OTHER;
    SetIsExternal(1, 0);
    SetExternalNameDirect(name);
}

AsmLeafOther::AsmLeafOther(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}
