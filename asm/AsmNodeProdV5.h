/*
 * Makes an assembly node that reports itself as a V5 document in every state.
 */
#pragma once

#include "asm/AsmNode.h"

// A CATIA V5 product.
class AsmNodeProdV5 : public AsmNode
{
public:
    AsmNodeProdV5(const std::string& name, const std::string& localName);
    AsmNodeProdV5(const AsmNode& source, bool copyLinks);
    int IsV5Document() const override { return 1; }
};
