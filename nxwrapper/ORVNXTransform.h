#pragma once

#include <cstddef>
#include <string>

// Placement of a component in its parent: a 4x4 matrix of doubles stored row
// by row. Rows and columns 0..2 hold the rotation R (its columns are the axes
// of the placed object), column 3 of rows 0..2 the translation, row 3 the
// perspective terms (always 0 in transforms we build) and element (3,3) the
// global scale. A point p maps to M*p = R*p + t. Lengths are millimetres.
//
// The class does not call NX; it only converts to the forms NX expects.
class ORVNXTransform
{
public:
    ORVNXTransform();
    explicit ORVNXTransform(const double matrix[4][4]);
    // Rotation row by row as stored (not transposed) plus translation.
    ORVNXTransform(const double rotation[3][3], const double* translation);
    ORVNXTransform(const double* rotation9, const double* translation3);

    // Whole matrix, row by row.
    void Set(const double matrix[4][4]);
    void GetMatrix(double matrix[4][4]) const;

    // One element; row and column lie in 0..3 (the caller's duty).
    void Set(int row, int column, double value);
    double Get(int row, int column) const;

    void SetScale(double scale);
    void GetScale(double& scale) const;

    // Translation x, y, z.
    void SetTransform(const double* translation);
    void GetTransform(double* translation) const;

    // Rotation block transposed: array row i is axis i (column i of R).
    void SetRotation(const double rotation[3][3]);
    void GetRotation(double rotation[3][3]) const;
    // Rotation block row by row as stored (not transposed).
    void GetRotation(double* rotation9) const;

    void SetIdentity();
    void SetRotationIdentity();

    // Equal when no element differs by more than 1e-7.
    bool operator==(const ORVNXTransform& other) const;
    bool operator!=(const ORVNXTransform& other) const { return !(*this == other); }
    bool CompareRotation(const ORVNXTransform& other, double& maxDifference) const;

    int IsIdentity() const;
    int IsMirror() const;
    int IsScaling() const;
    int IsPerspective() const;
    int HasScaling() const;
    int HasTransform() const;
    int IsInvertible() const;
    double GetDeterminant() const;

    // this = other * this
    void LeftMultiply(const ORVNXTransform& other);
    // this = this * other
    void RightMultiply(const ORVNXTransform& other);
    // 0 on success, 1 on failure (matrix unchanged). Only matrices that are
    // their own inverse (pure mirrors) can be inverted.
    int Invert();
    // this = this * other^-1; 0 on success, 1 on failure (this unchanged).
    int Subtract(const ORVNXTransform& other);
    void ApplyUnitsFactor(double factor);

    // Twelve numbers: R row by row, then the translation.
    void GetCatiaTrafo(double* values12) const;
    // Origin (3 numbers) and orientation (x axis, then y axis) for UF.
    void GetUFFormat(double* origin3, double* orientation6) const;

    // Newly allocated NX Open values returned untyped; the caller casts and
    // deletes them: NXOpen::Point3d with the translation, NXOpen::Matrix3x3
    // whose rows are the axes (columns of R), and one whose rows are the rows of R.
    void* GetTransform() const;
    void* GetRotation() const;
    void* GetTransposedRotation() const;

    // 16 elements with seven decimals, one blank inside a row, two between rows.
    std::string GetAsString() const;
    // Copies the text only when it fits with its terminating zero; else the
    // buffer gets an empty text and an error line is written.
    void GetAsStringC(char* buffer, std::size_t bufferSize = 512) const;

    // Rows 0..2 as three log lines: warnings, else always-info, else info.
    void Dump(int indent, int asWarning, int always) const;

private:
    void DumpAsWarnings() const { Dump(0, 1, 0); }

    double m_matrix[4][4];
};
