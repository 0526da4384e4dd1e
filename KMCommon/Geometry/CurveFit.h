// Least-squares fitting of piecewise cubic Bezier curves to runs of sample
// points, their conversion to quadratic pieces, and a fixed quadratic ellipse.
#pragma once

#include <array>
#include <cstdint>

struct Point2Struct {
    double x = 0;
    double y = 0;
};

// Cubic pieces: 1 + 3 * count points (start, then two control points and an
// end point per piece). Quadratic pieces: 1 + 2 * count points (start, then a
// control point and an end point per piece). The array comes from the C
// allocator and belongs to the structure's user, who frees it with free();
// the functions below reuse (realloc) whatever array the structure holds, so
// start from a value-initialised structure.
struct PiecewiseCubicBezierStruct {
    int32_t count = 0;
    Point2Struct* points = nullptr;
};

// First point to last.
using CubicBezier = std::array<Point2Struct, 4>;

// Fits cubic pieces to points[0..count) (the run is thinned in place); sets
// out's count to 0 first and returns the number of pieces. Fewer than 2
// points give no piece.
int fit_curves(Point2Struct* points, int32_t count, double error, PiecewiseCubicBezierStruct& out);

// Four quadratic pieces per cubic piece.
void piecewise_bezier_c_to_q(const PiecewiseCubicBezierStruct& cubic, PiecewiseCubicBezierStruct& quad);

// 8 quadratic arcs (17 points) approximating the ellipse in the box.
void fit_ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, PiecewiseCubicBezierStruct& out);

// The point at t of the Bezier curve of that degree (degree + 1 control points).
Point2Struct BezierII(int degree, const Point2Struct* points, double t);

// Largest squared distance between samples first+1..last-1 and the curve at
// their parameters u[i - first]; split receives that sample (the later one on
// ties).
double ComputeMaxError(const Point2Struct* points, int first, int last, const CubicBezier& curve,
                       const double* u, int& split);

// Least-squares cubic through points[first] and points[last] with the given
// end tangents and parameters u[0..last - first].
CubicBezier GenerateBezier(const Point2Struct* points, int first, int last, const double* u,
                           Point2Struct tHat1, Point2Struct tHat2);

// Appends the cubic as one more piece.
void NewCubicBezier(const CubicBezier& curve, PiecewiseCubicBezierStruct& out);

// Appends the pieces for points[first..last], in path order; returns how many.
int FitCubic(const Point2Struct* points, int first, int last, Point2Struct tHat1, Point2Struct tHat2,
             PiecewiseCubicBezierStruct& out, double error);
