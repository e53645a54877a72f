/*
 * Keeps the modes of the run behind static getters and setters. Mode and sub-mode are read from
 * and written to OrvRunInputs, while process type, folder modes and version live in gState here.
 * The test for special attributes is a separate function pointer, installed at run time and asked
 * through OmitSpecialAttr.
 */
#include "qln/OrvQLNRunModes.h"

#include <string>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvRunInputs.h"

namespace
{
// The folder modes may change while a file is read, from here or from the
// master-data manager: a change is noted wherever it comes from.
void NoteFolderChange(const char* context, int current, int mode)
{
    // 0 counts as not set yet: a change from 0 to 2 or from 2 to 2 is silent, one from 2 to 3 or
    // from 2 back to 0 is noted.
    if (current != 0 && current != mode)
        OrvQuorel::DebugOutput(context, "mode gets overwritten to " + std::to_string(mode));
}

OrvQLNRunModes::Statics gState;
// A plain function pointer: constant-initialised, so an installation made
// while other statics are initialised is never overwritten.
OrvQLNRunModes::OmitSpecialAttrTest g_OmitSpecialAttr = nullptr;
} // namespace

int OrvQLNRunModes::GetQlnMode()
{
    return OrvRunInputs::QlnMode();
}

void OrvQLNRunModes::SetQlnMode(int mode)
{
    OrvRunInputs::Edit().qlnMode = mode;
}

int OrvQLNRunModes::GetQlnSubMode()
{
    return OrvRunInputs::QlnSubMode();
}

void OrvQLNRunModes::SetQlnSubMode(int subMode)
{
    OrvRunInputs::Edit().qlnSubMode = subMode;
}

int OrvQLNRunModes::GetQlnProcessType()
{
    return gState.qlnProcessType;
}

void OrvQLNRunModes::SetQlnProcessType(int type)
{
    gState.qlnProcessType = type;
}

int OrvQLNRunModes::GetQlnFolderReadMode()
{
    return gState.folderReadMode;
}

void OrvQLNRunModes::SetQlnFolderReadMode(int mode)
{
    // Must come before the assignment, since it compares the old mode with the new one.
    NoteFolderChange("OrvMDManager::SetQlnFolderReadMode", gState.folderReadMode, mode);
    gState.folderReadMode = mode;
}

int OrvQLNRunModes::GetQlnFolderWriteMode()
{
    return gState.folderWriteMode;
}

void OrvQLNRunModes::SetQlnFolderWriteMode(int mode)
{
    NoteFolderChange("OrvMDManager::SetQlnFolderWriteMode", gState.folderWriteMode, mode);
    gState.folderWriteMode = mode;
}

int OrvQLNRunModes::GetQLNVersion()
{
    return gState.qlnVersion;
}

void OrvQLNRunModes::SetQLNVersion(const std::string& text)
{
    // The first hit decides. Empty text gives 480, text without "Quellin" gives 450 whatever
    // number it holds, and "Quellin" with none of the listed numbers keeps 460.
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
    gState.qlnVersion = version;
}

void OrvQLNRunModes::InstallOmitSpecialAttr(OmitSpecialAttrTest test)
{
    // A later installation replaces the earlier one. Passing null takes the test out, and
    // OmitSpecialAttr then answers 0.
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

OrvQLNRunModes::Statics& OrvQLNRunModes::State()
{
    return gState;
}
