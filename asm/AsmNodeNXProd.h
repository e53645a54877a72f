#pragma once

#include "asm/AsmNodeNX.h"

// An NX assembly (product).
class AsmNodeNXProd : public AsmNodeNX
{
public:
    explicit AsmNodeNXProd(const std::string& path);
    AsmNodeNXProd(const AsmNode& source, bool copyLinks);
};
