#pragma once

#include "asm/AsmNodeNX.h"

// An NX kinematics archive.
class AsmLeafNXKinArc : public AsmNodeNX
{
public:
    explicit AsmLeafNXKinArc(const std::string& path);
    AsmLeafNXKinArc(const AsmNode& source, bool copyLinks);
};
