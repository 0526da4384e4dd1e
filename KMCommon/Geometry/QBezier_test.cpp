/*
 * Tests the quadratic Bézier, line, polyline and polynomial helpers from QBezier.h against
 * hand-worked values, brute-force sampling and an independent Bernstein evaluation (CurveAt).
 * Several tests share kCurves, whose coordinates run past 32,000 and near the 32-bit limits and
 * include a curve collapsed to one point, so overflow and degenerate input are checked alongside
 * ordinary shapes. Many tolerances come from library results being truncated onto the integer
 * grid. Truncation costs up to one unit per axis, so a point can be up to sqrt(2) from where it
 * should be. DistanceToSegment comes from the shared sampling test header.
 */
#include "KMCommon/Geometry/QBezier.h"

#include "KMCommon/Geometry/CurveSampling_test.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

// Evaluated here from the Bernstein form, independently of the library.
void CurveAt(const tQBezier& c, double t, double& x, double& y)
{
    // (1-t)^2 weights the start, 2(1-t)t the control and t^2 the end; for the first kCurves entry
    // at t = 0.5 this gives 0.5*50 + 0.25*100 = 50 in x and 2*0.25*100 = 50 in y.
    double u = 1 - t;
    x = u * u * c.start.x + 2 * u * t * c.control.x + t * t * c.end.x;
    y = u * u * c.start.y + 2 * u * t * c.control.y + t * t * c.end.y;
}

// Distance from (x, y) to the segment p-q.
double ToSegment(double x, double y, tPoint p, tPoint q)
{
    // Adapts tPoint ends to the coordinate form taken by DistanceToSegment, so flattening checks
    // can work in doubles off the grid.
    return DistanceToSegment(x, y, p.x, p.y, q.x, q.y);
}

// The fourth curve spans plus and minus two billion, so any intermediate int32 product or
// difference would overflow. The last curve is a single point. The flattening test drops these
// last two entries.
const tQBezier kCurves[] = {
    {{0, 0}, {50, 100}, {100, 0}},
    {{-300, 200}, {900, -700}, {40, 1000}},
    {{40000, 35000}, {120000, -50000}, {250000, 90000}},  // beyond 32,000 twips
    {{-2000000000, 0}, {0, 2000000000}, {2000000000, 0}},
    {{10, 10}, {10, 10}, {10, 10}},
};

// Parameters 0 and 1 must reproduce the stored ends exactly, with no rounding, even for the curve
// near the int32 limits.
TEST(QBezier, PointAtEndsIsExact)
{
    for (const tQBezier& c : kCurves) {
        tPoint p;
        tQBezierPoint(c, 0, p);
        EXPECT_EQ(p.x, c.start.x);
        EXPECT_EQ(p.y, c.start.y);
        tQBezierPoint(c, 1, p);
        EXPECT_EQ(p.x, c.end.x);
        EXPECT_EQ(p.y, c.end.y);
    }
}

// The last case spans 2^32 - 1, which fits no int32 difference, so the distance has to be formed
// in floating point.
TEST(QBezier, PointDistanceBeyond32000Twips)
{
    struct Case {
        tPoint p, q;
        double distance;
    } cases[] = {
        {{0, 0}, {3, 4}, 5},
        {{0, 0}, {40000, 30000}, 50000},
        {{-40000, -30000}, {40000, 30000}, 100000},
        {{INT32_MIN, 0}, {INT32_MAX, 0}, 4294967295.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tPointDistance(c.p, c.q), c.distance);
}

// With the line running toward +x, a point at y = 3 gets -3 and one at y = -3 gets +3. A
// zero-length line falls back to the plain distance to its point, which is unsigned.
TEST(QBezier, SignedDistanceToLine)
{
    struct Case {
        tPoint p, a, b;
        double distance;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, -3},
        {{5, -3}, {0, 0}, {10, 0}, 3},
        {{100000, 70000}, {0, 0}, {200000, 0}, -70000},
        {{3, 4}, {0, 0}, {0, 0}, 5},  // no line: distance to the point
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tPointDistance(c.p, c.a, c.b), c.distance);
}

// The cases pin down two rules. The perpendicular distance must be strictly under the tolerance: 2
// passes and 3 fails. Along the line, the ends reach out by the tolerance inclusively: 103 and -3
// pass, 104 fails. A tolerance of 0 therefore accepts nothing, not even a point on the line.
TEST(QBezier, PointOnLine)
{
    tLine line{{0, 0}, {100, 0}};
    struct Case {
        tPoint p;
        int tolerance;
        bool on;
    } cases[] = {
        {{50, 2}, 3, true},   {{50, 3}, 3, false}, {{103, 0}, 3, true},
        {{104, 0}, 3, false}, {{-3, 1}, 3, true},  {{50, 0}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tPointOnLine(c.p, line, c.tolerance), c.on) << c.p.x << "," << c.p.y;
}

// Each line starts at the origin and the codes are compared exactly as listed; the zero-length
// line is expected to give the same code as (0, -5).
TEST(QBezier, LineDirection)
{
    struct Case {
        tPoint end;
        int code;
    } cases[] = {
        {{10, 3}, 0},   {{3, 10}, 3},  {{10, 10}, 4},  {{0, 0}, 2},   {{0, 5}, 3},
        {{0, -5}, 2},   {{-10, 3}, 1}, {{10, -10}, 5}, {{3, -10}, 2}, {{-10, 10}, 7},
        {{-3, 10}, 3},  {{-10, -10}, 6}, {{-3, -10}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tQueryLineDirection(tLine{{0, 0}, c.end}), c.code) << c.end.x << "," << c.end.y;
}

// tTwoLineAngle is compared through fabs because only the size of the right-angle turn is fixed
// here. tOneLineAngle gives +pi/2 when the first point lies above the second. Coincident points
// give 0.
TEST(QBezier, Angles)
{
    EXPECT_FLOAT_EQ(tTwoLineAngle({0, 0}, {10, 0}, {20, 0}), 0.0f);
    EXPECT_NEAR(std::fabs(tTwoLineAngle({0, 0}, {10, 0}, {10, 10})), kPi / 2, 1e-3);
    EXPECT_NEAR(std::fabs(tTwoLineAngle({0, 0}, {0, 10}, {-10, 10})), kPi / 2, 1e-3);
    EXPECT_NEAR(tOneLineAngle({0, 10}, {0, 0}), kPi / 2, 1e-6);
    EXPECT_NEAR(tOneLineAngle({0, -10}, {0, 0}), -kPi / 2, 1e-6);
    EXPECT_EQ(tOneLineAngle({7, 7}, {7, 7}), 0.0f);
}

// left/right hold the x range and top/bottom the y range. In the last case the x vertex sits at t
// = 100000/190000 ≈ 0.526, where x ≈ 92631.6, which is expected as 92632.
TEST(QBezier, Extremum)
{
    struct Case {
        tQBezier c;
        int minX, maxX, minY, maxY;
    } cases[] = {
        // Control outside the ends' span: the vertex 52.63 rounds up to 53.
        {{{0, 0}, {100, 10}, {10, 20}}, 0, 53, 0, 20},
        // The vertex on the other side: ceil(-52.63) = -52.
        {{{0, 0}, {-100, 10}, {-10, 20}}, -52, 0, 0, 20},
        // Control inside the span: the ends bound the curve.
        {{{0, 0}, {5, 40}, {10, 50}}, 0, 10, 0, 50},
        {{{40000, 0}, {140000, 0}, {50000, 0}}, 40000, 92632, 0, 0},
    };
    for (const Case& c : cases) {
        tRect r;
        tQBezierSurroundBox(c.c, r);
        EXPECT_EQ(r.left, c.minX);
        EXPECT_EQ(r.right, c.maxX);
        EXPECT_EQ(r.top, c.minY);
        EXPECT_EQ(r.bottom, c.maxY);
    }
}

// At t = 0.5 the curve is at (50, 50), so both the parameter search and the split use that point.
// The halves' controls are the midpoints of start-control and control-end: (25, 50) and (75, 50).
TEST(QBezier, ParameterAndSplit)
{
    tQBezier c{{0, 0}, {50, 100}, {100, 0}};
    double t = -1;
    ASSERT_TRUE(tQBezierParameter(c, {50, 50}, t));
    EXPECT_NEAR(t, 0.5, 1e-9);

    tQBezier halves[2];
    ASSERT_TRUE(tQBezierSplit(c, {50, 50}, halves));
    EXPECT_EQ(halves[0].control.x, 25);
    EXPECT_EQ(halves[0].control.y, 50);
    EXPECT_EQ(halves[0].end.x, 50);
    EXPECT_EQ(halves[1].start.y, 50);
    EXPECT_EQ(halves[1].control.x, 75);
    EXPECT_EQ(halves[1].control.y, 50);
    EXPECT_EQ(halves[1].end.x, 100);

    // x reaches 150 only at t = 1.5: outside the curve.
    tQBezier straight{{0, 0}, {50, 0}, {100, 0}};
    EXPECT_FALSE(tQBezierSplit(straight, {150, 0}, halves));
    // A curve that never moves in x or y has no parameter for another point.
    tQBezier still{{5, 5}, {5, 5}, {5, 5}};
    EXPECT_FALSE(tQBezierParameter(still, {6, 6}, t));

    // The same shape scaled past 32,000 must split with the same midpoint arithmetic: 125000 and
    // 175000.
    tQBezier big{{100000, 100000}, {150000, 200000}, {200000, 100000}};
    ASSERT_TRUE(tQBezierSplit(big, {150000, 150000}, halves));
    EXPECT_EQ(halves[0].control.x, 125000);
    EXPECT_EQ(halves[1].control.x, 175000);
}

// Reline moves only the control, so that the curve passes through the target at t. At either end,
// or within 1e-9 of one, the control has no pull, so it is refused and left at (50, 100).
TEST(QBezier, RelineRefusesTheEnds)
{
    const tQBezier c{{0, 0}, {50, 100}, {100, 0}};
    struct Case {
        double t;
        bool moved;
    } byParameter[] = {{0, false}, {1, false}, {1e-9, false}, {0.5, true}, {0.25, true}};
    for (const Case& k : byParameter) {
        tQBezier m = c;
        EXPECT_EQ(tQBezierReline(m, k.t, {50, 80}), k.moved) << k.t;
        if (!k.moved) {
            EXPECT_EQ(m.control.x, 50);
            EXPECT_EQ(m.control.y, 100);
            continue;
        }
        double x, y;
        CurveAt(m, k.t, x, y);
        EXPECT_NEAR(x, 50, 1.0);
        EXPECT_NEAR(y, 80, 1.0);
    }

    // (50, 50) lies on the curve at t = 0.5, where y = 0.5 * control.y, so reaching 80 needs
    // control.y = 160. (500, 500) is on no parameter, so it is refused.
    struct PointCase {
        tPoint a;
        bool moved;
    } byPoint[] = {{{0, 0}, false}, {{100, 0}, false}, {{50, 50}, true}, {{500, 500}, false}};
    for (const PointCase& k : byPoint) {
        tQBezier m = c;
        EXPECT_EQ(tQBezierReline(m, k.a, {50, 80}), k.moved) << k.a.x;
        if (!k.moved)
            EXPECT_EQ(m.control.y, 100);
        else
            EXPECT_EQ(m.control.y, 160);
    }
}

// A curve point truncated to integers is off the curve by at most sqrt(2), hence the 1.5 bound.
// The reported distance must also match CurveAt at the reported t.
TEST(QBezier, NearestPointDistance)
{
    for (const tQBezier& c : kCurves) {
        for (double s : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            tPoint on;
            tQBezierPoint(c, s, on);
            double t = -1;
            double d = tPointDistance(on, c, t);
            // The point was truncated onto the integer grid.
            EXPECT_LT(d, 1.5) << s;
            double x, y;
            CurveAt(c, t, x, y);
            EXPECT_NEAR(std::hypot(x - on.x, y - on.y), d, 1e-6 * (1 + std::fabs(x) + std::fabs(y)));
        }
    }
    tQBezier c{{0, 0}, {50, 100}, {100, 0}};
    double t = -1;
    EXPECT_NEAR(tPointDistance({50, 50}, c, t), 0, 1e-6);
    EXPECT_NEAR(t, 0.5, 1e-6);

    // Against brute-force sampling for points off the curve.
    for (const tQBezier& k : kCurves) {
        for (tPoint p : {tPoint{0, 0}, tPoint{-500, 700}, tPoint{100000, -20000}}) {
            double best = 1e300;
            for (int i = 0; i <= 20000; ++i) {
                double x, y;
                CurveAt(k, i / 20000.0, x, y);
                best = std::fmin(best, std::hypot(x - p.x, y - p.y));
            }
            double d = tPointDistance(p, k, t);
            EXPECT_LE(d, best + 1e-9 * (1 + best));
            EXPECT_GE(t, 0);
            EXPECT_LE(t, 1);
        }
    }
}

// The first three kCurves entries are joined by a hairpin whose control lies far along its chord,
// a closed spike, and a single point. Each is a shape where flattening by chord or angle alone can
// stop too early.
TEST(QBezier, FlatteningStaysWithinOneUnit)
{
    std::vector<tQBezier> curves(std::begin(kCurves), std::end(kCurves) - 2);
    curves.push_back({{0, 0}, {5000, 0}, {10, 0}});       // hairpin along its chord
    curves.push_back({{0, 0}, {3000, 3000}, {0, 0}});     // closed spike
    curves.push_back({{0, 0}, {0, 0}, {0, 0}});
    for (const tQBezier& c : curves) {
        tPolyline poly;
        tQBezierToPolyline(c, poly);
        ASSERT_GE(poly.count, 2);
        EXPECT_EQ(poly.points[0].x, c.start.x);
        EXPECT_EQ(poly.points[poly.count - 1].x, c.end.x);
        EXPECT_EQ(poly.points[poly.count - 1].y, c.end.y);
        // Every curve point lies within one unit of the polyline, plus the
        // truncation of the polyline's points onto the grid.
        double worst = 0;
        for (int i = 0; i <= 4000; ++i) {
            double x, y;
            CurveAt(c, i / 4000.0, x, y);
            double best = 1e300;
            for (int k = 1; k < poly.count; ++k)
                best = std::fmin(best, ToSegment(x, y, poly.points[k - 1], poly.points[k]));
            worst = std::fmax(worst, best);
        }
        // The allowed error is one unit of flattening plus up to sqrt(2) from truncating the
        // polyline's points.
        EXPECT_LT(worst, 1.0 + std::sqrt(2.0)) << c.control.x;
        // And every polyline point lies on the curve, up to that truncation.
        for (int k = 0; k < poly.count; ++k) {
            double t;
            EXPECT_LT(tPointDistance(poly.points[k], c, t), std::sqrt(2.0));
        }
        tPolylineDestroy(poly);
        // Destroy must leave an empty polyline with no buffer, so that a second destroy or reuse
        // is harmless.
        EXPECT_EQ(poly.count, 0);
        EXPECT_EQ(poly.points, nullptr);
    }
}

TEST(QBezier, FlatteningOfAStraightCurveKeepsItsEnds)
{
    tPolyline poly;
    tQBezierToPolyline({{0, 0}, {50, 50}, {100, 100}}, poly);
    ASSERT_EQ(poly.count, 2);
    EXPECT_EQ(poly.points[0].x, 0);
    EXPECT_EQ(poly.points[1].x, 100);
    // A polyline that holds points receives only the end.
    tQBezierToPolyline({{100, 100}, {150, 100}, {200, 100}}, poly);
    ASSERT_EQ(poly.count, 3);
    EXPECT_EQ(poly.points[2].x, 200);
    // The three points are (0,0), (100,100) and (200,100), so the length is 100*sqrt(2) + 100.
    EXPECT_NEAR(tPolylineLength(poly), 100 * std::sqrt(2.0) + 100, 1e-9);

    tPolyline copy;
    tPolylineClone(copy, poly);
    ASSERT_EQ(copy.count, 3);
    EXPECT_NE(copy.points, poly.points);
    EXPECT_EQ(copy.points[1].y, 100);
    tPolylineClone(copy, poly);  // replaces, no leak
    EXPECT_EQ(copy.count, 3);
    tPolylineDestroy(copy);
    tPolylineDestroy(poly);
    EXPECT_EQ(tPolylineLength(poly), 0);
}

// Point 3 is moved by (+5, -5) past the int32 limits and must saturate rather than wrap. The other
// points move normally, and the call is expected to return 4.
TEST(QBezier, QuadrangleOffsetClamps)
{
    tQuadrangle q{{{0, 0}, {10, 0}, {10, 10}, {INT32_MAX - 1, INT32_MIN + 1}}};
    EXPECT_EQ(tQuadrangleOffset(q, 5, -5), 4);
    EXPECT_EQ(q.points[2].x, 15);
    EXPECT_EQ(q.points[2].y, 5);
    EXPECT_EQ(q.points[3].x, INT32_MAX);
    EXPECT_EQ(q.points[3].y, INT32_MIN);
}

// Truncation goes toward zero, saturates at the int32 limits (infinity included) and maps NaN to
// 0.
TEST(QBezier, TruncateToInt)
{
    struct Case {
        double v;
        int32_t i;
    } cases[] = {{2.9, 2},          {-2.9, -2},       {1e20, INT32_MAX}, {-1e20, INT32_MIN},
                 {std::nan(""), 0}, {INFINITY, INT32_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(tTruncateToInt(c.v), c.i) << c.v;
}

// r1 is (-b + sqrt(D)) / (2a), so the order follows the sign of a: (1, -3, 2) gives 2 then 1,
// while (-1, 0, 4) gives -2 then 2. A linear equation reports one root in both outputs, and a
// double root counts once.
TEST(Polynomial, QuadraticRoots)
{
    struct Case {
        double a, b, c;
        int n;
        double r1, r2;
    } cases[] = {
        {1, -3, 2, 2, 2, 1},  {0, 2, -4, 1, 2, 2},    {0, 0, 1, 0, 0, 0},
        {1, 0, 1, 0, 0, 0},   {1, -2, 1, 1, 1, 1},    {-1, 0, 4, 2, -2, 2},
    };
    for (const Case& k : cases) {
        double r1 = 0, r2 = 0;
        ASSERT_EQ(tQEquationFindRoot(k.a, k.b, k.c, r1, r2), k.n) << k.a << " " << k.b << " " << k.c;
        if (k.n > 0) {
            EXPECT_DOUBLE_EQ(r1, k.r1);
            EXPECT_DOUBLE_EQ(r2, k.r2);
        }
    }
}

// 2x^2 - 8x + 3 at 3 is 18 - 24 + 3 = -3. Its vertex is at x = 8/4 = 2, where y = -5. A linear
// equation has no extremum.
TEST(Polynomial, ValuesAndExtrema)
{
    tQEquationCoef q{2, -8, 3};
    EXPECT_DOUBLE_EQ(tQEquation(3, q), -3);
    double x = 0, y = 0;
    ASSERT_TRUE(tQEquationExtremum(q, x, y));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, -5);
    EXPECT_FALSE(tQEquationExtremum(tQEquationCoef{0, 1, 1}, x));

    // x^3 - x at 2 is 6. Its extremes are at plus and minus 1/sqrt(3), so only their size and
    // symmetry are checked, not their order.
    tCEquationCoef c{1, 0, -1, 0};
    EXPECT_DOUBLE_EQ(tCEquation(2, c), 6);
    double ext[2];
    ASSERT_EQ(tCEquationFindExtremum(c, ext), 2);
    EXPECT_NEAR(std::fabs(ext[0]), 1 / std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(ext[0] + ext[1], 0, 1e-12);
    EXPECT_EQ(tCEquationFindExtremum(tCEquationCoef{0, 0, 1, 0}, ext), 0);
}

// Only roots strictly inside (low, high) are reported, in ascending order.
TEST(Polynomial, CubicRoots)
{
    struct Case {
        tCEquationCoef c;
        double low, high;
        std::vector<double> roots;
    } cases[] = {
        {{1, 0, -1, 0}, -2, 2, {-1, 0, 1}},
        {{1, 0, -1, 0}, 0, 2, {1}},  // a root exactly at an end is not found
        {{0, 1, 0, -4}, -3, 3, {-2, 2}},
        {{1, -6, 11, -6}, 0, 10, {1, 2, 3}},
        {{1, 0, 0, 1}, 0, 5, {}},
    };
    for (const Case& k : cases) {
        double roots[3];
        int n = tCEquationNewtonFindRoot(k.c, k.low, k.high, 1e-9, roots);
        ASSERT_EQ(n, int(k.roots.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(roots[i], k.roots[size_t(i)], 1e-6);
    }
}

// Shaped to the root finders' callback: the value at x, plus a user pointer that is unused here.
double SquareMinusTwo(double x, void*) { return x * x - 2; }

// Newton is searched on [1, 2] for at most 100 steps. A null function must fail instead of being
// called.
TEST(Polynomial, GeneralRootFinders)
{
    double root = 0;
    EXPECT_TRUE(tNewtonFindRoot(1, 2, 1e-12, 100, SquareMinusTwo, nullptr, root));
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-9);
    root = 0;
    // x - (x*x - 2) has the fixed point sqrt(2) too; Aitken pulls it in.
    EXPECT_TRUE(tAitkenFindRoot(1, 2, 1e-12, 100, SquareMinusTwo, nullptr, root));
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-9);
    EXPECT_FALSE(tNewtonFindRoot(1, 2, 1e-12, 100, nullptr, nullptr, root));
}

}  // namespace
