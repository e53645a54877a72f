#pragma once

#include <string>
#include <vector>

#include "base/strings/COLOR.h"

class AsmLink;
class AsmNode;
class OrvCatiaDoc;
class OrvMeshContainerList;

// Type codes of the exporters. The exporters of this program are NX (26),
// PLMXML (14) and QLN (25); the other codes name formats whose writers
// share the interface.
enum OrvExportType
{
    ORV_EXPORT_TYPE_UNKNOWN = 0,
    ORV_EXPORT_TYPE_VDAFS = 1,
    ORV_EXPORT_TYPE_BIF = 2,
    ORV_EXPORT_TYPE_CATIAV5 = 3,
    ORV_EXPORT_TYPE_STEP = 5,
    ORV_EXPORT_TYPE_IGES = 7,
    ORV_EXPORT_TYPE_OPENINVENTOR = 8,
    ORV_EXPORT_TYPE_DPE = 9,
    ORV_EXPORT_TYPE_STL = 10,
    ORV_EXPORT_TYPE_JT = 12,
    ORV_EXPORT_TYPE_PLMXML = 14,
    ORV_EXPORT_TYPE_VRML = 16,
    ORV_EXPORT_TYPE_CLASSMATE = 17,
    ORV_EXPORT_TYPE_GEOLIST = 18,
    ORV_EXPORT_TYPE_KBL = 20,
    ORV_EXPORT_TYPE_QLN = 25,
    ORV_EXPORT_TYPE_NX = 26,
};

// Features an exporter may claim; no exporter of this program claims any.
enum OrvExportFeatures
{
    ORV_EXPORT_FEATURE_NONE = 0,
};

// The QLN file variants an exporter writes.
enum write_asm_file
{
    write_asm_file_none = 0,
    write_asm_file_classic = 1,
    write_asm_file_asm = 2,
    write_asm_file_both = 3,
};

// The interface of every writer of the assembly structure. The export
// registry creates and owns the exporters; the converter opens one on the
// root and brackets every link it descends; the driver completes it. Most
// operations are hooks of scene-graph and CAD formats that this program's
// exporters leave at their defaults; they stay so that derived classes keep
// one virtual table layout.
class OrvSpecExport
{
public:
    OrvSpecExport();
    virtual ~OrvSpecExport();
    OrvSpecExport(const OrvSpecExport&) = delete;
    OrvSpecExport& operator=(const OrvSpecExport&) = delete;

    virtual OrvExportType GetType() = 0;
    // A copy of the name for the caller (see each exporter for who owns it).
    virtual const char* CopyName(const char* name) = 0;
    virtual void WriteNodeFiles(AsmNode* root) = 0;
    virtual void WriteAllFiles() = 0;
    virtual void Initialize() = 0;
    // Hooks of other formats: this program's exporters keep these defaults, which write nothing.
    virtual void FinishFile() {}
    virtual int PerformDirectProcessing(std::string) { return -9999; }
    virtual void OutComment(std::string) {}
    virtual void OutNodeEnd() {}
    virtual void OutDEF(std::string) {}
    virtual void OutUSE(std::string) {}
    virtual void OutSoFile(std::string, const std::string*) {}
    virtual std::string GetDefLabel(const std::string&) { return ""; }
    virtual void OutSeparator(const std::string&) {}
    virtual void OutSeparatorEnd() {}
    virtual void OutSwitch(const std::string&) {}
    virtual void OutDrawStyle(COLOR) {}
    virtual void OutLabel(std::string) {}
    virtual void OutComplexity() {}
    virtual void OutMaterial(COLOR, bool) {}
    virtual void SetOutPrefix(const std::string&) {}
    virtual int IsPrefixed() { return 0; }
    virtual void OutTransform(double*, double, int, double*, double) {}
    virtual void OutAxisPlacement(const std::string&, double*, double*, double*) {}
    // Nonzero on success; a null root means the whole master structure.
    virtual int OutOpen(AsmNode* root, const std::string& fileName) = 0;
    virtual void OutAddRefBegin(AsmLink* link) = 0;
    virtual void OutAddRefEnd(AsmLink* link) = 0;
    // Every link below node has been walked: no later link has it as father.
    virtual void OutChildrenEnd(AsmNode*) {}
    virtual void OpenLayer(const std::string&) {}
    virtual void CloseLayer() {}
    virtual void PushStructureNode(AsmNode*, const char*, int) {}
    virtual void PopStructureNode() {}
    virtual void OutStructure(AsmNode*) {}
    virtual void AddToGroup(const std::string&) {}
    virtual bool SupportsFeature(OrvExportFeatures) { return false; }
    virtual std::string FindRealStorageName(void*) { return ""; }
    virtual OrvCatiaDoc* FindPhysicalCatiaV5Doc(const std::string&) { return nullptr; }
    virtual write_asm_file GetWriteAsmFile() { return write_asm_file_none; }
    virtual void SetWriteAsmFile(write_asm_file) {}
    virtual void PostProcessOpen() {}
    virtual void PostProcessClosed() {}

    void SetWriteToDisk(bool writeToDisk) { mWriteToDisk = writeToDisk; }
    bool GetWriteToDisk() const { return mWriteToDisk; }
    void SetNotificationCallback(void (*callback)(int)) { mNotificationCallback = callback; }
    void SetMeshContainerList(const OrvMeshContainerList* list) { mMeshContainerList = list; }
    int GetAsmMapMode() const { return mAsmMapMode; }

    static std::string GetName(int type);

    // Styling records come from the current model of the model list; without
    // one nothing is styled.
    bool HasStyling(long id);
    void EmitStyling(long id);

protected:
    int mAsmMapMode = 6;
    void (*mNotificationCallback)(int) = nullptr;
    bool mWriteToDisk = true;
    const OrvMeshContainerList* mMeshContainerList = nullptr;
    // The base never fills this list and never deletes what it points to.
    std::vector<void*> mObjects;
};

// Bodies of the two link hooks that an exporter may call from its own.
inline void OrvSpecExport::OutAddRefBegin(AsmLink*) {}
inline void OrvSpecExport::OutAddRefEnd(AsmLink*) {}
