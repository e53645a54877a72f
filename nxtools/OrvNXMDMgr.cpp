// Setting or removing the master data of NX parts in the NX export.

#include "nxtools/OrvNXMDMgr.h"

#include <map>
#include <string>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
// Compared with the part's plain file name, without its path.
const char kMDMgrArtificialRoot[] = "ARR00000000.prt";
const char kMDMgrContext[] = "OrvNXMDMgr::SetOrUnsetMasterData";

// Parts processed, for the progress line.
int& Processed()
{
    // One count for the whole process, shared by all manager objects.
    static int count = 0;
    return count;
}

// Does nothing unless the test switch is set. SetOrUnsetMasterData calls it on entry and at its
// regular end, so the two dumps show what the run changed; an early return leaves just the first.
void DumpOnSwitch(ORVNXPart* part, const char* text)
{
    if (OrvSystemTools::TestSwitchIsSetTo("SetOrUnsetMasterData") == 0)
        return;
    OrvQuorel::DebugOutput(kMDMgrContext, text);
    part->Dump(0, dump_only_prototype);
}

// The DSDZ or TBSV block: written when it differs from the wanted text.
struct TextBlock
{
    // Selects the stored block that is read from the part for comparison.
    const char* style;
    // Appears in log messages only.
    const char* attribute;
    // Not just log text: the value "DSDZ" also selects the lookup and the rule for empty data in
    // SetProductBlocks, so changing it changes behaviour.
    const char* label;
    int (*writer)(ORVNXPart*, const std::string&);
};
} // namespace

// A null part aborts and returns before the session check. SetOrUnsetMasterData tests the pointer
// again, so it does not depend on the abort ending the run.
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

// Sets the data in a QLN export and removes it in any other run. Kinematics parts, the artificial
// top node and parts excluded by option return 0 early, without being counted. Otherwise the
// result comes from the call that wrote or erased.
int OrvNXMDMgr::SetOrUnsetMasterData()
{
    if (mPart == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXMDMgr::SetOrUnsetMasterData");
        return 0;
    }
    DumpOnSwitch(mPart, "Entering for :");
    if (mPart->IsTypeOf(ORV_NXPART_TYPE_KIN) != 0)
        return 0;
    const bool set = OrvOpt::QuorelQlnExport();
    const std::string word = set ? "set" : "unset";
    const std::string file = OrvNXPDMTools::GetFileName(mPart);
    const std::string path = OrvNXPDMTools::GetFullPath(mPart);
    if (file == kMDMgrArtificialRoot)
    {
        OrvQuorel::Print("Do not process master data for artificial top node " + file);
        return 0;
    }
    if (OrvMDManager::IsMDProcessingActive(mPart, word + " master data") == 0)
    {
        OrvQuorel::DebugOutput(kMDMgrContext, "No MDProcessing (per option) for " + file);
        return 0;
    }
    OrvQuorel::Print("Start    to " + word + " master data for : " + file);
    std::map<std::string, std::string> attributes;
    if (set)
    {
        attributes = OrvMDManager::GetMDAttrsFromAsm(path);
        // An empty list is reported but does not end the work: for a product, the DSDZ and TBSV
        // blocks are still compared and written.
        if (attributes.empty())
            OrvQuorel::Print("List size of master data attributes to write to NX is zero for : " + file,
                             "No master data attributes will be updated");
    }
    int result = 0;
    // Parts and products store their data differently: a part takes the attribute map, a product
    // takes assembled text blocks. Something that is neither is left unchanged with result 0.
    if (mPart->IsPart() != 0)
        result =
            set ? OrvMDManager::XetPRTPartMDAttrs(mPart, 1, attributes, 1) : OrvMDManager::ErasePRTPartMDAttrs(mPart);
    else if (mPart->IsProduct() != 0 && !set)
    {
        // Removes the three blocks that SetProductBlocks can write. A block style added there
        // needs an entry here too. The result stays 0 on this path.
        for (const char* style : {"NXFTREXT_STYLE_MASTERDATA", "NXFTREXT_STYLE_TBSVDATA", "NXFTREXT_STYLE_DSDZDATA"})
            OrvMDManager::ErasePRTProductFtrExtData(mPart, style);
    }
    else if (mPart->IsProduct() != 0)
        result = SetProductBlocks(file, path, attributes);
    DumpOnSwitch(mPart, "Exiting for :");
    OrvQuorel::Print("Finished to " + word + " master data for : " + file);
    // Reports after 25, 50, 75 and so on parts. The count is raised inside the condition, so the
    // message already includes this part.
    if (++Processed() % 25 == 0)
        OrvQuorel::PrintInfoForced("Finished processing the master data for the first " +
                                   OrvStringTools::FillUp(std::to_string(Processed()), 4, true, ' ') + " files");
    return result;
}

// Handles the two text blocks first and the master data block last. Each is read back and compared
// first, so an unchanged block is not written again.
int OrvNXMDMgr::SetProductBlocks(const std::string& file, const std::string& path,
                                 const std::map<std::string, std::string>& attributes)
{
    static const TextBlock blocks[] = {
        {"NXFTREXT_STYLE_DSDZDATA", "RUR_FeatureData", "DSDZ", &OrvMDManager::SetPRTProductDSDZString},
        {"NXFTREXT_STYLE_TBSVDATA", "RUR_TableData", "TBSV", &OrvMDManager::SetPRTProductDrwString},
    };
    // Stays 0 when nothing has to be written.
    int result = 0;
    for (const TextBlock& block : blocks)
    {
        // The closing bracket belongs here because the messages open one before the name, giving
        // for example "(RUR_FeatureData)".
        const std::string attribute = std::string(block.attribute) + ")";
        const std::string stored = OrvMDManager::GetPRTProductFtrExtString(mPart, block.style);
        if (stored.empty())
            OrvQuorel::DebugOutput(kMDMgrContext,
                                   ">" + file + "< has a missing or empty " + block.label + " attribute (" + attribute);
        const bool dsdz = std::string(block.label) == "DSDZ";
        // Only the TBSV lookup can clear this, so the DSDZ block always passes the test below.
        bool known = true;
        const std::string wanted =
            dsdz ? OrvMDManager::GetDSDZAttrFromAsm(path) : OrvMDManager::GetDrwAttrFromAsm(path, &known);
        // A part the structure does not know gets no TBSV data, as the
        // lookup has just said: its stored block stays.
        if (!known)
            continue;
        // Also true when both texts are empty. From here on the two differ, so an empty wanted
        // text means that a non-empty block is stored.
        if (wanted == stored)
        {
            OrvQuorel::Print(">" + file + "< has an up-to-date " + block.label + " attribute (" + attribute +
                             ", nothing to write");
            continue;
        }
        // No node carries DSDZ data: the structure has no source for the
        // block, so a stored one is kept rather than wiped.
        if (dsdz && wanted.empty())
        {
            OrvQuorel::Print(">" + file + "< has a non-empty DSDZ attribute (" + attribute +
                             ", the master structure holds no DSDZ data for it, keeping it");
            continue;
        }
        // An empty TBSV text for a part the structure knows does get this far, and replaces the
        // stored block.
        if (!stored.empty())
            OrvQuorel::Output(">" + file + "< has a non-empty " + block.label + " attribute (" + attribute +
                                  ", this will be overwritten",
                              "", ORV_OUT_WARNING);
        result = block.writer(mPart, wanted);
    }
    // Without attributes a stored master data block is left as it is, neither compared nor
    // cleared.
    if (attributes.empty())
        return result;
    const std::string stored = OrvMDManager::GetPRTProductFtrExtString(mPart, "NXFTREXT_STYLE_MASTERDATA");
    if (stored.empty())
        OrvQuorel::Print(">" + file + "< has a missing or empty master data block");
    const std::string wanted = OrvMDUtils::AssembleMDString(attributes);
    // Attributes can be present and still assemble to nothing. The stored block is then kept
    // instead of being replaced by an empty one.
    if (wanted.empty())
    {
        OrvQuorel::Output("Assembled master data string is empty, do not write master data to >" + file + "<", "",
                          ORV_OUT_WARNING);
        return result;
    }
    if (wanted == stored)
    {
        OrvQuorel::Print(">" + file + "< has an up-to-date Master Data block, nothing to write");
        return result;
    }
    if (!stored.empty())
        OrvQuorel::Output(">" + file + "< has a non-empty Master Data block, this will be overwritten", "",
                          ORV_OUT_WARNING);
    // When the master data block is written, its return value is what the caller sees, in place of
    // the one from the text blocks.
    return OrvMDManager::SetPRTProductMDString(mPart, wanted);
}
