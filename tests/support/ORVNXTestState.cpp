/*
 * Reaches into the static state of the wrapper classes and puts it back by assigning a newly
 * constructed state object over the old one. What a plain assignment would lose is released first:
 * retired part wrappers are deleted and the log file is closed. The options are emptied in place
 * instead. Two further methods enter files as saved or unsaved without a real save.
 */
#include "tests/support/ORVNXTestState.h"

#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsState.h"

void ORVNXTestState::ResetObject()
{
    ORVNXObject::s_statics = ORVNXObject::Statics();
}

void ORVNXTestState::ResetPart()
{
    // The list holds plain pointers, so replacing the state alone would leak the wrappers. Until
    // the assignment below, the list still holds the deleted pointers.
    for (ORVNXPart* part : ORVNXPart::State().retiredParts)
        delete part;
    ORVNXPart::State() = ORVNXPart::Statics();
}

void ORVNXTestState::RecordSavedFile(const std::string& path, bool created)
{
    ORVNXPart::RecordSavedFile(path, created);
}

void ORVNXTestState::RecordUnsavedFile(const std::string& path)
{
    ORVNXPart::State().unsavedFiles.insert(path);
}

void ORVNXTestState::ResetPartClassificator()
{
    ORVNXPartClassificator::State() = ORVNXPartClassificator::Statics();
}

void ORVNXTestState::ResetPartDependencies()
{
    ORVNXPartDependencies::smState = ORVNXPartDependencies::Statics();
}

void ORVNXTestState::ResetSetup()
{
    ORVNXSetup::State() = ORVNXSetup::Statics();
}

void ORVNXTestState::ResetSession()
{
    ORVNXSession::State() = ORVNXSession::Statics();
}

void ORVNXTestState::ResetLoadOptions()
{
    ORVNXLoadOptions::sState = ORVNXLoadOptions::Statics();
}

void ORVNXTestState::ResetOptions()
{
    ORVNXOptionManager::GetInstance().m_options.clear();
}

void ORVNXTestState::ResetLog()
{
    // Must come before the new log state is assigned, which would forget the file while it is
    // still open.
    ORVNXSysUtils_CloseLogFile();
    ORVNXSysUtils_LogState() = ORVNXSysUtilsLogState();
}

void ORVNXTestState::ResetFiles()
{
    ORVNXSysUtils_FileState() = ORVNXSysUtilsFileState();
}

void ORVNXTestState::ResetEnv()
{
    ORVNXSysUtils_EnvState() = ORVNXSysUtilsEnvState();
}
