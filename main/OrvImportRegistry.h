#pragma once

#include <string>
#include <vector>

#include "asm/OrvSpecImport.h"

// Turns an input file into an importer. The importers register themselves
// (AddImporter) from their own layer; the probe order is the fixed order of
// the types QLN, XPDM, NX, PLMXML whatever order they register in.
class OrvImportRegistry
{
public:
    using CreateFn = OrvSpecImport* (*)();
    using AcceptsFn = bool (*)(const std::string& fileName);

    static OrvImportRegistry* GetInstance();

    // Adds the row of an importer type; a second row for a type replaces
    // the first.
    static void AddImporter(OrvImportType type, CreateFn create, AcceptsFn accepts);
    // The type of the first row that accepts the file; without one, NX in a
    // reverse run, else none (0).
    static OrvImportType GetImportType(const std::string& fileName);
    // A new importer of the type (the caller owns it), null for type 0 or a
    // type without a row.
    static OrvSpecImport* CreateImport(int type);
    static OrvSpecImport* CreateImportForFile(const std::string& fileName);

    struct Row
    {
        OrvImportType type;
        CreateFn create;
        AcceptsFn accepts;
    };
    // The class's process-wide state: the rows and the type of the importer
    // that read the run's input (0 before).
    struct Statics
    {
        std::vector<Row> rows;
        int currentImportType = 0;
    };

private:
    friend class OrvMainTestState;
    static Statics& State();
};

// The type of the importer that read the run's input, 0 before.
int OrvGetCurrentImportType();
void OrvSetCurrentImportType(int type);

// The run's input file and the importer that reads it (owned).
class OrvInputFile
{
public:
    explicit OrvInputFile(const std::string& fileName);
    ~OrvInputFile();
    OrvInputFile(const OrvInputFile&) = delete;
    OrvInputFile& operator=(const OrvInputFile&) = delete;

    // The import type of the held name, without reading anything.
    int ProbeImportType() const;
    void Read();
    // Chooses, creates and runs the importer; a file no importer reads ends
    // the run.
    void ReadFile(const std::string& fileName);
    bool IsModelLoaded(const std::string& fileName) const;
    int GetImportType() const;
    OrvSpecImport* GetImport() const { return mImport; }
    const std::string& GetFileName() const { return mFileName; }

private:
    std::string mFileName;
    OrvSpecImport* mImport = nullptr;
};
