/*
 * Tests Bezier2 and Bezier3 against an independent Bernstein-form evaluation and dense sampling
 * rather than the library's own arithmetic. Worked examples pin exact integer results. Loops over
 * random curves with fixed seeds check flattening, bounds, splitting and nearest-point searches
 * within stated tolerances. Degenerate tolerances and coordinates at the edge of the exact range
 * check that the loops end. The root finders of v2Roots are checked last, from coefficient tables.
 */
#include "KMCommon/libv2/v2Bezier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <random>

#include "KMCommon/Geometry/CurveSampling_test.h"
#include "KMCommon/libv2/v2Roots.h"

namespace {

using v2::Bezier2;
using v2::Bezier3;
using v2::Rect;
using v2::Segment;
using P = v2::PointT<int>;

// The largest coordinate inside the exact range (2^29 - 1). It pushes products to the edge of the
// 64- and 128-bit paths.
constexpr int kEdge = v2::kExactLimit - 1;

struct DP {
    double x, y;
};

// Evaluated here from the Bernstein form, independently of the library.
DP At(const Bezier2& c, double t)
{
    double u = 1 - t;
    return {u * u * c.P0.x + 2 * u * t * c.P1.x + t * t * c.P2.x, u * u * c.P0.y + 2 * u * t * c.P1.y + t * t * c.P2.y};
}

DP At(const Bezier3& c, double t)
{
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, k = 3 * u * t * t, d = t * t * t;
    return {a * c.P0.x + b * c.P1.x + k * c.P2.x + d * c.P3.x, a * c.P0.y + b * c.P1.y + k * c.P2.y + d * c.P3.y};
}

double ToSegment(DP p, P a, P b) { return DistanceToSegment(p.x, p.y, a.x, a.y, b.x, b.y); }

// Infinity when there are fewer than two points, so any distance check against it then fails.
double ToPolyline(DP p, const std::vector<P>& pts)
{
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        best = std::fmin(best, ToSegment(p, pts[i], pts[i + 1]));
    return best;
}

constexpr int kSamples = 400;

// Takes the minimum over 1601 samples. It can overstate the true distance by up to half the gap
// between samples.
double ToCurve(DP p, const Bezier2& c)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kSamples * 4; ++i) {
        DP q = At(c, double(i) / (kSamples * 4));
        best = std::fmin(best, std::hypot(p.x - q.x, p.y - q.y));
    }
    return best;
}

// Coordinates are drawn from [-range, range] inclusive, and the same seed gives the same curves.
std::vector<Bezier2> RandomCurves(int range, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-range, range);
    std::vector<Bezier2> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Bezier2(P(d(rng), d(rng)), P(d(rng), d(rng)), P(d(rng), d(rng))));
    return out;
}

TEST(Bezier2, WorkedExample)
{
    // With P0 (0,0), P1 (10,20), P2 (20,0): at t = 0.5 the point is 0.25*P0 + 0.5*P1 + 0.25*P2 =
    // (10,10), which also makes 10 the bottom of the bounds. Divide at 0.5 gives P0 + (P1 - P0)/2
    // = (5,10) and P2 - (P2 - P1)/2 = (15,10).
    Bezier2 c({0, 0}, {10, 20}, {20, 0});
    EXPECT_EQ(c.GetBoundsRect(), Rect(0, 0, 20, 10));
    EXPECT_EQ(c.GetPoint(0.5), P(10, 10));
    P out[2];
    c.Divide(0.5, out);
    EXPECT_EQ(out[0], P(5, 10));
    EXPECT_EQ(out[1], P(15, 10));
    EXPECT_EQ(c.Reline(0.5, {10, 10}), P(10, 20));
    c.Divide(P(10, 10), out);
    EXPECT_EQ(out[0], P(5, 10));
    EXPECT_EQ(c.FindNearest({0, 0}), 0.0);
    EXPECT_EQ(c.FindNearest({20, 0}), 1.0);
    EXPECT_EQ(c.FindNearest({10, 30}), 0.5);
    EXPECT_EQ(c.GetCoefficient({10, 30}), 0.5);
    EXPECT_TRUE(c == Bezier2({20, 0}, {10, 20}, {0, 0}));
    EXPECT_TRUE(c != Bezier2({20, 0}, {10, 21}, {0, 0}));
    EXPECT_TRUE(Bezier2({3, 3}, {3, 3}, {3, 3}).IsZero());
    EXPECT_EQ(Bezier2({0, 0}, {5, 0}, {10, 0}).GetBoundsRect(), Rect(0, 0, 10, 0));
    // The control point's squared distance from the chord is 1. IsLinear compares strictly, so 2
    // passes and 1 fails.
    EXPECT_TRUE(Bezier2({0, 0}, {10, 1}, {20, 0}).IsLinear(2.0));
    EXPECT_FALSE(Bezier2({0, 0}, {10, 1}, {20, 0}).IsLinear(1.0));
}

// At either end no control point moves the curve: the old one stays.
TEST(Bezier2, RelineAtTheEndsKeepsTheControlPoint)
{
    Bezier2 c({0, 0}, {10, 20}, {20, 0});
    // Parameters within 1e-9 of an end must also keep the control point.
    for (double t : {0.0, 1.0, 1e-9, 1 - 1e-9})
        EXPECT_EQ(c.Reline(t, {7, 7}), P(10, 20)) << t;
}

TEST(Bezier2, HitTest)
{
    Bezier2 c({0, 0}, {10, 20}, {20, 0});
    struct Case {
        P p;
        double tol2;
        bool on;
    } cases[] = {
        {{10, 10}, 1, true},   {{10, 12}, 4, false}, {{10, 12}, 5, true},
        {{-3, 0}, 10, true},   // near P0, its nearest parameter is 0
        {{-4, 0}, 10, false},  {{22, -1}, 6, true}, {{10, 0}, 25, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.PtOnIt(k.p, k.tol2), k.on) << k.p.x << "," << k.p.y;
}

TEST(Bezier2, SegmentCrossings)
{
    Bezier2 c({0, 0}, {10, 20}, {20, 0});
    P out[2];
    // y = 40t(1 - t) = 5 gives t ≈ 0.146 and 0.854, and x = 20t gives 2.93 and 17.07, rounded to 3
    // and 17. The reversed segment breaks the rule that s.A is not after s.B, so it finds none.
    // The vertical line gives one root. y = 20 lies above the highest point, 10.
    ASSERT_EQ(c.Intersection(Segment(0, 5, 20, 5), out), 2);
    EXPECT_EQ(out[0], P(3, 5));
    EXPECT_EQ(out[1], P(17, 5));
    EXPECT_EQ(c.Intersection(Segment(20, 5, 0, 5), out), 0);
    ASSERT_EQ(c.Intersection(Segment(10, -5, 10, 20), out), 1);
    EXPECT_EQ(out[0], P(10, 10));
    EXPECT_EQ(c.Intersection(Segment(0, 20, 20, 20), out), 0);
}

TEST(Bezier2, MeetsRectangle)
{
    // The highest point is at (10,100), half the control point's height.
    Bezier2 c({0, 0}, {10, 200}, {20, 0});
    struct Case {
        Rect r;
        bool meets;
    } cases[] = {
        {{-5, -5, 5, 5}, true},        // holds P0
        {{30, -10, 40, 300}, false},   // right of the control triangle
        {{5, 90, 15, 110}, true},      // around the apex at (10, 100)
        {{8, 102, 12, 190}, false},    // between the apex and the control point
        {{-100, 40, 100, 45}, true},   // a band across both legs
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.Intersect(k.r), k.meets) << k.r.left << "," << k.r.top;
}

TEST(Bezier2, Flattening)
{
    // A piece folding back along its chord's line is not cut off at the end.
    std::vector<P> fold;
    // The control point is 10 twips from the chord's line (100 < 1600 squared) but projects past
    // P2. The curve reaches x = 2000t - 1900t², about 526 at t ≈ 0.526, so the result must go past
    // 500.
    Bezier2({0, 0}, {1000, 10}, {100, 0}).Linearize(fold, 1600);
    int reach = 0;
    for (const P& p : fold)
        reach = std::max(reach, p.x);
    EXPECT_GT(reach, 500);

    Bezier2 c({0, 0}, {10, 20}, {20, 0});
    std::vector<P> pts;
    // The control point is 400 from the chord squared. At tolerance 1600 that gives one chord. At
    // 100 it is split once at (10,10); each half's control point is then 12.5 squared from its
    // chord, so splitting stops.
    c.Linearize(pts, 1600);
    EXPECT_EQ(pts, (std::vector<P>{{0, 0}, {20, 0}}));
    std::list<P> listed;
    c.Linearize(listed, 100);
    EXPECT_EQ(std::vector<P>(listed.begin(), listed.end()), (std::vector<P>{{0, 0}, {10, 10}, {20, 0}}));
    pts.clear();
    // The default tolerance is v2LinearizeError2 (1600 unless changed), so again two points.
    c.Linearize(pts);
    EXPECT_EQ(pts.size(), 2u);
    pts.clear();
    Bezier2({4, 4}, {4, 4}, {4, 4}).Linearize(pts, 100);
    EXPECT_TRUE(pts.empty());
}

TEST(Bezier2, FlatteningEndsForAnyTolerance)
{
    const Bezier2 curves[] = {
        {{0, 0}, {10, 20}, {20, 0}},
        {{5, 5}, {5, 5}, {6, 5}},
        {{-kEdge, -kEdge}, {kEdge, -kEdge}, {kEdge, kEdge}},
        {{-kEdge, kEdge}, {0, -kEdge}, {-kEdge, kEdge}},  // folded back onto itself
        {{-kEdge, 0}, {kEdge, kEdge}, {-kEdge + 1, 0}},
    };
    for (const Bezier2& c : curves) {
        // Zero, negative and NaN all fail tol2 > 0 and count as 1. The size bound shows the depth
        // cap ends the halving.
        for (double tol2 : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), 1e-9}) {
            std::vector<P> pts;
            c.Linearize(pts, tol2);
            ASSERT_FALSE(pts.empty());
            EXPECT_EQ(pts.front(), c.P0);
            EXPECT_LT(pts.size(), size_t(1) << 20);
        }
    }
}

// Bounds against the sampled curve: every sample inside (within a twip, as
// the extremum is truncated), and each side reached by some sample.
TEST(Bezier2, BoundsHoldTheSampledCurve)
{
    for (int range : {50, 100000, kEdge}) {
        for (const Bezier2& c : RandomCurves(range, 300, 7 + range)) {
            Rect r = c.GetBoundsRect();
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            // 3201 samples per curve.
            for (int i = 0; i <= kSamples * 8; ++i) {
                DP q = At(c, double(i) / (kSamples * 8));
                lo[0] = std::fmin(lo[0], q.x), hi[0] = std::fmax(hi[0], q.x);
                lo[1] = std::fmin(lo[1], q.y), hi[1] = std::fmax(hi[1], q.y);
            }
            // The extremum's parameter is taken in 16.16 fixed point, which
            // costs up to |b| / 2^17 twips on wide curves.
            double slack = 1 + double(range) * 4e-5;
            // Each side must lie within slack of the sampled extreme in both directions. |2(P1 -
            // P0)| can reach 4 * range, and 4 * range / 2^17 ≈ range * 3.05e-5, which 4e-5 covers.
            EXPECT_LE(r.left, lo[0] + slack);
            EXPECT_GE(r.left, lo[0] - slack);
            EXPECT_GE(r.right, hi[0] - slack);
            EXPECT_LE(r.right, hi[0] + slack);
            EXPECT_LE(r.top, lo[1] + slack);
            EXPECT_GE(r.top, lo[1] - slack);
            EXPECT_GE(r.bottom, hi[1] - slack);
            EXPECT_LE(r.bottom, hi[1] + slack);
        }
    }
}

// The halves of a split follow the sampled curve, and the point at t is on it.
TEST(Bezier2, SplitHalvesFollowTheCurve)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> param(0.05, 0.95);
    for (const Bezier2& c : RandomCurves(20000, 200, 11)) {
        double t = param(rng);
        P mid = c.GetPoint(t);
        DP exact = At(c, t);
        // GetPoint rounds each axis to the nearest integer, so the error is at most √0.5 ≈ 0.707.
        EXPECT_LE(std::hypot(mid.x - exact.x, mid.y - exact.y), 0.75);
        P ctrl[2];
        c.Divide(t, ctrl);
        Bezier2 first(c.P0, ctrl[0], mid), second(mid, ctrl[1], c.P2);
        for (int i = 0; i <= 20; ++i) {
            double u = i / 20.0;
            // u on the first half matches u * t on the whole curve, and u on the second half
            // matches t + u(1 - t).
            DP a = At(first, u), b = At(c, u * t);
            DP e = At(second, u), f = At(c, t + u * (1 - t));
            EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 1.5);
            EXPECT_LE(std::hypot(e.x - f.x, e.y - f.y), 1.5);
        }
    }
}

// Every polyline point lies within the tolerance of the curve, and every
// sampled curve point within it of the polyline. The truncating midpoints
// drift by up to about a twip per halving, some 20 on curves this wide.
TEST(Bezier2, FlatteningStaysWithinTolerance)
{
    for (double tol2 : {1600.0, 400.0}) {
        // The seed comes from the tolerance, so each pass gets its own deterministic curves.
        for (const Bezier2& c : RandomCurves(30000, 60, unsigned(tol2))) {
            std::vector<P> pts;
            c.Linearize(pts, tol2);
            if (c.IsZero()) {
                EXPECT_TRUE(pts.empty());
                continue;
            }
            ASSERT_GE(pts.size(), 2u);
            EXPECT_EQ(pts.front(), c.P0);
            EXPECT_EQ(pts.back(), c.P2);
            // Either 40 + 20 or 20 + 20, following the drift the comment above the test describes.
            double tol = std::sqrt(tol2) + 20;
            for (const P& p : pts)
                EXPECT_LE(ToCurve({double(p.x), double(p.y)}, c), tol);
            for (int i = 0; i <= kSamples; ++i)
                EXPECT_LE(ToPolyline(At(c, double(i) / kSamples), pts), tol);
        }
    }
}

TEST(Bezier2, NearestAgainstSampling)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-40000, 40000);
    for (const Bezier2& c : RandomCurves(30000, 200, 13)) {
        P p(d(rng), d(rng));
        double t = c.FindNearest(p);
        // The upper slack allows roots that are accepted within 1e-6 of 1.
        ASSERT_TRUE(t >= 0 && t <= 1 + 1e-6) << t;
        DP q = At(c, t);
        double found = std::hypot(q.x - p.x, q.y - p.y);
        // The relative term covers floating error on distant points; the extra twip covers the gap
        // between samples.
        EXPECT_LE(found, ToCurve({double(p.x), double(p.y)}, c) + 1e-3 * found + 1);
    }
}

TEST(Bezier3, ToQuadratics)
{
    std::vector<Bezier2> out;
    Bezier3({1, 1}, {1, 1}, {1, 1}, {1, 1}).ToBezierII(out, 1600);
    EXPECT_TRUE(out.empty());
    // q = (3 * P1 - P0) / 2 = (30,60). The cubic's midpoint is (30,30) from the midpoint chain,
    // and the quadratic's midpoint from P0, q and P3 is also (30,30). The distance is 0, so there
    // is one piece.
    Bezier3({0, 0}, {20, 40}, {40, 40}, {60, 0}).ToBezierII(out, 1600);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].P0, P(0, 0));
    EXPECT_EQ(out[0].P1, P(30, 60));
    EXPECT_EQ(out[0].P2, P(60, 0));
}

// Pieces chain from P0 to P3 and follow the sampled cubic.
TEST(Bezier3, QuadraticsFollowTheCubic)
{
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> d(-20000, 20000);
    for (int i = 0; i < 100; ++i) {
        P pts[4];
        for (P& p : pts)
            p = P(d(rng), d(rng));
        Bezier3 cubic(pts);
        std::vector<Bezier2> out;
        cubic.ToBezierII(out, 1600);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front().P0, cubic.P0);
        EXPECT_EQ(out.back().P2, cubic.P3);
        // The polyline samples each piece 16 times, rounded to whole twips, and starts at P0.
        std::vector<P> poly{cubic.P0};
        for (size_t k = 0; k < out.size(); ++k) {
            if (k > 0) {
                // Consecutive pieces must share their end points.
                EXPECT_EQ(out[k].P0, out[k - 1].P2);
            }
            for (int s = 1; s <= 16; ++s) {
                DP q = At(out[k], s / 16.0);
                poly.push_back(P(int(std::lround(q.x)), int(std::lround(q.y))));
            }
        }
        for (int s = 0; s <= kSamples; ++s)
            EXPECT_LE(ToPolyline(At(cubic, double(s) / kSamples), poly), 60.0);
    }
}

TEST(Bezier3, ToQuadraticsEndsForAnyTolerance)
{
    const Bezier3 cubics[] = {
        {{0, 0}, {20, 40}, {40, 40}, {60, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {0, 0}},
        {{-kEdge, -kEdge}, {kEdge, -kEdge}, {-kEdge, kEdge}, {kEdge, kEdge}},
        {{kEdge, kEdge}, {-kEdge, kEdge}, {kEdge, -kEdge}, {kEdge, kEdge}},
    };
    for (const Bezier3& c : cubics) {
        for (int tol2 : {0, -1, 1}) {
            std::vector<Bezier2> out;
            c.ToBezierII(out, tol2);
            ASSERT_FALSE(out.empty());
            EXPECT_LE(out.size(), size_t(1) << 16);
            EXPECT_EQ(out.front().P0, c.P0);
            EXPECT_EQ(out.back().P2, c.P3);
        }
    }
}

void ExpectRoots(int n, const double* s, std::vector<double> want)
{
    // The count must match, and the roots must come in the order listed.
    ASSERT_EQ(n, int(want.size()));
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(s[i], want[i], 1e-9) << i;
}

TEST(V2Roots, Tables)
{
    struct Case {
        std::vector<double> c;
        std::vector<double> roots;
    } cases[] = {
        {{2, -3, 1}, {2, 1}},
        {{1, -2, 1}, {1}},
        {{4, 2, 0}, {-2}},
        {{1, 0, 1}, {}},
        {{1, 0, 0}, {}},
        {{-6, 11, -6, 1}, {3, 2, 1}},
        {{-1, 3, -3, 1}, {1}},
        {{0, 0, 0, 1}, {0}},
        {{2, -3, 1, 1e-7}, {2, 1}},
        {{-8, 0, 0, 1}, {2}},
        {{-6, 11, -6, 1, 0}, {3, 2, 1}},
    };
    for (const Case& k : cases) {
        double s[4];
        SCOPED_TRACE(k.c.size());
        int n = k.c.size() == 3   ? v2::v2_find_quadratic_roots(k.c.data(), s)
                : k.c.size() == 4 ? v2::v2_find_cubic_roots(k.c.data(), s)
                                  : v2::v2_find_quartic_roots(k.c.data(), s);
        ExpectRoots(n, s, k.roots);
    }
    // (x - 1)(x - 2)(x - 3)(x - 4): every root found once, in some order.
    double quartic[5] = {24, -50, 35, -10, 1}, s[4];
    ASSERT_EQ(v2::v2_find_quartic_roots(quartic, s), 4);
    // Order is not fixed for four distinct roots, so they are sorted first.
    std::sort(s, s + 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s[i], i + 1, 1e-6);
    // x (x - 1) (x - 2) (x + 3): no cubic term and no constant, so the
    // depressed quartic has r = 0 and the root 0 comes last.
    double zeroR[5] = {0, 6, -7, 0, 1};
    ExpectRoots(v2::v2_find_quartic_roots(zeroR, s), s, {2, 1, -3, 0});
    // A negative input gives the negative real cube root.
    EXPECT_NEAR(v2::v2_cbrt(-27), -3, 1e-14);
    EXPECT_EQ(v2::v2_cbrt(0), 0);
    EXPECT_NEAR(v2::v2_cbrt(8), 2, 1e-15);
}

TEST(V2Roots, NonFiniteCoefficientsGiveNoRoots)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    double s[4];
    for (double bad : {inf, -inf, nan}) {
        // Each position in turn gets the bad value. The quadratic reads only three coefficients
        // and the cubic four, hence the guards.
        for (int i = 0; i < 5; ++i) {
            double c[5] = {-6, 11, -6, 1, 1};
            c[i] = bad;
            if (i < 3) {
                EXPECT_EQ(v2::v2_find_quadratic_roots(c, s), 0);
            }
            if (i < 4) {
                EXPECT_EQ(v2::v2_find_cubic_roots(c, s), 0);
            }
            EXPECT_EQ(v2::v2_find_quartic_roots(c, s), 0);
        }
    }
    // Finite coefficients whose quotients overflow give no infinite root.
    double huge[4] = {1e300, 1e300, 1e300, 1e-300};
    // The leading coefficient of 1e-300 makes quotients near 1e600, beyond double range.
    int n = v2::v2_find_cubic_roots(huge, s);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(std::isfinite(s[i]));
}

}  // namespace
