#pragma once

#include <string>

#include <gtest/gtest.h>

#include "run/OrvRunState.h"
#include "asm/AsmStruct.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "main/OrvDriver.h"
#include "main/OrvQLNImport.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

// The structure-model fixture plus a fresh QLN model and a working folder for QLN files and their part files.
class QlnImportTest : public AsmTest
{
public:
    void SetUp() override
    {
        AsmTest::SetUp();
        ResetQln();
        OrvRunState::SetWorkingDir(mDir.Path());
    }
    void TearDown() override
    {
        // Nodes refer to the file's entities: they go first.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ResetQln();
        OrvAsmTestState::ResetStructServices();
        // The import switches the driver's final deletion and registers
        // files for deletion.
        OrvMainTestState::ResetDriver();
        OrvRunTestState::ResetRunState();
        AsmTest::TearDown();
    }
    static void ResetQln()
    {
        OrvMainTestState::ResetQLNImport();
        OrvQLNTestState::ResetFile();
        OrvQLNFile::InstallDriverHooks(OrvQLNFile::DriverHooks());
        OrvQLNTestState::ResetRunModes();
        OrvQLNRunModes::InstallOmitSpecialAttr(nullptr);
        OrvQLNTestState::ResetFolderModes();
        OrvQLNTestState::ResetEntityGrid();
        OrvQLNTestState::ResetEntityRegistry();
        OrvQLNTestState::ResetTypeUtils();
        OrvQLNTypeUtils::RegisterAllTypes();
        OrvMasterDataTestState::ResetMDManager();
    }

    // The frame of a QLN file around the entity lines.
    static std::string Framed(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
               "<express_data id=\"DS1\">\n"
               "<osb:uos\n"
               "  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n"
               "  c=\"\">\n" +
               body +
               "</osb:uos>\n"
               "</express_data>\n"
               "</iso_10303_28>\n";
    }
    std::string WriteQln(const std::string& name, const std::string& body) const
    {
        return mDir.Write(name, Framed(body));
    }
    // Scans a framed file and completes the grid, as the import does before it builds.
    const OrvQLNEntityList& Scan(const std::string& body)
    {
        const std::string path = WriteQln("scan.qln", body);
        OrvQLNFile* file = OrvQLNFile::GetInstance();
        file->Open(path, "");
        file->ScanInFile();
        OrvQLNEntityGrid::GetInstance()->Complete();
        return file->GetEntities();
    }
    static OrvQLNEntity* Entity(const std::string& prefixedId)
    {
        return OrvQLNEntity::GetEntityByPrefixedId(prefixedId);
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Lines of the file log that hold the text.
    size_t CountLogged(const std::string& text) const
    {
        size_t count = 0;
        const std::string log = FileLog();
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // A master, its version and the item revision between them.
    static std::string Version(int id, const std::string& partNumber, const std::string& extra = "")
    {
        const std::string m = std::to_string(id), v = std::to_string(id + 1), r = std::to_string(id + 2);
        return "<J0prtmst x-id=\"ID" + m + "\"\n  Class=\"j0PrtMst\"\n/>\n" + "<J0prtver x-id=\"ID" + v +
               "\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"" + partNumber + "\"\n  Nomenclature=\"Nom " + partNumber +
               "\"\n  Revision=\"B\"\n  Sequence=\"003\"\n" + extra + "/>\n" + "<Itemrev x-id=\"ID" + r +
               "\"\n  Class=\"ItemRev\"\n  Left-r=\"ID" + m + "\"\n  Right-r=\"ID" + v +
               "\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n";
    }
    // A file entity of the class, below a version through a version-to-file relation.
    static std::string File(int id, int versionId, const std::string& cls, const std::string& path,
                            const std::string& extra = "")
    {
        const std::string f = std::to_string(id), r = std::to_string(id + 1);
        return "<" + OrvQLNTypeUtils::Qlnify(cls) + " x-id=\"ID" + f + "\"\n  Class=\"" + cls +
               "\"\n  Dataitemdesc=\"Desc " + f + "\"\n  Sequence=\"1\"\n  Relativepath=\"" + path + "\"\n" + extra +
               "/>\n" + "<J2pbidti x-id=\"ID" + r + "\"\n  Class=\"j2PbiDti\"\n  Left-r=\"ID" +
               std::to_string(versionId) + "\"\n  Right-r=\"ID" + f + "\"\n  Class1=\"j0PrtVer\"\n  Class2=\"" + cls +
               "\"\n/>\n";
    }
    // An assembly relation from a version to a master, with extra attribute lines.
    static std::string AssyRel(int id, int fatherVersion, int childMaster, const std::string& extra = "")
    {
        return "<J2pprdst x-id=\"ID" + std::to_string(id) + "\"\n  Class=\"j2pPrdSt\"\n  Left-r=\"ID" +
               std::to_string(fatherVersion) + "\"\n  Right-r=\"ID" + std::to_string(childMaster) +
               "\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0PrtMst\"\n" + extra + "/>\n";
    }

protected:
    TempDir mDir;
};
