// Integer-coordinate (twip) geometry of quadratic curves and the small
// polynomial solvers it needs. Work is done in double precision; results that
// become integers again are truncated toward zero (and clamped to the 32-bit
// range, so coordinates from a hostile movie cannot overflow).
#pragma once

#include <cstdint>

struct tPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// B(t) = S + b*t + a*t^2 with b = 2(C - S) and a = E - S - b.
struct tQBezier {
    tPoint start;
    tPoint control;
    tPoint end;
};

struct tLine {
    tPoint start;
    tPoint end;
};

// A heap array (C allocator) of `count` points; release with tPolylineDestroy.
struct tPolyline {
    int32_t count = 0;
    tPoint* points = nullptr;
};

struct tQuadrangle {
    tPoint points[4];
};

struct tRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// a*x^2 + b*x + c
struct tQEquationCoef {
    double a = 0, b = 0, c = 0;
};

// a*x^3 + b*x^2 + c*x + d
struct tCEquationCoef {
    double a = 0, b = 0, c = 0, d = 0;
};

// Truncation toward zero into the 32-bit range; NaN becomes 0.
int32_t tTruncateToInt(double v);

// ---- points, lines and polylines ----

double tPointDistance(const tPoint& p, const tPoint& q);
// Signed distance from p to the infinite line through a and b; when a and b
// coincide there is no line, and the answer is the distance from p to a.
double tPointDistance(const tPoint& p, const tPoint& a, const tPoint& b);
// Distance from p to the curve; t receives the parameter of the nearest point.
double tPointDistance(const tPoint& p, const tQBezier& curve, double& t);

bool tPointOnLine(const tPoint& p, const tLine& line, int32_t tolerance);

double tPolylineLength(const tPolyline& polyline);
void tPolylineDestroy(tPolyline& polyline);
// Replaces `to`'s points (its old array is released) with a copy of `from`'s.
void tPolylineClone(tPolyline& to, const tPolyline& from);

int tQuadrangleOffset(tQuadrangle& quad, int32_t dx, int32_t dy);

// 0 right, 1 left, 2 up, 3 down, 4 down-right, 5 up-right, 6 up-left,
// 7 down-left (y grows downward).
int tQueryLineDirection(const tLine& line);
// Angle of the vector p - q in radians (-pi..pi); 0 for a zero vector.
float tOneLineAngle(const tPoint& p, const tPoint& q);
// Turn from the vector p0 - p1 to the vector p1 - p2, in -pi..pi.
float tTwoLineAngle(const tPoint& p0, const tPoint& p1, const tPoint& p2);

// ---- quadratic curves ----

void tQBezierPoint(const tQBezier& curve, double t, tPoint& p);
bool tQBezierParameter(const tQBezier& curve, const tPoint& p, double& t);
// Moves the control point so that the curve passes p at t. At t = 0 or 1 the
// ends are fixed and no control point can do that: the curve is left alone and
// the answer is false.
bool tQBezierReline(tQBezier& curve, double t, const tPoint& p);
// The same at the parameter of point a; false when a's parameter lies outside
// the curve or at either end.
bool tQBezierReline(tQBezier& curve, const tPoint& a, const tPoint& p);
// Control points of the two halves when the curve is cut at p.
bool tQBezierSplit(const tQBezier& curve, const tPoint& p, tPoint& c1, tPoint& c2);
// The two halves (S, c1, p) and (p, c2, E).
bool tQBezierSplit(const tQBezier& curve, const tPoint& p, tQBezier halves[2]);
// Appends the flattened curve (pieces within one unit of it) to the polyline.
void tQBezierToPolyline(const tQBezier& curve, tPolyline& polyline);
void tQBezierExtremumX(const tQBezier& curve, int32_t& min, int32_t& max);
void tQBezierExtremumY(const tQBezier& curve, int32_t& min, int32_t& max);
void tQBezierSurroundBox(const tQBezier& curve, tRect& rect);

// Not built: they answer no pieces and copy nothing.
int tPiecewiseQBezierFix(const tPoint* points, int32_t count, tPolyline& out);
void tPiecewiseQBezierClone(tPolyline& to, const tPolyline& from);

// ---- polynomials ----

double tQEquation(double x, const tQEquationCoef& coef);
double tCEquation(double x, const tCEquationCoef& coef);
bool tQEquationExtremum(const tQEquationCoef& coef, double& x);
bool tQEquationExtremum(const tQEquationCoef& coef, double& x, double& y);
// Number of real roots (0, 1 or 2) of a*x^2 + b*x + c.
int tQEquationFindRoot(double a, double b, double c, double& r1, double& r2);
// Extrema of the cubic; x must hold 2 values.
int tCEquationFindExtremum(const tCEquationCoef& coef, double x[2]);
// Roots inside (low, high), found where the cubic changes sign between its
// extrema; roots must hold 3 values.
int tCEquationNewtonFindRoot(const tCEquationCoef& coef, double low, double high, double eps,
                             double roots[3]);

// Root finders for any function of one variable.
using tRootFunction = double (*)(double x, void* context);
// Secant steps from x0 and x1; true when the last step moved at most eps or
// the two estimates came within 1e-6 of each other.
bool tNewtonFindRoot(double x0, double x1, double eps, int maxSteps, tRootFunction f,
                     void* context, double& root);
// Fixed-point iteration of x - f(x) from the better of x0 and x1, accelerated
// by Aitken's delta-squared; true when the last step moved at most eps.
bool tAitkenFindRoot(double x0, double x1, double eps, int maxSteps, tRootFunction f,
                     void* context, double& root);
