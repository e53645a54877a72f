#pragma once

class OrvQLNEntity;

// The run's QLN modes as the QLN model reads them. OrvMDManager owns the
// mode and installs its getter here; until a getter is installed, its mode
// reads as not set (0) and no special attribute is omitted.
class OrvQLNRunModes
{
public:
    OrvQLNRunModes() = delete;

    using ModeGetter = int (*)();
    using OmitSpecialAttrTest = int (*)(const char* name, const OrvQLNEntity* entity);

    static void Install(ModeGetter qlnMode, ModeGetter qlnSubMode, ModeGetter folderWriteMode,
                        OmitSpecialAttrTest omitSpecialAttr);

    static int GetQlnMode();
    static int GetQlnSubMode();
    static int GetQlnFolderWriteMode();
    static int OmitSpecialAttr(const char* name, const OrvQLNEntity* entity);

    // The QLN folder modes that a scanned file decides (1 old style, 2 the
    // 12.1 style). Kept here while the master data installs no getter of its
    // own for the write mode.
    static int GetQlnFolderReadMode();
    static void SetQlnFolderReadMode(int mode);
    static void SetQlnFolderWriteMode(int mode);
    // Folder modes back to not set (tests).
    static void ResetFolderModes();
};
