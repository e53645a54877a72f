#pragma once

#include "asm/AsmNodeNX.h"

// An NX geometry part.
class AsmLeafNXPart : public AsmNodeNX
{
public:
    explicit AsmLeafNXPart(const std::string& path);
    AsmLeafNXPart(const AsmNode& source, bool copyLinks);
};
