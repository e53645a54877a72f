// The export checks for NX template parts: the property pattern of
// the options or the rules of an attribute match rule file.

#include <list>
#include <map>
#include <memory>

#include "run/OrvRunState.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvXMLAttributeComparator.h"
#include "formats/xml/OrvXMLAttributeMatchDef.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLPathComparator.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "nxtools/OrvNXExportChecks.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "run/OrvQuorelStats.h"

namespace
{
// The one rule set of the process, built at the first call and shared by the rule test, the
// attribute dump and State().
OrvNXExportChecks::Statics& Rules()
{
    static OrvNXExportChecks::Statics rules;
    return rules;
}

bool TemplatesSwitch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// "All", or the part's own class: "OnlyParts" for a part, "OnlyProducts" for a
// product. Template deletion and toleration share these values.
template <typename Rule> bool Applies(Rule value, ORVNXPart* part)
{
    // Any value beyond these three applies to no part, so the option is then off for parts and
    // products alike.
    return value == Rule::All || (value == Rule::OnlyParts && part->IsPart() != 0) ||
           (value == Rule::OnlyProducts && part->IsProduct() != 0);
}

// The pattern style: the part's values of the pattern's keys against the pattern.
bool MatchesPattern(ORVNXPart* part, const std::string& pattern, const std::string& caseSensitivity, bool keysKeepCase)
{
    std::list<std::string> keys;
    // Called with empty values just to collect the keys of the pattern; the match result is of no
    // interest here.
    OrvStringTools::CheckMultiPattern(pattern, "", caseSensitivity, keys);
    std::string values;
    for (const std::string& key : keys)
    {
        // Read as every attribute is: under the key, else its QLN spelling, else
        // (keys compared without case) its upper-case form.
        std::string value;
        // Made anew for each key, so nothing one lookup leaves in it reaches the next.
        OrvPropertyLockInfo fresh;
        // A key the part does not have is left out of the values text altogether, which the
        // matcher must treat as no match.
        if (OrvNXObjectUtils::GetProperty(part, key, value, keysKeepCase ? 0 : 1, fresh) != 1)
            continue;
        // The pattern's own separators in a value would break the values text.
        if (value.find_first_of("[]|") != std::string::npos)
            value = "<replaced by Dravonel>";
        // Builds the same bracket form the matcher reads, for example
        // [Department|Body_in_white][Template_Type|KWEREF].
        values += "[" + key + "|" + value + "]";
    }
    std::list<std::string> unused;
    // A part with none of the keys is no template; the matcher is not even asked, since empty
    // values are the form used for collecting keys.
    return !values.empty() && OrvStringTools::CheckMultiPattern(pattern, values, caseSensitivity, unused) == 1;
}

void DumpTemplateAttributes(ORVNXPart* part, const std::string& name)
{
    const std::map<std::string, std::string>& names = Rules().attributeNames;
    // The names are filled by the rule file check alone, so they stay empty when the property
    // pattern decided.
    if (names.empty())
    {
        OrvQuorel::DebugOutput("OrvQuorelUtils::CheckForDisallowedNXPrt",
                               "no template relevant attribute names known (property pattern style)");
        return;
    }
    OrvQuorel::Print("Template relevant attribute values for >" + name + "< are :");
    for (const auto& entry : names)
        if (part->HasAttribute(entry.first.c_str()) != 0)
            OrvQuorel::Print("  " + entry.first + " = >" + part->GetAttributeAsString(entry.first) + "<");
}
} // namespace

OrvNXExportChecks::Statics::Statics() = default;

OrvNXExportChecks::Statics::~Statics()
{
    Clear();
}

// Puts the state back to not loaded: the null bag makes the next rule test read its file again.
// The bag tree goes before the reader, whose XML tree the rules were built from. The bag is a raw
// pointer owned here, so it must be nulled after the deletion, or a second call, such as the one
// from the destructor, would delete it twice.
void OrvNXExportChecks::Statics::Clear()
{
    OrvComparatorBag::DeleteTree(bag);
    bag = nullptr;
    reader.reset();
    attributeNames.clear();
}

OrvNXExportChecks::Statics& OrvNXExportChecks::State()
{
    return Rules();
}

void OrvNXExportChecks::CheckForDisallowedNXPrts()
{
    if (OrvOpt::QuorelScanDisallowed() != OrvOptEnum::QuorelScanDisallowed::Only)
        return;
    OrvQuorel::Print("Start    checking for disallowed products/parts (e.g. templates)");
    const ORVNXObjectList parts = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    // Every part is looked at before the run may end, so all templates are reported in one go and
    // not just the first.
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
        CheckForDisallowedNXPrt(static_cast<ORVNXPart*>(parts.Get(i)));
    OrvQuorel::Print("Finished checking for disallowed products/parts");
    AbortOnDisallowedParts();
}

void OrvNXExportChecks::AbortOnDisallowedParts()
{
    // Only templates that were not tolerated are entered under this classification, so tolerated
    // ones never end the run here.
    if (OrvQuorelStats::MatchStats(QUOR_STATS_C_STRUCT_HAS_TEMPLATE).empty())
        return;
    OrvQuorel::AbortWithCode(231, OrvQuorelStats::GetClassificationWarning(QUOR_STATS_C_STRUCT_HAS_TEMPLATE), 0);
}

void OrvNXExportChecks::CheckForDisallowedNXPrt(ORVNXPart* part)
{
    // The scan mode is tested here again because this method can be called for a single part,
    // without the pass over all parts.
    if (part == nullptr || OrvOpt::QuorelScanDisallowed() != OrvOptEnum::QuorelScanDisallowed::Only ||
        OrvOpt::QuorelDataProcessing() == OrvOptEnum::QuorelDataProcessing::None)
        return;
    static const std::string kMethod = "OrvQuorelUtils::CheckForDisallowedNXPrt";
    const std::string name = part->ShortCharacteristicName();
    const std::string phase =
        "checking if " + OrvStringTools::FillUp(">" + name + "<", 40, false, ' ') + " is a disallowed part";
    OrvQuorel::Print("Start    " + phase);
    const std::string definitionFile = OrvOpt::QuorelTemplateDefinitionFile();
    // Runs again for each part checked while the switch is on, unlike the comparator self-test,
    // which runs when the rules are loaded.
    if (TemplatesSwitch("TestCheckMultiPattern"))
        TestCheckMultiPattern();
    bool isTemplate = false;
    std::string finding;
    if (definitionFile.empty())
    {
        OrvQuorel::DebugOutput(kMethod,
                               "QuorelTemplateDefinitionFile is not set, check for templates in Quellin 13.1 style");
        const std::string pattern = OrvOpt::QuorelTemplatePropPattern();
        using CaseSensitivity = OrvOptEnum::QuorelTemplateCaseSensitivity;
        const std::string caseSensitivity = OrvOpt::Text(OrvOptId::QuorelTemplateCaseSensitivity);
        const CaseSensitivity sensitivity = OrvOpt::QuorelTemplateCaseSensitivity();
        // The keys keep their case for Key and KeyValue; for the other settings the property
        // lookup may fall back to the upper-case form of a key.
        isTemplate = MatchesPattern(part, pattern, caseSensitivity,
                                    sensitivity == CaseSensitivity::Key || sensitivity == CaseSensitivity::KeyValue);
        finding = "Detected an NX template file : >" + name + "< (property pattern " + pattern +
                  " is matched, case-sensitivity=" + caseSensitivity + ")";
    }
    else
    {
        OrvQuorel::DebugOutput(kMethod,
                               "QuorelTemplateDefinitionFile is set, check for templates in Quellin 14.1 style");
        isTemplate = CheckForDisallowedNXTplNew(part, definitionFile) == 1;
        finding = "Detected an NX template file according to the rules being defined in >" + definitionFile + "<";
    }
    if (isTemplate)
    {
        DumpTemplateAttributes(part, name);
        // Deletion and toleration are decided independently: a template that is not tolerated is
        // registered for deletion as well. With deletion OnlyParts and toleration OnlyProducts, a
        // template part is registered and also reported as a severe warning.
        const bool deleted = Applies(OrvOpt::QuorelTemplateDeletion(), part);
        if (deleted)
            OrvRunState::AddDeleteCandidate(OrvNXPDMTools::GetFullPath(part), "DELETE_EVENTUALLY");
        if (Applies(OrvOpt::QuorelTemplateToleration(), part))
        {
            OrvQuorel::Output(finding,
                              "This file will be tolerated as per option -TemplateToleration = >" +
                                  OrvOpt::Text(OrvOptId::QuorelTemplateToleration) + "<",
                              ORV_OUT_WARNING);
            if (deleted)
                OrvQuorel::Output("This file will be deleted   as per option -TemplateDeletion   = >" +
                                      OrvOpt::Text(OrvOptId::QuorelTemplateDeletion) + "<",
                                  "", ORV_OUT_WARNING);
        }
        else
        {
            OrvQuorel::PrintSevereWarning(finding, "It is not allowed to export such files");
            // This entry is what AbortOnDisallowedParts looks for later; the check of the single
            // part itself goes on to its finish line.
            OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_C_STRUCT_HAS_TEMPLATE);
        }
    }
    OrvQuorel::Print("Finished " + phase);
}

int OrvNXExportChecks::CheckForDisallowedNXTplNew(ORVNXPart* part, const std::string& file)
{
    OrvNXExportChecks::Statics& rules = Rules();
    // A set bag means the rules are loaded, and the file argument is then ignored, even if it
    // names another file. A load that fails leaves the bag null, so the next call tries again.
    if (rules.bag == nullptr)
    {
        if (OrvFileTools::FileExists(file) == 0)
        {
            const std::string message =
                "Template definition file >" + file + "< does not exist, cannot check for templates";
            // Only toleration All makes the missing file harmless; with OnlyParts or OnlyProducts
            // some templates would still have to be found, so the run ends with 211.
            if (OrvOpt::QuorelTemplateToleration() == OrvOptEnum::QuorelTemplateToleration::All)
                OrvQuorel::Output(message + " (but these would be tolerated anyway)", "", ORV_OUT_WARNING);
            else
                OrvQuorel::AbortWithCode(211, message);
            return 0;
        }
        // Held locally until the rules are complete, so that a failure on the way leaves the
        // shared state untouched and frees the reader.
        auto reader = std::make_unique<OrvXMLReaderGeneric>();
        if (reader->ParseFile(file) != 0)
        {
            OrvQuorel::AbortWithCode(211, "Cannot set up internal rule set for template check from >" + file + "<");
            return 0;
        }
        OrvXMLFileGeneric* tree = reader->GetXMLFile();
        tree->AssignLineNumbers();
        if (TemplatesSwitch("OrvXMLReaderGeneric"))
            tree->WriteToFile(
                OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0) + "/OrvXMLFileGeneric.xml", 0), 0);
        if (TemplatesSwitch("TestComparatorBag"))
            TestComparatorBag();
        OrvXMLAttributeMatchDef definition(tree);
        OrvComparatorBag* bag = definition.GetComparatorBag();
        if (bag == nullptr)
        {
            OrvQuorel::AbortWithCode(211, "Cannot set up internal rule set for template check from >" + file + "<");
            return 0;
        }
        OrvQuorel::Print("Boolean rule for template attribute check is :");
        bag->DumpToLog(0);
        // The three are set together and only after the last failure exit. Moving the reader hands
        // over the same object, so the tree taken from it stays where the rules were built from
        // it. The attribute names serve the dump of a detected template.
        rules.bag = bag;
        rules.reader = std::move(reader);
        rules.attributeNames = definition.GetAttributeNames();
    }
    // The part is wrapped anew on each call, while the rules it is tested against are kept.
    OrvXMLEntity entity(part);
    return rules.bag->IsFullMatch(&entity) ? 1 : 0;
}

// Works on the pattern set in the options, not on one of its own. It therefore needs a pattern
// with exactly three keys that accepts Business-Unit ZQW, Department Body_in_white and
// Template_Type KWEREF; with another pattern it aborts the run.
void OrvNXExportChecks::TestCheckMultiPattern()
{
    const std::string pattern = OrvOpt::QuorelTemplatePropPattern();
    std::list<std::string> keys;
    const auto matches = [&](const std::string& values, const char* caseSensitivity)
    {
        // Emptied first so that the key count tested below comes from this call alone.
        keys.clear();
        return OrvStringTools::CheckMultiPattern(pattern, values, caseSensitivity, keys) == 1;
    };
    // Empty values must not match, yet the call still has to deliver the three keys;
    // MatchesPattern relies on this.
    if (matches("", "No") || keys.size() != 3)
        OrvQuorel::Abort("wrong keys determination");
    // Differs from the accepted values only in the case of one value, so it must match under No
    // and fail under Value.
    const std::string upperDepartment = "[Business-Unit|ZQW][Department|BODY_IN_WHITE][Template_Type|KWEREF]";
    if (!matches(upperDepartment, "No"))
        OrvQuorel::Abort("BODY_IN_WHITE is not matched case-insensitive");
    if (matches(upperDepartment, "Value"))
        OrvQuorel::Abort("BODY_IN_WHITE is matched case-sensitive");
    // Here only the case of a key differs: a match under No, none under Key.
    const std::string upperKey = "[Business-Unit|ZQW][DEPARTMENT|Body_in_white][Template_Type|KWEREF]";
    if (!matches(upperKey, "No"))
        OrvQuorel::Abort("DEPARTMENT is not matched case-insensitive");
    if (matches(upperKey, "Key"))
        OrvQuorel::Abort("DEPARTMENT is matched case-sensitive");
    // A key with an empty value and a key that is absent are tested apart, as both must prevent
    // the match.
    if (matches("[Business-Unit|][Department|Body_in_white][Template_Type|KWEREF]", "No"))
        OrvQuorel::Abort("Empty Business-Unit still matches");
    if (matches("[Department|Body_in_white][Template_Type|KWEREF]", "No"))
        OrvQuorel::Abort("Missing Business-Unit still matches");
    const std::string otherUnit = "XYZ";
    if (matches("[Business-Unit|" + otherUnit + "][Department|Body_in_white][Template_Type|KWEREF]", "No"))
        OrvQuorel::Abort("Business-Unit " + otherUnit + " still matches");
}

// Builds the rule (path and a) or not b from objects on the stack and asks its parts step by step.
// The bags refer to the comparators and to each other by address, so each is declared before the
// one that uses it.
void OrvNXExportChecks::TestComparatorBag()
{
    OrvXMLPathComparator path("/xmlEntity1", FULL_MATCH, false);
    OrvXMLAttributeComparator a("tag", "4711", FULL_MATCH_NON_CASE_SENSITIVE, FULL_MATCH);
    a.AddAttributeMatch("nacht", "0815", FULL_MATCH, FULL_MATCH);
    OrvXMLAttributeComparator b("pups", "paps", FULL_MATCH, FULL_MATCH);
    OrvComparatorBag p(&path);
    OrvComparatorBag ab(&a);
    OrvComparatorBag pa(&p, &ab, ORV_COMPARE_AND);
    OrvComparatorBag nb(&b);
    nb.Negate();
    OrvComparatorBag top(&pa, &nb, ORV_COMPARE_OR);
    nb.DumpToLog(0);
    pa.DumpToLog(0);
    OrvXMLEntity entity("xmlEntity1");
    struct Step
    {
        const char* name;
        const char* value;
        OrvComparatorBag* bag;
        bool expected;
    };
    // The order matters, since attributes stay set from step to step. TAG alone fails because
    // nacht is still missing; once it is set, ab matches, as the key tag is compared without case.
    // The value moms keeps b from matching, so the negated nb is true, and paps turns it false.
    // The last step is still true because pa holds and one side of the or is enough.
    const Step steps[] = {
        {nullptr, nullptr, &p, true},   {"TAG", "4711", &ab, false}, {"nacht", "0815", &ab, true},
        {nullptr, nullptr, &pa, true},  {"pups", "moms", &nb, true}, {"pups", "paps", &nb, false},
        {nullptr, nullptr, &top, true},
    };
    int number = 0;
    for (const Step& step : steps)
    {
        // Counted from 1, so "bad match 2" means the step that sets TAG.
        ++number;
        if (step.name != nullptr)
            entity.SetAttr(step.name, step.value);
        if (step.bag->IsFullMatch(&entity) != step.expected)
            OrvQuorel::Abort(OrvStringTools::InternalError("TestComparatorBag", __LINE__, __FILE__,
                                                           "bad match " + std::to_string(number)));
    }
}
