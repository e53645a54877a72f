#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/OrvSpecExport.h"

class AsmStruct;
class OrvPLMXMLFile;

// The exporter that writes the master structure as one PLMXML document. It
// writes the whole document at the converter's first OutOpen, from a copy of
// the structure in which every node and link has a document-wide id; the
// other hooks do nothing. The document's root element is closed, and the file
// put in place, when the exporter is deleted at the end of the run.
class OrvPLMXMLExport : public OrvSpecExport
{
public:
    OrvPLMXMLExport() = default;
    ~OrvPLMXMLExport() override;

    static OrvSpecExport* Create();
    static bool IsFormatName(const std::string& formatName);

    OrvExportType GetType() override { return ORV_EXPORT_TYPE_PLMXML; }
    const char* CopyName(const char* name) override;
    void WriteNodeFiles(AsmNode*) override {}
    void WriteAllFiles() override {}
    void Initialize() override {}
    int OutOpen(AsmNode* root, const std::string& fileName) override;
    void OutAddRefBegin(AsmLink*) override {}
    void OutAddRefEnd(AsmLink*) override {}

    void ExportAsmStruct(AsmStruct* structure);
    AsmStruct* ModifyAsmStruct(AsmStruct* structure);
    void WritePart(AsmNode* node);
    void WriteInstance(AsmLink* link);

    static std::string NextId();
    static uint32_t NextIdNumber();

private:
    friend class OrvPLMXMLTestState;
    // The process-wide id counter, 0 at process start.
    static uint32_t& IdCounter();
    OrvPLMXMLFile* mpCurrentFile = nullptr;
    std::vector<OrvPLMXMLFile*> mFiles;
    std::vector<char*> mNames;
};
