/*
 * Drives the static helpers of OrvSystemTools one group at a time: number formatting, time texts,
 * locale, hashes, paths, environment, temp folders, task lists, memory reports, exit codes and
 * command lines. Many tests walk a table of inputs and expected texts, and stream the input into
 * the failure message so that a broken row names itself. The helpers share process-wide state,
 * such as the locale stack and the environment, so the fixture resets the tools before and after a
 * test and tests that change variables put them back. Several expected values are specific to
 * Linux, among them the path delimiter and the library error text.
 */
#include "base/system/OrvSystemTools.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include "tests/common/ScopedEnv.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{

// GoogleTest builds a fresh fixture object for each test, but static state in the tools outlives
// it. Resetting on both sides keeps a test independent of the order of the run: SetUp clears what
// code outside this fixture left behind, TearDown clears what the test itself changed, even after
// a failed ASSERT.
class OrvSystemToolsTest : public ::testing::Test
{
protected:
    void SetUp() override { OrvSystemTestState::ResetSystemTools(); }
    void TearDown() override { OrvSystemTestState::ResetSystemTools(); }
};

TEST_F(OrvSystemToolsTest, IntegerFormatters)
{
    struct Case
    {
        // Held as a string, so the row owns its text and does not depend on how long the
        // formatter's buffer stays valid while the other rows are built.
        std::string got;
        const char* want;
    };
    // Itoa and UItoa take 64 bits but print the low 32, Itoa as a signed number: 0xFFFFFFFF gives
    // -1, and 0x100000007 loses its top bit and gives 7. Lltoa keeps the full width. The defaults
    // are seven decimals for Ftoa and ten for Dtoa. The smallest 32-bit value is written as a
    // subtraction because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {OrvSystemTools::Itoa(0xFFFFFFFFull), "-1"},
        {OrvSystemTools::Itoa(static_cast<uint64_t>(-42)), "-42"},
        {OrvSystemTools::Itoa(0x100000007ull), "7"},
        {OrvSystemTools::UItoa(0x100000005ull), "5"},
        {OrvSystemTools::Lltoa(-9000000000LL), "-9000000000"},
        {OrvSystemTools::Ultoa(4294967295u), "4294967295"},
        {OrvSystemTools::Ltoa(-2147483647 - 1), "-2147483648"},
        {OrvSystemTools::Ftoa(1.5), "1.5000000"},
        {OrvSystemTools::Dtoa(1.5), "1.5000000000"},
        {OrvSystemTools::Dtoa(2.25, "%6.2f"), "  2.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST_F(OrvSystemToolsTest, FtoaOfWholeNumbersMatchesPrintf)
{
    // Whole numbers take a shorter way than printf: both must agree, also at
    // the edges where the shorter way hands over to printf.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             10.0,
                             -2.0,
                             123456789.0,
                             999999999999999.0,
                             -999999999999999.0,
                             1e15,
                             -1e15,
                             1e300,
                             0.5,
                             -0.5,
                             1e-9,
                             2.0000001,
                             4503599627370497.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values)
    {
        // Smaller than some results on purpose: 1e300 has 301 digits before the point, so snprintf
        // cuts the text to 127 characters. Ftoa has to cut at the same place to compare equal.
        // Comparing texts also lets NaN take part, which never equals itself as a number, and
        // shows the sign of -0.0.
        char expected[128];
        std::snprintf(expected, sizeof expected, "%0.7f", value);
        EXPECT_STREQ(OrvSystemTools::Ftoa(value), expected) << expected;
        std::snprintf(expected, sizeof expected, "%5.16f", value);
        EXPECT_STREQ(OrvSystemTools::Ftoa(value, "%5.16f"), expected) << expected;
    }
}

TEST_F(OrvSystemToolsTest, ResultsOfOneStatementStayApart)
{
    // Two results used together must not be the same buffer.
    const std::string both = std::string(OrvSystemTools::Itoa(1)) + OrvSystemTools::Itoa(2);
    EXPECT_EQ(both, "12");
    // Here the raw pointers are kept across the second call, so the second result must not
    // overwrite the first one before both have been read.
    const char* a = OrvSystemTools::Itoa(10);
    const char* b = OrvSystemTools::Itoa(20);
    EXPECT_STREQ(a, "10");
    EXPECT_STREQ(b, "20");
}

TEST_F(OrvSystemToolsTest, OverlongFormatIsCutNotOverrun)
{
    // In full this text would need 308 characters: 301 digits, the point and six decimals. The
    // result has to stay below 128 and still hold something.
    const std::string text = OrvSystemTools::Dtoa(1e300, "%f");
    EXPECT_FALSE(text.empty());
    EXPECT_LT(text.size(), 128u);
}

TEST_F(OrvSystemToolsTest, ArrayFormatters)
{
    const double values[] = {1.5, -2};
    EXPECT_EQ(OrvSystemTools::ArrayDtoa(values, 2), "1.5000000000 -2.0000000000");
    EXPECT_EQ(OrvSystemTools::ArrayFtoa(values, 2), "1.5000000 -2.0000000");
    // A count of zero gives an empty text, without a separator.
    EXPECT_EQ(OrvSystemTools::ArrayFtoa(values, 0), "");
    // The format pads 1.5 to eight places, but the blanks in front are dropped in the array text.
    // Dtoa for a single value keeps such padding, as "  2.25" in the formatter table shows.
    EXPECT_EQ(OrvSystemTools::ArrayDtoa(values, 1, "%8.2f"), "1.50");
}

TEST_F(OrvSystemToolsTest, ArrayDtoaTurnsDecimalCommasIntoPoints)
{
    // A comma in the text, as a decimal-comma locale would print it.
    const double values[] = {1.5, -2};
    // The comma in the format stands in for the locale, so the test needs no installed
    // decimal-comma locale. ArrayDtoa replaces it, while ArrayFtoa with the same format leaves it
    // as it is. Callers therefore cannot swap the two freely.
    EXPECT_EQ(OrvSystemTools::ArrayDtoa(values, 2, "%.1f,"), "1.5. -2.0.");
    EXPECT_EQ(OrvSystemTools::ArrayFtoa(values, 2, "%.1f,"), "1.5, -2.0,");
}

TEST_F(OrvSystemToolsTest, NumberTexts)
{
    struct Case
    {
        const char* in;
        const char* minusCorrected;
        int isInteger;
    };
    // MinusCorrection drops the sign where nothing but zero follows: "-0.000" becomes "0.000",
    // while "-0.001" keeps its minus because a digit other than zero comes later. A lone "-"
    // becomes empty. IsInteger sees the uncorrected input: it takes a leading minus, even alone,
    // but refuses a plus, a blank in front, a point and the empty text.
    const Case cases[] = {
        {"-0.000", "0.000", 0}, {"--0", "0", 0},   {"-0.001", "-0.001", 0}, {"0", "0", 1},   {"", "", 0},
        {"-", "", 1},           {"-12", "-12", 1}, {"1-2", "1-2", 0},       {"+1", "+1", 0}, {" 1", " 1", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(OrvSystemTools::MinusCorrection(c.in), c.minusCorrected) << c.in;
        EXPECT_EQ(OrvSystemTools::IsInteger(c.in), c.isInteger) << c.in;
    }
    EXPECT_EQ(OrvSystemTools::IsAlphaNum('z'), 1);
    EXPECT_EQ(OrvSystemTools::IsAlphaNum('_'), 0);
    // A byte above 0x7F is negative where char is signed. It must count as no letter, whatever the
    // locale's own character tables would say.
    EXPECT_EQ(OrvSystemTools::IsAlphaNum(static_cast<char>(0xE4)), 0);
}

TEST_F(OrvSystemToolsTest, TimeTexts)
{
    // Ten characters of date and eight of time, each with one more byte for the closing zero.
    // Datim gets no sizes, so the caller has to bring buffers at least this large.
    char date[11];
    char time[9];
    OrvSystemTools::Datim(date, time, 1);
    EXPECT_EQ(std::strlen(date), 10u);
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(time[2], ':');
    // With 0 as the last argument the time parts are joined by dashes instead of colons, a form
    // that can also be used in file names.
    OrvSystemTools::Datim(date, time, 0);
    EXPECT_EQ(time[2], '-');
    const std::string stamp = OrvSystemTools::ETimeStamp();
    ASSERT_EQ(stamp.size(), 10u);
    EXPECT_EQ(stamp.front(), '[');
    EXPECT_EQ(stamp.back(), ']');
    const std::string asc = OrvSystemTools::TimeStamp();
    // The C library's asctime layout has 24 characters before its line break; the stamp must come
    // without that break.
    EXPECT_EQ(asc.size(), 24u);
    EXPECT_NE(asc.back(), '\n');
    char cpu[9];
    OrvSystemTools::CPUTime(cpu);
    EXPECT_EQ(std::strlen(cpu), 8u);
}

TEST_F(OrvSystemToolsTest, TimeDifferences)
{
    OrvTime result;
    // A difference of zero is raised to one, so equal times report 1. Going backwards returns 0
    // and still stores the negative difference: 40 - 100 = -60.
    EXPECT_EQ(OrvSystemTools::TimeDifference(OrvTime(100), OrvTime(100), result), 1);
    EXPECT_EQ(result.GetValue(), 1);
    EXPECT_EQ(OrvSystemTools::TimeDifference(OrvTime(100), OrvTime(40), result), 0);
    EXPECT_EQ(result.GetValue(), -60);
    OrvTime start(true);
    OrvSystemTools::ElapsedTime(start, result);
    // An unsigned 5 and a plain 0 have to arrive as values. Were either taken for the flag that
    // OrvTime(true) uses, 5 would not read back as 5.
    EXPECT_EQ(OrvTime(uint64_t{5}).GetValue(), 5);
    EXPECT_EQ(OrvTime(0).GetValue(), 0);
    // The test may run within one second, so the bound rests on the same raising of zero to one.
    EXPECT_GE(result.GetValue(), 1);
}

TEST_F(OrvSystemToolsTest, LocaleStackNests)
{
    OrvSystemTools::SetLocaleToEnglish();
    OrvSystemTools::SetLocaleToEnglish();
    OrvSystemTools::ResetLocale();
    // Two calls pushed and one popped, so one entry is left and the English number format must
    // still be in force. Passing nullptr to setlocale asks for the current locale without changing
    // it.
    EXPECT_EQ(OrvSystemTools::GetLocaleStackSize(), 1u);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    OrvSystemTools::ResetLocale();
    OrvSystemTools::ResetLocale(); // empty stack: nothing happens
    EXPECT_EQ(OrvSystemTools::GetLocaleStackSize(), 0u);
}

TEST_F(OrvSystemToolsTest, SleepUnits)
{
    const uint32_t t0 = OrvSystemTools::TimeGetTime();
    // The unit argument 1 means milliseconds here. The upper bound tells the units apart: 20
    // seconds would show as at least 20000 ticks.
    OrvSystemTools::Sleep(20, 1);
    const uint32_t t1 = OrvSystemTools::TimeGetTime();
    // The unsigned subtraction gives the right distance even if the 32-bit counter wraps between
    // the two readings.
    EXPECT_GE(t1 - t0, 20u);
    EXPECT_LT(t1 - t0, 1000u);
}

TEST_F(OrvSystemToolsTest, HashArithmetic)
{
    struct Case
    {
        const char* text;
        int64_t hash;
    };
    // Fixed results that hold the arithmetic in place: a change to it would no longer match hashes
    // computed before. The letter "a" has code 97 and gives 97000000. The two texts in angle
    // brackets are special names that stand for the ends of the range, plus and minus
    // 999999999999999999.
    const Case cases[] = {
        {"", 0},
        {"a", 97000000},
        {"ab", -1374495616},
        {"abc", 2233226842LL},
        {"<string with smallest hash>", -999999999999999999LL},
        {"<string with biggest hash>", 999999999999999999LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvSystemTools::GetHash(c.text), c.hash) << c.text;
    EXPECT_EQ(OrvSystemTools::GetHashAsStr("a"), "97000000");
    // Bytes above 0x7F count as negative.
    EXPECT_LT(OrvSystemTools::GetHash("\xE4"), 0);
}

TEST_F(OrvSystemToolsTest, UniquePath)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Backslashes become slashes, "." and doubled delimiters vanish, and ".." removes the folder
    // before it. In "a\..\..\b" the first ".." cancels a, the second has nothing left to cancel
    // and stays, giving "../b"; after a root, as in "/../etc", it is dropped. Two leading slashes
    // before a server name are kept, three shrink to one. A path that cancels out completely
    // becomes ".", but an empty one stays empty. Names that merely begin with dots, such as ".b"
    // and "..c", are ordinary names.
    const Case cases[] = {
        {"", ""},
        {"C:/a/./b/../c/", "C:/a/c"},
        {"a\\..\\..\\b", "../b"},
        {"..\\a", "../a"},
        {"..\\..\\x", "../../x"},
        {"\\dir\\file", "/dir/file"},
        {"/usr/x", "/usr/x"},
        {"/usr//lib/./x/../y/", "/usr/lib/y"},
        {"/../etc", "/etc"},
        {"/", "/"},
        {"file.txt", "file.txt"},
        {"C:", "C:"},
        {"\\\\server\\share\\.\\x", "//server/share/x"},
        {"//server/share/../x", "//server/x"},
        {"./a/../b", "a/../b"},
        {"a/..", "."},
        {"dir with blank/sub/", "dir with blank/sub"},
        {"a/.", "a"},
        {"/a/b/..", "/a"},
        {"a/.b/..c", "a/.b/..c"},
        {"///x", "/x"},
    };
    for (const auto& c : cases)
    {
        // A path built for the call and a path kept by the caller give the same.
        const std::string kept = c.in;
        EXPECT_EQ(OrvSystemTools::GetUniquePath(c.in, 0), c.out) << c.in;
        EXPECT_EQ(OrvSystemTools::GetUniquePath(kept, 0), c.out) << c.in;
        // The caller's string must come back unchanged, so working in place is allowed on a
        // temporary but not on this one.
        EXPECT_EQ(kept, c.in);
    }
}

TEST_F(OrvSystemToolsTest, PathDelimiters)
{
    EXPECT_EQ(OrvSystemTools::PathDelimStr(), "/");
    EXPECT_EQ(OrvSystemTools::PathDelimChar(), '/');
    // Trailing delimiters of both kinds go, however many there are, while those inside the path
    // keep their form. A path made of nothing else becomes empty.
    EXPECT_EQ(OrvSystemTools::TrimPathDelim("C:\\dir\\\\/"), "C:\\dir");
    EXPECT_EQ(OrvSystemTools::TrimPathDelim("\\"), "");
    EXPECT_EQ(OrvSystemTools::CorrectPathDelim("a\\b/c"), "a/b/c");
    EXPECT_EQ(OrvSystemTools::PathListContains("/a/b.prt", {"/x/b.prt", "/a/b.prt"}), 1);
    // The comparison is case-sensitive, so B.prt and b.prt are different files.
    EXPECT_EQ(OrvSystemTools::PathListContains("/a/B.prt", {"/a/b.prt"}), 0);
    // Compared by file name and folder part as the path tools cut them: a
    // doubled delimiter before the name counts once.
    EXPECT_EQ(OrvSystemTools::PathListContains("/a//b.prt", {"/a/b.prt"}), 1);
}

TEST_F(OrvSystemToolsTest, EnvironmentVariables)
{
    ::setenv("ORV_T_TEMP", "/t", 1);
    ::unsetenv("ORV_T_UNSET");
    struct Case
    {
        const char* in;
        const char* out;
    };
    // A name between two percent signs is replaced if the variable is set. An unset name keeps its
    // percent signs, and so do an empty pair and a single sign, so ordinary text with percent
    // signs passes through.
    const Case cases[] = {
        {"%ORV_T_TEMP%/x", "/t/x"},
        {"%ORV_T_TEMP%/x;%ORV_T_TEMP%/y", "/t/x;/t/y"},
        {"%ORV_T_UNSET%/x", "%ORV_T_UNSET%/x"},
        {"100%% sure", "100%% sure"},
        {"50% off", "50% off"},
        {"a%ORV_T_TEMP%", "a/t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvSystemTools::ReplaceEnvVars(c.in), c.out) << c.in;

    EXPECT_EQ(OrvSystemTools::SetEnvVar("ORV_T_SET", "v 1"), 0);
    EXPECT_EQ(OrvSystemTools::GetEnvVar("ORV_T_SET"), "v 1");
    EXPECT_EQ(OrvSystemTools::SetEnvVar("ORV_T_SET", ""), 1); // removes it: the read-back fails
    EXPECT_EQ(OrvSystemTools::GetEnvVar("ORV_T_SET"), "");
    // An equals sign cannot be part of a variable name; setenv refuses it, and the failure is
    // returned as 1.
    EXPECT_EQ(OrvSystemTools::SetEnvVar("BAD=NAME", "x"), 1);
    OrvSystemTools::SetEnvVar("ORV_T_SET", "again");
    OrvSystemTools::UnsetEnvVar("ORV_T_SET");
    // Asks getenv directly, because GetEnvVar returns an empty text for a missing variable and
    // could not tell it from an empty one.
    EXPECT_EQ(std::getenv("ORV_T_SET"), nullptr);
    ::unsetenv("ORV_T_TEMP");
}

TEST_F(OrvSystemToolsTest, EnvironmentDumpMasksSecrets)
{
    ::setenv("ORV_T_DB_PASSWORD", "hunter2", 1);
    ::setenv("ORV_T_API_Key", "abc", 1);
    ::setenv("ORV_T_PLAIN", "visible", 1);
    const std::string dump = OrvSystemTools::DumpEnvironment();
    // The line break in the search text proves that the mask ends the line, with no rest of the
    // value behind it. The second name shows that the case of the letters does not matter.
    EXPECT_NE(dump.find("ORV_T_DB_PASSWORD=***\n"), std::string::npos);
    EXPECT_NE(dump.find("ORV_T_API_Key=***\n"), std::string::npos);
    EXPECT_NE(dump.find("ORV_T_PLAIN=visible\n"), std::string::npos);
    EXPECT_EQ(dump.find("hunter2"), std::string::npos);
    // The telling word may stand at the start, in the middle or at the end of the name.
    for (const char* name : {"X_TOKEN", "MY_SECRET_1", "PASSWD", "AWS_CREDENTIALS"})
        EXPECT_TRUE(OrvSystemTools::IsSecretName(name)) << name;
    EXPECT_FALSE(OrvSystemTools::IsSecretName("PATH"));
    ::unsetenv("ORV_T_DB_PASSWORD");
    ::unsetenv("ORV_T_API_Key");
    ::unsetenv("ORV_T_PLAIN");
}

TEST_F(OrvSystemToolsTest, HostAndLibraries)
{
    EXPECT_FALSE(OrvSystemTools::GetHostName().empty());
    EXPECT_FALSE(OrvSystemTools::GetHostIdAsString().empty());
    EXPECT_NE(OrvSystemTools::GetOSName().find("64bit"), std::string::npos);
    EXPECT_EQ(OrvSystemTools::GetPPID(), static_cast<uint32_t>(::getppid()));
    EXPECT_EQ(OrvSystemTools::LibLoadExternal("/nonexistent/libnothing.so"), nullptr);
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    ::dlerror(); // clear
    // The message has 35 characters, 36 with its closing zero. A size of 37 is accepted and
    // returns the length without the zero, while 36 is refused below with 0 and an untouched
    // buffer. The 'x' filling makes sure the closing zero was written by the call. The pending
    // loader error is cleared first, as the failed load above could otherwise supply another text.
    const int n = OrvSystemTools::LibGetErrorMsg(buffer, 37);
    EXPECT_EQ(n, 35);
    EXPECT_STREQ(buffer, "no error message available on Linux");
    buffer[0] = 'x';
    EXPECT_EQ(OrvSystemTools::LibGetErrorMsg(buffer, 36), 0);
    EXPECT_EQ(buffer[0], 'x');
}

TEST_F(OrvSystemToolsTest, AddressesAndDiskSpace)
{
    EXPECT_EQ(OrvSystemTools::GetAddr(nullptr), "<NULL>");
    const std::string addr = OrvSystemTools::GetAddr(reinterpret_cast<const void*>(0xABCull));
    // Sixteen hexadecimal digits, in capitals and filled with zeros, without a 0x in front.
    EXPECT_EQ(addr, "0000000000000ABC");
    strucDiskSpaceInformation info;
    ASSERT_EQ(OrvSystemTools::GetDiskSpace(info, "/"), 0);
    EXPECT_GT(info.totalBytes, 0u);
    EXPECT_EQ(info.totalBytesText, std::to_string(info.totalBytes));
    strucDiskSpaceInformation missing;
    // Here 0 means success and 1 failure. After a failure the text reads "?", so a report does not
    // show an unknown size as a number.
    EXPECT_EQ(OrvSystemTools::GetDiskSpace(missing, "/no/such/dir/at/all"), 1);
    EXPECT_EQ(missing.freeBytesAvailableText, "?");
}

TEST_F(OrvSystemToolsTest, TempFolders)
{
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv runs, since changing the variable may invalidate the pointer from
    // getenv. Afterwards the old pointer serves as a yes or no: it tells an unset variable from an
    // empty one when the state is put back.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/tmp/", 1);
    std::string folder;
    EXPECT_EQ(OrvSystemTools::GetOSTempFolder(folder), 1);
    // The slash at the end of TMPDIR is removed, so that joining a name to it gives one delimiter.
    EXPECT_EQ(folder, "/tmp");
    const std::string pid = OrvSystemTools::Itoa(OrvSystemTools::GetPID());
    EXPECT_EQ(OrvSystemTools::GetTempFolder("pre", "/work/x"),
              "/work/x/pre_" + OrvSystemTools::GetLoginName() + "_" + pid);
    // The text "Not specified" counts as no folder given, so the system's temp folder takes its
    // place.
    EXPECT_EQ(OrvSystemTools::GetTempFolder("pre", "Not specified"),
              "/tmp/pre_" + OrvSystemTools::GetLoginName() + "_" + pid);
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// USER, then LOGNAME, then the account the run acts as: a root shell or a
// service sets neither variable. Names in file names cannot leave the folder.
TEST_F(OrvSystemToolsTest, LoginName)
{
    ScopedEnv user("USER", nullptr);
    ScopedEnv logName("LOGNAME", nullptr);
    const struct passwd* entry = ::getpwuid(::geteuid());
    // Copied into a string at once: getpwuid returns storage that a later call may overwrite, and
    // the tool under test may make such a call itself.
    const std::string account =
        entry != nullptr && entry->pw_name != nullptr && entry->pw_name[0] != '\0' ? entry->pw_name : "UNKNOWN_USER";
    EXPECT_EQ(OrvSystemTools::GetLoginName(), account);
    {
        // An empty USER counts as not set, so LOGNAME is used. As soon as USER has a text again,
        // it wins over LOGNAME.
        ScopedEnv emptyUser("USER", "");
        ScopedEnv otherLogName("LOGNAME", "from-logname");
        EXPECT_EQ(OrvSystemTools::GetLoginName(), "from-logname");
        ScopedEnv otherUser("USER", "from-user");
        EXPECT_EQ(OrvSystemTools::GetLoginName(), "from-user");
    }
    ScopedEnv odd("USER", "../a/b\\c\nd\x7f");
    EXPECT_EQ(OrvSystemTools::GetLoginName(), "../a/b\\c\nd\x7f");
    // Slash, backslash, line break and the delete character each become an underscore, while dots
    // stay: without a delimiter they are just part of a name. In the folder name below, the last
    // of these underscores meets the one before the process id, hence the two in a row.
    EXPECT_EQ(OrvSystemTools::GetLoginNameForFileName(), ".._a_b_c_d_");
    EXPECT_EQ(OrvSystemTools::GetTempFolder("pre", "/work/x"),
              "/work/x/pre_.._a_b_c_d__" + std::string(OrvSystemTools::Itoa(OrvSystemTools::GetPID())));

    // A long name is cut to 64 bytes, never inside a character.
    const std::string a63(63, 'a');
    const struct
    {
        std::string login;
        // The letter written as C3 A9 takes two bytes. After 63 bytes only half of it would fit,
        // so it is dropped whole and 63 remain; after 64 bytes it simply falls behind the cut. A
        // replaced slash still counts as one byte and may be the 64th.
        std::string inFileName;
    } cuts[] = {
        {std::string(64, 'u'), std::string(64, 'u')},
        {std::string(300, 'u'), std::string(64, 'u')},
        {a63 + "\xC3\xA9xyz", a63},
        {a63 + "b\xC3\xA9", a63 + "b"},
        {a63 + "/" + std::string(10, 'z'), a63 + "_"},
    };
    for (const auto& c : cuts)
    {
        ScopedEnv longName("USER", c.login.c_str());
        EXPECT_EQ(OrvSystemTools::GetLoginNameForFileName(), c.inFileName) << c.login;
    }
}

TEST_F(OrvSystemToolsTest, TaskListRows)
{
    // A writable array, because mkdtemp puts the real name in place of the X characters.
    char dir[] = "/tmp/orv_tasks_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/tasks.txt";
    {
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("Image Name    PID Session Name  Session#  Mem Usage\n"
                   "========== ===== ========== ========= ============\n"
                   "System Idle Process 0 Services 0 8 K\n"
                   "big.exe 4711 Console 1 1.234.567 K\n"
                   "big.exe 4712 Console 1 1,234,567 K\n"
                   "nosession 77 3 12 K\n"
                   "short 1 K\n",
                   f);
        // Closing writes out the buffered text; before that the reader could find an empty or
        // partial file.
        std::fclose(f);
    }
    const auto rows = OrvSystemTools::AnalyzeTaskManagerFile(file, "");
    // Seven lines give four rows: the heading, the ruler of equals signs and the line with too few
    // fields are left out.
    ASSERT_EQ(rows.size(), 4u);
    // The image name is cut at the first blank, yet the number and session behind the longer name
    // are still found.
    EXPECT_EQ(rows[0].imageName, "System");
    EXPECT_EQ(rows[0].processId, "0");
    EXPECT_EQ(rows[0].sessionName, "Services");
    EXPECT_EQ(rows[0].sessionNumber, "0");
    EXPECT_EQ(rows[0].memoryUsage, "8");
    // Points and commas between groups of digits are both removed, so sizes from differently set
    // systems can be compared.
    EXPECT_EQ(rows[1].memoryUsage, "1234567");
    EXPECT_EQ(rows[2].memoryUsage, "1234567");
    EXPECT_EQ(rows[3].processId, "77");
    // A row without a session name leaves that field empty instead of moving the session number
    // into it.
    EXPECT_EQ(rows[3].sessionName, "");
    EXPECT_EQ(rows[3].sessionNumber, "3");
    EXPECT_EQ(OrvSystemTools::AnalyzeTaskManagerFile(file, "big.exe").size(), 2u);
    EXPECT_TRUE(OrvSystemTools::AnalyzeTaskManagerFile(std::string(dir) + "/missing", "").empty());
    // The file goes first, since rmdir removes nothing but empty folders.
    std::remove(file.c_str());
    ::rmdir(dir);
}

TEST_F(OrvSystemToolsTest, MemoryGraphBars)
{
    ORV_POINT_IN_TIME point{"10:00:00", "Final", "500"};
    // The bar is 31 columns wide. Half of the maximum, 500 of 1000, puts the marker in the middle
    // with 15 blanks on either side.
    EXPECT_EQ(OrvSystemTools::FormatMemoryGraphLine(point, 7, 1000), "[MEMORY GRAPH] |" + std::string(15, ' ') + "o" +
                                                                         std::string(15, ' ') +
                                                                         "|       [500][10:00:00] Final  ");
    point.memoryUsage = "1100";
    // Up to a tenth above the maximum the marker is held in the last column, so 1100 of 1000 still
    // draws a bar. One more, 1101, gives a line without any bar.
    EXPECT_NE(OrvSystemTools::FormatMemoryGraphLine(point, 0, 1000).find(" |" + std::string(30, ' ') + "o|"),
              std::string::npos);
    point.memoryUsage = "1101";
    EXPECT_EQ(OrvSystemTools::FormatMemoryGraphLine(point, 0, 1000).find('|'), std::string::npos);
    point.memoryUsage = "1234567";
    // The usage is printed with points between groups of three digits.
    EXPECT_NE(OrvSystemTools::FormatMemoryGraphLine(point, 0, -1).find("[1.234.567]"), std::string::npos);
}

TEST_F(OrvSystemToolsTest, MemoryProbeAndOwnUsage)
{
    // The result is a multiple of the step 100 and the first to reach the limit: 200 is below 250,
    // so it is 300.
    EXPECT_EQ(OrvSystemTools::GetSizeOfLargestAvailableMemoryBlock(100, 250), 300u);
    EXPECT_EQ(OrvSystemTools::GetMemoryUsage(), "0"); // not tracking memory
    // An arbitrary start value that shows whether the call wrote to it. While memory is not
    // tracked, the caller's number has to survive.
    uint64_t untouched = 17;
    OrvSystemTools::GetAndPrintMemoryUsage(untouched);
    EXPECT_EQ(untouched, 17u);
    EXPECT_EQ(OrvSystemTools::ConfigureHeap(0), 1);
}

TEST_F(OrvSystemToolsTest, ExitCodeMapping)
{
    struct Case
    {
        int code;
        int status;
    };
    // A process hands back one byte, so a code above 255 would lose its upper part: 260 would
    // arrive as 4. Such codes are lowered by 100 instead, 260 to 160 and 301 to 201.
    const Case cases[] = {{0, 0}, {1, 1}, {204, 204}, {255, 255}, {260, 160}, {271, 171}, {300, 200}, {301, 201}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(OrvSystemTools::ToExitStatus(c.code), c.status) << c.code;
        // Codes up to 255 are not checked on the way back, because the mapping is not one to one:
        // 160 can come from 160 or from 260, and FromExitStatus reads it as 260.
        if (c.code > 255)
        {
            EXPECT_EQ(OrvSystemTools::FromExitStatus(c.status), c.code) << c.code;
        }
    }
    // The edges of the reverse mapping: 156 and 201 are the outermost statuses raised by 100,
    // while 155 and 202 come back as they are.
    EXPECT_EQ(OrvSystemTools::FromExitStatus(155), 155);
    EXPECT_EQ(OrvSystemTools::FromExitStatus(156), 256);
    EXPECT_EQ(OrvSystemTools::FromExitStatus(202), 202);
    EXPECT_EQ(OrvSystemTools::FromExitStatus(100), 100);
}

TEST_F(OrvSystemToolsTest, CommandLineRoundTrip)
{
    // Chosen for what quoting easily loses: an empty argument, quotes at either end, characters a
    // shell would expand, and backslashes right before the closing quote, which must not turn that
    // quote into text.
    const std::vector<std::vector<std::string>> vectors = {
        {"prog", "plain"},
        {"prog", "with blank", ""},
        {"prog", "quote\"inside", "\"lead", "trail\""},
        {"prog", "$HOME", "`id`", "$(rm -rf x)", "a;b", "*"},
        {"prog", "back\\slash", "ends\\", "two\\\\", "dir with blank\\", "\\\"mixed\\\""},
    };
    for (const auto& argv : vectors)
        EXPECT_EQ(OrvSystemTools::SplitCommandLine(OrvSystemTools::JoinCommandLine(argv)), argv)
            << OrvSystemTools::JoinCommandLine(argv);
    // Outer and repeated blanks produce no empty arguments, and a backslash before an ordinary
    // letter stays a backslash.
    EXPECT_EQ(OrvSystemTools::SplitCommandLine("  zip -0 -r  \"a b.zip\" x\\y "),
              (std::vector<std::string>{"zip", "-0", "-r", "a b.zip", "x\\y"}));
    // Quotes are put just around the argument that needs them.
    EXPECT_EQ(OrvSystemTools::JoinCommandLine({"unzip", "/a b/c.zip"}), "unzip \"/a b/c.zip\"");
}

} // namespace
