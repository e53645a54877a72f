/*
 * Declares the drawing node, which adds only constructors to AsmNodeNX.
 */
#pragma once

#include "asm/AsmNodeNX.h"

// An NX drawing.
class AsmLeafNXDrw : public AsmNodeNX
{
public:
    explicit AsmLeafNXDrw(const std::string& path);
    AsmLeafNXDrw(const AsmNode& source, bool copyLinks);
};
