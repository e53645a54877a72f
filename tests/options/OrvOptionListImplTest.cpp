/*
 * Checks how options get their values: how words, option files, environment variables and the
 * cheat sheet are read, which of them wins, and what is logged for input that sets nothing.
 * Control mostly runs through ProcessCmdLine, which takes an optional option file as first word,
 * then the remaining words, then the QUOREL_ variables; the cheat sheet is read afterwards and
 * locks what it sets. Refused values stop the run at once when the log is open, and wait to be
 * reported together when it is not. Tests that need a list of their own register it and put the
 * fixture's list back at the end.
 */
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "options/OrvOptError.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionS.h"

using OrvOptionListImplTest = OptionListFixture;

// GetOption tries the name as given and the name with the Quorel prefix, so a short spelling finds
// a prefixed option. The reverse does not work: QuorelLogFile does not lead to LogFile. Letter
// case counts here, unlike in option words.
TEST_F(OrvOptionListImplTest, GetOptionAddsThePrefixButNeverRemovesIt)
{
    EXPECT_EQ(OrvOptionList::Get(), &mList);
    EXPECT_EQ(mList.GetOption("SubProcLevel"), mList.GetOption("QuorelSubProcLevel"));
    EXPECT_NE(mList.GetOption("SubProcLevel"), nullptr);
    // HasOption takes the name exactly as the table has it.
    EXPECT_FALSE(mList.HasOption("SubProcLevel"));
    // Neither the successful lookups nor the failed HasOption may log anything; the warning
    // belongs to a failed GetOption.
    EXPECT_EQ(mLog.Console(), "");

    EXPECT_EQ(mList.GetOption("QuorelLogFile"), nullptr);
    EXPECT_NE(mLog.Console().find("@@ WARNING : Neither option [QuorelLogFile] nor option [LogFile]  does exist!"),
              std::string::npos);
    mLog.Clear();
    EXPECT_EQ(mList.GetOption("infile"), nullptr);
    EXPECT_NE(mLog.Console().find("Neither option [Quorelinfile] nor option [infile]  does exist!"), std::string::npos);
    EXPECT_FALSE(mList.SwitchOption("NoSuchOption", "x"));
}

// GetNextOption takes no argument, so the position of the walk is kept outside the caller and a
// second walk started inside this loop would disturb it. The count of 299 has to be changed
// together with the option table, here and in the option dump test.
TEST_F(OrvOptionListImplTest, IterationVisitsEveryOptionInByteOrder)
{
    std::vector<std::string> names;
    for (OrvOption* option = mList.GetFirstOption(); option != nullptr; option = mList.GetNextOption())
        names.push_back(option->GetName());
    ASSERT_EQ(names.size(), 299u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.front(), "AllowDuplFiles");
    EXPECT_EQ(names.back(), "Transparency");
}

// The replacement is laid over the options as a switched value, so the original text can be
// restored. Every occurrence in a value is replaced, not just the first, and an option that is not
// of the string kind keeps its value even if it contains the text.
TEST_F(OrvOptionListImplTest, ReplaceOptionValuesSwitchesOnlyStringOptions)
{
    Run({"-OutFile=/data/in/x/in.qln", "-QuorelPruneSubTree=/data/in"});
    mList.GetOption("JtPartParameters")->SetValue("/data/in;b");
    mList.GetOption("QuorelQLNFileOptMap")->SetBaseValue("/data/in and /data/in");
    mList.ReplaceOptionValues("/data/in", "/work/copy");
    // Only the leading /data/in matches; the later "/in.qln" is not the searched text and stays.
    EXPECT_EQ(Value("OutFile"), "/work/copy/x/in.qln");
    EXPECT_EQ(Value("QuorelQLNFileOptMap"), "/work/copy and /work/copy");
    EXPECT_EQ(Value("JtPartParameters"), "/data/in;b");

    mList.SwitchBackToDefaults();
    EXPECT_EQ(Value("OutFile"), "/data/in/x/in.qln");
    EXPECT_EQ(Value("QuorelQLNFileOptMap"), "/data/in and /data/in");
    // Switching back restores the value without losing the mark that the option was set.
    EXPECT_TRUE(mList.GetOption("QuorelQLNFileOptMap")->IsSet());
}

// The name in a word may be the full name, the name without the Quorel prefix or the short name,
// in any letter case. The value runs from the first "=" to the end, so "a=b" stays whole, and one
// pair of surrounding quotes is dropped. Fixed values come back in the table's spelling: "trace"
// is stored as Trace.
TEST_F(OrvOptionListImplTest, WordsFindOptionsByNamePrefixOrShortNameWithoutCase)
{
    struct Case
    {
        const char* word;
        const char* option;
        const char* value;
        // ProcessWord returns 1 for a word that reached an option and 0 for one that did not. The
        // rows with 0 name LogFile with an empty value to show that nothing was set.
        int result;
    } cases[] = {
        {"-verbosity=Info", "QuorelVerbosity", "Info", 1},
        {"-QuorelVerbosity=trace", "QuorelVerbosity", "Trace", 1},
        {"-quve=error", "QuorelCapsVerbosity", "Error", 1}, // shared short name: first in byte order
        {"-OUTFILE=/a/b", "OutFile", "/a/b", 1},
        {"-of=/c", "OutFile", "/c", 1},
        {"-GenericTestSwitch=x", "QuorelGenericTestSwitch", "x", 1},
        {"-OutFile=\"/quoted path/a\"", "OutFile", "/quoted path/a", 1},
        {"-OutFile=\"\"", "OutFile", "", 1},
        {"-QuorelProdNamePostfix=a=b", "QuorelProdNamePostfix", "a=b", 1},
        {"-osc=yes", "OmitStructureCheckDiffPaths", "Yes", 1},
        {"-QuorelComplexProductSpecTypes=(A)", "QuorelComplexProductSpecTypes", "(A)", 1},
        {"\x96of=/dash", "OutFile", "/dash", 1}, // en dash of the Windows code page
        {"\xE2\x80\x93of=/utf8-dash", "OutFile", "/utf8-dash", 1},
        {"-LogFile", "LogFile", "", 0},
        {"-NoSuchThing=1", "LogFile", "", 0},
        {"plain", "LogFile", "", 0},
    };
    for (const Case& c : cases)
    {
        // The rows share one list, so values add up from row to row.
        EXPECT_EQ(mList.ProcessWord(c.word, 0), c.result) << c.word;
        EXPECT_EQ(Value(c.option), c.value) << c.word;
    }
    // The row with the shared short name came later and went to the other option, so Trace must
    // still be here.
    EXPECT_EQ(Value("QuorelVerbosity"), "Trace");
    EXPECT_NE(mLog.Console().find("@@ INFO    : Option >>-NoSuchThing=1<< unknown"), std::string::npos);
    // The single byte 0x96 is no valid UTF-8, and the log writes it out as \x96 instead of passing
    // it on.
    EXPECT_NE(mLog.Console().find("@@ WARNING : Suspicious leading character for option >\\x96of=/dash<, please use "
                                  "it with the standard hyphen - (ASCII 45)"),
              std::string::npos);
}

// %NAME% is replaced by the variable's value. A reference to a variable that is not set stays in
// the value as it was written, percent signs included.
TEST_F(OrvOptionListImplTest, WordValuesExpandEnvironmentReferences)
{
    ScopedEnv dir("ORVOPT_TEST_DIR", "/expanded");
    ScopedEnv none("ORVOPT_NO_SUCH_VAR", nullptr);
    mList.ProcessWord("-OutFile=%ORVOPT_TEST_DIR%/x.qln", 0);
    EXPECT_EQ(Value("OutFile"), "/expanded/x.qln");
    mList.ProcessWord("-LogFile=%ORVOPT_NO_SUCH_VAR%/x.log", 0);
    EXPECT_EQ(Value("LogFile"), "%ORVOPT_NO_SUCH_VAR%/x.log");
}

// With the log open, a refused value throws from ProcessWord itself, sets error code 280 and
// leaves the option as it was.
TEST_F(OrvOptionListImplTest, RefusedValueStopsTheRunNamingOptionAndValue)
{
    struct Case
    {
        const char* word;
        const char* line;
    };
    const Case cases[] = {
        {"-QuorelSubProcLevel=3x",
         "Error while processing option >>QuorelSubProcLevel<<, value >3x< refused (valid values: >Any integer<)"},
        {"-QuorelQlnExport=Ja", "Error while processing option >>QuorelQlnExport<<, value >Ja< refused (valid "
                                "values: >Yes< >No<)"},
        {"-OutFormat=DXF", "Trying to set unknown parameter >DXF< for option >OutFormat<"},
    };
    for (const Case& c : cases)
    {
        mLog.Clear();
        // Gives the option a valid value first, so that the check below can show the refused "3x"
        // did not replace it.
        mList.ProcessWord("-QuorelSubProcLevel=2", 0);
        EXPECT_THROW(mList.ProcessWord(c.word, 0), OrvError) << c.word;
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 280) << c.word;
        EXPECT_NE(mLog.Console().find(c.line), std::string::npos) << c.word;
        EXPECT_EQ(Value("SubProcLevel"), "2") << c.word;
        // Nothing is pending after the stop.
        EXPECT_NO_THROW(mList.StopOnRefusedValues());
    }
}

// Before the log file is known, a refused value cannot stop the run without its message missing
// from that file. The refusals are collected, lines are held for the log file and also go to the
// console, and the first check afterwards throws one error that names them all.
TEST_F(OrvOptionListImplTest, BeforeTheLogOpensRefusalsWaitAndEveryWordLineIsHeldForIt)
{
    // A refused value from the environment has to wait in the same way as one from a word.
    ScopedEnv level("QUOREL_QuorelSubProcLevel", "two");
    std::ostringstream* capture = static_cast<std::ostringstream*>(smpFileLog->GetStream());
    // From here on, lines for the file log are kept in memory until TakeHeld fetches them.
    smpFileLog->HoldUntilOpened();
    Run({"-QuorelQlnExport=Ja", "-QuorelQlnExport Yes", "-QuorelQlnExprot=Yes", "-OutFormat=DXF", "-InFile=a.qln"});
    const std::string held = smpFileLog->TakeHeld();
    // Puts the captured stream back, so that what the checks log afterwards goes to the capture
    // again.
    smpFileLog->SetStream(capture);
    // The last word is still read after two refused ones.
    EXPECT_EQ(Value("InFile"), "a.qln");
    for (const char* line :
         {"Error while processing option >>QuorelQlnExport<<, value >Ja< refused",
          "@@ INFO    : Option >>-QuorelQlnExport Yes<< has no '=', ignored",
          "@@ INFO    : Option >>-QuorelQlnExprot=Yes<< unknown",
          "Trying to set unknown parameter >DXF< for option >OutFormat<", "Envvar >QUOREL_QuorelSubProcLevel< is set",
          "Error while processing option >>QuorelSubProcLevel<<, value >two< refused"})
    {
        EXPECT_NE(mLog.Console().find(line), std::string::npos) << line;
        EXPECT_NE(held.find(line), std::string::npos) << line;
    }
    // The first stop names every refusal, whichever check comes first.
    try
    {
        // PerformChecks would have other reasons to stop, but the pending refusals come first.
        mList.PerformChecks(0);
        ADD_FAILURE() << "the checks went on";
    }
    catch (const OrvError& error)
    {
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 280);
        EXPECT_NE(error.GetMessage().find(">Ja<"), std::string::npos);
        EXPECT_NE(error.GetMessage().find(">DXF<"), std::string::npos);
        EXPECT_NE(error.GetMessage().find(">two<"), std::string::npos);
    }
}

// A word of the form $NAME=value sets a variable of the process, not an option, and so ProcessWord
// returns 0. There has to be exactly one "=", with a name before it.
TEST_F(OrvOptionListImplTest, EnvironmentWordsOfOptionFiles)
{
    ScopedEnv guard("ORVOPT_TEST_SET", nullptr);
    ScopedEnv secret("ORVOPT_API_TOKEN", nullptr);
    EXPECT_EQ(mList.ProcessWord("$ORVOPT_TEST_SET=abc", 0), 0);
    EXPECT_STREQ(getenv("ORVOPT_TEST_SET"), "abc");
    EXPECT_NE(mLog.Console().find("@@ WARNING.: (Re)Setting environment variable >ORVOPT_TEST_SET< to value >abc<"),
              std::string::npos);
    for (const char* word : {"$ORVOPT_TEST_SET", "$A=b=c", "$"})
    {
        mLog.Clear();
        mList.ProcessWord(word, 0);
        EXPECT_NE(mLog.Console().find(std::string("Unexpected syntax for envvar option line >") + word + "<"),
                  std::string::npos)
            << word;
    }
    mLog.Clear();
    mList.ProcessWord("$ORVOPT_TEST_SET=", 0);
    // An empty value removes the variable: getenv gives null, not an empty string.
    EXPECT_EQ(getenv("ORVOPT_TEST_SET"), nullptr);
    EXPECT_NE(mLog.Console().find("Could not (re)set environment variable >ORVOPT_TEST_SET< to value ><"),
              std::string::npos);
    mLog.Clear();
    mList.ProcessWord("$ORVOPT_API_TOKEN=s3cr3t", 0);
    // The value given to a variable with such a name must not show up in the log text.
    EXPECT_EQ(mLog.Console().find("s3cr3t"), std::string::npos);
}

// InFile may be given once per list. A second one stops the run, and the report shows both values
// with their positions so that the user can find them.
TEST_F(OrvOptionListImplTest, InFileTwiceStopsWithReport)
{
    TempDir dir;
    std::string optFile;
    for (int i = 0; i < 9; ++i)
        optFile += "comment " + std::to_string(i) + "\n";
    optFile += "-InFile=/data/a/\n";
    std::string path = dir.Write("opts.txt", optFile);
    try
    {
        Run({path, "-InFile=/data/b"});
        FAIL() << "no error";
    }
    catch (const OrvOptError& error)
    {
        EXPECT_EQ(error.GetMessage(), "Option >> InFile << was set twice!");
    }
    EXPECT_NE(mLog.Console().find("InFile option error:\n/data/a/ (Line: 10)\n/data/b (Line: 11)\n"),
              std::string::npos);
}

// The trailing slash is cut except where it is the whole path, because cutting "/" would leave an
// empty name.
TEST_F(OrvOptionListImplTest, InFileLosesTrailingDelimiterButRootStays)
{
    // A second list is needed because setting InFile twice in one list is an error.
    OrvOptionListImpl other;
    mList.ProcessWord("-InFile=/data/parts/", 0);
    EXPECT_EQ(Value("InFile"), "/data/parts");
    other.ProcessWord("-InFile=/", 0);
    EXPECT_EQ(other.GetOption("InFile")->GetValue(), "/");
}

// Reads one file with the irregular but accepted forms: a byte-order mark, CR LF line ends,
// indented words, a very long value and a last line without a newline.
TEST_F(OrvOptionListImplTest, OptionFileLines)
{
    TempDir dir;
    ScopedEnv variable("ORV_INDENTED_VARIABLE", nullptr);
    std::string longValue(1100, 'x');
    // A byte-order mark and blanks or tabs before an option word or an
    // environment word are read as if absent; before anything else the line
    // stays no word, and one that holds an option's name is named. A long
    // line is read whole.
    std::string path = dir.Write("opts.txt", "\xEF\xBB\xBF-OutFormat=QLN\r\n"
                                             "  -OutFile=/indented\r\n"
                                             "\t \t-QuorelPruneSubTree=abc   \r\n"
                                             "  # -QuorelSubProcID=comment\n"
                                             " \t$ORV_INDENTED_VARIABLE=x\n"
                                             "-QuorelProdNamePostfix=" +
                                                 longValue +
                                                 "\n"
                                                 "# -LogFile=/no\n"
                                                 "# the site's settings, the log goes to /central\n"
                                                 "\n"
                                                 "-QuorelSubProcID=after-long-line");
    Run({path});
    EXPECT_EQ(Value("OutFormat"), "QLN");
    EXPECT_EQ(Value("OutFile"), "/indented");
    // The three blanks before the line end are cut from the value, together with the carriage
    // return.
    EXPECT_EQ(Value("QuorelPruneSubTree"), "abc");
    EXPECT_STREQ(getenv("ORV_INDENTED_VARIABLE"), "x");
    EXPECT_EQ(Value("QuorelProdNamePostfix"), longValue);
    // This line follows the 1100-character value and ends the file without a newline, so it proves
    // both that the long line was not split and that the last line is not lost.
    EXPECT_EQ(Value("QuorelSubProcID"), "after-long-line");
    EXPECT_NE(mLog.File().find("@@ INFO    : Processing option file: " + path), std::string::npos);
    // The LogFile line is commented out and must not take effect even though it holds a complete
    // option word.
    EXPECT_EQ(Value("LogFile"), "");
    for (const std::string& line :
         {"@@ INFO    : Option >>  # -QuorelSubProcID=comment<< begins with >#< instead of the hyphen - (ASCII 45), "
          "ignored (line 4 of option file >" +
              path + "<)\n",
          "@@ INFO    : Option >># -LogFile=/no<< begins with >#< instead of the hyphen - (ASCII 45), ignored (line 7 "
          "of option file >" +
              path + "<)\n"})
        EXPECT_NE(mLog.Console().find(line), std::string::npos) << mLog.Console();
    // Comments that name no option and blank lines are said nothing about.
    EXPECT_EQ(mLog.Console().find("line 8 of"), std::string::npos);
    EXPECT_EQ(mLog.Console().find("line 9 of"), std::string::npos);
}

// Lines that look like settings but set nothing are named with their place;
// the en dash is read, as an option file has always read it.
TEST_F(OrvOptionListImplTest, OptionFileLinesThatSetNothingAreNamed)
{
    // The file has one line per form: a name without hyphen, one with an em dash, one with an en
    // dash, an unknown name, and a remark. Only the en dash line sets its option.
    TempDir dir;
    std::string path = dir.Write("site.opt", "QuorelQlnExport=Yes\n"
                                             "\xE2\x80\x94OutFile=/em\n"
                                             "\xE2\x80\x93QuorelVerbosity=Info\n"
                                             "NoSuchOption=1\n"
                                             "Remark: the site's settings\n");
    Run({path});
    EXPECT_FALSE(mList.GetOption("QuorelQlnExport")->IsSet());
    EXPECT_FALSE(mList.GetOption("OutFile")->IsSet());
    EXPECT_EQ(Value("QuorelVerbosity"), "Info");
    // The end shared by both messages: the file's path behind the line number.
    const std::string place = " of option file >" + path + "<)";
    for (const std::string& line :
         {"@@ INFO    : Option >>QuorelQlnExport=Yes<< does not begin with the hyphen - (ASCII 45), ignored (line 1" +
              place,
          "@@ INFO    : Option >>\xE2\x80\x94OutFile=/em<< begins with >\xE2\x80\x94< instead of the hyphen - (ASCII "
          "45), "
          "ignored (line 2" +
              place})
    {
        EXPECT_NE(mLog.Console().find(line), std::string::npos) << line;
        // The messages have to reach the log file as well as the console.
        EXPECT_NE(mLog.File().find(line), std::string::npos) << line;
    }
    // In an option file a line that holds no known option name counts as a comment. On the command
    // line the same kind of word is reported.
    EXPECT_EQ(mLog.Console().find("NoSuchOption"), std::string::npos);
    EXPECT_EQ(mLog.Console().find("Remark"), std::string::npos);
}

// A line meant to set an option is known by the option's name, whatever
// stands before it: one that is not read as that option is named with its
// place, in an option file and in the cheat sheet alike, and the same word
// on the command line is named too. What does not show is written out.
TEST_F(OrvOptionListImplTest, WordsThatHoldAnOptionNameAndSetNothingAreNamed)
{
    // The three texts stand for three ways to miss: no hyphen at all, something else where the
    // hyphen should be, and a hyphen followed by a name that is not quite the option's.
    const std::string noHyphen = "does not begin with the hyphen - (ASCII 45), ignored";
    // Takes the first character as the log shows it, not as the word holds it, so an invisible one
    // is passed in its written-out form.
    const auto instead = [](const std::string& first)
    { return "begins with >" + first + "< instead of the hyphen - (ASCII 45), ignored"; };
    // Used where the word does begin with a hyphen. The message spells out the right form, because
    // a zero-width space inside a name cannot be seen.
    const std::string meant = "unknown (the option QuorelQlnExport is set by -QuorelQlnExport=...)";
    struct Form
    {
        // The raw bytes as they stand in the file or on the command line.
        std::string word;
        // The same word as the log has to print it: visible dashes unchanged, invisible characters
        // as <U+200B>, control characters and bytes outside UTF-8 as escapes such as \x0B or \xA0.
        std::string shown;
        // The reason printed after the word, before the place.
        std::string said;
    } forms[] = {
        {"\x97QuorelQlnExport=Yes", "\\x97QuorelQlnExport=Yes", instead("\\x97")}, // Windows-1252 em dash
        {"\xE2\x80\x92QuorelQlnExport=Yes", "\xE2\x80\x92QuorelQlnExport=Yes", instead("\xE2\x80\x92")}, // U+2012
        {"\xE2\x80\x94QuorelQlnExport=Yes", "\xE2\x80\x94QuorelQlnExport=Yes", instead("\xE2\x80\x94")}, // U+2014
        {"\xE2\x80\x95QuorelQlnExport=Yes", "\xE2\x80\x95QuorelQlnExport=Yes", instead("\xE2\x80\x95")}, // U+2015
        {"\xEF\xB9\x98QuorelQlnExport=Yes", "\xEF\xB9\x98QuorelQlnExport=Yes", instead("\xEF\xB9\x98")}, // U+FE58
        {"\xE2\x81\x83QuorelQlnExport=Yes", "\xE2\x81\x83QuorelQlnExport=Yes", instead("\xE2\x81\x83")}, // U+2043
        {"\xCB\x97QuorelQlnExport=Yes", "\xCB\x97QuorelQlnExport=Yes", instead("\xCB\x97")},             // U+02D7
        {"\xE2\xB8\xBAQuorelQlnExport=Yes", "\xE2\xB8\xBAQuorelQlnExport=Yes", instead("\xE2\xB8\xBA")}, // U+2E3A
        {"\xE2\xB8\xBBQuorelQlnExport=Yes", "\xE2\xB8\xBBQuorelQlnExport=Yes", instead("\xE2\xB8\xBB")}, // U+2E3B
        {"\xE2\x88\x92QuorelQlnExport=Yes", "\xE2\x88\x92QuorelQlnExport=Yes", instead("\xE2\x88\x92")}, // U+2212
        {"\xE2\x80\x90QuorelQlnExport=Yes", "\xE2\x80\x90QuorelQlnExport=Yes", instead("\xE2\x80\x90")}, // U+2010
        {"\xE2\x80\x91QuorelQlnExport=Yes", "\xE2\x80\x91QuorelQlnExport=Yes", instead("\xE2\x80\x91")}, // U+2011
        {"\xEF\xB9\xA3QuorelQlnExport=Yes", "\xEF\xB9\xA3QuorelQlnExport=Yes", instead("\xEF\xB9\xA3")}, // U+FE63
        {"\xEF\xBC\x8DQuorelQlnExport=Yes", "\xEF\xBC\x8DQuorelQlnExport=Yes", instead("\xEF\xBC\x8D")}, // U+FF0D
        {"\xA0-QuorelQlnExport=Yes", "\\xA0-QuorelQlnExport=Yes", instead("\\xA0")}, // Latin-1 no-break space
        {"\xC2\xA0-QuorelQlnExport=Yes", "<U+00A0>-QuorelQlnExport=Yes", instead("<U+00A0>")},
        {"\xC2\xAD-QuorelQlnExport=Yes", "<U+00AD>-QuorelQlnExport=Yes", instead("<U+00AD>")},
        {"\xE2\x80\x8B-QuorelQlnExport=Yes", "<U+200B>-QuorelQlnExport=Yes", instead("<U+200B>")},
        {"\xE2\x80\x8C-QuorelQlnExport=Yes", "<U+200C>-QuorelQlnExport=Yes", instead("<U+200C>")},
        {"\xE2\x80\x8D-QuorelQlnExport=Yes", "<U+200D>-QuorelQlnExport=Yes", instead("<U+200D>")},
        {"\xE2\x80\x8E-QuorelQlnExport=Yes", "<U+200E>-QuorelQlnExport=Yes", instead("<U+200E>")},
        {"\xE2\x80\x8F-QuorelQlnExport=Yes", "<U+200F>-QuorelQlnExport=Yes", instead("<U+200F>")},
        {"\xE2\x80\x87-QuorelQlnExport=Yes", "<U+2007>-QuorelQlnExport=Yes", instead("<U+2007>")},
        {"\xE2\x80\x89-QuorelQlnExport=Yes", "<U+2009>-QuorelQlnExport=Yes", instead("<U+2009>")},
        {"\xE2\x80\x8A-QuorelQlnExport=Yes", "<U+200A>-QuorelQlnExport=Yes", instead("<U+200A>")},
        {"\xE2\x80\xAF-QuorelQlnExport=Yes", "<U+202F>-QuorelQlnExport=Yes", instead("<U+202F>")},
        {"\xE2\x81\xA0-QuorelQlnExport=Yes", "<U+2060>-QuorelQlnExport=Yes", instead("<U+2060>")},
        {"\xE3\x80\x80-QuorelQlnExport=Yes", "<U+3000>-QuorelQlnExport=Yes", instead("<U+3000>")},
        {"\xEF\xBB\xBF-QuorelQlnExport=Yes", "<U+FEFF>-QuorelQlnExport=Yes", instead("<U+FEFF>")}, // joined file
        {"\x0B-QuorelQlnExport=Yes", "\\x0B-QuorelQlnExport=Yes", instead("\\x0B")},
        {"\x0C-QuorelQlnExport=Yes", "\\x0C-QuorelQlnExport=Yes", instead("\\x0C")},
        {"\r-QuorelQlnExport=Yes", "\\r-QuorelQlnExport=Yes", instead("\\r")}, // LF CR line ends
        {" \xC2\xA0\t-QuorelQlnExport=Yes", " <U+00A0>\\t-QuorelQlnExport=Yes", instead("<U+00A0>")},
        {"\xEF\xBB\xBF\xE2\x80\x94QuorelQlnExport", "<U+FEFF>\xE2\x80\x94QuorelQlnExport", instead("<U+FEFF>")},
        {"\"-QuorelQlnExport=Yes\"", "\"-QuorelQlnExport=Yes\"", instead("\"")},
        {"'-QuorelQlnExport=Yes'", "'-QuorelQlnExport=Yes'", instead("'")},
        {"# -QuorelQlnExport=Yes", "# -QuorelQlnExport=Yes", instead("#")},
        {"export QUOREL_QuorelQlnExport=Yes", "export QUOREL_QuorelQlnExport=Yes", noHyphen},
        {"QUOREL_QuorelQlnExport=Yes", "QUOREL_QuorelQlnExport=Yes", noHyphen},
        {"QuorelQlnExport=Yes", "QuorelQlnExport=Yes", noHyphen},
        {"qlnexport = Yes", "qlnexport = Yes", noHyphen}, // without the prefix, in another case
        {"qubbe=Yes", "qubbe=Yes", noHyphen},             // the short name
        {"QUORELQLNEXPORT: Yes", "QUORELQLNEXPORT: Yes", noHyphen},
        {"-\xE2\x80\x8BQuorelQlnExport=Yes", "-<U+200B>QuorelQlnExport=Yes", meant},
        {"-QuorelQlnExport\xE2\x80\x8B=Yes", "-QuorelQlnExport<U+200B>=Yes", meant},
        {"- QuorelQlnExport=Yes", "- QuorelQlnExport=Yes", meant},
        {"--QuorelQlnExport=Yes", "--QuorelQlnExport=Yes", meant},
        {"-Quorel_QlnExport=Yes", "-Quorel_QlnExport=Yes", meant},
    };
    TempDir dir;
    std::string content = "-OutFormat=NX\n";
    for (const Form& form : forms)
        content += form.word + "\n";
    const std::string path = dir.Write("joined.opt", content);
    // The same words go through all three entry points, and the wording may differ in the place
    // alone.
    for (const std::string source : {"option file", "cheat sheet", "command line"})
    {
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        std::string file = path;
        if (source == "cheat sheet")
        {
            list.ProcessCheatSheet(file, "QUOREL_CHEAT_SHEET");
        }
        else if (source == "option file")
        {
            static_cast<OrvOptionListItf&>(list).ProcessOptFile(file, 0);
        }
        else
        {
            // The valid word also keeps the forms away from the first position, where a word may
            // be taken for the name of an option file.
            std::vector<std::string> words = {"ORVNXMain", "-OutFormat=NX"};
            for (const Form& form : forms)
                words.push_back(form.word);
            // The pointers refer to the characters inside the strings, so they are collected after
            // the last push_back; growing the vector could move the strings and leave the pointers
            // dangling.
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            list.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
        }
        EXPECT_EQ(list.GetOption("OutFormat")->GetValue(), "NX");
        // None of the spellings may set the option by accident, however close they come.
        EXPECT_FALSE(list.GetOption("QuorelQlnExport")->IsSet()) << source;
        int number = 1;
        for (const Form& form : forms)
        {
            // A command-line word has no line number, and the expected message ends right after
            // the reason.
            const std::string place = source == "command line"
                                          ? std::string()
                                          : " (line " + std::to_string(++number) + " of " + source + " >" + path + "<)";
            const std::string named = "@@ INFO    : Option >>" + form.shown + "<< " + form.said + place + "\n";
            EXPECT_NE(log.Console().find(named), std::string::npos) << source << ": " << named;
            // Both outputs need the line: the console is seen during the run, while the log file
            // is what remains.
            EXPECT_NE(log.File().find(named), std::string::npos) << source << ": " << named;
        }
        OrvOptionList::Set(&mList);
    }
}

// A line that names a file, as the first word names an option file, reads
// nothing and is named; a line that names neither a file nor an option is a
// comment.
TEST_F(OrvOptionListImplTest, OptionFileLinesThatNameAFileAreNamed)
{
    // site.opt exists beside base.opt and other.opt does not. The reported lines are those whose
    // name leads to a file: bare, with a leading @, or quoted with its full path.
    TempDir dir;
    const std::string site = dir.Write("site.opt", "-QuorelQlnExport=Yes\n");
    const std::string path =
        dir.Write("base.opt", "-OutFormat=NX\nsite.opt\n@site.opt\n\"" + site + "\"\n@other.opt\nother.opt\n");
    Run({path});
    // The one line of site.opt would have set this option, so an unset option proves that the file
    // was not read from within the other one.
    EXPECT_FALSE(mList.GetOption("QuorelQlnExport")->IsSet());
    int number = 1;
    for (const std::string& word : {std::string("site.opt"), std::string("@site.opt"), "\"" + site + "\""})
    {
        const std::string line = "@@ INFO    : Option file >>" + word +
                                 "<< ignored, only the first word of the command line may name an option file (line " +
                                 std::to_string(++number) + " of option file >" + path + "<)\n";
        EXPECT_NE(mLog.Console().find(line), std::string::npos) << line;
        EXPECT_NE(mLog.File().find(line), std::string::npos) << line;
    }
    // Covers both other.opt lines, with and without the @.
    EXPECT_EQ(mLog.Console().find("other.opt"), std::string::npos) << mLog.Console();
}

// A $NAME=value line sets an option only where it sets the option's QUOREL_
// variable before the options take their variables; any other that holds
// an option's name sets the variable only and is named.
TEST_F(OrvOptionListImplTest, VariableLinesThatHoldAnOptionNameAreNamed)
{
    // The variables are unset first, so that what is found later can only come from the files of
    // this test.
    ScopedEnv plain("QuorelQlnExport", nullptr);
    ScopedEnv exact("QUOREL_QuorelQlnExport", nullptr);
    ScopedEnv late("QUOREL_QuorelVerbosity", nullptr);
    TempDir dir;
    // The two lines differ in the prefix alone. The first sets a variable that no option takes,
    // the second sets the one that QuorelQlnExport is read from.
    const std::string site = dir.Write("site.opt", "$QuorelQlnExport=Yes\n$QUOREL_QuorelQlnExport=Yes\n");
    Run({site});
    // The variables are applied after the option file has been read, which is why a variable set
    // in that file still reaches its option.
    EXPECT_EQ(Value("QuorelQlnExport"), "Yes");
    const std::string named = "@@ INFO    : Word >>$QuorelQlnExport=Yes<< sets the variable >QuorelQlnExport< only, "
                              "not the option QuorelQlnExport (-QuorelQlnExport=...) (line 1 of option file >" +
                              site + "<)\n";
    EXPECT_NE(mLog.Console().find(named), std::string::npos) << mLog.Console();
    // The line that did reach the option must not be reported.
    EXPECT_EQ(mLog.Console().find(">$QUOREL_QuorelQlnExport=Yes<<"), std::string::npos) << mLog.Console();

    std::string sheet = dir.Write("cheat.txt", "$QUOREL_QuorelVerbosity=Info\n");
    // The cheat sheet is read after the variables have been applied, so the same kind of line
    // comes too late here.
    mList.ProcessCheatSheet(sheet, "QUOREL_CHEAT_SHEET");
    // Still the default value: the variable was set, but the options are not filled from variables
    // a second time.
    EXPECT_EQ(Value("QuorelVerbosity"), "Warning");
    EXPECT_NE(mLog.File().find("@@ INFO    : Word >>$QUOREL_QuorelVerbosity=Info<< sets the variable "
                               ">QUOREL_QuorelVerbosity< only, not the option QuorelVerbosity (-QuorelVerbosity=...) "
                               "(line 1 of cheat sheet >" +
                               sheet + "<)\n"),
              std::string::npos)
        << mLog.File();
}

// A value that its option refuses names the file and line it stands in and
// shows what the log would not: a tab after "Yes" is no blank that is cut.
TEST_F(OrvOptionListImplTest, RefusedValueOfAnOptionFileNamesItsPlace)
{
    // Both refused values end in a character that cannot be seen, a tab and the control byte 0x01.
    // The messages must show them, since ">Yes<" refused for an option that allows Yes would make
    // no sense to the user.
    TempDir dir;
    std::string path = dir.Write("site.opt", "-OutFormat=NX\n-QuorelQlnExport=Yes\t\n-AsmMap=CC6\x01\n");
    // Before the log opens refusals wait for it, and every one is said.
    std::ostream* capture = smpFileLog->GetStream();
    smpFileLog->HoldUntilOpened();
    Run({path});
    // The held text is dropped; this test looks at the console.
    smpFileLog->TakeHeld();
    smpFileLog->SetStream(capture);
    EXPECT_THROW(mList.StopOnRefusedValues(), OrvError);
    // The tab keeps the value from being Yes, and a refused value leaves the option unset.
    EXPECT_FALSE(mList.GetOption("QuorelQlnExport")->IsSet());
    for (const std::string& line :
         {"Error while processing option >>QuorelQlnExport<<, value >Yes\\t< refused (valid values: >Yes< >No<) "
          "(line 2 of option file >" +
              path + "<)",
          "Trying to set unknown parameter >CC6\\x01< for option >AsmMap< (line 3 of option file >" + path + "<)"})
        EXPECT_NE(mLog.Console().find(line), std::string::npos) << line;
    // A command-line word has no place to name.
    mLog.Clear();
    // The log is open again, so the word throws at once, and its message has no line and no file
    // to name.
    EXPECT_THROW(mList.ProcessWord("-QuorelQlnExport=Ja", 0), OrvError);
    EXPECT_EQ(mLog.Console().find("(line "), std::string::npos);
}

// A missing file, a folder and a named pipe stop the run with a message that tells them apart.
// Reading on without the file would run the program without the settings the user asked for.
TEST_F(OrvOptionListImplTest, OptionFileThatIsNoReadableFileIsRefused)
{
    TempDir dir;
    const std::string missing = dir.Path() + "/missing.txt";
    // Opening a pipe for reading waits for a writer, so the kind of file has to be found out
    // before the file is opened; otherwise this test would hang.
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "option file cannot be read: " + missing + ", execution stopped !"},
        {dir.Path(), "option file cannot be read: " + dir.Path() + ", it is a folder, execution stopped !"},
        {fifo, "option file cannot be read: " + fifo + ", it is no regular file, execution stopped !"},
    };
    for (Case& c : cases)
    {
        // The error must not depend on whether the file is read as an ordinary option file or as a
        // locking one.
        for (const int lock : {0, 1})
        {
            try
            {
                static_cast<OrvOptionListItf&>(mList).ProcessOptFile(c.path, lock);
                // Does not leave the test, so the remaining rows still run.
                ADD_FAILURE() << "no error for " << c.path;
            }
            catch (const OrvOptError& error)
            {
                EXPECT_EQ(error.GetMessage(), c.message);
            }
        }
        // The cheat sheet is named as such, with the variable that named it.
        try
        {
            mList.ProcessCheatSheet(c.path, "QUOREL_CHEAT_SHEET_REVERSE");
            ADD_FAILURE() << "no error for " << c.path;
        }
        catch (const OrvOptError& error)
        {
            // The cheat sheet's message differs in its beginning only. Replacing that part keeps
            // the reason at the end, such as ", it is a folder, execution stopped !", in one
            // place.
            std::string message = c.message;
            message.replace(0, std::string("option file cannot be read: " + c.path).size(),
                            "cheat sheet cannot be read: " + c.path + " (named by QUOREL_CHEAT_SHEET_REVERSE)");
            EXPECT_EQ(error.GetMessage(), message);
        }
    }
}

// A file in UTF-16 or holding NUL bytes would read as lines that are no
// option words: it is refused before any of its lines counts, naming it.
TEST_F(OrvOptionListImplTest, OptionFileInUtf16OrWithNulBytesIsRefused)
{
    using namespace std::string_literals;
    // The s suffix makes a std::string of the literal's full length. Built from a plain character
    // pointer, the content would end at the first NUL byte and the test would write a much shorter
    // file.
    const std::string utf16le = "\xFF\xFE-\0O\0u\0t\0F\0o\0r\0m\0a\0t\0=\0Q\0L\0N\0\r\0\n\0"s;
    const std::string utf16be = "\xFE\xFF\0-\0O\0u\0t\0F\0o\0r\0m\0a\0t\0=\0Q\0L\0N\0\r\0\n"s;
    // The NUL byte stands on the second line while the first one is a valid option word, so the
    // content has to be examined as a whole before a line is applied.
    const std::string nul = "-OutFormat=QLN\n-QuorelPruneSubTree=a\0b\n"s;
    // A byte-order mark of UTF-16 before text without NUL bytes is no UTF-8 either.
    const std::string bomOnly = "\xFF\xFE\x3D\x6C"s;
    for (const std::string& content : {utf16le, utf16be, nul, bomOnly})
    {
        TempDir dir;
        const std::string path = dir.Write("opts.txt", content);
        // Locking is tried too, because a refused file must leave neither a value nor a lock.
        for (const int lock : {0, 1})
        {
            std::string file = path;
            try
            {
                static_cast<OrvOptionListItf&>(mList).ProcessOptFile(file, lock);
                FAIL() << "no error";
            }
            catch (const OrvOptError& error)
            {
                EXPECT_EQ(error.GetMessage(), "option file cannot be read: " + path +
                                                  " is written in UTF-16 or holds NUL bytes, save it as UTF-8, "
                                                  "execution stopped !");
            }
            // One list serves all contents and both modes, so an option set by an earlier round
            // would show here as well.
            EXPECT_FALSE(mList.GetOption("OutFormat")->IsSet());
            EXPECT_FALSE(mList.GetOption("OutFormat")->IsLocked());
        }
    }
}

// A file whose lines end with a carriage return alone would read as one
// line, its first option taking every later line as its value: refused.
// CR LF and LF CR line ends are read line by line.
TEST_F(OrvOptionListImplTest, OptionFileWithCarriageReturnLineEndsIsRefused)
{
    // The first two rows have no line feed at all, with and without a final carriage return. The
    // other two pair each carriage return with a line feed in either order and must be accepted.
    struct Case
    {
        std::string content;
        bool refused;
    };
    const Case cases[] = {
        {"-OutFormat=QLN\r-QuorelQlnExport=Yes\r", true},
        {"-OutFormat=QLN\r-QuorelQlnExport=Yes", true},
        {"-OutFormat=QLN\r\n-QuorelQlnExport=Yes\r\n", false},
        {"-OutFormat=QLN\n\r-QuorelQlnExport=Yes\n\r", false},
    };
    for (const Case& c : cases)
    {
        // A new list for each row keeps the value set by an accepted file from hiding a wrong
        // result in another.
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        TempDir dir;
        const std::string path = dir.Write("opts.txt", c.content);
        std::string file = path;
        try
        {
            static_cast<OrvOptionListItf&>(list).ProcessOptFile(file, 0);
            // Reached only if nothing was thrown, so a row marked as refused fails here.
            EXPECT_FALSE(c.refused) << c.content;
            // A carriage return left on the value would make it differ from plain QLN.
            EXPECT_EQ(list.GetOption("OutFormat")->GetValue(), "QLN");
        }
        catch (const OrvOptError& error)
        {
            EXPECT_TRUE(c.refused) << c.content;
            EXPECT_EQ(error.GetMessage(), "option file cannot be read: " + path +
                                              " ends its lines with a carriage return alone, save it with LF or "
                                              "CR LF line ends, execution stopped !");
            // The first option of the file must not have been set before the line ends were
            // judged.
            EXPECT_FALSE(list.GetOption("OutFormat")->IsSet());
        }
        OrvOptionList::Set(&mList);
    }
}

// A command-line word that the list does not read is named, in the log file
// too, and sets nothing: the run would go on without the setting it meant.
TEST_F(OrvOptionListImplTest, OnlyTheFirstWordNamesAnOptionFileAndOtherWordsAreNamed)
{
    // Every row holds a word that seems to set QuorelQlnExport, or that names a file or an unknown
    // option, and none may change the list. A value separated by a blank belongs to these:
    // "-QuorelQlnExport Yes" arrives as two words, and the second is reported as no option word.
    TempDir dir;
    const std::string base = dir.Write("base.opt", "-OutFormat=NX\n");
    const std::string site = dir.Write("site.opt", "-QuorelQlnExport=Yes\n");
    struct Case
    {
        // The words as a user would type them; the program name is put in front below.
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {{base, site},
         "@@ INFO    : Option file >>" + site + "<< ignored, only the first word may name an option file"},
        {{"-QuorelVerbosity=Info", site},
         "@@ INFO    : Option file >>" + site + "<< ignored, only the first word may name an option file"},
        {{base, "@" + site},
         "@@ INFO    : Option file >>@" + site + "<< ignored, only the first word may name an option file"},
        // The en dash an option file reads is no hyphen on the command line.
        {{"-OutFormat=NX", "\xE2\x80\x93QuorelQlnExport=Yes"},
         "@@ INFO    : Option >>\xE2\x80\x93QuorelQlnExport=Yes<< begins with >\xE2\x80\x93< instead of the hyphen - "
         "(ASCII 45), ignored"},
        {{"-OutFormat=NX", "\x96QuorelQlnExport=Yes"},
         "@@ INFO    : Option >>\\x96QuorelQlnExport=Yes<< begins with >\\x96< instead of the hyphen - (ASCII 45), "
         "ignored"},
        {{"-OutFormat=NX", "NoSuchOption=Yes"},
         "@@ INFO    : Option >>NoSuchOption=Yes<< does not begin with the hyphen - (ASCII 45), ignored"},
        {{"-OutFormat=NX", "$QUOREL_QuorelQlnExport=Yes"},
         "@@ INFO    : Word >>$QUOREL_QuorelQlnExport=Yes<< ignored, a $NAME=value word is read in option files only"},
        {{"-QuorelQlnExport", "Yes"}, "@@ INFO    : Word >>Yes<< is no option word (-Name=Value), ignored"},
        {{"-QuorelQlnExport", "Yes\xE2\x80\x8B"},
         "@@ INFO    : Word >>Yes<U+200B><< is no option word (-Name=Value), ignored"},
        {{"-OutFormat=NX", dir.Path()},
         "@@ INFO    : Word >>" + dir.Path() + "<< is no option word (-Name=Value), ignored"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        std::vector<std::string> words = c.words;
        // Takes the place of argv[0]. Without it the first real word would be taken for the
        // program's name.
        words.insert(words.begin(), "ORVNXMain");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        list.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
        // Holds for all rows, also the one with $QUOREL_QuorelQlnExport=Yes: had that word set its
        // variable, the option would have taken it.
        EXPECT_FALSE(list.GetOption("QuorelQlnExport")->IsSet()) << c.line;
        // The newline belongs to the comparison, so a message that went on with a place in a file
        // would not match.
        EXPECT_NE(log.Console().find(c.line + "\n"), std::string::npos) << c.line;
        EXPECT_NE(log.File().find(c.line + "\n"), std::string::npos) << c.line;
        OrvOptionList::Set(&mList);
    }
}

// Each row: where OutFormat gets a value, lowest precedence first, and the value that wins.
TEST_F(OrvOptionListImplTest, PrecedenceChain)
{
    // The order from weak to strong is the built-in default, option file, command line,
    // environment, cheat sheet. The rows add one source at a time and also mix the ways to spell
    // the option and its value.
    struct Case
    {
        const char* optFileLine; // nullptr: no option file
        const char* commandWord; // nullptr: none
        const char* environment; // QUOREL_OutFormat, nullptr: unset
        const char* cheatSheet;  // nullptr: none
        const char* expected;
        // A value from the environment is laid over the option like a switched one: with NX on the
        // command line and PLMXML in the environment the option reads PLMXML, and switching back
        // gives NX. A cheat sheet value replaces the base itself, so JT stays JT.
        const char* base; // what a switch-back restores
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "CATIA", "CATIA"},
        {"-OutFormat=QLN", nullptr, nullptr, nullptr, "QLN", "QLN"},
        {"-fmt=qln", "-outformat=nx", nullptr, nullptr, "NX", "NX"},
        {"-OutFormat=QLN", "-OutFormat=NX", "PLMXML", nullptr, "PLMXML", "NX"},
        {nullptr, "-OutFormat=NX", "PLMXML", "-OutFormat=JT", "JT", "JT"},
        {"-OutFormat=QLN", nullptr, nullptr, "-fmt=txt", "TXT", "TXT"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        TempDir dir;
        std::vector<std::string> words = {"ORVNXMain"};
        if (c.optFileLine != nullptr)
            words.push_back(dir.Write("opts.txt", std::string(c.optFileLine) + "\n"));
        if (c.commandWord != nullptr)
            words.push_back(c.commandWord);
        // Declared outside the if statements so that the variable lasts until the list has read
        // its command line and the row is checked.
        ScopedEnv env("QUOREL_OutFormat", c.environment);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        list.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
        if (c.environment != nullptr)
        {
            EXPECT_NE(log.Console().find(std::string("Envvar >QUOREL_OutFormat< is set, reset the Quorel option "
                                                     ">OutFormat< to value >") +
                                         c.environment + "<"),
                      std::string::npos);
        }
        if (c.cheatSheet != nullptr)
        {
            // The sheet is found the way a real run finds it, through its variable, and not by
            // passing the path directly.
            ScopedEnv named("QUOREL_CHEAT_SHEET", dir.Write("cheat.txt", std::string(c.cheatSheet) + "\n").c_str());
            std::string cheat = OrvOptionList::GetCheatSheetFile(false);
            // The 1 asks for locking, and that gives the sheet the last word.
            static_cast<OrvOptionListItf&>(list).ProcessOptFile(cheat, 1);
            EXPECT_TRUE(list.GetOption("OutFormat")->IsLocked());
            // If the lock did not hold, the expected JT or TXT would turn into QLN here.
            list.ProcessWord("-OutFormat=QLN", 0); // a later word cannot change a locked option
        }
        OrvOption* option = list.GetOption("OutFormat");
        EXPECT_EQ(option->GetValue(), c.expected) << c.expected;
        // Any of the four sources marks the option as set; the first row has none and must stay
        // unset with its default CATIA.
        EXPECT_EQ(option->IsSet(), c.optFileLine != nullptr || c.commandWord != nullptr || c.environment != nullptr ||
                                       c.cheatSheet != nullptr);
        list.SwitchBackToDefaults();
        EXPECT_EQ(option->GetValue(), c.base) << c.expected;
        OrvOptionList::Set(&mList);
    }
}

// A piece's option file holds what the caller's variables set: read again,
// they would send the piece to the caller's input and log.
TEST_F(OrvOptionListImplTest, APieceTakesNoEnvironmentOverride)
{
    // A piece is a run whose own option file sets QuorelSubProcLevel, here to 1. Its file already
    // contains the values the caller worked out, and so the two variables below must not override
    // them.
    TempDir dir;
    ScopedEnv format("QUOREL_OutFormat", "PLMXML");
    ScopedEnv log("QUOREL_LogFile", "/tmp/caller.log");
    Run({dir.Write("piece.opt", "-OutFormat=NX\n-LogFile=/w/piece.log\n-QuorelSubProcLevel=1\n")});
    EXPECT_EQ(Value("OutFormat"), "NX");
    EXPECT_EQ(Value("LogFile"), "/w/piece.log");
    // Not even a notice about the ignored variables is wanted.
    EXPECT_EQ(mLog.Console().find("Envvar >"), std::string::npos) << mLog.Console();
}

// A QUOREL_ variable sets the option of exactly its name; every other one
// whose name begins with QUOREL_ or DRAVONEL_ in any case, but those the
// program reads for itself, is named, with the one meant.
TEST_F(OrvOptionListImplTest, EnvironmentOverrideNamesTheOptionExactly)
{
    // The variables cover the cases one by one: the exact name, a missing prefix, another letter
    // case, a typing error, the bare prefix, names the program reads itself, the other program
    // prefix, an invisible character, and two names that do not begin with a known prefix.
    ScopedEnv exact("QUOREL_QuorelGenericTestSwitch", "FromEnv");
    ScopedEnv plain("QUOREL_GenericTestSwitch", "Ignored");
    ScopedEnv lower("QUOREL_quorelqlnexport", "Yes");
    ScopedEnv typo("QUOREL_QuorelQlnExprt", "Yes");
    ScopedEnv bare("QUOREL_", "Yes");
    ScopedEnv cheat("QUOREL_CHEAT_SHEET", "");
    ScopedEnv cheatReverse("QUOREL_CHEAT_SHEET_REVERSE", "");
    ScopedEnv dump("QUOREL_DUMP_ENV", "1");
    ScopedEnv dravonelCheat("DRAVONEL_CHEAT_SHEET", "");
    ScopedEnv lowerPrefix("quorel_QuorelQlnExport", "Yes");
    ScopedEnv mixedPrefix("Quorel_QlnExport", "Yes");
    ScopedEnv lowerCheat("quorel_cheat_sheet", "/no/such/sheet.txt");
    ScopedEnv dravonel("DRAVONEL_QuorelQlnExport", "Yes");
    ScopedEnv dravonelLower("dravonel_Cheat_Sheet_Reverse", "/no/such/sheet.txt");
    ScopedEnv unseen("QUOREL_Quorel\xE2\x80\x8BQlnExport", "Yes");
    ScopedEnv noPrefix("QUORELQlnExport", "Yes");
    ScopedEnv otherPrefix("QUORE_QlnExport", "Yes");
    std::ostream* capture = smpFileLog->GetStream();
    // The variables are applied before the log file opens, so the lines have to reach the held
    // text too.
    smpFileLog->HoldUntilOpened();
    Run({});
    const std::string held = smpFileLog->TakeHeld();
    smpFileLog->SetStream(capture);
    EXPECT_EQ(Value("QuorelGenericTestSwitch"), "FromEnv");
    // Five near misses of QuorelQlnExport carry the value Yes, and none may count.
    EXPECT_FALSE(mList.GetOption("QuorelQlnExport")->IsSet());
    // The hint appears where the option or program variable meant can be worked out. A real typing
    // error such as QUOREL_QuorelQlnExprt gets no hint.
    const std::string exportMeant = " (the option QuorelQlnExport is set by QUOREL_QuorelQlnExport)\n";
    // One connected block, so the order is checked as well: the names come sorted by byte value,
    // with capitals before small letters and QUOREL_Quorel<U+200B> after QUOREL_QuorelQlnExprt
    // because its next byte is 0xE2.
    const std::string lines = "@@ INFO    : Envvar >DRAVONEL_QuorelQlnExport< names no option, ignored" + exportMeant +
                              "@@ INFO    : Envvar >QUOREL_< names no option, ignored\n"
                              "@@ INFO    : Envvar >QUOREL_GenericTestSwitch< names no option, ignored (the option "
                              "QuorelGenericTestSwitch is set by QUOREL_QuorelGenericTestSwitch)\n"
                              "@@ INFO    : Envvar >QUOREL_QuorelQlnExprt< names no option, ignored\n"
                              "@@ INFO    : Envvar >QUOREL_Quorel<U+200B>QlnExport< names no option, ignored" +
                              exportMeant + "@@ INFO    : Envvar >QUOREL_quorelqlnexport< names no option, ignored" +
                              exportMeant + "@@ INFO    : Envvar >Quorel_QlnExport< names no option, ignored" +
                              exportMeant +
                              "@@ INFO    : Envvar >dravonel_Cheat_Sheet_Reverse< names no option, ignored (the "
                              "program reads DRAVONEL_CHEAT_SHEET_REVERSE)\n"
                              "@@ INFO    : Envvar >quorel_QuorelQlnExport< names no option, ignored" +
                              exportMeant +
                              "@@ INFO    : Envvar >quorel_cheat_sheet< names no option, ignored (the program reads "
                              "QUOREL_CHEAT_SHEET)\n";
    EXPECT_NE(mLog.Console().find(lines), std::string::npos) << mLog.Console();
    EXPECT_NE(held.find(lines), std::string::npos) << held;
    // These must not be called unknown: either they are read by the program or an option, or they
    // lack the prefix and may belong to something else.
    for (const char* own : {">QUOREL_CHEAT_SHEET", ">QUOREL_DUMP_ENV", ">QUOREL_QuorelGenericTestSwitch<",
                            ">DRAVONEL_CHEAT_SHEET", ">QUORELQlnExport", ">QUORE_QlnExport"})
        EXPECT_EQ(mLog.Console().find(std::string("Envvar ") + own + "< names"), std::string::npos) << own;

    // A piece takes no variable, and says nothing of them.
    LogCapture log;
    // The variables above are still set, so a list that is no piece would report them again.
    OrvOptionListImpl piece;
    OrvOptionList::Set(&piece);
    TempDir dir;
    // The level in the option file is what marks this run as a piece.
    std::vector<std::string> words = {"ORVNXMain", dir.Write("piece.opt", "-QuorelSubProcLevel=1\n")};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    piece.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(log.Console().find("Envvar"), std::string::npos) << log.Console();
    OrvOptionList::Set(&mList);
}

// Of a cheat sheet that gives an option twice the first line holds, and the
// second is named, as is a later word that the lock keeps out.
TEST_F(OrvOptionListImplTest, LinesThatALockOverridesAreNamed)
{
    TempDir dir;
    const std::string path = dir.Write("cheat.txt", "-LogFile=central.log\n-QuorelVerbosity=Info\n"
                                                    "-logfile=second.log\n");
    std::string file = path;
    mList.ProcessCheatSheet(file, "QUOREL_CHEAT_SHEET");
    EXPECT_EQ(Value("LogFile"), "central.log");
    EXPECT_TRUE(mList.GetOption("LogFile")->IsLocked());
    // The message gives both places: the line that holds the lock and the line that was ignored.
    const std::string twice = "@@ INFO    : Option >>-logfile=second.log<< ignored, LogFile is locked by line 1 "
                              "(line 3 of cheat sheet >" +
                              path + "<)\n";
    EXPECT_NE(mLog.Console().find(twice), std::string::npos) << mLog.Console();
    EXPECT_NE(mLog.File().find(twice), std::string::npos) << mLog.File();
    // A line must not report itself as overridden by the lock it has just taken.
    EXPECT_EQ(mLog.Console().find("-LogFile=central.log<< ignored"), std::string::npos);
    EXPECT_EQ(mLog.Console().find("-QuorelVerbosity=Info<< ignored"), std::string::npos);

    mLog.Clear();
    // An ordinary word after the sheet meets the same lock. It has no place of its own, so the
    // message names the sheet and the line that locked the option.
    mList.ProcessWord("-QuorelVerbosity=Trace", 0);
    EXPECT_EQ(Value("QuorelVerbosity"), "Info");
    EXPECT_NE(mLog.Console().find("@@ INFO    : Option >>-QuorelVerbosity=Trace<< ignored, QuorelVerbosity is locked "
                                  "by line 2 of cheat sheet >" +
                                  path + "<\n"),
              std::string::npos)
        << mLog.Console();
}

// A lock that replaces a value the user gave says which value, from where,
// and which line of which sheet; a lock to the value given says nothing. The
// variable's own line, written before the sheet is read, names the lock
// instead of the value the run would not use.
TEST_F(OrvOptionListImplTest, ALockThatReplacesAUserValueSaysSo)
{
    // Runs the same scenario for both directions. Only the variable that names the sheet and the
    // word that selects the direction differ.
    for (const bool reverse : {false, true})
    {
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        TempDir dir;
        // Supplies two of the user's values from an option file, so that their origin can be named
        // by line.
        const std::string site = dir.Write("site.opt", "-OutFormat=NX\n-QuorelVerbosity=Info\n");
        const std::string sheet = dir.Write("cheat.txt", "-QuorelQlnExport=No\n-OutFormat=NX\n-verbosity=error\n"
                                                         "-QuorelPruneSubTree=sheet\n-QuorelQlnExport=Yes\n");
        // The other direction's sheet locks nothing.
        const std::string other = dir.Write("other.txt", "-QuorelPruneSubTree=other\n");
        // The sheet under test goes to the variable of the direction being run, and the decoy to
        // the other one. Mixing them up would lock QuorelPruneSubTree to "other".
        ScopedEnv forward("QUOREL_CHEAT_SHEET", (reverse ? other : sheet).c_str());
        ScopedEnv backward("QUOREL_CHEAT_SHEET_REVERSE", (reverse ? sheet : other).c_str());
        ScopedEnv exportVariable("QUOREL_QuorelQlnExport", "Yes");
        // The sheet does not mention this option, so its variable is announced and used as usual.
        ScopedEnv unlocked("QUOREL_QuorelGenericTestSwitch", "FromEnv");
        std::vector<std::string> words = {"ORVNXMain", site, "-QuorelPruneSubTree=given", "-OutFormat=NX"};
        if (reverse)
            words.push_back("-QuorelReverse=Yes");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        list.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
        // Taken before the sheet is applied. The warning about the lock is already in it, so the
        // command line handling must have looked into the sheet in advance to see what it will
        // lock.
        const std::string early = log.Console();
        EXPECT_NE(early.find("@@ WARNING : Envvar >QUOREL_QuorelQlnExport< is set, but the Quorel option "
                             ">QuorelQlnExport< is locked to value >No< by line 1 of cheat sheet >" +
                             sheet + "<, its value >Yes< is not used\n"),
                  std::string::npos)
            << early;
        // Announcing the variable as used would contradict the value the run ends up with.
        EXPECT_EQ(early.find("reset the Quorel option >QuorelQlnExport<"), std::string::npos) << early;
        EXPECT_NE(early.find("@@ WARNING : Envvar >QUOREL_QuorelGenericTestSwitch< is set, reset the Quorel option "
                             ">QuorelGenericTestSwitch< to value >FromEnv<\n"),
                  std::string::npos)
            << early;
        // Looking ahead changes nothing yet: until ProcessCheatSheet runs the option still has the
        // value of its variable.
        EXPECT_EQ(list.GetOption("QuorelQlnExport")->GetValue(), "Yes");

        std::string file = OrvOptionList::GetCheatSheetFile(OrvOptionList::ReadsReverseCheatSheet(reverse));
        // The lines expected below name this path, so going on with the other sheet would only
        // produce misleading failures.
        ASSERT_EQ(file, sheet);
        list.ProcessCheatSheet(file, reverse ? "QUOREL_CHEAT_SHEET_REVERSE" : "QUOREL_CHEAT_SHEET");
        EXPECT_EQ(list.GetOption("QuorelQlnExport")->GetValue(), "No");
        EXPECT_EQ(list.GetOption("QuorelVerbosity")->GetValue(), "Error");
        EXPECT_EQ(list.GetOption("QuorelPruneSubTree")->GetValue(), "sheet");
        // The end shared by the three messages, completed by the line number in front of it.
        const std::string place = " of cheat sheet >" + sheet + "<)\n";
        // The three messages differ in how they name the origin of the lost value: a variable by
        // its name, an option file by line and path, the command line without a position.
        for (const std::string& line :
             {"@@ INFO    : Option >>-QuorelQlnExport=No<< locks QuorelQlnExport to >No<, the value >Yes< given by "
              "Envvar >QUOREL_QuorelQlnExport< is not used (line 1" +
                  place,
              "@@ INFO    : Option >>-verbosity=error<< locks QuorelVerbosity to >Error<, the value >Info< given by "
              "line 2 of option file >" +
                  site + "< is not used (line 3" + place,
              "@@ INFO    : Option >>-QuorelPruneSubTree=sheet<< locks QuorelPruneSubTree to >sheet<, the value "
              ">given< given on the command line is not used (line 4" +
                  place})
        {
            EXPECT_NE(log.Console().find(line), std::string::npos) << line << log.Console();
            EXPECT_NE(log.File().find(line), std::string::npos) << line;
        }
        // The same value locked, and a later line of the sheet, are no replacement.
        EXPECT_EQ(log.Console().find("locks OutFormat"), std::string::npos) << log.Console();
        EXPECT_EQ(log.Console().find(">>-QuorelQlnExport=Yes<< locks"), std::string::npos) << log.Console();
        OrvOptionList::Set(&mList);
    }
}

// The sheet's path comes from variables only. For each direction the QUOREL_ name goes before the
// DRAVONEL_ name, and GetCheatSheetVariable tells which one supplied the path so that messages can
// name it.
TEST(OrvOptionListTest, CheatSheetOnlyFromNamedFiles)
{
    ScopedEnv q("QUOREL_CHEAT_SHEET", nullptr);
    ScopedEnv qr("QUOREL_CHEAT_SHEET_REVERSE", nullptr);
    ScopedEnv d("DRAVONEL_CHEAT_SHEET", "/cfg/dravonel.txt");
    ScopedEnv dr("DRAVONEL_CHEAT_SHEET_REVERSE", nullptr);
    EXPECT_EQ(OrvOptionList::GetCheatSheetFile(false), "/cfg/dravonel.txt");
    EXPECT_EQ(OrvOptionList::GetCheatSheetVariable(false), "DRAVONEL_CHEAT_SHEET");
    // With no reverse variable set the result is empty; the forward sheet is not used in its
    // place.
    EXPECT_EQ(OrvOptionList::GetCheatSheetFile(true), "");
    // The DRAVONEL_ variable keeps its value, so the next check shows precedence and not merely a
    // replaced path.
    ScopedEnv q2("QUOREL_CHEAT_SHEET", "/cfg/quorel.txt");
    ScopedEnv qr2("QUOREL_CHEAT_SHEET_REVERSE", "/cfg/reverse.txt");
    EXPECT_EQ(OrvOptionList::GetCheatSheetFile(false), "/cfg/quorel.txt");
    EXPECT_EQ(OrvOptionList::GetCheatSheetVariable(false), "QUOREL_CHEAT_SHEET");
    EXPECT_EQ(OrvOptionList::GetCheatSheetFile(true), "/cfg/reverse.txt");
    EXPECT_EQ(OrvOptionList::GetCheatSheetVariable(true), "QUOREL_CHEAT_SHEET_REVERSE");
}
