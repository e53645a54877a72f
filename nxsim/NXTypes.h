#pragma once
// Value types of NX Open: a point and a 3x3 matrix (rows X, Y, Z).

namespace NXOpen
{

struct Point3d
{
    double X = 0;
    double Y = 0;
    double Z = 0;
    Point3d() = default;
    Point3d(double x, double y, double z) : X(x), Y(y), Z(z) {}
};

struct Matrix3x3
{
    double Xx = 1, Xy = 0, Xz = 0;
    double Yx = 0, Yy = 1, Yz = 0;
    double Zx = 0, Zy = 0, Zz = 1;
};

} // namespace NXOpen
