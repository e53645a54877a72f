#include "qln/OrvQLNRunModes.h"

namespace
{
// Plain function pointers: constant-initialised, so an installation made
// while other statics are initialised is never overwritten.
OrvQLNRunModes::ModeGetter g_QlnMode = nullptr;
OrvQLNRunModes::ModeGetter g_QlnSubMode = nullptr;
OrvQLNRunModes::ModeGetter g_FolderWriteMode = nullptr;
OrvQLNRunModes::OmitSpecialAttrTest g_OmitSpecialAttr = nullptr;
int g_FolderReadMode = 0;
int g_FolderWriteModeSet = 0;
} // namespace

void OrvQLNRunModes::Install(ModeGetter qlnMode, ModeGetter qlnSubMode, ModeGetter folderWriteMode,
                             OmitSpecialAttrTest omitSpecialAttr)
{
    g_QlnMode = qlnMode;
    g_QlnSubMode = qlnSubMode;
    g_FolderWriteMode = folderWriteMode;
    g_OmitSpecialAttr = omitSpecialAttr;
}

int OrvQLNRunModes::GetQlnMode()
{
    return g_QlnMode != nullptr ? g_QlnMode() : 0;
}

int OrvQLNRunModes::GetQlnSubMode()
{
    return g_QlnSubMode != nullptr ? g_QlnSubMode() : 0;
}

int OrvQLNRunModes::GetQlnFolderWriteMode()
{
    return g_FolderWriteMode != nullptr ? g_FolderWriteMode() : g_FolderWriteModeSet;
}

int OrvQLNRunModes::GetQlnFolderReadMode()
{
    return g_FolderReadMode;
}

void OrvQLNRunModes::SetQlnFolderReadMode(int mode)
{
    g_FolderReadMode = mode;
}

void OrvQLNRunModes::SetQlnFolderWriteMode(int mode)
{
    g_FolderWriteModeSet = mode;
}

void OrvQLNRunModes::ResetFolderModes()
{
    g_FolderReadMode = 0;
    g_FolderWriteModeSet = 0;
}

int OrvQLNRunModes::OmitSpecialAttr(const char* name, const OrvQLNEntity* entity)
{
    return g_OmitSpecialAttr != nullptr ? g_OmitSpecialAttr(name, entity) : 0;
}
