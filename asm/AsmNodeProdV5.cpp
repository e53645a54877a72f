#include "asm/AsmNodeProdV5.h"
#include "base/log/OrvQuorel.h"

AsmNodeProdV5::AsmNodeProdV5(const std::string& name, const std::string& localName) : AsmNode(name, localName)
{
    mClassId = ASMNODE_PRODV5;
    // Only documents of the update direction count as external.
    if (OrvHooks::IsForwardActive() != 0)
        SetIsExternal(1, 0);
    SetExternalNameDirect(name);
}

AsmNodeProdV5::AsmNodeProdV5(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}
