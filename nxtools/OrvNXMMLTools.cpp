/*
 * Lists the files that NX parts depend on and rates the state of their WAVE links. Link lists are
 * read from the part's dependencies on each call. WAVE states go through class-wide statics
 * instead: the query text is fetched, parsed and sorted into maps, and a question is then a lookup
 * from part tag to part id to links and relations. The maps point into the parsed tree, so both
 * are dropped together. After a reset the next question fetches again, but equal text keeps tree
 * and maps. The last method runs the two mirror steps of OrvNXMetaDataMgr over the parts.
 */
#include "nxtools/OrvNXMMLTools.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvReplacingFile.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTime.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSession.h"

// Has three states: the undef marker asks for a fetch, the empty string means the last text was
// unusable, anything else is the fetched text. Keeping the first two apart stops a failed fetch
// from being repeated for each part.
std::string OrvNXMMLTools::smWaveQueryXml = "<undef>";
// Holds the parsed tree that the four maps below point into, so replace it through DropParse.
std::unique_ptr<OrvXMLReaderGeneric> OrvNXMMLTools::smpWaveQueryReader;
std::string OrvNXMMLTools::smParsedXml;
// Tells that the maps match the parsed text. A reset leaves it set, while smMapped below is
// cleared and belongs to the current fetch.
bool OrvNXMMLTools::smMapsOfParse = false;
std::map<std::string, std::vector<OrvXMLEntity*>> OrvNXMMLTools::smPartIdMap;
std::map<std::string, std::vector<OrvXMLEntity*>> OrvNXMMLTools::smGeometryLinkMap;
std::map<std::string, std::vector<OrvXMLEntity*>> OrvNXMMLTools::smBrokenLinkMap;
std::map<std::string, std::vector<OrvXMLEntity*>> OrvNXMMLTools::smRelationMap;
bool OrvNXMMLTools::smMapped = false;

namespace
{
OrvNXMMLTools::Statics gNXMMLToolsStatics;
const char* const kStatusContext = "OrvNXMMLTools::GetWaveLinkStatus";
// The largest query XML taken; a larger one is not used.
const std::size_t kMaxXmlSize = 33554432;
// These four are written in lower case because IsPathOf folds the path from the XML but compares
// this side as it stands.
const char* const kPartIds = "/browsermodel/displayednodecollection/parts/objectid";
const char* const kGeometryLinks = "/browsermodel/terminuscollection/geometrylinks";
const char* const kBrokenLinks = "/browsermodel/terminuscollection/brokenlinks";
const char* const kRelations = "/browsermodel/relationscollection/objectobjectrelations";

// Whether the path, lowered in ASCII, is the lower-case path.
bool IsPathOf(std::string_view path, std::string_view lowerPath)
{
    if (path.size() != lowerPath.size())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        // Folding character by character avoids a lowered copy, which counts because every entity
        // of the text is tested against up to four paths.
        const char c = path[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerPath[i])
            return false;
    }
    return true;
}

std::string Padded(const std::string& name)
{
    return OrvStringTools::FillUp(">" + name + "<", 30, false, ' ');
}
} // namespace

OrvNXMMLTools::Statics& OrvNXMMLTools::State()
{
    return gNXMMLToolsStatics;
}

std::string OrvNXMMLTools::WaveLinkStatusToString(int status)
{
    switch (status)
    {
    case ORV_WAVE_LINK_STATUS_UNDEFINED: return "UNDEFINED";
    case ORV_WAVE_LINK_STATUS_UP_TO_DATE: return "UP-TO-DATE";
    case ORV_WAVE_LINK_STATUS_OUT_OF_DATE: return "OUT-OF-DATE";
    case ORV_WAVE_LINK_STATUS_BROKEN_UNKNOWN_SRC: return "BROKEN (UNKNOWN SRC FILE)";
    case ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC: return "BROKEN (MISSING SRC FILE)";
    case ORV_WAVE_LINK_STATUS_BROKEN_EXISTING_SRC: return "BROKEN (EXISTING SRC FILE)";
    default: return "<unknown>";
    }
}

namespace
{
const char* const kLinkedContext = "OrvNXMMLTools::GetLinkedDocuments";

void LinkTrace(const std::string& text)
{
    if (gNXMMLToolsStatics.trace.On())
        OrvQuorel::Print(text);
}
} // namespace

int OrvNXMMLTools::GetLinkedDocuments(const std::string& path, int linkTypes, std::list<std::string>& fromFiles,
                                      std::list<std::string>& toFiles, std::list<int>& synchStates)
{
    LinkTrace(std::string("Entering ") + kLinkedContext);
    if (OrvFileTools::FileExists(path) == 0)
    {
        LinkTrace("Exiting 0");
        return 0;
    }
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    if (part == nullptr)
    {
        // A node marked as tolerated keeps the failure quiet; without a node or without the marker
        // it is warned about. The result is -1 either way.
        AsmNode* node = g_MasterAsmStruct.FindNodeByExtName(OrvFileTools::GetFileName(path), 0, 1);
        if (node == nullptr || node->HasMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED") == 0)
            OrvQuorel::PrintSevereWarning("Accessing >" + path + "< for link analysis failed");
        return -1;
    }
    const int result = GetLinkedDocuments(part, linkTypes, fromFiles, toFiles, synchStates);
    LinkTrace(std::string("Exiting ") + kLinkedContext);
    return result;
}

// Works in steps that must keep their order: Retrieve fills the elements, interpart elements then
// get a full path, and Get turns the elements into files with those paths in place.
int OrvNXMMLTools::GetLinkedDocuments(ORVNXPart* part, int linkTypes, std::list<std::string>& fromFiles,
                                      std::list<std::string>& toFiles, std::list<int>& synchStates)
{
    LinkTrace("Entering with ltypes = " + std::to_string(linkTypes));
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning(std::string("Internal error in ") + kLinkedContext);
        return -1;
    }
    const std::string fullPath = OrvNXPDMTools::GetFullPath(part);
    // Only a sub-process sees a piece of the assembly: there a source outside
    // its folder or not (yet) there is still a link of the whole.
    const std::string workingDir = OrvRunState::GetWorkingDir(0);
    // Either text anywhere in the working directory is enough, also in a folder further up. The
    // result is used for two flags of Get below.
    const int subProcDir =
        workingDir.find("subassy_") != std::string::npos || workingDir.find("tmp_") != std::string::npos ? 1 : 0;
    const auto linkType = static_cast<ORV_NXPART_REF_TYPE>(linkTypes);
    ORVNXPartDependencies dependencies(*part);
    if (dependencies.Retrieve(linkType) != 0)
        return -1;
    // An interpart expression names its source part in quotes ("c"::p7), a
    // part beside the one that holds it.
    const std::string directory = OrvFileTools::GetDirPath(fullPath);
    for (ORVNXPartDependencyElement_s* element : dependencies.GetElements())
    {
        if (element == nullptr || element->refType != ORV_NXPART_REF_TYPE_INTERPART)
            continue;
        const std::string& reference = element->referencedPartName;
        // The search starts behind the opening quote. For "c"::p7 the closing one is at 2, so one
        // character from 1 is taken and the path becomes the directory plus c.prt. An empty name
        // closes at 1 and is left alone, as is a reference without quotes.
        const size_t close = reference.find('"', 1);
        if (!reference.empty() && reference[0] == '"' && close != std::string::npos && close > 1)
            element->referencedPartNameFull = directory + reference.substr(1, close - 1) + ".prt";
    }
    // Keyed by file, so a file reached over several elements gives one entry, and the entries come
    // out in key order.
    std::map<std::string, ORVNXPartDependencyElement_s*> dependent;
    if (dependencies.Get(dependent, 1, 1, subProcDir, subProcDir, ORV_NXPART_TYPE_ANY, linkType) != 0)
        return -1;
    for (const auto& [file, element] : dependent)
    {
        (void)element;
        fromFiles.push_back(fullPath);
        toFiles.push_back(file);
        synchStates.push_back(1);
    }
    // The lists are appended to, so the caller has to pass them in equally long or this aborts.
    // With 2 entries before and 3 links found, the return value is 5.
    if (fromFiles.size() != toFiles.size() || fromFiles.size() != synchStates.size())
        OrvQuorel::Abort(std::string("Internal error in ") + kLinkedContext, 1);
    LinkTrace("Exiting with ret = " + std::to_string(fromFiles.size()));
    return static_cast<int>(fromFiles.size());
}

bool OrvNXMMLTools::FetchAndParse()
{
    if (smWaveQueryXml == "<undef>")
    {
        // An XML text of kMaxXmlSize bytes or more comes back empty. Taken
        // as a string: a buffer of that size costs fresh pages on every fetch.
        smWaveQueryXml = ORVNXPartDependencies::GetWaveQueryXMLWithin(static_cast<unsigned int>(kMaxXmlSize));
        // Dropped only when the new text differs; with equal text the reader survives and the
        // parse further down is skipped.
        if (smpWaveQueryReader && smWaveQueryXml != smParsedXml)
            DropParse();
    }
    if (smWaveQueryXml.empty())
    {
        // Unusable until the next reset.
        OrvQuorel::Output(std::string(kStatusContext) + " - Cannot get 'wave query xml'", "", ORV_OUT_WARNING);
        return false;
    }
    if (OrvSystemTools::TestSwitchIsSetTo("KeepWaveQueryXml") != 0)
    {
        OrvReplacingFile file(OrvRunState::GetWorkingDir(1) + "WaveQuery.xml");
        file.SetMode(0600);
        if (file.IsOpen())
            file << smWaveQueryXml << "\n";
        if (file.Commit())
            OrvQuorel::Print("Kept the wave query xml in >" + file.FinalPath() + "<");
        else
            OrvQuorel::Print("The wave query xml cannot be kept in >" + file.FinalPath() + "<", file.Reason(),
                             ORV_OUT_WARNING);
    }
    if (!smpWaveQueryReader)
    {
        smpWaveQueryReader = std::make_unique<OrvXMLReaderGeneric>();
        if (smpWaveQueryReader->ParseString(smWaveQueryXml) != 0)
        {
            // Clearing the text marks it unusable, so the call below takes the branch for empty
            // text, gives the warning and returns false. The recursion ends there and no second
            // fetch is made.
            smWaveQueryXml.clear();
            DropParse();
            return FetchAndParse();
        }
        smpWaveQueryReader->GetXMLFile()->AssignLineNumbers();
        // Noted after a successful parse, as the text a later fetch is compared with.
        smParsedXml = smWaveQueryXml;
    }
    return true;
}

// Finds the part's id by its tag, then rates its geometry links by their relations and its broken
// links by whether the source file is there. The status can only rise while links are read. The
// count covers the links that passed the filter, so a caller can tell up to date from no links at
// all.
ORV_WAVE_LINK_STATUS OrvNXMMLTools::EvaluateWaveLinks(ORVNXPart* part, const std::string& iconFilter, int& count)
{
    count = 0;
    // Read before FetchAndParse replaces the marker; it decides further down whether a missing tag
    // is final.
    const bool fresh = smWaveQueryXml == "<undef>";
    if (part == nullptr || !FetchAndParse())
        return ORV_WAVE_LINK_STATUS_UNDEFINED;
    // Mapped once per fetch, parts by tag included: a query per part costs lookups, not a walk over the tree.
    if (!smMapped)
    {
        smMapped = true;
        const OrvTime start(true);
        OrvQuorel::PrintInfoForced("Start    setting up the wave information mappings. This may take a while for "
                                   "large assemblies.");
        // The same text as before a reset has its maps already.
        if (!smMapsOfParse)
        {
            // One buffer for the path of every entity of the text.
            std::string path;
            for (OrvXMLEntity* entity : smpWaveQueryReader->GetXMLFile()->GetAllEntities())
            {
                entity->WritePathString(path);
                // Parts are keyed by tag, links by the id of the owning part and relations by
                // their own id. A key may hold several entities, so that duplicates can be noticed
                // later.
                if (IsPathOf(path, kPartIds))
                    smPartIdMap[entity->GetAttrValIfPresent("tag")].push_back(entity);
                else if (IsPathOf(path, kGeometryLinks))
                    smGeometryLinkMap[entity->GetAttrVal("owningPart")].push_back(entity);
                else if (IsPathOf(path, kBrokenLinks))
                    smBrokenLinkMap[entity->GetAttrVal("owningPart")].push_back(entity);
                else if (IsPathOf(path, kRelations))
                    smRelationMap[entity->GetAttrVal("id")].push_back(entity);
            }
            smMapsOfParse = true;
        }
        OrvSystemTools::DumpTimeDiff(start, "Finished setting up the wave information mappings.", 0);
    }
    // The way for a part with tag 4711: the objectid entity with that tag, its father's id, say
    // p3, then the links whose owningPart is p3.
    const std::string tag = std::to_string(part->GetTag());
    const auto ids = smPartIdMap.find(tag);
    // In the second run fresh is true, so a part that the new text does not hold either falls to
    // the warning below instead of fetching again.
    if (ids == smPartIdMap.end() && !fresh)
    {
        // A part loaded after the query was fetched: fetch once more, so it
        // is judged by what NX says now rather than not at all.
        ResetWaveLinkStatus();
        return EvaluateWaveLinks(part, iconFilter, count);
    }
    // Two entities with one tag are refused like none, since the owner would be ambiguous.
    if (ids == smPartIdMap.end() || ids->second.size() != 1 || ids->second[0]->GetFather() == nullptr)
    {
        OrvQuorel::Output(std::string(kStatusContext) + " - Cannot find part with tag >" + tag +
                              "< in 'wave query xml'",
                          "", ORV_OUT_WARNING);
        return ORV_WAVE_LINK_STATUS_UNDEFINED;
    }
    const std::string partId = ids->second[0]->GetFather()->GetAttrVal("id");
    int status = ORV_WAVE_LINK_STATUS_UP_TO_DATE;
    std::string example;
    const auto geometry = smGeometryLinkMap.find(partId);
    for (OrvXMLEntity* link : geometry != smGeometryLinkMap.end() ? geometry->second : std::vector<OrvXMLEntity*>())
    {
        if (!iconFilter.empty() &&
            !OrvStringTools::Matches(link->GetAttrVal("icon"), iconFilter, PARTIAL_MATCH_NON_CASE_SENSITIVE))
            continue;
        ++count;
        const std::string name = link->GetAttrVal("name");
        for (const std::string& relation :
             OrvStringTools::Tokenize(link->GetAttrValIfPresent("parentRelations"), " ", 1))
        {
            if (relation.empty())
                continue;
            const auto entry = smRelationMap.find(relation);
            const std::size_t n = entry == smRelationMap.end() ? 0 : entry->second.size();
            // One match is the normal case and is judged by its flag. None or several leave the
            // link's state open, and it is then rated as broken with unknown source.
            if (n == 1)
            {
                const std::string outOfDate = entry->second[0]->GetAttrValIfPresent("isOutOfDate");
                OrvQuorel::DebugOutput("", "Wave link " + Padded(name) + " isOutOfDate = >" + outOfDate + "<");
                // The limit keeps a broken status found earlier, along with its example, from
                // being replaced by a milder out-of-date one.
                if (OrvStringTools::ToLower(outOfDate) == "true" && status <= ORV_WAVE_LINK_STATUS_OUT_OF_DATE)
                {
                    status = ORV_WAVE_LINK_STATUS_OUT_OF_DATE;
                    example = name;
                }
                continue;
            }
            const std::string text = (n == 0 ? "Cannot find object relation entity >"
                                             : "Found multiple ObjectObjectRelations entities with id >") +
                                     relation + "< for the " + iconFilter + " wave link >" + name +
                                     "<, assume a broken link";
            if (n == 0)
                OrvQuorel::Output(text, "", ORV_OUT_WARNING);
            else
                OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError(kStatusContext, __LINE__, __FILE__, text));
            example = name;
            status = std::max(status, static_cast<int>(ORV_WAVE_LINK_STATUS_BROKEN_UNKNOWN_SRC));
        }
    }
    const auto broken = smBrokenLinkMap.find(partId);
    for (OrvXMLEntity* link : broken != smBrokenLinkMap.end() ? broken->second : std::vector<OrvXMLEntity*>())
    {
        if (!iconFilter.empty() &&
            !OrvStringTools::Matches(link->GetAttrVal("icon"), iconFilter, PATTERN_MATCH_NON_CASE_SENSITIVE))
            continue;
        ++count;
        // A broken link starts at unknown source and can rise below to missing or existing source;
        // max keeps the worst over all links. Links rated 3, 2 and 4 in turn take the status to 3,
        // 3 and 4.
        status = std::max(status, static_cast<int>(ORV_WAVE_LINK_STATUS_BROKEN_UNKNOWN_SRC));
        std::string info =
            "(" + (link->HasAttr("statusReason") ? link->GetAttrValIfPresent("statusReason") : "unknown status") + ")";
        if (link->HasAttr("sourcePartName"))
        {
            std::string source = link->GetAttrValIfPresent("sourcePartName");
            info += " (source = [" + source + "]";
            // The name may carry a load note: "wheel (not loaded)" becomes wheel, and the
            // candidates are wheel.jt, wheel.prt and the JT name of wheel.prt. One that exists is
            // enough.
            source = OrvStringTools::ReplaceSubString(source, " (not loaded)", "");
            const std::string candidates[] = {source + ".jt", source + ".prt",
                                              OrvNXPDMTools::WrapperToJtName(source + ".prt")};
            bool exists = false;
            for (const std::string& candidate : candidates)
                exists = exists || OrvFileTools::FileExistsInDir(candidate, "") != 0;
            status = std::max(status, static_cast<int>(exists ? ORV_WAVE_LINK_STATUS_BROKEN_EXISTING_SRC
                                                              : ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC));
            info += exists ? " , FILE EXISTS !)" : " , file exists not)";
        }
        else
            info += " (unknown source)";
        const std::string name = link->GetAttrVal("name");
        OrvQuorel::DebugOutput("", "Wave link " + Padded(name) + " is broken;  addtl.info => " + info);
        example = name + " " + info;
    }
    const std::string file = OrvNXPDMTools::GetFileName(part);
    const std::string filter = iconFilter.empty() ? "" : iconFilter + " ";
    // One summary line covers all counted links; a count of 0 with nothing wrong prints nothing.
    if (status > ORV_WAVE_LINK_STATUS_UP_TO_DATE)
    {
        const std::string kind = status == ORV_WAVE_LINK_STATUS_OUT_OF_DATE ? "out-of-date" : "broken";
        if (count == 1)
            OrvQuorel::PrintMinorWarning("The one (and only) " + filter + "wave link of >" + file + "< is " + kind +
                                         " [" + example + "]");
        else
            OrvQuorel::PrintMinorWarning(
                "At least one of the " + OrvStringTools::FillUp(std::to_string(count), 3, true, ' ') + " " +
                iconFilter + " wave links of >" + file + "< is " + kind + " (e.g. [" + example + "])");
    }
    else if (count > 1)
        OrvQuorel::Print("All (" + std::to_string(count) + ") " + iconFilter + " wave links of >" + file +
                         "< are up-to-date");
    else if (count == 1)
        OrvQuorel::Print("The one (and only) " + filter + "wave link of >" + file + "< is up-to-date");
    return static_cast<ORV_WAVE_LINK_STATUS>(status);
}

ORV_WAVE_LINK_STATUS OrvNXMMLTools::GetWaveLinkStatus(ORVNXPart* part, const std::string& iconFilter)
{
    int count = 0;
    return EvaluateWaveLinks(part, iconFilter, count);
}

void OrvNXMMLTools::CheckWaveLinkStatus(ORVNXPart* part, const std::string& label)
{
    // Asked twice for every part: the switch name is made once, the trace
    // lines only when written.
    static const std::string kOmitSwitch = "OmitCheckWaveLinkStatus";
    // These parts leave before the evaluation, so they do not cause a fetch.
    if (OrvSystemTools::TestSwitchIsSetTo(kOmitSwitch) != 0 || part == nullptr || part->IsPart() == 0 ||
        part->IsJTWrapper() != 0)
        return;
    const std::string file = OrvNXPDMTools::GetFileName(part);
    OrvQuorel::DebugOutput("", OrvQuorel::DebugLineIsWritten() ? "Start    checking wave link status for >" + file + "<"
                                                               : std::string());
    if (gNXMMLToolsStatics.trace.On())
        ORVNXSession::DumpLoadedParts(0);
    int count = 0;
    const ORV_WAVE_LINK_STATUS status = EvaluateWaveLinks(part, "", count);
    // Nothing to compare for a part without links or an unknown status, and
    // recording them would mix with the other checks' history of the part.
    if (status != ORV_WAVE_LINK_STATUS_UNDEFINED && count > 0)
    {
        // The cast keeps the number, so renumbering the link statuses also changes what is
        // recorded and compared in the part's history.
        const auto validity = static_cast<ORV_OBJECT_VALIDITY>(status);
        const ORV_OBJECT_VALIDITY_CHANGE change = part->AddTimelyValidity(label.c_str(), validity);
        const std::string text = "(Some) wave links of " + Padded(OrvNXObjectUtils::GetShortCharacteristicName(part)) +
                                 " are " + WaveLinkStatusToString(status);
        if (change == ORV_OBJECT_VALIDITY_CHANGE_BETTER)
        {
            OrvQuorel::Print(text, "This is an improvement since the last check");
            part->DumpTimelyValidities(2);
        }
        else if (change == ORV_OBJECT_VALIDITY_CHANGE_WORSE)
        {
            // With the cleaning of broken links switched on, a missing source is a likely result
            // of that cleaning, so it is printed plainly and not as a severe warning.
            if (status == ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC &&
                OrvOpt::QuorelCleanBrokenLinks() != OrvOptEnum::QuorelCleanBrokenLinks::No)
                OrvQuorel::Print(text, "This is a regression since the last check within this processing, but most "
                                       "likely due to deletion of (broken) instance link(s)");
            else
                OrvQuorel::PrintSevereWarning(text, "This is a regression since the last check within this processing");
            part->DumpTimelyValidities(2);
        }
    }
    OrvQuorel::DebugOutput("", OrvQuorel::DebugLineIsWritten() ? "Finished checking wave link status for >" + file + "<"
                                                               : std::string());
}

void OrvNXMMLTools::ResetWaveLinkStatus()
{
    OrvQuorel::DebugOutput("OrvNXMMLTools::ResetWaveLinkStatus", " ");
    // Also gives an unusable, empty text a new chance, as it is this marker that triggers a fetch.
    smWaveQueryXml = "<undef>";
    // Sends the next query through the mapping step again, which refills the maps only if
    // DropParse emptied them.
    smMapped = false;
}

void OrvNXMMLTools::DropParse()
{
    // Everything tied to one parse goes at once: a map left filled would point to entities of a
    // reader that is gone. The fetched text and smMapped are left to the callers.
    smpWaveQueryReader.reset();
    smParsedXml.clear();
    smPartIdMap.clear();
    smGeometryLinkMap.clear();
    smBrokenLinkMap.clear();
    smRelationMap.clear();
    smMapsOfParse = false;
}

void OrvNXMMLTools::AddMirrorLinkInfos(std::ostream* info)
{
    const std::string text = "processing mirror info for all prts";
    OrvQuorel::PrintInfoForced("Start    " + text);
    ORVNXObjectList list = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                                                 ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    // Sorting comes before the loop, so the records in the stream follow the sorted order.
    list.Sort();
    // One index of the structure for the whole pass rather than a search per part.
    const OrvNXMetaDataMgr::NodeIndexScope index;
    for (std::uint64_t i = 0; i < list.Size(); ++i)
    {
        auto* part = dynamic_cast<ORVNXPart*>(list.Get(i));
        if (part == nullptr || part->IsPart() == 0)
            continue;
        // Has to come first: it leaves the mirror source as a pseudo attribute on the part, which
        // the next call reads and passes on.
        OrvNXMetaDataMgr::AddMirrorAttributes(part);
        OrvNXMetaDataMgr::SynchQlnMirrorAttribute(part, info);
    }
    OrvQuorel::PrintInfoForced("Finished " + text);
}
