#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectEnums.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXPartLoadStatus.h"

class ORVNXComponent;
class ORVNXComponentAssembly;
class ORVNXExpression;

// One design-table document referenced by a part's expressions; the caller owns
// the buffers (docName kDTDocNameBuffer bytes, exprNames kDTExprNamesBuffer bytes).
struct orv_dt_info
{
    char* docName;
    char* exprNames;
    std::int32_t isValid;
};

// Whether NX holds a part completely or only partially.
enum ORV_NXPART_LOAD_STATUS : int
{
    ORV_NXPART_LOAD_STATUS_FULL = 1,
    ORV_NXPART_LOAD_STATUS_PARTIAL = 2
};

// Why a component's part is not there.
enum ORV_NXPART_LOAD_FAILURE_CAUSE : int
{
    LOAD_OK = 0,
    LOAD_FAILURE_CAUSE_UNDEFINED = 1,
    LOAD_FAILURE_CAUSE_MISSING_FILE = 2,
    LOAD_FAILURE_CAUSE_REMOTE_FILE = 3,
    LOAD_FAILURE_CAUSE_CORRUPT_FILE = 4,
    LOAD_FAILURE_CAUSE_UID_CONFLICT = 5,
    LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT = 6,
    LOAD_FAILURE_CAUSE_PARTVERSION = 7
};

// Scope of a part dump.
enum dump_type : int
{
    dump_only_direct_children = 0,
    dump_only_prototype = 1,
    dump_all_children = 2
};

// The wrapper of one NX part. Wrappers are made and owned by the object
// manager: callers obtain them through Open, GetRootPart, component
// prototypes and object lists, and never delete them.
class ORVNXPart final : public ORVNXObject
{
public:
    ~ORVNXPart() override;
    ORVNXPart(const ORVNXPart&) = delete;
    ORVNXPart& operator=(const ORVNXPart&) = delete;

    // ---- overrides of ORVNXObject
    void ObjectManagerDump(int indent) override;
    std::string Name() override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;
    void GetSaveFileNameC(char* buffer) override;
    ORVNXObject* GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType) override;
    int GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE childType) override;

    // ---- operations the part adds
    virtual int Save();
    virtual int HasDirectPartChildOfType(ORV_NXPART_TYPE partType);
    virtual ORVNXObjectList& GetReferencingComponents();

    // ---- opening
    // The managed wrapper of the part file, or null when NX gave no part.
    static ORVNXPart* Open(const char* path, const char* note, int create, int transient,
                           ORV_CLASSIFY_VALIDATE_MODE mode, const char* templateFile, ORV_NXPART_TYPE knownType);
    int IsNewDoc();
    void SetIsNewDoc();

    // ---- paths and names
    static std::string GetTrueFullPath(void* handle);
    std::string GetTrueFullPath();
    // The kept path: asked of every part for each of its links.
    const std::string& GetFullPath();
    std::string GetFileName();
    std::string GetPath();
    std::string GetLeafName();
    std::string OrvGetSaveFileName();
    std::string GetSaveFullPath();
    std::string GetRefdFileName();
    int HasRefdFileNameConflict();
    void GetFullPathC(char* buffer);
    void GetFileNameC(char* buffer);
    void GetSaveFullPathC(char* buffer);
    void GetUIDC(char* buffer);

    // ---- meta-data attributes
    std::string GetPartNumber();
    std::string GetNomenclature();
    std::string GetRevision();
    void SetPartNumber(const std::string& value);
    void SetNomenclature(const std::string& value);
    void SetRevision(const std::string& value);
    void SetPartNumberC(const char* value);
    void SetNomenclatureC(const char* value);
    void SetRevisionC(const char* value);
    // Buffers of kMaxAttrValueBuffer bytes; -1 when the attribute is unset, else 1.
    int GetPartNumberC(char* buffer);
    int GetNomenclatureC(char* buffer);
    int GetRevisionC(char* buffer);
    static int IsMetaDataAttribute(const char* name);

    // ---- identity and tests
    std::string GetUID();
    ORV_JT_WRAPPER_TYPE IsJTWrapper();
    int IsJT();
    int IsFamilyPart();
    int IsExactMirrorPart();
    int IsOOD();
    double GetUnitsFactor();
    int NeedsUnitsFactor();
    static ORVNXPart* GetRootPart();
    static void DumpRootPart();

    // ---- part types (answered by the classificator)
    int IsProduct();
    int IsPart();
    int IsDrawing();
    int IsTypeOf(ORV_NXPART_TYPE partType);
    using ORVNXObject::IsTypeOf;
    ORV_NXPART_TYPE GetBestType();
    std::string GetBestTypeAsString();
    void GetBestTypeAsStringC(char* buffer);
    ORV_NXPART_TYPE GetBestTypePhys();
    std::string GetBestTypePhysAsString();
    void GetBestTypePhysAsStringC(char* buffer);
    void SetKnownType(ORV_NXPART_TYPE partType);
    void SetTZRType(ORV_NXPART_TYPE partType);
    int CheckTZRType(char* data);

    // ---- classification and validation
    int ClassifyOrValidate(ORV_CLASSIFY_VALIDATE_MODE mode, ORV_NXPART_INVDATA_REFRESH_MODE refresh);
    int Classify();
    int GetClassifyAndValidateSize();
    void GetClassifyAndValidateC(ORVNXInvalidationData** records);

    // ---- load status
    ORV_NXPART_LOAD_STATUS GetLoadStatus();
    ORV_NXPART_LOAD_STATUS SetLoadStatus(ORV_NXPART_LOAD_STATUS target);
    std::string GetLoadStatusAsString();
    static std::string GetLoadStatusAsString(ORV_NXPART_LOAD_STATUS status);
    static std::string GetLoadFailureCauseAsString(ORV_NXPART_LOAD_FAILURE_CAUSE cause);
    // The buffer holds at least 40 bytes.
    static void GetLoadFailureCauseAsStringC(ORV_NXPART_LOAD_FAILURE_CAUSE cause, char* buffer);

    // ---- saving
    // 1 when Save() would write the part's file now, from the same rules,
    // without writing, logging or marking anything.
    int IsDueForSave();
    int SaveFailureIsTolerated() const { return m_saveFailureTolerated; }
    // 1 when the part's file can be written in its place; 0 with the reason.
    int CanWriteSaveFile(std::string& reason);
    // A file that a save of this process wrote; created: it did not exist before.
    struct SavedFile
    {
        std::string path;
        bool created = false;
    };
    // The files that saves of this process wrote, in the order first written.
    static const std::vector<SavedFile>& GetSavedFiles();
    // True when a save of this process wrote the file at path (as saved).
    static bool IsSavedFile(const std::string& path);
    // The files of the parts whose last save of this process failed (also
    // where the failure was tolerated), by the parts' paths, sorted:
    // their changes are in no file.
    static std::vector<std::string> GetUnsavedFiles();
    int SaveFamilyPart();
    int SaveAs(const std::string& newFileName);
    void HandleSaveFailure();
    void SetSaveFailureToleration();
    void SetFinalSaveMarkers();

    // ---- display, work, transience, closing
    int SetDisplay();
    int SetWork();
    void SetTargetTransience(int target);
    int SetTransience(int transience);
    int GetTransience();
    void SetPersistenceFlag();
    int GetPersistenceFlag();
    int Close();
    void* GetRootComponentHandle();

    // ---- children, assembly, reference sets, patterns
    // The managed component wrappers (class ids NXCOMPONENT and NXCOMPASSY), or null.
    ORVNXComponent* GetRootComponent();
    ORVNXComponentAssembly* GetComponentAssembly();
    void ResetRootComponentHandle();
    // A new list owned by the caller (ORVNXObjectList::Tidy), or null.
    ORVNXObjectList* GetDirectChildren(ORV_NXOBJECT_CHILDTYPE childType);
    void DumpReferenceSets(int indent);
    int HasReferenceSets();
    int HasReferenceSet(const char* name);
    int HasComponentPatterns();
    int DeleteComponentPatterns();

    // ---- part content
    // The part's expression list, rebuilt on every call (the part keeps it); null for a removed part.
    ORVNXObjectList* GetExpressions();
    // 1 when NX delivers the values of all expressions, else 0.
    int CanInternalizeExpressions();
    // 0 nothing changed, -1 changed (part marked dirty), 4711 an expression failed.
    // otherFiles: as ORVNXExpression::Internalize.
    int InternalizeExpressions(const char* envVarName, const std::set<std::string>* otherFiles = nullptr);
    int RerouteExpressions(const char* oldReference, const char* newReference);
    void DumpExpressions(int indent);
    // Constraints displayed in the part (only those it owns when onlyOwnConstraints; only those
    // referencing the component tag unless it is -1) and its PMI objects: new lists the caller
    // owns (ORVNXObjectList::Tidy). Both make the part NX's display part.
    ORVNXObjectList* GetConstraints(int refdCompTag, int onlyOwnConstraints);
    ORVNXObjectList* GetAnnotations();
    void DumpConstraints(int indent);
    void DumpAnnotations(int indent);
    // Design-table documents referenced by the part's expressions (null variable name:
    // "VLM_DESIGNTABLE_DIR"); the number of expressions that could not be read.
    int GetRefdExprDocInfo(const char* envVar, int nameForm, std::map<std::string, std::string>& valid,
                           std::map<std::string, std::string>& invalid);
    // The same into the caller's records: count in is their number, count out the records filled.
    int GetRefdExprDocInfoC(const char* envVar, int nameForm, orv_dt_info* records, int& count);
    static constexpr std::size_t kDTDocNameBuffer = 512;
    static constexpr std::size_t kDTExprNamesBuffer = 2048;

    // ---- dumps and version info
    void Dump(int indent, dump_type scope);
    void DumpDrawingData(int indent);
    void DumpMotionData(int indent);
    void DumpChildComponents(int indent);
    std::string DumpChildComponentsOneLine();
    void UFDumps(int indent);
    // A non-null buffer of bufferSize bytes receives the name of the program that saved the part last.
    void DumpVersionInfo(int log, char* buffer, std::size_t bufferSize = 256);

    // Plugs part creation and the part queries of the object model into the object manager.
    static void InstallHooks();

private:
    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        // NX part handle -> the path under which its file really exists.
        std::unordered_map<void*, std::string> truePathCache;
        // Closed part wrappers leave the registry but stay valid for the
        // callers that hold them; they are kept here so that they are not lost.
        std::vector<ORVNXPart*> retiredParts;
        // What GetSavedFiles answers, and the same paths for the lookup.
        std::vector<SavedFile> savedFiles;
        std::unordered_set<std::string> savedFileSet;
        // What GetUnsavedFiles answers.
        std::set<std::string> unsavedFiles;
    };
    // The save left the file as it was: a failed save, tolerated or not.
    void HandleUnwrittenSave(const std::string& savePath);
    static void RecordSavedFile(const std::string& path, bool created);
    static void ForgetSavedFile(const std::string& path);
    static Statics& State();

    ORVNXPart();
    explicit ORVNXPart(void* handle);
    void InitNonOpenPart();
    void SetFullPath(const std::string& path);
    void SetUnitsFactor();

    void* OpenInternal(const char* path, const char* note, int create, int transient, const char* templateFile,
                       ORV_NXPART_TYPE knownType);
    void* OpenInternal(const std::string& path, const std::string& note, int create, int transient,
                       const std::string& templateFile, ORV_NXPART_TYPE knownType);
    void* ReOpenInternal(const char* path, const char* note, int create, int transient, const char* templateFile,
                         ORV_NXPART_TYPE knownType);
    void InitOpenPart(ORV_CLASSIFY_VALIDATE_MODE mode);
    void SetIsJTWrapper();
    void SetIsFamilyPart();
    void SetIsExactMirrorPart();

    void* CreateNew(const std::string& path);
    int CreateFromTemplate(const std::string& templateFile, const std::string& path);

    void* GetComponentAssemblyHandle();

    std::vector<ORVNXInvalidationData*> TZRClassifyAndValidate(int isAssembly, ORV_NXPART_INVDATA_REFRESH_MODE refresh);
    void ClearInvalidationData();
    static void ClearInvalidationData(std::vector<ORVNXInvalidationData*>& records);

    // True when the handle guard stops the method (removed wrapper or, with message, no handle).
    bool PartGuardFails(const char* method);
    // The entry check of the content lists: with the removed-object check on, a removed
    // part or one without NX handle (error line) has no content.
    bool ContentEntryCheckFails(const char* method);
    int RunOnExpressions(const std::function<int(ORVNXExpression*)>& operation);
    // The size of a save target's file, grouped with ".". Every caller has just
    // seen the file exist: a save asks about thousands of files, once each.
    static std::string FormattedSize(const std::string& path);

    void* m_pRootComponentHandle = nullptr;
    std::string m_fullPath;
    std::string m_fileName;
    int m_jtWrapperType = -1;
    int m_isFamilyPart = -1;
    int m_isExactMirrorPart = -1;
    std::string m_refdFileName;
    int m_isNewDoc = 0;
    int m_targetTransience = 0;
    int m_saveFailureTolerated = 0;
    ORVNXObjectList m_expressions;
    ORVNXObjectList m_referencingComponents;
    int m_referencingComponentsCollected = 0;
    ORVNXPartClassificator* m_pClassificator = nullptr;
    std::vector<ORVNXInvalidationData*> m_invalidationData;
    int m_versionInfoDone = 0;
    double m_unitsFactor = 1.0;
    int m_unitsNoticeGiven = 0;
    // The managed wrapper that Open found for the NX part under another spelling of its path.
    ORVNXPart* m_pSameFileWrapper = nullptr;
    // Set while a save failed (not only tolerated): the final markers must not claim success.
    int m_saveFailed = 0;
};
