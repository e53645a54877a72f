/*
 * Node class for remaining documents, which answers no to the V5 query.
 */
#pragma once

#include "asm/AsmNode.h"

// Any other document.
class AsmLeafOther : public AsmNode
{
public:
    AsmLeafOther(const std::string& name, const std::string& localName);
    AsmLeafOther(const AsmNode& source, bool copyLinks);
    int IsV5Document() const override { return 0; }
};
