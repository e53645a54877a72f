#pragma once

#include <cstdint>
#include <string>

// Estimate quality of the measured-task manager; the progress-meter file
// carries it as that many '*'.
typedef int ORV_TASKMEASURE_QTY;

// The progress-meter file: one line "progress||seconds||" + quality stars,
// shared by a run and its level-1 children, read by observers outside.
class OrvTachometer
{
public:
    static OrvTachometer* GetInstance();

    OrvTachometer(const OrvTachometer& other) = default;
    OrvTachometer& operator=(const OrvTachometer& other) = default;

    void SetTachometerFile(const std::string& file) { mTachometerFile = file; }
    const std::string& GetTachometerFile() const { return mTachometerFile; }
    void SetEstimatedOverallTime(int seconds) { mEstimatedOverallTime = seconds == 0 ? 1 : seconds; }
    void SetEstimatedOverallProgress(int percent) { mEstimatedOverallProgress = percent; }
    int GetEstimatedOverallTime() const { return mEstimatedOverallTime; }
    int GetEstimatedOverallProgress() const { return mEstimatedOverallProgress; }

    void WriteTachometerFile(ORV_TASKMEASURE_QTY quality);
    int ReadTachometerFileEstimatedOverallProgress();
    void DisassembleTachometerFile(int& progress, int& seconds, ORV_TASKMEASURE_QTY& quality);
    static void DisassembleTachometerFile(const std::string& file, int& progress, int& seconds,
                                          ORV_TASKMEASURE_QTY& quality);
    static void DisplayTachometerFile(const std::string& file, int decreasedProgress);
    void DisplayTachometerFile(int decreasedProgress);
    // Displays another run's file once per period; returns only for an
    // empty name.
    static void TrackTachometerFile(const std::string& file);
    // One tracking round per period, `rounds` times (tests); a negative
    // count runs for ever.
    static void TrackTachometerFileRounds(const std::string& file, int rounds);

    // The display line of a progress-meter line.
    static std::string FormatDisplayLine(const std::string& line, int decreasedProgress);

protected:
    static OrvTachometer* m_pInstance;

private:
    OrvTachometer() = default;
    ~OrvTachometer() = default;

    int32_t mEstimatedOverallTime = 0;
    int32_t mEstimatedOverallProgress = 0;
    std::string mTachometerFile;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // When a progress line was last shown.
        bool haveLastDisplay = false;
        int64_t lastDisplay = 0;
    };

private:
    friend class OrvLogTestState;
    static Statics& State();
};

// Splits one progress-meter line at "||" into progress, seconds and stars.
void DisAssembleProgressLine(const std::string& line, int& progress, int& seconds, std::string& stars);
