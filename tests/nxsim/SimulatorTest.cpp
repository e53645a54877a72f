#include "nxsim/Simulator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "NxsimTestSupport.h"
#include "nxsim/NXException.h"
#include "nxsim/Session.h"

namespace
{

TEST(SimulatorTest, FaultScriptFromTheEnvironment)
{
    nxsimtest::TempDir dir;
    nxsimtest::WriteFile(dir / "faults.txt", "# comment line\r\n"
                                             "Sub*.PRT load-throws \"disk \\\"gone\\\"\" times=2\r\n"
                                             "* uf-message 77 \"seventy seven\"\n"
                                             "\n"
                                             "* uf-UF_initialize 5 times=1\n");
    setenv("NXSIM_FAULTS", (dir / "faults.txt").c_str(), 1);
    setenv("NXSIM_TIME", "1234", 1);
    nxsim::Simulator::Reset();
    // The variables can go at once: Reset() has already read the script and the time, and the
    // checks below still see both.
    unsetenv("NXSIM_FAULTS");
    unsetenv("NXSIM_TIME");
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    EXPECT_EQ(sim.Now(), 1234);
    const nxsim::Fault* f = sim.Take("load-throws", "/data/sub1.prt");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->args.size(), 1u);
    EXPECT_EQ(f->args[0], "disk \"gone\"");
    // A miss costs nothing. With times=2, sub1 and sub2 use up the fault, the failed match on
    // other.prt does not count, and sub3 gets none.
    EXPECT_EQ(sim.Take("load-throws", "/data/other.prt"), nullptr);
    EXPECT_NE(sim.Take("load-throws", "sub2.prt"), nullptr);
    EXPECT_EQ(sim.Take("load-throws", "sub3.prt"), nullptr) << "used up after two";
    char message[UF_FAIL_MESSAGE_BUFSIZE];
    ASSERT_EQ(UF_get_fail_message(77, message), 0);
    EXPECT_STREQ(message, "seventy seven");
    EXPECT_EQ(UF_initialize(), 5);
    EXPECT_EQ(UF_initialize(), 0);
    nxsim::Simulator::Reset();
    EXPECT_EQ(UF_get_fail_message(77, message), 1) << "the script is read again on reset";
}

TEST(SimulatorTest, GlobMatching)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {{"*", "a.prt", true},         {"a?.prt", "ab.prt", true},     {"A*.PRT", "abc.prt", true},
                 {"a*c.prt", "ab.prt", false}, {"*_jt.prt", "x_jt.prt", true}, {"a.prt", "xa.prt", false}};
    for (const Case& c : cases)
        EXPECT_EQ(nxsim::GlobMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(SimulatorTest, ThePartToolDumpsWhatItCreated)
{
    nxsimtest::TempDir dir;
    ASSERT_EQ(
        nxsimtest::RunPartTool("create " + dir / "p.prt" +
                               " --uid U1 --category PDM --locked-attr REV=B --attr W:Real=2.5 --comp c.prt=C1@1,2,3"),
        0);
    std::string out = dir / "out.txt";
    std::string command = std::string(ORV_BINARY_DIR) + "/nxsim/nxsim-part dump " + dir / "p.prt" + " > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string text = nxsimtest::ReadFile(out);
    EXPECT_NE(text.find("uid:         U1\n"), std::string::npos);
    EXPECT_NE(text.find("attribute:   REV (String, locked, category PDM) = >B<\n"), std::string::npos);
    EXPECT_NE(text.find("attribute:   W (Real, category PDM) = >2.5<\n"), std::string::npos);
    EXPECT_NE(text.find("component:   1 C1 -> c.prt [MODEL] at 1,2,3\n"), std::string::npos);
    // Exit code 2 stands for an argument that cannot be parsed, 1 for a part file that is not
    // there.
    EXPECT_EQ(nxsimtest::RunPartTool("create " + dir / "q.prt" + " --attr nonsense"), 2);
    EXPECT_EQ(nxsimtest::RunPartTool("dump " + dir / "none.prt"), 1);
}

} // namespace
