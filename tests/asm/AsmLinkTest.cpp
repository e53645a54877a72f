/*
 * Checks how AsmLink, the connection between a father and a child node, keeps its placement,
 * attributes, tags and list entries. Most tests build a free link with MakeLink, run one operation
 * and read the placement back through ExpectPlacement, so a wrong setter and a wrong getter both
 * show. Refused or suspicious input mostly does not stop the program: the link stays usable and
 * the fixture's log carries the message, which is why many tests read results and log together.
 * Attached links are made with new because the father deletes them, while free links belong to the
 * test.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AsmTestSupport.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "nxwrapper/ORVNXTransform.h"

namespace
{

// Plain counterpart of what a link stores, kept apart from AsmLink so that the expected values do
// not pass through the code under test.
struct Placement
{
    // Indexed as r[row][column] and applied to column vectors: kRotZ turns (10, 0, 0) into (0, 10,
    // 0).
    double r[3][3];
    double t[3];
    double s;
};

const Placement kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, 1.0};
// 90 degrees about z, moved by (1, 2, 3).
const Placement kRotZ = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {1, 2, 3}, 1.0};
// 90 degrees about x, moved by (10, 0, 0).
const Placement kRotX = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {10, 0, 0}, 1.0};
// Mirror at the XY plane.
const Placement kMirrorZ = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, 0}, 1.0};

// The link has no nodes and is entered in no list, so the returned pointer is its sole owner and
// it may die at the end of the test.
std::unique_ptr<AsmLink> MakeLink(const Placement& p)
{
    auto link = std::make_unique<AsmLink>(nullptr, nullptr, 0);
    link->SetTransformation(p.r, p.t, p.s);
    return link;
}

// The tolerance of 1e-12 absorbs rounding in matrix products but is far tighter than the 1e-7 that
// the link itself uses, so a placement that is merely "equal enough" for Compare still fails here.
void ExpectPlacement(const AsmLink& link, const Placement& expected)
{
    double r[3][3];
    double t[3];
    double s = 0;
    link.GetTransformation(r, t, s);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(t[i], expected.t[i], 1e-12) << "t" << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r[i][j], expected.r[i][j], 1e-12) << "r" << i << j;
    }
    EXPECT_NEAR(s, expected.s, 1e-12);
}

class AsmLinkTest : public AsmTest
{
};

// The expected ids are absolute, so the counter must be at its start when the test begins; a link
// created earlier in the body would shift all three.
TEST_F(AsmLinkTest, NewLinksHaveDefaultsAndConsecutiveIds)
{
    AsmLink first(nullptr, nullptr, 0);
    AsmLink second(nullptr, nullptr, 0);
    AsmLink copy(first);
    EXPECT_EQ(first.GetId(), 400000);
    EXPECT_EQ(second.GetId(), 400001);
    // A copy draws the next number from the counter instead of taking over the id of its source.
    EXPECT_EQ(copy.GetId(), 400002);
    EXPECT_EQ(first.IsIdentity(), 1);
    // -1 means that no count is set, and the text form shows this as an empty string, not as "-1".
    EXPECT_EQ(first.GetRelCount(), -1);
    EXPECT_EQ(first.GetRelCountAsString(), "");
    EXPECT_EQ(first.GetInstPID(), -1);
    EXPECT_EQ(first.GetLocalOccComponentTag(), -1);
    EXPECT_EQ(first.GetInstanceName(), "");
    float r, g, b, a;
    first.GetColor(r, g, b, a);
    // The sum stands for 1 in each channel, the default that the NaN colour case of the Compare
    // test also builds on.
    EXPECT_EQ(r + g + b + a, 4.0f);
}

TEST_F(AsmLinkTest, ExternalInstanceNameIsCopiedChangedAndCleared)
{
    AsmLink link(nullptr, nullptr, 0);
    EXPECT_EQ(link.GetExtInstanceName(), "");
    link.SetExtInstanceName("inst-1");
    AsmLink copy(link);
    link.SetExtInstanceName("inst-2");
    // The copy was taken before the second name was set, so it must still hold the first; a shared
    // record would show "inst-2" here.
    EXPECT_EQ(copy.GetExtInstanceName(), "inst-1");
    EXPECT_EQ(link.GetExtInstanceName(), "inst-2");
    link.SetExtInstanceName("");
    EXPECT_EQ(link.GetExtInstanceName(), "");
    EXPECT_EQ(copy.GetExtInstanceName(), "inst-1");
}

TEST_F(AsmLinkTest, AttachingConstructorPutsTheLinkIntoBothLists)
{
    AsmNode father("F.prt", "");
    AsmNode child("C.prt", "");
    auto* link = new AsmLink(&father, &child, kRotZ.r, kRotZ.t, 1.0, 1);
    ASSERT_EQ(father.GetNumChildren(), 1u);
    ASSERT_EQ(child.GetNumFathers(), 1u);
    EXPECT_EQ(father.GetChildLink(0), link);
    EXPECT_EQ(child.GetFatherLink(0), link);
    // child is declared after father and so destroyed first; dropping the entry now leaves
    // father's list as the one holder of the link.
    child.RemoveFatherLink(link, 1); // the father's destructor deletes the link
}

TEST_F(AsmLinkTest, FatherEqualToChildAborts)
{
    AsmNode node("A.prt", "");
    // The constructor with a placement compares the two pointers even when the last argument is 0
    // and nothing is attached. Two null pointers are equal too, so the next case aborts for the
    // same reason.
    EXPECT_ABORT(AsmLink(&node, &node, kIdentity.r, kIdentity.t, 1.0, 0), "father == child");
    EXPECT_ABORT(AsmLink(nullptr, nullptr, kIdentity.r, kIdentity.t, 1.0, 0), "father == child");
    AsmLink unattached(nullptr, nullptr, 0); // both null is fine without a placement
    EXPECT_EQ(unattached.GetFather(), nullptr);
}

// Products of placements: the left operand's rotation applies to the right's translation.
TEST_F(AsmLinkTest, MultiplyTable)
{
    // The result is R = Rl * Rr and t = Rl * tr + tl. For z then x, kRotZ turns (10, 0, 0) into
    // (0, 10, 0), and adding (1, 2, 3) gives (1, 12, 3).
    const Placement zThenX = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {1, 12, 3}, 1.0};
    // The other order gives another placement: kRotX turns (1, 2, 3) into (1, -3, 2), and adding
    // (10, 0, 0) gives (11, -3, 2).
    const Placement xThenZ = {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}, {11, -3, 2}, 1.0};
    struct Case
    {
        const char* name;
        const Placement& left;
        const Placement& right;
        const Placement& expected;
    } cases[] = {
        {"identity on the left", kIdentity, kRotZ, kRotZ},
        {"identity on the right", kRotZ, kIdentity, kRotZ},
        {"z then x", kRotZ, kRotX, zThenX},
        {"x then z", kRotX, kRotZ, xThenZ},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto left = MakeLink(c.left);
        auto right = MakeLink(c.right);
        // Multiply returns a new link that the caller has to delete.
        std::unique_ptr<AsmLink> product(left->Multiply(right.get()));
        ExpectPlacement(*product, c.expected);
        EXPECT_EQ(product->GetFather(), nullptr);
        ExpectPlacement(*left, c.left); // operands unchanged
    }
}

// A refused product is an identity link and not null, so a caller can go on without a check but
// learns of the refusal only from the log. The result must be deleted as after a successful
// product.
TEST_F(AsmLinkTest, MultiplyRefusesNullAndScaledOperands)
{
    auto left = MakeLink(kRotZ);
    Placement scaled = kRotX;
    scaled.s = 2.0;
    auto right = MakeLink(scaled);
    std::unique_ptr<AsmLink> product(left->Multiply(right.get()));
    EXPECT_EQ(product->IsIdentity(), 1);
    EXPECT_NE(Log().find("Encountered a matrix with scale != 1"), std::string::npos);
    std::unique_ptr<AsmLink> none(left->Multiply(nullptr));
    EXPECT_EQ(none->IsIdentity(), 1);
    EXPECT_NE(Log().find("pRight == NULL"), std::string::npos);
}

TEST_F(AsmLinkTest, MultiplyChain)
{
    // With no operand the chain still returns a link, the identity, and logs the empty input.
    std::unique_ptr<AsmLink> empty(AsmLink::MultiplyChain({}));
    EXPECT_EQ(empty->IsIdentity(), 1);
    EXPECT_NE(Log().find("Cannot multiply 0 AsmLinks"), std::string::npos);

    AsmNode father("F.prt", "");
    AsmNode child("C.prt", "");
    // The 0 keeps this link out of the lists of both nodes although it knows them, so it can live
    // on the stack without the father deleting it.
    AsmLink named(&father, &child, 0);
    named.SetTransformation(kRotX.r, kRotX.t, 1.0);
    named.SetInstanceName("inst");
    // A chain of one is a copy that keeps the instance name but loses father and child, so the
    // result can outlive the nodes.
    std::unique_ptr<AsmLink> single(AsmLink::MultiplyChain({&named}));
    EXPECT_EQ(single->GetInstanceName(), "inst");
    EXPECT_EQ(single->GetFather(), nullptr);
    EXPECT_EQ(single->GetChild(), nullptr);
    ExpectPlacement(*single, kRotX);

    auto z = MakeLink(kRotZ);
    auto x = MakeLink(kRotX);
    // Operands are only read, so the same link may appear twice. The chain multiplies from left to
    // right, as the two single steps below do.
    std::unique_ptr<AsmLink> chain(AsmLink::MultiplyChain({z.get(), x.get(), z.get()}));
    std::unique_ptr<AsmLink> zx(z->Multiply(x.get()));
    std::unique_ptr<AsmLink> zxz(zx->Multiply(z.get()));
    EXPECT_EQ(chain->Compare(*zxz, 1), 0);
    // As soon as two or more links are multiplied, the product carries no instance name, since it
    // stands for no single instance.
    EXPECT_EQ(chain->GetInstanceName(), "");
}

// The identity test has a tolerance: a shift of 1e-8 still counts as identity, one of 2e-7 does
// not. The determinant is that of the rotation cells alone, so a scale of 1.5 leaves it at 1.
TEST_F(AsmLinkTest, IdentityDeterminantAndCheck)
{
    struct Case
    {
        const char* name;
        Placement p;
        int identity;
        double determinant;
        const char* warning; // expected severe warning, or null
    } cases[] = {
        {"identity", kIdentity, 1, 1.0, nullptr},
        {"tiny translation", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1e-8, 0, 0}, 1.0}, 1, 1.0, nullptr},
        {"translation", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2e-7, 0, 0}, 1.0}, 0, 1.0, nullptr},
        {"mirror passes the check", kMirrorZ, 0, -1.0, nullptr},
        {"scale 1.5", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, 1.5}, 0, 1.0, "Bad trafo scale >1.5000000<"},
        {"determinant 0.5",
         {{{0.5, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, 1.0},
         0,
         0.5,
         "Bad determinant >0.5000000<"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, a warning from an earlier row would satisfy or spoil the search in the
        // current one.
        ClearLogs();
        auto link = MakeLink(c.p);
        EXPECT_EQ(link->IsIdentity(), c.identity);
        EXPECT_NEAR(link->GetDeterminant(), c.determinant, 1e-12);
        // The return value is 1 even for the rows that warn; the log alone tells a bad placement
        // from a good one.
        EXPECT_EQ(link->CheckTransformation(), 1);
        if (c.warning != nullptr)
        {
            EXPECT_NE(Log().find(c.warning), std::string::npos) << Log();
        }
        else
        {
            // Both warnings begin with "Bad ", so one search rules out either. The mirror row
            // comes here too, as a determinant of -1 is accepted.
            EXPECT_EQ(Log().find("Bad "), std::string::npos) << Log();
        }
    }
}

TEST_F(AsmLinkTest, CompareCountsDifferencesAboveTolerance)
{
    struct Case
    {
        const char* name;
        void (*change)(AsmLink&);
        // Compare returns the number of differing values, not a yes or no. kRotZ differs from the
        // identity in four rotation cells, and the scale of 2 makes five. The second argument of
        // Compare narrows the count to the placement, hence the 0 for names, counts and colours in
        // the other column.
        int full;
        int transformOnly;
    } cases[] = {
        {"equal", [](AsmLink&) {}, 0, 0},
        {"x off by 1e-7",
         [](AsmLink& l)
         {
             // A difference of exactly the tolerance is not counted yet; the next row, at twice
             // the value, is.
             const double t[3] = {1e-7, 0, 0};
             l.SetTransformation(kIdentity.r, t, 1.0);
         },
         0, 0},
        {"x off by 2e-7",
         [](AsmLink& l)
         {
             const double t[3] = {2e-7, 0, 0};
             l.SetTransformation(kIdentity.r, t, 1.0);
         },
         1, 1},
        {"rotation and scale", [](AsmLink& l) { l.SetTransformation(kRotZ.r, kIdentity.t, 2.0); }, 5, 5},
        {"instance name", [](AsmLink& l) { l.SetInstanceName("other"); }, 1, 0},
        {"relation count", [](AsmLink& l) { l.SetRelCount(4); }, 1, 0},
        {"colour 0.5 vs 0.50001", [](AsmLink& l) { l.SetColor(0.50001f, 1, 1, 1); }, 1, 0},
        {"NaN colour", [](AsmLink& l) { l.SetColor(std::numeric_limits<float>::quiet_NaN(), 1, 1, 1); }, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AsmLink base(nullptr, nullptr, 0);
        AsmLink other(nullptr, nullptr, 0);
        // change() only touches the other link, so the one row that needs a special colour on the
        // base side is picked by its name.
        if (std::string(c.name).find("colour 0.5") != std::string::npos)
            base.SetColor(0.5f, 1, 1, 1);
        c.change(other);
        EXPECT_EQ(base.Compare(other, 0), c.full);
        EXPECT_EQ(base.Compare(other, 1), c.transformOnly);
    }
    AsmLink nan(nullptr, nullptr, 0);
    nan.SetColor(std::numeric_limits<float>::quiet_NaN(), 1, 1, 1);
    EXPECT_EQ(nan.Compare(nan, 0), 1); // a NaN differs even from itself
}

// The wrapper form holds R transposed, t in column 3 and s in W(3,3).
TEST_F(AsmLinkTest, ConversionToAndFromTransform)
{
    const Placement p = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {1, 2, 3}, 1.0};
    auto link = MakeLink(p);
    const ORVNXTransform w = link->GetAsTransform();
    // The comparisons are exact because the conversion only moves values. R[0][1] = -1, for
    // example, must turn up at W(1,0), and row 3 holds zeros up to its last cell.
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(w.Get(r, c), p.r[c][r]) << r << c;
        EXPECT_EQ(w.Get(r, 3), p.t[r]);
        EXPECT_EQ(w.Get(3, r), 0.0);
    }
    EXPECT_EQ(w.Get(3, 3), 1.0);

    AsmLink back(nullptr, nullptr, 0);
    back.SetFromTransform(w);
    ExpectPlacement(back, p);
    EXPECT_EQ(link->Compare(back, 1), 0);
}

// An identity rotation is held as none: a cell of -0 is no identity, and a
// copy keeps its rotation, axis rotation and reflection apart from the source.
TEST_F(AsmLinkTest, RotationAxisAndReflectionSurviveIdentityChecksAndCopies)
{
    const Placement negativeZero = {{{1, -0.0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, 1.0};
    auto signed0 = MakeLink(negativeZero);
    double r[3][3];
    double t[3];
    double s = 0;
    signed0->GetTransformation(r, t, s);
    // -0.0 == 0.0 holds, so a plain comparison could not tell whether the sign was kept. In the
    // transform the same cell sits at (1,0), because the rotation is transposed there.
    EXPECT_TRUE(std::signbit(r[0][1]));
    EXPECT_TRUE(std::signbit(signed0->GetAsTransform().Get(1, 0)));

    auto source = MakeLink(kRotZ);
    const double axis[3] = {0, 0, 1};
    const double planes[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    source->SetAxisRotation(90.0, axis);
    source->SetReflection(planes[0], planes[1], planes[2]);
    AsmLink copy(*source);
    // Resetting the source after the copy was made shows that the copy does not share the rotation
    // record.
    source->SetTransformation(kIdentity.r, kIdentity.t, kIdentity.s);
    EXPECT_EQ(source->IsIdentity(), 1);
    ExpectPlacement(copy, kRotZ);
    EXPECT_EQ(copy.HasAxisRotation(), 1);
    EXPECT_EQ(copy.HasReflection(), 1);
    double angle = 0;
    double gotAxis[3];
    double got[3][3];
    copy.GetAxisRotation(angle, gotAxis);
    copy.GetReflection(got[0], got[1], got[2]);
    EXPECT_EQ(angle, 90.0);
    EXPECT_EQ(gotAxis[2], 1.0);
    EXPECT_EQ(got[1][1], -1.0);
    AsmLink plain(nullptr, nullptr, 0);
    // angle and got still hold the values read from the copy, so the zeros below prove that the
    // getters write their outputs even when nothing is set.
    plain.GetAxisRotation(angle, gotAxis);
    plain.GetReflection(got[0], got[1], got[2]);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(got[1][1], 0.0);

    // A scale alone is no identity either, and a copy keeps it.
    Placement scaled = kIdentity;
    scaled.s = 2.0;
    auto big = MakeLink(scaled);
    AsmLink bigCopy(*big);
    EXPECT_EQ(big->IsIdentity(), 0);
    big->SetTransformation(kIdentity.r, kIdentity.t, kIdentity.s);
    EXPECT_EQ(big->IsIdentity(), 1);
    ExpectPlacement(bigCopy, scaled);
}

TEST_F(AsmLinkTest, MirrorAndSubtract)
{
    auto mirrored = MakeLink(kMirrorZ);
    EXPECT_EQ(mirrored->IsMirror(), 1);
    EXPECT_EQ(MakeLink(kRotZ)->IsMirror(), 0);

    // Taking the mirror out of a mirrored placement leaves a proper rotation.
    Placement placedMirror = kMirrorZ;
    placedMirror.t[0] = 5;
    auto link = MakeLink(placedMirror);
    ORVNXTransform mirror;
    // The default transform serves as the identity, so this one cell makes it a mirror at the XY
    // plane. The shift of 5 along x lies in that plane and must survive the subtraction.
    mirror.Set(2, 2, -1.0);
    // Subtract returns 0 on success and 1 when it has left the link as it was.
    EXPECT_EQ(link->Subtract(mirror), 0);
    EXPECT_EQ(link->IsMirror(), 0);
    Placement expected = kIdentity;
    expected.t[0] = 5;
    ExpectPlacement(*link, expected);

    // A transform the wrapper cannot invert leaves the link alone.
    ORVNXTransform scaled;
    scaled.SetScale(2.0);
    auto untouched = MakeLink(kRotZ);
    EXPECT_EQ(untouched->Subtract(scaled), 1);
    ExpectPlacement(*untouched, kRotZ);
}

TEST_F(AsmLinkTest, SynchToQlnEntityWritesSixteenAttributes)
{
    OrvQLNEntity relation("Internal_entity_type_asmlink", ORV_QLN_SOURCE_INTERNAL);
    auto link = MakeLink(kRotZ);
    link->SynchToQlnEntity(); // no entity: nothing happens
    link->SetQlnEntity(&relation);
    // Positions and counts are taken relative to this value, so attributes the entity already has
    // do not matter.
    const int before = relation.GetAttrCount();
    link->SynchToQlnEntity();
    EXPECT_EQ(relation.GetAttrCount(), before + 16);
    // Row 4 holds the translation, so Tmatrix41 is the x shift of 1. The rotation is written row
    // by row, not transposed as in the ORVNXTransform.
    EXPECT_EQ(relation.GetAttrVal("Tmatrix41"), "1.0000000");
    EXPECT_EQ(relation.GetAttrVal("Tmatrix14"), "0.0000000");
    EXPECT_EQ(relation.GetAttrVal("Tmatrix12"), "-1.0000000"); // R[0][1]
    EXPECT_EQ(relation.GetAttrVal("Tmatrix44"), "1.0000000");
    EXPECT_EQ(relation.GetAttrNameAtPosition(before), "Tmatrix11");
}

TEST_F(AsmLinkTest, RerouteAndRevert)
{
    AsmNode a("A.prt", "");
    AsmNode b("B.prt", "");
    AsmNode c("C.prt", "");
    auto* link = new AsmLink(&a, &c, 1);
    // Rerouting moves the link from the child list of a to that of b; the father list of c keeps
    // its one entry.
    link->RerouteToFather(&b);
    EXPECT_EQ(a.GetNumChildren(), 0u);
    ASSERT_EQ(b.GetNumChildren(), 1u);
    EXPECT_EQ(c.GetNumFathers(), 1u);
    EXPECT_EQ(link->GetFather(), &b);

    link->Revert(); // now c holds the link and b is its child
    EXPECT_EQ(link->GetFather(), &c);
    EXPECT_EQ(link->GetChild(), &b);
    EXPECT_EQ(c.GetNumChildren(), 1u);
    EXPECT_EQ(b.GetNumFathers(), 1u);
    EXPECT_EQ(b.GetNumChildren(), 0u);
    // After the revert c is the father and b the child, so the entry to drop is the one in b's
    // father list.
    b.RemoveFatherLink(link, 1);
}

TEST_F(AsmLinkTest, MarkersAndComponentTags)
{
    AsmLink link(nullptr, nullptr, 0);
    link.SetMarker("ASM_LINK_SKIP_TRAFO_UPDATE", "");
    // Setting a marker again to the value it already has is silent; only a change of value is
    // logged, with the old text between the angle brackets.
    link.SetMarker("ASM_LINK_SKIP_TRAFO_UPDATE", "");
    EXPECT_EQ(Log().find("Resetting marker"), std::string::npos);
    link.SetMarker("ASM_LINK_SKIP_TRAFO_UPDATE", "x");
    EXPECT_NE(Log().find("Resetting marker on AsmLink from ><"), std::string::npos);

    link.SetLocalOccComponentTag(7);
    EXPECT_EQ(Log().find("Resetting mLocalOccComponentTag"), std::string::npos);
    EXPECT_EQ(AsmStructUtils::GetLinkFromLocalOccComponent(7), &link);
    // A link has one occurrence tag at a time: moving from 7 to 8 also takes the entry for 7 out
    // of the map, so a lookup of the old tag gives null.
    link.SetLocalOccComponentTag(8);
    EXPECT_NE(Log().find("Resetting mLocalOccComponentTag from >7< to >8<"), std::string::npos);
    EXPECT_EQ(AsmStructUtils::GetLinkFromLocalOccComponent(7), nullptr);
    {
        AsmLink shortLived(nullptr, nullptr, 0);
        shortLived.SetLocalInstComponentTag(9);
        EXPECT_EQ(AsmStructUtils::GetLinkFromLocalInstComponent(9), &shortLived);
    }
    // A deleted link is never handed out by the tag maps.
    EXPECT_EQ(AsmStructUtils::GetLinkFromLocalInstComponent(9), nullptr);
}

// A copy takes the markers, description and colour as records of its own.
TEST_F(AsmLinkTest, CopyTakesMarkersDescriptionAndColourApart)
{
    AsmLink source(nullptr, nullptr, 0);
    source.SetMarker("ASM_LINK_SKIP_TRAFO_UPDATE", "x");
    source.SetProductDescription("bracket");
    source.SetColor(0.25f, 0.5f, 0.75f, 1.0f);
    AsmLink copy(source);
    source.SetMarker("ASM_LINK_ONLY_SOURCE", "");
    source.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    std::string value;
    EXPECT_EQ(copy.GetMarker("ASM_LINK_SKIP_TRAFO_UPDATE", value), 1);
    EXPECT_EQ(value, "x");
    EXPECT_EQ(copy.HasMarker("ASM_LINK_ONLY_SOURCE"), 0);
    EXPECT_EQ(copy.GetProductDescription(), "bracket");
    float r = 0, g = 0, b = 0, a = 0;
    copy.GetColor(r, g, b, a);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.75f);
    EXPECT_EQ(a, 1.0f);
    // source also has a marker that copy lacks, yet the result is 3: markers do not enter the
    // count, and alpha is 1 on both sides.
    EXPECT_EQ(source.Compare(copy, 0), 3); // red, green and blue alone differ now
}

// The tag map is listed by tag, whatever order the tags came in.
TEST_F(AsmLinkTest, TagMapIsListedByTag)
{
    AsmLink first(nullptr, nullptr, 0);
    AsmLink second(nullptr, nullptr, 0);
    AsmLink third(nullptr, nullptr, 0);
    // The tags are chosen so that neither the order of setting nor a sort as text, which would put
    // 1000 first, gives the expected order.
    second.SetLocalOccComponentTag(30);
    first.SetLocalOccComponentTag(1000);
    third.SetLocalOccComponentTag(7);
    AsmStructUtils::DumpLocalComponentTagMap();
    const std::string log = Log();
    const size_t seven = log.find("TAGMAP[7]");
    const size_t thirty = log.find("TAGMAP[30]");
    const size_t thousand = log.find("TAGMAP[1000]");
    // Only this position needs its own check: a missing 7 or 30 gives npos, the largest value, and
    // fails one of the comparisons below, while a missing 1000 would let the last one pass.
    ASSERT_NE(thousand, std::string::npos);
    EXPECT_LT(seven, thirty);
    EXPECT_LT(thirty, thousand);
}

TEST_F(AsmLinkTest, ReclaimedTagNamesTheNewLink)
{
    AsmLink first(nullptr, nullptr, 0);
    AsmLink second(nullptr, nullptr, 0);
    second.SetInstanceName("GEAR_2");
    // The maps are written directly here. A tag that already names another link goes to the newer
    // one, and the warning names that new link.
    AsmStructUtils::SetLinkFromLocalOccComponent(41, &first);
    AsmStructUtils::SetLinkFromLocalOccComponent(41, &second);
    AsmStructUtils::SetLinkFromLocalInstComponent(42, &first);
    AsmStructUtils::SetLinkFromLocalInstComponent(42, &second);
    for (const std::string map : {"s_LocalOccComponentTagMap for >41<", "s_LocalInstComponentTagMap for >42<"})
        EXPECT_NE(Log().find("@@ WARNING!: Resetting " + map + " and link [GEAR_2|" + second.GetAddressText() + "]"),
                  std::string::npos)
            << Log();
    // The entries were not made through the links' own setters, so the test takes them out itself
    // while both links still exist.
    AsmStructUtils::SetLinkFromLocalOccComponent(41, nullptr);
    AsmStructUtils::SetLinkFromLocalInstComponent(42, nullptr);
}

TEST_F(AsmLinkTest, RelCountTextAndTransformationText)
{
    AsmLink link(nullptr, nullptr, 0);
    link.SetRelCountFromString("12abc");
    EXPECT_EQ(link.GetRelCountAsString(), "12");
    link.SetRelCountFromString("");
    // Empty text gives 0 and not the -1 of a count that was never set, while "12abc" above is read
    // up to its first non-digit.
    EXPECT_EQ(link.GetRelCount(), 0);
    // The text has the layout of the sixteen attributes: each rotation row followed by a 0, then
    // the translation and the scale.
    EXPECT_EQ(MakeLink(kRotZ)->GetTransformationAsString("%g"), "0 -1 0 0 1 0 0 0 0 0 1 0 1 2 3 1");
}

} // namespace

namespace
{

TEST_F(AsmLinkTest, CopiedRelationEntityEndsWithTheLink)
{
    OrvQLNEntity relation("J2pprdst", ORV_QLN_SOURCE_INFILE);
    relation.SetId("5", 0);
    AsmLink source(nullptr, nullptr, 0);
    // The link only refers to this entity; it is a local variable that outlives source.
    source.SetQlnEntity(&relation);
    {
        AsmLink copy(nullptr, nullptr, 0);
        // The copy is a separate entity with the same id that belongs to the link. While it lives,
        // the registry answers ID5 with it instead of the relation.
        copy.CopyQlnEntity(source);
        ASSERT_NE(copy.GetQlnEntity(), nullptr);
        EXPECT_NE(copy.GetQlnEntity(), &relation);
        EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID5"), copy.GetQlnEntity());
    } // no leak, and the registry forgets the copy: the relation itself answers again
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID5"), &relation);
    EXPECT_EQ(source.GetQlnEntity(), &relation);
}

} // namespace
