/*
 * Checks the text that nodes and their trees write to the file log. Each test sets up nodes,
 * clears the logs so that set-up messages do not count, dumps, and then searches the log or
 * compares it line by line. What appears depends on the verbosity, on the test switches and on the
 * run mode, so tests set these before the dump they examine.
 */
#include <string>
#include <vector>

#include "qln/OrvQLNRunModes.h"
#include "AsmTestSupport.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"

namespace
{

class AsmNodeDumpTest : public AsmTest
{
protected:
    // The base set-up runs first, so the verbosity set here is the one in force in the test; at
    // "Warning" the dumps write nothing.
    void SetUp() override
    {
        AsmTest::SetUp();
        SetOption("QuorelVerbosity", "Info");
    }

    // Splits at line feeds and drops them; text after the last line feed is not returned.
    std::vector<std::string> DumpLines() const
    {
        std::vector<std::string> lines;
        std::string line;
        for (char c : FileLog())
        {
            if (c == '\n')
            {
                lines.push_back(line);
                line.clear();
            }
            else
            {
                line += c;
            }
        }
        return lines;
    }
};

TEST_F(AsmNodeDumpTest, ShortDumpOfADefaultNode)
{
    AsmNode node("", "");
    ClearLogs();
    node.DumpInfo();
    const std::vector<std::string> expected = {"     #fthr/#chld  = 0/0",
                                               "     mainmeta enc = [UNDEF]",
                                               "     filename enc = [UNDEF]",
                                               "     prod ident   = ",
                                               "     prod lbl|rev = |",
                                               "     ext_name     = ",
                                               "+--------------------------------+"};
    EXPECT_EQ(DumpLines(), expected);
}

TEST_F(AsmNodeDumpTest, GateAndLineSwitches)
{
    AsmNode node("", "");
    SetOption("QuorelVerbosity", "Warning");
    ClearLogs();
    node.DumpInfo();
    node.DumpTree();
    EXPECT_EQ(FileLog(), "");

    // The verbosity is still "Warning", so this switch alone opens the dump. A- takes a line out
    // and A+ brings in one that a short dump leaves out.
    SetTestSwitch("EnforceDumpAsm A-NExtoi A+NFnam");
    node.SetExternalNameIt("it");
    node.SetGenAttr("G", "v");
    ClearLogs();
    node.DumpInfo();
    const std::string log = FileLog();
    EXPECT_EQ(log.find("ext_name_it  = "), std::string::npos);
    EXPECT_EQ(log.find("ext_name     = "), std::string::npos); // "A-NExto" lies inside "A-NExtoi"
    EXPECT_NE(log.find("     filename     = "), std::string::npos);
    EXPECT_EQ(log.find("GenAttr name"), std::string::npos); // the verbosity alone decides this section
}

TEST_F(AsmNodeDumpTest, LabelledValues)
{
    AsmNode node("f", "");
    node.SetProductIdentifier("P0");
    // The second call does not lose the first value: the dump shows the current identifier with
    // the earlier one in brackets, "P1 [P0]".
    node.SetProductIdentifier("P1");
    node.SetLU(2);
    node.SetMarker("M", "v");
    // A marker without a value is printed by its name alone, without the "|" separator.
    node.SetMarker("E", "");
    node.SetGenAttr("G", "v");
    SetTestSwitch("A+NGena"); // the generic attributes are an A+ section
    ClearLogs();
    node.DumpInfo();
    const std::string log = FileLog();
    for (const char* line : {"     prod ident   = P1 [P0]\n", "     is_lu        = <Import 46 LU>\n",
                             "     GenAttr name = G\n     "
                             "        val  = v\n",
                             "     marker       = E\n", "     marker       = M | v\n"})
    {
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
    EXPECT_EQ(log.find("filename     = "), std::string::npos); // A+ lines stay out of a short dump
}

TEST_F(AsmNodeDumpTest, TreeWithLinkLines)
{
    AsmNodeNXProd root("/w/r.prt");
    AsmLeafNXPart part("/w/p.prt");
    // A turn of 45 degrees about x shows the rounding: 0.70710678 is printed as 0.7071. Each
    // printed row is a row of this matrix with the matching part of the translation as fourth
    // value.
    const double rotation[3][3] = {{1, 0, 0}, {0, 0.70710678, -0.70710678}, {0, 0.70710678, 0.70710678}};
    const double translation[3] = {1, 2, 3};
    auto* link = new AsmLink(&root, &part, rotation, translation, 1.0, 1);
    link->SetInstanceName("p.1");
    link->SetRelCount(1);
    ClearLogs();
    root.DumpTree();
    const std::string log = FileLog();
    EXPECT_NE(log.find("         iname|relct  = p.1 | 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("         transpose trafo with scale = 1\n"), std::string::npos);
    EXPECT_NE(log.find("                  1         0         0         1\n"), std::string::npos);
    EXPECT_NE(log.find("         0    0.7071   -0.7071         2\n"), std::string::npos) << log;
    // No persistent ID has been set yet, so its line is left out; it appears once SetInstPID has
    // been called below.
    EXPECT_EQ(log.find("persistent ID"), std::string::npos);
    // The child's block is indented by one more level.
    EXPECT_NE(log.find("\n         #fthr/#chld  = 1/0\n"), std::string::npos);
    // The depth is shared by all nodes, so a dump must bring it back to 0 or the next one would
    // start indented.
    EXPECT_EQ(AsmNode::GetDumpDepth(), 0);

    const double mirror[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    link->SetTransformation(mirror, translation, 1.0);
    link->SetInstPID(42);
    ClearLogs();
    root.DumpTree();
    EXPECT_NE(FileLog().find("iname|relct  = p.1 | 1 [MIRROR]\n"), std::string::npos);
    EXPECT_NE(FileLog().find("persistent ID = 42\n"), std::string::npos);
}

TEST_F(AsmNodeDumpTest, TreeEndsAtACycle)
{
    AsmNode a("a", "");
    AsmNode b("b", "");
    new AsmLink(&a, &b, 1);
    // The second link closes the circle a, b, a. The dump has to notice that a is already on its
    // current path, or it would never end.
    auto* back = new AsmLink(&b, &a, 1);
    ClearLogs();
    a.DumpTree();
    EXPECT_NE(FileLog().find("is its own ancestor, not descending"), std::string::npos);
    // Both father entries are removed by hand, which opens the circle before the nodes are
    // destroyed.
    a.RemoveFatherLink(back, 1);
    b.RemoveFather(0, 1);
}

TEST_F(AsmNodeDumpTest, Sections)
{
    AsmNode node("", "");
    // The 0 enters the document as inactive, and as it is the only one the heading says "Only
    // inactive DTs".
    node.AddDTDoc("/d/t.xls", 0);
    OrvQLNEntity version("J0prtver", ORV_QLN_SOURCE_INFILE);
    version.SetId("7", 0);
    node.SetQlnVersionEntity(&version, 0);
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_CREATE);
    ClearLogs();
    node.DumpDTDocs(0);
    node.DumpQlnEntities(5, 0);
    const std::string log = FileLog();
    EXPECT_NE(log.find("     Only inactive DTs\n     - : /d/t.xls\n"), std::string::npos) << log;
    EXPECT_NE(log.find("     Version    entity = " + version.GetAddressAsStr() + "|     ID7|J0prtver\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("     Master     entity = NULL\n"), std::string::npos);

    // The entity section depends on the run mode: with the same node and the same arguments
    // nothing is written now.
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_MAXIMUM);
    ClearLogs();
    node.DumpQlnEntities(5, 0);
    EXPECT_EQ(FileLog(), "");
}

} // namespace
