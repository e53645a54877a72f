/*
 * Checks OrvTime as a count of seconds that serves both as a duration and as a point in time.
 * Durations split the count into hours, minutes and seconds, while dates and times go through the
 * local time zone. Expected calendar texts are therefore built with mktime or localtime_r in the
 * same zone, so the tests hold wherever they run. The last test also sends such a time through
 * OrvSystemTools::Datim, which must agree with the class.
 */
#include "base/system/OrvTime.h"

#include <gtest/gtest.h>

#include "base/system/OrvSystemTools.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace
{

TEST(OrvTimeTest, Durations)
{
    struct Case
    {
        int64_t seconds;
        const char* text;
        int hours, minutes, secs, totalMinutes, totalSeconds;
    };
    // 3725 is 1 * 3600 + 2 * 60 + 5. Hours do not wrap after a day, so 90000 seconds read
    // 25:00:00. A negative count puts the sign on the part that holds it: -60 is minus one minute,
    // with hours and seconds at zero.
    const Case cases[] = {
        {0, "00:00:00", 0, 0, 0, 0, 0},
        {3725, "01:02:05", 1, 2, 5, 62, 3725},
        {90000, "25:00:00", 25, 0, 0, 1500, 90000},
        {-60, "00:-1:00", 0, -1, 0, -1, -60},
    };
    for (const auto& c : cases)
    {
        const OrvTime t(c.seconds);
        EXPECT_EQ(t.GetDurationString(), c.text) << c.seconds;
        EXPECT_EQ(t.GetHours(), c.hours) << c.seconds;
        EXPECT_EQ(t.GetMinutes(), c.minutes) << c.seconds;
        EXPECT_EQ(t.GetSeconds(), c.secs) << c.seconds;
        EXPECT_EQ(t.GetTotalHours(), c.hours) << c.seconds;
        EXPECT_EQ(t.GetTotalMinutes(), c.totalMinutes) << c.seconds;
        EXPECT_EQ(t.GetTotalSeconds(), c.totalSeconds) << c.seconds;
    }
    EXPECT_EQ(OrvTime().GetDurationString(), "00:00:00");
}

TEST(OrvTimeTest, ArithmeticAndComparison)
{
    OrvTime a(110);
    const OrvTime b(100);
    EXPECT_EQ((a - b).GetValue(), 10);
    EXPECT_EQ((a + b).GetValue(), 210);
    a -= b;
    // The value is now 110 - 100 = 10, compared with a plain number; adding 5 makes the 15 below.
    EXPECT_TRUE(a == 10);
    a += OrvTime(5);
    EXPECT_TRUE(a == OrvTime(15));
    EXPECT_TRUE(OrvTime() == 0);
    EXPECT_FALSE(OrvTime(1) == 0);
    EXPECT_EQ(OrvTime(uint64_t{5}).GetValue(), 5);
    OrvTime now;
    // SetNow and SetValue return the object, so the value can be read in the same expression.
    EXPECT_GT(now.SetNow().GetValue(), 1700000000);
    EXPECT_EQ(now.SetValue(7).GetValue(), 7);
}

TEST(OrvTimeTest, LocalDateAndTimeTexts)
{
    std::tm tm{};
    // Years count from 1900 and months from zero, so 124 and 1 mean February 2024, whose 29th
    // exists because it is a leap year.
    tm.tm_year = 124;
    tm.tm_mon = 1;
    tm.tm_mday = 29;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    // A negative value lets mktime find out whether summer time applies; a fixed 0 could shift the
    // hour in some zones.
    tm.tm_isdst = -1;
    const OrvTime t(static_cast<int64_t>(std::mktime(&tm)));
    EXPECT_EQ(t.GetDateTimeString(true), "2024-02-29 23:59:58");
    EXPECT_EQ(t.GetDateTimeString(false), "2024-02-29 23-59-58");
    EXPECT_EQ(t.GetDateString(), "2024-02-29");
    EXPECT_TRUE(std::regex_match(OrvTime(true).GetTimeString(true), std::regex("\\d\\d:\\d\\d:\\d\\d")));
}

// The texts are printf's "%4d-%.2d-%.2d" and "%.2d:%.2d:%.2d" of the local time,
// also for years of fewer than four digits, five digits or below zero.
TEST(OrvTimeTest, DateAndTimeTextsMatchPrintf)
{
    // The values lie on both sides of zero and of the change to five-digit years. -50000000000
    // falls in the year 385, which "%4d" fills with a blank and not with a zero.
    const int64_t cases[] = {0,
                             -1,
                             86399,
                             951782400,
                             1798761599,
                             -2208988800,
                             -50000000000,
                             -62167219200LL,
                             -65000000000LL,
                             253402300799LL,
                             253402300800LL,
                             400000000000LL};
    for (const int64_t value : cases)
    {
        const std::time_t t = static_cast<std::time_t>(value);
        std::tm tm{};
        // Stops the test if the conversion fails, since tm would then hold no date to compare
        // with.
        ASSERT_NE(localtime_r(&t, &tm), nullptr) << value;
        char date[64];
        char colon[64];
        char dash[64];
        std::snprintf(date, sizeof date, "%4d-%.2d-%.2d", 1900 + tm.tm_year, tm.tm_mon + 1, tm.tm_mday);
        std::snprintf(colon, sizeof colon, "%.2d:%.2d:%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::snprintf(dash, sizeof dash, "%.2d-%.2d-%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        const OrvTime time(value);
        EXPECT_EQ(time.GetDateString(), date) << value;
        EXPECT_EQ(time.GetTimeString(true), colon) << value;
        EXPECT_EQ(time.GetTimeString(false), dash) << value;
        EXPECT_EQ(time.GetDateTimeString(true), std::string(date) + " " + colon) << value;
        EXPECT_EQ(time.GetDateTimeString(false), std::string(date) + " " + dash) << value;
    }
}

// Dates print their calendar year: 1970 to 1990 (zip files are dated from
// 1980 on) as well as the years around them and far off.
TEST(OrvTimeTest, DatesPrintTheirCalendarYear)
{
    // Years before 1970 give negative seconds, and years such as 2038 and 2101 need more than 31
    // bits.
    const int years[] = {1895, 1900, 1905, 1969, 1970, 1980, 1989, 1990, 1991,
                         1999, 2000, 2026, 2038, 2090, 2100, 2101, 3800};
    for (const int year : years)
    {
        // Noon of the 2nd of March stays on that day in every time zone.
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = 2;
        tm.tm_mday = 2;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        const OrvTime at(static_cast<int64_t>(std::mktime(&tm)));
        const std::string expected = std::to_string(year) + "-03-02";
        EXPECT_EQ(at.GetDateString(), expected) << year;
        EXPECT_EQ(at.GetDateTimeString(true), expected + " 12:00:00") << year;
        // Exactly ten and eight characters plus the closing zero, as Datim needs.
        char date[11] = {0};
        char time[9] = {0};
        // The fourth argument makes Datim print the given time; without it the current time is
        // used.
        OrvSystemTools::Datim(date, time, 1, at);
        EXPECT_EQ(std::string(date), expected) << year;
        EXPECT_EQ(std::string(time), "12:00:00") << year;
    }
}

} // namespace
