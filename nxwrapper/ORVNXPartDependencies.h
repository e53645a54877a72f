#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXPart;

// Kinds of dependency as bits, combined into masks.
enum ORV_NXPART_REF_TYPE : std::int32_t
{
    ORV_NXPART_REF_TYPE_UNDEFINED = 0,
    ORV_NXPART_REF_TYPE_ROOT = 1,
    ORV_NXPART_REF_TYPE_COMPONENT = 2,
    ORV_NXPART_REF_TYPE_INTERPART = 4,
    ORV_NXPART_REF_TYPE_WAVE_PD = 8,
    ORV_NXPART_REF_TYPE_TYPE_IPE = 16,
    ORV_NXPART_REF_TYPE_WAVE_PID = 32,
    ORV_NXPART_REF_TYPE_LINKED_PART = 64,
    ORV_NXPART_REF_TYPE_MML = 100, // WAVE_PID | INTERPART | LINKED_PART
    ORV_NXPART_REF_TYPE_DESIGN_TABLE = 128,
    ORV_NXPART_REF_TYPE_ANY = 255
};

// One file that a part needs.
struct ORVNXPartDependencyElement_s
{
    std::string referencingPartName;    // file name without suffix of the part that holds the reference
    std::string referencedPartName;     // name of the referenced part or document
    std::string referencedPartNameFull; // full path of the referenced file; empty: unknown
    ORVNXPart* part = nullptr;          // wrapper of the referenced file; not owned
    std::string linkFeatureName;        // what holds the reference
    ORV_NXPART_REF_TYPE refType = ORV_NXPART_REF_TYPE_UNDEFINED;
};

// The part and design-table files one root part depends on: its component
// tree, the sources of WAVE links and interpart expressions, and the
// design-table documents of expressions, filtered on reading.
class ORVNXPartDependencies
{
public:
    // Size of each caller buffer of the C-string Get.
    static const std::size_t kEntryBuffer = 512;

    ORVNXPartDependencies();
    explicit ORVNXPartDependencies(const char* partPath);
    explicit ORVNXPartDependencies(ORVNXPart& part);
    ORVNXPartDependencies(const ORVNXPartDependencies& other);
    ORVNXPartDependencies& operator=(const ORVNXPartDependencies& other);
    ~ORVNXPartDependencies();

    void Clear();
    void SetObjectMarker(ORV_NXOBJECT_CLASSID classId, ORV_NXOBJECT_MARKER marker,
                         ORV_NXOBJECT_MARKER_FILTERING filtering);

    int Retrieve(ORV_NXPART_REF_TYPE refType);
    // For callers that only ask Get for the files: Retrieve then keeps one
    // component record per part instead of one per occurrence (200,000
    // records for an assembly of 20,000 parts). Get's answer stays the same;
    // the records Dump and GetElements show do not. Holds only while the
    // wrapper's log writes no trace lines, whose count would change.
    void SetOneComponentRecordPerPart(bool one) { mOneComponentRecordPerPart = one; }

    // Adds the records that pass the filters; the pointers stay valid until
    // the next Retrieve, Clear or destruction.
    int Get(std::map<std::string, ORVNXPartDependencyElement_s*>& result, int rootReferencesOnly, int keyByFullPath,
            int includeMissingFiles, int includeRemoteFiles, ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refTypes);
    int GetSize(int rootReferencesOnly, int keyByFullPath, int includeMissingFiles, int includeRemoteFiles,
                ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refTypes);
    // files and referencingParts hold GetSize() buffers of kEntryBuffer bytes each.
    int Get(char** files, char** referencingParts, int rootReferencesOnly, int keyByFullPath, int includeMissingFiles,
            int includeRemoteFiles, ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refTypes);

    static std::string RefTypeToString(ORV_NXPART_REF_TYPE refType);
    // The buffer takes at least 31 bytes.
    static void RefTypeToStringC(ORV_NXPART_REF_TYPE refType, char* buffer);
    // The session's WAVE query XML into buffer (size bytes); empty when it does not fit.
    static void GetWaveQueryXMLC(char* buffer, unsigned int size);
    // The same text as a string: empty, with the same warning, when it would not fit size bytes.
    static std::string GetWaveQueryXMLWithin(unsigned int size);

    void Dump(int indent);
    void DumpDepElem(ORVNXPartDependencyElement_s* record, int indent);

    ORVNXPart* GetRootPart() const { return mRootPart; }
    const std::vector<ORVNXPartDependencyElement_s*>& GetElements() const { return mDependencies; }

private:
    static void CopyDependencyElement(const ORVNXPartDependencyElement_s* from, ORVNXPartDependencyElement_s* to);
    int ListOfComponents(void* component);
    int ListOfDesignTables();
    static void GetDTExpressionsOfPart(void* part);
    static void FinishDependencyElement(ORVNXPartDependencyElement_s* record);
    int ListOfWaveLinks();
    static void GetWaveLinksOfPart(void* part);
    static int GetWaveLinkInfo(int linkFeature, std::string& featureName, std::string& owningPartName,
                               std::vector<std::string>& sourceParts, std::vector<std::string>& sourceFiles);
    static void GetInterpartExpressionsOfPart(void* part);
    static std::string GetWaveQueryXML();
    static int ListOfWaveLinksNew();
    void SetRootFolder();

    ORVNXPart* mRootPart;
    std::string mRootName;
    std::vector<ORVNXPartDependencyElement_s*> mDependencies;
    std::vector<ORV_NXOBJECT_MARKER_STRUCT_S> mObjectMarkers;
    // The root folder of this object; the shared folderOfRootPart follows the newest object.
    std::string mFolderOfRootPart;
    bool mOneComponentRecordPerPart = false;

    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        std::string folderOfRootPart;
        std::vector<std::unique_ptr<ORVNXPartDependencyElement_s>> designTableCache;
        int designTablesRetrieved = 0;
        std::vector<std::unique_ptr<ORVNXPartDependencyElement_s>> waveLinkCache;
        int waveLinksRetrieved = 0;
    };
    static Statics smState;
};
