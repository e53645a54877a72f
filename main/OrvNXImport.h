#pragma once

#include <memory>
#include <string>

#include "asm/OrvSpecImport.h"

class OrvNXScannerPDM;

// The importer of NX input: one NX part file, or a directory of them, into
// the master structure. The import registry takes it for every input that
// no other importer accepts in a reverse run.
class OrvNXImport : public OrvSpecImport
{
public:
    OrvNXImport();
    ~OrvNXImport() override;

    void ReadFile(const std::string& fileName) override;
    OrvImportType GetType() override { return ORV_IMPORT_TYPE_NX; }
    virtual int IsImportFile(const std::string& path) { return IsNXFile(path) ? 1 : 0; }
    virtual void EmptyHook(void* /*unused*/) {}

    // The final pass over the master structure after the scan.
    void ProcessAsmStructure();

    // The factory record of the registry: {ORV_IMPORT_TYPE_NX, Create, IsNXFile}.
    static OrvSpecImport* Create();
    // The path text ends in "prt" (case-sensitive); nothing else is looked at.
    static bool IsNXFile(const std::string& path);

    // Registers the importer with the import registry and gives the NX scan
    // what it needs of the layers above it; the driver calls it at start-up.
    static void Install();

private:
    std::unique_ptr<OrvNXScannerPDM> mpScanner;
};
