/*
 * Node class that answers yes to both the CGR query and the V5 document query.
 */
#pragma once

#include "asm/AsmNode.h"

// A CGR document.
class AsmLeafCGR : public AsmNode
{
public:
    AsmLeafCGR(const std::string& name, const std::string& localName);
    AsmLeafCGR(const AsmNode& source, bool copyLinks);
    int IsV5Document() const override { return 1; }
    int IsCGR() const override { return 1; }
};
