#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>

#include "asm/OrvSpecExport.h"
#include "base/system/OrvReplacingFile.h"

class AsmConnector;
class AsmStruct;

// The exporter of the QLN format. It writes up to two files per open-save
// cycle: the classic QLN file (head, the note of a reverse run, tail) and the
// internal structure file "quorel_internal_asm.<name>", which holds the
// nodes and links as serialised so that another run rebuilds the structure
// exactly. Which of them is written is the file mode.
class OrvQLNExport : public OrvSpecExport
{
public:
    OrvQLNExport();
    ~OrvQLNExport() override;

    static OrvSpecExport* Create();
    static bool IsQLNFormat(const std::string& formatName);

    OrvExportType GetType() override { return ORV_EXPORT_TYPE_QLN; }
    int GetExportType() { return ORV_EXPORT_TYPE_QLN; }
    const char* CopyName(const char* name) override;
    // The sub-tree below the node, not validated.
    void SaveOutput(AsmNode* node);
    void WriteNodeFiles(AsmNode* node) override { SaveOutput(node); }
    // The whole master structure, validated afterwards when asked.
    void WriteAllFiles() override;
    // Called once by the main run right after it chose this exporter.
    void Initialize() override;
    void SpareHook() {}
    int OutOpen(AsmNode* root, const std::string& name) override;
    void OutAddRefBegin(AsmLink*) override {}
    void OutAddRefEnd(AsmLink*) override {}
    write_asm_file GetWriteAsmFile() override;
    void SetWriteAsmFile(write_asm_file mode) override;
    void PostProcessOpen() override {}

    std::string GetClassicName() const { return mClassicName; }
    std::string GetInternalName() const { return mInternalName; }

    // The classic traversal: ids reserved, nothing written but head, note and tail.
    void OutAsmStruct(AsmStruct& structure);
    void OutAsmStruct(AsmNode* top);
    void OutAsmNode(AsmNode* node);
    void OutAsmNodeComp(AsmNode* node);
    void OutAsmNodeProduct(AsmNode* node);
    void OutAsmNodeLeaf(AsmNode* node);
    void OutAsmNodeProductNoFile(AsmNode* node, std::string& versionId, std::string& primFolderId,
                                 std::string& secFolderId);
    void OutAsmLink(AsmLink* link);
    void OutAsmConnectors(AsmStruct& structure);
    void OutAsmConnector(AsmStruct& structure, AsmConnector* connector);

    std::string GetMasterID(AsmNode* node);
    std::string GetVersionID(AsmNode* node);
    std::string GetPrimFolderID(AsmNode* node);
    std::string GetSecFolderID(AsmNode* node);
    std::string GetFileID(AsmNode* node);

    // Hooks of the objects that stand for nodes and relations: they write
    // nothing in this program.
    std::string OutItemEntity(const std::string& entityClass, AsmNode* node);
    std::string OutRelationEntity(const std::string& relationClass, AsmNode* node, AsmLink* link,
                                  const std::string& leftId, const std::string& rightId, const std::string& leftClass,
                                  const std::string& rightClass);
    std::string OutConnectorRelation(const std::string& relationClass, AsmConnector* connector,
                                     const std::string& leftId, const std::string& rightId,
                                     const std::string& leftClass, const std::string& rightClass);
    void OutAsmNodeFinish(AsmNode*) {}

    // The internal structure file.
    void OutAsmStructAsAsm(AsmStruct& structure);
    void OutAsmStructAsAsm(AsmNode* top);
    void OutAsmNodeAsAsm(AsmNode* node);
    void OutAsmLinkAsAsm(AsmLink* link);

    static int GetInternalNodeCounter();

    // The class's process-wide state.
    struct Statics
    {
        // Decided by the first traversal that asks, kept for the run.
        int trace = -1;
        int internalNodeCounter = 0;
    };

private:
    friend class OrvMainTestState;
    static Statics& State();

    // Opens a file of the cycle: written beside it and put in its place when
    // complete. Null (with reason) when the new file cannot be made.
    std::unique_ptr<OrvReplacingFile> OpenStream(const std::string& name, std::string& reason);
    // Closes, checks and moves the file into place; false (with reason) when it
    // is missing or incomplete.
    bool FinishStream(std::unique_ptr<OrvReplacingFile>& stream, const std::string& name, std::string& reason);
    void SaveClassic(bool withCode);
    void SaveInternal();
    std::string ObjectId(AsmNode* node, const char* suffix);
    // The entry of a structure write: the trace dump, then false (after the
    // abort) when the file is not open or not to be written.
    bool EnterStructWrite(const char* context, AsmNode* top, bool streamOpen, int writeFile);

    std::string mClassicName;
    std::unique_ptr<OrvReplacingFile> mClassicStream;
    std::string mInternalName;
    std::unique_ptr<OrvReplacingFile> mInternalStream;
    int mWriteClassic = 1;
    int mWriteInternal = 0;
    std::unordered_set<std::string> mWrittenNodes;
    // The nodes already in the structure file of this write.
    std::unordered_set<const AsmNode*> mWrittenAsmNodes;
    bool mModeFromSwitch = false;
};
