// Drawing records of the sub-process info file: what a drawing-association
// sub-process found, read back by its parent.
#include <string>
#include <vector>

#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvDRWTools.h"
#include "run/OrvQuorelStats.h"
#include "run/QuorStatsType.h"

namespace
{
// The blanks inside the tags are part of the text that is matched, and the same constants serve
// writing and reading, so both processes must agree on them.
const char* const kAssocTag = "<DRW      ASSOC>";
const char* const kInfoTag = "<DRW       INFO>";
const char* const kNoAssoc = "<no assoc>";

// Fields are escaped: a path or an association text with the separator or a
// line break cannot cut or forge a record.
std::string Record(const char* tag, const std::vector<std::string>& fields)
{
    // The tag is the first piece and each field follows its own separator. Four fields thus make
    // five pieces, which is why the parsers ask for one more than the number of fields.
    std::string line = tag;
    for (const std::string& field : fields)
        line += OrvSubProcInfoFile::Separator + OrvSubProcInfoFile::EscapeField(field);
    return line;
}

// The fields of a record with the tag, at least `needed` pieces; empty on rejection.
std::vector<std::string> Parse(const std::string& line, const char* tag, std::size_t needed)
{
    // The tag is checked before the line is split, so a record of the other kind is refused even
    // if it has enough pieces. Pieces beyond the needed number are accepted and ignored.
    if (!OrvStringTools::StartsWith(line, tag, true))
    {
        OrvQuorel::PrintSevereWarning("Invalid token line >" + line + "<");
        return {};
    }
    std::vector<std::string> fields = OrvSubProcInfoFile::SplitRecord(line);
    if (fields.size() < needed)
    {
        OrvQuorel::PrintSevereWarning("Invalid too short token line >" + line + "<");
        return {};
    }
    return fields;
}

// The info file's lines with the tag, each once, in byte order; empty when
// the file is missing (with the warning).
std::vector<std::string> ReadRecords(const char* context, const char* tag, const std::string& marker,
                                     const std::string& what, const std::string& contents)
{
    // The path comes from the options and may be empty when no info file is set; that is handled
    // like a missing file. The caller then gets no lines and its loop does nothing.
    const std::string path = OrvOpt::QuorelLogSubProcInfoFile();
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::PrintSevereWarning("Cannot properly pick up " + what + ", I lack " + path);
        return {};
    }
    OrvQuorel::DebugOutput(context, "Picking up " + OrvStringTools::ToLower(what) + " from the file " + path +
                                        " with these " + contents + " contents:");
    OrvFileTools::AppendFileToLog(path, marker, nullptr, tag, 0, 0);
    std::vector<std::string> lines;
    // The lines are the keys of the map, which is what drops duplicates and sorts them. The order
    // in which the sub-process wrote its records is therefore lost, and nothing that reads them
    // may depend on it.
    for (const auto& [line, unused] : OrvFileTools::ReadLinesToMap(path))
    {
        (void)unused;
        if (OrvStringTools::StartsWith(line, tag, true))
            lines.push_back(line);
    }
    return lines;
}
} // namespace

std::string OrvDRWTools::MakeDrawingAssocRecord(const std::string& drawingFile, const std::string& assignedNode,
                                                const std::string& assoc, const std::string& detail)
{
    return Record(kAssocTag, {drawingFile, assignedNode, assoc, detail});
}

// Returns 0 on success and 1 on rejection. The four outputs are assigned only after the whole line
// is accepted, so a rejected line leaves them untouched.
int OrvDRWTools::ParseDrawingAssocRecord(const std::string& line, std::string& drawingFile, std::string& assignedNode,
                                         std::string& assoc, std::string& detail)
{
    // Five pieces: the tag at index 0, then file, node, association and detail at 1 to 4, in the
    // order MakeDrawingAssocRecord writes them.
    const std::vector<std::string> fields = Parse(line, kAssocTag, 5);
    if (fields.empty())
        return 1;
    drawingFile = fields[1];
    assignedNode = fields[2];
    assoc = fields[3];
    detail = fields[4];
    return 0;
}

std::string OrvDRWTools::MakeDrawingInfoRecord(const std::string& externalName, const std::string& tbsv)
{
    return Record(kInfoTag, {externalName, tbsv});
}

int OrvDRWTools::ParseDrawingInfoRecord(const std::string& line, std::string& externalName, std::string& tbsv)
{
    // Three pieces: the tag, the external name and the value.
    const std::vector<std::string> fields = Parse(line, kInfoTag, 3);
    if (fields.empty())
        return 1;
    externalName = fields[1];
    tbsv = fields[2];
    return 0;
}

// Replays the association records in the parent's structure: each accepted record either adds a
// new drawing node and hands it to AssignDrawingToProduct, or is only counted or reported. One bad
// record does not stop the rest.
void OrvDRWTools::GetDrawingAssocInfoFromFile(AsmStruct& asmStruct)
{
    const char* const context = "OrvDRWTools::GetDrawingAssocInfoFromFile";
    for (const std::string& line : ReadRecords(context, kAssocTag, "[INFOFILE-DRA]", "Drawing assoc info", "DRW assoc"))
    {
        Trace(context, "current line  = >" + line + "<");
        std::string drawingFile;
        std::string assigned;
        std::string assoc;
        std::string detail;
        // Parse has already logged why the line was refused; this second warning adds which step
        // lost it.
        if (ParseDrawingAssocRecord(line, drawingFile, assigned, assoc, detail) != 0)
        {
            OrvQuorel::PrintSevereWarning("Cannot parse DRW information from line", ">" + line + "<");
            continue;
        }
        Trace(context, "current oldassocname = " + assigned);
        Trace(context, "current oldextname   = " + drawingFile);
        const bool none = assigned == kNoAssoc;
        // The count comes before the mode check below, so that unassigned drawings appear in the
        // statistics even in the modes that then drop them.
        if (none)
            OrvQuorelStats::AddStats(drawingFile, QUOR_STATS_NONASSOC_DRAW, &detail);
        // Only the standalone mode has a place for an unassigned drawing, namely the collector
        // node. In the other modes there is nothing to link it to and the record ends here.
        if (none && OrvOpt::QuorelDrawingAssignments() !=
                        OrvOptEnum::QuorelDrawingAssignments::ToLeastCommonMultipleAndOrphansStandalone)
            continue;
        const std::string fileName = OrvFileTools::GetFileName(drawingFile);
        // For an unassigned drawing the first root only serves to pass the null check below. With
        // orphan 1 in this mode AssignDrawingToProduct replaces it by the collector, so the
        // drawing does not land under the root. A structure without a root gets no such drawing.
        AsmNode* target = none ? asmStruct.GetFirstRootNode() : asmStruct.FindPhysicalNodeByExtName(assigned, 0);
        // The lookup uses the file name without its folder, so a drawing already known by that
        // name is not added a second time, even if the record gives another folder.
        AsmNode* existing = asmStruct.FindPhysicalNodeByExtName(fileName, 0);
        if (target != nullptr && existing == nullptr)
        {
            OrvQuorel::DebugOutput(
                "", "Drawing document >" + fileName + "< was read from file with assoc >" + assigned + "<",
                "and will be added to the assembly master structure (at node : " + target->GetExternalName() + ")");
            auto* drawing = new AsmLeafNXDrw(fileName);
            // The node was created from the bare file name, so the folder has to be set
            // separately, and before the assignment uses the node.
            drawing->SetExternalPath(OrvFileTools::GetDirPath(drawingFile), 0);
            asmStruct.AppendNode(drawing);
            // The null stream keeps the parent from writing the record again that it has just
            // read.
            AssignDrawingToProduct(drawing, target, none ? 1 : 0, assoc, nullptr);
        }
        else if (!none)
            OrvQuorel::PrintSevereWarning("Cannot get node matching >" + assigned +
                                          "<, drawing associativity info may be incomplete");
    }
}

// Only adds the value to nodes that exist already and creates none. Drawings that come from
// association records must therefore be in the structure first, which means calling
// GetDrawingAssocInfoFromFile before this.
void OrvDRWTools::GetDrawingInfoFromFile(AsmStruct& asmStruct)
{
    const char* const context = "OrvDRWTools::GetDrawingInfoFromFile";
    for (const std::string& line : ReadRecords(context, kInfoTag, "[INFOFILE-DRI]", "Drawing info", "DRW"))
    {
        Trace(context, "current line  = >" + line + "<");
        std::string name;
        std::string tbsv;
        if (ParseDrawingInfoRecord(line, name, tbsv) != 0)
        {
            OrvQuorel::PrintSevereWarning("Cannot parse DRW information from line", ">" + line + "<");
            continue;
        }
        Trace(context, "current oldextname   = " + name);
        // The name is searched as recorded, without cutting off a folder as the association
        // records do, so the writer has to record the name the node carries.
        AsmNode* node = asmStruct.FindPhysicalNodeByExtName(name, 0);
        if (node == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Cannot get node matching >" + name + "<, drawing info may be incomplete");
            continue;
        }
        OrvQuorel::DebugOutput(
            "", "Drawing document >" + name + "< was read from file with tbsv attrval >" + tbsv + "<",
            "and will be added to the assembly master structure (at node : " + node->GetExternalName() + ")");
        AddTBSVInfoToDrawingNode(node, tbsv);
    }
}

// A null drawing is ignored. The attribute name is the key under which later code has to look for
// the value.
void OrvDRWTools::AddTBSVInfoToDrawingNode(AsmNode* drawing, const std::string& tbsv)
{
    if (drawing != nullptr)
        drawing->SetGenAttr("AsmNodeGenAttr_DRAW_TBSV", tbsv);
}
