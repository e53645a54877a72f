// Instance records of the product tree in NX, for the parent process (in a
// sub-process) or beside the output file, and the instance lists of the
// product nodes for the QLN file.

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "masterdata/OrvMDManager.h"
#include "run/OrvQuorelStats.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXTransform.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "nxtools/OrvPDMTools.h"

namespace
{
// Records the instances of a product tree as text lines and fills the instance lists of the nodes;
// DoLogInstances tells which of the two is wanted. LogInstancesRH starts LogInstances at the root
// part, which handles the direct children of a part and then calls itself for their prototypes,
// with one visited map and one output stream for the walk. LogInstancesOfPieces runs in the top
// process: it reads the lines gathered in the info file, drops repeats through RecordsByFather and
// appends them to the instance file in the order of the structure.
const char* const kInstancesContext = "OrvNXPDMTools::LogInstances";

// One counter for the whole process. It is not set back between walks, so the entry dump in
// LogInstances comes with the first call only.
int& CallCounter()
{
    static int counter = 1;
    return counter;
}

void InstancesDebug(const std::string& text)
{
    OrvQuorel::DebugOutput(kInstancesContext, text);
}
} // namespace

// Both flags are set before the return value is formed, so a caller may ignore the result and read
// the flags, as LogInstancesOfPieces does.
int OrvNXPDMTools::DoLogInstances(int& records, int& lists)
{
    records = OrvOpt::QuorelLogInstances() ? 1 : 0;
    lists = OrvOpt::QuorelWriteQlnFile().empty() ? 0 : 1;
    if (records != 0 || lists != 0)
        return 1;
    OrvQuorel::DebugOutput("OrvNXPDMTools::DoLogInstances", "No output is requested, returning");
    return 0;
}

void OrvNXPDMTools::LogInstancesRH(ORVNXPart* root)
{
    const char* const context = "OrvNXPDMTools::LogInstancesRH";
    const bool tracing = IsTracing();
    if (tracing)
        OrvQuorel::DebugOutput(context, "Entering");
    int records = 0;
    int lists = 0;
    if (root == nullptr)
    {
        if (tracing)
            OrvQuorel::DebugOutput(context, "Exiting I");
        return;
    }
    if (DoLogInstances(records, lists) == 0)
    {
        if (tracing)
            OrvQuorel::DebugOutput(context, "Exiting III");
        return;
    }
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(context, 1);
    OrvQuorel::PrintInfoForced("Start    to log instance info of root product");
    // Lives for one walk only, because its keys are addresses of part objects.
    std::map<std::string, int> visited;
    // The empty name and the null stream make this the call that chooses and opens the output
    // file.
    LogInstances(root, "", nullptr, visited);
    visited.clear();
    OrvQuorel::Print("Finished to log instance info");
    if (task != nullptr)
        task->End(1);
}

// Returns 1 for a child that is to be left out. Both loops of LogInstances ask it, so they agree
// on which children count; a child that is no ORVNXComponent arrives here as null from the
// dynamic_cast.
int OrvNXPDMTools::SkipInstance(ORVNXComponent* child, int trace)
{
    if (child == nullptr)
    {
        OrvQuorel::PrintSevereWarning(std::string("Unexpected NULL ptr in ") + kInstancesContext);
        return 1;
    }
    // The two marker tests have opposite senses: this marker must be set for the child to count,
    // the broken marker must not be.
    if (child->IsMarked(HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) == 0)
    {
        if (trace != 0)
            InstancesDebug("has no master equiv");
        return 1;
    }
    if (child->IsMarked(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
    {
        if (trace != 0)
            InstancesDebug("is broken");
        return 1;
    }
    return 0;
}

// Writes the records of all direct children before it descends. If A holds B and C, both lines of
// A come before the first line of B, so the records of one father stay together.
void OrvNXPDMTools::LogInstances(ORVNXPart* part, const std::string& fileName, std::ofstream* stream,
                                 std::map<std::string, int>& visited)
{
    int records = 0;
    int lists = 0;
    if (DoLogInstances(records, lists) == 0)
        return;
    const bool tracing = IsTracing();
    int& counter = CallCounter();
    if (counter == 1 && tracing)
    {
        InstancesDebug("Entering with the following product:");
        if (part != nullptr)
            part->Dump(0, static_cast<dump_type>(2));
    }
    // Counts calls, those for parts already visited included, and gives a sign of progress
    // whenever the counter reaches a multiple of 100.
    ++counter;
    if (counter % 100 == 0)
        OrvQuorel::PrintInfoForced("Finished processing the logging for the first " +
                                   OrvStringTools::FillUp(std::to_string(counter), 4, true, ' ') + " instances");
    if (part == nullptr)
        return;

    // Filled only in the call that opens the file. Deeper calls write through the stream they are
    // given, so the file is closed and copied to the log once, by its opener.
    std::unique_ptr<std::ofstream> own;
    std::string recordFile = fileName;
    // Entered whenever no stream was passed in. That is the outermost call, and also deeper calls
    // when only the lists are wanted and so no file is open.
    if (stream == nullptr)
    {
        const bool subProcess = OrvOpt::QuorelSubProcLevel() >= 1;
        const std::string infoFile = OrvOpt::QuorelLogSubProcInfoFile();
        const bool toInfoFile = subProcess && !infoFile.empty() && infoFile != "<unknown>";
        // A name given by the caller wins, then the info file of a sub-process, and last
        // NXInstances.txt in the output directory.
        if (recordFile.empty())
            recordFile = toInfoFile ? infoFile
                                    : OrvSystemTools::GetUniquePath(OrvRunInputs::OutFileDir() +
                                                                    OrvSystemTools::PathDelimStr() + "NXInstances.txt");
        // LogInstancesOfPieces reads its input file name from this same option. It is set even
        // when no records are written.
        if (OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelLogSubProcInfoFile))
            option->SwitchValue(recordFile);
        if (records != 0)
        {
            InstancesDebug("(Append-)opening Inst output file " + recordFile);
            // Appended in a plain run too: records of earlier walks and runs stay.
            own.reset(OrvFileTools::OpenForAppend(recordFile));
            if (!own || !own->is_open())
            {
                OrvQuorel::PrintSevereWarning("Cannot open file for logging, NX instances info will be incomplete : ",
                                              recordFile);
                // Without a stream the walk goes on: the records are lost, but the instance lists
                // are still filled.
                own.reset();
            }
        }
    }
    std::ofstream* out = own ? own.get() : stream;

    const std::string fullPath = GetFullPath(part);
    const std::string partFileName = OrvFileTools::GetFileName(fullPath);
    std::string label;
    const std::string partNumber = GetPartNumber(part, 0, label);
    if (tracing)
    {
        InstancesDebug("extname        = " + partFileName);
        InstancesDebug("partNumber     = " + partNumber);
    }
    // The address identifies the part object, so a part used by many instances has its own
    // children recorded once. Marking it before the descent also stops a walk that comes back to
    // the same part.
    const std::string key = OrvSystemTools::GetAddr(part);
    if (visited[key] == 1)
    {
        if (tracing)
            InstancesDebug("already visited, return");
        return;
    }
    visited[key] = 1;

    // Without a node no records or lists are made for this part, but its children are still
    // visited and may have nodes of their own.
    AsmNode* fatherNode = g_MasterAsmStruct.FindPhysicalNodeByPath(fullPath, 0);
    if (fatherNode == nullptr)
        OrvQuorel::PrintSevereWarning("Did not find an asm node for >" + partFileName +
                                      "<, subass lists will be incomplete");
    const std::string father = fatherNode != nullptr ? fatherNode->GetExternalNameNew() : partFileName;
    if (tracing)
        InstancesDebug("extname (II)      = " + partFileName);

    const ORV_NXOBJECT_CHILDTYPE childType = ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL;
    const int count = part->GetNumDirectChildren(childType);
    if (tracing)
        InstancesDebug("Starting first loop, numchildren = " + std::to_string(count));
    for (int i = 0; i < count; ++i)
    {
        auto* child = dynamic_cast<ORVNXComponent*>(part->GetDirectChild(i, childType));
        if (SkipInstance(child, tracing ? 1 : 0) != 0)
            continue;
        const std::string instanceName = GetCompInstanceName(child);
        if (tracing)
            InstancesDebug("instname       = " + instanceName);
        ORVNXPart* prototype = child->GetPrototype();
        if (prototype == nullptr)
        {
            OrvQuorel::PrintSevereWarning(std::string("Unexpected NULL prototype in ") + kInstancesContext);
            continue;
        }
        const std::string childPartNumber = GetPartNumber(prototype, 0, label);
        // Stays in the record when the prototype has no file name.
        std::string childTypeText = "<UNKNOWN>";
        const std::string childFileName = GetFileName(prototype);
        if (tracing)
            InstancesDebug("cname          = " + childFileName);
        if (!childFileName.empty())
        {
            childTypeText = GetPartType(prototype);
            const size_t delimiter = childFileName.find_last_of("/\\");
            const std::string tail = delimiter == std::string::npos ? "" : childFileName.substr(delimiter + 1);
            OrvQuorelStats::AddStats(partFileName, QUOR_STATS_HAS_CHILD_FILE, &tail);
        }
        // Placed after the statistics, which need only the file name and are kept for parts
        // without a node too.
        if (fatherNode == nullptr)
            continue;
        if (tracing)
            InstancesDebug("instance gets looged");
        // Records need an open stream, the lists below do not.
        if (records != 0 && out != nullptr)
        {
            double values[12] = {};
            child->GetTransform().GetCatiaTrafo(values);
            *out << OrvPDMTools::FormatInstanceInfoLine(father, "pCP", childTypeText, instanceName, childPartNumber,
                                                        values, "")
                 << "\n";
        }
        if (lists != 0)
            OrvMDManager::CreateInstanceLists(fatherNode, prototype->IsProduct() != 0 ? 1 : 0, 0, instanceName,
                                              childPartNumber);
    }

    if (tracing)
        InstancesDebug("Starting second loop ");
    // Goes over the same children again with the same tests, now to descend. A null child or
    // prototype is therefore warned about in both loops.
    for (int i = 0; i < count; ++i)
    {
        auto* child = dynamic_cast<ORVNXComponent*>(part->GetDirectChild(i, childType));
        if (SkipInstance(child, tracing ? 1 : 0) != 0)
            continue;
        ORVNXPart* prototype = child->GetPrototype();
        if (prototype == nullptr)
        {
            OrvQuorel::PrintSevereWarning(std::string("Unexpected NULL prototype in ") + kInstancesContext);
            continue;
        }
        // Passes on the open stream and the shared visited map; a prototype met before returns at
        // once.
        LogInstances(prototype, "", out, visited);
    }

    if (own)
    {
        // Closed first, so that buffered lines are in the file before it is copied to the log.
        own->close();
        own.reset();
        OrvQuorel::DebugOutput(kInstancesContext, "Info file >" + recordFile + "< after instance analysis");
        OrvFileTools::AppendFileToLog(recordFile, "[INFOFILE-INST]", nullptr, "", 0, 0, OrvQuorelStats::PieceFileTag);
    }
}

namespace
{
// Marks a record line. Lines of the info file that start otherwise are ignored.
const std::string kRecordTag = "<INSTANCES INFO>";

// The distinct records, grouped by their father in the order first met.
class RecordsByFather
{
public:
    // Drops a line whose full text was seen before, so an instance recorded by several pieces
    // counts once, and drops a line that cannot be parsed.
    void Add(const std::string& line)
    {
        std::string father, kind, type, name, number, extra;
        if (!mSeen.insert(line).second ||
            OrvPDMTools::ParseInstanceInfoLine(line, father, kind, type, name, number, extra) != 0)
            return;
        // The name goes into mFathers only when the father is new, which keeps one entry per
        // father in the order of arrival.
        auto [found, added] = mByFather.try_emplace(father);
        if (added)
            mFathers.push_back(father);
        found->second.push_back(line);
    }
    bool Has(const std::string& father) const { return mByFather.count(father) != 0; }
    // Each father's records once: first those a walk of the structure from
    // its root meets, father before children, then the others.
    std::vector<std::string> InWalkOrder(AsmNode* root) const
    {
        std::vector<std::string> lines;
        std::set<std::string> written;
        // The name is marked as written only if it has records. Several nodes may share a name,
        // and the mark keeps its lines from being repeated.
        const auto write = [&](const std::string& father)
        {
            const auto found = mByFather.find(father);
            if (found != mByFather.end() && written.insert(father).second)
                lines.insert(lines.end(), found->second.begin(), found->second.end());
        };
        // Nodes are tracked apart from names: a node reached over several links is expanded once,
        // which also ends a loop in the structure.
        std::set<AsmNode*> visited;
        std::vector<AsmNode*> stack;
        if (root != nullptr)
            stack.push_back(root);
        while (!stack.empty())
        {
            AsmNode* node = stack.back();
            stack.pop_back();
            if (!visited.insert(node).second)
                continue;
            write(node->GetExternalNameNew());
            // Pushed from last to first, so that the first child is taken off the stack first: for
            // B, C, D the pushes are D, C, B. The index is unsigned, so the loop counts down to 1
            // and uses i - 1, which also holds for a node without children.
            for (uint64_t i = node->GetNumChildren(); i > 0; --i)
                if (AsmLink* link = node->GetChildLink(i - 1); link != nullptr && link->GetChild() != nullptr)
                    stack.push_back(link->GetChild());
        }
        // Picks up fathers the walk did not reach; those already written are refused by the
        // lambda.
        for (const std::string& father : mFathers)
            write(father);
        return lines;
    }

private:
    // Whole lines as read, including those that failed to parse.
    std::set<std::string> mSeen;
    std::map<std::string, std::vector<std::string>> mByFather;
    // Needed beside the map, which sorts by name and does not keep the order of arrival.
    std::vector<std::string> mFathers;
};
} // namespace

// Only the process at level 0 does this, and only when records are wanted. The instance lists are
// not touched.
void OrvNXPDMTools::LogInstancesOfPieces()
{
    int records = 0;
    int lists = 0;
    DoLogInstances(records, lists);
    if (records == 0 || OrvOpt::QuorelSubProcLevel() != 0)
        return;
    OrvQuorel::PrintInfoForced("Start    to log instance info of root product");
    RecordsByFather gathered;
    {
        // The file is read in its own block and so is closed before the output is opened. If it
        // cannot be opened, the loop does not run and nothing is gathered.
        std::ifstream in(OrvOpt::QuorelLogSubProcInfoFile(), std::ios::binary);
        for (std::string line; std::getline(in, line);)
        {
            // Binary mode leaves the carriage return in place. It is cut off so that the same
            // record with either line ending counts as one.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.compare(0, kRecordTag.size(), kRecordTag) == 0)
                gathered.Add(line);
        }
    }
    // No piece ran on the father this process made above the roots: its
    // instances are recorded here, as a walk from it records them.
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    // Has() keeps the father from being recorded a second time when the info file already holds
    // lines for it.
    if (root != nullptr && g_MasterAsmStruct.HasArtificialRoot() != 0 && !gathered.Has(root->GetExternalNameNew()))
    {
        const std::string path = root->GetExternalFullPath();
        auto* father =
            static_cast<ORVNXPart*>(ORVNXObjectManager::GetInstance().GetC(path.c_str(), ORV_NXOBJECT_CLASSID_NXPART));
        // A father made under a passing name was let go once in place.
        if (father == nullptr && OrvFileTools::FileExists(path) != 0)
            father = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                     ORV_NXPART_TYPE_PRODUCT);
        const ORV_NXOBJECT_CHILDTYPE childType = ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL;
        // The father may still be null here; the loop condition covers that case, and the lines
        // gathered so far are written all the same.
        for (int i = 0; father != nullptr && i < father->GetNumDirectChildren(childType); ++i)
        {
            auto* child = dynamic_cast<ORVNXComponent*>(father->GetDirectChild(i, childType));
            ORVNXPart* prototype = child != nullptr ? child->GetPrototype() : nullptr;
            // Unlike SkipInstance, this does not ask for the master equivalence marker; only
            // broken children and those without a prototype are left out.
            if (prototype == nullptr || child->IsMarked(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
                continue;
            std::string label;
            double values[12] = {};
            child->GetTransform().GetCatiaTrafo(values);
            // Uses the same fields as LogInstances and goes through Add, so these lines are
            // parsed, checked for repeats and ordered like the ones read from the file.
            gathered.Add(OrvPDMTools::FormatInstanceInfoLine(
                root->GetExternalNameNew(), "pCP",
                GetFileName(prototype).empty() ? "<UNKNOWN>" : GetPartType(prototype), GetCompInstanceName(child),
                GetPartNumber(prototype, 0, label), values, ""));
        }
    }
    // Written to the output directory, whatever file the option named as input.
    const std::string recordFile =
        OrvSystemTools::GetUniquePath(OrvRunInputs::OutFileDir() + OrvSystemTools::PathDelimStr() + "NXInstances.txt");
    InstancesDebug("(Append-)opening Inst output file " + recordFile);
    std::unique_ptr<std::ofstream> out(OrvFileTools::OpenForAppend(recordFile));
    if (!out || !out->is_open())
    {
        OrvQuorel::PrintSevereWarning("Cannot open file for logging, NX instances info will be incomplete : ",
                                      recordFile);
        return;
    }
    // With no root node the walk is empty, and the fathers come in the order they were first met.
    for (const std::string& line : gathered.InWalkOrder(root))
        *out << line << "\n";
    // Closed before the copy to the log, so that the copy holds all lines.
    out->close();
    out.reset();
    OrvQuorel::DebugOutput(kInstancesContext, "Info file >" + recordFile + "< after instance analysis");
    OrvFileTools::AppendFileToLog(recordFile, "[INFOFILE-INST]", nullptr, "", 0, 0);
    OrvQuorel::Print("Finished to log instance info");
}
