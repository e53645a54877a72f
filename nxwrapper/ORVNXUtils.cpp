/*
 * Gives diagnostic information from the running NX session: a log listing of the loaded parts and
 * the type name of a feature tag. Both methods report trouble through the log and use no member
 * state.
 */
#include "nxwrapper/ORVNXUtils.h"

#include "nxsim/BasePart.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

ORVNXUtils::ORVNXUtils() = default;
ORVNXUtils::~ORVNXUtils() = default;

// The part type is ignored, so every part in the collection is listed.
void ORVNXUtils::ListLoadedParts(ORV_NXPART_TYPE /*partType*/)
{
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError(std::string("ORVNXUtils::ListLoadedParts") + " - No seesion");
        return;
    }
    NXOpen::PartCollection* parts = session->Parts();
    int n = UF_PART_ask_num_parts();
    ORVNXSysUtils_LogInfo("Number of loaded files: " + std::to_string(n));
    int i = 0;
    if (parts != nullptr)
    {
        for (NXOpen::BasePart* part : *parts)
        {
            ++i;
            ORVNXSysUtils_LogInfo("Loaded part: [" + std::to_string(i) + "|" + std::to_string(n) + "]   " +
                                  ORVNXSysUtils_PadString(">" + part->Leaf().str() + "<", 30, 0, " ") + " [" +
                                  (part->IsFullyLoaded() ? "FULLY" : "PARTIALLY") + "]  [" +
                                  (part->IsReadOnly() ? "ReadOnly" : "Writable") + "]" + " <" +
                                  ORVNXPart::GetTrueFullPath(part) + ">");
        }
    }
    // Compares the parts visited with the count from UF. A null collection leaves i at 0, so it is
    // reported here too unless UF also counts none.
    if (i != n)
    {
        ORVNXSysUtils_LogError(" PartCollection NumberOfLoadedPart != numberOfLoadedParts ");
    }
}

std::string ORVNXUtils::GetUFType(int featureTag)
{
    std::string result = "<unknown>";
    // Starting at null lets the test below detect a call that delivered no text.
    char* type = nullptr;
    ORVNX_UF_REPORT("UF_MODL_ask_feat_type(tag, &pFeatureType)", UF_MODL_ask_feat_type(featureTag, &type));
    if (type != nullptr)
    {
        // The text must be copied before UF_free releases it.
        result = type;
        UF_free(type);
    }
    else
    {
        ORVNXSysUtils_LogError("No feature type for tag >" + std::to_string(featureTag) + "<");
    }
    return result;
}
