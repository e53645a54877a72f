// The driver utilities' checks of NX parts during the NX export.

#include <list>

#include "asm/AsmStruct.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"

namespace
{
bool Switch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

bool ChecksOmitted()
{
    // The enforcing switch wins: with both switches set, the checks are carried out.
    return Switch("OmitCheckForLinkStatus") && !Switch("EnforceCheckForLinkStatus");
}

// "All", or the part's own class: "OnlyParts" for a part, "OnlyProducts" for a product.
bool Applies(const std::string& value, ORVNXPart* part)
{
    // The comparison is exact, and any other text, an empty one included, applies to no part.
    return value == "All" || (value == "OnlyParts" && part->IsPart() != 0) ||
           (value == "OnlyProducts" && part->IsProduct() != 0);
}
} // namespace

void OrvQuorelUtils::CheckLinkStatus(const std::string& label)
{
    // Tested before the part list is fetched, so an omitted check costs no query and writes no
    // start or finish message.
    if (ChecksOmitted())
        return;
    const std::string phase = "checking link status '" + label + "'";
    OrvQuorel::PrintInfoForced("Start    " + phase);
    const ORVNXObjectList parts = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    const int count = static_cast<int>(parts.Size());
    for (int i = 0; i < count; ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(static_cast<std::uint64_t>(i)));
        // Reports progress at every tenth part: with 25 parts, messages appear at 10 and 20.
        if ((i + 1) % 10 == 0)
            OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(i + 1, count) + " Checking link status for >" +
                                       OrvNXPDMTools::GetFileName(part) + "<");
        // The callee tests the mode by itself. If that is not 1 and the enforcing switch is off,
        // this loop writes its messages but checks no constraints.
        CheckLinkStatusOfPart(part, label);
    }
    OrvQuorel::PrintInfoForced("Finished " + phase);
}

void OrvQuorelUtils::CheckLinkStatusOfPart(ORVNXPart* part, const std::string& label)
{
    // The omission is tested again here, so that a direct call for a single part obeys the same
    // switches.
    if (part == nullptr || ChecksOmitted())
        return;
    // The enforcing switch overrides this mode test just as it overrides the omitting switch.
    if (OrvQuorel::GetCustMode() != 1 && !Switch("EnforceCheckForLinkStatus"))
        return;
    // WAVE links and drawing views have no status of their own in this build:
    // the assembly constraints are what the placement can break.
    OrvNXCSTTools::CheckCSTLinkStatus(part, label);
}

void OrvQuorelUtils::CheckForDisallowedNXPrt(ORVNXPart* part)
{
    // The check runs only when QuorelScanDisallowed is exactly "Only" and QuorelDataProcessing is
    // not "None"; otherwise the part is passed over without a message.
    if (part == nullptr || OrvOptionValue::Text("QuorelScanDisallowed") != "Only" ||
        OrvOptionValue::Text("QuorelDataProcessing") == "None")
        return;
    static const std::string kMethod = "OrvQuorelUtils::CheckForDisallowedNXPrt";
    const std::string name = part->ShortCharacteristicName();
    const std::string phase =
        "checking if " + OrvStringTools::FillUp(">" + name + "<", 40, false, ' ') + " is a disallowed part";
    OrvQuorel::Print("Start    " + phase);
    // This setting just selects the message. Either way the part is then checked against the
    // property pattern.
    const std::string definitionFile = OrvOptionValue::Text("QuorelTemplateDefinitionFile");
    if (!definitionFile.empty())
    {
        // The rule-file style needs the XML rule reader, which this build lacks:
        // say so instead of passing every part unseen.
        OrvQuorel::Output("QuorelTemplateDefinitionFile is set, but rule files cannot be evaluated; >" + name +
                              "< is checked against QuorelTemplatePropPattern",
                          "", ORV_OUT_WARNING);
    }
    else
        OrvQuorel::DebugOutput(kMethod,
                               "QuorelTemplateDefinitionFile is not set, check for templates in Quellin 13.1 style");
    const std::string pattern = OrvOptionValue::Text("QuorelTemplatePropPattern");
    const std::string caseSensitivity = OrvOptionValue::Text("QuorelTemplateCaseSensitivity");
    std::list<std::string> keys;
    // The first of two calls: with an empty values text it serves to collect the pattern's keys,
    // and its result is ignored. The verdict comes from the second call, once the part's values
    // are known.
    OrvStringTools::CheckMultiPattern(pattern, "", caseSensitivity, keys);
    std::string values;
    for (const std::string& key : keys)
    {
        std::string attribute = key;
        // The key is tried as written first. The upper-case form follows only if that attribute is
        // missing and the case setting does not contain "Key", so "Template" falls back to
        // "TEMPLATE" but not to "template".
        if (part->HasAttribute(attribute.c_str()) == 0 && caseSensitivity.find("Key") == std::string::npos)
            attribute = OrvStringTools::ToUpper(key);
        // An attribute missing in both spellings adds nothing to values, not even an empty entry.
        if (part->HasAttribute(attribute.c_str()) == 0)
            continue;
        std::string value = part->GetAttributeAsString(attribute);
        // The pattern's own separators in a value would break the values text.
        if (value.find_first_of("[]|") != std::string::npos)
            value = "<replaced by Dravonel>";
        // The entry carries the key as the pattern spells it, even if the attribute was found in
        // upper case. Keys A and B with the values 1 and 2 give "[A|1][B|2]".
        values += "[" + key + "|" + value + "]";
    }
    // A part with none of the attributes is not a template, and the pattern is not asked again.
    // The second call may refill keys, since the loop over them has ended.
    const bool isTemplate =
        !values.empty() && OrvStringTools::CheckMultiPattern(pattern, values, caseSensitivity, keys);
    if (isTemplate)
    {
        const std::string finding = "Detected an NX template file : >" + name + "< (property pattern " + pattern +
                                    " is matched, case-sensitivity=" + caseSensitivity + ")";
        const std::string deletion = OrvOptionValue::Text("QuorelTemplateDeletion");
        const std::string toleration = OrvOptionValue::Text("QuorelTemplateToleration");
        // Deletion and toleration are judged independently, so a part can be tolerated and still
        // be registered for deletion.
        const bool deleted = Applies(deletion, part);
        // Registered before toleration is looked at, so a part that ends in the severe warning
        // below becomes a delete candidate too.
        if (deleted)
            AsmStructServices::Get().addDeleteCandidate(OrvNXPDMTools::GetFullPath(part), "DELETE_EVENTUALLY");
        if (Applies(toleration, part))
        {
            OrvQuorel::Output(finding,
                              "This file will be tolerated as per option -TemplateToleration = >" + toleration + "<",
                              ORV_OUT_WARNING);
            if (deleted)
                OrvQuorel::Output("This file will be deleted   as per option -TemplateDeletion   = >" + deletion + "<",
                                  "", ORV_OUT_WARNING);
        }
        else
        {
            // Without toleration the finding becomes a severe warning and a statistics entry under
            // the part's full path. The function still returns normally and hands no result to its
            // caller.
            OrvQuorel::PrintSevereWarning(finding, "It is not allowed to export such files");
            OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_C_STRUCT_HAS_TEMPLATE);
        }
    }
    OrvQuorel::Print("Finished " + phase);
}
