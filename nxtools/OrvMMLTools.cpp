// Multi-model link analysis: connectors between documents that link to each
// other, and the records sub-processes hand over to their parent.

#include "nxtools/OrvMMLTools.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmConnector.h"
#include "asm/AsmNode.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXMMLTools.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
const char* const kMMLContext = "OrvMMLTools";
// Lines are recognised by an exact prefix match, so the blanks inside the two tags count. Writing
// and reading use the same constants.
const char* const kMMLTag = "<MML       INFO>";
const char* const kMirrorTag = "<MIRRORMML INFO>";
// Joins a target and a source name into one text, so that sorting the list keeps each pair
// together. A name that holds this text itself cannot be split again and stops the pick-up.
const char* const kPairSeparator = "~~~~~~~~~~";
// Connector type Ref-to-Ref and subtype MML.
const int kRefToRef = 4;
const int kSubTypeMML = 1;

OrvMMLTools::Statics gMMLToolsStatics;

// Does nothing while the trace is off, but the caller's text is still put together. Costly dumps
// are therefore guarded by trace.On() at the call.
void MMLTrace(const std::string& text, const std::string& detail = "")
{
    if (gMMLToolsStatics.trace.On())
        OrvQuorel::DebugOutput(kMMLContext, text, detail);
}

bool StartsWith(const std::string& line, const char* tag)
{
    // compare cuts the range at the end of the line, so a line shorter than the tag, even an empty
    // one, simply does not match.
    return line.compare(0, std::char_traits<char>::length(tag), tag) == 0;
}

// Names the process that wrote a record. Two processes reporting the same link thus write
// different lines, which do not collapse as equal text; AddConnector catches the repeated link
// later.
std::string WriterTag()
{
    const std::string writer =
        OrvOpt::QuorelSubProcLevel() < 1 ? std::string("MAJORPROC") : OrvOpt::QuorelConsoleLogPrefix();
    return "[Written in >" + writer + "<]";
}

// The record's fields; empty when the line is not one of the tag or too short.
bool SplitTagged(const std::string& line, const char* tag, std::size_t minimum, std::vector<std::string>& fields)
{
    if (!StartsWith(line, tag))
    {
        OrvQuorel::PrintSevereWarning("Invalid token line >" + line + "<");
        return false;
    }
    // Every piece is a field, an empty last one too: positions never shift.
    fields = OrvSubProcInfoFile::SplitRecord(line);
    // The tag is fields[0] and counts towards the minimum. Callers index the fields without
    // further checks, so the minimum must be greater than the highest index they read.
    if (fields.size() < minimum)
    {
        OrvQuorel::PrintSevereWarning("Invalid too short token line >" + line + "<");
        return false;
    }
    return true;
}

// The MML records end with their last field, without the frame's closing
// separator; the fields are escaped as in every record of the info file.
std::string MMLRecordLine(const char* tag, const std::vector<std::string>& fields)
{
    std::string line = OrvSubProcInfoFile::FormatRecord(tag, fields);
    // Relies on FormatRecord ending the line with the separator. If it stayed, SplitRecord would
    // report one more, empty field at the end.
    line.resize(line.size() - std::char_traits<char>::length(OrvSubProcInfoFile::Separator));
    return line;
}

std::string InfoFile()
{
    return OrvOpt::QuorelLogSubProcInfoFile();
}

// An empty name and a missing file are treated alike: a severe warning, after which the callers
// return and the structure stays without the information.
bool InfoFileThere(const std::string& file)
{
    if (!file.empty() && OrvFileTools::FileExists(file) != 0)
        return true;
    OrvQuorel::PrintSevereWarning("Cannot properly pick up MML info, I lack " + file);
    return false;
}

std::string InWorkingDir(const std::string& name)
{
    // The name is appended without a delimiter, so the text from GetWorkingDir(1) has to end with
    // one.
    return OrvRunState::GetWorkingDir(1) + name;
}
} // namespace

OrvMMLTools::Statics& OrvMMLTools::State()
{
    return gMMLToolsStatics;
}

// WAVE_PID belongs to this group, but WAVE_PD does not: it is tested by IsWavePDLinkType. The two
// names differ by a single letter.
int OrvMMLTools::IsInterpartLinkType(int linkType)
{
    return linkType == ORV_NXPART_REF_TYPE_INTERPART || linkType == ORV_NXPART_REF_TYPE_WAVE_PID ||
                   linkType == ORV_NXPART_REF_TYPE_MML
               ? 1
               : 0;
}

int OrvMMLTools::IsWavePDLinkType(int linkType)
{
    return linkType == ORV_NXPART_REF_TYPE_WAVE_PD ? 1 : 0;
}

// Returns 1 when both types are in the same group, 0 when one is in each group and -1 when at
// least one is in neither. INTERPART and MML give 1, WAVE_PD and MML give 0. Two equal types
// outside both groups still give -1, so this is no test for equality.
int OrvMMLTools::CompareLinkContextuality(int a, int b)
{
    const bool aPD = IsWavePDLinkType(a) != 0;
    const bool bPD = IsWavePDLinkType(b) != 0;
    const bool aIP = IsInterpartLinkType(a) != 0;
    const bool bIP = IsInterpartLinkType(b) != 0;
    if ((aPD && bPD) || (aIP && bIP))
        return 1;
    if ((aPD && bIP) || (aIP && bPD))
        return 0;
    return -1;
}

std::string OrvMMLTools::GetLinkTypeAsString(ORV_NXPART_REF_TYPE linkType)
{
    return ORVNXPartDependencies::RefTypeToString(linkType);
}

// The text is for people reading the record: GetMMLInfoLine writes it beside the number, and
// ParseMMLInfoLine reads only the number.
std::string OrvMMLTools::GetSynchStatusAsString(int synchStatus)
{
    switch (synchStatus)
    {
    case -2: return "<synch status not relevant>";
    case -1: return "<synch status could not be retrieved>";
    case 0: return "<not synchronized>";
    case 1: return "<synchronized>";
    case 2: return "<synch status not known or not applicable>";
    default: return "<unknown synch status>";
    }
}

// Compares the folder texts and nothing else: "/a/x.prt" and "/a/y.prt" give "LV_TRUE", "/a/x.prt"
// and "/b/y.prt" give "LV_FALSE". The order of the two paths does not matter.
std::string OrvMMLTools::GetLinkVerif(const std::string& a, const std::string& b)
{
    return OrvFileTools::GetDirPath(a) == OrvFileTools::GetDirPath(b) ? "LV_TRUE" : "LV_FALSE";
}

std::string OrvMMLTools::GetMMLInfoLine(const std::string& host, const std::string& target, const std::string& source,
                                        int synchStatus, int verified, int linkType, const std::string& linkVerif)
{
    // Escaped by the frame: a path with the separator or a line break cannot
    // cut or forge a record.
    return MMLRecordLine(kMMLTag,
                         {host, target, source, std::to_string(synchStatus), GetSynchStatusAsString(synchStatus),
                          std::to_string(verified), std::to_string(linkType),
                          GetLinkTypeAsString(static_cast<ORV_NXPART_REF_TYPE>(linkType)), linkVerif, WriterTag()});
}

// Returns 1 and leaves the output parameters as they were when the tag is wrong or fields are
// lacking.
int OrvMMLTools::ParseMMLInfoLine(const std::string& line, std::string& host, std::string& target, std::string& source,
                                  int& synchStatus, int& verified, int& linkType, std::string& linkVerif)
{
    std::vector<std::string> fields;
    // Ten fields reach up to linkVerif at index 9. The writer's tag at index 10 is not read, so a
    // line without it still parses.
    if (!SplitTagged(line, kMMLTag, 10, fields))
        return 1;
    host = fields[1];
    target = fields[2];
    source = fields[3];
    // atoi turns text that is no number into 0, which would read as "not synchronized" here and
    // not as an error.
    synchStatus = std::atoi(fields[4].c_str());
    verified = std::atoi(fields[6].c_str());
    linkType = std::atoi(fields[7].c_str());
    linkVerif = fields[9];
    return 0;
}

std::string OrvMMLTools::GetMirrorMMLInfoLine(const std::string& mirrorPart, const std::string& mirrorSource)
{
    return MMLRecordLine(kMirrorTag, {mirrorPart, mirrorSource, WriterTag()});
}

int OrvMMLTools::ParseMirrorMMLInfoLine(const std::string& line, std::string& mirrorPart, std::string& mirrorSource)
{
    std::vector<std::string> fields;
    // The four fields are the tag, the part, its source and the writer's tag. Unlike in an MML
    // record, the writer's tag must be there, although it is not read.
    if (!SplitTagged(line, kMirrorTag, 4, fields))
        return 1;
    mirrorPart = fields[1];
    mirrorSource = fields[2];
    return 0;
}

// Works in one of two ways. In sub-process mode 6 the links come from the info file; otherwise
// each node that passes the type test is analysed, its connectors are added and the links are
// written to the info file. Nothing happens without a structure, with the analysis set to No or
// ForceNo, or during a UUID recovery import.
void OrvMMLTools::AddAllMMLConnectors(AsmStruct* structure, int useNewNames)
{
    MMLTrace("Entering");
    if (structure == nullptr || OrvOpt::QuorelMMLAnalysis() == OrvOptEnum::QuorelMMLAnalysis::No ||
        OrvOpt::QuorelMMLAnalysis() == OrvOptEnum::QuorelMMLAnalysis::ForceNo || OrvOpt::QuorelRecoverUUIDImport())
        return;
    if (OrvSubAssManager::GetSubProcMode() == 6)
    {
        // This call may start further sub-processes to verify links, so it can take much longer
        // than reading a file.
        GetMMLFromFile(structure, useNewNames);
        GetMirrorMMLFromFile(structure, useNewNames);
        if (gMMLToolsStatics.trace.On())
        {
            MMLTrace("AsmStruct after GetMMLFromFile");
            structure->Dump(1);
            MMLTrace("Exiting");
        }
        return;
    }
    std::string infoPath;
    // The stream can be null. Its raw pointer is passed on as it is, and AddConnectorsOfType then
    // adds connectors without writing records.
    std::unique_ptr<std::ofstream> info = OrvSubAssManager::OpenSubProcInfoFile("MML info", infoPath);
    OrvQuorel::PrintInfoForced("Start    checking for MML relations");
    if (gMMLToolsStatics.trace.On())
        OrvFolderTools::DumpDir(OrvRunState::GetWorkingDir(0), "*", 0, 1, 0, 0, 0);
    for (int i = 0; i < structure->GetNumNodes(); ++i)
    {
        AsmNode* node = structure->GetNode(i);
        if (AsmStructUtils::NodeIsA(node, 22) != 0)
            AddConnectorsOfType(structure, node, useNewNames, ORV_NXPART_REF_TYPE_MML, info.get());
    }
    // Uses the same stream, so it has to run before the file is closed below.
    OrvNXMMLTools::AddMirrorLinkInfos(info.get());
    if (info)
    {
        // Closing flushes the buffered records; otherwise the copy of the file in the log could
        // lack the last lines.
        info->close();
        OrvQuorel::Print("Info file >" + infoPath + "< after MML analysis");
        OrvFileTools::AppendFileToLog(infoPath, "[INFOFILE-MML]", nullptr, "", 1, 0, OrvQuorelStats::PieceFileTag);
    }
    if (gMMLToolsStatics.trace.On())
    {
        MMLTrace("AsmStruct after MML link analysis");
        structure->Dump(1);
        MMLTrace("Exiting");
    }
    OrvQuorel::PrintInfoForced("Finished checking for MML relations");
}

// Finds the links of one document and handles each in two independent ways: a connector if both
// ends are nodes of this structure, and a record if there is an info stream. A failed analysis
// gives a warning and leaves the node without links.
void OrvMMLTools::AddConnectorsOfType(AsmStruct* structure, AsmNode* node, int useNewNames,
                                      ORV_NXPART_REF_TYPE linkType, std::ostream* info)
{
    const std::string typeText = GetLinkTypeAsString(linkType);
    MMLTrace("Entering with " + typeText);
    // Name and path must come from the same generation, old or new, and the node searches below
    // use the same flag.
    const std::string hostName = useNewNames != 0 ? node->GetExternalNameNew() : node->GetExternalName();
    const std::string hostPath = useNewNames != 0 ? node->GetExternalFullPathNew() : node->GetExternalFullPath();
    // A node without a file on disk is passed over without a message.
    if (OrvFileTools::FileExists(hostPath) == 0)
        return;
    OrvQuorel::PrintInfoForced("Start    checking for links of type " +
                               OrvStringTools::FillUp(typeText, 15, false, ' ') + " of >" + hostName + "<");
    std::list<std::string> fromFiles;
    std::list<std::string> toFiles;
    std::list<int> synchStates;
    if (OrvNXMMLTools::GetLinkedDocuments(hostPath, linkType, fromFiles, toFiles, synchStates) == -1)
    {
        OrvQuorel::Output("Link analysis (" + typeText + ") failure for file " + hostName, "", ORV_OUT_WARNING);
        return;
    }
    const int level = OrvOpt::QuorelSubProcLevel();
    auto to = toFiles.begin();
    auto synch = synchStates.begin();
    // The three lists run in parallel and only the first one is tested for its end.
    // GetLinkedDocuments must therefore fill the other two with at least as many entries.
    for (auto from = fromFiles.begin(); from != fromFiles.end(); ++from, ++to, ++synch)
    {
        const std::string fromName = OrvFileTools::GetFileName(*from);
        const std::string toName = OrvFileTools::GetFileName(*to);
        OrvQuorel::DebugOutput(kMMLContext, "Processing FROM = >" + fromName + "<");
        OrvQuorel::DebugOutput(kMMLContext, "Processing TO   = >" + toName + "<");
        // A link within one document gives neither a connector nor a record, as the loop moves on
        // before both.
        if (*from == *to)
        {
            OrvQuorel::DebugOutput(kMMLContext, "This is a document-internal link, do not add a connector");
            continue;
        }
        AsmNode* fromNode = structure->FindPhysicalNodeByPath(*from, useNewNames);
        AsmNode* toNode = structure->FindPhysicalNodeByPath(*to, useNewNames);
        if (fromNode != nullptr && toNode != nullptr)
        {
            OrvQuorel::DebugOutput(kMMLContext, "Adding the appropriate connector (if not already present)");
            AddConnector(structure, fromNode, toNode, linkType, *synch);
        }
        else
        {
            const std::string text = "MML analysis: Did not find src/tgt nodes for connector creation between >" +
                                     fromName + "< and >" + toName + "<";
            // In a sub-process a missing node is only worth a note, since its structure may be a
            // part of the whole. If an end of the link is one of the unknown placeholders, or this
            // is the main process, it is a warning.
            if (level >= 1 && *to != "<unknown link source>" && *from != "<unknown link target>")
                OrvQuorel::Output(text, "This may be valid for subprocs where the Asm is not complete", ORV_OUT_INFO);
            else
                OrvQuorel::Output(text, "MML info may be incomplete", ORV_OUT_WARNING);
        }
        // The record is written even when a node was not found above, so that a process with a
        // fuller structure can still create the connector from the file.
        if (info != nullptr)
        {
            // "From" is written as the target and "to" as the source. The verification compares
            // the two paths as they were found, not the stepped-up ones that go into the record.
            const std::string line = GetMMLInfoLine(OrvFolderTools::StepUpPath(hostPath, 1, "subassy_workdir__"),
                                                    OrvFolderTools::StepUpPath(*from, 1, "subassy_workdir__"),
                                                    OrvFolderTools::StepUpPath(*to, 1, "subassy_workdir__"), *synch, 1,
                                                    linkType, GetLinkVerif(*to, *from));
            MMLTrace("Writing the following line:", line);
            *info << line << "\n";
        }
    }
    MMLTrace("Exiting with " + typeText);
}

// Adds a connector unless the pair already has one that GetConnectors accepts for this link type.
// This makes repeated calls for the same link harmless, which matters because several records can
// describe it.
void OrvMMLTools::AddConnector(AsmStruct* structure, AsmNode* from, AsmNode* to, ORV_NXPART_REF_TYPE linkType,
                               int synchStatus)
{
    MMLTrace("Entering");
    if (structure == nullptr || from == nullptr || to == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvMMLTools::AddConnector", 1);
        return;
    }
    const std::string typeText = GetLinkTypeAsString(linkType);
    const std::vector<AsmConnector*> found =
        AsmStructUtils::GetConnectors(structure, from, to, kRefToRef, kSubTypeMML, linkType);
    // The existing connector is kept unchanged: the synch status passed in this call is dropped.
    if (!found.empty())
    {
        OrvQuorel::DebugOutput(kMMLContext,
                               "A connector of (contextuality-equivalent) type " + typeText + " already exists");
        if (gMMLToolsStatics.trace.On())
        {
            MMLTrace("These connector were found:");
            for (AsmConnector* connector : found)
                connector->Dump();
        }
        MMLTrace("Exiting");
        return;
    }
    OrvQuorel::DebugOutput(kMMLContext, "Creating a new connector of type " + typeText);
    // The type data are set before the connector is added, so the structure receives it complete.
    // It is not deleted here; from AddConnector on, the structure holds the pointer.
    auto* connector = new AsmConnector(from, to);
    connector->SetSubType(kSubTypeMML);
    connector->SetMMLType(linkType);
    connector->SetSynchStatus(synchStatus);
    structure->AddConnector(connector);
    if (gMMLToolsStatics.trace.On())
    {
        MMLTrace("This connector was created:");
        connector->Dump();
    }
    MMLTrace("Exiting");
}

namespace
{
// One "<MML       INFO>" record of the info file.
struct MMLRecord
{
    std::string target;
    std::string source;
    int synchStatus = -1;
    int linkType = 0;
    // Anything but "LV_TRUE" counts as unverified, and so would this start value. ReadMMLRecords
    // keeps a record only after the parser has replaced the defaults.
    std::string linkVerif = "LV_UNDEF";
};

// The MML records of the file; equal lines count once, in ascending order of
// their text. A line that does not parse is a severe warning and left out.
std::vector<MMLRecord> ReadMMLRecords(const std::string& file)
{
    std::vector<MMLRecord> records;
    for (const auto& [line, unused] : OrvFileTools::ReadLinesToMap(file))
    {
        (void)unused;
        // The file also holds lines with other tags, such as the mirror records, so these are
        // skipped without a warning.
        if (!StartsWith(line, kMMLTag))
            continue;
        MMLTrace("current line  = >" + line + "<");
        MMLRecord record;
        // Host and verified flag are needed to call the parser, but they are not kept: no reader
        // of the records uses them.
        std::string host;
        int verified = 0;
        if (OrvMMLTools::ParseMMLInfoLine(line, host, record.target, record.source, record.synchStatus, verified,
                                          record.linkType, record.linkVerif) != 0)
        {
            OrvQuorel::PrintSevereWarning("Cannot parse MML information from line", ">" + line + "<");
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}
} // namespace

// Works in two passes over the info file. The first collects the links that are not verified and
// has sub-processes check them; the second turns the verified records into connectors. An absent
// file ends it after a warning, and a node that is not found costs only its own link.
void OrvMMLTools::GetMMLFromFile(AsmStruct* structure, int useNewNames)
{
    MMLTrace("Entering");
    const std::string file = InfoFile();
    if (!InfoFileThere(file))
        return;
    if (gMMLToolsStatics.trace.On())
    {
        MMLTrace("Picking up MML info from the file", ">" + file + "< with these MML contents:");
        OrvFileTools::AppendFileToLog(file, "[INFOFILE-MML]", nullptr, kMMLTag, 1, 0);
    }
    std::list<std::string> targets;
    std::list<std::string> sources;
    // The lists start empty here because GetUnverifiedMMLFromFile appends to them.
    GetUnverifiedMMLFromFile(file, targets, sources);
    if (!targets.empty())
        ProcessUnverifiedMMLs(targets);
    const std::string age = useNewNames == 1 ? "new" : "old";
    // One index for the whole file, not a walk over the structure per line; a
    // name it lacks is still searched (a node the pass itself added).
    const auto nodes = structure != nullptr ? AsmStructUtils::GetPhysicalNodesByExtName(*structure, useNewNames)
                                            : std::unordered_map<std::string, AsmNode*>();
    const auto find = [&](const std::string& name)
    {
        const auto found = nodes.find(name);
        return found != nodes.end() ? found->second : structure->FindPhysicalNodeByExtName(name, useNewNames);
    };
    // The file is read again only after the verification runs have ended, so that records they
    // have added by then are seen as well. Keep this order.
    for (const MMLRecord& record : ReadMMLRecords(file))
    {
        const std::string& target = record.target;
        const std::string& source = record.source;
        const int synchStatus = record.synchStatus;
        const int linkType = record.linkType;
        const std::string& linkVerif = record.linkVerif;
        // Unverified records do not become connectors here. Such a link appears only if the file
        // also holds a record of it with "LV_TRUE".
        if (linkVerif != "LV_TRUE")
            continue;
        // Nodes are looked up by file name alone, so the folder that the writing process recorded
        // plays no part in the match.
        const std::string targetName = OrvFileTools::GetFileName(target);
        const std::string sourceName = OrvFileTools::GetFileName(source);
        MMLTrace("current tgtname   = " + target);
        MMLTrace("current tgtname_s = " + targetName);
        MMLTrace("current srcname   = " + source);
        MMLTrace("current srcname_s = " + sourceName);
        AsmNode* targetNode = find(targetName);
        if (targetNode == nullptr)
            OrvQuorel::Output("Cannot get (target) node matching " + age + " name >" + targetName +
                                  "<, MML info may be incomplete",
                              "", ORV_OUT_WARNING);
        AsmNode* sourceNode = find(sourceName);
        if (sourceNode == nullptr)
            OrvQuorel::Output("Cannot get (source) node matching " + age + " name >" + sourceName +
                                  "<, MML info may be incomplete",
                              "", ORV_OUT_WARNING);
        // Both searches have run by now, so a link that lacks both ends gives two warnings and not
        // just the first.
        if (targetNode == nullptr || sourceNode == nullptr)
            continue;
        const auto type = static_cast<ORV_NXPART_REF_TYPE>(linkType);
        OrvQuorel::DebugOutput("", "MML of type >" + GetLinkTypeAsString(type) + "< was read from file ",
                               "and will be added to the assembly master structure as connector between nodes >" +
                                   targetNode->GetExternalName() + "< and >" + sourceNode->GetExternalName() +
                                   "< (synchstat = " + GetSynchStatusAsString(synchStatus) + ")");
        // The target goes in as "from" and the source as "to", which matches how
        // AddConnectorsOfType wrote the record. Swapping them would reverse the link.
        AddConnector(structure, targetNode, sourceNode, type, synchStatus);
    }
    MMLTrace("Exiting");
}

// Marks the nodes named in the mirror records with their mirror source. There is no verification
// step as for MML links: every mirror record that parses is used, and a part without a node gives
// a warning.
void OrvMMLTools::GetMirrorMMLFromFile(AsmStruct* structure, int useNewNames)
{
    MMLTrace("Entering");
    const std::string file = InfoFile();
    if (!InfoFileThere(file))
        return;
    if (gMMLToolsStatics.trace.On())
    {
        MMLTrace("Picking up Mirror MML info from the file", ">" + file + "< with these MML contents:");
        OrvFileTools::AppendFileToLog(file, "[INFOFILE-MML]", nullptr, kMirrorTag, 1, 0);
    }
    // One index for the whole file, not a walk over the structure per line; a
    // name it lacks is still searched (a node the pass itself added).
    const auto nodes = structure != nullptr ? AsmStructUtils::GetPhysicalNodesByExtName(*structure, useNewNames)
                                            : std::unordered_map<std::string, AsmNode*>();
    const auto find = [&](const std::string& name)
    {
        const auto found = nodes.find(name);
        return found != nodes.end() ? found->second : structure->FindPhysicalNodeByExtName(name, useNewNames);
    };
    for (const auto& [line, unused] : OrvFileTools::ReadLinesToMap(file))
    {
        (void)unused;
        if (!StartsWith(line, kMirrorTag))
            continue;
        MMLTrace("current line  = >" + line + "<");
        std::string part;
        std::string source;
        if (ParseMirrorMMLInfoLine(line, part, source) != 0)
        {
            OrvQuorel::PrintSevereWarning("Cannot parse MML information from line", ">" + line + "<");
            continue;
        }
        // The recorded name is used as it stands, without cutting off a folder, so the record has
        // to hold the plain external name.
        AsmNode* node = find(part);
        if (node != nullptr)
            AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 1, source);
        else
            OrvQuorel::Output("Cannot get (target) node matching " + std::string(useNewNames == 1 ? "new" : "old") +
                                  " name >" + part + "<, mirror MML info may be incomplete",
                              "", ORV_OUT_WARNING);
    }
    MMLTrace("Exiting");
}

// Collects the links whose ends were not verified as target and source names, the same position in
// both lists forming a pair. Results are appended, so the caller passes empty lists. Without the
// info file both stay as they were.
void OrvMMLTools::GetUnverifiedMMLFromFile(const std::string& infoFile, std::list<std::string>& targets,
                                           std::list<std::string>& sources)
{
    MMLTrace("Entering");
    if (!InfoFileThere(infoFile))
        return;
    OrvQuorel::DebugOutput(kMMLContext,
                           "Picking up MML info from the file >" + infoFile + "< with these MML contents:");
    OrvFileTools::AppendFileToLog(infoFile, "[INFOFILE-MML]", nullptr, kMMLTag, 1, 0);
    std::list<std::string> work;
    for (const MMLRecord& record : ReadMMLRecords(infoFile))
    {
        const std::string& target = record.target;
        const std::string& source = record.source;
        const std::string& linkVerif = record.linkVerif;
        if (linkVerif == "LV_TRUE")
            continue;
        MMLTrace("Found a line with linkVerif == " + linkVerif);
        const std::string targetName = OrvFileTools::GetFileName(target);
        const std::string sourceName = OrvFileTools::GetFileName(source);
        const std::string targetInBase = InWorkingDir(targetName);
        const std::string sourceInBase = InWorkingDir(sourceName);
        MMLTrace("tgtextname = " + target);
        MMLTrace("srcextname = " + source);
        MMLTrace("tgtFile    = " + targetName);
        MMLTrace("srcFile    = " + sourceName);
        MMLTrace("tgtInBase  = " + targetInBase);
        MMLTrace("srcInBase  = " + sourceInBase);
        // A link is worth verifying only if both documents lie in the working directory under
        // their plain names. Other links are dropped without a warning.
        if (OrvFileTools::FileExists(targetInBase) == 0 || OrvFileTools::FileExists(sourceInBase) == 0)
            continue;
        OrvQuorel::DebugOutput(kMMLContext, "Found a yet unverified link pointing",
                               "from >" + targetName + "< to >" + sourceName + "<");
        // For the target "a.prt" and the source "b.prt" the entry is "a.prt~~~~~~~~~~b.prt".
        work.push_back(targetName + kPairSeparator + sourceName);
    }
    if (gMMLToolsStatics.trace.On())
        OrvSTLTools::DumpList(work, "[UNVERIF TGTSRC BEFORE SORT]");
    // ProcessUnverifiedMMLs describes a batch by its first and last name, so the targets have to
    // be in order. Sorting the joined text moves each source along with its target.
    work.sort();
    if (gMMLToolsStatics.trace.On())
        OrvSTLTools::DumpList(work, "[UNVERIF TGTSRC AFTER  SORT]");
    for (const std::string& entry : work)
    {
        const std::size_t at = entry.find(kPairSeparator);
        // An entry must hold the separator exactly once. With none or a second one the split would
        // be a guess, so the pick-up stops there, and the pairs split before stay in the lists.
        if (at == std::string::npos ||
            entry.find(kPairSeparator, at + std::char_traits<char>::length(kPairSeparator)) != std::string::npos)
        {
            OrvQuorel::PrintSevereWarning("Internal error in MML analysis, MML info will be incomplete");
            return;
        }
        targets.push_back(entry.substr(0, at));
        // The source starts right behind the ten characters of the separator; in the example
        // above, at + 10 is the "b" of "b.prt".
        sources.push_back(entry.substr(at + std::char_traits<char>::length(kPairSeparator)));
    }
    MMLTrace("Exiting");
    if (gMMLToolsStatics.trace.On())
    {
        OrvSTLTools::DumpList(targets, "[UNVERIF TGTS]");
        OrvSTLTools::DumpList(sources, "[UNVERIF SRCS]");
    }
}

// Splits the ordered targets into batches by file size and runs one sub-process after the other
// for them. A batch is handed over as its first and last file name. Failures give warnings, and
// the remaining batches still run.
void OrvMMLTools::ProcessUnverifiedMMLs(const std::list<std::string>& targets)
{
    if (OrvOpt::QuorelMMLAnalysis() == OrvOptEnum::QuorelMMLAnalysis::No)
        return;
    // Only a first-level sub-process in mode 6 may come here. Any other caller is an error in the
    // program flow and ends in Abort.
    if (OrvOpt::QuorelSubProcLevel() != 1 || OrvSubAssManager::GetSubProcMode() != 6)
    {
        OrvQuorel::Abort("Unexpected flow in OrvMMLTools::ProcessUnverifiedMMLs", 1);
        return;
    }
    const std::string limitText = OrvOpt::QuorelCritAssSizeMDUpdate();
    // An empty option means 300000000. A text that is no number becomes 0, and then each document
    // closes its own batch, since a total is never below 0.
    const unsigned long long critical = std::strtoull(limitText.empty() ? "300000000" : limitText.c_str(), nullptr, 10);
    MMLTrace("critsize     = " + std::to_string(critical));
    unsigned long long total = 0;
    bool open = false;
    std::string first;
    std::string last;
    // Closes the current batch. It works on the variables above by reference, so first and last
    // must already describe the batch when it is called.
    auto trigger = [&]()
    {
        // The range and the mode are set before Process, which gets no file names as arguments.
        OrvOpt::Set(OrvOptId::QuorelSubProcMinFile, first);
        OrvOpt::Set(OrvOptId::QuorelSubProcMaxFile, last);
        OrvQuorel::Print("Trigger a subprocess for MML verification, first part = >" + first + "<, lastpart = >" +
                         last + "<");
        OrvSubAssManager::SetSubAssMode(6);
        int proceed = 0;
        if (OrvSubAssManager::Process(&proceed, 1) != 0)
            OrvQuorel::PrintSevereWarning("Subprocess for MML verification failed, MML info may be incomplete");
        // Reset after a failed run as well, so that the next document starts a fresh batch with
        // its own first name.
        total = 0;
        open = false;
    };
    for (const std::string& target : targets)
    {
        const std::string path = InWorkingDir(target);
        if (OrvFileTools::FileExists(path) == 0)
        {
            OrvQuorel::PrintSevereWarning("I'm expecting the missing file " + path, "MML info may be incomplete");
            // A missing file neither opens a batch nor changes its limits or its total.
            continue;
        }
        MMLTrace("currtarget   = " + target);
        // The first name is taken only when no batch is open; the last name moves on with each
        // document.
        if (!open)
            first = target;
        open = true;
        // The document that reaches the limit closes its batch: every
        // document lies in exactly one batch.
        last = target;
        total += OrvFileTools::GetFileSize(path);
        MMLTrace("overall size = " + std::to_string(total));
        MMLTrace("firstpart    = " + first);
        MMLTrace("lastpart     = " + last);
        // With the limit 300000000 and files of 200, 150 and 100 million bytes, the second brings
        // the total to 350 million and closes the first batch. The third is left open by the loop
        // and runs through the call after it.
        if (total >= critical)
            trigger();
    }
    // A batch still open after the last document runs too.
    if (open)
        trigger();
}
