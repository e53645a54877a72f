// The master data that an NX product carries in its master-data block.

#include <map>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "base/system/OrvSTLTools.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNTypeUtils.h"

// Reads the master-data block that a product part carries as one string, splits it into a map of
// names and values, and adjusts that map to the run mode. The lookup of a single attribute goes
// through the same path, so it sees adjusted values and reads the whole block again on every call.
// Only products are handled: a zero product flag aborts, while a null part just gives an empty
// map. The adjustments change the map in memory and are not written back to the part.
std::map<std::string, std::string> OrvMDManager::GetPRTMDData(ORVNXPart* part, int product)
{
    if (product == 0)
    {
        OrvQuorel::Abort(
            OrvStringTools::InternalError("OrvMDManager::GetPRTMDData", __LINE__, __FILE__, "Should not be here"), 1);
        return {};
    }
    if (part == nullptr)
        return {};
    std::map<std::string, std::string> map =
        OrvMDUtils::DeAssembleMDString(GetPRTProductFtrExtString(part, "NXFTREXT_STYLE_MASTERDATA"));
    AdjustProductMDData(map);
    return map;
}

// Returns 1 when the attribute is found and -1 when not, never 0, so the result must not be tested
// as a plain truth value. value is cleared first and is empty after a miss.
int OrvMDManager::GetPRTMDDataAttr(ORVNXPart* part, int product, const std::string& name, std::string& value)
{
    value.clear();
    const std::map<std::string, std::string> map = GetPRTMDData(part, product);
    for (const auto& [key, found] : map)
    {
        // Names are compared without regard to case, which rules out map.find. If two keys differ
        // only in case, the first in map order wins.
        if (OrvStringTools::ToUpper(key) != OrvStringTools::ToUpper(name))
            continue;
        OrvQuorel::DebugOutput("OrvMDManager::GetPRTMDDataAttr", "Found MD attribute " + name + " = >" + found + "<");
        value = found;
        return 1;
    }
    return -1;
}

void OrvMDManager::AdjustProductMDData(std::map<std::string, std::string>& map)
{
    static const std::string kContext = "OrvMDManager::AdjustProductMDData";
    if (TraceIsOn())
    {
        OrvQuorel::DebugOutput(kContext, "Attribute map before adjustments");
        OrvSTLTools::DumpMap(map, "");
    }
    // Only the import modes adjust; the closing dump is written in every mode.
    const int mode = GetQlnMode();
    // Both import modes split J0revseq and take the blanks out of Partnumber. In other modes the
    // map stays as it was read.
    if (mode == ORV_QLN_MODE_IMPORT_CREATE || mode == ORV_QLN_MODE_IMPORT_PATCH)
    {
        const auto revSeq = map.find("J0revseq");
        // The split runs only when neither Revision nor Sequence exists. If just one is there,
        // nothing is derived, so a stored value is not overwritten or paired with a derived one.
        if (revSeq != map.end() && map.count("Revision") == 0 && map.count("Sequence") == 0)
        {
            const std::string revision = OrvQLNExportUtils::GetRevFromRevSeq(revSeq->second);
            const std::string sequence = OrvQLNExportUtils::GetSeqFromRevSeq(revSeq->second);
            OrvQuorel::DebugOutput(kContext, "J0revseq = >" + revSeq->second + "<, rev = >" + revision + "<, seq = >" +
                                                 sequence + "<");
            // Both halves or none: if one comes out empty, the map keeps J0revseq alone.
            if (!revision.empty() && !sequence.empty())
            {
                map["Revision"] = revision;
                map["Sequence"] = sequence;
                // The iterator revSeq is invalid after this erase, so its value has to be read
                // before. Without the switch, J0revseq stays beside the two new entries.
                if (OrvSystemTools::TestSwitchIsSetTo("Erasej0RevSeq") != 0)
                    map.erase("J0revseq");
            }
        }
        const auto partNumber = map.find("Partnumber");
        if (partNumber != map.end())
        {
            OrvQuorel::DebugOutput(kContext, "Partnumber = >" + partNumber->second + "<");
            // Changes the value in place through the iterator, so the key and its position in the
            // map stay the same.
            partNumber->second = OrvStringTools::ReplaceSubString(partNumber->second, " ", "");
            OrvQuorel::DebugOutput(kContext, "Partnumber = >" + partNumber->second + "<");
        }
    }
    if (TraceIsOn())
    {
        OrvQuorel::DebugOutput(kContext, "Attribute map after adjustments");
        OrvSTLTools::DumpMap(map, "");
    }
}
