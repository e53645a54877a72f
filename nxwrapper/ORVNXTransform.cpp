/*
 * Builds, compares, composes and converts a 4x4 placement matrix, which is the only state. Setters
 * write into it unchecked, and the predicates work out their answer from the elements at each
 * call, so nothing cached can go stale. Products run through one helper, and Subtract depends on
 * Invert, which accepts only matrices that are their own inverse. Rotation arrays come in two
 * layouts, as stored or transposed, so a getter must be paired with the setter or constructor of
 * the same layout.
 */
#include "nxwrapper/ORVNXTransform.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "nxsim/NXTypes.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{
// An absolute bound, the same for unitless rotation elements, translations in millimetres and
// determinants.
const double kEqualityTolerance = 1.0 / 1e7;
// A hundred times looser than the equality bound: a translation of 5e-6 counts as none in
// HasTransform, yet makes the matrix differ from the identity.
const double kScalingTolerance = 1e-5;

std::string Fixed7(double value)
{
    return ORVNXSysUtils_DoubleToString(value, "");
}
} // namespace

ORVNXTransform::ORVNXTransform()
{
    SetIdentity();
}

ORVNXTransform::ORVNXTransform(const double matrix[4][4])
{
    Set(matrix);
}

// Takes the array as stored, while SetRotation transposes it: the same array given to both yields
// rotation blocks that are transposes of each other.
ORVNXTransform::ORVNXTransform(const double rotation[3][3], const double* translation)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            m_matrix[i][j] = rotation[i][j];
        m_matrix[i][3] = translation[i];
        m_matrix[3][i] = 0.0;
    }
    m_matrix[3][3] = 1.0;
}

ORVNXTransform::ORVNXTransform(const double* rotation9, const double* translation3)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            m_matrix[i][j] = rotation9[3 * i + j];
        m_matrix[i][3] = translation3[i];
        m_matrix[3][i] = 0.0;
    }
    m_matrix[3][3] = 1.0;
}

void ORVNXTransform::Set(const double matrix[4][4])
{
    std::memcpy(m_matrix, matrix, sizeof(m_matrix));
}

void ORVNXTransform::GetMatrix(double matrix[4][4]) const
{
    std::memcpy(matrix, m_matrix, sizeof(m_matrix));
}

void ORVNXTransform::Set(int row, int column, double value)
{
    m_matrix[row][column] = value;
}

double ORVNXTransform::Get(int row, int column) const
{
    return m_matrix[row][column];
}

// Only element (3,3) changes; the rotation block and the translation are not multiplied.
void ORVNXTransform::SetScale(double scale)
{
    m_matrix[3][3] = scale;
}

void ORVNXTransform::GetScale(double& scale) const
{
    scale = m_matrix[3][3];
}

void ORVNXTransform::SetTransform(const double* translation)
{
    for (int i = 0; i < 3; ++i)
        m_matrix[i][3] = translation[i];
}

void ORVNXTransform::GetTransform(double* translation) const
{
    for (int i = 0; i < 3; ++i)
        translation[i] = m_matrix[i][3];
}

// Array row i becomes column i: a first row of {0, 1, 0} makes the placed x axis point along the
// parent's y. GetRotation with a 3x3 array undoes the swap.
void ORVNXTransform::SetRotation(const double rotation[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_matrix[j][i] = rotation[i][j];
}

void ORVNXTransform::GetRotation(double rotation[3][3]) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation[i][j] = m_matrix[j][i];
}

// Same layout as the constructor with rotation9 reads, so the array can go straight back in.
void ORVNXTransform::GetRotation(double* rotation9) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation9[3 * i + j] = m_matrix[i][j];
}

void ORVNXTransform::SetIdentity()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_matrix[i][j] = (i == j) ? 1.0 : 0.0;
}

void ORVNXTransform::SetRotationIdentity()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_matrix[i][j] = (i == j) ? 1.0 : 0.0;
}

// Stops at the first element beyond the bound. The tolerance makes equality non-transitive: 0
// equals 0.8e-7 and that equals 1.6e-7, but 0 does not equal 1.6e-7, so it cannot serve to group
// matrices.
bool ORVNXTransform::operator==(const ORVNXTransform& other) const
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            const double delta = std::fabs(m_matrix[i][j] - other.m_matrix[i][j]);
            if (delta > kEqualityTolerance)
            {
                if (ORVNXSysUtils_HasTestSwitch("DumpTrafoDeltas"))
                {
                    ORVNXSysUtils_LogWarning("Trafo Compare: left = >" + Fixed7(m_matrix[i][j]) + "< right = >" +
                                             Fixed7(other.m_matrix[i][j]) + "<, delta = >" + Fixed7(delta) + "<");
                    ORVNXSysUtils_LogWarning("Trafo Compare: left :");
                    DumpAsWarnings();
                    ORVNXSysUtils_LogWarning("Trafo Compare: right:");
                    other.DumpAsWarnings();
                }
                return false;
            }
        }
    }
    return true;
}

// Visits all nine elements to find the largest deviation. Differences within the tolerance are not
// reported, so maxDifference is 0 whenever the result is true; deviations of 3e-4 and 2e-3 give
// false and 2e-3.
bool ORVNXTransform::CompareRotation(const ORVNXTransform& other, double& maxDifference) const
{
    maxDifference = 0.0;
    bool equal = true;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            const double delta = std::fabs(m_matrix[i][j] - other.m_matrix[i][j]);
            if (delta > kEqualityTolerance)
            {
                if (delta > maxDifference)
                    maxDifference = delta;
                equal = false;
            }
        }
    }
    return equal;
}

int ORVNXTransform::IsIdentity() const
{
    return (*this == ORVNXTransform()) ? 1 : 0;
}

// Covers the 3x3 rotation block only; translation and row 3 have no influence.
double ORVNXTransform::GetDeterminant() const
{
    const double(&m)[4][4] = m_matrix;
    return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
           m[0][2] * m[1][1] * m[2][0] - m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
}

// A determinant of -1 also fits a mirror combined with a turn, so true does not mean that the
// matrix is its own inverse.
int ORVNXTransform::IsMirror() const
{
    return (std::fabs(GetDeterminant() + 1.0) < kEqualityTolerance) ? 1 : 0;
}

// The bound applies to the determinant, which shrinks with the cube of a uniform factor:
// diag(0.004, 0.004, 0.004) gives 6.4e-8 and counts as not invertible.
int ORVNXTransform::IsInvertible() const
{
    return (std::fabs(GetDeterminant()) > kEqualityTolerance) ? 1 : 0;
}

// Looks at element (3,3) alone; a factor held in the rotation block, such as diag(2, 2, 2), does
// not count.
int ORVNXTransform::IsScaling() const
{
    return (std::fabs(m_matrix[3][3] - 1.0) > kScalingTolerance) ? 1 : 0;
}

int ORVNXTransform::IsPerspective() const
{
    for (int j = 0; j < 3; ++j)
        if (std::fabs(m_matrix[3][j]) > kScalingTolerance)
            return 1;
    return 0;
}

int ORVNXTransform::HasScaling() const
{
    return (IsScaling() || IsPerspective()) ? 1 : 0;
}

int ORVNXTransform::HasTransform() const
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m_matrix[i][3]) > kScalingTolerance)
            return 1;
    return 0;
}

namespace
{
// Full product into a temporary, so either operand may alias the result.
void Multiply(const double a[4][4], const double b[4][4], double result[4][4])
{
    double product[4][4];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            product[i][j] = sum;
        }
    }
    std::memcpy(result, product, sizeof(product));
}
} // namespace

// Here other acts after this matrix, in RightMultiply before it. With a translation of (10, 0, 0)
// here and other = diag(-1, 1, 1), left gives a translation of (-10, 0, 0), right keeps (10, 0,
// 0).
void ORVNXTransform::LeftMultiply(const ORVNXTransform& other)
{
    Multiply(other.m_matrix, m_matrix, m_matrix);
}

void ORVNXTransform::RightMultiply(const ORVNXTransform& other)
{
    Multiply(m_matrix, other.m_matrix, m_matrix);
}

// Never writes to the matrix: success means that it already equals its inverse.
int ORVNXTransform::Invert()
{
    const char* failure = nullptr;
    if (!IsInvertible())
        failure = "Matrix is not invertible";
    else if (!IsMirror())
        failure = "Matrix is not a mirror matrix, Invert() is NYI";
    else if (HasScaling() || HasTransform())
        failure = "Matrix has scaling/transform, Invert() is NYI";
    if (failure)
    {
        ORVNXSysUtils_LogError(failure);
        DumpAsWarnings();
        return 1;
    }

    // The checks above do not prove self-inversion. A quarter turn about z with z mirrored has
    // determinant -1, but its square is a half turn; a translation of 5e-6 along a mirror plane
    // passes HasTransform and doubles to 1e-5 in the square.
    ORVNXTransform square(*this);
    square.RightMultiply(*this);
    if (square.IsIdentity())
        return 0; // its own inverse: nothing to change

    ORVNXSysUtils_LogError("Matrix inversion failed, this' * this != ID");
    const ORVNXTransform unchanged(*this);
    unchanged.DumpAsWarnings();
    DumpAsWarnings();
    return 1;
}

int ORVNXTransform::Subtract(const ORVNXTransform& other)
{
    // Works on a copy, so other stays as it is, and this matrix is touched only once the inversion
    // has succeeded.
    ORVNXTransform inverse(other);
    if (inverse.Invert() != 0)
        return 1;
    RightMultiply(inverse);
    return 0;
}

// Rotation elements have no unit, so only the translation scales: a factor of 25.4 turns 2 into
// 50.8. A refusal leaves the matrix unchanged and shows only in the log.
void ORVNXTransform::ApplyUnitsFactor(double factor)
{
    if (HasScaling())
    {
        ORVNXSysUtils_LogError("Cannot ApplyUnitsFactor to a matrix with scaling");
        return;
    }
    for (int i = 0; i < 3; ++i)
        m_matrix[i][3] *= factor;
}

void ORVNXTransform::GetCatiaTrafo(double* values12) const
{
    // The error does not stop the conversion: the twelve numbers are still filled, without row 3,
    // for which they have no place.
    if (HasScaling())
        ORVNXSysUtils_LogError("Calling ORVNXTransform::GetCatiaTrafo for a scaling/perspective trafo");
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            values12[3 * i + j] = m_matrix[i][j];
        values12[9 + i] = m_matrix[i][3];
    }
}

// The z axis is not passed on. A reader deriving it as x cross y gets the opposite direction for a
// mirror: diag(1, 1, -1) would yield +z.
void ORVNXTransform::GetUFFormat(double* origin3, double* orientation6) const
{
    for (int i = 0; i < 3; ++i)
    {
        origin3[i] = m_matrix[i][3];
        orientation6[i] = m_matrix[i][0];
        orientation6[3 + i] = m_matrix[i][1];
    }
}

// The caller must cast back to the exact type before deleting, since deleting through a void
// pointer is undefined.
void* ORVNXTransform::GetTransform() const
{
    return new NXOpen::Point3d(m_matrix[0][3], m_matrix[1][3], m_matrix[2][3]);
}

void* ORVNXTransform::GetRotation() const
{
    const double(&m)[4][4] = m_matrix;
    // Rows of the NX matrix are the axes, i.e. the columns of R.
    return new NXOpen::Matrix3x3{m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]};
}

void* ORVNXTransform::GetTransposedRotation() const
{
    const double(&m)[4][4] = m_matrix;
    return new NXOpen::Matrix3x3{m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
}

std::string ORVNXTransform::GetAsString() const
{
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            text += "  ";
        for (int j = 0; j < 4; ++j)
        {
            if (j > 0)
                text += ' ';
            text += Fixed7(m_matrix[i][j]);
        }
    }
    return text;
}

void ORVNXTransform::GetAsStringC(char* buffer, std::size_t bufferSize) const
{
    if (!buffer || bufferSize == 0)
        return;
    // Emptied first, so that text too long for the buffer still leaves a terminated string.
    buffer[0] = '\0';
    const std::string text = GetAsString();
    // The extra one is the terminating zero: a buffer of 512 takes at most 511 characters.
    if (text.size() + 1 > bufferSize)
    {
        ORVNXSysUtils_LogError("Transform text exceeds maximum size : >" + text + "<");
        return;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void ORVNXTransform::Dump(int indent, int asWarning, int always) const
{
    // Row 3 is not printed; when operator== fails there, only its left/right line shows the
    // values.
    for (int i = 0; i < 3; ++i)
    {
        // A negative indent would turn into a huge size_t, so it counts as zero.
        std::string line(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
        line += "| ";
        for (int j = 0; j < 4; ++j)
        {
            std::string number = Fixed7(m_matrix[i][j]);
            if (number.size() < 10)
                number.insert(0, 10 - number.size(), ' ');
            line += number;
            line += " | ";
        }
        if (asWarning)
            ORVNXSysUtils_LogWarning(line);
        else if (always)
            ORVNXSysUtils_LogInfoAlways(line);
        else
            ORVNXSysUtils_LogInfo(line);
    }
}
