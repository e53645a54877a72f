/*
 * Wraps one NX part for the rest of the program: its names, attributes, types, classification
 * records and load status. Construction resets the fields, sets the handle and reads the real file
 * path; most other facts are fetched on first use and kept, with -1 or a marker text standing for
 * "not asked yet". Questions about the part type go to a classificator that each wrapper owns. The
 * map from handle to path is shared by all wrappers through State(). ClassifyOrValidate chooses
 * between the plain Classify and the fuller TZRClassifyAndValidate, and the records that the
 * latter produces stay with the part until they are cleared.
 */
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
#include "nxwrapper/ORVNXPartHelpers.h"
#include "nxwrapper/ORVNXPartSaveStatus.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

// These texts are answers and cache states at once: GetFullPath and GetFileName compare against
// them to decide whether a value still has to be fetched, so they must differ from any real path
// or name.
const char* const kUnknownFullPath = "<unknown fullpath>";
const char* const kPartUndefined = "<undefined string value>";
const char* const kUnknownUID = "<unknown UID>";
constexpr std::size_t kPathBuffer = 512;

} // namespace

namespace ORVNXPartHelpers
{

// The cast is unchecked, so the handle must have been stored as a BasePart pointer. A null handle
// stays null, and callers that go on to dereference the result must rule that out first.
NXOpen::BasePart* AsPart(void* handle)
{
    return static_cast<NXOpen::BasePart*>(handle);
}

// Null while the object manager has no session. NXParts passes that null on, so users of either
// have to test the result.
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

bool HasSwitch(const char* name)
{
    return ORVNXSysUtils_HasTestSwitch(name) != 0;
}

// Copies all or nothing: a text that does not fit with its terminating zero is logged and the
// buffer is left as an empty string, not cut off. With 512 bytes, a path of 511 characters is
// copied and one of 512 is not. A null buffer is ignored; any other must hold at least one byte,
// since the first is cleared before the size is looked at.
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
    return ORVNXSysUtils_InternalErrorText(method, line, file, detail);
}

bool Marked(ORVNXObject* object, ORV_NXOBJECT_MARKER marker)
{
    return object->IsMarked(marker, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
}

} // namespace ORVNXPartHelpers

using namespace ORVNXPartHelpers;

// ============================================================ construction

ORVNXPart::ORVNXPart() : ORVNXObject(nullptr)
{
    InitNonOpenPart();
}

ORVNXPart::ORVNXPart(void* handle) : ORVNXObject(nullptr)
{
    // Must come before SetHandle, because InitNonOpenPart sets the handle to null. The path is
    // then read at once, so a null handle given here ends in the abort of GetTrueFullPath.
    InitNonOpenPart();
    SetHandle(handle);
    m_fullPath = GetTrueFullPath(handle);
    m_pRootComponentHandle = GetRootComponentHandle();
}

ORVNXPart::~ORVNXPart()
{
    delete m_pClassificator;
    m_pClassificator = nullptr;
    // The static overload just frees the records; the overload without arguments would also change
    // a marker on the object.
    ClearInvalidationData(m_invalidationData);
    m_invalidationData.clear();
}

// Puts the wrapper in the state of a part that is not open. It can run again on a used wrapper:
// the old classificator and the old records are deleted, not just overwritten, and all that was
// learned about the previous part is forgotten.
void ORVNXPart::InitNonOpenPart()
{
    m_fileName = kPartUndefined;
    m_refdFileName = kPartUndefined;
    m_fullPath = kUnknownFullPath;
    m_pRootComponentHandle = nullptr;
    m_classId = ORV_NXOBJECT_CLASSID_NXPART;
    m_initialized = 1;
    // -1 means not determined yet. IsJTWrapper, IsFamilyPart and IsExactMirrorPart work out the
    // value when they find it; 0 would be taken for an answer.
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

// True tells the caller to return its fallback value without touching NX. The removed test comes
// first, so a removed wrapper is turned away before the handle is looked at. With
// m_checkForRemoved off neither test runs, and the caller goes straight on to the handle.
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
    // A local static is built on the first call, so the state is ready even when it is asked for
    // during the start-up of other static objects.
    static Statics state;
    return state;
}

// Finds the path under which the file really lies, which may differ from what NX reports in casing
// or, for JT data, in suffix. The result is kept per handle, so the disk is searched once and
// later changes on disk are not seen while the entry stands.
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
        // The entries are compared as whole paths. If NX reports /d/Bolt.prt and the directory
        // holds /d/bolt.prt, the entry is unequal but matches without case, so the conflict is
        // reported. The first such match ends the search.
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
            // "Warning" logs and goes on with the name found on disk, "Abort" stops the run. With
            // any other setting the conflict passes silently and the casing reported by NX is
            // kept.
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
    // With JT instantiation chosen, a wrapper name stands for the JT file beside it: /d/a_jt.prt
    // becomes /d/a.jt, provided that file exists. If the wrapper file exists too, an error is
    // logged and the JT path is still the one taken.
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

// Looks the path up only while it is unknown and there is a handle. Without a handle the marker
// text is returned and nothing is kept, so a later call can still succeed. The reference points
// into the wrapper and shows any later change of the path.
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
    // The marker is no real path, so it must not be taken apart for a directory.
    return fullPath == kUnknownFullPath ? "<unknown path>" : ORVNXSysUtils_GetDirectory(fullPath);
}

std::string ORVNXPart::GetLeafName()
{
    if (PartGuardFails("ORVNXPart::GetLeafName"))
        return "<unknown leaf name>";
    return AsPart(GetHandle(0))->Leaf().str();
}

// The reverse of the suffix change in GetTrueFullPath: for a part of the wrapper type, a.jt is
// saved as a_jt.prt. Other parts keep their file name.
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

// The name as NX reports it, without the corrections for casing and JT that GetFileName includes.
// It is kept after the first successful look; without a handle the marker text is returned.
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
    // The marker goes in first, so a UID that is too long leaves "<unknown UID>" in the buffer,
    // where CopyIfFits would leave an empty string. The buffer must hold kMaxAttrValueBuffer
    // bytes, since that is the size the check assumes.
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
    // A null pointer counts as an empty text, as a std::string cannot be built from null. The two
    // setters that follow do the same.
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
// The shared end of the three getters below. The return value tells only whether the attribute is
// set, not whether it fitted: a set value that is too long gives an empty buffer, a log line and
// still 1. For an unset attribute the buffer receives the marker text, so callers should look at
// the -1 and not at the text.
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
    // Upper-casing first makes the test independent of case, so "PartNumber" counts as well. A
    // null name is simply no such attribute.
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

// Asks NX for all out-of-date parts of the session and looks for this part's tag among them, so
// each call costs a full query. If the query fails, the error is reported and the answer is 0, the
// same as for a part that is up to date.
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
            // Leaves the loop rather than the method, so that the array NX allocated still reaches
            // UF_free.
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
    // Compares with a small tolerance instead of testing doubles for equality. The factor 1.0 of a
    // millimeter part gives 0; the 25.4 of an inch part differs by 24.4 and gives 1.
    const double difference = m_unitsFactor - 1.0;
    return (difference > 1e-7 || difference < -1e-7) ? 1 : 0;
}

// Sets the factor that turns the part's lengths into millimeters. Without a handle, with the
// switch set or for a millimeter part, the factor keeps its present value, which is 1.0 after
// InitNonOpenPart. Units other than millimeters and inches abort.
void ORVNXPart::SetUnitsFactor()
{
    if (HasSwitch("OmitPartUnitsCheck") || !GetHandle(1))
        return;
    const int units = AsPart(GetHandle(0))->PartUnits();
    if (units == NXOpen::BasePart::UnitsMillimeters)
        return;
    // The notice is given once per wrapper, until InitNonOpenPart resets the flag.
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

// Needs exactly one part that carries the IS_ROOT_PART marker. None or several are logged as an
// error and give null, so callers must test the result; from log level 5 on, all managed objects
// are dumped as well.
ORVNXPart* ORVNXPart::GetRootPart()
{
    ORVNXObjectList roots = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, IS_ROOT_PART,
                                                                  ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    if (roots.Size() == 1)
    {
        ORVNXObject* root = roots.Get(0);
        // The static_cast below checks nothing, so the class id is verified first.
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
    // This and the type methods after it only pass the question on. InitNonOpenPart, which both
    // constructors call, makes the classificator, so the pointer is set for as long as the wrapper
    // lives.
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
    // Done before the switch, so that a JT part already has its type when the chosen mode starts.
    if (IsJT())
        SetTZRType(ORV_NXPART_TYPE_JTPRT);
    switch (static_cast<int>(mode))
    {
    case 2: Classify(); break;
    case 3: ORVNXSysUtils_Abort("ORV_CLASSIFY_VALIDATE_MODE_ONLY_V is NYI", 210); break;
    case 4: TZRClassifyAndValidate(1, refresh); break;
    // Validates just the root part and drawings; other parts are only classified.
    case 5:
        if (IsMarked(IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) || IsDrawing())
            TZRClassifyAndValidate(1, refresh);
        else
            Classify();
        break;
    // The cheap way is for whatever counts as a part; everything else, such as a product, gets the
    // full run.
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

// Settles the type with as little work as it can: a type already known is simply set, and the
// classificator is run only when the best type is undefined. If that gives no type either, the
// error is logged and the method still returns 0.
int ORVNXPart::Classify()
{
    // A closed part keeps its wrapper but has nothing left to classify.
    if (IsMarked(WAS_CLASSIFIED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) ||
        IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        return 0;
    ORV_NXPART_TYPE type = GetBestType();
    if (type == ORV_NXPART_TYPE_UNDEFINED)
    {
        // Refresh mode 1 forces a new run even when the part was auto-classified before, since the
        // earlier result evidently gave no type. The records held so far are deleted in the
        // process.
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

// Fills records that the caller provides: the array needs at least GetClassifyAndValidateSize()
// valid entries. The part keeps its own records.
void ORVNXPart::GetClassifyAndValidateC(ORVNXInvalidationData** records)
{
    if (!records)
        return;
    for (std::size_t i = 0; i < m_invalidationData.size(); ++i)
        m_pClassificator->CopyInvalidationData(m_invalidationData[i], records[i]);
}

// Runs the classificator only when needed: on the first call, always with refresh mode 1, and with
// mode 2 unless the part is a drawing. So a second call with mode 2 reuses the records of a
// drawing but renews those of any other part. The vector returned is a copy, but its pointers
// still belong to the part and die with the next clearing.
std::vector<ORVNXInvalidationData*> ORVNXPart::TZRClassifyAndValidate(int isAssembly,
                                                                      ORV_NXPART_INVDATA_REFRESH_MODE refresh)
{
    const int refreshMode = static_cast<int>(refresh);
    if (!IsMarked(WAS_AUTOCLASSIFIED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) || refreshMode == 1 ||
        (refreshMode == 2 && !IsDrawing()))
    {
        // Has to come before the assignment, which would drop the old pointers without freeing
        // them, and before SetMarker, because it takes the same marker away.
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
    // Without records the part no longer counts as auto-classified, so the next
    // TZRClassifyAndValidate runs in any refresh mode.
    UnsetMarker(WAS_AUTOCLASSIFIED);
}

// Frees the records but leaves the vector at its size, filled with null pointers. Callers clear it
// afterwards.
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

// Can only raise the status to FULL; another target aborts as not implemented. The return value is
// the status NX reports afterwards, so callers must compare it with what they asked for instead of
// assuming success.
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
            // An NX error does not leave the method. The status is asked again below, so a load
            // that failed halfway shows up as PARTIAL and is logged.
            ORVNXException::HandleException(e, 0);
        }
    }
    const ORV_NXPART_LOAD_STATUS reached = GetLoadStatus();
    // What the classificator guessed from a partial load may be wrong once everything is there. It
    // is dropped only when this call brought the change from partial to full; a part that was full
    // before keeps its type.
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
    // There is no default case, so values outside the enumeration fall through to the error line
    // and the fallback text.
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
    // The longest text, LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT, has 39 characters and fills the
    // 40 bytes exactly with its terminating zero. A longer name added later would be cut off here
    // unless this size and the callers' buffers grow with it.
    if (buffer)
        std::snprintf(buffer, 40, "%s", GetLoadFailureCauseAsString(cause).c_str());
}
