#include "run/OrvRunState.h"
#include "nxtools/AsmStructNXPasses.h"
#include "nxtools/OrvTaskEstimates.h"
#include "main/OrvQLNImport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmLinkSerialize.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmSerialize.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionValue.h"
#include "main/OrvDriver.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "nxtools/OrvDRWTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXKinMgr.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "run/AsmStructPasses.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{

const char* const kQLNImportInternalPrefix = "quorel_internal_asm.";
const uint64_t kLogCopyLimit = 5000000;
const char* const kOmitRemark = "the respective assembly node will be omitted in the master structure";

using NodeIndex = OrvQLNImport::Statics::NodeIndex;

OrvQLNImport::Statics& QLNImportState()
{
    static OrvQLNImport::Statics state;
    return state;
}

int& TraceFlag()
{
    return QLNImportState().traceFlag;
}

NodeIndex& Index()
{
    return QLNImportState().index;
}

void Debug(const char* context, const std::string& text, const std::string& detail = "")
{
    OrvQuorel::DebugOutput(context, text, detail);
}

void QLNImportWarning(const std::string& text, const std::string& detail = "")
{
    OrvQuorel::Output(text, detail, ORV_OUT_WARNING);
}

// Entity ids are compared in one case: a file may spell "ID" in either.
std::string IdKey(const std::string& id)
{
    std::string key = id;
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// Whether the master names a version besides the one its lookup took: the
// relation lookup answers with the first in file order, so an instance would
// place whichever version the file happens to give first.
bool NamesOtherVersion(OrvQLNEntity* master, const OrvQLNEntityList& entities, const OrvQLNEntity* version)
{
    const std::string versionKey = IdKey(version->GetPrefixedId());
    for (OrvQLNEntity* relation : master->GetAllFatherOrChildRelEntities(entities, 0, ""))
    {
        if (relation->HasRelCategory(ORV_QLN_CAT_REL_MASTER_TO_VERSION, entities) == 0)
            continue;
        const std::string end = relation->GetRightId();
        if (IdKey(end) == versionKey)
            continue;
        // Asked quietly: a relation to an entity the file lacks names no version.
        OrvQLNEntity* other = OrvQLNEntity::GetEntityByPrefixedId(end);
        if (other == nullptr && OrvQLNEntity::UsesEntityGrid() != 0)
            other = OrvQLNEntityGrid::GetInstance()->FindEntityByPrefixedId(end);
        if (other != nullptr && other != version)
            return true;
    }
    return false;
}

bool QLNImportSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// Names taken from a QLN file become files of the run's folder, so only a
// plain file name will do: no folder part, nothing that climbs out, and no
// control character: a NUL ends the name the system opens ("A.prt\0.prt" is
// "A.prt"), and a line break forges a second line in the lists written for
// sub-processes.
bool IsLeafName(const std::string& name)
{
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && std::none_of(name.begin(), name.end(), control);
}

// Input that must not steer where files go: the element is left out, the
// rest of the file is used, and the run ends with the code of bad input.
void RefuseInput(const std::string& text)
{
    OrvQuorel::PrintSevereWarning(text, kOmitRemark);
    OrvQuorel::SetErrorCodeIfUnset(299);
}

// The internal file is one the program wrote for its own sub-process: the
// parts it names lie in the run's folders, and a file that only bears its
// name cannot send the run to parts elsewhere.
std::string PathOutsideRun(const AsmNode& node, const std::vector<std::string>& folders)
{
    for (const std::string& path : {node.GetFilename(), node.GetExternalPath(), node.GetExternalPathNew()})
    {
        if (path.empty() || path == "/NULL")
            continue;
        const std::string corrected = OrvSystemTools::CorrectPathDelim(path);
        const bool inside = corrected[0] != '/'
                                ? OrvFilePort::LiesIn(".", corrected)
                                : std::any_of(folders.begin(), folders.end(),
                                              [&](const std::string& folder)
                                              { return !folder.empty() && OrvFilePort::LiesIn(folder, corrected); });
        if (!inside)
            return path;
    }
    return std::string();
}

// A piece runs in a work folder one level below its parent's working
// folder, on copies of its files: the paths its parent wrote name that
// folder and are taken to the copies. Other paths are left for the check.
std::string PieceParentFolder()
{
    const int mode = OrvSubAssManager::GetSubProcMode();
    if (OrvOpt::QuorelSubProcLevel() <= 0 ||
        (mode != SUBPROC_MODE_ASM_MD && mode != SUBPROC_MODE_FN && mode != SUBPROC_MODE_RFC))
        return std::string();
    const std::string working = OrvSystemTools::TrimPathDelim(OrvRunState::GetWorkingDir(0));
    const size_t delimiter = working.find_last_of("/\\");
    return delimiter == std::string::npos || delimiter == 0 ? std::string() : working.substr(0, delimiter);
}

void RerootPieceNode(AsmNode& node, const std::string& parentFolder)
{
    if (parentFolder.empty())
        return;
    const std::string working = OrvSystemTools::TrimPathDelim(OrvRunState::GetWorkingDir(0));
    const auto inParent = [&parentFolder](const std::string& path)
    { return !path.empty() && OrvSystemTools::TrimPathDelim(OrvSystemTools::CorrectPathDelim(path)) == parentFolder; };
    if (inParent(node.GetExternalPath()))
        node.SetExternalPath(working + OrvSystemTools::PathDelimStr(), 0);
    if (inParent(node.GetExternalPathNew()))
        node.SetExternalPathNew(working + OrvSystemTools::PathDelimStr(), 0);
    const std::string file = node.GetFilename();
    if (!file.empty() && file != "/NULL" && inParent(OrvFileTools::GetDirPath(file)))
        node.SetFilename(working + OrvSystemTools::PathDelimStr() + OrvFileTools::GetFileName(file));
}

std::string Padded(int count)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4d", count);
    return buffer;
}

void DumpStruct(int fullDump, const std::string& title)
{
    if (fullDump == 0)
        return;
    OrvQuorel::Print(title, "", ORV_OUT_INFO, 1);
    g_MasterAsmStruct.Dump(1);
}

void StepLine(const std::string& text)
{
    if (QLNImportSwitch("DumpPostProcessProcess"))
        OrvQuorel::PrintInfoForced(text);
}

// A cut file is detected by its frame: the scanner skips an entity that never
// ends, so without this a truncated file would read as a smaller structure.
// A QLN file is XML: its first character other than blanks and a UTF-8
// byte-order mark is a "<". A file that is no XML at all (random bytes, a
// text) is named so, not taken for one cut before its end.
bool BeginsAsXml(const OrvQLNFile& file)
{
    for (size_t index = 0; index < file.GetLineCount(); ++index)
    {
        std::string_view text = file.GetLine(index);
        if (index == 0 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        const size_t start = text.find_first_not_of(" \t\r");
        if (start != std::string_view::npos)
            return text[start] == '<';
    }
    return true;
}

bool EndsWithClosingFrame(const OrvQLNFile& file)
{
    for (size_t index = file.GetLineCount(); index > 0; --index)
    {
        std::string_view text = file.GetLine(index - 1);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        const size_t start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            continue;
        return text.substr(start) == "</iso_10303_28>";
    }
    return false;
}

// A double-quoted value is never taken for an element name: only lines that
// begin with "<" are looked at.
std::string_view ElementName(std::string_view line)
{
    // Most lines hold an attribute: a short loop rejects them, where a
    // search for the first non-blank costs a library call per blank.
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    if (start + 1 >= line.size() || line[start] != '<' || line[start + 1] == '/')
        return {};
    const size_t end = line.find_first_of(" \t/>\r", start + 1);
    return line.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
}

// Elements of the file that the scanner took for no entity: the frame, the
// list and matrix blocks and their rows are expected; any other type is data
// the import would lose without a word.
void ReportUnknownElements(const OrvQLNFile& file)
{
    static const char* const kFrame[] = {"?xml",
                                         "!--",
                                         "iso_10303_28",
                                         "iso_10303_28_header",
                                         "document_name",
                                         "time_stamp",
                                         "originating_system",
                                         "preprocessor_version",
                                         "documentation",
                                         "express_data",
                                         "c"};
    std::map<std::string, size_t> unknown;
    // Each element name is judged once: a file holds few names on many lines.
    std::unordered_map<std::string, bool> known;
    // Elements of one type mostly follow each other: the name judged last
    // answers without a look-up.
    std::string lastName;
    bool lastExpected = true;
    file.ForEachLtLine(
        [&](std::string_view line, size_t index)
        {
            const std::string_view name = ElementName(line);
            if (name.empty() || name.rfind("osb:", 0) == 0)
                return;
            if (!lastName.empty() && name == lastName)
            {
                if (!lastExpected)
                    unknown.try_emplace(lastName, index + 1);
                return;
            }
            auto judged = known.find(std::string(name));
            if (judged == known.end())
            {
                bool frame = false;
                for (const char* word : kFrame)
                    frame = frame || name == word;
                const std::string normal = OrvQLNTypeUtils::Qlnify(std::string(name));
                const bool expected = frame || OrvStringTools::EndsWith(normal, "matrix", false) ||
                                      OrvQLNTypeUtils::IsRegisteredEntityType(normal) != 0;
                judged = known.emplace(std::string(name), expected).first;
            }
            lastName = judged->first;
            lastExpected = judged->second;
            if (!judged->second)
                unknown.emplace(std::string(name), index + 1);
        });
    for (const auto& [name, line] : unknown)
    {
        OrvQuorel::PrintSevereWarning("QLN file holds an element of the unknown type >" + name + "< (first in line " +
                                          std::to_string(line) + ")",
                                      "elements of this type are not read");
        OrvQuorel::SetErrorCodeIfUnset(299);
    }
}

// A short plain decimal ("0.0", "-12.5", "1990"): at most 15 digits, at
// least one on each side of a point. Digits and power of ten are both exact
// doubles, so the one division rounds as reading the decimal does.
bool ShortDecimal(std::string_view text, double* value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (negative)
        ++at;
    // Digits beyond the fifteenth make the number wrap here, but such a
    // number is turned down below before it is used.
    uint64_t digits = 0;
    const char* const whole = at;
    while (at != end && isDigit(*at))
        digits = digits * 10 + static_cast<uint64_t>(*at++ - '0');
    const ptrdiff_t wholeCount = at - whole;
    if (wholeCount == 0)
        return false;
    ptrdiff_t decimals = 0;
    if (at != end)
    {
        if (*at != '.')
            return false;
        const char* const fraction = ++at;
        while (at != end && isDigit(*at))
            digits = digits * 10 + static_cast<uint64_t>(*at++ - '0');
        decimals = at - fraction;
        if (decimals == 0 || at != end)
            return false;
    }
    if (wholeCount + decimals > 15)
        return false;
    const double magnitude = static_cast<double>(digits) / kPowers[decimals];
    *value = negative ? -magnitude : magnitude;
    return true;
}

// The attributes a link takes from its relation, read in one walk over the
// relation's records; when reads are traced, each is read where it is used.
class RelationValues
{
public:
    enum Slot
    {
        kRotation = 0, // nine cells, row by row
        kTranslation = 9,
        kScale = 12,
        kRelCount,
        kFindNumber,
        kSlots
    };
    explicit RelationValues(OrvQLNEntity* relation)
        : mRelation(relation), mBulk(relation->FindAttrVals(Keys(), kSlots, mValues, mFound))
    {
    }
    bool Find(int slot, std::string_view* value)
    {
        if (!mBulk)
            return mRelation->FindAttrVal(Keys()[slot], value);
        *value = mValues[slot];
        return mFound[slot];
    }
    OrvQLNEntity* Relation() const { return mRelation; }
    static const OrvQLNEntity::AttrKey& Key(int slot) { return Keys()[slot]; }

private:
    // The names are looked up once for all relations.
    static OrvQLNEntity::AttrKey* Keys()
    {
        using Key = OrvQLNEntity::AttrKey;
        static Key keys[kSlots] = {Key("Tmatrix11"), Key("Tmatrix12"),  Key("Tmatrix13"), Key("Tmatrix21"),
                                   Key("Tmatrix22"), Key("Tmatrix23"),  Key("Tmatrix31"), Key("Tmatrix32"),
                                   Key("Tmatrix33"), Key("Tmatrix41"),  Key("Tmatrix42"), Key("Tmatrix43"),
                                   Key("Tmatrix44"), Key("J0relcount"), Key("Findnumber")};
        return keys;
    }
    OrvQLNEntity* mRelation;
    std::string_view mValues[kSlots];
    bool mFound[kSlots] = {};
    bool mBulk;
};

// A matrix text that is no short plain decimal, read as strtod reads it;
// false for a text that is not wholly a number.
bool OtherDecimal(std::string_view value, double* number)
{
    double plain = 0;
    // The plain decimal numbers a file holds are read without strtod, which
    // gives the same value; anything else (blanks in front, signs, hex, range
    // errors, the smallest magnitudes) goes the strtod way below.
    const std::from_chars_result read = std::from_chars(value.data(), value.data() + value.size(), plain);
    if (read.ec == std::errc())
    {
        const char* rest = read.ptr;
        while (rest != value.data() + value.size() && (*rest == ' ' || *rest == '\t'))
            ++rest;
        const bool zero =
            plain == 0 && std::none_of(value.data(), read.ptr, [](char c) { return c >= '1' && c <= '9'; });
        if (rest == value.data() + value.size() && (zero || (std::isfinite(plain) && std::fabs(plain) >= 1e-300)))
        {
            *number = plain;
            return true;
        }
    }
    // strtod wants the text closed by a NUL: short values, the rule, go
    // through a buffer on the stack.
    char buffer[64];
    std::string text;
    const char* begin = buffer;
    if (value.size() < sizeof buffer)
    {
        value.copy(buffer, value.size());
        buffer[value.size()] = '\0';
    }
    else
    {
        text.assign(value);
        begin = text.c_str();
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // strtod also reads "inf" and "nan": no place of a part can be written so.
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(parsed))
        return false;
    *number = parsed;
    return true;
}

// The text a cell held last and the number read from it: the cells of a
// file repeat a few texts ("0.0", "1.0") relation after relation.
struct LastCell
{
    static constexpr size_t kLongest = 24;
    char text[kLongest];
    size_t size = 0;
    bool known = false;
    double number = 0;
};

// A decimal matrix value. A text that is not wholly a number is bad input:
// a component placed at 0 for it would be saved so, and the run ends once the
// structure has shown what else is wrong with the file.
double MatrixValue(RelationValues& values, int slot, double fallback)
{
    std::string_view value;
    if (!values.Find(slot, &value) || value.empty())
        return fallback;
    static LastCell last[RelationValues::kScale + 1];
    LastCell& cell = last[slot];
    if (cell.known && cell.size == value.size() && std::memcmp(cell.text, value.data(), value.size()) == 0)
        return cell.number;
    double number = 0;
    if (!ShortDecimal(value, &number) && !OtherDecimal(value, &number))
    {
        OrvQuorel::PrintSevereWarning("Attribute >" + RelationValues::Key(slot).Name() + "< of QLN entity " +
                                          values.Relation()->GetPrefixedId() + " holds no number >" +
                                          std::string(value) + "<",
                                      "the component cannot be placed");
        OrvQuorel::SetErrorCodeIfUnset(299);
        return 0.0;
    }
    if (value.size() <= LastCell::kLongest)
    {
        value.copy(cell.text, value.size());
        cell.size = value.size();
        cell.known = true;
        cell.number = number;
    }
    return number;
}

void CreateNodeTable(OrvQLNEntity* file, const std::string& fullBase, const std::string& baseName, AsmNode*& node)
{
    const std::string cls = file->GetClass();
    if (cls == "j0NXAsm")
        node = new AsmNodeNXProd(fullBase + ".prt");
    else if (cls == "j0NXPrt")
        node = new AsmLeafNXPart(fullBase + ".prt");
    else if (cls == "j0NXDrw")
        node = new AsmLeafNXDrw(fullBase + ".prt");
    else if (cls == "JT" || cls == "j0JTAsm")
        node = new AsmLeafNXJT(fullBase + ".jt");
    else if (cls == "j0NXKin")
        node = new AsmLeafNXKinArc(fullBase + ".zip");
    else
        node = new AsmNode(fullBase, baseName);
}

} // namespace

OrvQLNImport::Statics& OrvQLNImport::State()
{
    return QLNImportState();
}

bool OrvQLNImport::IsTraced()
{
    if (TraceFlag() < 0)
        TraceFlag() = QLNImportSwitch("OrvQLNImport") || QLNImportSwitch("ORVQLNDEBUG") ? 1 : 0;
    return TraceFlag() == 1;
}

OrvSpecImport* OrvQLNImport::Create()
{
    return new OrvQLNImport();
}

bool OrvQLNImport::IsQLNFile(const std::string& fileName)
{
    return OrvStringTools::EndsWith(fileName, "qln", false);
}

// ---------------------------------------------------------------------------
// ReadFile

void OrvQLNImport::ReadFile(const std::string& fileName)
{
    const char* context = "OrvQLNImport::ReadFile";
    const bool trace = IsTraced();
    OrvMeasuredTask* task =
        OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTaskForFile(fileName, "OrvQLNImport::ReadFile", 1, 1500.0);

    std::string name = fileName;
    bool direct = false;
    // A bare name counts as its own file-name part.
    if (OrvStringTools::StartsWith(OrvFileTools::GetFileName(fileName), kQLNImportInternalPrefix, true))
    {
        direct = true;
        if (trace)
            Debug(context, "Input file name prefix implies that we read an AsmSerialized qln file");
    }
    else
    {
        if (QLNImportSwitch("ReadOnlyClassicFile"))
            direct = false;
        if (QLNImportSwitch("ReadOnlyAsmFile"))
        {
            direct = true;
            name = OrvFileTools::GetDirPath(fileName) + kQLNImportInternalPrefix + OrvFileTools::GetFileName(fileName);
        }
    }
    if (direct)
    {
        OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(1);
        OrvQLNTypeUtils::SetQlnification(1);
    }

    if (OrvFileTools::FileExists(name) == 0)
        OrvQuorel::AbortWithCode(299, "Quellin master file >" + name + "< does not exist");
    const uint64_t size = OrvFileTools::GetFileSize(name);
    // A folder, or a file this user may not read, ends the run as a missing
    // one does, before anything is read from it.
    if (const std::string why = OrvFilePort::WhyNoReadableFile(name); !why.empty() && size != 0)
        OrvQuorel::AbortWithCode(299, "Quellin master file >" + name + "< cannot be read: " + why);
    if (size == 0)
        OrvQuorel::AbortWithCode(299, "Quellin master file >" + name + "< exists, but is empty");

    // From the scan on, the steps below ask about every part file several
    // times (missing products, nodes, components, sizes) and write none but
    // through the file tools: each file is asked once.
    std::optional<OrvStatCache::Scope> partFiles;
    // A run that only scans for disallowed parts reads the file and makes
    // no product file.
    const bool scanOnly = OrvMDManager::GetQlnSubMode() == 1;
    if (g_MasterAsmStruct.GetNumNodes() == 0)
    {
        OrvQuorel::PrintInfoForced("Start    scanning  the master structure (QLN input file)");
        if (trace)
            Debug(context, "locname = " + name);
        const int codeBefore = OrvQuorel::GetErrorCode();
        OrvQLNFile* qlnFile = OrvQLNFile::GetInstance();
        qlnFile->Open(name, "");
        const int subProcLevel = OrvOpt::QuorelSubProcLevel();
        if ((size < kLogCopyLimit && subProcLevel == 0) || QLNImportSwitch("AlwaysDumpQlnInputFile"))
            OrvFileTools::AppendFileToLog(name, "@@ INFO    : [QLN INPUT FILE]", nullptr, "", 0, 0);
        qlnFile->ScanInFile();
        if (!BeginsAsXml(*qlnFile))
            OrvQuorel::AbortWithCode(299, "Quellin master file >" + name +
                                              "< cannot be read: it is no XML file, it does not begin with '<'");
        if (!EndsWithClosingFrame(*qlnFile))
        {
            OrvQuorel::AbortWithCode(299, "Quellin master file >" + name +
                                              "< is incomplete, it ends before its closing </iso_10303_28>");
        }
        if (!direct)
            ReportUnknownElements(*qlnFile);
        OrvQuorel::Print("Finished scanning  the master structure", "", ORV_OUT_INFO, 1);

        if (OrvMDManager::GetQlnMode() == ORV_QLN_MODE_EXPORT_REPAIR && subProcLevel == 0 &&
            (OrvOpt::QuorelWriteQlnFileExtended() || OrvOpt::IsSet(OrvOptId::QuorelWriteQlnFile)))
        {
            // The file is written after the saves, its matrices from the
            // values read here: one that cannot be written stops the run
            // before any part or product file is.
            OrvMDUtils::CheckMatrixValues(qlnFile->GetEntities());
            std::string outName;
            if (OrvOpt::IsSet(OrvOptId::QuorelWriteQlnFile))
            {
                outName = OrvOpt::QuorelWriteQlnFile();
            }
            else
            {
                outName = OrvFileTools::AddPostfix(name, "_ext");
                if (OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelWriteQlnFile))
                    option->SwitchValue(outName);
            }
            OrvQuorel::Print("An extended qln file reflecting the struct after " +
                                 OrvProcessorInfo::GetInstance()->GetProductName(0) + " will be written to",
                             outName, ORV_OUT_INFO, 1);
            qlnFile->OpenOutFile(outName);
        }

        OrvQLNRunModes::SetQLNVersion("");
        partFiles.emplace();
        const OrvQLNEntityList& entities = qlnFile->GetEntities();
        OrvQuorelUtils::AddParkedProductRelations(entities);
        OrvQLNEntityGrid::GetInstance()->Complete();
        // The internal file comes from a parent that created the products
        // already; read with every type test answering yes, each of its
        // entities would pass for a version without its file. A file already
        // found bad makes nothing: the run ends below, after the structure
        // has reported what else is wrong with it.
        const bool badInput = OrvQuorel::GetErrorCode() == 299 && codeBefore != 299;
        if (!direct && !badInput && !scanOnly)
            OrvQuorelUtils::CreateMissingProductFiles(qlnFile->GetEntities());

        if (direct)
            CreateAsmStructDirect(name, qlnFile->GetEntities());
        else
            CreateAsmStruct(name, qlnFile->GetEntities());
        // Elements left out for bad input would read as parts and links the
        // PDM system dropped: updating the files from what is left would lose
        // components, so the run stops before any part is touched.
        if (OrvQuorel::GetErrorCode() == 299 && codeBefore != 299)
        {
            OrvQuorel::AbortWithCode(299, "Quellin master file >" + name +
                                              "< holds elements that cannot be used, no part is changed");
        }
        // The later walks go through fathers and children level by level.
        const int depth = AsmStructUtils::GetDepth(g_MasterAsmStruct);
        if (depth > AsmStructUtils::kMaxDepth)
        {
            OrvQuorel::AbortWithCode(299, "Quellin master file >" + name + "< holds a structure of " +
                                              std::to_string(depth) + " levels, deeper than the " +
                                              std::to_string(AsmStructUtils::kMaxDepth) +
                                              " levels this program handles, no part is changed");
        }

        using Verbosity = OrvOptEnum::QuorelVerbosity;
        const Verbosity verbosity = OrvOpt::QuorelVerbosity();
        const int verbose = verbosity == Verbosity::Trace || verbosity == Verbosity::Info ? 1 : 0;
        const int fullDump = QLNImportSwitch("ReadFileDumpAsmFull") ? 1 : 0;
        if (QLNImportSwitch("AsmAfterCreateAsmStruct") || fullDump != 0)
        {
            OrvQuorel::Print(direct ? "AsmStruct after direct read (w/o the unnecessary postprocessing)"
                                    : "AsmStruct after OrvQLNImport::CreateAsmStruct()",
                             "", ORV_OUT_INFO, 2);
            g_MasterAsmStruct.Dump(1);
        }
        if (g_MasterAsmStruct.GetFirstRootNode() == nullptr)
            OrvQuorel::AbortWithCode(260, "No root product");
        if (!direct)
            PostProcess(fullDump, verbose);
        // From here on the entities are read, but the file's lines are only
        // written again by a run that opened its output above: for any other
        // the text goes, the values its entities use kept apart.
        qlnFile->ReleaseText();
    }

    if (direct)
        OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(0);
    if (!scanOnly)
        OrvQuorelUtils::CreateMissingProductFiles(g_MasterAsmStruct);
    partFiles.reset();
    if (QLNImportSwitch("IsolateAsmFiles"))
        g_MasterAsmStruct.CopyToIsolatedFilesDir();
    if (task != nullptr)
        task->End(1);
    OrvTaskEstimates::SetupForAsm();
}

void OrvQLNImport::PostProcess(int fullDump, int verbose)
{
    AsmStruct& asmStruct = g_MasterAsmStruct;
    if (asmStruct.CheckForCycles(nullptr))
        OrvQuorel::AbortWithCode(300, "Cyclic assembly structure");
    OrvQuorel::PrintInfoForced("Start    post-processing the master structure");
    asmStruct.MarkOrigRoots();
    AsmStructPasses::CreateArtificialRoot(asmStruct);
    asmStruct.HandleStandaloneNodes();
    asmStruct.PrepareNodesHook();
    if (QLNImportSwitch("AsmBeforeScanForQuorelNodes") || fullDump != 0)
    {
        OrvQuorel::Print("AsmStruct before ScanForQuorelNodes", "", ORV_OUT_INFO, 1);
        asmStruct.Dump(1);
    }
    StepLine("Finished post-processing the master structure (step [1|3])");
    DumpStruct(fullDump, "AsmStruct before ScanForQuorelNodes");
    AsmStructPasses::ScanForQuorelNodes(asmStruct, 1);
    DumpStruct(fullDump, "AsmStruct before ScanForDrawingNodes");
    asmStruct.ScanForDrawingNodes(1);
    DumpStruct(fullDump, "AsmStruct before CreateArtificialRoot");
    AsmStructPasses::CreateArtificialRoot(asmStruct);
    DumpStruct(fullDump, "AsmStruct before ScanForQuorelInstances");
    StepLine("Finished post-processing the master structure (step [2|3])");
    asmStruct.ScanForQuorelInstances(1);
    DumpStruct(fullDump, "AsmStruct after ScanForQuorelInstances");
    AsmStructPasses::ScanForQuorelComponents(asmStruct);
    DumpStruct(fullDump, "AsmStruct after ScanForQuorelComponents");
    asmStruct.OmitLeafComponents();
    asmStruct.AddCompLayer();
    DumpStruct(fullDump, "AsmStruct after AddCompLayer");
    AsmStructPasses::HandleSuppressedNodes(asmStruct, asmStruct.GetRootNode());
    DumpStruct(fullDump, "AsmStruct after HandleSuppressedNodes");
    if (OrvOpt::QuorelQlnExport())
    {
        OrvDRWTools::ProcessTBSVXMLFiles(asmStruct);
        asmStruct.RemoveDummyTbsvNodes();
        asmStruct.RemoveTitleBlockFileNodes();
    }
    DumpStruct(fullDump, "AsmStruct after ProcessTBSVXMLFiles");
    asmStruct.SelectRenameMethod();
    if (OrvOpt::QuorelRenameMethod() == OrvOptEnum::QuorelRenameMethod::Smart)
    {
        OrvQuorel::Abort(OrvHooks::InternalError("OrvQLNImport::ReadFile", __LINE__, __FILE__,
                                                 "QuorelRenameMethod should have been switched to a value != "
                                                 "'Smart'. Workaround: externally set -QuorelRenameMethod=UF_Clone"));
    }
    AsmStructNXPasses::ScanForJTMirrorParts(asmStruct);
    // The JT clone manager starts its renames and repairs the nodes whose
    // files exist under another part number.
    OrvJtCloneMgr& jt = OrvJtCloneMgr::GetInstance();
    jt.StartupJTRenames(0);
    jt.ModifyAsmForMissingCdiass();
    OrvNXKinMgr::GetInstance().PreProcess(asmStruct);
    AsmStructPasses::PostProcess(asmStruct);
    DumpStruct(fullDump, "AsmStruct after PostProcess");
    AsmStructUtils::ProcessCatalogs(&asmStruct);
    DumpStruct(fullDump, "AsmStruct after ProcessCatalogs");
    AsmStructUtils::ProcessV4Drawings(&asmStruct);
    DumpStruct(fullDump, "AsmStruct after ProcessV4Drawings");
    StepLine("Finished post-processing the master structure (step [3|3])");
    if (verbose != 0)
    {
        OrvQuorel::Print("AsmStruct after all PostProcessing", "", ORV_OUT_INFO, 2);
        asmStruct.Dump(1);
    }
    OrvQuorel::PrintInfoForced("Finished post-processing the master structure");
}

// ---------------------------------------------------------------------------
// Classic mode: the structure from QLN entities

int OrvQLNImport::CreateAsmStruct(const std::string& fileName, const OrvQLNEntityList& entities)
{
    const char* context = "OrvQLNImport::CreateAsmStruct";
    const bool trace = IsTraced();
    if (g_MasterAsmStruct.GetNumNodes() != 0)
        OrvQuorel::Abort("OrvQLNImport::CreateAsm: Asm is not empty");
    OrvQuorel::PrintInfoForced("Start    to set up the master structure");
    const std::string qlnDir = OrvFileTools::GetDirPath(fileName);
    int nodeCount = 0;
    int relationCount = 0;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (OrvQLNEntity* entity : entities)
        {
            if (entity == nullptr)
                continue;
            if (trace)
            {
                Debug(context, "Loop = " + std::to_string(pass) + " / Processing entity " + entity->GetAddressAsStr());
                entity->Dump(nullptr, "");
            }
            if (pass == 0)
            {
                if (entity->IsExportCollection() == 0)
                    continue;
                if (trace)
                    Debug(context, "Handle expcoll entity " + entity->GetAddressAsStr());
                const std::string window = entity->GetOptAttrVal("Browserwindowdesc");
                const std::string id = entity->GetPrefixedId();
                // The importer on its own, without a driver, has no options to switch.
                OrvOptionListItf* options = OrvOptionList::Peek();
                auto switchOption = [options](OrvOptId option, const char* value)
                {
                    if (options != nullptr)
                        options->SwitchOption(OrvOpt::Name(option), value);
                };
                if (window == OrvOpt::QuorelDropExpColl())
                {
                    OrvQuorel::Print("QLN file object " + id + " indicates a non-assembly export process",
                                     "Only do a meta+master data update on the existing files", ORV_OUT_INFO, 1);
                    OrvQLNRunModes::SetQlnProcessType(1);
                    switchOption(OrvOptId::QuorelActivateMetaDataOnly, "Yes");
                    switchOption(OrvOptId::QuorelMetaDataProcessing, "All");
                    switchOption(OrvOptId::QuorelMDProcessing, "OnlyProduct");
                    OrvDriver::SetCPDeletion();
                }
                if (window == OrvOpt::QuorelCatalogExpColl())
                {
                    OrvQuorel::Print("QLN file object " + id + " indicates a catalog data export process",
                                     "Set AssemblyProcessing := 'PerRoot' and MasterDataUpdate := OFF", ORV_OUT_INFO,
                                     1);
                    OrvQLNRunModes::SetQlnProcessType(2);
                    switchOption(OrvOptId::QuorelSubAssHandling, "PerRoot");
                    switchOption(OrvOptId::QuorelMDProcessing, "None");
                }
                if (entity->GetOptAttrVal("I4ccmode") == "i4Copy1")
                {
                    OrvQuorel::Print("QLN file object " + id + " indicates a copy collection import repair process", "",
                                     ORV_OUT_INFO, 1);
                    OrvQLNRunModes::SetQlnProcessType(3);
                }
            }
            else if (pass == 1)
            {
                AsmNode* node = nullptr;
                if (entity->IsVersion() != 0)
                {
                    if (trace)
                        Debug(context, "Create an asmnode for version entity " + entity->GetAddressAsStr());
                    node = CreateNodeForVersionAndItemRevEntity(entity, entities, qlnDir);
                }
                else if (entity->IsFile() != 0)
                {
                    if (!entity->GetAllFatherOrChildRelEntities(entities, 1, "").empty())
                    {
                        if (trace)
                            Debug(context, "Create an asmnode for file entity " + entity->GetAddressAsStr());
                        node = CreateNodeForFileEntity(entity, qlnDir);
                    }
                    else
                    {
                        OrvQuorel::Print("Skip file entity >" + entity->GetPrefixedId() +
                                             "< which does not have a father relation",
                                         "", ORV_OUT_INFO, 1);
                    }
                }
                if (node == nullptr)
                    continue;
                if (++nodeCount % 100 == 0)
                    OrvQuorel::PrintInfoForced("Finished to set up the first " + Padded(nodeCount) + " nodes");
                g_MasterAsmStruct.AppendNode(node);
                if (trace)
                    Debug(context, "Asm after node append #" + std::to_string(g_MasterAsmStruct.GetNumNodes()));
            }
            else
            {
                if (entity->IsRelation() == 0)
                    continue;
                if (entity->IsVersionToFileRel() == 0 && entity->IsFolderToFileRel() == 0 && entity->IsAssyRel() == 0 &&
                    entity->IsFileToVisuFileRel() == 0)
                    continue;
                if (trace)
                    Debug(context, "Create an asmlink for rel entity " + entity->GetAddressAsStr());
                if (++relationCount % 100 == 0)
                    OrvQuorel::PrintInfoForced("Finished to set up the first " + Padded(relationCount) + " relations");
                CreateLinkForRelEntity(entity, entities);
            }
        }
        if (trace)
        {
            Debug(context, "Asm after loop " + std::to_string(pass));
            g_MasterAsmStruct.Dump(1);
        }
    }
    // Set up: the id index is made again should a relation be looked up
    // later, and its memory serves what comes next.
    Index() = NodeIndex{};
    OrvQuorel::PrintInfoForced("Finished to set up the master structure");
    return 0;
}

// ---------------------------------------------------------------------------
// Nodes from version entities

std::string OrvQLNImport::ChoosePartNumber(const std::string& partNumber, const std::string& positionNumber,
                                           OrvQLNEntity* version)
{
    if (positionNumber.empty() || positionNumber == partNumber || version == nullptr)
        return partNumber;
    const std::string type = version->GetType();
    if (!OrvStringTools::Contains(OrvOpt::QuorelUseQlnDia2PartNumFor(), type))
        return partNumber;
    OrvQuorel::DebugOutput("", "QlnDia node (" + type + ") : using >" + positionNumber + "< (instead of >" +
                                   partNumber + "<) as partnumber/filebasename");
    return positionNumber;
}

AsmNode* OrvQLNImport::CreateNodeForVersionAndItemRevEntity(OrvQLNEntity* version, const OrvQLNEntityList& entities,
                                                            const std::string& qlnDir)
{
    const char* context = "OrvQLNImport::CreateNodeForVersionAndItemRevEntity";
    const bool trace = IsTraced();
    if (trace && version != nullptr)
        Debug(context, "Entering for " + version->GetAddressAsStr());
    if (version == nullptr || version->IsVersion() == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return nullptr;
    }
    // The part number names the node's file: a missing one is bad input, not a name.
    if (version->HasAttr("Partnumber") == 0)
    {
        RefuseInput("QLN entity >" + version->GetPrefixedId() + "< has no attribute >Partnumber<,");
        return nullptr;
    }
    // Every version is asked for the same names: each is looked up once.
    using Key = OrvQLNEntity::AttrKey;
    static Key partNumberKey("Partnumber");
    static Key nomenclatureKey("Nomenclature");
    static Key revisionKey("Revision");
    static Key sequenceKey("Sequence");
    static Key zgsNumberKey("J0zgsnumber");
    static Key positionNumberKey("J0diaposposvnumber");
    static Key luKindKey("Orv_is_lu");
    const auto attrVal = [version](Key& key)
    {
        std::string_view value;
        return version->FindAttrVal(key, &value) ? std::string(value) : version->GetAttrVal(key.Name());
    };
    const auto optAttrVal = [version](Key& key) { return std::string(version->GetOptAttrView(key)); };
    const std::string rawPartNumber = attrVal(partNumberKey);
    std::string nomenclature = attrVal(nomenclatureKey);
    const std::string revision = attrVal(revisionKey);
    const std::string sequence = attrVal(sequenceKey);
    const std::string zgsNumber = optAttrVal(zgsNumberKey);
    std::string positionNumber = optAttrVal(positionNumberKey);
    const std::string luKind = optAttrVal(luKindKey);
    const bool useSupplierVersion = QLNImportSwitch("UseJ0lieferantver");
    const std::string supplierVersion = useSupplierVersion ? version->GetAttrVal("J0lieferantver") : std::string();

    std::string partNumber = ChoosePartNumber(rawPartNumber, positionNumber, version);
    std::string revisionLabel = revision + "," + sequence;
    if (!zgsNumber.empty())
        revisionLabel += " ZGS: " + zgsNumber;
    if (useSupplierVersion)
        revisionLabel = supplierVersion;
    if (version->GetAttrEncoding("Partnumber") == ORV_QLN_ATTR_ENCODING_ISO8859)
    {
        partNumber = OrvStringTools::ConvertToUTF8(partNumber);
        nomenclature = OrvStringTools::ConvertToUTF8(nomenclature);
        positionNumber = OrvStringTools::ConvertToUTF8(positionNumber);
        revisionLabel = OrvStringTools::ConvertToUTF8(revisionLabel);
    }
    if (!IsLeafName(partNumber))
    {
        RefuseInput("QLN entity >" + version->GetPrefixedId() + "< has the part number >" +
                    OrvStringTools::ShowControlChars(partNumber) + "<, which is no plain file name,");
        return nullptr;
    }

    // Held until it is handed on: a label whose option setting is refused ends the run here.
    auto node = std::make_unique<AsmNodeNXProd>(OrvSystemTools::GetUniquePath(qlnDir + partNumber) + ".prt");
    node->SetId(version->GetPrefixedId());
    // Each setter works out the unique full path again: a folder the node
    // already has is not set once more.
    node->SetExternalName("/NULL", 0);
    if (node->GetExternalPath() != qlnDir)
        node->SetExternalPath(qlnDir, 0);
    node->SetExternalNameNew("/NULL", 0);
    if (node->GetExternalPathNew() != qlnDir)
        node->SetExternalPathNew(qlnDir, 0);
    node->SetMetaDataEncoding(ORV_QLN_ATTR_ENCODING_UTF8);
    node->SetProductIdentifier(partNumber);
    node->SetProductLabel(nomenclature);
    node->SetProductRevision(revisionLabel);
    node->SetProductDefinition(positionNumber);
    node->SetLUFromString(luKind);

    const std::string expected = qlnDir + node->ExportifyProdId() + ".prt";
    if (OrvOpt::QuorelQlnExport() && OrvFileTools::FileExists(expected) == 0)
        OrvSubAssManager::RetrieveDummyProduct(node.get());
    node->SetIsComponent(0);
    node->SetQlnVersionEntity(version, 0);

    OrvQLNEntity* itemRev = nullptr;
    version->GetUniqueFatherRelEntity(entities, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &itemRev);
    if (itemRev != nullptr)
        node->SetQlnItemrevEntity(itemRev, 0);
    else
        QLNImportWarning("Cannot get father relation for version entity " + version->GetPrefixedId());
    OrvQLNEntity* master = itemRev != nullptr ? itemRev->GetRelFatherEntity(entities) : nullptr;
    if (master != nullptr)
    {
        node->SetQlnMasterEntity(master, 0);
    }
    else
    {
        OrvQuorel::AbortWithCode(299, "Cannot get father for " + (itemRev != nullptr
                                                                      ? "itemrev entity " + itemRev->GetPrefixedId()
                                                                      : "version entity " + version->GetPrefixedId()));
        return nullptr;
    }

    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
    {
        OrvQLNEntity* toFolder = nullptr;
        OrvQLNEntity* folder = nullptr;
        version->GetUniqueChildEntity(entities, ORV_QLN_CAT_REL_VERSION_TO_FOLDER, "<undef>", &toFolder, &folder);
        if (toFolder != nullptr && folder != nullptr)
        {
            node->SetQlnToPrimFolderEntity(toFolder, 0);
            node->SetQlnPrimFolderEntity(folder, 0);
            OrvQLNEntity* toFile = nullptr;
            OrvQLNEntity* file = nullptr;
            folder->GetUniqueChildEntity(entities, ORV_QLN_CAT_REL_FOLDER_TO_FILE, "j0CatPrd", &toFile, &file);
            if (toFile != nullptr && file != nullptr)
            {
                node->SetQlnFolderToFileEntity(toFile, 0);
                node->SetQlnFileEntity(file, 0);
            }
            else
            {
                Debug(context, "Cannot get file child for folder entity " + folder->GetPrefixedId());
            }
        }
        else
        {
            Debug(context, "Cannot get folder child for version entity " + version->GetPrefixedId());
        }
    }
    if (trace)
    {
        Debug(context, "Created an asm node for version entity:");
        node->DumpInfo();
        Debug(context, "Exiting for " + version->GetAddressAsStr());
    }
    return node.release();
}

// ---------------------------------------------------------------------------
// Nodes from file entities

AsmNode* OrvQLNImport::CreateNodeForFileEntity(OrvQLNEntity* file, const std::string& qlnDir)
{
    const char* context = "OrvQLNImport::CreateNodeForFileEntity";
    if (file == nullptr || file->IsFile() == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return nullptr;
    }
    const bool trace = IsTraced();
    if (trace)
        Debug(context, "Entering for " + file->GetAddressAsStr());
    const std::string id = file->GetPrefixedId();
    if (file->GetOutputActivation() == ORV_QLN_OUTPUT_NEVER)
    {
        Debug(context, "Do not create a node for suppressed file entity >" + id + "<");
        return nullptr;
    }
    // The label sets the node's encoding: without it no node can be made.
    if (file->HasAttr("Dataitemdesc") == 0)
    {
        RefuseInput("QLN entity >" + id + "< has no attribute >Dataitemdesc<,");
        return nullptr;
    }
    const std::string label = file->GetAttrVal("Dataitemdesc");
    std::string revision = "0";
    if (file->HasAttr("Sequence") != 0)
        revision = file->GetAttrVal("Sequence");
    else if (trace)
        Debug(context, "[DBGWARNING] No Sequence within " + id);

    const std::string pathAttr = QLNImportSwitch("UseWorkingrelativepath") ? "Workingrelativepath" : "Relativepath";
    std::string source =
        file->HasAttr(pathAttr) != 0 ? OrvSystemTools::GetUniquePath(file->GetAttrVal(pathAttr)) : std::string();
    if (source.empty())
    {
        QLNImportWarning("QLN entity >" + id + "< has a missing or empty attribute >" + pathAttr + "<");
        return nullptr;
    }

    const int qlnMode = OrvMDManager::GetQlnMode();
    const std::string cls = file->GetClass();
    std::string target = source;
    if (qlnMode == ORV_QLN_MODE_IMPORT_REPAIR)
    {
        if (file->HasAttr("J0originalfilename") != 0)
        {
            target = OrvSystemTools::GetUniquePath(file->GetAttrVal("J0originalfilename"));
            if (target.empty())
            {
                target = source;
                Debug(context, "[DBGWARNING] Cannot inquire file name >J0originalfilename< from qln entity " + id,
                      "Assume sourcename = targetname = " + target);
            }
        }
        else if (file->GetOptAttrVal("J0largecomment") != "TO BE CREATED; INVALID DUMMY.")
        {
            QLNImportWarning("Cannot inquire file name >J0originalfilename< from qln entity " + id,
                             "Assume sourcename = targetname = >" + target + "<");
        }
    }
    else if (qlnMode == ORV_QLN_MODE_EXPORT_REPAIR && cls == "j0CatArc")
    {
        target = file->GetAttrVal("X0archiverootpartnumber") + ".zip";
    }

    for (const std::string* name : {&source, &target})
    {
        if (!IsLeafName(*name))
        {
            RefuseInput("QLN entity >" + id + "< names the file >" + OrvStringTools::ShowControlChars(*name) +
                        "<, which is no plain file name,");
            return nullptr;
        }
    }

    const std::string sourceExt = OrvFileTools::GetExtension(source);
    const std::string targetExt = OrvFileTools::GetExtension(target);
    if (sourceExt != targetExt && sourceExt != "zip" && sourceExt != "KTVArchive")
    {
        OrvQuorel::PrintSevereWarning("QLN entity >" + id + "< shows incompatible file names >" + source + "< and >" +
                                          target + "<,",
                                      kOmitRemark);
        return nullptr;
    }

    bool tbsvRepaired = false;
    if (sourceExt.empty() || targetExt.empty())
    {
        if (cls != "j0TBPar")
        {
            QLNImportWarning("QLN entity >" + id + "< shows file names >" + source + "|" + target + "<,", kOmitRemark);
            // The user asked for the table's new name and does not get it.
            if (cls == "j0NXDt" && source != target && OrvOpt::QuorelActivateSendTo())
                QLNImportWarning("The design table >" + source + "< is not renamed to >" + target +
                                 "<: files without a suffix are not processed");
            return nullptr;
        }
        QLNImportWarning("TBSV QLN entity >" + id + "< shows file names >" + source + "|" + target + "<,",
                         "take corrective action");
        if (source != target)
        {
            QLNImportWarning("File names >" + source + "|" + target + "< differ, TBSV handling is messed up");
            return nullptr;
        }
        // The title-block file is copied under its ".xml" name: the user's
        // file stays, and only the copy this run made is deleted at the end.
        const std::string original =
            OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0) + OrvSystemTools::PathDelimStr() + source);
        const std::string repaired = OrvSystemTools::GetUniquePath(original + ".xml");
        if (OrvFileTools::FileExists(original) != 0 && OrvFileTools::FileExists(repaired) == 0)
        {
            OrvFileTools::OrvCopyFile(original, repaired, 0);
            if (OrvFileTools::FileExists(repaired) != 0)
                OrvRunState::AddDeleteCandidate(repaired, "DELETE_EVENTUALLY");
        }
        source += ".xml";
        target += ".xml";
        file->SetAttrVal(pathAttr, source, ORV_QLN_ATTR_ENCODING_UTF8);
        file->SetAttrVal("J0originalfilename", source, ORV_QLN_ATTR_ENCODING_UTF8);
        tbsvRepaired = true;
    }

    const std::string positionNumber = file->GetOptAttrVal("J0diaposposvnumber");
    const std::string luKind = file->GetOptAttrVal("Orv_is_lu");
    std::string baseName = source;
    OrvFileTools::RemoveExtension(baseName);
    const std::string fullBase = OrvSystemTools::GetUniquePath(qlnDir + baseName);

    AsmNode* made = nullptr;
    CreateNodeTable(file, fullBase, baseName, made);
    // Held until it is handed on: a label whose option setting is refused ends the run here.
    std::unique_ptr<AsmNode> node(made);
    node->SetId(id);
    node->SetExternalName(source, 0);
    node->SetExternalPath(qlnDir, 0);
    node->SetExternalNameNew(target, 0);
    node->SetExternalPathNew(qlnDir, 0);
    node->SetMetaDataEncoding(file->GetAttrEncoding("Dataitemdesc"));
    node->SetProductIdentifier(baseName);
    node->SetProductLabel(label);
    node->SetProductRevision(revision);
    node->SetProductDefinition(positionNumber);
    node->SetLUFromString(luKind);

    if (file->GetOptAttrVal("ORV_NXPART_TURNS_TRANSIENT") == "1")
        node->SetMarker("ORV_NXPART_TURNS_TRANSIENT", "This node needs to be transientified in [TRSFCN]");

    const bool writeQln = !OrvOpt::QuorelWriteQlnFile().empty();
    const bool ordinarySource = source != "ARR00000000.prt" && source != "UUID0000000.prt";
    if (file->HasAttr("Obid") != 0)
    {
        const std::string obid = file->GetAttrVal("Obid");
        if (!obid.empty())
        {
            node->SetGenAttr("AsmNodeGenAttr_QTMFL_OBID", obid);
        }
        else if (writeQln && ordinarySource)
        {
            QLNImportWarning("Attribute >Obid< from qln entity " + id + " (" + source + ") is empty",
                             "This may result in erroneous instance lists in qln output (if any)");
        }
    }
    else if (writeQln && ordinarySource)
    {
        QLNImportWarning("Attribute >Obid< from qln entity " + id + " (" + source + ") is not set",
                         "This may result in erroneous instance lists in qln output " + OrvOpt::QuorelWriteQlnFile());
    }
    if (file->GetOptAttrVal("J0largecomment") == "PARKED INCOMING FILE.")
        node->SetMarker("ASM-NODE-IS-PARKED-PRODUCT", "");
    if (tbsvRepaired)
        node->SetMarker("ASM-NODE-IS-INVALID-DUMMY-TBSV", "Patch 'dummy' xml for Qln 16.2");
    node->SetQlnFileEntity(file, 0);
    if (trace)
    {
        Debug(context, "Created an asm node for file entity:");
        node->DumpInfo();
        Debug(context, "Exiting for " + file->GetAddressAsStr());
    }
    return node.release();
}

// ---------------------------------------------------------------------------
// Links from relation entities

AsmLink* OrvQLNImport::CreateLinkForRelEntity(OrvQLNEntity* relation, const OrvQLNEntityList& entities)
{
    const char* context = "OrvQLNImport::CreateLinkForRelEntity";
    if (relation == nullptr || relation->IsRelation() == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return nullptr;
    }
    const bool trace = IsTraced();
    if (trace)
        Debug(context, "Entering for " + relation->GetAddressAsStr());
    // Both ends come from one look at the relation: the child end's entities
    // are the father end's.
    const std::string relId = relation->GetPrefixedId();
    std::string fatherId;
    std::string childId;
    AsmNode* father = nullptr;
    AsmNode* child = nullptr;
    if (RelationEndIds(relation, entities, relId, fatherId, childId))
    {
        father = NodeForRelationEnd(relId, fatherId, childId, 1);
        child = father != nullptr ? NodeForRelationEnd(relId, fatherId, childId, 0) : nullptr;
    }
    AsmLink* link = nullptr;
    if (father != nullptr && child != nullptr)
    {
        link = new AsmLink(father, child, 1);
        RelationValues values(relation);
        // The cells in slot order: rotation row by row, translation, scale.
        double cells[RelationValues::kScale + 1];
        for (int slot = RelationValues::kRotation; slot <= RelationValues::kScale; ++slot)
        {
            const bool one = slot == RelationValues::kScale || (slot < RelationValues::kTranslation && slot % 4 == 0);
            cells[slot] = MatrixValue(values, slot, one ? 1.0 : 0.0);
        }
        double rotation[3][3];
        double translation[3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rotation[r][c] = cells[RelationValues::kRotation + 3 * r + c];
        for (int i = 0; i < 3; ++i)
            translation[i] = cells[RelationValues::kTranslation + i];
        link->SetTransformation(rotation, translation, cells[RelationValues::kScale]);
        std::string_view found;
        std::string relCount = values.Find(RelationValues::kRelCount, &found) ? std::string(found) : "";
        if (!relCount.empty() && OrvSystemTools::IsInteger(relCount) == 0)
        {
            OrvQuorel::PrintSevereWarning("Attribute >J0relcount< of QLN entity " + relation->GetPrefixedId() +
                                              " holds no whole number >" + relCount + "<",
                                          "0 is taken instead");
            relCount.clear();
        }
        link->SetRelCountFromString(relCount.empty() ? "0" : relCount);
        if (values.Find(RelationValues::kFindNumber, &found))
            link->SetProductDescription(std::string(found));
        link->SetQlnEntity(relation);
        link->CheckTransformation();
        if (trace)
        {
            Debug(context, "Created an asm link for rel entity >" + relation->GetLeftId() + "< >>> >" +
                               relation->GetRightId() + "<");
            Debug(context, "Dumping the father:");
            father->DumpInfo();
            Debug(context, "Dumping the child:");
            child->DumpInfo();
        }
    }
    else if (relation->GetRightClass() != "j0Note")
    {
        // An end that names no entity of the file is broken input, not an end
        // that merely made no node: the link it stood for is lost.
        std::string missing;
        for (const std::string& end : {relation->GetLeftId(), relation->GetRightId()})
        {
            if (missing.empty() && OrvQLNEntity::GetEntityByPrefixedId(end) == nullptr &&
                OrvQLNEntityGrid::GetInstance()->FindEntityByPrefixedId(end) == nullptr)
                missing = end;
        }
        const std::string text = "Did not find father/child node for relation entity >" + relation->GetPrefixedId() +
                                 "< - Relation will be omitted (left = " + relation->GetLeftClass() +
                                 " / right = " + relation->GetRightClass() + ")";
        if (missing.empty())
        {
            OrvQuorel::DebugOutput("", text);
        }
        else
        {
            OrvQuorel::PrintSevereWarning(text, "The file holds no entity >" + missing + "<");
            OrvQuorel::SetErrorCodeIfUnset(299);
        }
    }
    if (trace)
        Debug(context, "Exiting for " + relation->GetAddressAsStr());
    return link;
}

// ---------------------------------------------------------------------------
// Relation ends and entity attachment

AsmNode* OrvQLNImport::GetFatherOrChildNodeById(OrvQLNEntity* relation, const OrvQLNEntityList& entities, int father)
{
    const char* context = "OrvQLNImport::GetFatherOrChildNodeById";
    if (relation == nullptr)
    {
        OrvQuorel::Abort(std::string(context) + " - internal error");
        return nullptr;
    }
    const std::string relId = relation->GetPrefixedId();
    std::string fatherId;
    std::string childId;
    if (!RelationEndIds(relation, entities, relId, fatherId, childId))
        return nullptr;
    return NodeForRelationEnd(relId, fatherId, childId, father);
}

bool OrvQLNImport::RelationEndIds(OrvQLNEntity* relation, const OrvQLNEntityList& entities, const std::string& relId,
                                  std::string& fatherId, std::string& childId)
{
    if (relation->IsAssyRel() != 0)
    {
        fatherId = relation->GetLeftId();
        OrvQLNEntity* master = relation->GetRelChildEntity(entities);
        if (master == nullptr)
        {
            OrvQuorel::AbortWithCode(
                299, "Internal error in GetFatherOrChildNodeById - no (child) master of assy rel " + relId);
            return false;
        }
        OrvQLNEntity* toVersion = nullptr;
        OrvQLNEntity* version = nullptr;
        // Asked for every instance: the class text is made once.
        static const std::string anyClass = "<undef>";
        master->GetUniqueChildEntity(entities, ORV_QLN_CAT_REL_MASTER_TO_VERSION, anyClass, &toVersion, &version);
        if (version == nullptr || NamesOtherVersion(master, entities, version))
        {
            OrvQuorel::AbortWithCode(
                299, "Internal error in GetFatherOrChildNodeById - no (unique) version of master (of assy rel child) " +
                         master->GetPrefixedId());
            return false;
        }
        childId = version->GetPrefixedId();
    }
    else if (relation->IsFileToVisuFileRel() != 0 || relation->IsVersionToFileRel() != 0)
    {
        fatherId = relation->GetLeftId();
        childId = relation->GetRightId();
    }
    else if (relation->IsFolderToFileRel() != 0)
    {
        OrvQLNEntity* folder = relation->GetRelFatherEntity(entities);
        if (folder == nullptr)
        {
            OrvQuorel::AbortWithCode(299, "Internal error in GetFatherOrChildNodeById - no father folder for j2attach");
            return false;
        }
        OrvQLNEntity* version = nullptr;
        folder->GetUniqueFatherEntity(entities, ORV_QLN_CAT_REL_VERSION_TO_FOLDER, &version);
        if (version == nullptr)
        {
            const std::string text =
                "GetFatherOrChildNodeById - no (unique) father version entity for folder(?) entity " +
                folder->GetPrefixedId() + ", relation = >" + relId + "<";
            if (relation->GetRightClass() == "j0Note")
            {
                QLNImportWarning(text);
                return false;
            }
            OrvQuorel::AbortWithCode(299, "Internal error " + text);
            return false;
        }
        fatherId = version->GetPrefixedId();
        childId = relation->GetRightId();
    }
    else
    {
        OrvQuorel::AbortWithCode(299, "Internal error in GetFatherOrChildNodeById - wrong relation classification");
        return false;
    }
    return true;
}

AsmNode* OrvQLNImport::NodeForRelationEnd(const std::string& relId, const std::string& fatherId,
                                          const std::string& childId, int father)
{
    const char* context = "OrvQLNImport::GetFatherOrChildNodeById";
    const bool trace = IsTraced();
    if (trace)
    {
        Debug(context, "relid/fid/cid = " + relId + "/" + fatherId + "/" + childId);
        Debug(context, "#AsmNodes = " + std::to_string(g_MasterAsmStruct.GetNumNodes()));
    }
    const std::string wanted = IdKey(father != 0 ? fatherId : childId);
    AsmNode* found = nullptr;
    if (trace)
    {
        // The trace names every node visited, so it walks them in order.
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes() && found == nullptr; ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            Debug(context, "locid = " + node->GetId());
            if (IdKey(node->GetId()) == wanted)
                found = node;
        }
    }
    else
    {
        // One index over the node ids instead of a scan per relation end;
        // the first node in node order that carries an id answers.
        NodeIndex& index = Index();
        if (index.version != g_MasterAsmStruct.GetVersion() || index.count != g_MasterAsmStruct.GetNumNodes())
        {
            index.firstById.clear();
            index.version = g_MasterAsmStruct.GetVersion();
            index.count = g_MasterAsmStruct.GetNumNodes();
            for (int i = 0; i < index.count; ++i)
                index.firstById.emplace(IdKey(g_MasterAsmStruct.GetNode(i)->GetId()), i);
        }
        auto hit = index.firstById.find(wanted);
        if (hit != index.firstById.end())
            found = g_MasterAsmStruct.GetNode(hit->second);
    }
    if (found != nullptr)
    {
        if (trace)
            Debug(context,
                  father != 0 ? "found father node matching " + fatherId : "found child node matching " + childId);
        return found;
    }
    OrvQuorel::DebugOutput(context, std::string(father != 0 ? "father" : "child") + " - did not find " +
                                        " AsmNode for relation entity " + relId);
    return nullptr;
}

void OrvQLNImport::AddAllQlnEntities(OrvQLNEntity* meta, const OrvQLNEntityList& entities, AsmSerialize& serializer,
                                     const int* roles)
{
    const char* context = "OrvQLNImport::AddAllQlnEntities";
    const bool trace = IsTraced();
    for (const int* role = roles; role != nullptr && *role != 0; ++role)
    {
        const std::string attr = AsmSerialize::GetEntityTypeAsString(*role);
        if (trace)
            Debug(context, "Looking for QLN entity of type >" + attr + "<");
        if (meta->HasAttr(attr) == 0)
        {
            if (trace)
                Debug(context, "Looking for QLN entity of type >" + attr + "< : NO result");
            continue;
        }
        const std::string id = meta->GetAttrVal(attr);
        if (trace)
            Debug(context, "Looking for QLN entity of type >" + attr + "< : prefixedID = >" + id + "<");
        OrvQLNEntity* entity = OrvQLNEntity::GetEntityByPrefixedId(entities, id);
        if (entity == nullptr)
        {
            OrvQuorel::PrintSevereWarning("QLN entity of type >" + attr + "< : prefixedID = >" + id +
                                          "< is NOT present");
            continue;
        }
        if (trace)
            Debug(context, "QLN entity of type >" + attr + "< : prefixedID = >" + id + "< is present");
        serializer.AddEntity(entity, *role, 0);
    }
}

// ---------------------------------------------------------------------------
// Direct mode: the internal structure file

int OrvQLNImport::CreateAsmStructDirect(const std::string& fileName, const OrvQLNEntityList& entities)
{
    const char* context = "OrvQLNImport::CreateAsmStructDirect";
    const bool trace = IsTraced();
    if (trace)
        Debug(context, "Entering");
    if (g_MasterAsmStruct.GetNumNodes() != 0)
        OrvQuorel::Abort(std::string(context) + " - Asm is not empty");
    AsmNodeSerialize::ResetReadNodes();
    const std::vector<std::string> runFolders = {
        OrvSystemTools::CorrectPathDelim(OrvRunState::GetWorkingDir(0)),
        OrvSystemTools::CorrectPathDelim(OrvFileTools::GetDirPath(OrvSystemTools::GetUniquePath(fileName)))};
    const std::string pieceParent = PieceParentFolder();
    int nodeCount = 0;
    int linkCount = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (OrvQLNEntity* entity : entities)
        {
            if (entity == nullptr)
                continue;
            if (trace)
            {
                Debug(context, "Loop = " + std::to_string(pass) + " / Processing entity " + entity->GetAddressAsStr());
                entity->Dump(nullptr, "");
            }
            if (pass == 0)
            {
                if (entity->IsAsmNodeEntity() == 0)
                {
                    if (trace)
                        Debug(context, "Entity is not an asmnode entity");
                    continue;
                }
                if (trace)
                    Debug(context, "Create an asmnode for AsmNode entity " + entity->GetAddressAsStr());
                AsmNode* node = CreateNodeForAsmNodeEntity(entity, entities);
                if (node != nullptr)
                {
                    RerootPieceNode(*node, pieceParent);
                    const std::string outside = PathOutsideRun(*node, runFolders);
                    if (!outside.empty())
                    {
                        RefuseInput("QLN entity >" + entity->GetPrefixedId() + "< names the path >" +
                                    OrvStringTools::ShowControlChars(outside) +
                                    "<, which lies outside the run's folders,");
                        AsmNodeSerialize::ForgetReadNode(node);
                        delete node;
                        continue;
                    }
                }
                if (node == nullptr)
                {
                    OrvQuorel::PrintSevereWarning("Could not create an internal AsmNode for entity >" +
                                                  entity->GetId() + "/" + entity->GetAddressAsStr() + "<");
                    continue;
                }
                if (++nodeCount % 100 == 0)
                    OrvQuorel::PrintInfoForced("Finished to set up the first " + Padded(nodeCount) + " nodes");
                g_MasterAsmStruct.AppendNode(node);
                if (trace)
                    Debug(context, "Asm after node append #" + std::to_string(g_MasterAsmStruct.GetNumNodes()));
            }
            else
            {
                if (entity->IsAsmLinkEntity() == 0)
                    continue;
                if (trace)
                    Debug(context, "Create an asmlink for AsmLink entity " + entity->GetAddressAsStr());
                if (++linkCount % 100 == 0)
                    OrvQuorel::PrintInfoForced("Finished to set up the first " + Padded(linkCount) + " relations");
                if (CreateLinkForAsmLinkEntity(entity, entities) == nullptr)
                {
                    OrvQuorel::PrintSevereWarning("Could not create an internal AsmLink for entity >" +
                                                  entity->GetId() + "/" + entity->GetAddressAsStr() + "<");
                }
            }
        }
        if (trace)
        {
            Debug(context, "Asm after loop " + std::to_string(pass));
            g_MasterAsmStruct.Dump(1);
        }
    }
    OrvQuorel::PrintInfoForced("Finished to set up the master structure");
    if (trace)
        Debug(context, "Exiting");
    return 0;
}

AsmNode* OrvQLNImport::CreateNodeForAsmNodeEntity(OrvQLNEntity* meta, const OrvQLNEntityList& entities)
{
    const char* context = "OrvQLNImport::CreateNodeForAsmNodeEntity";
    const bool trace = IsTraced();
    if (trace && meta != nullptr)
        Debug(context, "Entering for " + meta->GetAddressAsStr());
    if (meta == nullptr || meta->IsAsmNodeEntity() == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return nullptr;
    }
    AsmNodeSerialize serializer(meta);
    static const int kRoles[] = {ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY,     ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY,
                                 ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY, ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY,
                                 ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY,       ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY,
                                 ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY,    ASM_SER_ENTITY_TYPE_UNDEF};
    AddAllQlnEntities(meta, entities, serializer, kRoles);
    serializer.SynchToNode();
    AsmNode* node = serializer.GetNode();
    if (trace)
        Debug(context, "Exiting  for " + meta->GetAddressAsStr());
    return node;
}

AsmLink* OrvQLNImport::CreateLinkForAsmLinkEntity(OrvQLNEntity* meta, const OrvQLNEntityList& entities)
{
    const char* context = "OrvQLNImport::CreateLinkForAsmLinkEntity";
    const bool trace = IsTraced();
    if (trace && meta != nullptr)
        Debug(context, "Entering for " + meta->GetAddressAsStr());
    if (meta == nullptr || meta->IsAsmLinkEntity() == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return nullptr;
    }
    AsmLinkSerialize serializer(meta);
    static const int kRoles[] = {ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY, ASM_SER_ENTITY_TYPE_UNDEF};
    AddAllQlnEntities(meta, entities, serializer, kRoles);
    serializer.SynchToLink();
    AsmLink* link = serializer.GetLink();
    if (trace)
        Debug(context, "Exiting  for " + meta->GetAddressAsStr());
    return link;
}
