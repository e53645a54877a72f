// Mapping a file's bytes for reading.

#include "OrvFileTestSupport.h"
#include "base/system/OrvMappedFile.h"
#include "base/system/OrvReplacingFile.h"

#include <string_view>
#include <utility>

namespace
{

using OrvMappedFileTest = orvtest::FileToolsTest;

// A scan keeps views into the text for the whole run, also after the run has
// put a patched file in the place of the one it read.
TEST_F(OrvMappedFileTest, BytesStayAsReadWhenANewFileTakesThePlace)
{
    const std::string file = Path("in.qln");
    std::string content;
    for (int i = 0; content.size() < 100000; ++i)
        content += "<J0prtmst x-id=\"ID" + std::to_string(i) + "\"/>\n";
    Write(file, content);
    OrvMappedFile mapped;
    ASSERT_TRUE(mapped.Map(file));
    ASSERT_EQ(mapped.size(), content.size());
    OrvReplacingFile out(file);
    out << "patched\n";
    ASSERT_TRUE(out.Commit()) << out.Reason();
    OrvMappedFile moved(std::move(mapped));
    EXPECT_TRUE(mapped.empty());
    EXPECT_EQ(std::string_view(moved.data(), moved.size()), content);
    moved.Reset();
    EXPECT_TRUE(moved.empty());
}

// The caller reads these otherwise: nothing is held.
TEST_F(OrvMappedFileTest, NothingIsMappedForAFileThatCannotBe)
{
    const std::string empty = Path("empty.qln");
    Write(empty, "");
    for (const std::string& path : {empty, mDir, Path("missing.qln")})
    {
        OrvMappedFile mapped;
        EXPECT_FALSE(mapped.Map(path)) << path;
        EXPECT_TRUE(mapped.empty()) << path;
        EXPECT_EQ(mapped.data(), nullptr) << path;
    }
}

} // namespace
