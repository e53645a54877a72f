#pragma once

#include "asm/AsmNodeNX.h"

// An NX kinematics archive.
class AsmLeafNXKinArc : public AsmNodeNX
{
public:
    explicit AsmLeafNXKinArc(const std::string& path);
    // Of a plain file name in that folder, without asking the file system
    // whether the name is a folder.
    AsmLeafNXKinArc(const std::string& fileName, const std::string& folder);
    AsmLeafNXKinArc(const AsmNode& source, bool copyLinks);
};
