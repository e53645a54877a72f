#pragma once
// Run-time environment dumps, environment access, locale switch and sleep.

#include <string>

void ORVNXSysUtils_DumpEnvVars();
void ORVNXSysUtils_DumpRunTimeInfo(int catiaOnly);
void ORVNXSysUtils_SetDumpAllEnvVars(int on);
void ORVNXSysUtils_PrintEnvVarInfo(const std::string& name, const std::string& description);
void ORVNXSysUtils_DumpCATIALevels();
void ORVNXSysUtils_GetCATIALevels(std::string& gaLevel, std::string& servicePack, std::string& hotfix);
std::string ORVNXSysUtils_GetOSName();
std::string ORVNXSysUtils_GetHostIDAsString();
std::string ORVNXSysUtils_GetEnv(const std::string& name);
void ORVNXSysUtils_SetLocaleToC();
void ORVNXSysUtils_ResetLocale();
void ORVNXSysUtils_SleepSeconds(int seconds);
// The value shown for an environment variable in a dump: secrets are masked.
std::string ORVNXSysUtils_MaskedEnvEntry(const std::string& entry);
