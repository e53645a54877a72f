#pragma once

#include "asm/AsmNodeNX.h"

// A JT document handled in NX.
class AsmLeafNXJT : public AsmNodeNX
{
public:
    explicit AsmLeafNXJT(const std::string& path);
    AsmLeafNXJT(const AsmNode& source, bool copyLinks);
};
