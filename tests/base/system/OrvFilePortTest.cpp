#include "base/system/OrvFilePort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "tests/common/TempDir.h"

namespace
{
// Plain ASCII is passed eight bytes at a time: what decides must still be
// seen wherever it stands, at the start of a word, across its end or in the
// tail behind the last whole word.
TEST(OrvFilePortTest, IsValidUTF8DecidesWhereverTheDecidingBytesStand)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"/work/road/L1_1.prt", true},
        {"/work/road/M\xC3\xBCller/L1_1.prt", true},
        {"1234567\xC3\xBC", true},      // a sequence across the end of a word
        {"12345678\xE2\x82\xAC", true}, // in the tail
        {"12345678\xF0\x9F\x98\x80xyz", true},
        {"\xFF"
         "2345678abc",
         false},                 // at the start of a word
        {"12345678\x80", false}, // a lone continuation in the tail
        {"1234567\xC3", false},  // cut off at the end
        {"12345678ABCDEFG\xC3"
         "A",
         false},                         // not continued
        {"12345678\xED\xA0\x80", false}, // a surrogate
        {"1234\xC0\xAF"
         "5678",
         false}, // an overlong form
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvFilePort::IsValidUTF8(c.text), c.valid) << c.text;
}
} // namespace

namespace
{
// One file as the file system resolves names: another spelling, a link, a
// hard link of an existing file; the place in a folder of one that does not
// exist yet.
TEST(OrvFilePortTest, SamePlaceComparesFilesAsTheFileSystemResolvesNames)
{
    TempDir dir;
    const std::string d = dir.Path();
    std::filesystem::create_directories(d + "/sub");
    std::ofstream(d + "/gear.prt") << "part\n";
    std::filesystem::create_symlink(d + "/sub", d + "/linked");
    std::filesystem::create_symlink(d + "/gear.prt", d + "/alias.prt");
    std::filesystem::create_hard_link(d + "/gear.prt", d + "/hard.log");
    struct Case
    {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {d + "/gear.prt", d + "/./gear.prt", true},        {d + "/gear.prt", d + "/sub/../gear.prt", true},
        {d + "/gear.prt", d + "/alias.prt", true},         {d + "/gear.prt", d + "/hard.log", true},
        {d + "/gear.prt", d + "/GEAR.PRT", false}, // case counts where the file system lets it
        {d + "/sub/new.prt", d + "/linked/new.prt", true}, {d + "/sub/new.prt", d + "/linked/../sub/./new.prt", true},
        {d + "/sub/new.prt", d + "/sub/other.prt", false}, {d + "/gear.prt", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvFilePort::SamePlace(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(OrvFilePortTest, WhyNoReadableFileNamesWhatTheFileIs)
{
    TempDir dir;
    const std::string d = dir.Path();
    std::filesystem::create_directories(d + "/folder");
    std::ofstream(d + "/empty");
    std::ofstream(d + "/part") << "x";
    const std::pair<std::string, std::string> cases[] = {
        {d + "/part", ""},
        {d + "/missing", "it does not exist"},
        {d + "/folder", "it is a folder"},
        {d + "/empty", "it is empty"},
        {"/dev/null", "it is no regular file"},
    };
    for (const auto& [path, why] : cases)
        EXPECT_EQ(OrvFilePort::WhyNoReadableFile(path), why) << path;
}
} // namespace
