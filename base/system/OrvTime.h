#pragma once

#include <cstdint>
#include <string>

// A count of seconds: a point in time (seconds since 1970, UTC) or a duration.
class OrvTime
{
public:
    OrvTime() = default;
    explicit OrvTime(bool now);
    // A count of seconds; one constructor per integer width, so that a literal
    // such as OrvTime(0) is not taken for the now-flag.
    OrvTime(int seconds) : mValue(seconds) {}
    OrvTime(long seconds) : mValue(seconds) {}
    OrvTime(long long seconds) : mValue(seconds) {}
    OrvTime(unsigned int seconds) : mValue(seconds) {}
    OrvTime(unsigned long seconds) : mValue(static_cast<int64_t>(seconds)) {}
    OrvTime(unsigned long long seconds) : mValue(static_cast<int64_t>(seconds)) {}

    OrvTime& SetNow();
    OrvTime& SetValue(int64_t seconds);
    int64_t GetValue() const { return mValue; }

    std::string GetDurationString() const;
    std::string GetTimeString(bool colon) const;
    std::string GetDateString() const;
    std::string GetDateTimeString(bool colon) const;

    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;
    int GetTotalHours() const;
    int GetTotalMinutes() const;
    int GetTotalSeconds() const;

    OrvTime& operator+=(const OrvTime& other);
    OrvTime& operator-=(const OrvTime& other);
    OrvTime operator+(const OrvTime& other) const;
    OrvTime operator-(const OrvTime& other) const;
    bool operator==(const OrvTime& other) const { return mValue == other.mValue; }
    bool operator==(int64_t seconds) const { return mValue == seconds; }

    // hh:mm:ss of a count of seconds since the epoch, local time.
    static std::string TimeOfDay(int64_t seconds);

private:
    int64_t mValue = 0;
};
