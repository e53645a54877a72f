/*
 * Gathers the option values that the base layer needs into one OrvBaseSettings record and installs
 * that record as a whole. A change arrives by option name in OptionChanged, which compares it with
 * the names of the ids in kRead and calls Push on a hit; Push then rebuilds the record with
 * FromOptions. The id list and FromOptions have to be kept in step: an option read there but
 * absent from kRead would keep its old value in the base settings after a change, until something
 * else pushes.
 */
#include "options/OrvBaseSettingsPush.h"

#include <unordered_set>

#include "options/OrvOpt.h"

namespace
{
// Every option FromOptions reads.
constexpr OrvOptId kRead[] = {
    OrvOptId::QuorelVerbosity,
    OrvOptId::QuorelVerbosityStrictness,
    OrvOptId::QuorelConsoleLogPrefix,
    OrvOptId::QuorelFileLogPrefix,
    OrvOptId::QuorelConsoleLogDelta,
    OrvOptId::QuorelProcessAfterLineDump,
    OrvOptId::LogFile,
    OrvOptId::QuorelWriteErrorFile,
    OrvOptId::QuorelErrorFile,
    OrvOptId::QuorelQlnExport,
    OrvOptId::QuorelLogSubProcInfoFile,
    OrvOptId::QuorelSarnic,
    OrvOptId::QuorelLoadFailureToleration,
    OrvOptId::OrvMonitor,
    OrvOptId::QuorelSubProcLevel,
    OrvOptId::QuorelDoMeasureTasks,
    OrvOptId::QuorelWriteTachometerFile,
    OrvOptId::QuorelWriteTachometerDelta,
    OrvOptId::QuorelTrackTachometerFile,
    OrvOptId::QuorelTrackTachometerFilePeriod,
    OrvOptId::QuorelSubProcMTRangeMin,
    OrvOptId::QuorelSubProcMTRangeMax,
    OrvOptId::QuorelGenericTestSwitch,
    OrvOptId::KeepBatchConversionTmpDir,
    OrvOptId::OutFile,
    OrvOptId::QuorelZipTool,
    OrvOptId::QuorelZipToolOptions,
    OrvOptId::QuorelUnzipTool,
    OrvOptId::QuorelUnzipToolOptions,
    OrvOptId::SubProcessTimeoutInSeconds,
};

// Keeps "not set" apart from "set to an empty text": the first gives nullopt, the second an empty
// string.
std::optional<std::string> TextIfSet(OrvOptId id)
{
    return OrvOpt::IsSet(id) ? std::optional<std::string>(OrvOpt::Text(id)) : std::nullopt;
}
} // namespace

OrvBaseSettings OrvBaseSettingsPush::FromOptions()
{
    OrvBaseSettings s;
    s.verbosity = OrvOpt::Text(OrvOptId::QuorelVerbosity);
    // An exact comparison, so "strict" or an empty text gives false.
    s.strictVerbosity = OrvOpt::Text(OrvOptId::QuorelVerbosityStrictness) == "Strict";
    s.consoleLogPrefix = OrvOpt::QuorelConsoleLogPrefix();
    s.fileLogPrefix = OrvOpt::QuorelFileLogPrefix();
    s.consoleLogDelta = OrvOpt::QuorelConsoleLogDelta();
    s.processAfterLineDump = OrvOpt::QuorelProcessAfterLineDump();
    s.logFile = OrvOpt::LogFile();
    // The test runs the other way round here: every text except exactly "No" turns the error file
    // on, an empty one included.
    s.writeErrorFile = OrvOpt::Text(OrvOptId::QuorelWriteErrorFile) != "No";
    s.errorFile = OrvOpt::QuorelErrorFile();
    s.qlnExport = OrvOpt::QuorelQlnExport();
    s.subProcInfoFile = OrvOpt::QuorelLogSubProcInfoFile();
    s.sarnic = OrvOpt::Text(OrvOptId::QuorelSarnic);
    s.loadFailureToleration = OrvOpt::QuorelLoadFailureToleration();
    s.monitor = OrvOpt::Text(OrvOptId::OrvMonitor);
    s.subProcLevel = OrvOpt::QuorelSubProcLevel();
    s.measureTasks = OrvOpt::QuorelDoMeasureTasks();
    s.tachometerFile = OrvOpt::QuorelWriteTachometerFile();
    s.tachometerDelta = OrvOpt::QuorelWriteTachometerDelta();
    s.trackedTachometerFile = OrvOpt::QuorelTrackTachometerFile();
    s.trackedTachometerPeriod = OrvOpt::QuorelTrackTachometerFilePeriod();
    s.subProcRangeMin = OrvOpt::QuorelSubProcMTRangeMin();
    s.subProcRangeMax = OrvOpt::QuorelSubProcMTRangeMax();
    s.testSwitch = OrvOpt::QuorelGenericTestSwitch();
    s.keepTmpDirs = OrvOpt::KeepBatchConversionTmpDir();
    s.outFile = OrvOpt::OutFile();
    s.zipTool = TextIfSet(OrvOptId::QuorelZipTool);
    s.zipToolOptions = TextIfSet(OrvOptId::QuorelZipToolOptions);
    s.unzipTool = TextIfSet(OrvOptId::QuorelUnzipTool);
    s.unzipToolOptions = TextIfSet(OrvOptId::QuorelUnzipToolOptions);
    // The field is written only when the option is set; otherwise it keeps the value a fresh
    // OrvBaseSettings starts with.
    if (OrvOpt::IsSet(OrvOptId::SubProcessTimeoutInSeconds))
        s.subProcessTimeout = OrvOpt::Int(OrvOptId::SubProcessTimeoutInSeconds, 0);
    return s;
}

void OrvBaseSettingsPush::Push()
{
    // Any single change replaces the whole record, so the fields always come from one pass over
    // the options.
    OrvBaseSettings::Set(FromOptions());
}

void OrvBaseSettingsPush::OptionChanged(const std::string& name)
{
    // Built once, on the first call, because OrvOption::MarkSet comes through here on every set
    // and should cost no more than a hash lookup. The lookup is exact, so callers must pass the
    // full option name in the spelling OrvOpt::Name gives.
    static const std::unordered_set<std::string> read = []
    {
        std::unordered_set<std::string> names;
        for (const OrvOptId id : kRead)
            names.insert(OrvOpt::Name(id));
        return names;
    }();
    if (read.count(name) != 0)
        Push();
}
