/*
 * Pins the byte layout, the byte counts and the failure answers of OrvBinaryFile with small files
 * in the fixture's directory. Written runs one writing function and returns the raw bytes, while
 * OpenBytes goes the other way and opens given bytes for reading. One object may be opened several
 * times, and the tests also check what a close does to its counts.
 */
#include "base/system/OrvBinaryFile.h"

#include "OrvFileTestSupport.h"
#include "base/strings/OrvError.h"

#include <cstring>
#include <list>
#include <string>

namespace
{
using orvtest::FileToolsTest;

class OrvBinaryFileTest : public FileToolsTest
{
protected:
    // fill is a plain function pointer, so the lambdas in the table cannot capture anything. The
    // file is closed before it is read back, so that no bytes are still waiting in a buffer.
    std::string Written(void (*fill)(OrvBinaryFile&))
    {
        OrvBinaryFile file;
        file.SetFileName(Path("data.bin"));
        EXPECT_EQ(file.OpenForWriting(), 1);
        fill(file);
        file.Close(false);
        return Read(Path("data.bin"));
    }

    // A file of the given bytes, opened for reading.
    void OpenBytes(OrvBinaryFile& file, const std::string& bytes)
    {
        Write(Path("in.bin"), bytes);
        file.SetFileName(Path("in.bin"));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(file.OpenForReading(), 1);
    }
};

TEST_F(OrvBinaryFileTest, ValuesAreWrittenMostSignificantByteFirst)
{
    struct Case
    {
        void (*fill)(OrvBinaryFile&);
        std::string bytes;
    };
    // Texts with zero bytes need an explicit length, or they would end at the first zero. A string
    // is stored as a four-byte length followed by its characters, without a terminator, so an
    // empty one is just four zero bytes.
    const Case cases[] = {
        {[](OrvBinaryFile& f) { f.WriteInteger(1); }, std::string("\0\0\0\1", 4)},
        {[](OrvBinaryFile& f) { f.WriteInteger(-2); }, std::string("\xFF\xFF\xFF\xFE", 4)},
        {[](OrvBinaryFile& f) { f.WriteSizeT(1); }, std::string("\0\0\0\0\0\0\0\1", 8)},
        {[](OrvBinaryFile& f) { f.WriteDouble(1.0); }, std::string("\x3F\xF0\0\0\0\0\0\0", 8)},
        {[](OrvBinaryFile& f) { f.WriteFloat(1.0f); }, std::string("\x3F\x80\0\0", 4)},
        {[](OrvBinaryFile& f) { f.WriteChar('A'); }, "A"},
        {[](OrvBinaryFile& f) { f.WriteString("abc"); }, std::string("\0\0\0\3abc", 7)},
        {[](OrvBinaryFile& f) { f.WriteString(""); }, std::string("\0\0\0\0", 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.fill), c.bytes);
}

TEST_F(OrvBinaryFileTest, RoundTripAndCounts)
{
    OrvBinaryFile file;
    file.SetFileName(Path("data.bin"));
    ASSERT_EQ(file.OpenForWriting(), 1);
    file.WriteInteger(-7);
    file.WriteString("abc");
    file.WriteDouble(2.5);
    file.Close(false);
    // 4 bytes for the integer, 4 + 3 for the string and 8 for the double make 19.
    EXPECT_EQ(file.GetWrittenBytes(), 19u);

    ASSERT_EQ(file.OpenForReading(), 1);
    int i = 0;
    std::string s;
    double d = 0;
    EXPECT_EQ(file.ReadInteger(i), 1);
    EXPECT_EQ(file.ReadString(s), 1);
    EXPECT_EQ(file.ReadDouble(d), 1);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(file.GetReadBytes(), 19);
    // At the end: the read fails, the count still grows, the value stays.
    EXPECT_EQ(file.ReadInteger(i), 0);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(file.GetReadBytes(), 23);
    file.Close(false);
    file.Close(false);
    // A second close is accepted. The read count is back at 0 by then, while the written count
    // keeps its 19.
    EXPECT_EQ(file.GetReadBytes(), 0);
    EXPECT_EQ(file.GetWrittenBytes(), 19u);
    EXPECT_THROW(file.GetCurrentPosition(), OrvError);

    OrvBinaryFile unnamed;
    // Without a file name there is nothing to open, and the answer is 0 rather than an exception.
    EXPECT_EQ(unnamed.OpenForReading(), 0);
    EXPECT_EQ(unnamed.IsOpen(), 0);
}

TEST_F(OrvBinaryFileTest, LengthsFromTheFileAreNeverTrusted)
{
    // The read-byte count grows by the length field and the length it
    // declares, whether or not that many bytes are there.
    struct Case
    {
        std::string bytes;
        int ok;
        std::string text;
        int64_t readBytes;
    };
    // In the second row the text ends at the inner zero, yet all five declared bytes count, so 4 +
    // 5 = 9. A declared 2147483647 is added in full, which is why the count needs 64 bits.
    // 0xFFFFFFF0 is -16, and a negative length adds nothing to the 4. The last row has only half a
    // length field, which still counts as 4.
    const Case cases[] = {
        {std::string("\0\0\0\0", 4), 1, "", 4},
        {std::string("\0\0\0\5ab\0cd", 9), 1, "ab", 9},
        {std::string("\x7F\xFF\xFF\xFF"
                     "abc",
                     7),
         0, "unchanged", int64_t{4} + 2147483647}, // claims 2 GiB
        {std::string("\xFF\xFF\xFF\xF0"
                     "abc",
                     7),
         0, "unchanged", 4},                                                                 // negative
        {std::string("\0\0\x04\x00", 4) + std::string(1023, 'x'), 0, "unchanged", 4 + 1024}, // one byte short
        {std::string("\0\0\x08\x00", 4) + std::string(2048, 'y'), 1, std::string(2048, 'y'), 4 + 2048},
        {std::string("\0\0", 2), 0, "unchanged", 4},
    };
    for (const Case& c : cases)
    {
        OrvBinaryFile file;
        OpenBytes(file, c.bytes);
        std::string text = "unchanged";
        EXPECT_EQ(file.ReadString(text), c.ok);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(file.GetReadBytes(), c.readBytes) << c.bytes.size();
        file.Close(false);
    }

    OrvBinaryFile file;
    OpenBytes(file, "abc");
    std::string text = "unchanged";
    // The length is given by the caller here, and it is held against the same limits: a negative
    // one or one beyond the three bytes fails and leaves the text alone.
    EXPECT_EQ(file.InternalReadString(-1, text), 0);
    EXPECT_EQ(file.InternalReadString(1 << 30, text), 0);
    EXPECT_EQ(text, "unchanged");
    file.Close(false);
    OpenBytes(file, "abc");
    // Unlike the string reads, ReadFile takes what is there and returns that number. It also
    // closes the file, so each further call needs a new OpenBytes.
    EXPECT_EQ(file.ReadFile(1 << 30, text), 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(file.IsOpen(), 0);
    // No bytes asked for: the text holds none, and the file is closed all the same.
    OpenBytes(file, "abc");
    EXPECT_EQ(file.ReadFile(0, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(file.IsOpen(), 0);
}

TEST_F(OrvBinaryFileTest, LetterRuns)
{
    struct Case
    {
        std::string bytes;
        int contains;
    };
    // The word must be a whole run of letters, so the X in front spoils it. At least two more
    // bytes must follow as well: one '!' is not enough, two dots are.
    const Case cases[] = {
        {std::string("12 Arrangements\0x", 17), 1},
        {"XArrangements!!", 0},
        {"Arrangements", 0},
        {"Arrangements!", 0},
        {"..Arrangements..", 1},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        Write(Path("part.prt"), c.bytes);
        OrvBinaryFile file;
        file.SetFileName(Path("part.prt"));
        EXPECT_EQ(file.ContainsString("Arrangements"), c.contains) << c.bytes;
        EXPECT_EQ(file.IsOpen(), 0);
    }

    OrvBinaryFile file;
    file.SetFileName(Path("runs.bin"));
    Write(Path("runs.bin"), std::string("ab abc\0xyzw  ", 13));
    // The minimum length 3 leaves out "ab". "xyzw" is reported with two blanks behind it, but not
    // in the next file, where only one follows.
    EXPECT_EQ(file.ReadStringsL("", 3), (std::list<std::string>{"abc", "xyzw"}));
    Write(Path("runs.bin"), std::string("ab abc\0xyzw ", 12));
    EXPECT_EQ(file.ReadStringsL("", 3), (std::list<std::string>{"abc"}));
    EXPECT_TRUE(file.ReadStringsL("", -1).empty());
    EXPECT_EQ(file.ContainsString(""), 0);
}
} // namespace
