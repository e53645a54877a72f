#include "qln/OrvQLNRunModes.h"

#include <string>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"

namespace
{
// The folder modes may change while a file is read, from here or from the
// master-data manager: a change is noted wherever it comes from.
void NoteFolderChange(const char* context, int current, int mode)
{
    if (current != 0 && current != mode)
        OrvQuorel::DebugOutput(context, "mode gets overwritten to " + std::to_string(mode));
}

int g_QlnMode = 0;
int g_QlnSubMode = 0;
int g_FolderReadMode = 0;
int g_FolderWriteMode = 0;
int g_QLNVersion = 480;
// A plain function pointer: constant-initialised, so an installation made
// while other statics are initialised is never overwritten.
OrvQLNRunModes::OmitSpecialAttrTest g_OmitSpecialAttr = nullptr;
} // namespace

int OrvQLNRunModes::GetQlnMode()
{
    return g_QlnMode;
}

void OrvQLNRunModes::SetQlnMode(int mode)
{
    g_QlnMode = mode;
}

int OrvQLNRunModes::GetQlnSubMode()
{
    return g_QlnSubMode;
}

void OrvQLNRunModes::SetQlnSubMode(int subMode)
{
    g_QlnSubMode = subMode;
}

int OrvQLNRunModes::GetQlnFolderReadMode()
{
    return g_FolderReadMode;
}

void OrvQLNRunModes::SetQlnFolderReadMode(int mode)
{
    NoteFolderChange("OrvMDManager::SetQlnFolderReadMode", g_FolderReadMode, mode);
    g_FolderReadMode = mode;
}

int OrvQLNRunModes::GetQlnFolderWriteMode()
{
    return g_FolderWriteMode;
}

void OrvQLNRunModes::SetQlnFolderWriteMode(int mode)
{
    NoteFolderChange("OrvMDManager::SetQlnFolderWriteMode", g_FolderWriteMode, mode);
    g_FolderWriteMode = mode;
}

int OrvQLNRunModes::GetQLNVersion()
{
    return g_QLNVersion;
}

void OrvQLNRunModes::SetQLNVersion(const std::string& text)
{
    int version = 460;
    if (text.empty())
        version = 480;
    else if (!OrvStringTools::Contains(text, "Quellin"))
        version = 450;
    else if (OrvStringTools::Contains(text, "4.4.1"))
        version = 441;
    else if (OrvStringTools::Contains(text, "4.5"))
        version = 450;
    else if (OrvStringTools::Contains(text, "4.6"))
        version = 460;
    else if (OrvStringTools::Contains(text, "4.7"))
        version = 470;
    g_QLNVersion = version;
}

void OrvQLNRunModes::InstallOmitSpecialAttr(OmitSpecialAttrTest test)
{
    g_OmitSpecialAttr = test;
}

bool OrvQLNRunModes::OmitSpecialAttrIsInstalled()
{
    return g_OmitSpecialAttr != nullptr;
}

int OrvQLNRunModes::OmitSpecialAttr(const char* name, const OrvQLNEntity* entity)
{
    return g_OmitSpecialAttr != nullptr ? g_OmitSpecialAttr(name, entity) : 0;
}

void OrvQLNRunModes::ResetFolderModes()
{
    g_FolderReadMode = 0;
    g_FolderWriteMode = 0;
}

void OrvQLNRunModes::Reset()
{
    g_QlnMode = 0;
    g_QlnSubMode = 0;
    g_QLNVersion = 480;
    ResetFolderModes();
}
