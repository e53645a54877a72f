/*
 * Declares a node class for drawings that answers 1 when asked whether it is a V5 document.
 */
#pragma once

#include "asm/AsmNode.h"

// A CATIA V5 drawing.
class AsmNodeDrawV5 : public AsmNode
{
public:
    AsmNodeDrawV5(const std::string& name, const std::string& localName);
    AsmNodeDrawV5(const AsmNode& source, bool copyLinks);
    int IsV5Document() const override { return 1; }
};
