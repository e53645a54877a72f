#pragma once

#include <optional>
#include <string>

// What the base layer needs of the run's settings: the log's verbosity,
// prefixes and files, the measured tasks and the tachometer, the test
// switch, the temporary folders and the tools it runs. The base layer reads
// no option: the option layer sets this value whenever an option may have
// changed, so it always holds what the options say at that moment. Until
// it is first set (a run without option list, as in the tests of the base
// layer) every field holds the default of its option.
struct OrvBaseSettings
{
    // The log
    std::string verbosity = "Warning"; // "Trace", "Info", "Warning" or "Error"
    bool strictVerbosity = false;
    std::string consoleLogPrefix;
    std::string fileLogPrefix;
    int consoleLogDelta = 25;
    std::string processAfterLineDump;
    std::string logFile;
    bool writeErrorFile = true;
    std::string errorFile = "DravonelError.txt";
    // A reverse run that writes the exchange file for the PDM system: the
    // error file holds the bare reason then.
    bool qlnExport = false;
    std::string subProcInfoFile = "<unknown>";
    std::string sarnic = "No"; // "No", "Only" or "Add"
    std::string loadFailureToleration;
    std::string monitor = "No"; // "No", "ResultLog", "MonitorLog" or "FullLog"
    int subProcLevel = 0;

    // Measured tasks and the tachometer
    bool measureTasks = false;
    std::string tachometerFile = "/tmp/tachometer.txt";
    int tachometerDelta = 1;
    std::string trackedTachometerFile;
    int trackedTachometerPeriod = 1;
    int subProcRangeMin = 0;
    int subProcRangeMax = 100;

    // The words of the generic test switch.
    std::string testSwitch = ">void<";

    // Files and processes
    bool keepTmpDirs = false;
    std::string outFile = "test.stp"; // the run's output file, whose folder takes copies
    // Unset, each caller has its own fallback.
    std::optional<std::string> zipTool;
    std::optional<std::string> zipToolOptions;
    std::optional<std::string> unzipTool;
    std::optional<std::string> unzipToolOptions;
    // Unset, a sub-process has the time-out its caller gives it.
    std::optional<int> subProcessTimeout;

    bool operator==(const OrvBaseSettings&) const = default;

    static const OrvBaseSettings& Current();
    static void Set(const OrvBaseSettings& settings);
};
