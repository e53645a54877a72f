/*
 * Picks the importer for an input file and runs it. Registered rows are probed in rank order, the
 * matching factory makes the importer, and the input file object owns it while it reads into the
 * shared model list. The rows and the current import type are process-wide, so importers must be
 * registered before the first read. A read that leaves the model list empty ends the run unless
 * the current type is one of those listed for that case.
 */
#include "main/OrvImportRegistry.h"

#include <algorithm>
#include <vector>

#include "run/OrvRunState.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "asm/OrvModelList.h"

namespace
{
using ImportRow = OrvImportRegistry::Row;

OrvImportRegistry::Statics& ImportRegistryState()
{
    static OrvImportRegistry::Statics state;
    return state;
}

// The probe order: suffix rows first, the content check of PLMXML last.
int ImportRank(OrvImportType type)
{
    static const OrvImportType kOrder[] = {ORV_IMPORT_TYPE_QLN, ORV_IMPORT_TYPE_XPDM, ORV_IMPORT_TYPE_NX,
                                           ORV_IMPORT_TYPE_PLMXML};
    // A type not listed gets rank 4, the distance to the end, and is probed after PLMXML.
    const auto* found = std::find(std::begin(kOrder), std::end(kOrder), type);
    return static_cast<int>(found - std::begin(kOrder));
}

std::vector<ImportRow>& ImportRows()
{
    return ImportRegistryState().rows;
}

int& CurrentImportType()
{
    return ImportRegistryState().currentImportType;
}
} // namespace

OrvImportRegistry* OrvImportRegistry::GetInstance()
{
    static OrvImportRegistry registry;
    return &registry;
}

void OrvImportRegistry::AddImporter(OrvImportType type, CreateFn create, AcceptsFn accepts)
{
    std::vector<ImportRow>& rows = ImportRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [type](const ImportRow& row) { return row.type == type; }),
               rows.end());
    // The old row of the type is already gone, so this finds the first row of a higher rank. With
    // QLN and PLMXML present, XPDM has rank 1 and goes in before PLMXML.
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [type](const ImportRow& row) { return ImportRank(row.type) > ImportRank(type); });
    rows.insert(at, ImportRow{type, create, accepts});
}

OrvImportType OrvImportRegistry::GetImportType(const std::string& fileName)
{
    // A row without an acceptance test is passed over here; its importer can only be made by
    // asking CreateImport for the type.
    for (const ImportRow& row : ImportRows())
        if (row.accepts != nullptr && row.accepts(fileName))
            return row.type;
    return OrvRunState::IsReverseActive() ? ORV_IMPORT_TYPE_NX : ORV_IMPORT_TYPE_UNKNOWN;
}

OrvSpecImport* OrvImportRegistry::CreateImport(int type)
{
    if (type == 0)
        return nullptr;
    for (const ImportRow& row : ImportRows())
        if (row.type == type && row.create != nullptr)
            return row.create();
    return nullptr;
}

OrvSpecImport* OrvImportRegistry::CreateImportForFile(const std::string& fileName)
{
    return CreateImport(GetImportType(fileName));
}

OrvImportRegistry::Statics& OrvImportRegistry::State()
{
    return ImportRegistryState();
}

int OrvGetCurrentImportType()
{
    return CurrentImportType();
}

void OrvSetCurrentImportType(int type)
{
    CurrentImportType() = type;
}

OrvInputFile::OrvInputFile(const std::string& fileName) : mFileName(fileName) {}

OrvInputFile::~OrvInputFile()
{
    delete mImport;
}

int OrvInputFile::ProbeImportType() const
{
    // Probes the name as it was given, without the search for a missing file that ReadFile does.
    return OrvImportRegistry::GetImportType(mFileName);
}

void OrvInputFile::Read()
{
    // Passes a copy, so the argument does not refer to mFileName, which ReadFile also hands to
    // LocateMissingFile.
    ReadFile(std::string(mFileName));
}

bool OrvInputFile::IsModelLoaded(const std::string& fileName) const
{
    return OrvModelList::GetInstance()->FindModelOrDefault(fileName) != nullptr;
}

int OrvInputFile::GetImportType() const
{
    return mImport == nullptr ? 0 : mImport->GetType();
}

void OrvInputFile::ReadFile(const std::string& name)
{
    std::string fileName = name;
    if (OrvFileTools::FileExists(fileName) == 0)
        OrvFileTools::LocateMissingFile(fileName, mFileName);
    // A file whose model is already loaded is not read again, except when the importer held from
    // an earlier read is of the CATIAV5 type.
    if (GetImportType() != ORV_IMPORT_TYPE_CATIAV5 && IsModelLoaded(fileName))
        return;
    OrvSpecImport* import = OrvImportRegistry::CreateImportForFile(fileName);
    if (import != nullptr)
    {
        import->SwitchOptions();
        // The previous importer goes only once a new one exists, so a failed choice leaves it in
        // place. The current type is set before the reading starts, so code that runs during the
        // read already sees the new type.
        delete mImport;
        mImport = import;
        OrvSetCurrentImportType(import->GetType());
        import->ReadFile(fileName);
    }
    else
    {
        // No importer takes a folder, an empty file or one this user may not
        // read: a forward run names it for what it is.
        if (OrvRunState::IsActive() != 0 && OrvFileTools::FileExists(fileName) != 0)
            if (const std::string why = OrvFilePort::WhyNoReadableFile(fileName); !why.empty())
                OrvQuorel::Abort("Input file >" + fileName + "< cannot be read: " + why, 1);
        // Only a warning: if an earlier read left models in the list, the method returns normally
        // below.
        OrvQuorel::Output("Import factory failure", "", ORV_OUT_WARNING);
    }
    if (OrvModelList::GetInstance()->GetNumModels() > 0)
        return;
    // For these types an empty model list is accepted after the read. For others it ends the run,
    // including type 0, which stands as long as no importer has been chosen.
    static const int kReadTypes[] = {17, 4, 18, 21, 19, 20, 16};
    if (std::find(std::begin(kReadTypes), std::end(kReadTypes), OrvGetCurrentImportType()) == std::end(kReadTypes))
        OrvQuorel::Abort("Cannot read or failed to process [" + fileName + "]", 1);
}
