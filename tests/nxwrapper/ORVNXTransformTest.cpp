/*
 * Exercises the 4x4 transform class through comparison, predicates, multiplication, mirror
 * inversion, array layouts and text output. Elements are addressed by row and column, with the
 * translation in column 3 and the scale in element (3,3). Small helpers supply a translation, a z
 * mirror and a quarter turn, which the cases combine or alter. Log text belongs to the expected
 * results, so the tests share a fixture that captures the log and resets the wrapper's state
 * around them. Where one test checks several calls, it empties the log in between, so that an
 * earlier line cannot satisfy a later check.
 */
#include "nxwrapper/ORVNXTransform.h"

#include <cstring>
#include <memory>

#include "ObjectModelTestSupport.h"
#include "nxsim/NXTypes.h"

namespace
{
// Builds on the default constructor giving the identity, so only column 3 is set here.
ORVNXTransform Translation(double x, double y, double z)
{
    ORVNXTransform t;
    const double translation[3] = {x, y, z};
    t.SetTransform(translation);
    return t;
}

// Negating (2,2) of the identity flips z. The determinant becomes -1 and the matrix is its own
// inverse, which the Invert and Subtract tests rely on.
ORVNXTransform MirrorXY()
{
    ORVNXTransform t;
    t.Set(2, 2, -1.0);
    return t;
}

// Column 0 of the matrix is (0, 1, 0), so the x axis turns onto the y axis.
ORVNXTransform RotationZ90()
{
    const double rotation[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    const double translation[3] = {0, 0, 0};
    return ORVNXTransform(rotation, translation);
}

// Compares element by element instead of with operator==, whose absolute tolerance would let
// differences such as 5e-8 pass.
void ExpectMatrix(const ORVNXTransform& t, const double expected[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_DOUBLE_EQ(t.Get(i, j), expected[i][j]) << "element " << i << "," << j;
}
} // namespace

class ORVNXTransformTest : public WrapperLogTest
{
};

TEST_F(ORVNXTransformTest, EqualityIsAbsoluteWithinOneTenMillionth)
{
    // The deltas lie on both sides of 1e-7, and the bottom row is covered too, with (3,0) and
    // (3,3).
    struct Case
    {
        int row, column;
        double delta;
        bool equal;
    } cases[] = {
        {0, 3, 5e-8, true}, {0, 3, 2e-7, false}, {3, 3, 1e-6, false}, {1, 1, -9e-8, true}, {3, 0, 2e-7, false},
    };
    for (const Case& c : cases)
    {
        ORVNXTransform a = Translation(10, 20, 30);
        ORVNXTransform b = a;
        // For (0,3) the value 10 becomes 10.0000002. That is only 2e-8 in relative terms, yet it
        // must count as different, which shows that the tolerance does not grow with the value.
        b.Set(c.row, c.column, b.Get(c.row, c.column) + c.delta);
        EXPECT_EQ(a == b, c.equal) << c.row << "," << c.column << " delta " << c.delta;
    }
}

TEST_F(ORVNXTransformTest, DumpTrafoDeltasLogsTheFirstDifferenceAndBothMatrices)
{
    // This switch makes an unequal comparison write its findings to the log. The first difference
    // is at (0,3), 0 against 0.5, and the delta is printed without a sign.
    ORVNXSysUtils_InitGenericTestSwitch("xDumpTrafoDeltasx");
    ORVNXTransform a;
    ORVNXTransform b = Translation(0.5, 0, 0);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(LogHas("Trafo Compare: left = >0.0000000< right = >0.5000000<, delta = >0.5000000<"));
    EXPECT_TRUE(LogHas("Trafo Compare: left :"));
    EXPECT_TRUE(LogHas("Trafo Compare: right:"));
    EXPECT_TRUE(LogHas("|  1.0000000 |  0.0000000 |  0.0000000 |  0.5000000 | "));

    ClearLog();
    // Once the switch is replaced, the same unequal comparison has to stay silent.
    ORVNXSysUtils_InitGenericTestSwitch("");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(Log(), "");
}

TEST_F(ORVNXTransformTest, CompareRotationReportsTheLargestDifferenceAndIgnoresTranslation)
{
    ORVNXTransform a;
    ORVNXTransform b = Translation(100, 0, 0);
    b.Set(0, 1, 3e-7);
    b.Set(2, 2, 1.0 + 5e-7);
    // Starts at a value no difference can have, so a call that leaves the result unwritten is
    // noticed. The second call must likewise replace the 5e-7 of the first with 0.
    double largest = -1;
    EXPECT_FALSE(a.CompareRotation(b, largest));
    EXPECT_NEAR(largest, 5e-7, 1e-12);

    ORVNXTransform c = Translation(100, 0, 0);
    EXPECT_TRUE(a.CompareRotation(c, largest));
    EXPECT_EQ(largest, 0.0);
}

TEST_F(ORVNXTransformTest, PredicatesAndTheirThresholds)
{
    ORVNXTransform t;
    // A deviation of 1e-6 from 1 is still no scaling, while 1e-4 is.
    t.SetScale(1.000001);
    EXPECT_EQ(t.IsScaling(), 0);
    t.SetScale(1.0001);
    EXPECT_EQ(t.IsScaling(), 1);
    EXPECT_EQ(t.HasScaling(), 1);

    ORVNXTransform p;
    // A value in the bottom row left of the scale makes the matrix a perspective one. HasScaling
    // reports that as well, even though (3,3) is still 1.
    p.Set(3, 1, 2e-5);
    EXPECT_EQ(p.IsPerspective(), 1);
    EXPECT_EQ(p.HasScaling(), 1);

    // This limit is coarser than that of operator==: a shift of 1e-6 makes two matrices unequal
    // but does not count as a translation.
    EXPECT_EQ(Translation(1e-6, 0, 0).HasTransform(), 0);
    EXPECT_EQ(Translation(0, 0, 2e-5).HasTransform(), 1);

    EXPECT_EQ(MirrorXY().IsMirror(), 1);
    EXPECT_EQ(RotationZ90().IsMirror(), 0);
    EXPECT_DOUBLE_EQ(RotationZ90().GetDeterminant(), 1.0);

    ORVNXTransform zero;
    const double nothing[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    zero.SetRotation(nothing);
    EXPECT_EQ(zero.IsInvertible(), 0);
    EXPECT_EQ(ORVNXTransform().IsIdentity(), 1);
    EXPECT_EQ(Translation(1, 0, 0).IsIdentity(), 0);
}

TEST_F(ORVNXTransformTest, MultiplyComposesInTheStatedOrderAndMayUseItself)
{
    // Rotate 90 degrees about z, then translate by (10, 0, 0): T x R maps x to (10, 1, 0).
    ORVNXTransform rotation = RotationZ90();
    ORVNXTransform result = rotation;
    // The argument goes on the left, so the shift is applied after the rotation and arrives
    // unrotated in column 3.
    result.LeftMultiply(Translation(10, 0, 0));
    EXPECT_DOUBLE_EQ(result.Get(0, 3), 10.0);
    EXPECT_DOUBLE_EQ(result.Get(1, 0), 1.0);

    // R x T: the translation is rotated too.
    ORVNXTransform other = rotation;
    other.RightMultiply(Translation(10, 0, 0));
    EXPECT_DOUBLE_EQ(other.Get(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(other.Get(1, 3), 10.0);

    // Squaring through a reference to itself: two quarter turns make a half turn.
    ORVNXTransform square = rotation;
    // Operand and target are the same object, so the product must be complete before an element is
    // overwritten. For (0,0) it is 0*0 + (-1)*1 = -1.
    square.RightMultiply(square);
    EXPECT_DOUBLE_EQ(square.Get(0, 0), -1.0);
    EXPECT_DOUBLE_EQ(square.Get(1, 1), -1.0);
}

TEST_F(ORVNXTransformTest, InvertAcceptsOnlyPureMirrorsAndNamesEachFailure)
{
    struct Case
    {
        const char* name;
        ORVNXTransform transform;
        int result;
        const char* message;
    };
    ORVNXTransform zeroRotation;
    const double nothing[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    zeroRotation.SetRotation(nothing);
    ORVNXTransform shiftedMirror = MirrorXY();
    const double shift[3] = {10, 0, 0};
    shiftedMirror.SetTransform(shift);
    // Reflection in z combined with a quarter turn about z: determinant -1, square not the identity.
    ORVNXTransform rotatedMirror = RotationZ90();
    // With determinant -1 and no translation this passes the other checks, and only the product
    // with itself, diag(-1, -1, 1), gives it away.
    rotatedMirror.Set(2, 2, -1.0);

    const Case cases[] = {
        {"pure mirror", MirrorXY(), 0, nullptr},
        {"zero rotation", zeroRotation, 1, "Matrix is not invertible"},
        {"rotation", RotationZ90(), 1, "Matrix is not a mirror matrix, Invert() is NYI"},
        {"mirror with translation", shiftedMirror, 1, "Matrix has scaling/transform, Invert() is NYI"},
        {"rotated mirror", rotatedMirror, 1, "Matrix inversion failed, this' * this != ID"},
    };
    for (const Case& c : cases)
    {
        ClearLog();
        ORVNXTransform t = c.transform;
        EXPECT_EQ(t.Invert(), c.result) << c.name;
        // Holds for success too, because a pure mirror is its own inverse.
        EXPECT_TRUE(t == c.transform) << c.name << ": matrix must stay unchanged";
        if (c.message)
        {
            EXPECT_TRUE(LogHas(std::string("@@ WARNING!: ") + c.message)) << c.name << "\n" << Log();
            // The dumped rows carry the prefix "WARNING :", the message itself "WARNING!:", so the
            // two checks cannot match the same text.
            EXPECT_TRUE(LogHas("@@ WARNING : | ")) << c.name << ": the matrix is dumped as warnings";
        }
        else
        {
            EXPECT_EQ(Log(), "") << c.name;
        }
    }
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
}

TEST_F(ORVNXTransformTest, SubtractMultipliesByTheMirrorOrFailsUnchanged)
{
    ORVNXTransform t = Translation(5, 6, 7);
    // Subtracting means multiplying by the inverse from the right. For a mirror that inverse is
    // the mirror itself, so T x M is expected, with the translation left at (5, 6, 7).
    ASSERT_EQ(t.Subtract(MirrorXY()), 0);
    ORVNXTransform expected = Translation(5, 6, 7);
    expected.RightMultiply(MirrorXY());
    EXPECT_TRUE(t == expected);
    EXPECT_DOUBLE_EQ(t.Get(2, 2), -1.0);

    ORVNXTransform u = Translation(5, 6, 7);
    // A rotation cannot be inverted here, so the call has to fail before it changes its target.
    EXPECT_EQ(u.Subtract(RotationZ90()), 1);
    EXPECT_TRUE(u == Translation(5, 6, 7));
    EXPECT_TRUE(LogHas("Matrix is not a mirror matrix, Invert() is NYI"));
}

TEST_F(ORVNXTransformTest, RotationArraysUseTheirDocumentedOrientation)
{
    ORVNXTransform t;
    // Each row is one axis, and SetRotation stores row i as column i of R.
    const double axes[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    t.SetRotation(axes);
    EXPECT_DOUBLE_EQ(t.Get(1, 0), 1.0); // the new x axis is column 0 of R
    EXPECT_DOUBLE_EQ(t.Get(0, 1), -1.0);

    double back[3][3];
    t.GetRotation(back);
    // The bytes must match exactly, since values are only moved and not calculated with.
    EXPECT_EQ(std::memcmp(back, axes, sizeof(back)), 0);

    double rowByRow[9];
    // The flat overload delivers R row by row, unlike the 3x3 one: rowByRow[3] is R(1,0), which is
    // axes[0][1] = 1.
    t.GetRotation(rowByRow);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(rowByRow[3 * i + j], axes[j][i]);

    // The constructors take the rotation untransposed; both forms agree.
    const double rotation[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const double flat[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double translation[3] = {10, 11, 12};
    const ORVNXTransform fromArray(rotation, translation);
    const ORVNXTransform fromPointers(flat, translation);
    const double expected[4][4] = {{1, 2, 3, 10}, {4, 5, 6, 11}, {7, 8, 9, 12}, {0, 0, 0, 1}};
    ExpectMatrix(fromArray, expected);
    ExpectMatrix(fromPointers, expected);

    double catia[12];
    fromArray.GetCatiaTrafo(catia);
    // R row by row, followed by the translation in the last three places; the bottom row is left
    // out.
    const double catiaExpected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int k = 0; k < 12; ++k)
        EXPECT_DOUBLE_EQ(catia[k], catiaExpected[k]);

    double origin[3], orientation[6];
    fromArray.GetUFFormat(origin, orientation);
    // The first two columns of R, that is the x and y axes; the z axis is not delivered.
    const double orientationExpected[6] = {1, 4, 7, 2, 5, 8};
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(orientation[k], orientationExpected[k]);
    EXPECT_DOUBLE_EQ(origin[2], 12.0);
}

TEST_F(ORVNXTransformTest, SetRotationIdentityKeepsTranslationAndScale)
{
    ORVNXTransform t = RotationZ90();
    const double translation[3] = {1, 2, 3};
    t.SetTransform(translation);
    t.SetScale(2.0);
    t.SetRotationIdentity();
    // Only the upper left 3x3 block is reset. The scale of 2 sits in (3,3) and is not multiplied
    // into the other elements.
    const double expected[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 2}};
    ExpectMatrix(t, expected);
    double scale = 0;
    t.GetScale(scale);
    EXPECT_EQ(scale, 2.0);
}

TEST_F(ORVNXTransformTest, UnitsFactorScalesOnlyTranslationAndRefusesScaling)
{
    ORVNXTransform t = Translation(1, 2, 3);
    t.ApplyUnitsFactor(25.4);
    double translation[3];
    t.GetTransform(translation);
    EXPECT_DOUBLE_EQ(translation[0], 25.4);
    EXPECT_DOUBLE_EQ(translation[1], 50.8);
    EXPECT_DOUBLE_EQ(translation[2], 76.2);
    EXPECT_EQ(Log(), "");

    ORVNXTransform scaled = Translation(1, 2, 3);
    scaled.SetScale(2.0);
    const ORVNXTransform before = scaled;
    // With a scale present the call only warns and leaves the matrix alone.
    scaled.ApplyUnitsFactor(25.4);
    EXPECT_TRUE(scaled == before);
    EXPECT_TRUE(LogHas("@@ WARNING!: Cannot ApplyUnitsFactor to a matrix with scaling"));

    ClearLog();
    double catia[12];
    scaled.GetCatiaTrafo(catia);
    EXPECT_TRUE(LogHas("Calling ORVNXTransform::GetCatiaTrafo for a scaling/perspective trafo"));
    // The x translation comes out as stored, not divided by the scale of 2.
    EXPECT_DOUBLE_EQ(catia[9], 1.0); // delivered all the same
}

TEST_F(ORVNXTransformTest, TextFormAndBoundedCopy)
{
    const std::string identity = ORVNXTransform().GetAsString();
    // Seven decimals, one blank between elements and two between rows.
    EXPECT_EQ(identity, "1.0000000 0.0000000 0.0000000 0.0000000  0.0000000 1.0000000 0.0000000 0.0000000  "
                        "0.0000000 0.0000000 1.0000000 0.0000000  0.0000000 0.0000000 0.0000000 1.0000000");

    char buffer[512];
    ORVNXTransform().GetAsStringC(buffer);
    EXPECT_EQ(identity, buffer);

    // Elements of 1e30 make a text longer than 512 characters: nothing is
    // copied beyond the buffer, which is left empty with an error line.
    ORVNXTransform huge;
    // Each element prints as 31 digits, a point and 7 decimals, so 16 of them need 624 characters
    // even without the blanks.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            huge.Set(i, j, 1e30);
    char small[512];
    // Filled beforehand so that an untouched buffer cannot pass for an emptied one.
    std::memset(small, 'x', sizeof(small));
    huge.GetAsStringC(small, sizeof(small));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(LogHas("Transform text exceeds maximum size : >"));
}

TEST_F(ORVNXTransformTest, DumpWritesThreeRowsAtTheChosenLevel)
{
    ORVNXSysUtils_SetLogLevel(3); // warnings, no info
    const ORVNXTransform t = Translation(-12.5, 0, 1000);
    t.Dump(2, 0, 0);
    EXPECT_EQ(Log(), "");

    // The third argument gets info lines past the log level that suppressed them above. The first
    // adds that many blanks in front of the row.
    t.Dump(2, 0, 1);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "@@ INFO    :   |  1.0000000 |  0.0000000 |  0.0000000 | -12.5000000 | ");
    // Numbers are padded to ten characters, and longer ones widen the column instead of being cut.
    EXPECT_EQ(lines[2], "@@ INFO    :   |  0.0000000 |  0.0000000 |  1.0000000 | 1000.0000000 | ");

    ClearLog();
    t.Dump(0, 1, 0);
    EXPECT_EQ(LogLines().size(), 3u);
    EXPECT_TRUE(LogHas("@@ WARNING : |  0.0000000 |  1.0000000 |"));
}

TEST_F(ORVNXTransformTest, NXOpenValuesForAddingComponents)
{
    const double rotation[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const double translation[3] = {10, 11, 12};
    const ORVNXTransform t(rotation, translation);

    // The result is a void pointer to an object the caller must delete, so it has to be cast to
    // its real type before the unique_ptr takes it.
    std::unique_ptr<NXOpen::Point3d> origin(static_cast<NXOpen::Point3d*>(t.GetTransform()));
    EXPECT_EQ(origin->X, 10.0);
    EXPECT_EQ(origin->Z, 12.0);
    // Rows of the orientation are the axes, i.e. the columns of R.
    std::unique_ptr<NXOpen::Matrix3x3> axes(static_cast<NXOpen::Matrix3x3*>(t.GetRotation()));
    EXPECT_EQ(axes->Xx, 1.0);
    EXPECT_EQ(axes->Xy, 4.0);
    EXPECT_EQ(axes->Yx, 2.0);
    EXPECT_EQ(axes->Zz, 9.0);
    std::unique_ptr<NXOpen::Matrix3x3> rows(static_cast<NXOpen::Matrix3x3*>(t.GetTransposedRotation()));
    // Here the rows are those of R itself, so Xy is R(0,1) = 2 where the call above gave 4.
    EXPECT_EQ(rows->Xy, 2.0);
    EXPECT_EQ(rows->Yx, 4.0);
}
