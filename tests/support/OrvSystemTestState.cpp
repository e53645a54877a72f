/*
 * Resets the static state of the file and system helpers, without one method calling another.
 * State held by value is overwritten with a fresh object, instances held by raw pointer are
 * deleted and their pointers cleared, and the remaining classes are put back through calls of
 * their own.
 */
#include "tests/support/OrvSystemTestState.h"

#include "base/strings/OrvHooks.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvFileFactory.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvTmpFile.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"

void OrvSystemTestState::ResetSystemTools()
{
    // This cache belongs to OrvHooks and is shared: OrvStringsTestState::ResetHooks empties it
    // too.
    OrvHooks::ResetTestSwitchCache();
    OrvSystemTools::State() = OrvSystemTools::Statics();
}

void OrvSystemTestState::ResetFileTools()
{
    OrvFileTools::State() = OrvFileTools::Statics();
}

void OrvSystemTestState::ResetFolderTools()
{
    OrvFolderTools::State() = OrvFolderTools::Statics();
}

void OrvSystemTestState::ResetStatCache()
{
    OrvStatCache::Reset();
}

void OrvSystemTestState::ResetSTLTools()
{
    OrvSTLTools::SetDumpMessageType(ORV_OUT_INFO);
}

void OrvSystemTestState::ResetConfig()
{
    delete OrvConfig::m_pInstance;
    // Cleared so that neither the next use nor a second reset meets the deleted object.
    OrvConfig::m_pInstance = nullptr;
}

void OrvSystemTestState::ResetFileFactory()
{
    delete OrvFileFactory::m_pInstance;
    OrvFileFactory::m_pInstance = nullptr;
}

void OrvSystemTestState::ResetTmpFile()
{
    OrvTmpFile::State() = OrvTmpFile::Statics();
}

void OrvSystemTestState::ResetTmpDir()
{
    OrvTmpDir::State() = OrvTmpDir::Statics();
}

void OrvSystemTestState::ResetZipTools()
{
    OrvZipTools::State() = OrvZipTools::Statics();
}

void OrvSystemTestState::ResetZipFileMgr()
{
    // Has to come before the assignment, which overwrites the pointer and would leak the manager.
    delete OrvZipFileMgr::State().instance;
    OrvZipFileMgr::State() = OrvZipFileMgr::Statics();
}

void OrvSystemTestState::ResetSystemFault()
{
    // Takes back a failure that a test asked for, so that it does not strike in the next one.
    OrvSystemFault::FailCall(0);
}

void OrvSystemTestState::ResetRunMadeFiles()
{
    OrvRunMadeFiles::ForgetAll();
}

void OrvSystemTestState::ResetStagedPlacement()
{
    // Both the list and the record folder are put back, since a folder set by one test would
    // otherwise hold for the next.
    OrvStagedPlacement::ForgetPlacedFiles();
    OrvStagedPlacement::SetRecordFolder(std::string());
}

void OrvSystemTestState::ResetRunTempFolder()
{
    // A test that wants its folders removed from disk has to do so before this, while they are
    // still known.
    OrvRunTempFolder::ForgetAll();
}
