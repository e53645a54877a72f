#include "nxwrapper/ORVNXPart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "nxsim/NXOpen.h"
#include "nxsim/Annotations.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXAnnotation.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXMotion.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPartSaveStatus.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

const char* const kUnknownFullPath = "<unknown fullpath>";
const char* const kPartUndefined = "<undefined string value>";
const char* const kUnknownUID = "<unknown UID>";
const char* const kFamilyTmpSuffix = ".unfamiliar.tmp.prt";
constexpr std::size_t kPathBuffer = 512;

NXOpen::BasePart* AsPart(void* handle)
{
    return static_cast<NXOpen::BasePart*>(handle);
}

NXOpen::Session* NXSession()
{
    ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
    return session ? static_cast<NXOpen::Session*>(session->GetSession()) : nullptr;
}

NXOpen::PartCollection* NXParts()
{
    NXOpen::Session* session = NXSession();
    return session ? session->Parts() : nullptr;
}

// The managed component or component-assembly wrapper of an NX object; null (with an
// error line) while no wrapper class for it is plugged into the object manager, whose
// factory would otherwise end the run.
ORVNXObject* ComponentWrapper(void* handle, ORV_NXOBJECT_CLASSID classId)
{
    if (!ORVNXObjectManager::GetHooks().create[classId])
    {
        ORVNXSysUtils_LogError("No wrapper class for " + ORVNXObject::GetClassIdAsString(classId) + " objects");
        return nullptr;
    }
    return &ORVNXObjectManager::GetInstance().Get(handle, classId);
}

bool HasSwitch(const char* name)
{
    return ORVNXSysUtils_HasTestSwitch(name) != 0;
}

std::string PartBlanks(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

void CopyIfFits(const std::string& text, char* buffer, std::size_t size, const char* what)
{
    if (!buffer)
        return;
    buffer[0] = '\0';
    if (text.size() + 1 <= size)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    else
        ORVNXSysUtils_LogError(std::string(what) + " exceeds maximum size : >" + text + "<");
}

std::string PartInternalError(const char* method, int line, const char* file, const std::string& detail)
{
    return std::string("Internal error in ") + method + ", line " + ORVNXSysUtils_IntToString(line) + " of file >" +
           ORVNXSysUtils_GetFileName(file) + "< --- " + detail;
}

std::string SdpsStatusAsString(int status)
{
    switch (status)
    {
    case 0: return "The work part was set successfully";
    case 1: return "The modeling application is not active";
    case 2: return "A drawing is currently displayed";
    case 3: return "The Part List module is active";
    case 4: return "The Tolerancing module is active";
    case 5: return "The work part and displayed part have different units";
    default: return "<unknown SdpsStatus>";
    }
}

// Size text of a file: decimal digits grouped by "." and right-aligned in 10 characters.
std::string GroupedSize(std::uint64_t size)
{
    return ORVNXSysUtils_PadString(ORVNXSysUtils_GroupDigits(std::to_string(size), ".", 3), 10, 1, " ");
}

// The bytes of a file, so that a save that keeps the size but changes the bytes
// still counts as a change; false for a file that cannot be read. Compared as
// they are: a hash of both files cost more than the reading.
bool ReadContent(const std::string& path, std::string& content)
{
    content.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Read in large blocks: byte by byte through the stream cost more than
    // the save itself, and copying the stream buffer asks the system for the
    // file's status first. The block is not cleared before a read: growing
    // the text by a cleared block cost more than reading a small part file.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    while (in.read(block.get(), static_cast<std::streamsize>(kBlock)) || in.gcount() > 0)
        content.append(block.get(), static_cast<std::size_t>(in.gcount()));
    return true;
}

} // namespace

// ============================================================ construction

ORVNXPart::ORVNXPart() : ORVNXObject(nullptr)
{
    InitNonOpenPart();
}

ORVNXPart::ORVNXPart(void* handle) : ORVNXObject(nullptr)
{
    InitNonOpenPart();
    SetHandle(handle);
    m_fullPath = GetTrueFullPath(handle);
    m_pRootComponentHandle = GetRootComponentHandle();
}

ORVNXPart::~ORVNXPart()
{
    delete m_pClassificator;
    m_pClassificator = nullptr;
    ClearInvalidationData(m_invalidationData);
    m_invalidationData.clear();
}

void ORVNXPart::InitNonOpenPart()
{
    m_fileName = kPartUndefined;
    m_refdFileName = kPartUndefined;
    m_fullPath = kUnknownFullPath;
    m_pRootComponentHandle = nullptr;
    m_classId = ORV_NXOBJECT_CLASSID_NXPART;
    m_initialized = 1;
    m_jtWrapperType = -1;
    m_isFamilyPart = -1;
    m_isExactMirrorPart = -1;
    m_isNewDoc = 0;
    m_targetTransience = 0;
    m_saveFailureTolerated = 0;
    delete m_pClassificator;
    m_pClassificator = new ORVNXPartClassificator(this);
    m_referencingComponentsCollected = 0;
    m_referencingComponents.Clear();
    m_versionInfoDone = 0;
    SetHandle(nullptr);
    ClearInvalidationData();
    m_unitsFactor = 1.0;
    m_unitsNoticeGiven = 0;
    m_pSameFileWrapper = nullptr;
    m_saveFailed = 0;
}

void ORVNXPart::SetFullPath(const std::string& path)
{
    m_fullPath = path;
}

bool ORVNXPart::PartGuardFails(const char* method)
{
    if (!m_checkForRemoved)
        return false;
    if (WasRemoved())
        return true;
    return HandleGuardFails(method);
}

// ============================================================ paths and names

ORVNXPart::Statics& ORVNXPart::State()
{
    static Statics state;
    return state;
}

std::string ORVNXPart::GetTrueFullPath(void* handle)
{
    auto& cache = State().truePathCache;
    const auto cached = cache.find(handle);
    if (cached != cache.end())
        return cached->second;
    if (!handle)
    {
        ORVNXSysUtils_Abort(PartInternalError("ORVNXPart::GetTrueFullPath", __LINE__, __FILE__, "NULL part"), 210);
        return kUnknownFullPath;
    }
    std::string path = AsPart(handle)->FullPath().str();
    const std::string toleration = ORVNXOptionManager::GetInstance().QuorelCaseSensitivityToleration();
    // The file exists under exactly this name: no casing conflict is possible, and
    // the directory need not be listed (large flat directories would make this quadratic).
    if (ORVNXSysUtils_FileExists(path) == 0)
    {
        std::vector<std::string> entries;
        ORVNXSysUtils_GetDirectoryContents(ORVNXSysUtils_GetDirectory(path), entries);
        for (const std::string& entry : entries)
        {
            if (entry == path)
                break;
            if (ORVNXSysUtils_EqualsIgnoreCase(entry, path) == 0)
                continue;
            // NX reports the casing of the reference, not of the file on disk.
            const std::string message = "Physical part file >" + ORVNXSysUtils_GetFileName(entry) +
                                        "< is 'NX-assembly-referenced' with different casing >" +
                                        ORVNXSysUtils_GetFileName(path) +
                                        "<. This may result in unpredictable behavior in scan/synch !";
            if (toleration == "Warning")
            {
                ORVNXSysUtils_LogError(message);
                path = entry;
            }
            else if (toleration == "Abort")
            {
                cache[handle] = ORVNXSysUtils_ConvertFromUTF8(path);
                ORVNXSysUtils_LogError(message);
                ORVNXSysUtils_Abort("Filename casing conflict(s) may mess up subsequent processing of this assembly, "
                                    "aborting...",
                                    300);
            }
            break;
        }
    }
    if (ORVNXSysUtils_EndsWith(path, "_jt.prt") &&
        ORVNXObjectManager::GetInstance().GetJtInstantiation() == ORV_JT_WRAPPER_TYPE_JT)
    {
        const std::string jtPath = ORVNXSysUtils_ReplaceSuffix(path, "_jt.prt", ".jt");
        if (ORVNXSysUtils_FileExists(jtPath))
        {
            ORVNXSysUtils_LogTrace("ORVNXPart::GetTrueFullPath",
                                   "Detected a JT reference >" + ORVNXSysUtils_GetFileName(jtPath) + "<");
            if (ORVNXSysUtils_FileExists(path))
                ORVNXSysUtils_LogError("Both JT and wrapper file are present for >" + ORVNXSysUtils_GetFileName(path) +
                                       "<, cannot determine the effective load");
            path = jtPath;
        }
    }
    cache[handle] = path;
    return path;
}

std::string ORVNXPart::GetTrueFullPath()
{
    return GetTrueFullPath(GetHandle(0));
}

const std::string& ORVNXPart::GetFullPath()
{
    if (m_fullPath == kUnknownFullPath && GetHandle(1))
        m_fullPath = GetTrueFullPath();
    return m_fullPath;
}

std::string ORVNXPart::GetFileName()
{
    if (m_fileName != kPartUndefined)
        return m_fileName;
    const std::string fullPath = GetFullPath();
    // A name asked before the path is known must not stick.
    if (fullPath == kUnknownFullPath)
        return fullPath;
    m_fileName = ORVNXSysUtils_GetFileName(fullPath);
    return m_fileName;
}

std::string ORVNXPart::GetPath()
{
    const std::string fullPath = GetFullPath();
    return fullPath == kUnknownFullPath ? "<unknown path>" : ORVNXSysUtils_GetDirectory(fullPath);
}

std::string ORVNXPart::GetLeafName()
{
    if (PartGuardFails("ORVNXPart::GetLeafName"))
        return "<unknown leaf name>";
    return AsPart(GetHandle(0))->Leaf().str();
}

std::string ORVNXPart::OrvGetSaveFileName()
{
    const std::string fileName = GetFileName();
    if (IsJTWrapper() == ORV_JT_WRAPPER_TYPE_WRAPPER)
        return ORVNXSysUtils_ReplaceSuffix(fileName, ".jt", "_jt.prt");
    return fileName;
}

std::string ORVNXPart::GetSaveFullPath()
{
    return ORVNXSysUtils_GetUniquePathInDir(ORVNXSysUtils_GetDirectory(GetFullPath()), OrvGetSaveFileName());
}

std::string ORVNXPart::GetRefdFileName()
{
    if (m_refdFileName == kPartUndefined && GetHandle(1))
        m_refdFileName = ORVNXSysUtils_GetFileName(AsPart(GetHandle(0))->FullPath().str());
    return m_refdFileName;
}

int ORVNXPart::HasRefdFileNameConflict()
{
    return GetRefdFileName() != ORVNXSysUtils_GetFileName(GetTrueFullPath()) ? 1 : 0;
}

std::string ORVNXPart::Name()
{
    return GetFileName();
}

std::string ORVNXPart::CharacteristicName()
{
    return GetFullPath();
}

// The file name, which the part keeps once known: a second copy in the rare
// part would cost every part that record.
std::string ORVNXPart::ShortCharacteristicName()
{
    return GetFileName();
}

void ORVNXPart::GetFullPathC(char* buffer)
{
    CopyIfFits(GetFullPath(), buffer, kPathBuffer, "File name");
}

void ORVNXPart::GetFileNameC(char* buffer)
{
    CopyIfFits(GetFileName(), buffer, kPathBuffer, "File name");
}

void ORVNXPart::GetSaveFullPathC(char* buffer)
{
    CopyIfFits(GetSaveFullPath(), buffer, kPathBuffer, "Save file name");
}

void ORVNXPart::GetSaveFileNameC(char* buffer)
{
    CopyIfFits(OrvGetSaveFileName(), buffer, kPathBuffer, "Save file name");
}

void ORVNXPart::GetUIDC(char* buffer)
{
    if (!buffer)
        return;
    std::strcpy(buffer, kUnknownUID);
    const std::string uid = GetUID();
    if (uid.size() + 1 <= static_cast<std::size_t>(kMaxAttrValueBuffer))
        std::memcpy(buffer, uid.c_str(), uid.size() + 1);
    else
        ORVNXSysUtils_LogError("UID exceeds maximum size : >" + uid + "<");
}

// ============================================================ meta data

std::string ORVNXPart::GetPartNumber()
{
    return GetAttributeAsString("PARTNUMBER");
}
std::string ORVNXPart::GetNomenclature()
{
    return GetAttributeAsString("NOMENCLATURE");
}
std::string ORVNXPart::GetRevision()
{
    return GetAttributeAsString("REVISION");
}

void ORVNXPart::SetPartNumber(const std::string& value)
{
    SetAttributeFromString("PARTNUMBER", value, ORV_ATTR_TYPE_STRING);
}
void ORVNXPart::SetNomenclature(const std::string& value)
{
    SetAttributeFromString("NOMENCLATURE", value, ORV_ATTR_TYPE_STRING);
}
void ORVNXPart::SetRevision(const std::string& value)
{
    SetAttributeFromString("REVISION", value, ORV_ATTR_TYPE_STRING);
}
void ORVNXPart::SetPartNumberC(const char* value)
{
    SetPartNumber(value ? value : "");
}
void ORVNXPart::SetNomenclatureC(const char* value)
{
    SetNomenclature(value ? value : "");
}
void ORVNXPart::SetRevisionC(const char* value)
{
    SetRevision(value ? value : "");
}

namespace
{
int MetaDataC(const std::string& name, const std::string& value, char* buffer, const char* what)
{
    CopyIfFits(value, buffer, static_cast<std::size_t>(ORVNXObject::kMaxAttrValueBuffer), what);
    return ORVNXObject::IsUnsetMarker(value, name) ? -1 : 1;
}
} // namespace

int ORVNXPart::GetPartNumberC(char* buffer)
{
    return MetaDataC("PARTNUMBER", GetPartNumber(), buffer, "Part number");
}
int ORVNXPart::GetNomenclatureC(char* buffer)
{
    return MetaDataC("NOMENCLATURE", GetNomenclature(), buffer, "Nomenclature");
}
int ORVNXPart::GetRevisionC(char* buffer)
{
    return MetaDataC("REVISION", GetRevision(), buffer, "Revision");
}

int ORVNXPart::IsMetaDataAttribute(const char* name)
{
    if (!name)
        return 0;
    const std::string upper = ORVNXSysUtils_ToUpper(name);
    return (upper == "PARTNUMBER" || upper == "NOMENCLATURE" || upper == "REVISION") ? 1 : 0;
}

// ============================================================ identity and tests

std::string ORVNXPart::GetUID()
{
    if (PartGuardFails("ORVNXPart::GetUID"))
        return kUnknownUID;
    return AsPart(GetHandle(0))->UniqueIdentifier().str();
}

ORV_JT_WRAPPER_TYPE ORVNXPart::IsJTWrapper()
{
    if (m_jtWrapperType == -1)
        SetIsJTWrapper();
    return static_cast<ORV_JT_WRAPPER_TYPE>(m_jtWrapperType);
}

int ORVNXPart::IsJT()
{
    const ORV_JT_WRAPPER_TYPE type = IsJTWrapper();
    return (type == ORV_JT_WRAPPER_TYPE_WRAPPER || type == ORV_JT_WRAPPER_TYPE_JT) ? 1 : 0;
}

int ORVNXPart::IsFamilyPart()
{
    if (m_isFamilyPart == -1)
        SetIsFamilyPart();
    return m_isFamilyPart;
}

int ORVNXPart::IsExactMirrorPart()
{
    if (m_isExactMirrorPart == -1)
        SetIsExactMirrorPart();
    return m_isExactMirrorPart;
}

int ORVNXPart::IsOOD()
{
    int count = 0;
    tag_t* tags = nullptr;
    const int rc = UF_WAVE_ask_out_of_date_parts(&count, &tags);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_WAVE_ask_out_of_date_parts(&nParts, &pOODParts)", rc);
        return 0;
    }
    int result = 0;
    const int tag = GetTag();
    for (int i = 0; i < count && tags; ++i)
    {
        if (tags[i] == tag)
        {
            ORVNXSysUtils_LogTrace("ORVNXPart::IsOOD", "Part >" + ShortCharacteristicName() + "< is out-of-date");
            result = 1;
            break;
        }
    }
    UF_free(tags);
    return result;
}

double ORVNXPart::GetUnitsFactor()
{
    return m_unitsFactor;
}

int ORVNXPart::NeedsUnitsFactor()
{
    const double difference = m_unitsFactor - 1.0;
    return (difference > 1e-7 || difference < -1e-7) ? 1 : 0;
}

void ORVNXPart::SetUnitsFactor()
{
    if (HasSwitch("OmitPartUnitsCheck") || !GetHandle(1))
        return;
    const int units = AsPart(GetHandle(0))->PartUnits();
    if (units == NXOpen::BasePart::UnitsMillimeters)
        return;
    if (!m_unitsNoticeGiven)
    {
        ORVNXSysUtils_LogInfoAlways("Part >" + ShortCharacteristicName() +
                                    "< is not based on length unit millimeters.");
        m_unitsNoticeGiven = 1;
    }
    if (units == NXOpen::BasePart::UnitsInches)
        m_unitsFactor = 25.4;
    else
        ORVNXSysUtils_Abort(
            "Part >" + ShortCharacteristicName() + "< is not based on length unit millimeters or inches.", 300);
}

ORVNXPart* ORVNXPart::GetRootPart()
{
    ORVNXObjectList roots = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, IS_ROOT_PART,
                                                                  ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    if (roots.Size() == 1)
    {
        ORVNXObject* root = roots.Get(0);
        if (root->GetClassId() != ORV_NXOBJECT_CLASSID_NXPART)
        {
            ORVNXSysUtils_Abort("Internal error in ORVNXPart::GetRootPart", 210);
            return nullptr;
        }
        return static_cast<ORVNXPart*>(root);
    }
    ORVNXSysUtils_LogError("No unique root part found!");
    if (ORVNXSysUtils_GetLogLevel() >= 5)
        ORVNXObjectManager::GetInstance().Dump(0, ORV_NXOBJECT_CLASSID_ANY);
    return nullptr;
}

void ORVNXPart::DumpRootPart()
{
    if (ORVNXPart* root = GetRootPart())
        root->Dump(0, dump_all_children);
    else
        ORVNXSysUtils_LogError("No (unique) root part to dump");
}

// ============================================================ part types

int ORVNXPart::IsProduct()
{
    return m_pClassificator->IsProduct();
}
int ORVNXPart::IsPart()
{
    return m_pClassificator->IsPart();
}
int ORVNXPart::IsDrawing()
{
    return m_pClassificator->IsDrawing();
}
int ORVNXPart::IsTypeOf(ORV_NXPART_TYPE partType)
{
    return m_pClassificator->IsTypeOf(partType);
}
ORV_NXPART_TYPE ORVNXPart::GetBestType()
{
    return m_pClassificator->GetBestType();
}
std::string ORVNXPart::GetBestTypeAsString()
{
    return m_pClassificator->GetBestTypeAsString();
}
void ORVNXPart::GetBestTypeAsStringC(char* buffer)
{
    m_pClassificator->GetBestTypeAsStringC(buffer);
}
ORV_NXPART_TYPE ORVNXPart::GetBestTypePhys()
{
    return m_pClassificator->GetBestTypePhys();
}
std::string ORVNXPart::GetBestTypePhysAsString()
{
    return m_pClassificator->GetBestTypePhysAsString();
}
void ORVNXPart::GetBestTypePhysAsStringC(char* buffer)
{
    m_pClassificator->GetBestTypePhysAsStringC(buffer);
}
void ORVNXPart::SetKnownType(ORV_NXPART_TYPE partType)
{
    m_pClassificator->SetKnownType(partType);
}
void ORVNXPart::SetTZRType(ORV_NXPART_TYPE partType)
{
    m_pClassificator->SetTZRType(partType);
}
int ORVNXPart::CheckTZRType(char* data)
{
    return m_pClassificator->CheckTZRType(data);
}

// ============================================================ classification and validation

int ORVNXPart::ClassifyOrValidate(ORV_CLASSIFY_VALIDATE_MODE mode, ORV_NXPART_INVDATA_REFRESH_MODE refresh)
{
    if (HasSwitch("DebugTypification"))
        ORVNXSysUtils_LogTrace("ORVNXPart::ClassifyOrValidate", "Best known type of >" + ShortCharacteristicName() +
                                                                    "< before Classify(AndValidate) = >" +
                                                                    GetBestTypeAsString() + "<");
    if (mode == 1)
        return 0;
    if (IsJT())
        SetTZRType(ORV_NXPART_TYPE_JTPRT);
    switch (static_cast<int>(mode))
    {
    case 2: Classify(); break;
    case 3: ORVNXSysUtils_Abort("ORV_CLASSIFY_VALIDATE_MODE_ONLY_V is NYI", 210); break;
    case 4: TZRClassifyAndValidate(1, refresh); break;
    case 5:
        if (IsMarked(IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) || IsDrawing())
            TZRClassifyAndValidate(1, refresh);
        else
            Classify();
        break;
    case 6:
        if (IsPart())
            Classify();
        else
            TZRClassifyAndValidate(1, refresh);
        break;
    default: break;
    }
    // Asked of every part opened: the type is asked as ever (it may classify),
    // the line made only where it is written.
    const std::string name = ShortCharacteristicName();
    const std::string type = GetBestTypeAsString();
    if (ORVNXSysUtils_GetLogLevel() > 4)
        ORVNXSysUtils_LogTrace("ORVNXPart::ClassifyOrValidate",
                               "Best TZR type of >" + name + "< after Classify(AndValidate) = >" + type + "<");
    return 0;
}

int ORVNXPart::Classify()
{
    // A closed part keeps its wrapper but has nothing left to classify.
    if (IsMarked(WAS_CLASSIFIED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) ||
        IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        return 0;
    ORV_NXPART_TYPE type = GetBestType();
    if (type == ORV_NXPART_TYPE_UNDEFINED)
    {
        TZRClassifyAndValidate(0, static_cast<ORV_NXPART_INVDATA_REFRESH_MODE>(1));
        type = GetBestType();
    }
    if (type != ORV_NXPART_TYPE_UNDEFINED)
    {
        const std::string typeText = GetBestTypeAsString();
        const std::string name = ShortCharacteristicName();
        if (ORVNXSysUtils_GetLogLevel() > 4)
            ORVNXSysUtils_LogTrace("ORVNXPart::Classify", "Set TZr type >" + typeText + "< on >" + name + "<");
        SetTZRType(type);
    }
    else
    {
        ORVNXSysUtils_LogError("Cannot get any TZr type for >" + ShortCharacteristicName() +
                               "<, even after ClassifyAndValidate()");
    }
    return 0;
}

int ORVNXPart::GetClassifyAndValidateSize()
{
    return static_cast<int>(m_invalidationData.size());
}

void ORVNXPart::GetClassifyAndValidateC(ORVNXInvalidationData** records)
{
    if (!records)
        return;
    for (std::size_t i = 0; i < m_invalidationData.size(); ++i)
        m_pClassificator->CopyInvalidationData(m_invalidationData[i], records[i]);
}

std::vector<ORVNXInvalidationData*> ORVNXPart::TZRClassifyAndValidate(int isAssembly,
                                                                      ORV_NXPART_INVDATA_REFRESH_MODE refresh)
{
    const int refreshMode = static_cast<int>(refresh);
    if (!IsMarked(WAS_AUTOCLASSIFIED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) || refreshMode == 1 ||
        (refreshMode == 2 && !IsDrawing()))
    {
        ClearInvalidationData();
        m_invalidationData = m_pClassificator->DoClassifyAndValidate(isAssembly);
        SetMarker(WAS_AUTOCLASSIFIED);
    }
    return m_invalidationData;
}

void ORVNXPart::ClearInvalidationData()
{
    ClearInvalidationData(m_invalidationData);
    m_invalidationData.clear();
    UnsetMarker(WAS_AUTOCLASSIFIED);
}

void ORVNXPart::ClearInvalidationData(std::vector<ORVNXInvalidationData*>& records)
{
    for (ORVNXInvalidationData*& record : records)
    {
        delete record;
        record = nullptr;
    }
}

// ============================================================ load status

ORV_NXPART_LOAD_STATUS ORVNXPart::GetLoadStatus()
{
    void* handle = GetHandle(1);
    return (handle && AsPart(handle)->IsFullyLoaded()) ? ORV_NXPART_LOAD_STATUS_FULL : ORV_NXPART_LOAD_STATUS_PARTIAL;
}

ORV_NXPART_LOAD_STATUS ORVNXPart::SetLoadStatus(ORV_NXPART_LOAD_STATUS target)
{
    if (target != ORV_NXPART_LOAD_STATUS_FULL)
    {
        ORVNXSysUtils_Abort(PartInternalError("ORVNXPart::SetLoadStatus", __LINE__, __FILE__,
                                              "is NYI for targetLoadStat != ORV_NXPART_LOAD_STATUS_FULL"),
                            210);
        return GetLoadStatus();
    }
    const bool wasPartial = GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL;
    if (wasPartial)
    {
        try
        {
            NXOpen::BasePart* part = AsPart(GetHandle(0));
            ORVNXSysUtils_LogInfo("Enforce full load for >" + ShortCharacteristicName() + "<");
            // NX hands back load statuses here that nobody evaluates; they are not ours to keep.
            delete part->LoadFully();
            delete part->LoadThisPartFully();
            if (!HasSwitch("DontLoadFeatureDataForSelection"))
                part->LoadFeatureDataForSelection();
        }
        catch (const NXOpen::NXException& e)
        {
            ORVNXException::HandleException(e, 0);
        }
    }
    const ORV_NXPART_LOAD_STATUS reached = GetLoadStatus();
    if (wasPartial && reached == ORV_NXPART_LOAD_STATUS_FULL && m_pClassificator)
        m_pClassificator->ForgetPartialLoadGuess();
    if (reached != target)
        ORVNXSysUtils_LogError("Could not enforce load status >" + GetLoadStatusAsString(target) + "< for >" +
                               ShortCharacteristicName() + "<, this still is >" + GetLoadStatusAsString(reached) + "<");
    return reached;
}

std::string ORVNXPart::GetLoadStatusAsString()
{
    return GetLoadStatusAsString(GetLoadStatus());
}

std::string ORVNXPart::GetLoadStatusAsString(ORV_NXPART_LOAD_STATUS status)
{
    switch (status)
    {
    case ORV_NXPART_LOAD_STATUS_FULL: return "FULL";
    case ORV_NXPART_LOAD_STATUS_PARTIAL: return "PARTIAL";
    default: return "<unknown load status>";
    }
}

std::string ORVNXPart::GetLoadFailureCauseAsString(ORV_NXPART_LOAD_FAILURE_CAUSE cause)
{
    switch (cause)
    {
    case LOAD_OK: return "LOAD_OK";
    case LOAD_FAILURE_CAUSE_UNDEFINED: return "LOAD_FAILURE_CAUSE_UNDEFINED";
    case LOAD_FAILURE_CAUSE_MISSING_FILE: return "LOAD_FAILURE_CAUSE_MISSING_FILE";
    case LOAD_FAILURE_CAUSE_REMOTE_FILE: return "LOAD_FAILURE_CAUSE_REMOTE_FILE";
    case LOAD_FAILURE_CAUSE_CORRUPT_FILE: return "LOAD_FAILURE_CAUSE_CORRUPT_FILE";
    case LOAD_FAILURE_CAUSE_UID_CONFLICT: return "LOAD_FAILURE_CAUSE_UID_CONFLICT";
    case LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT: return "LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT";
    case LOAD_FAILURE_CAUSE_PARTVERSION: return "LOAD_FAILURE_CAUSE_PARTVERSION";
    }
    ORVNXSysUtils_LogError("Internal error in ORVNXPart::GetLoadFailureCauseAsString");
    return "<unknown load failure cause>";
}

void ORVNXPart::GetLoadFailureCauseAsStringC(ORV_NXPART_LOAD_FAILURE_CAUSE cause, char* buffer)
{
    if (buffer)
        std::snprintf(buffer, 40, "%s", GetLoadFailureCauseAsString(cause).c_str());
}

// ============================================================ creating

void* ORVNXPart::CreateNew(const std::string& path)
{
    void* result = nullptr;
    const std::string name = ORVNXSysUtils_GetFileName(path);
    try
    {
        NXOpen::PartCollection* parts = NXParts();
        ORVNXSysUtils_LogInfo("Start    to create >" + name + "<");
        NXOpen::Part* part = parts ? parts->NewDisplay(NXOpen::NXString(path, NXOpen::NXString::NXStringModeUTF8),
                                                       NXOpen::BasePart::UnitsMillimeters)
                                   : nullptr;
        if (!part)
        {
            ORVNXSysUtils_Abort("Failed to create new part >" + path + "<", 220);
            return nullptr;
        }
        ORVNXSysUtils_LogInfo("Finished to create >" + name + "<");
        result = part;
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    return result;
}

int ORVNXPart::CreateFromTemplate(const std::string& templateFile, const std::string& path)
{
    int result = 0;
    const std::string name = ORVNXSysUtils_GetFileName(path);
    try
    {
        NXOpen::PartCollection* parts = NXParts();
        ORVNXSysUtils_LogInfo("Start    to create >" + name + "< from >" + templateFile + "<");
        NXOpen::FileNew* builder = parts ? parts->FileNew() : nullptr;
        if (!builder)
        {
            ORVNXSysUtils_Abort("Failed to create new part >" + path + "< from >" + templateFile + "<", 220);
            return 1;
        }
        builder->SetTemplateFileName(templateFile);
        builder->SetApplication(3);
        builder->SetUnits(1);
        builder->SetNewFileName(path);
        builder->SetMasterFileName("");
        builder->SetUseBlankTemplate(false);
        builder->Commit();
        ORVNXSysUtils_LogInfo("Finished to create >" + name + "< from >" + templateFile + "<");
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        result = 1;
    }
    return result;
}

// ============================================================ opening

ORVNXPart* ORVNXPart::Open(const char* path, const char* note, int create, int transient,
                           ORV_CLASSIFY_VALIDATE_MODE mode, const char* templateFile, ORV_NXPART_TYPE knownType)
{
    InstallHooks();
    // Every link placed opens its part again and finds it wrapped: the path
    // is copied only for the lines that name it.
    const char* const pathText = path ? path : "";
    // Asked once: every part of an assembly passes here again after the top's load.
    const bool dumpLoaded = HasSwitch("DumpLoadedParts");
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways(std::string("At start of ORVNXPart::Open(") + pathText + ")");
        ORVNXSession::DumpLoadedParts(0);
    }
    ORVNXPart* part = nullptr;
    ORVNXObject* managed = ORVNXObjectManager::GetInstance().GetC(pathText, ORV_NXOBJECT_CLASSID_NXPART);
    if (managed)
    {
        part = static_cast<ORVNXPart*>(managed);
    }
    else
    {
        // Owned here until NX gave it a part: an abort or a failed open must not lose it.
        std::unique_ptr<ORVNXPart> fresh(new ORVNXPart());
        if (!fresh->OpenInternal(path, note, create, transient, templateFile, knownType) && !fresh->m_pSameFileWrapper)
        {
            ORVNXSysUtils_LogError(ORVNXSysUtils_GetFileName(pathText) +
                                   " cannot be loaded, retry with 'UPDATE_ACCEPT_ALL' resp. 'update locking'");
            fresh->ReOpenInternal(path, note, create, transient, templateFile, knownType);
        }
        if (fresh->m_pSameFileWrapper)
        {
            // Another spelling of a file that is already wrapped: one NX part, one wrapper.
            part = fresh->m_pSameFileWrapper;
        }
        else if (fresh->GetHandle(1))
        {
            // Registered now: the object manager owns it.
            part = fresh.release();
            part->InitOpenPart(mode);
        }
    }
    if (part)
        part->SetUnitsFactor();
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways(std::string("At end of ORVNXPart::Open(") + pathText + ")");
        ORVNXSession::DumpLoadedParts(0);
    }
    if (part)
    {
        if (HasSwitch("DumpMotionData"))
            part->DumpMotionData(0);
        part->DumpVersionInfo(1, nullptr);
    }
    return part;
}

void* ORVNXPart::OpenInternal(const char* path, const char* note, int create, int transient, const char* templateFile,
                              ORV_NXPART_TYPE knownType)
{
    return OpenInternal(std::string(path ? path : ""), std::string(note ? note : ""), create, transient,
                        std::string(templateFile ? templateFile : ""), knownType);
}

void* ORVNXPart::OpenInternal(const std::string& path, const std::string& note, int create, int transient,
                              const std::string& templateFile, ORV_NXPART_TYPE knownType)
{
    const char* const context = "ORVNXPart::OpenInternal";
    if (transient)
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_DEBUG, "Cannot create/open transient parts", "");
    if (!ORVNXObjectManager::GetInstance().GetSession())
    {
        ORVNXSysUtils_Abort("Cannot open part >" + path + "< without NXSession", 214);
        return nullptr;
    }
    if (ORVNXSysUtils_IsDirectory(path))
    {
        ORVNXSysUtils_LogError("Trying to open 'directory file' >" + path + "<");
        return nullptr;
    }
    // A simulation file of a kinematics is opened as what it is: its motion
    // data is read only from parts of that type.
    if (knownType == ORV_NXPART_TYPE_DRAWING || knownType == ORV_NXPART_TYPE_KIN)
        SetKnownType(knownType);
    if (!ORVNXSysUtils_FileExists(path))
    {
        SetIsNewDoc();
        if (knownType == ORV_NXPART_TYPE_PRODUCT)
            SetKnownType(knownType);
        if (!create)
        {
            if (ORVNXSysUtils_EndsWith(path, "_jt.prt"))
            {
                ORVNXSysUtils_WriteLogLine(ORVNX_LOG_DEBUG, "Trying to open non-existing wrapper file >" + path + "<",
                                           "");
            }
            else
            {
                ORVNXSysUtils_LogWarning("Trying to open non-existing file >" + path + "<");
                return nullptr;
            }
        }
        else if (templateFile.empty())
        {
            if (!CreateNew(path))
            {
                ORVNXSysUtils_LogError("Failed   to create new part");
                return nullptr;
            }
        }
        else if (CreateFromTemplate(templateFile, path) != 0)
        {
            ORVNXSysUtils_LogError("Failed   to create part from template file");
            return nullptr;
        }
    }
    SetFullPath(path);
    const bool dumpLoaded = HasSwitch("DumpLoadedParts");
    NXOpen::BasePart* result = nullptr;
    try
    {
        NXOpen::PartCollection* parts = NXParts();
        if (dumpLoaded)
        {
            ORVNXSysUtils_LogInfoAlways("Loaded parts after getting NXOpen::PartCollection for >" + path + "<");
            ORVNXSession::DumpLoadedParts(0);
        }
        if (parts)
        {
            NXOpen::BasePart* loaded = nullptr;
            try
            {
                loaded = parts->FindObject(path);
            }
            catch (const NXOpen::NXException&)
            {
                loaded = nullptr;
            }
            if (!loaded)
            {
                // The session's loaded-part lookup (other spellings, a wrapper part by its
                // ".jt" name) answered through the collection's index instead of a scan.
                const std::string unique = ORVNXSysUtils_GetUniquePath(path);
                const std::string asWrapper = ORVNXSysUtils_ReplaceSuffix(unique, ".jt", "_jt.prt");
                for (const std::string& candidate : {unique, asWrapper})
                {
                    try
                    {
                        loaded = parts->FindObject(candidate);
                    }
                    catch (const NXOpen::NXException&)
                    {
                        loaded = nullptr;
                    }
                    if (loaded)
                        break;
                }
            }
            if (loaded)
            {
                ORVNXSysUtils_LogInfoAlways("File is loaded : >" + ORVNXSysUtils_GetFileName(path) + "<");
                result = loaded;
            }
            else
            {
                std::string noteText = note.empty() ? "" : " " + note;
                if (ORVNXSysUtils_FileExists(path) && ORVNXSysUtils_GetFileSize(path) > 1000000UL)
                    noteText = "  (filesize = [" +
                               ORVNXSysUtils_GroupDigits(std::to_string(ORVNXSysUtils_GetFileSize(path)), ".", 3) +
                               "] bytes)";
                ORVNXSysUtils_LogInfoAlways("Start    to load >" + ORVNXSysUtils_GetFileName(path) + "<" + noteText);
                NXOpen::PartLoadStatus* loadStatus = nullptr;
                result = parts->OpenBase(path, &loadStatus);
                std::unique_ptr<NXOpen::PartLoadStatus> ownedStatus(loadStatus);
                ORVNXSysUtils_LogInfoAlways("Finished to load >" + ORVNXSysUtils_GetFileName(path) + "<");
                if (dumpLoaded)
                {
                    ORVNXSysUtils_LogInfoAlways("Loaded parts after pAllParts->OpenBase");
                    ORVNXSession::DumpLoadedParts(0);
                }
                ORVNXPartLoadStatus status(loadStatus);
                status.Print(0);
            }
            if (result)
            {
                ORVNXObject* known =
                    ORVNXObjectManager::GetInstance().Get(result->Tag(), ORV_NXOBJECT_CLASSID_NXPART, 0);
                if (known && known != this && known->GetHandle(1) == result)
                {
                    ORVNXSysUtils_LogTrace(context,
                                           ">" + path + "< is the managed part >" + known->CharacteristicName() + "<");
                    m_pSameFileWrapper = static_cast<ORVNXPart*>(known);
                    return result;
                }
                SetHandle(result);
            }
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    if (dumpLoaded)
    {
        if (GetHandle(1))
        {
            ORVNXSysUtils_LogInfoAlways(std::string("Loaded parts when almost leaving ") + context);
            ORVNXSession::DumpLoadedParts(0);
        }
        ORVNXSysUtils_LogInfoAlways(std::string("Loaded parts when leaving ") + context);
        ORVNXSession::DumpLoadedParts(0);
    }
    if (HasSwitch("DumpReferenceSets") && GetHandle(1))
        DumpReferenceSets(0);
    return GetHandle(1) ? result : nullptr;
}

void* ORVNXPart::ReOpenInternal(const char* path, const char* note, int create, int transient, const char* templateFile,
                                ORV_NXPART_TYPE knownType)
{
    const bool locking =
        (ORVNXOptionManager::GetInstance().QuorelPrtUpdateLocking() == "Smart" && knownType == ORV_NXPART_TYPE_PART) ||
        HasSwitch("EnforceUpdateLocking");
    const bool lockingWanted = locking && !HasSwitch("DisableUpdateLocking");
    if (lockingWanted)
        ORVNXLoadOptions::SetUpdateLock(true);
    bool acceptAll = false;
    if (!lockingWanted || HasSwitch("EnforceUpdateFailOptionAcceptAll"))
        acceptAll = ORVNXLoadOptions::SetUpdateFailOptionAcceptAll() != 0;
    if (lockingWanted)
        ORVNXSysUtils_LogInfoAlways("Retry load with 'TEMPORARY UPDATE LOCKING'");
    if (acceptAll)
        ORVNXSysUtils_LogInfoAlways("Retry load with 'UPDATE_ACCEPT_ALL'");
    void* result = nullptr;
    if (lockingWanted || acceptAll)
        result = OpenInternal(path, note, create, transient, templateFile, knownType);
    else
        ORVNXSysUtils_LogWarning("No load retry due to option setting(s) !");
    ORVNXLoadOptions::ResetUpdateFailOption();
    if (lockingWanted)
        ORVNXLoadOptions::SetUpdateLock(false);
    ORVNXPart* marked = m_pSameFileWrapper ? m_pSameFileWrapper : this;
    if (result && lockingWanted)
        marked->SetMarker(PART_WAS_RELOADED_WITH_UPDATE_LOCKING);
    if (result && acceptAll)
        marked->SetMarker(PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL);
    return result;
}

void ORVNXPart::InitOpenPart(ORV_CLASSIFY_VALIDATE_MODE mode)
{
    ClassifyOrValidate(mode, static_cast<ORV_NXPART_INVDATA_REFRESH_MODE>(1));
    IsFamilyPart();
    IsExactMirrorPart();
    SetIsJTWrapper();
    if (m_jtWrapperType == ORV_JT_WRAPPER_TYPE_WRAPPER)
    {
        const std::string savePath = GetSaveFullPath();
        if (ORVNXSysUtils_FileExists(savePath))
        {
            const std::string name = ORVNXSysUtils_GetFileName(savePath);
            if (ORVNXObjectManager::GetInstance().IsPermitted(ORV_NX_PERMISSION_FOR_WRAPPERS))
                ORVNXSysUtils_LogWarning("Found an existing wrapper file >" + name + "<");
            else
                ORVNXSysUtils_Abort(
                    "Found an existing wrapper file >" + name + "<, this is disallowed and will not be handled", 271);
        }
    }
    const int transience = GetTransience();
    if (transience == 0 && m_jtWrapperType == ORV_JT_WRAPPER_TYPE_JT)
        SetTargetTransience(1);
    else if (transience != 0 && m_jtWrapperType != ORV_JT_WRAPPER_TYPE_JT)
        SetTargetTransience(0);
    if (ORVNXObjectManager::GetInstance().GetEnforceFullLoad(GetBestType()) || HasSwitch("EnforceFullLoad"))
        SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL);
}

void ORVNXPart::SetIsJTWrapper()
{
    if (m_jtWrapperType != -1)
        return;
    m_jtWrapperType = ORV_JT_WRAPPER_TYPE_NONE;
    const std::string path = GetTrueFullPath();
    if (ORVNXSysUtils_EndsWith(path, ".jt"))
    {
        const ORV_JT_WRAPPER_TYPE mode = ORVNXObjectManager::GetInstance().GetJtInstantiation();
        if (mode == ORV_JT_WRAPPER_TYPE_WRAPPER)
        {
            m_jtWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
            SetIsNewDoc();
        }
        else if (mode == ORV_JT_WRAPPER_TYPE_JT)
        {
            m_jtWrapperType = ORV_JT_WRAPPER_TYPE_JT;
        }
        else
        {
            ORVNXSysUtils_Abort(
                PartInternalError("ORVNXPart::SetIsJTWrapper", __LINE__, __FILE__, "SetJtInstantiation was not called"),
                210);
        }
    }
    if (ORVNXSysUtils_EndsWith(path, "_jt.prt"))
        m_jtWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
    if (GetBestType() == ORV_NXPART_TYPE_JTPRT && ORVNXSysUtils_EndsWith(path, ".prt"))
        m_jtWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
}

void ORVNXPart::SetIsFamilyPart()
{
    m_isFamilyPart = 0;
    logical isFamily = 0;
    const int rc = UF_PART_is_family_instance(GetTag(), &isFamily);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_is_family_instance(GetTag(), &isFamily)", rc);
    if (isFamily)
    {
        ORVNXSysUtils_LogInfo(">" + ShortCharacteristicName() + "< is an 'NX family part'");
        m_isFamilyPart = 1;
        ORVNXSysUtils_ReportStats(GetFullPath(), 73);
    }
}

void ORVNXPart::SetIsExactMirrorPart()
{
    m_isExactMirrorPart = 0;
    // Asked of every part, nearly all without the attribute: no unset marker is made.
    std::string value;
    if (ReadAttribute("MirrorPartType", value) && value == "ExactMirror")
    {
        ORVNXSysUtils_LogInfo(">" + ShortCharacteristicName() +
                              "< is an 'exact mirror part' (Attribute MirrorPartType is set to >ExactMirror<");
        m_isExactMirrorPart = 1;
    }
}

int ORVNXPart::IsNewDoc()
{
    return m_isNewDoc;
}

void ORVNXPart::SetIsNewDoc()
{
    m_isNewDoc = 1;
}

// ============================================================ saving

namespace
{
bool Marked(ORVNXObject* object, ORV_NXOBJECT_MARKER marker)
{
    return object->IsMarked(marker, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
}
} // namespace

std::string ORVNXPart::FormattedSize(const std::string& path)
{
    return GroupedSize(ORVNXSysUtils_GetFileSize(path));
}

int ORVNXPart::Save()
{
    const char* const context = "ORVNXPart::Save";
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            return 210;
        if (!GetHandle(1))
        {
            ORVNXSysUtils_LogError(std::string(context) + " : handle == NULL");
            return 210;
        }
    }
    if (Marked(this, WAS_NOT_SAVED))
        return 0;
    if (Marked(this, MUST_NOT_BE_SAVED))
    {
        ORVNXSysUtils_LogWarning("Do not save >" + Name() + "< due to 'markup' " +
                                 GetMarkerAsString(MUST_NOT_BE_SAVED));
        return 0;
    }
    if (Marked(this, WAS_SAVED))
    {
        ORVNXSysUtils_LogTrace(context, ">" + Name() + "< was already saved");
        if (!Marked(this, PART_IS_DIRTY))
            return 0;
        ORVNXSysUtils_LogTrace(context, "...but is dirty again, save it again");
    }
    if (IsJTWrapper() == ORV_JT_WRAPPER_TYPE_JT)
    {
        ORVNXSysUtils_LogInfoAlways("Do not save unwrapped JT        : " + Name());
        SetMarker(WAS_NOT_SAVED);
        return 0;
    }
    if (HasSwitch("DumpDrawingViews"))
        DumpDrawingData(0);
    if (HasSwitch("DumpMotionData"))
        DumpMotionData(0);
    const bool transienceChanged = GetTransience() != m_targetTransience;
    if (transienceChanged)
    {
        ORVNXSysUtils_LogInfoAlways("Current transience != target transience (" +
                                    ORVNXSysUtils_IntToString(m_targetTransience) + ")");
        SetTransience(m_targetTransience);
    }
    if (!HasSwitch("DoSaveGeoParts") && IsPart() && !Marked(this, PART_IS_DIRTY) && !Marked(this, OBJECT_IS_DIRTY))
    {
        ORVNXSysUtils_LogInfoAlways("Do not save unchanged geo part  : " + Name());
        SetMarker(WAS_NOT_SAVED);
        return 0;
    }
    if (GetTransience() != 0)
    {
        ORVNXSysUtils_LogInfoAlways("Do not save transient part      : " + Name());
        SetMarker(WAS_NOT_SAVED);
        return 0;
    }
    if (IsExactMirrorPart())
    {
        if (HasSwitch("DontSaveMirrorParts"))
        {
            ORVNXSysUtils_LogWarning(">" + ShortCharacteristicName() +
                                     "< is an 'exact mirror part', which cannot be saved");
            SetMarker(WAS_NOT_SAVED);
            return 0;
        }
        ORVNXSysUtils_LogWarning(">" + ShortCharacteristicName() +
                                 "< is an 'exact mirror part', save may fail (#57037)");
    }
    if (Marked(this, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL) && IsPart())
    {
        const std::string prefix =
            ">" + ShortCharacteristicName() + "< is a geo part, which could only be loaded with 'UPDATE_ACCEPT_ALL'.";
        if (!HasSwitch("DoSaveReloadedParts"))
        {
            ORVNXSysUtils_LogError(prefix, "Do not save it to avoid wrongly updated geometry. Meta data for this file "
                                           "will not be up-to-date!");
            SetMarker(WAS_NOT_SAVED);
            return 0;
        }
        ORVNXSysUtils_LogError(prefix + " Geometry may be in a bad update status.");
    }
    if (GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
    {
        ORVNXSysUtils_LogError("Cannot save >" + Name() + "< unless it is loaded completely");
        // Without a marker the caller, who judges saves by markers only, would see "never saved".
        SetMarker(COULD_NOT_BE_SAVED);
        return 210;
    }
    if (HasSwitch("SetDisplayBeforeSave"))
        SetDisplay();
    if (HasSwitch("SetWorkBeforeSave"))
        SetWork();
    if (IsFamilyPart())
    {
        ORVNXSysUtils_LogWarning(">" + ShortCharacteristicName() +
                                     "< is an 'NX family part', which needs to be 'SavedAs()'",
                                 "Note that the part will no longer be an 'NX family part' afterwards");
        return SaveFamilyPart();
    }

    const std::string savePath = GetSaveFullPath();
    const std::string saveName = OrvGetSaveFileName();
    NXOpen::BasePart* part = AsPart(GetHandle(0));
    std::string sizeText = " [NEW DOC]";
    std::string formerSize;
    std::string formerContent;
    bool formerReadable = false;
    if (!IsNewDoc() && ORVNXSysUtils_FileExists(savePath))
    {
        formerSize = FormattedSize(savePath);
        formerReadable = ReadContent(savePath, formerContent);
        sizeText = " [formerly " + formerSize + " bytes]";
    }
    const bool locked = HasSwitch("UpdateLockingForSave");
    if (locked)
        ORVNXLoadOptions::SetUpdateLock(true);
    const std::string startText = "saving the document    : " + ORVNXSysUtils_PadString(saveName, 30, 0, " ");
    ORVNXSysUtils_LogInfoAlways("Start    " + startText + sizeText);

    m_saveFailed = 0;
    if (HasSwitch("SaveViaUFAPI"))
    {
        SetWork();
        const int rc = UF_PART_save_work_only();
        ORVNXSysUtils_FilesChanged();
        if (rc != 0)
        {
            ORVNX_UF_REPORT("UF_PART_save_work_only()", rc);
            // The old file would pass the file check below: the failure must not read as a save.
            HandleSaveFailure();
        }
    }
    else
    {
        try
        {
            std::unique_ptr<NXOpen::PartSaveStatus> nxStatus(
                part->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
            ORVNXSysUtils_FilesChanged();
            ORVNXPartSaveStatus status(nxStatus.get());
            if (status.TestSaveFailure(this) == 1)
            {
                status.Print(0);
                HandleSaveFailure();
            }
        }
        catch (const NXOpen::NXException& e)
        {
            ORVNXSysUtils_FilesChanged();
            ORVNXException::HandleException(e, 0);
            HandleSaveFailure();
        }
    }

    std::string newSize;
    if (ORVNXSysUtils_FileExists(savePath))
    {
        newSize = FormattedSize(savePath);
        ORVNXSysUtils_LogInfoAlways("Finished " + startText + " [now      " + newSize + " bytes]");
    }
    else if (!m_saveFailed)
    {
        ORVNXSysUtils_Abort("Failure saving >" + savePath + "<, file does not exist after Save()", 240);
    }
    if (!m_saveFailed)
    {
        std::string newContent;
        if (formerSize.empty() || formerSize != newSize || ReadContent(savePath, newContent) != formerReadable ||
            newContent != formerContent)
            SetMarker(FILE_CHANGED_BY_SAVE);
        else
            ORVNXSysUtils_LogInfoAlways(
                "File size >" + ORVNXSysUtils_GroupDigits(std::to_string(ORVNXSysUtils_GetFileSize(savePath)), ".", 3) +
                "< of >" + saveName + "< did not change after Save()");
        SetFinalSaveMarkers();
        RecordSavedFile(savePath, formerSize.empty());
    }
    if (locked)
        ORVNXLoadOptions::SetUpdateLock(false);
    return 0;
}

int ORVNXPart::SaveFamilyPart()
{
    const std::string fileName = GetFileName();
    const std::string tmpName = fileName + kFamilyTmpSuffix;
    const std::string fullPath = GetFullPath();
    const int result = SaveAs(tmpName);
    if (result == 0 && !m_saveFailed)
    {
        ORVNXSysUtils_LogTrace("ORVNXPart::SaveFamilyPart", "Moving SaveAs-result to the target name " + fileName);
        const std::string saved = ORVNXSysUtils_GetUniquePathInDir(ORVNXSysUtils_GetDirectory(fullPath), tmpName);
        ORVNXSysUtils_ORVMoveFile(saved, fullPath);
        if (!ORVNXSysUtils_FileExists(saved))
        {
            ForgetSavedFile(saved);
            RecordSavedFile(fullPath, false);
        }
    }
    // NX now holds the part under the temporary name: forget everything about it and open it afresh.
    void* oldHandle = GetHandle(1);
    ORVNXObjectManager::GetInstance().Remove(this);
    if (oldHandle)
        State().truePathCache.erase(oldHandle);
    InitNonOpenPart();
    void* reopened = OpenInternal(fullPath, std::string(), 0, 0, std::string(), ORV_NXPART_TYPE_UNDEFINED);
    if (!reopened && m_pSameFileWrapper)
        m_pSameFileWrapper = nullptr;
    if (GetHandle(1) && IsFamilyPart())
        ORVNXSysUtils_LogError(GetFileName() + " is still a family part...");
    return result;
}

int ORVNXPart::SaveAs(const std::string& newFileName)
{
    const std::string fileName = GetFileName();
    if (newFileName == fileName)
    {
        ORVNXSysUtils_Abort("SaveAs with identical names is NYI", 210);
        return 210;
    }
    // Only the file name changes, and the part stays in its folder: a name with
    // a directory part or ".." would write elsewhere.
    if (newFileName.empty() || newFileName == "." || newFileName == ".." ||
        ORVNXSysUtils_HasPathSeparator(newFileName) != 0)
    {
        ORVNXSysUtils_Abort("SaveAs needs a file name without directory, not >" + newFileName + "<", 210);
        return 210;
    }
    const std::string target = ORVNXSysUtils_GetUniquePathInDir(ORVNXSysUtils_GetDirectory(GetFullPath()), newFileName);
    const bool targetExisted = ORVNXSysUtils_FileExists(target) != 0;
    if (targetExisted)
    {
        ORVNXSysUtils_LogError("SaveAs will overwrite the existing >" + target + "<");
        ORVNXSysUtils_ORVRemoveFile(target);
    }
    if (GetTransience() != 0)
    {
        ORVNXSysUtils_Abort(">" + ShortCharacteristicName() + "< is transient, 'SaveAs()' will not work", 210);
        return 210;
    }
    std::string sizeText = " [NEW DOC]";
    if (!IsNewDoc() && ORVNXSysUtils_FileExists(GetFullPath()))
        sizeText = " [formerly " + FormattedSize(GetFullPath()) + " bytes]";
    const std::string startText =
        "saving the document    : " + ORVNXSysUtils_PadString(fileName, 30, 0, " ") + " as " + newFileName;
    ORVNXSysUtils_LogInfoAlways("Start    " + startText + sizeText);
    m_saveFailed = 0;
    try
    {
        std::unique_ptr<NXOpen::PartSaveStatus> nxStatus(AsPart(GetHandle(0))->SaveAs(target));
        ORVNXSysUtils_FilesChanged();
        ORVNXPartSaveStatus status(nxStatus.get());
        if (status.TestSaveFailure(this) == 1)
        {
            status.Print(0);
            HandleSaveFailure();
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_FilesChanged();
        ORVNXException::HandleException(e, 0);
        HandleSaveFailure();
    }
    if (ORVNXSysUtils_FileExists(target))
    {
        ORVNXSysUtils_LogInfoAlways("Finished " + startText + " [now      " + FormattedSize(target) + " bytes]");
    }
    else if (!m_saveFailed)
    {
        ORVNXSysUtils_Abort("Failure saving >" + target + "<, file does not exist after SaveAs()", 240);
        return 240;
    }
    if (!m_saveFailed)
    {
        SetFinalSaveMarkers();
        RecordSavedFile(target, !targetExisted);
    }
    return 0;
}

int ORVNXPart::IsDueForSave()
{
    // Save()'s own decisions, in its order, up to the write itself.
    if (m_checkForRemoved && (WasRemoved() || !GetHandle(1)))
        return 0;
    if (Marked(this, WAS_NOT_SAVED) || Marked(this, MUST_NOT_BE_SAVED))
        return 0;
    if (Marked(this, WAS_SAVED) && !Marked(this, PART_IS_DIRTY))
        return 0;
    if (IsJTWrapper() == ORV_JT_WRAPPER_TYPE_JT)
        return 0;
    if (!HasSwitch("DoSaveGeoParts") && IsPart() && !Marked(this, PART_IS_DIRTY) && !Marked(this, OBJECT_IS_DIRTY))
        return 0;
    if (GetTransience() != 0)
        return 0;
    if (IsExactMirrorPart() && HasSwitch("DontSaveMirrorParts"))
        return 0;
    if (Marked(this, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL) && IsPart() && !HasSwitch("DoSaveReloadedParts"))
        return 0;
    return GetLoadStatus() == ORV_NXPART_LOAD_STATUS_FULL ? 1 : 0;
}

int ORVNXPart::CanWriteSaveFile(std::string& reason)
{
    // A family part is written under a second name and moved onto its own.
    return ORVNXSysUtils_CanReplaceFile(IsFamilyPart() ? GetFullPath() : GetSaveFullPath(), reason);
}

const std::vector<ORVNXPart::SavedFile>& ORVNXPart::GetSavedFiles()
{
    return State().savedFiles;
}

void ORVNXPart::RecordSavedFile(const std::string& path, bool created)
{
    Statics& state = State();
    if (state.savedFileSet.insert(path).second)
        state.savedFiles.push_back(SavedFile{path, created});
}

void ORVNXPart::ForgetSavedFile(const std::string& path)
{
    Statics& state = State();
    if (state.savedFileSet.erase(path) != 0)
        std::erase_if(state.savedFiles, [&path](const SavedFile& file) { return file.path == path; });
}

void ORVNXPart::HandleSaveFailure()
{
    SetMarker(COULD_NOT_BE_SAVED);
    m_saveFailed = 1;
    if (m_saveFailureTolerated)
        ORVNXSysUtils_LogWarning("Failed to save >" + GetFullPath() +
                                 "< but this is tolerated as per option switches!");
    else
        ORVNXSysUtils_Abort("Failed to save >" + GetFullPath() + "<. " + ORVNXError::GetLastNXErrorMessage(), 240);
}

void ORVNXPart::SetSaveFailureToleration()
{
    m_saveFailureTolerated = 1;
}

void ORVNXPart::SetFinalSaveMarkers()
{
    SetMarker(WAS_SAVED);
    UnsetMarker(WAS_NOT_SAVED);
    UnsetMarker(PART_IS_DIRTY);
}

// ============================================================ display, work, transience, closing

int ORVNXPart::SetDisplay()
{
    const std::string name = ShortCharacteristicName();
    if (HasSwitch("OmitSetDisplay"))
    {
        ORVNXSysUtils_LogWarning("Omit to set >" + name + "< to display part as per test switch");
        return 0;
    }
    const bool dumpLoaded = HasSwitch("DumpLoadedParts");
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways("Loaded parts before SetDisplay for >" + name + "<");
        ORVNXSession::DumpLoadedParts(0);
    }
    int result = 0;
    NXOpen::PartCollection* parts = ORVNXObjectManager::GetInstance().GetSession() ? NXParts() : nullptr;
    if (!parts)
    {
        ORVNXSysUtils_LogError("Cannot set >" + name + "< to display part, no session");
        result = 1;
    }
    else
    {
        try
        {
            NXOpen::PartLoadStatus* loadStatus = nullptr;
            const int status = parts->SetDisplay(AsPart(GetHandle(0)), true, true, &loadStatus);
            std::unique_ptr<NXOpen::PartLoadStatus> ownedStatus(loadStatus);
            if (status != 0)
            {
                if (loadStatus)
                    ORVNXPartLoadStatus(loadStatus).Print(0);
                ORVNXSysUtils_LogWarning("Cannot set >" + name + "< to display part, status = >" +
                                         ORVNXSysUtils_IntToString(status) + "< = >" + SdpsStatusAsString(status) +
                                         "<");
                result = 1;
            }
        }
        catch (const NXOpen::NXException& e)
        {
            ORVNXException::HandleException(e, 0);
            result = 1;
        }
    }
    if (result == 0)
        ORVNXSysUtils_LogTrace("ORVNXPart::SetDisplay", "Successfully set >" + name + "< to display part");
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways("Loaded parts after  SetDisplay for >" + name + "<");
        ORVNXSession::DumpLoadedParts(0);
    }
    return result;
}

int ORVNXPart::SetWork()
{
    const std::string name = ShortCharacteristicName();
    if (HasSwitch("OmitSetWork"))
    {
        ORVNXSysUtils_LogWarning("Omit to set >" + name + "< to work part as per test switch");
        return 0;
    }
    NXOpen::PartCollection* parts = ORVNXObjectManager::GetInstance().GetSession() ? NXParts() : nullptr;
    if (!parts)
    {
        ORVNXSysUtils_LogError("Cannot set >" + name + "< to work part, no session");
        return 1;
    }
    // The NX root component is all NX needs; no component wrapper is made for it.
    void* root = GetRootComponentHandle();
    if (!root)
    {
        ORVNXSysUtils_LogWarning("ORVNXPart::SetWork - No root component, cannot set >" + name +
                                 "< to work part. This is legal for standalone ASM prts.");
        return 0;
    }
    int result = 0;
    try
    {
        NXOpen::PartLoadStatus* loadStatus = nullptr;
        parts->SetWorkComponent(static_cast<NXOpen::Assemblies::Component*>(root), &loadStatus);
        std::unique_ptr<NXOpen::PartLoadStatus> ownedStatus(loadStatus);
        if (loadStatus && loadStatus->NumberUnloadedParts() > 0)
        {
            ORVNXSysUtils_LogWarning("Probably could set >" + name + "< to work part, see load stats dump below");
            result = 1;
            ORVNXPartLoadStatus(loadStatus).Print(0);
            ORVNXSession::Dump(1, 1, 0);
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        result = 1;
    }
    if (result == 0)
        ORVNXSysUtils_LogInfo("Successfully set >" + name + "< to work part");
    return result;
}

void ORVNXPart::SetTargetTransience(int target)
{
    ORVNXSysUtils_LogInfo("Set target transience = >" + ORVNXSysUtils_IntToString(target) + "< on >" +
                          ShortCharacteristicName() + "<");
    m_targetTransience = target;
    if (target != GetTransience())
        SetMarker(target != 0 ? PERSISTENT_TO_TRANSIENT : TRANSIENT_TO_PERSISTENT);
}

int ORVNXPart::SetTransience(int transience)
{
    const ORV_NXPART_TYPE type = GetBestType();
    const int permission = ORVNXObjectManager::GetInstance().GetTransienceSwitchPermission(type);
    if (transience == 0 && (permission == 0 || permission == 3))
    {
        ORVNXSysUtils_LogWarning("It is not allowed to switch parts of type >" +
                                 ORVNXPartClassificator::GetPartTypeAsString(type) +
                                 "< from transient to persistent (" + ORVNXSysUtils_IntToString(permission) + ")");
        return 1;
    }
    if (transience == 1 && (permission == 0 || permission == 2))
    {
        ORVNXSysUtils_LogWarning("It is not allowed to switch parts of type >" +
                                 ORVNXPartClassificator::GetPartTypeAsString(type) +
                                 "< from persistent to transient (" + ORVNXSysUtils_IntToString(permission) + ")");
        return 1;
    }
    if (!ORVNXSession::MultiCADIsEnabled())
    {
        ORVNXSysUtils_LogError("Cannot alter transience unless Multi-CAD is enabled");
        return 1;
    }
    ORVNXSysUtils_Abort(PartInternalError("ORVNXPart::SetTransience", __LINE__, __FILE__, "is not impl."), 210);
    return 1;
}

// Every part this system opens is persistent.
int ORVNXPart::GetTransience()
{
    return 0;
}

// No persistence flag is kept: parts are always persistent.
void ORVNXPart::SetPersistenceFlag() {}

int ORVNXPart::GetPersistenceFlag()
{
    return 0;
}

int ORVNXPart::Close()
{
    const std::string name = ShortCharacteristicName();
    if (Marked(this, WAS_CLOSED))
    {
        ORVNXSysUtils_LogTrace("", "Already closed : >" + name + "<");
        return 0;
    }
    void* handle = GetHandle(1);
    if (handle)
    {
        ORVNXSysUtils_LogTrace("", "Closing >" + name + "<");
        AsPart(handle)->Close(NXOpen::BasePart::CloseWholeTreeFalse, NXOpen::BasePart::CloseModifiedUseResponses,
                              nullptr);
        // NX may hand the same address to another part later: the cached path must not outlive this one.
        State().truePathCache.erase(handle);
        SetMarker(WAS_CLOSED);
        // The registry no longer owns the wrapper; keep it alive for the callers that hold it.
        State().retiredParts.push_back(this);
    }
    return 0;
}

void* ORVNXPart::GetRootComponentHandle()
{
    if (m_pRootComponentHandle)
        return m_pRootComponentHandle;
    if (GetLoadStatus() == ORV_NXPART_LOAD_STATUS_FULL)
    {
        auto* assembly = static_cast<NXOpen::Assemblies::ComponentAssembly*>(GetComponentAssemblyHandle());
        return assembly ? assembly->RootComponent() : nullptr;
    }
    ORVNXSysUtils_LogTrace("", "Cannot get root component of part >" + ShortCharacteristicName() +
                                   "< which is not fully loaded, loadstat = " + GetLoadStatusAsString());
    return nullptr;
}

// ============================================================ children, assembly, reference sets, patterns

ORVNXComponent* ORVNXPart::GetRootComponent()
{
    if (PartGuardFails("ORVNXPart::GetRootComponent"))
        return nullptr;
    void* root = GetRootComponentHandle();
    if (root)
        return dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
    // Most parts have no components: the line is made only where it is written.
    const std::string name = ShortCharacteristicName();
    if (ORVNXSysUtils_GetLogLevel() > 4)
        ORVNXSysUtils_LogTrace("ORVNXPart::GetRootComponent", "Cannot retrieve root component from >" + name + "<");
    return nullptr;
}

ORVNXComponentAssembly* ORVNXPart::GetComponentAssembly()
{
    if (PartGuardFails("ORVNXPart::GetComponentAssembly"))
        return nullptr;
    void* handle = GetComponentAssemblyHandle();
    auto* assembly =
        handle ? dynamic_cast<ORVNXComponentAssembly*>(ComponentWrapper(handle, ORV_NXOBJECT_CLASSID_NXCOMPASSY))
               : nullptr;
    if (assembly)
    {
        assembly->SetName("ComponentAssembly of " + ShortCharacteristicName());
        return assembly;
    }
    if (handle)
        return nullptr;
    ORVNXSysUtils_LogError("Cannot retrieve component assembly from >" + Name() + "<");
    return nullptr;
}

void* ORVNXPart::GetComponentAssemblyHandle()
{
    if (PartGuardFails("ORVNXPart::GetComponentAssemblyHandle"))
        return nullptr;
    void* handle = GetHandle(1);
    return handle ? AsPart(handle)->ComponentAssembly() : nullptr;
}

void ORVNXPart::ResetRootComponentHandle()
{
    m_pRootComponentHandle = nullptr;
}

ORVNXObject* ORVNXPart::GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType)
{
    ORVNXComponent* root = GetRootComponent();
    return root ? root->GetDirectChild(index, childType) : nullptr;
}

int ORVNXPart::GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE childType)
{
    ORVNXComponent* root = GetRootComponent();
    return root ? root->GetNumDirectChildren(childType) : 0;
}

ORVNXObjectList* ORVNXPart::GetDirectChildren(ORV_NXOBJECT_CHILDTYPE childType)
{
    const char* const context = "ORVNXPart::GetDirectChildren";
    if (PartGuardFails(context))
        return nullptr;
    ORVNXComponent* root = GetRootComponent();
    if (!root)
        return nullptr;
    if (!IsProduct() && !IsDrawing() && !IsPart())
    {
        ORVNXSysUtils_LogInfo(std::string(context) + " only works for products/drawings/geo-parts");
        return nullptr;
    }
    ORVNXObjectList* result = nullptr;
    ORVNXComponentList* children = root->GetDirectChildren();
    const int count = children ? children->mCount : 0;
    const std::string ownName = CharacteristicName();
    for (int i = 0; i < count; ++i)
    {
        ORVNXComponent* occurrence = children->mOccurrences[i];
        ORVNXObject* entry = nullptr;
        switch (childType)
        {
        case ORV_NXOBJECT_CHILDTYPE_NXPART:
        {
            entry = occurrence ? occurrence->GetPrototype() : nullptr;
            if (!entry)
            {
                ORVNXSysUtils_LogTrace(context, "Owner part for child component >" +
                                                    (occurrence ? occurrence->CharacteristicName() : std::string()) +
                                                    " < == NULL");
                continue;
            }
            const std::string childName = entry->CharacteristicName();
            if (childName == ownName)
            {
                ORVNXSysUtils_LogError("NOT adding 'in-place' child >" + childName +
                                       " < to the list of instance children");
                continue;
            }
            ORVNXSysUtils_LogTrace(context, "Adding >" + childName + " < to the list of instance children");
            break;
        }
        case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST: entry = children->mInstances[i]; break;
        case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL: entry = occurrence; break;
        default:
            ORVNXSysUtils_LogError(std::string(context) + " childType " + GetChildTypeAsString(childType) +
                                   " is not supported");
            continue;
        }
        if (!result)
            result = new ORVNXObjectList();
        result->Add(entry);
    }
    ORVNXComponent::TidyChildrenList(children);
    if (result && result->Size() > 0 && IsPart())
        ORVNXSysUtils_LogWarning(ownName + " is classified as a GEO-PRT, but shows " + std::to_string(result->Size()) +
                                 " child(ren) - this may be okay for non-geometric components");
    return result;
}

int ORVNXPart::HasDirectPartChildOfType(ORV_NXPART_TYPE partType)
{
    ORVNXObjectList* children = GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART);
    if (!children)
        return 0;
    int count = 0;
    for (std::uint64_t i = 0; i < children->Size(); ++i)
    {
        ORVNXObject* child = children->Get(i);
        if (child && child->GetClassId() == ORV_NXOBJECT_CLASSID_NXPART &&
            static_cast<ORVNXPart*>(child)->GetBestType() == partType)
            ++count;
    }
    ORVNXObjectList::Tidy(children);
    return count;
}

ORVNXObjectList& ORVNXPart::GetReferencingComponents()
{
    // Collected anew on every call: components wrapped after an earlier call must count too.
    m_referencingComponentsCollected = 1;
    m_referencingComponents.Clear();
    const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    if (!hooks.isOccurrence || !hooks.getPrototype)
        return m_referencingComponents;
    const int tag = GetTag();
    // The index keeps the registry's order; only a sorted registry (at home)
    // and a part without tag take the full walk.
    const bool sorted = ORVNXSysUtils_GetImAtHome() && !ORVNXSysUtils_HasTestSwitch("DontSortObjectLists");
    if (!sorted && tag != -1)
    {
        const ORVNXObjectList found = ORVNXObjectManager::GetInstance().GetOccurrencesOfPrototype(tag);
        for (std::uint64_t i = 0; i < found.Size(); ++i)
            m_referencingComponents.Add(found.Get(i));
        return m_referencingComponents;
    }
    ORVNXObjectList components =
        ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXCOMPONENT, static_cast<ORV_NXOBJECT_MARKER>(0),
                                              ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < components.Size(); ++i)
    {
        ORVNXObject* component = components.Get(i);
        if (!component || !hooks.isOccurrence(component))
            continue;
        ORVNXObject* prototype = hooks.getPrototype(component);
        if (prototype && prototype->GetTag() == tag)
            m_referencingComponents.Add(component);
    }
    return m_referencingComponents;
}

void ORVNXPart::DumpReferenceSets(int indent)
{
    if (PartGuardFails("ORVNXPart::DumpReferenceSets"))
        return;
    const std::vector<NXOpen::NXString> sets = AsPart(GetHandle(0))->GetAllReferenceSets();
    for (std::size_t i = 0; i < sets.size(); ++i)
    {
        if (!sets[i].GetText())
            continue;
        ORVNXSysUtils_LogInfoAlways(PartBlanks(indent) + "RefSet #" + std::to_string(i) + " = >" + sets[i].str() + "<");
    }
}

int ORVNXPart::HasReferenceSets()
{
    return HasReferenceSet("");
}

int ORVNXPart::HasReferenceSet(const char* name)
{
    if (PartGuardFails("ORVNXPart::HasReferenceSet"))
        return 0;
    const std::string wanted = name ? name : "";
    int count = 0;
    for (const NXOpen::NXString& set : AsPart(GetHandle(0))->GetAllReferenceSets())
    {
        if (!set.GetText())
            continue;
        ORVNXSysUtils_LogTrace("ORVNXPart::HasReferenceSet", "RefSet = >" + set.str() + "<");
        if (wanted.empty() || wanted == set.str())
            ++count;
    }
    return count;
}

int ORVNXPart::HasComponentPatterns()
{
    int count = 0;
    tag_t* arrays = nullptr;
    const int rc = UF_ASSEM_ask_arrays_in_part(GetTag(), &count, &arrays);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_ASSEM_ask_arrays_in_part(GetTag(), &num_arrays, &array_tags)", rc);
        count = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        char name[UF_OBJ_NAME_BUFSIZE] = "";
        UF_OBJ_ask_name(arrays[i], name);
        ORVNXSysUtils_LogTrace("", "Part >" + ShortCharacteristicName() + "< has the component array/pattern >" +
                                       std::to_string(arrays[i]) + "< = >" + name + "<");
    }
    UF_free(arrays);
    return count;
}

int ORVNXPart::DeleteComponentPatterns()
{
    int count = 0;
    tag_t* arrays = nullptr;
    int rc = UF_ASSEM_ask_arrays_in_part(GetTag(), &count, &arrays);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_ASSEM_ask_arrays_in_part(GetTag(), &num_arrays, &array_tags)", rc);
        count = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        char name[UF_OBJ_NAME_BUFSIZE] = "";
        UF_OBJ_ask_name(arrays[i], name);
        ORVNXSysUtils_LogWarning("For Part >" + ShortCharacteristicName() + "<, delete the component array/pattern >" +
                                 std::to_string(arrays[i]) + "< = >" + name + "<");
        rc = UF_ASSEM_delete_array(arrays[i], 0);
        if (rc != 0)
            ORVNX_UF_REPORT("UF_ASSEM_delete_array(array_tags[ii], FALSE )", rc);
    }
    UF_free(arrays);
    int left = 0;
    tag_t* remaining = nullptr;
    rc = UF_ASSEM_ask_arrays_in_part(GetTag(), &left, &remaining);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_ASSEM_ask_arrays_in_part(GetTag(), &num_arrays_new, &array_tags_new)", rc);
        left = 0;
    }
    UF_free(remaining);
    if (left > 0)
        ORVNXSysUtils_LogWarning("For Part >" + ShortCharacteristicName() +
                                 "<, not all component arrays/patterns could be deleted, >" + std::to_string(left) +
                                 "< are left");
    return 0;
}

// ============================================================ part content

ORVNXObjectList* ORVNXPart::GetExpressions()
{
    const char* const context = "ORVNXPart::GetExpressions";
    if (ContentEntryCheckFails(context))
        return nullptr;
    // The wrappers of an earlier call are registered under their NX expression and stay
    // with the manager; they are read again instead of being wrapped a second time.
    std::map<void*, ORVNXExpression*> known;
    for (std::uint64_t i = 0; i < m_expressions.Size(); ++i)
        if (auto* expression = dynamic_cast<ORVNXExpression*>(m_expressions.Get(i)))
            known[expression->GetHandle(1)] = expression;
    m_expressions.Clear();
    void* handle = GetHandle(1);
    NXOpen::ExpressionCollection* collection = handle ? AsPart(handle)->Expressions() : nullptr;
    if (collection)
    {
        for (NXOpen::Expression* nxExpression : *collection)
        {
            const auto found = known.find(nxExpression);
            ORVNXExpression* expression =
                found != known.end() ? found->second : new ORVNXExpression(this, nxExpression);
            expression->ReadFromNX();
            m_expressions.Add(expression);
        }
    }
    // Asked twice for every part of a structure: the line is made only when it is written.
    if (ORVNXSysUtils_GetLogLevel() > 4)
        ORVNXSysUtils_LogTrace(context, "Found >" + std::to_string(m_expressions.Size()) + "< expression(s) for >" +
                                            ShortCharacteristicName() + "<");
    return &m_expressions;
}

int ORVNXPart::CanInternalizeExpressions()
{
    const char* const context = "ORVNXPart::CanInternalizeExpressions";
    const std::string text = "check the expressions within >" + Name() + "<";
    ORVNXSysUtils_LogTrace(context, "Start    to " + text);
    int result = 1;
    if (ORVNXObjectList* expressions = GetExpressions())
    {
        for (std::uint64_t i = 0; i < expressions->Size(); ++i)
        {
            auto* expression = static_cast<ORVNXExpression*>(expressions->Get(i));
            if (expression->GetStatus() == ORV_NX_EXPRESSION_VALUE_FAILED)
            {
                ORVNXSysUtils_LogError("Cannot read the value of expression >" + expression->GetName() + "< within >" +
                                       Name() + "<, this impedes a 'expression deactivation'");
                result = 0;
            }
        }
    }
    ORVNXSysUtils_LogTrace(context, "Finished to " + text + ", ret = " + std::to_string(result));
    return result;
}

int ORVNXPart::RunOnExpressions(const std::function<int(ORVNXExpression*)>& operation)
{
    // Both operations log the same wording.
    const std::string text = "internalize the expressions within >" + Name() + "< (if any)";
    ORVNXSysUtils_LogInfo("Start    to " + text);
    int result = 0;
    if (ORVNXObjectList* expressions = GetExpressions())
    {
        for (std::uint64_t i = 0; i < expressions->Size(); ++i)
        {
            const int one = operation(static_cast<ORVNXExpression*>(expressions->Get(i)));
            if (one == 4711)
                result = 4711;
            else if (one == -1 && result != 4711)
                result = -1;
        }
    }
    // A failure leaves the part unmarked even when other expressions changed.
    if (result == -1)
        SetMarker(PART_IS_DIRTY);
    ORVNXSysUtils_LogInfo("Finished to " + text + ", ret = " + std::to_string(result));
    return result;
}

int ORVNXPart::InternalizeExpressions(const char* envVarName)
{
    // The same default as the design-table lookup, so that no formula gets an empty variable name.
    const char* variable = envVarName ? envVarName : "VLM_DESIGNTABLE_DIR";
    return RunOnExpressions([variable](ORVNXExpression* expression) { return expression->Internalize(variable); });
}

int ORVNXPart::RerouteExpressions(const char* oldReference, const char* newReference)
{
    // An empty old reference would be found in every formula.
    if (!oldReference || !*oldReference || !newReference)
    {
        ORVNXSysUtils_LogError("Cannot reroute the expressions within >" + Name() + "<, old or new reference missing");
        return 0;
    }
    return RunOnExpressions([oldReference, newReference](ORVNXExpression* expression)
                            { return expression->Reroute(oldReference, newReference); });
}

void ORVNXPart::DumpExpressions(int /*indent*/)
{
    ORVNXObjectList* expressions = GetExpressions();
    const int count = expressions ? static_cast<int>(expressions->Size()) : 0;
    if (count == 0)
        return;
    ORVNXSysUtils_LogInfo("Expression: [Name][Formula][Value][Type][Comment]");
    for (int i = 0; i < count; ++i)
        static_cast<ORVNXExpression*>(expressions->Get(static_cast<std::uint64_t>(i)))
            ->OneLinerDump(ORVNXSysUtils_GetCounterString(i + 1, count) + " ", 0, 0, 0);
}

bool ORVNXPart::ContentEntryCheckFails(const char* method)
{
    if (!m_checkForRemoved)
        return false;
    if (WasRemoved())
        return true;
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return true;
    }
    return false;
}

ORVNXObjectList* ORVNXPart::GetConstraints(int refdCompTag, int onlyOwnConstraints)
{
    const char* const context = "ORVNXPart::GetConstraints";
    if (ContentEntryCheckFails(context))
        return nullptr;
    auto* result = new ORVNXObjectList();
    void* handle = GetHandle(1);
    if (!handle)
        return result;
    SetDisplay();
    NXOpen::Positioning::DisplayedConstraintCollection* displayed = AsPart(handle)->DisplayedConstraints();
    if (!displayed)
        return result;
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    try
    {
        for (NXOpen::Positioning::DisplayedConstraint* shown : *displayed)
        {
            if (!shown)
            {
                ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL DispCST ptr"));
                continue;
            }
            NXOpen::BasePart* ownerPart = shown->GetConstraintPart();
            if (!ownerPart)
            {
                ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL owner part ptr"));
                continue;
            }
            ORVNXObject& owner = manager.Get(ownerPart, ORV_NXOBJECT_CLASSID_NXPART);
            if (onlyOwnConstraints && owner.GetTag() != GetTag())
                continue;
            NXOpen::Positioning::Constraint* nxConstraint = shown->GetConstraint();
            if (!nxConstraint)
            {
                ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL CST ptr"));
                continue;
            }
            auto* constraint =
                dynamic_cast<ORVNXConstraint*>(&manager.Get(nxConstraint, ORV_NXOBJECT_CLASSID_NXCONSTRAINT));
            if (!constraint)
                continue;
            auto* ownerWrapper = dynamic_cast<ORVNXPart*>(&owner);
            constraint->SetOwner(ownerWrapper);
            constraint->SetName("CST within >" + owner.ShortCharacteristicName() + "<");
            constraint->ReadFromNX();
            if (refdCompTag == -1 || constraint->HasReferencedComponent(refdCompTag))
                result->Add(constraint);
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    if (result->Size() > 0)
    {
        std::string line = "Found >" + std::to_string(result->Size()) + "< constraint" +
                           (result->Size() == 1 ? "" : "s") + " for >" + ShortCharacteristicName() + "<";
        if (refdCompTag > -1)
            line += " and refdCompTag = " + std::to_string(refdCompTag);
        ORVNXSysUtils_LogInfo(line);
    }
    return result;
}

ORVNXObjectList* ORVNXPart::GetAnnotations()
{
    const char* const context = "ORVNXPart::GetAnnotations";
    if (ContentEntryCheckFails(context))
        return nullptr;
    auto* result = new ORVNXObjectList();
    void* handle = GetHandle(1);
    if (!handle)
        return result;
    SetDisplay();
    NXOpen::Annotations::PmiManager* pmiManager = AsPart(handle)->PmiManager();
    if (!pmiManager)
    {
        ORVNXSysUtils_LogTrace(context, "NULL PMI manager");
        return result;
    }
    NXOpen::Annotations::PmiCollection* pmis = pmiManager->Pmis();
    if (!pmis)
    {
        ORVNXSysUtils_LogTrace(context, "NULL PMI collection");
        return result;
    }
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (NXOpen::Annotations::Pmi* pmi : *pmis)
    {
        if (!pmi)
        {
            ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL PMI ptr"));
            continue;
        }
        auto* annotation = dynamic_cast<ORVNXAnnotation*>(&manager.Get(pmi, ORV_NXOBJECT_CLASSID_NXANNOTATION));
        if (!annotation)
            continue;
        annotation->SetOwner(this);
        annotation->SetName("CST within >" + ShortCharacteristicName() + "<");
        annotation->ReadFromNX();
        result->Add(annotation);
    }
    if (result->Size() > 0)
        ORVNXSysUtils_LogInfo("Found >" + std::to_string(result->Size()) + "< PMI" + (result->Size() == 1 ? "" : "s") +
                              " for >" + Name() + "<");
    return result;
}

void ORVNXPart::DumpConstraints(int /*indent*/)
{
    ORVNXObjectList* constraints = GetConstraints(-1, 1);
    const int count = constraints ? static_cast<int>(constraints->Size()) : 0;
    if (count > 0)
    {
        ORVNXSysUtils_LogInfo("Constraint: [Type][Status][Links]");
        for (int i = 0; i < count; ++i)
            static_cast<ORVNXConstraint*>(constraints->Get(static_cast<std::uint64_t>(i)))
                ->OneLinerDump(ORVNXSysUtils_GetCounterString(i + 1, count) + " ", 0);
    }
    ORVNXObjectList::Tidy(constraints);
}

void ORVNXPart::DumpAnnotations(int /*indent*/)
{
    ORVNXObjectList* annotations = GetAnnotations();
    const int count = annotations ? static_cast<int>(annotations->Size()) : 0;
    if (count > 0)
    {
        ORVNXSysUtils_LogInfo("Annotation: [Type][Status][Links]");
        for (int i = 0; i < count; ++i)
            static_cast<ORVNXAnnotation*>(annotations->Get(static_cast<std::uint64_t>(i)))
                ->OneLinerDump(ORVNXSysUtils_GetCounterString(i + 1, count) + " ", 0);
    }
    ORVNXObjectList::Tidy(annotations);
}

int ORVNXPart::GetRefdExprDocInfo(const char* envVar, int nameForm, std::map<std::string, std::string>& valid,
                                  std::map<std::string, std::string>& invalid)
{
    // The variable's name, cut to the buffer as a formatted copy would cut it.
    char prefix[256];
    const char* const variable = envVar ? envVar : "VLM_DESIGNTABLE_DIR";
    const std::size_t length = strnlen(variable, sizeof(prefix) - 1);
    std::memcpy(prefix, variable, length);
    prefix[length] = '\0';
    int failures = 0;
    if (ORVNXObjectList* expressions = GetExpressions())
    {
        for (std::uint64_t i = 0; i < expressions->Size(); ++i)
            if (static_cast<ORVNXExpression*>(expressions->Get(i))->GetRefdDocInfo(prefix, nameForm, valid, invalid) ==
                4711)
                ++failures;
    }
    return failures;
}

int ORVNXPart::GetRefdExprDocInfoC(const char* envVar, int nameForm, orv_dt_info* records, int& count)
{
    const int capacity = records ? count : 0;
    std::map<std::string, std::string> valid;
    std::map<std::string, std::string> invalid;
    const int result = GetRefdExprDocInfo(envVar, nameForm, valid, invalid);
    count = 0;
    for (const auto* documents : {&valid, &invalid})
    {
        for (const auto& [document, expressions] : *documents)
        {
            if (count >= capacity)
            {
                ORVNXSysUtils_LogError("Number of DT references exceeds the maximum number of " +
                                       std::to_string(capacity) + ", some refs will be lost");
                return result;
            }
            orv_dt_info& record = records[count];
            // The caller's buffers have fixed sizes: a text that does not fit is reported, not overrun.
            CopyIfFits(document, record.docName, kDTDocNameBuffer, "Design table document name");
            CopyIfFits(expressions, record.exprNames, kDTExprNamesBuffer, "Design table expression names");
            record.isValid = documents == &valid ? 1 : 0;
            ++count;
        }
    }
    return result;
}

// ============================================================ dumps and version info

namespace
{
// The removed-object warning stays off while a part dumps itself, however the dump ends.
struct PartRemovedWarningOff
{
    PartRemovedWarningOff() { ORVNXObject::SetWarnOnRemovedObject(0); }
    ~PartRemovedWarningOff() { ORVNXObject::SetWarnOnRemovedObject(1); }
};

const char* ScopeText(dump_type scope)
{
    switch (scope)
    {
    case dump_only_direct_children: return "(only direct children) ";
    case dump_only_prototype: return "(only prototype) ";
    default: return "(all children) ";
    }
}
} // namespace

void ORVNXPart::ObjectManagerDump(int indent)
{
    Dump(indent, dump_only_prototype);
}

void ORVNXPart::Dump(int indent, dump_type scope)
{
    PartRemovedWarningOff warningOff;
    if (PartGuardFails("ORVNXPart::Dump"))
        return;
    const std::string prefix = PartBlanks(indent);
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping part >" + CharacteristicName() + "< " + ScopeText(scope));
    if (HasSwitch("DumpOnlyUID"))
    {
        ORVNXSysUtils_LogInfo(prefix + "UID                   >" + GetUID() + "<");
        return;
    }
    const bool onlyTags = HasSwitch("DumpOnlyTags");
    if (!onlyTags)
    {
        DumpMarkers(indent);
        ORVNXSysUtils_LogInfo(prefix + "Full path             >" + m_fullPath + "<");
    }
    ORVNXSysUtils_LogInfo(prefix + "Tag                   >" + ORVNXSysUtils_IntToString(GetTag()) + "<");
    if (!onlyTags)
    {
        ORVNXSysUtils_LogInfo(prefix + "Load Status           >" + GetLoadStatusAsString() + "<");
        ORVNXSysUtils_LogInfo(prefix + "UID                   >" + GetUID() + "<");
        if (IsJTWrapper() != ORV_JT_WRAPPER_TYPE_NONE)
            ORVNXSysUtils_LogInfo(prefix + "IsJTWrapper           = TRUE");
        if (GetRefdFileName() != GetFileName())
            ORVNXSysUtils_LogInfo(prefix + "RefdFileName conflict! >" + GetRefdFileName() + "<");
        DumpAttributes(indent);
    }
    if (scope == dump_only_prototype)
        return;
    if (GetLoadStatus() == ORV_NXPART_LOAD_STATUS_FULL)
    {
        if (void* root = GetRootComponentHandle())
        {
            auto* component = dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
            if (component)
            {
                if (scope != dump_only_direct_children)
                    component->Dump(indent);
                component->DumpChildren(indent, scope);
            }
        }
        ORVNXSysUtils_LogInfo(prefix + "Finished dumping part >" + m_fullPath + "<");
    }
    else
    {
        ORVNXSysUtils_LogWarning("Cannot get root component (and dump children) of parts which are not fully loaded");
    }
}

void ORVNXPart::DumpDrawingData(int indent)
{
    if (IsDrawing())
    {
        ORVNXDrawing drawing(*this);
        drawing.Dump(indent);
    }
}

void ORVNXPart::DumpMotionData(int indent)
{
    ORVNXMotion motion;
    motion.SetOwner(this);
    motion.Dump(indent);
}

void ORVNXPart::DumpChildComponents(int indent)
{
    PartRemovedWarningOff warningOff;
    const char* const context = "ORVNXPart::DumpChildComponents";
    if (PartGuardFails(context))
        return;
    const std::string prefix = PartBlanks(indent);
    const std::string title = "dumping part's >" + CharacteristicName() + "< direct children";
    ORVNXSysUtils_LogInfo(prefix + "Start    " + title);
    if (GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
    {
        ORVNXSysUtils_LogWarning("Cannot get root component (and dump children) of parts which are not fully loaded");
        return;
    }
    if (void* root = GetRootComponentHandle())
    {
        auto* component = dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
        int count = 0;
        ORVNXComponentList* children = component ? component->GetChildren(0, 0, count) : nullptr;
        if (!children)
        {
            ORVNXSysUtils_LogError(std::string(context) + " : child list == NULL");
            return;
        }
        ORVNXComponent::DumpComponentList(children);
        ORVNXComponent::TidyChildrenList(children);
    }
    ORVNXSysUtils_LogInfo(prefix + "Finished " + title);
}

std::string ORVNXPart::DumpChildComponentsOneLine()
{
    void* root = GetRootComponentHandle();
    auto* component =
        root ? dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT)) : nullptr;
    int count = 0;
    ORVNXComponentList* children = component ? component->GetChildren(0, 0, count) : nullptr;
    if (!children)
        return "";
    const std::string text = ORVNXComponent::DumpComponentListOneLine(children);
    ORVNXComponent::TidyChildrenList(children);
    return text;
}

void ORVNXPart::UFDumps(int indent)
{
    const std::string prefix = PartBlanks(indent);
    tag_t instance = NULL_TAG;
    do
    {
        instance = UF_ASSEM_cycle_inst_of_part(GetTag(), instance);
        ORVNXSysUtils_LogInfo(prefix + "UF_ASSEM_cycle_inst_of_part >" + std::to_string(instance) + "<");
    } while (instance != NULL_TAG);
}

void ORVNXPart::DumpVersionInfo(int log, char* buffer, std::size_t bufferSize)
{
    if (m_versionInfoDone && log)
        return;
    m_versionInfoDone = 1;
    if (HasSwitch("OmitDumpVersionInfo"))
        return;
    if (!ORVNXSysUtils_FileExists(GetFullPath()))
        return;
    UF_PART_history_list_p_t historyList = nullptr;
    int rc = UF_PART_create_history_list(&historyList);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_create_history_list(&history_list)", rc);
    if (!historyList)
        return;
    const std::string name = ShortCharacteristicName();
    rc = UF_PART_ask_part_history(GetTag(), historyList);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_ask_part_history(GetTag(), history_list)", rc);
    int numHistory = 0;
    rc = UF_PART_ask_num_histories(historyList, &numHistory);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_ask_num_histories(history_list, &numHistory)", rc);
    if (numHistory >= 1)
    {
        char* program = nullptr;
        char* user = nullptr;
        char* machine = nullptr;
        int version = -1;
        int gmtime = 0;
        rc = UF_PART_ask_nth_history(historyList, 1, &program, &user, &machine, &version, &gmtime);
        if (rc != 0)
            ORVNX_UF_REPORT("UF_PART_ask_nth_history(history_list, 1, &program, &user, &machine, &version, &gmtime )",
                            rc);
        // An explicit layout: the C library's "%c" differs between platforms.
        char timeText[128] = "";
        const std::time_t seconds = static_cast<std::time_t>(gmtime);
        std::tm local{};
        if (localtime_r(&seconds, &local))
            std::strftime(timeText, sizeof(timeText), "%a %b %d %H:%M:%S %Y", &local);
        if (version == 0 && !program)
            ORVNXSysUtils_LogWarning("Last-save-version and programm of >" + name + "< could not be retrieved");
        if (log)
            ORVNXSysUtils_LogInfoAlways("File >" + name + "< was (last) saved with [" + (program ? program : "???") +
                                        "] on [" + timeText + "]");
        if (buffer && bufferSize > 0)
        {
            if (program)
            {
                // The caller's buffer bounds the copy; a longer name is cut.
                std::snprintf(buffer, bufferSize, "%s", program);
            }
            else
            {
                ORVNXSysUtils_LogWarning("Last-save-version of >" + name + "< could not be retrieved");
                buffer[0] = '\0';
            }
        }
    }
    UF_PART_delete_history_list(historyList);
}

// ============================================================ hooks and test support

void ORVNXPart::InstallHooks()
{
    ORVNXComponent::InstallHooks();
    ORVNXComponentAssembly::InstallHooks();
    ORVNXConstraint::InstallHooks();
    ORVNXAnnotation::InstallHooks();
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    hooks.create[ORV_NXOBJECT_CLASSID_NXPART] = [](void* handle) -> ORVNXObject*
    {
        auto* part = new ORVNXPart(handle);
        part->InitOpenPart(ORVNXPartClassificator::GetClassifyValidateMode());
        return part;
    };
    hooks.getFullPath = [](ORVNXObject* part) -> std::string_view
    { return part ? std::string_view(static_cast<ORVNXPart*>(part)->GetFullPath()) : std::string_view(); };
    hooks.hasFullPath = [](ORVNXObject* part, std::string_view path)
    { return part != nullptr && static_cast<ORVNXPart*>(part)->GetFullPath() == path; };
    hooks.dumpPart = [](ORVNXObject* part, int indent, int dumpType)
    {
        if (part)
            static_cast<ORVNXPart*>(part)->Dump(indent, static_cast<dump_type>(dumpType));
    };
    hooks.getRootPart = []() -> ORVNXObject* { return GetRootPart(); };
    hooks.printSaveStatus = [](void* status)
    {
        ORVNXPartSaveStatus(status).Print(0);
        delete static_cast<NXOpen::PartSaveStatus*>(status);
    };
}
