#pragma once

#include <string>

class OrvQLNEntity;

// What the run does with QLN data.
enum ORV_QLN_MODE
{
    ORV_QLN_MODE_UNKNOWN = 0,
    ORV_QLN_MODE_EXPORT_REPAIR = 1,
    ORV_QLN_MODE_IMPORT_CREATE = 2,
    ORV_QLN_MODE_IMPORT_PATCH = 3,
    ORV_QLN_MODE_IMPORT_REPAIR = 4,
    ORV_QLN_MODE_IMPORT_CREATE_PLMXML = 5,
    ORV_QLN_MODE_MAXIMUM = 6
};

// The run's QLN modes: what the run does with QLN data (ORV_QLN_MODE), its
// submode from the options, the kind of process the QLN file asks for, and
// the folder style of the QLN files read and written. The mode and submode
// are inputs of the run (OrvRunInputs): set only before they are settled;
// the rest comes from the QLN files and may change while they are read. The
// master-data manager (OrvMDManager) sets and reads them through here.
class OrvQLNRunModes
{
public:
    OrvQLNRunModes() = delete;

    static int GetQlnMode();
    static void SetQlnMode(int mode);
    // 1 when only disallowed things are scanned for (QuorelScanDisallowed
    // "Only"), 2 for JT wrappers only (QuorelJTInstantiation
    // "JtAsWrapperOnly"), else 0; set by the pre-processing.
    static int GetQlnSubMode();
    static void SetQlnSubMode(int subMode);

    // The kind of process the export collection of the QLN file read asks
    // for: 1 a meta and master data update of existing files (no assembly),
    // 2 a catalog data export, 3 the repair of a copy collection import;
    // 0 for none of them.
    static int GetQlnProcessType();
    static void SetQlnProcessType(int type);

    // The folder style: 1 folder entities and relations (old style), 2 the
    // 12.1 style; 0 until decided. The read mode follows the file entities a
    // scan meets; the write mode follows QuorelUseQlnFolder, or the file read
    // when that option is not set.
    static int GetQlnFolderReadMode();
    static void SetQlnFolderReadMode(int mode);
    static int GetQlnFolderWriteMode();
    static void SetQlnFolderWriteMode(int mode);

    // The version of the QLN file read: 441, 450, 460, 470 or 480 (the
    // default, also for a file without a version line), taken from its
    // version text.
    static int GetQLNVersion();
    static void SetQLNVersion(const std::string& text);

    // Whether a special PDM attribute is left out for the entity's class.
    // The master-data rules that decide it lie above this layer and fill the
    // hook; unfilled, nothing is left out.
    using OmitSpecialAttrTest = int (*)(const char* name, const OrvQLNEntity* entity);
    static void InstallOmitSpecialAttr(OmitSpecialAttrTest test);
    static bool OmitSpecialAttrIsInstalled();
    static int OmitSpecialAttr(const char* name, const OrvQLNEntity* entity);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int folderReadMode = 0;
        int folderWriteMode = 0;
        int qlnVersion = 480;
        int qlnProcessType = 0;
    };

private:
    friend class OrvQLNTestState;
    static Statics& State();
};
