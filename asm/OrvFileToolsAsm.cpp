// The members of OrvFileTools that read the assembly structure.
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"

namespace
{
const char kFile[] = "OrvFileTools.cpp";
} // namespace

// Answers 1 or 0 from the class of the node's qln entity, and judges by the external name only
// when the node has no such entity.
int OrvFileTools::IsXLSNode(AsmNode* node)
{
    if (node == nullptr)
    {
        OrvHooks::Abort(OrvFilePort::InternalError("OrvFileTools::IsXLSNode", __LINE__, kFile, "NULL input"));
        // Gives a defined result and keeps the null node from being used below if Abort returns.
        return 0;
    }
    if (OrvQLNEntity* entity = node->GetQlnFileEntity())
        return entity->GetClass() == "j0NXDt" ? 1 : 0;
    // The fallback is taken in every customer mode; only mode 1 reports it.
    if (OrvHooks::GetCustMode() == 1)
        OrvHooks::Output("OrvFileTools::IsXLSNode - node has no qln file entity, fall back to file extension check", "",
                         ORV_OUT_WARNING);
    return IsXLSFile(node->GetExternalName());
}

std::string OrvFileTools::AddRootPath(const std::string& path)
{
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root == nullptr)
    {
        OrvHooks::Output("No Asm Root in OrvFileTools::AddRootPath", "", ORV_OUT_WARNING);
        return path;
    }
    // GetUniquePath is applied to the root's path before joining and again to the joined result.
    // Without a root, the path is returned unchanged.
    return OrvSystemTools::GetUniquePath(OrvSystemTools::GetUniquePath(root->GetExternalPath()) +
                                         OrvSystemTools::PathDelimStr() + path);
}
