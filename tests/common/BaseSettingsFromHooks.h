/*
 * Reads the options by name through OrvHooks at the time of the call and returns them as a fresh
 * OrvBaseSettings, without installing it. HookOptions does that: it passes the result to
 * OrvBaseSettings::Set after each change of its values, so the settings are a snapshot that has to
 * be built again whenever an option changes.
 */
#pragma once

#include <optional>
#include <string>

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvHooks.h"

// The base settings as the program's option layer would set them from the
// option values the hooks give: what the tests of every layer set as
// options reaches the base layer so. The option layer's tests check that
// both agree.
inline OrvBaseSettings BaseSettingsFromHooks()
{
    const auto text = [](const char* name) { return OrvHooks::OptionText(name); };
    const auto number = [](const char* name) { return OrvHooks::OptionInt(name, 0); };
    // Keeps an option that is not set (nullopt) apart from one set to an empty text (an optional
    // holding "").
    const auto textIfSet = [&](const char* name)
    { return OrvHooks::OptionIsSet(name) ? std::optional<std::string>(text(name)) : std::nullopt; };
    OrvBaseSettings s;
    s.verbosity = text("QuorelVerbosity");
    // The match is exact: "Strict" gives true, "strict" or an empty text gives false.
    s.strictVerbosity = text("QuorelVerbosityStrictness") == "Strict";
    s.consoleLogPrefix = text("QuorelConsoleLogPrefix");
    s.fileLogPrefix = text("QuorelFileLogPrefix");
    s.consoleLogDelta = number("QuorelConsoleLogDelta");
    s.processAfterLineDump = text("QuorelProcessAfterLineDump");
    s.logFile = text("LogFile");
    // On unless the text is exactly "No", so an empty text or "no" also gives true.
    s.writeErrorFile = text("QuorelWriteErrorFile") != "No";
    s.errorFile = text("QuorelErrorFile");
    s.qlnExport = OrvHooks::OptionBool("QuorelQlnExport");
    s.subProcInfoFile = text("QuorelLogSubProcInfoFile");
    s.sarnic = text("QuorelSarnic");
    s.loadFailureToleration = text("QuorelLoadFailureToleration");
    s.monitor = text("OrvMonitor");
    s.subProcLevel = number("QuorelSubProcLevel");
    s.measureTasks = OrvHooks::OptionBool("QuorelDoMeasureTasks");
    s.tachometerFile = text("QuorelWriteTachometerFile");
    s.tachometerDelta = number("QuorelWriteTachometerDelta");
    s.trackedTachometerFile = text("QuorelTrackTachometerFile");
    s.trackedTachometerPeriod = number("QuorelTrackTachometerFilePeriod");
    s.subProcRangeMin = number("QuorelSubProcMTRangeMin");
    s.subProcRangeMax = number("QuorelSubProcMTRangeMax");
    s.testSwitch = text("QuorelGenericTestSwitch");
    s.keepTmpDirs = OrvHooks::OptionBool("KeepBatchConversionTmpDir");
    s.outFile = text("OutFile");
    s.zipTool = textIfSet("QuorelZipTool");
    s.zipToolOptions = textIfSet("QuorelZipToolOptions");
    s.unzipTool = textIfSet("QuorelUnzipTool");
    s.unzipToolOptions = textIfSet("QuorelUnzipToolOptions");
    // Assigned only when the option is set; otherwise the field keeps the value OrvBaseSettings
    // starts with.
    if (OrvHooks::OptionIsSet("SubProcessTimeoutInSeconds"))
        s.subProcessTimeout = number("SubProcessTimeoutInSeconds");
    return s;
}
