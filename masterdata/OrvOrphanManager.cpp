/*
 * Hands out the node that gathers orphan files of one style, reusing a node of the master
 * structure that already carries the style as a marker. Otherwise it builds a new product node,
 * labels it, marks it and appends it to that structure. The marker links the two paths, since a
 * later call with the same style finds the node by it.
 */
#include "masterdata/OrvOrphanManager.h"

#include "asm/AsmNodeNXProd.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFolderTools.h"
#include "masterdata/OrvMDManager.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNFile.h"

OrvOrphanManager* OrvOrphanManager::GetInstance()
{
    static OrvOrphanManager instance;
    return &instance;
}

AsmNode* OrvOrphanManager::GetCollectorNode(const std::string& style, const std::string& name, const std::string& text)
{
    // Node order, not addresses, picks among several collectors, so the choice
    // is the same in every run.
    const AsmNodeSet collectors = AsmStructUtils::GetNodesWithMarker(g_MasterAsmStruct, style);
    // An existing collector is returned as it is; name and text matter only when a new one is
    // built.
    if (!collectors.empty())
    {
        if (collectors.size() > 1)
        {
            OrvQuorel::PrintSevereWarning(
                OrvStringTools::InternalError("OrvOrphanManager::GetCollectorNode", __LINE__, __FILE__,
                                              "More than one orphan collector node of style >" + style +
                                                  "<, using the first one"),
                "");
        }
        return collectors.begin()->first;
    }
    // Name "Orphans" with text "Parts" gives "Orphans[Parts]"; if one of the two is empty, the
    // other stands alone without brackets.
    std::string collectorName = name.empty() ? text : name + "[" + text + "]";
    if (text.empty())
        collectorName = name;
    auto* collector = new AsmNodeNXProd(OrvRunInputs::OutFileDir() + collectorName);
    try
    {
        collector->SetMetaDataEncoding(1);
        collector->SetProductIdentifier(collectorName);
        collector->SetProductLabel(text);
        collector->SetExternalName(text + ".prt", 0);
        collector->SetExternalNameNew(collector->GetExternalName(), 0);
        collector->SetIsComponent(1);
    }
    catch (...)
    {
        // The collector was never appended, so nothing else would delete it.
        delete collector;
        throw;
    }
    // This is the marker the lookup above searches for; without it the next call for this style
    // would build a second collector.
    collector->SetMarker(style, name);
    if (OrvQLNRunModes::GetQlnMode() == ORV_QLN_MODE_IMPORT_PATCH)
    {
        OrvMDManager::CreateDefaultEntities(collector);
        AsmQLNEntities::AddAddtlEntities(collector);
    }
    collector->SetMarker("ASM-NODE-IS-COLLECTOR", "Created in OrvOrphanManager::GetCollectorNode");
    g_MasterAsmStruct.AppendNode(collector);
    return collector;
}
