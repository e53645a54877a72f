// Classified root nodes: the roots of the pieces of a huge assembly and the roof above them.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gmock/gmock.h>

#include "qln/OrvQLNRunModes.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/SharedSubAssemblies.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The listed version type as the entities name it.
std::string Listed()
{
    // The name is taken from an entity built with that type, so the option and the expected log
    // texts follow whatever the entity reports. The brackets belong to the option's list form.
    return "(" + OrvQLNEntity("J0prtver", ORV_QLN_SOURCE_INTERNAL).GetType() + ")";
}

// Builds small assemblies in g_MasterAsmStruct from files of chosen sizes. A test links the nodes,
// sets the thresholds, runs InitClassifiedRootNodes and compares the pieces found. By default the
// handling is PerGenericLDH with one listed version type; tests of the other mode switch to
// PerRoot themselves.
class OrvSubAssManagerClassifyTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvRunTestState::ResetSubAssManager();
        SetOption("QuorelSubAssHandling", "PerGenericLDH");
        SetOption("QuorelClassifiedRootQLNVersions", Listed());
    }
    void TearDown() override
    {
        // The manager's list holds raw node pointers, so it is emptied before the base class tears
        // down.
        OrvRunTestState::ResetSubAssManager();
        AsmTest::TearDown();
    }

    // Creates the file empty and then stretches it to the wanted size, so no content has to be
    // written. Opening truncates, so a name used again in a later loop pass gets exactly its new
    // size.
    std::string File(const std::string& name, int64_t size)
    {
        const std::string path = mDir / name;
        std::ofstream(path).close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    }
    // The default type is not the listed one; a node that should qualify by type has to be given
    // "J0prtver".
    AsmNode* Product(const std::string& name, int64_t size, const std::string& type = "Internal_entity_type_asmnode")
    {
        AsmNode* node = Append(new AsmNodeNXProd(File(name + ".prt", size)), name);
        // The node only gets the entity's address. Holding the entities by unique_ptr keeps those
        // addresses valid when the vector grows.
        mEntities.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INTERNAL));
        node->SetQlnVersionEntity(mEntities.back().get(), 1);
        return node;
    }
    // A leaf without a version entity; the tests use it to add to the size of the node above it.
    AsmNode* Part(const std::string& name, int64_t size)
    {
        return Append(new AsmLeafNXPart(File(name + ".prt", size)), name);
    }
    // Sets the upper limit for a piece first, then the lower one, as option texts, so the parsing
    // of the options is exercised as well.
    void Thresholds(const std::string& critical, const std::string& minimal)
    {
        SetOption("QuorelCritAssSizeRepair", critical);
        SetOption("QuorelCritAssSizeRepairMin", minimal);
    }
    // Gives the pieces as "name:kind" in the manager's own order, so comparing with a list also
    // checks that order.
    std::vector<std::string> Classified() const
    {
        std::vector<std::string> names;
        for (AsmNode* node : OrvSubAssManager::GetClassifiedRootNodes())
            names.push_back(node->GetProductIdentifier() + ":" +
                            OrvSubAssManager::ClassificationAsStr(node->GetClassification()));
        return names;
    }

    TempDir mDir;
    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
};

// Each generated assembly is classified twice, by the reference in ClassifyAfresh and by the
// manager. Nodes, kinds and order must agree, and afterwards the roof marks and the sizes are
// checked for the same assembly.
TEST_F(OrvSubAssManagerClassifyTest, SameNodesInTheSameOrderAsPassesThatFollowEveryPath)
{
    struct Case
    {
        const char* handling;
        uint64_t seed;
        int depth;
        double criticalShare; // of the whole assembly
    } cases[] = {
        {"PerGenericLDH", 1, 3, 0.12}, {"PerGenericLDH", 2, 3, 0.05}, {"PerGenericLDH", 3, 4, 0.02},
        {"PerGenericLDH", 4, 2, 0.30}, {"PerRoot", 5, 3, 0.05},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.handling) + " seed " + std::to_string(c.seed));
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvRunTestState::ResetSubAssManager();
        mEntities.clear();
        SetOption("QuorelSubAssHandling", c.handling);
        shared::Shape shape;
        shape.seed = c.seed;
        shape.depth = c.depth;
        shared::Assembly assembly = shared::Builder(mDir.Path(), shape).Build();
        // The limit follows the generated size, with the fraction cut off: a share of 0.05 of
        // 20,000,000 bytes would give 1,000,000.
        const int64_t critical = static_cast<int64_t>(static_cast<double>(assembly.totalSize) * c.criticalShare);
        Thresholds(std::to_string(critical), "100000");

        const std::vector<AsmNode*> expected =
            shared::ClassifyAfresh(std::string(c.handling) == "PerGenericLDH", critical, 100000, Listed()).Run();
        // The reference leaves its marks on the very nodes the manager will work on, so the kinds
        // are copied out before the marks are wiped.
        std::vector<std::pair<AsmNode*, int>> expectedKinds;
        for (AsmNode* node : expected)
            expectedKinds.emplace_back(node, node->GetClassification());
        // Without this the manager would start from nodes that already carry the reference's
        // result.
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
            g_MasterAsmStruct.GetNode(i)->SetClassification(CLASSIF_NOT_DEFINED);
        // Two empty lists would agree as well, so a case without any piece would prove nothing.
        ASSERT_FALSE(expected.empty());

        EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
        std::vector<std::pair<AsmNode*, int>> found;
        for (AsmNode* node : OrvSubAssManager::GetClassifiedRootNodes())
            found.emplace_back(node, node->GetClassification());
        EXPECT_EQ(found, expectedKinds);
        // Roof: exactly the nodes reached from the root without passing a classified node.
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            // The rule is checked locally: a node is in the roof if it is the root, or if at least
            // one father is in the roof and not classified. A classified node is therefore in the
            // roof itself, while its children need another way in.
            bool reached = node->IsRoot() != 0;
            for (uint64_t f = 0; f < node->GetNumFathers() && !reached; ++f)
            {
                AsmNode* father = node->GetFatherLink(f)->GetFather();
                reached = father->IsInRoof() != 0 && father->IsClassified() == 0;
            }
            EXPECT_EQ(node->IsInRoof() != 0, reached) << node->GetExternalName();
        }
        // Sizes after the classification are those of the plain size function.
        for (AsmNode* node : assembly.assemblies)
            EXPECT_EQ(OrvSubAssManager::GetSubAssSize(node), AsmStructUtils::GetAssemblySize(*node, 1, 19, 1, ""))
                << node->GetExternalName();
    }
}

// The sizes add up as follows: each child is 300 + 200 = 500, F is 2000 + 4 x 500 = 4000 and the
// root is 1000 + 4000 = 5000. A piece must be strictly above the minimal and strictly below the
// critical size, and the critical size 6000 already exceeds the whole assembly.
TEST_F(OrvSubAssManagerClassifyTest, SizeWindowIsStrictOnEverySide)
{
    // root(1000) -> F(2000) -> {A, B, C, D}; the files make the sizes.
    struct Case
    {
        const char* critical;
        const char* minimal;
        std::vector<std::string> classified;
    } cases[] = {
        // F is 2000 + 4 x 500, each child 300 + 200: every pass takes the
        // next child, as F stays above the critical size.
        {"2000", "100", {"A:CLASSIF_BY_SIZE", "B:CLASSIF_BY_SIZE", "C:CLASSIF_BY_SIZE", "D:CLASSIF_BY_SIZE"}},
        // A child size equal to the critical size, or to the minimal size, is no piece.
        {"500", "100", {}},
        {"2000", "500", {}},
        // The root below the critical size: nothing at all, not even by type.
        {"6000", "100", {}},
        // Beyond 32 bits the thresholds still compare as numbers (cut to 32
        // bits this one would be 2000).
        {"4294969296", "100", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.critical) + "/" + c.minimal);
        // Each row builds the tree anew, since marks left on the nodes by the row before would
        // change the result.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvRunTestState::ResetSubAssManager();
        AsmNode* root = Product("R", 1000);
        AsmNode* father = Product("F", 2000);
        // The link is not kept: constructing it is what joins father and child.
        new AsmLink(root, father, 1);
        for (const char* name : {"A", "B", "C", "D"})
        {
            // D has the listed type, yet the first row expects it by size, and the other rows
            // expect no classification for it at all.
            AsmNode* child = Product(name, 300, std::string(name) == "D" ? "J0prtver" : "Internal_entity_type_asmnode");
            new AsmLink(father, child, 1);
            new AsmLink(child, Part(std::string(name) + "1", 200), 1);
        }
        Thresholds(c.critical, c.minimal);
        EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
        EXPECT_EQ(Classified(), c.classified);
    }
}

TEST_F(OrvSubAssManagerClassifyTest, ThresholdsAreSixtyFourBitNumbersOrZero)
{
    // Blanks around a number are ignored and a negative number is kept. Text with trailing letters
    // counts as 0 as a whole, not as 12. The values from 2400000000 on do not fit into a signed
    // 32-bit number.
    struct Case
    {
        const char* text;
        int64_t value;
    } cases[] = {{"600000000", 600000000},
                 {"2400000000", 2400000000LL},
                 {" 9600000000 ", 9600000000LL},
                 {"12abc", 0},
                 {"", 0},
                 {"-5", -5}};
    for (const Case& c : cases)
    {
        SetOption("QuorelCritAssSizeRepair", c.text);
        EXPECT_EQ(OrvSubAssManager::GetSizeThreshold(OrvOptId::QuorelCritAssSizeRepair), c.value) << c.text;
    }
    // The log gathers the messages of all rows, so one look after the loop is enough.
    EXPECT_THAT(Log(), testing::HasSubstr("Option QuorelCritAssSizeRepair = >12abc< is not a number, it counts as 0"));
}

TEST_F(OrvSubAssManagerClassifyTest, ListedTypeClassifiesUnlessItsSizeIsBeyondTheThreshold)
{
    // root -> F -> {T (listed type, 600 with its part), U}: the walk follows
    // T, which is too big for a piece.
    AsmNode* root = Product("R", 10);
    AsmNode* father = Product("F", 10);
    new AsmLink(root, father, 1);
    AsmNode* typed = Product("T", 100, "J0prtver");
    new AsmLink(father, typed, 1);
    new AsmLink(typed, Part("T1", 500), 1);
    AsmNode* other = Product("U", 10);
    new AsmLink(father, other, 1);
    new AsmLink(other, Part("U1", 10), 1);

    // T is 100 + 500 = 600, just one above this limit, so its listed type does not help. The run
    // logs why it was passed over.
    Thresholds("599", "1");
    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    EXPECT_EQ(Classified(), std::vector<std::string>{});
    EXPECT_THAT(Log(), testing::HasSubstr(">T.prt</>T< would classify as a root node for subassembly handling"));
    // The message names the type without the list brackets, so the first and last character of
    // Listed() are dropped.
    EXPECT_THAT(Log(), testing::HasSubstr("(via type " + Listed().substr(1, Listed().size() - 2) +
                                          "), but it's subass size 600 is beyond the threshold 599"));

    // At exactly the critical size the type decides.
    OrvRunTestState::ResetSubAssManager();
    // The marks sit on the nodes, not in the manager, so resetting the manager alone would not
    // prepare the same tree for a second run.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        g_MasterAsmStruct.GetNode(i)->SetClassification(CLASSIF_NOT_DEFINED);
    Thresholds("600", "1");
    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    // Only T matters here; the check leaves open whether other nodes are classified beside it.
    EXPECT_THAT(Classified(), testing::Contains("T:CLASSIF_BY_TYPE"));
}

TEST_F(OrvSubAssManagerClassifyTest, ByTypeWalksASharedSubAssemblyOnceAndKeepsItsNodesInTheRoof)
{
    SetOption("QuorelSubAssHandling", "PerRoot");
    // root -> {A, B}; both place S (no version entity) and T (listed); S
    // holds a listed node L. Paths: root-A-S, root-B-S, ...
    AsmNode* root = Product("R", 10);
    AsmNode* a = Product("A", 10);
    AsmNode* b = Product("B", 10);
    // Built by hand because Product would attach a version entity. Its absence makes the walk log
    // a warning at S, which serves below as the trace of a visit.
    AsmNode* s = Append(new AsmNodeNXProd(File("S.prt", 10)), "S");
    AsmNode* listed = Product("L", 10, "J0prtver");
    AsmNode* leaf = Part("L1", 10);
    new AsmLink(root, a, 1);
    new AsmLink(root, b, 1);
    new AsmLink(a, s, 1);
    new AsmLink(b, s, 1);
    new AsmLink(s, listed, 1);
    new AsmLink(listed, leaf, 1);
    // The part below L is also placed directly by A: it stays in the roof.
    new AsmLink(a, leaf, 1);

    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    EXPECT_EQ(Classified(), std::vector<std::string>{"L:CLASSIF_BY_TYPE"});
    const std::string warning =
        "OrvSubAssManager::IsClassifiedRootNode - Node " + s->GetAddressText() + " does not have a qln version entity";
    const std::string log = FileLog();
    // Needed for the next check: if the warning were missing, find and rfind would both return
    // npos and compare as equal.
    EXPECT_NE(log.find(warning), std::string::npos);
    // First and last position are the same only if the text occurs once, so S was visited once
    // although A and B both lead to it.
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "S was walked once per path";
    // L is classified and so closes the path through S, but the direct link from A still brings
    // the part into the roof.
    EXPECT_EQ(leaf->IsInRoof(), 1);
    EXPECT_EQ(listed->IsInRoof(), 1);
    EXPECT_EQ(s->IsInRoof(), 1);
}

TEST_F(OrvSubAssManagerClassifyTest, AComponentIsNeverAPieceBySize)
{
    AsmNode* root = Product("R", 1000);
    AsmNode* father = Product("F", 2000);
    new AsmLink(root, father, 1);
    AsmNode* component = Product("C", 300);
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    component->SetIsComponent(1);
    new AsmLink(father, component, 1);
    // By its size alone C would fit: 300 lies between 10 and 1500, while F with 2300 and the root
    // with 3300 are above the limit. Only the component mark keeps it out.
    Thresholds("1500", "10");
    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    EXPECT_EQ(OrvSubAssManager::GetNumClassifiedRootNodes(), 0);
    EXPECT_FALSE(OrvSubAssManager::HasClassifiedRootNodes());
}

} // namespace

namespace
{

TEST_F(OrvSubAssManagerClassifyTest, TwoPiecesWithOneProductIdEndTheRun)
{
    SetOption("QuorelSubAssHandling", "PerRoot");
    AsmNode* root = Product("R", 10);
    AsmNode* first = Product("SAME", 10, "J0prtver");
    // Product would name the file after the identifier. Here the files differ and only the product
    // ID is shared, so the ID alone triggers the abort.
    AsmNode* second = Append(new AsmNodeNXProd(File("other.prt", 10)), "SAME");
    mEntities.push_back(std::make_unique<OrvQLNEntity>("J0prtver", ORV_QLN_SOURCE_INTERNAL));
    second->SetQlnVersionEntity(mEntities.back().get(), 1);
    new AsmLink(root, first, 1);
    new AsmLink(root, second, 1);
    EXPECT_ABORT(OrvSubAssManager::InitClassifiedRootNodes(),
                 "Strangely, I found two classified nodes with the same product ID >SAME<, this would result in "
                 "ambiguous artificial products for the classified nodes");
    // The second node is classified and listed all the same.
    EXPECT_EQ(OrvSubAssManager::GetNumClassifiedRootNodes(), 2);
}

TEST_F(OrvSubAssManagerClassifyTest, ACycleInTheInputEndsTheWalk)
{
    // root -> A -> B -> A: both modes end, by size without a piece.
    AsmNode* root = Product("R", 1000);
    AsmNode* a = Product("A", 1000);
    AsmNode* b = Product("B", 1000);
    new AsmLink(root, a, 1);
    new AsmLink(a, b, 1);
    // Closes the cycle: A now has two fathers, the root and B.
    new AsmLink(b, a, 1);
    // Each node's own file of 1000 is already above the limit of 100, so none can be a piece by
    // size.
    Thresholds("100", "1");
    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    // The size calculation has to end on the cycle too, with the same result as the plain
    // function.
    EXPECT_EQ(OrvSubAssManager::GetSubAssSize(a), AsmStructUtils::GetAssemblySize(*a, 1, 19, 1, ""));
    // The second run uses the same tree. It holds no node of the listed type, so the walk by type
    // finds nothing either.
    SetOption("QuorelSubAssHandling", "PerRoot");
    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    EXPECT_EQ(OrvSubAssManager::GetNumClassifiedRootNodes(), 0);
}

} // namespace

namespace
{

TEST_F(OrvSubAssManagerClassifyTest, DumpShowsThePiecesOfAGeneratedAssembly)
{
    shared::Shape shape;
    const shared::Assembly assembly = shared::Builder(mDir.Path(), shape).Build();
    // With a tenth of the total as the limit, the whole assembly is too big to stay in one piece.
    Thresholds(std::to_string(assembly.totalSize / 10), "1000");
    SetTestSwitch("IntermediateView");
    EXPECT_EQ(OrvSubAssManager::InitClassifiedRootNodes(), 0);
    const int pieces = OrvSubAssManager::GetNumClassifiedRootNodes();
    ASSERT_GT(pieces, 1);
    const std::string log = FileLog();
    EXPECT_THAT(log, testing::HasSubstr("Intermediate view 1 of [ISCLASSIFIED BY] sections (stop at classifieds):"));
    // There is one view more than there are pieces: three pieces would end with view 4.
    EXPECT_THAT(log, testing::HasSubstr("Intermediate view " + std::to_string(pieces + 1) + " of"));
    // The last view shows the pieces seen from the root, each closing its section.
    const std::string last = log.substr(log.rfind("Intermediate view "));
    // The closing lines are measured against the headings in the same view, not against the number
    // of pieces, so the check does not depend on how often a piece is shown.
    const int shown = Count(last, " [ISCLASSIFIED BY SIZE] ") + Count(last, " [ISCLASSIFIED BY TYPE] ");
    // Keeps the next comparison from passing as 0 equals 0.
    EXPECT_GT(Count(last, " [ISCLASSIFIED BY SIZE] "), 0);
    EXPECT_EQ(Count(last, "-- stopAtClassifieds=TRUE, omit prune section --"), shown);
    EXPECT_THAT(log, testing::HasSubstr("Finished to look for a reasonable subprocess decomposition of the assembly"));
}

} // namespace
