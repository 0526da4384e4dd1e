/*
 * Checks the curve-fitting functions against independent arithmetic: fit_curves on short,
 * straight, wavy, zigzag and degenerate runs, the cubic-to-quadratic conversion, the fixed
 * ellipse, and the helpers ComputeMaxError, BezierII, GenerateBezier and NewCubicBezier. Each
 * result lives in a Pieces holder so its C-allocated array is freed. Samples are copied before
 * each fit because fit_curves thins its input in place. CubicAt and ExpectFollows judge a fit
 * without using the library's own evaluation.
 */
#include "KMCommon/Geometry/CurveFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Holds a fitted result and frees it, as the structure's user must.
struct Pieces {
    PiecewiseCubicBezierStruct s;
    // free() of a null pointer does nothing, so a holder whose structure never received an array
    // is released as well.
    ~Pieces() { std::free(s.points); }
};

// The cubic at t from its Bernstein form, independently of the library.
Point2Struct CubicAt(const Point2Struct* p, double t)
{
    double u = 1 - t;
    double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
            b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
}

// y uses i * step without dx, so the shape does not change with the shift; Wave(60, 10, 100) spans
// x from 0 to 590, a sine argument up to 14.75 radians, or over two periods.
std::vector<Point2Struct> Wave(int n, double step, double amplitude, double dx = 0, double dy = 0)
{
    std::vector<Point2Struct> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({dx + i * step, dy + amplitude * std::sin(i * step / 40.0)});
    return pts;
}

// Pieces join at samples of the run, in path order, and every sample lies
// within the error's square root of the fitted path.
void ExpectFollows(const std::vector<Point2Struct>& samples, const PiecewiseCubicBezierStruct& fit,
                   double error)
{
    ASSERT_GE(fit.count, 1);
    const Point2Struct* p = fit.points;
    EXPECT_EQ(p[0].x, samples.front().x);
    EXPECT_EQ(p[0].y, samples.front().y);
    EXPECT_EQ(p[3 * fit.count].x, samples.back().x);
    EXPECT_EQ(p[3 * fit.count].y, samples.back().y);
    // next is not reset between pieces, so each piece's end is searched from where the previous
    // one matched, which holds the ends to sample order.
    size_t next = 0;
    for (int k = 1; k <= fit.count; ++k) {
        const Point2Struct& end = p[3 * k];
        while (next < samples.size() && (samples[next].x != end.x || samples[next].y != end.y))
            ++next;
        ASSERT_LT(next, samples.size()) << "piece " << k << " does not end on a later sample";
    }
    // Each sample is compared with 401 points per piece; error is a squared distance, so error 4
    // allows 2, plus 0.05 for the sampling step.
    for (const Point2Struct& s : samples) {
        double best = 1e300;
        for (int k = 0; k < fit.count; ++k)
            for (int i = 0; i <= 400; ++i) {
                Point2Struct c = CubicAt(p + 3 * k, i / 400.0);
                best = std::fmin(best, std::hypot(c.x - s.x, c.y - s.y));
            }
        EXPECT_LT(best, std::sqrt(error) + 0.05) << s.x << "," << s.y;
    }
}

TEST(CurveFit, CloseSamplesThinToOneCubic)
{
    Point2Struct pts[] = {{0, 0}, {2, 1}, {3, 3}};
    Pieces fit;
    // The expected cubic is the straight chord from (0,0) to (3,3) with its control points at one
    // and two thirds of it.
    ASSERT_EQ(fit_curves(pts, 3, 4.0, fit.s), 1);
    ASSERT_EQ(fit.s.count, 1);
    const Point2Struct want[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(fit.s.points[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(fit.s.points[i].y, want[i].y, 1e-12) << i;
    }
}

TEST(CurveFit, StraightRunIsOnePiece)
{
    std::vector<Point2Struct> pts;
    for (int i = 0; i <= 10; ++i)
        pts.push_back({i * 10.0, i * 5.0});
    std::vector<Point2Struct> samples = pts;
    Pieces fit;
    ASSERT_EQ(fit_curves(pts.data(), int32_t(pts.size()), 4.0, fit.s), 1);
    const Point2Struct* c = fit.s.points;
    // Positive tangent lengths put both control points inside the chord.
    EXPECT_GT(c[1].x, 0);
    EXPECT_LT(c[2].x, 100);
    // The samples lie on y = x / 2, so a control point off that line would bend the piece.
    EXPECT_NEAR(c[1].y, c[1].x / 2, 1e-9);
    EXPECT_NEAR(c[2].y, c[2].x / 2, 1e-9);
    ExpectFollows(samples, fit.s, 4.0);
}

TEST(CurveFit, SplitPiecesMeetAtSamplesInOrder)
{
    struct Case {
        std::vector<Point2Struct> samples;
        double error;
    } cases[] = {
        {Wave(60, 10, 100), 4.0},
        {Wave(60, 10, 100, 1000000, -2000000), 4.0},  // far beyond 32,000 twips
        {Wave(400, 6, 300), 1.0},
    };
    for (Case& k : cases) {
        std::vector<Point2Struct> pts = k.samples;
        Pieces fit;
        int n = fit_curves(pts.data(), int32_t(pts.size()), k.error, fit.s);
        EXPECT_EQ(n, fit.s.count);
        EXPECT_GT(n, 1);
        ExpectFollows(k.samples, fit.s, k.error);
    }
}

TEST(CurveFit, LongZigzagRun)
{
    // Every sample is a corner, so the fit splits down to single spans.
    std::vector<Point2Struct> pts;
    for (int i = 0; i < 1200; ++i)
        pts.push_back({i * 8.0, (i % 2) * 40.0});
    std::vector<Point2Struct> samples = pts;
    Pieces fit;
    int n = fit_curves(pts.data(), int32_t(pts.size()), 1.0, fit.s);
    // With 1200 samples and error 1, at least 400 pieces are required, and the piece ends must
    // advance strictly in x, as the samples do.
    ASSERT_GE(n, 400);
    EXPECT_EQ(fit.s.points[3 * n].x, samples.back().x);
    for (int k = 1; k < n; ++k)
        EXPECT_LT(fit.s.points[3 * (k - 1)].x, fit.s.points[3 * k].x) << k;
}

TEST(CurveFit, DegenerateRuns)
{
    Pieces fit;
    Point2Struct one[] = {{5, 5}};
    EXPECT_EQ(fit_curves(one, 1, 4.0, fit.s), 0);
    EXPECT_EQ(fit.s.count, 0);
    // A null array with a positive count gives no piece either.
    EXPECT_EQ(fit_curves(nullptr, 5, 4.0, fit.s), 0);

    Point2Struct same[] = {{7, 7}, {7, 7}};
    ASSERT_EQ(fit_curves(same, 2, 4.0, fit.s), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fit.s.points[i].x, 7);
        EXPECT_EQ(fit.s.points[i].y, 7);
    }
    // The structure is reused: the count starts over.
    Point2Struct pair[] = {{0, 0}, {30, 0}};
    ASSERT_EQ(fit_curves(pair, 2, 4.0, fit.s), 1);
    EXPECT_EQ(fit.s.points[3].x, 30);
}

TEST(CurveFit, CubicToQuadraticEndsLieOnTheCubic)
{
    const Point2Struct cubics[][4] = {
        {{0, 0}, {30, 90}, {70, 90}, {100, 0}},
        {{-5000, 40000}, {120000, -33000}, {64000, 99000}, {1000, 1}},
    };
    for (const auto& c : cubics) {
        PiecewiseCubicBezierStruct in{1, const_cast<Point2Struct*>(c)};
        Pieces q;
        piecewise_bezier_c_to_q(in, q.s);
        ASSERT_EQ(q.s.count, 4);
        EXPECT_EQ(q.s.points[0].x, c[0].x);
        EXPECT_EQ(q.s.points[0].y, c[0].y);
        for (int k = 1; k <= 4; ++k) {
            Point2Struct want = CubicAt(c, k / 4.0);
            // The tolerance grows with the coordinates; for the first cubic at k = 2 the point is
            // (50, 67.5), so the tolerance is 1e-12 * 118.5.
            double scale = 1e-12 * (1 + std::fabs(want.x) + std::fabs(want.y));
            EXPECT_NEAR(q.s.points[2 * k].x, want.x, scale) << k;
            EXPECT_NEAR(q.s.points[2 * k].y, want.y, scale) << k;
            // The quadratic piece's middle stays near the cubic's.
            const Point2Struct* s = q.s.points + 2 * (k - 1);
            // A quadratic's point at t = 0.5 is (s0 + 2 * s1 + s2) / 4.
            Point2Struct mid{(s[0].x + 2 * s[1].x + s[2].x) / 4, (s[0].y + 2 * s[1].y + s[2].y) / 4};
            Point2Struct on = CubicAt(c, (k - 0.5) / 4.0);
            // Chord plus first control leg sets the scale; for the first cubic that is 100 +
            // 94.87, so the midpoint may stray about 3.9.
            double span = std::hypot(c[3].x - c[0].x, c[3].y - c[0].y) + std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
            EXPECT_LT(std::hypot(mid.x - on.x, mid.y - on.y), 0.02 * span) << k;
        }
    }

    PiecewiseCubicBezierStruct empty;
    Pieces q;
    piecewise_bezier_c_to_q(empty, q.s);
    EXPECT_EQ(q.s.count, 0);
}

TEST(CurveFit, Ellipse)
{
    Pieces e;
    fit_ellipse(0, 0, 100, 100, e.s);
    ASSERT_EQ(e.s.count, 8);
    // The first point lies 0.707 of each half axis from the centre: 50 + 35.35 becomes 85. The
    // 17th point repeats it, closing the ellipse.
    const int want[17][2] = {{85, 85}, {71, 99}, {51, 99}, {31, 99}, {17, 85}, {3, 71},
                             {3, 51},  {3, 31},  {17, 17}, {31, 3},  {51, 3},  {71, 3},
                             {85, 17}, {99, 31}, {99, 51}, {99, 71}, {85, 85}};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(e.s.points[i].x, want[i][0]) << i;
        EXPECT_EQ(e.s.points[i].y, want[i][1]) << i;
    }
    fit_ellipse(100000, -50000, 300000, 50000, e.s);
    // The centre 200000 plus 70700, which is 0.707 of the half width 100000, gives 270700.
    EXPECT_EQ(e.s.points[0].x, 100000 + 170700);
    EXPECT_EQ(e.s.points[16].y, e.s.points[0].y);
}

TEST(CurveFit, MaxErrorPicksTheLaterOfEqualSamples)
{
    const CubicBezier line{{{0, 0}, {10, 0}, {20, 0}, {30, 0}}};
    const Point2Struct pts[] = {{0, 0}, {10, 3}, {20, -3}, {30, 0}};
    const double u[] = {0, 1 / 3.0, 2 / 3.0, 1};
    int split = -1;
    // Both inner samples lie 3 off the line, a squared error of 9 each, and the tie goes to sample
    // 2.
    EXPECT_NEAR(ComputeMaxError(pts, 0, 3, line, u, split), 9, 1e-9);
    EXPECT_EQ(split, 2);
    // No inner sample.
    EXPECT_EQ(ComputeMaxError(pts, 0, 1, line, u, split), 0);
    EXPECT_EQ(split, 1);
}

TEST(CurveFit, BezierPoints)
{
    const Point2Struct c[] = {{0, 0}, {30, 90}, {70, 90}, {100, 0}};
    // Degree 0 returns the first control point whatever t is; degree 1 interpolates linearly, and
    // a quarter of the way to (30, 90) is (7.5, 22.5).
    Point2Struct p = BezierII(0, c, 0.7);
    EXPECT_EQ(p.x, 0);
    p = BezierII(1, c, 0.25);
    EXPECT_DOUBLE_EQ(p.x, 7.5);
    EXPECT_DOUBLE_EQ(p.y, 22.5);
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        p = BezierII(3, c, t);
        Point2Struct want = CubicAt(c, t);
        EXPECT_NEAR(p.x, want.x, 1e-12);
        EXPECT_NEAR(p.y, want.y, 1e-12);
    }
}

TEST(CurveFit, GeneratedCubicFallsBackToAThirdOfTheChord)
{
    // Only the ends: no equations for the tangent lengths.
    const Point2Struct pts[] = {{0, 0}, {0, 30}};
    const double u[] = {0, 1};
    // The chord is 30 long, so each control point lies a third of it, 10, along its tangent: (0,0)
    // + 10 * (1,0) and (0,30) + 10 * (1,0).
    CubicBezier c = GenerateBezier(pts, 0, 1, u, {1, 0}, {1, 0});
    EXPECT_DOUBLE_EQ(c[1].x, 10);
    EXPECT_DOUBLE_EQ(c[1].y, 0);
    EXPECT_DOUBLE_EQ(c[2].x, 10);
    EXPECT_DOUBLE_EQ(c[2].y, 30);

    PiecewiseCubicBezierStruct out;
    // Appending twice to a value-initialised structure shares the end point between the pieces, so
    // the second piece's control points sit at indices 4 and 5 of the 1 + 3 * count layout.
    NewCubicBezier(c, out);
    NewCubicBezier(c, out);
    EXPECT_EQ(out.count, 2);
    EXPECT_DOUBLE_EQ(out.points[4].x, 10);  // second piece's first control point
    std::free(out.points);
}

}  // namespace
