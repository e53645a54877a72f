#pragma once
// The process-wide state of the library's utilities (log, files,
// environment), one struct each whose defaults are its state at load. Only
// the utilities themselves use it; the test-support library puts it back
// between tests.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "nxwrapper/ORVNXSysUtils.h"

struct ORVNXSysUtilsLogState
{
    int level = 5;
    std::ostream* stream = nullptr;
    std::string streamPrefix;
    std::string consolePrefix;
    int timeStamps = 0;
    std::string indent;
    int lineCounter = 0;
    int errorFlag = 0;
    int warningFlag = 0;
    FILE* logFile = nullptr;
    std::string logFileName;
    int sysLogMode = -1;
    std::string testSwitch;
    int atHome = 0;
    ORVNXFileExistsCallback fileExists = nullptr;
    ORVNXFileIsDirectoryCallback fileIsDirectory = nullptr;
    ORVNXFileSizeCallback fileSize = nullptr;
    ORVNXFilesChangedCallback filesChanged = nullptr;
    ORVNXTachometerCallback tachometer = nullptr;
    ORVNXAfterDumpCallback afterDump = nullptr;
    ORVNXStatsCallback stats = nullptr;
    ORVNXAbortCallback abort = nullptr;
    ORVNXErrorMsgCallback errorMsg = nullptr;
    ORVNXMonitorCallback monitorEnter = nullptr;
    ORVNXMonitorCallback monitorExit = nullptr;
    ORVNXFileCallCallback fileCall = nullptr;
    ORVNXFileCallDoneCallback fileCallDone = nullptr;
};
ORVNXSysUtilsLogState& ORVNXSysUtils_LogState();

struct ORVNXSysUtilsFileState
{
    std::string workingBaseDir;
    int fileTrace = 0;
};
ORVNXSysUtilsFileState& ORVNXSysUtils_FileState();

struct ORVNXSysUtilsEnvState
{
    int dumpAll = 0;
    // Saved locales, outermost first: a second switch keeps the first one.
    std::vector<std::vector<std::string>> saved;
};
ORVNXSysUtilsEnvState& ORVNXSysUtils_EnvState();
