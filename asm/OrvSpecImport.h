#pragma once

#include <string>

class OrvMeshContainerList;

// Type codes of the importers. The importers of this program are QLN (17),
// XPDM (18), NX (19) and PLMXML (16).
enum OrvImportType
{
    ORV_IMPORT_TYPE_UNKNOWN = 0,
    ORV_IMPORT_TYPE_STEP = 1,
    ORV_IMPORT_TYPE_VDAFS = 3,
    ORV_IMPORT_TYPE_CATIAV5 = 4,
    ORV_IMPORT_TYPE_STL = 7,
    ORV_IMPORT_TYPE_JT = 8,
    ORV_IMPORT_TYPE_MSTN = 9,
    ORV_IMPORT_TYPE_HW = 11,
    ORV_IMPORT_TYPE_IV = 13,
    ORV_IMPORT_TYPE_VRML = 14,
    ORV_IMPORT_TYPE_PLMXML = 16,
    ORV_IMPORT_TYPE_QLN = 17,
    ORV_IMPORT_TYPE_XPDM = 18,
    ORV_IMPORT_TYPE_NX = 19,
};

// The interface of every reader of an input file into the master structure.
// An importer reports its own failures through the driver's abort.
class OrvSpecImport
{
public:
    OrvSpecImport() = default;
    virtual ~OrvSpecImport() = default;
    OrvSpecImport(const OrvSpecImport&) = delete;
    OrvSpecImport& operator=(const OrvSpecImport&) = delete;

    virtual void ReadFile(const std::string& fileName) = 0;
    virtual OrvImportType GetType() = 0;
    // Lets an importer adjust options before it reads.
    virtual void SwitchOptions() {}
    // Only an importer of meshes has a container list; this program reads none.
    virtual const OrvMeshContainerList* GetMeshContList() const { return nullptr; }

    void SetNotifyCallback(void (*callback)(int)) { mNotifyCallback = callback; }

    static std::string GetName(int type);

protected:
    void (*mNotifyCallback)(int) = nullptr;
};
