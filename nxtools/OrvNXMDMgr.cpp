// Setting or removing the master data of NX parts in the NX export.

#include "nxtools/OrvNXMDMgr.h"

#include <string>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelStats.h"

namespace
{
const char* const kArtificialRoot = "ARR00000000.prt";

// Parts processed, for the progress line.
int& Processed()
{
    static int count = 0;
    return count;
}

// The product blocks: NX attribute, log label and statistics value.
struct Block
{
    const char* attribute;
    const char* label;
    QUOR_STATS_TYPE stats;
};
const Block kProductBlocks[] = {
    {"RUR_MasterData", "master", QUOR_STATS_MD_ATTR_CHANGED},
    {"RUR_TableData", "TBSV", QUOR_STATS_DRW_ATTR_CHANGED},
    {"RUR_FeatureData", "DSDZ", QUOR_STATS_DSDZ_ATTR_CHANGED},
};

void EraseProductBlock(ORVNXPart* part, const Block& block)
{
    if (OrvMDManager::IsMDProcessingActive(part, std::string("handle ASM prt ") + block.label + " data") == 0)
        return;
    if (OrvNXObjectUtils::CleanupProperty(part, block.attribute) == 1)
        OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), block.stats);
}
} // namespace

OrvNXMDMgr::OrvNXMDMgr(ORVNXPart* part) : mPart(part)
{
    if (mPart == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXMDMgr::OrvNXMDMgr()");
        return;
    }
    if (ORVNXObject::AttrLockingIsAllowed() == 0)
        OrvQuorel::Output("Attribute locking is disabled for this NX session, all new MD will be unlocked", "",
                          ORV_OUT_WARNING);
}

int OrvNXMDMgr::SetOrUnsetMasterData()
{
    if (mPart == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXMDMgr::SetOrUnsetMasterData");
        return 0;
    }
    if (mPart->IsTypeOf(ORV_NXPART_TYPE_KIN) != 0)
        return 0;
    const bool set = OrvOptionValue::Bool("QuorelQlnExport");
    const std::string word = set ? "set" : "unset";
    const std::string file = OrvNXPDMTools::GetFileName(mPart);
    if (file == kArtificialRoot)
    {
        OrvQuorel::Print("Do not process master data for artificial top node " + file);
        return 0;
    }
    if (OrvMDManager::IsMDProcessingActive(mPart, word + " master data") == 0)
    {
        OrvQuorel::DebugOutput("OrvNXMDMgr::SetOrUnsetMasterData", "No MDProcessing (per option) for " + file);
        return 0;
    }
    OrvQuorel::Print("Start    to " + word + " master data for : " + file);
    // Writing needs the master data the structure holds for the part, which
    // this build does not derive; the part is left as it is rather than
    // overwritten with empty blocks. Removing needs nothing of the structure.
    if (set)
        OrvQuorel::DebugOutput("OrvNXMDMgr::SetOrUnsetMasterData", "Master data left as they are in " + file);
    else if (mPart->IsProduct() != 0)
        for (const Block& block : kProductBlocks)
            EraseProductBlock(mPart, block);
    OrvQuorel::Print("Finished to " + word + " master data for : " + file);
    if (++Processed() % 25 == 0)
        OrvQuorel::PrintInfoForced("Finished processing the master data for the first " +
                                   OrvStringTools::FillUp(std::to_string(Processed()), 4, true, ' ') + " files");
    return 0;
}
