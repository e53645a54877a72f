/*
 * Node class that answers yes to the V5 document query, overriding nothing else.
 */
#pragma once

#include "asm/AsmNode.h"

// A CATIA V5 part.
class AsmLeafV5 : public AsmNode
{
public:
    AsmLeafV5(const std::string& name, const std::string& localName);
    AsmLeafV5(const AsmNode& source, bool copyLinks);
    int IsV5Document() const override { return 1; }
};
