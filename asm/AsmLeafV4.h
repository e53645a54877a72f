/*
 * Node class that answers yes to the V4 document query, overriding nothing else.
 */
#pragma once

#include "asm/AsmNode.h"

// A CATIA V4 model.
class AsmLeafV4 : public AsmNode
{
public:
    AsmLeafV4(const std::string& name, const std::string& localName);
    AsmLeafV4(const AsmNode& source, bool copyLinks);
    int IsV4Document() const override { return 1; }
};
