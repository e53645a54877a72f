/*
 * Declares a call monitor with one shared instance: the constructor is private and copying is
 * deleted, so callers go through GetInstance. Its entry and exit hooks identify a call by source
 * file, line and function name, and the results are kept as OrvMonitorEntry records under string
 * keys. The severity helpers all end in Print and differ only in the type number they pass.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/log/OrvMonitorEntry.h"

// Counts calls and milliseconds of monitored library functions reported
// through the wrapper's entry and exit hooks, and traces them.
class OrvMonitor
{
public:
    static OrvMonitor* GetInstance();
    static void DeleteInstance();

    virtual ~OrvMonitor();

    bool IsActive() const { return mActive != 0; }
    void Enter(const std::string& file, int line, const std::string& function);
    void Exit(const std::string& file, int line, const std::string& function);
    std::string GetEntryFunctionId(const std::string& file, int exitLine, const std::string& function);
    void DumpStatistics();

    void Print(const std::string& text, const std::string& detail, int type);
    // The type number falls as severity rises, from 4 for debug to 1 for a severe warning.
    void PrintDebug(const std::string& text, const std::string& detail = "") { Print(text, detail, 4); }
    void PrintInfo(const std::string& text, const std::string& detail = "") { Print(text, detail, 3); }
    void PrintWarning(const std::string& text, const std::string& detail = "") { Print(text, detail, 2); }
    void PrintSevereWarning(const std::string& text, const std::string& detail = "") { Print(text, detail, 1); }
    void PrintSeparator();

    static std::string GetFunctionId(const std::string& file, int line, const std::string& function);
    // Hands out the member itself, not a copy, so the reference shows later changes and must not
    // outlive the monitor.
    const std::map<std::string, OrvMonitorEntry>& GetStatistics() const { return mStatistics; }
    int GetDepth() const { return mDepth; }

private:
    OrvMonitor();
    OrvMonitor(const OrvMonitor&) = delete;
    OrvMonitor& operator=(const OrvMonitor&) = delete;

    void WriteFileLine(const std::string& line);

    int mActive = 0;
    int mVerbose = 0;
    int mResultLog = 0;
    int mMonitorLog = 0;
    std::unique_ptr<std::ofstream> mMonitorFile;
    std::string mIndentation;
    int mDepth = 0;
    int64_t mTimeOrigin = -1;
    std::map<std::string, OrvMonitorEntry> mStatistics;
    std::map<int, int64_t> mEntryTimes;
    std::map<int, std::string> mEntryFunctions;

    static OrvMonitor* smpInstance;
};
