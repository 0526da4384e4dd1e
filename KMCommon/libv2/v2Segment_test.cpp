/*
 * Table-driven tests of the numeric helpers, the point order and arithmetic, the rectangle
 * outcodes, and the segment predicates. These are followed by randomized checks that compare the
 * widened segment arithmetic up to kEdge with 128-bit and long double recomputations. A final run
 * over the full int range asserts a few signs and crossings and otherwise requires only defined
 * behaviour.
 */
#include "KMCommon/libv2/v2Segment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace {

using v2::Int128;
using v2::Rect;
using v2::Segment;
using P = v2::PointT<int>;

constexpr int kEdge = v2::kExactLimit - 1;  // the widest exact coordinate

TEST(V2Numbers, RoundAndCompare)
{
    struct Case {
        double x, rounded;
    } rounds[] = {{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.49, 0}, {-1.5, -2}, {7, 7}};
    for (const Case& c : rounds)
        EXPECT_EQ(v2::v2_round(c.x), c.rounded) << c.x;
    EXPECT_TRUE(std::signbit(v2::v2_round(-0.4)));
    // The tolerance admits a gap of 9e-7 but not one of 1e-6.
    EXPECT_TRUE(v2::v2_equalf(1.0, 1.0000009));
    EXPECT_FALSE(v2::v2_equalf(0.0, 1e-6));
    EXPECT_TRUE(v2::v2_is_zerof(-9e-7));
    // Each squared constant is the square of its partner: 40² = 1600 and 60² = 3600.
    EXPECT_EQ(v2LinearizeError2, 1600.0);
    EXPECT_EQ(v2LinearizeError, 40.0);
    EXPECT_EQ(v2SnapError, 60.0);
    EXPECT_EQ(v2SnapError2, 3600.0);
}

TEST(V2Point, OrderIsYFirst)
{
    // y decides first, so (5, 1) precedes (0, 2) despite its larger x.
    EXPECT_TRUE(P(5, 1) < P(0, 2));
    EXPECT_TRUE(P(0, 2) > P(5, 1));
    EXPECT_TRUE(P(1, 2) < P(2, 2));
    EXPECT_TRUE(P(2, 2) <= P(2, 2));
    EXPECT_TRUE(P(2, 2) >= P(2, 2));
    EXPECT_FALSE(P(2, 2) < P(2, 2));
    EXPECT_EQ(v2::mid_point(P(0, 0), P(-1, -1)), P(0, 0));
    // (3, -3) plus (0, 0) halves to (1, -1), with -1.5 truncated toward zero.
    EXPECT_EQ(v2::mid_point(P(3, -3), P(0, 0)), P(1, -1));
    // Equal extremes come back unchanged because the sum is formed in 64 bits.
    EXPECT_EQ(v2::mid_point(P(INT_MAX, INT_MIN), P(INT_MAX, INT_MIN)), P(INT_MAX, INT_MIN));
    EXPECT_EQ((P(2, 3) + P(1, -1)) * 2, P(6, 4));
}

TEST(V2Rect, EncodeAndIntersect)
{
    Rect r(0, 0, 10, 10);
    struct Case {
        P p;
        int code;
    } cases[] = {{{0, 0}, 0}, {{10, 5}, 2}, {{5, 10}, 8}, {{-1, -1}, 5}, {{10, 10}, 10}, {{9, 9}, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.Encode(c.p), c.code) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.PtInRect(c.p), c.code == 0);
    }
    // Sharing only the edge x = 10 does not count as intersecting.
    EXPECT_FALSE(r.Intersectant(Rect(10, 0, 20, 10)));
    EXPECT_TRUE(r.Intersectant(Rect(9, 9, 20, 10)));
    // Two zero-height rectangles on one line cannot satisfy both strict vertical tests.
    EXPECT_FALSE(Rect(0, 5, 10, 5).Intersectant(Rect(2, 5, 8, 5)));
    EXPECT_EQ(Rect().UnionRect(r), r);
    // Swapped corners are normalized, so this equals r.
    EXPECT_EQ(Rect(10, 10, 0, 0), r);
    Rect grown = r;
    grown.InflateRect(2, 3);
    EXPECT_EQ(grown, Rect(-2, -3, 12, 13));
}

TEST(V2Segment, SidesAndDistances)
{
    Segment s(0, 0, 10, 0);
    // For (5, -3), Cross is (0-5)·0 + (-3-0)·10 = -30, which is negative and so gives side 1.
    EXPECT_EQ(s.PtOnSide({5, -3}), 1);
    EXPECT_EQ(s.PtOnSide({5, 3}), 0);
    // (20, 0) lies beyond B but on the supporting line, hence 2.
    EXPECT_EQ(s.PtOnSide({20, 0}), 2);

    struct SideCase {
        std::vector<P> pts;
        int side;
    } sides[] = {
        {{}, 3},
        {{{1, 0}, {30, 0}}, 2},
        {{{1, 0}, {3, 4}, {5, 0}}, 0},
        {{{1, -2}, {3, 0}}, 1},
        {{{1, -2}, {3, 4}}, 3},
    };
    // Points on the line are neutral. {(1,0),(3,4),(5,0)} takes side 0 from its one off-line
    // point, while mixing (1,-2) with (3,4) gives 3.
    for (const SideCase& c : sides)
        EXPECT_EQ(s.PointsOnSide(c.pts), c.side);

    // Cross for (3, 7) is 70, and 4900 over the squared length 100 gives 49.
    EXPECT_EQ(s.Distance2({3, 7}), 49);
    EXPECT_EQ(Segment(2, 2, 2, 2).Distance2({5, 6}), 25);
    EXPECT_EQ(Segment(0, 0, 3, 1).Distance2({0, 2}), 3);  // 36 / 10, truncated
    // Distance negates Cross: (3, -7) has Cross -70 and so gives +7, while (3, 7) gives -7.
    EXPECT_EQ(s.Distance({3, -7}), 7.0);
    EXPECT_EQ(s.Distance({3, 7}), -7.0);
    // A zero-length segment falls back to the plain, unsigned distance from A: sqrt(9 + 16) = 5.
    EXPECT_EQ(Segment(2, 2, 2, 2).Distance({5, 6}), 5.0);
    EXPECT_EQ(s.FindNearest({15, 4}), 1.5);
    EXPECT_EQ(Segment(4, 4, 4, 4).FindNearest({9, 9}), 0.0);
    // The offsets -0.5 and 0.5 round away from zero to -1 and 1.
    EXPECT_EQ(Segment(0, 0, -2, 2).Divide(0.25), P(-1, 1));
    EXPECT_EQ(s.Length2(), 100);
}

TEST(V2Segment, PointOnSegment)
{
    struct Case {
        Segment s;
        P p;
        double tol2;
        bool on;
    } cases[] = {
        {{0, 0, 100, 0}, {50, 4}, 25, true},
        {{0, 0, 100, 0}, {50, 5}, 25, false},
        {{0, 0, 100, 0}, {103, 0}, 25, true},
        {{0, 0, 100, 0}, {110, 0}, 25, false},
        {{0, 100, 0, 0}, {3, 50}, 25, true},
        {{0, 100, 0, 0}, {0, -6}, 25, false},
        {{0, 0, 100, 100}, {52, 48}, 9, true},
        {{0, 0, 100, 100}, {110, 110}, 9, false},
        {{100, 100, 0, 0}, {52, 48}, 9, true},
        {{100, 100, 0, 0}, {-20, -20}, 9, false},
        // Long diagonals at the edge of the exact range.
        {{-kEdge, -kEdge, kEdge, kEdge}, {0, 0}, 1, true},
        {{-kEdge, -kEdge, kEdge, kEdge}, {1, 0}, 1, true},  // 1/2, truncated to 0
        {{-kEdge, -kEdge, kEdge, kEdge}, {2, 0}, 2, false},
        {{-kEdge, -kEdge, kEdge, kEdge}, {2, 0}, 2.5, true},
        {{-kEdge, kEdge, kEdge, -kEdge}, {kEdge - 6, -kEdge + 6}, 1, true},
        {{-kEdge, kEdge, kEdge, -kEdge}, {kEdge, kEdge}, 1, false},
        {{-kEdge, 0, kEdge, 0}, {kEdge, 2}, 9, true},
        {{kEdge, -kEdge, -kEdge, kEdge - 2}, {0, -1}, 4, true},
    };
    // (50,4) is 16 from the line, below 25, while (50,5) at exactly 25 fails the strict test.
    // (103,0) passes through B's tolerance. On the long diagonal, (1,0) has Cross -2·kEdge, so the
    // squared distance 4·kEdge² over 8·kEdge² truncates to 0. For (2,0) it is exactly 2, failing
    // tol2 2 but passing 2.5.
    for (const Case& c : cases)
        EXPECT_EQ(c.s.PtOnIt(c.p, c.tol2), c.on) << c.p.x << "," << c.p.y;
}

TEST(V2Segment, Crossings)
{
    struct Case {
        Segment a, b;
        bool crosses;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 10, 10, 0}, true},
        {{0, 0, 10, 10}, {5, 5, 20, 0}, true},
        {{0, 0, 4, 4}, {5, 6, 9, 10}, false},
        {{0, 0, 10, 10}, {6, 0, 10, 3}, false},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
    };
    // Touching at the endpoint (5,5) counts as crossing. (6,0)-(10,3) overlaps the bounds but lies
    // wholly on one side of the diagonal. The collinear overlap has all four ends on side 2 and
    // counts too.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersectant(c.b), c.crosses);
        EXPECT_EQ(c.b.Intersectant(c.a), c.crosses);
    }

    // det = 2·2 - 2·(-2) = 8, c1 = 0 and c2 = 4, so both coordinates are 8/8, left unreduced.
    auto [ok, p] = Segment(0, 0, 2, 2).Intersect(Segment(0, 2, 2, 0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.x.Numerator(), Int128(8));
    EXPECT_EQ(p.x.Denominator(), Int128(8));
    EXPECT_EQ(p.y.Numerator(), Int128(8));
    // det = 2·2 - 2·2 = 0, so the result carries default fractions: numerator 0 over denominator
    // 1.
    auto [par, q] = Segment(0, 0, 2, 2).Intersect(Segment(1, 0, 3, 2));
    EXPECT_FALSE(par);
    EXPECT_EQ(q.x.Numerator(), Int128(0));
    EXPECT_EQ(q.y.Denominator(), Int128(1));

    struct RectCase {
        Segment s;
        bool meets;
    } rects[] = {
        {{-5, 5, 5, -5}, true},   // through the corner (0, 0)
        {{-5, 4, 4, -5}, false},  // passes the corner outside
        {{5, 5, 50, 50}, true},   // one end inside
        {{-5, 20, 20, 20}, false},
        {{-5, 5, 20, 5}, true},  // across
        {{-5, -5, 20, -5}, false},
    };
    Rect r(0, 0, 10, 10);
    // (-5,4)-(4,-5) starts in zones 1 and 4, which share no bit. Cross there is 9·(x + y + 1), so
    // every corner has side 0 and the answer is false. (-5,20)-(20,20) has codes 9 and 10, which
    // share 8 and are rejected at once.
    for (const RectCase& c : rects)
        EXPECT_EQ(c.s.Intersect(r), c.meets) << c.s.A().x << "," << c.s.A().y;
}

// Widened arithmetic at the edge of the exact range, checked against
// computations done here in 128-bit integers and long doubles.
TEST(V2Segment, WideCoordinatesAreExact)
{
    // A fixed seed makes every run draw the same cases.
    std::mt19937 rng(55);
    std::uniform_int_distribution<int> coord(-kEdge, kEdge);
    auto point = [&] { return P(coord(rng), coord(rng)); };
    for (int i = 0; i < 2000; ++i) {
        // Every fourth case uses the corners themselves.
        P a = i % 4 ? point() : P(-kEdge, -kEdge), b = i % 4 ? point() : P(kEdge, kEdge - 1);
        P p = i % 4 ? point() : P(kEdge, -kEdge);
        Segment s(a, b);
        Int128 dx = Int128(b.x) - a.x, dy = Int128(b.y) - a.y;
        // This is the reference cross product, built the same way as Segment::Cross.
        Int128 cross = (Int128(a.x) - p.x) * dy + (Int128(p.y) - a.y) * dx;

        long double crossLd = (long double)(a.x - (long double)p.x) * (long double)dy +
                              (long double)(p.y - (long double)a.y) * (long double)dx;
        // The long double recomputation's sign must agree with PtOnSide.
        EXPECT_EQ(s.PtOnSide(p), crossLd > 0 ? 0 : (crossLd < 0 ? 1 : 2));

        Int128 len2 = dx * dx + dy * dy;
        // Length2 must equal the full 128-bit sum of squares, with no saturation at kEdge.
        EXPECT_EQ(Int128(s.Length2()), len2);
        EXPECT_EQ(Int128(a.Distance2(p)), (Int128(a.x) - p.x) * (Int128(a.x) - p.x) +
                                              (Int128(a.y) - p.y) * (Int128(a.y) - p.y));
        if (len2 != 0) {
            Int128 d2 = s.Distance2(p);
            // Truncated quotient: d2 * len2 <= cross^2 < (d2 + 1) * len2.
            EXPECT_LE(d2 * len2, cross * cross);
            EXPECT_GT((d2 + 1) * len2, cross * cross);
            long double dist = -(long double)cross / std::sqrt((long double)len2);
            // The tolerance is relative, with a small absolute floor for distances near zero.
            EXPECT_NEAR(s.Distance(p), double(dist), 1e-6 * std::fabs(double(dist)) + 1e-9);
            long double dot = ((long double)p.x - a.x) * (long double)dx + ((long double)p.y - a.y) * (long double)dy;
            EXPECT_NEAR(s.FindNearest(p), double(dot / (long double)len2), 1e-12 * std::fabs(double(dot / (long double)len2)) + 1e-15);
        }
        // The 64-bit midpoint must match a 128-bit reference that truncates the same way.
        EXPECT_EQ(v2::mid_point(a, b), P(int((Int128(a.x) + b.x) / 2), int((Int128(a.y) + b.y) / 2)));

        // The crossing lies on both lines: checked by cross-multiplying.
        Segment t(p, point());
        auto [ok, x] = s.Intersect(t);
        Int128 det = dy * (Int128(t.B().x) - t.A().x) - dx * (Int128(t.B().y) - t.A().y);
        // A crossing is reported exactly when the reference determinant is nonzero. ASSERT stops
        // this case on a mismatch before x is examined.
        ASSERT_EQ(ok, det != 0);
        if (!ok)
            continue;
        for (const Segment* line : {&s, &t}) {
            Int128 lx = Int128(line->B().x) - line->A().x, ly = Int128(line->B().y) - line->A().y;
            Int128 den = x.x.Denominator();
            // With a shared denominator, the crossing lies on a line when (lx, ly) × (rx, ry) is
            // zero, where r is the crossing minus A scaled by den.
            ASSERT_EQ(den, x.y.Denominator());
            Int128 rx = x.x.Numerator() - Int128(line->A().x) * den;
            Int128 ry = x.y.Numerator() - Int128(line->A().y) * den;
            EXPECT_EQ(lx * ry - ly * rx, Int128(0));
        }
    }
}

TEST(V2Segment, WideDiagonals)
{
    // The two main diagonals of the exact square cross at the origin.
    EXPECT_TRUE(Segment(-kEdge, -kEdge, kEdge, kEdge).Intersectant(Segment(-kEdge, kEdge, kEdge, -kEdge)));
    // For (kEdge, -kEdge), Cross is -4·kEdge². Its square 16·kEdge⁴ over the squared length
    // 8·kEdge² gives 2·kEdge².
    EXPECT_EQ(Segment(-kEdge, -kEdge, kEdge, kEdge).Distance2({kEdge, -kEdge}), 2 * (long long)kEdge * kEdge);
}

// Coordinates beyond the exact range give some answer without undefined
// behaviour (the sanitizers watch).
TEST(V2Segment, FullIntRangeStaysDefined)
{
    Segment s(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    P far(INT_MAX, INT_MIN);
    // Cross is (INT_MIN - INT_MAX)·dy with dy positive, which is negative and so gives side 1.
    EXPECT_EQ(s.PtOnSide(far), 1);
    // Here |Cross| exceeds 2^62, so this takes the long double branch.
    EXPECT_GT(s.Distance2(far), 0);
    EXPECT_EQ(P(INT_MIN, INT_MIN).Distance2(P(INT_MAX, INT_MAX)), LLONG_MAX);
    EXPECT_TRUE(s.Intersectant(Segment(INT_MIN, INT_MAX, INT_MAX, INT_MIN)));
    EXPECT_TRUE(s.Intersect(Segment(INT_MIN, INT_MAX, INT_MAX, INT_MIN)).first);
    // Cross for (0, 0) is -2^31·dy + 2^31·dx with dx = dy, which is exactly zero, so the squared
    // distance 0 is below 4.
    EXPECT_TRUE(s.PtOnIt({0, 0}, 4));
    // These two results are not checked; only their evaluation under the sanitizers is exercised.
    s.Divide(1e300);
    s.FindNearest(far);
}

}  // namespace
