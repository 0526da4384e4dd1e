/*
 * Approximates a run of sampled points with a chain of cubic Bézier pieces, and turns such chains
 * or an ellipse into quadratic pieces. fit_curves thins the samples in place, takes end tangents
 * and hands the range to FitCubic. FitCubic keeps a work list of sub-ranges: each gets
 * chord-length parameters, a least-squares cubic and a squared-error check, then up to four Newton
 * passes, or else a split at the worst sample. NewCubicBezier appends pieces to a malloc-held
 * points array in which neighbouring pieces share an end point, so n cubics use 1 + 3n points and
 * n quadratics 1 + 2n.
 */
#include "KMCommon/Geometry/CurveFit.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kEps = 1e-6;
// Neighbouring samples closer than this in both coordinates are one sample.
constexpr double kThinDistance = 4.0;

Point2Struct Add(Point2Struct a, Point2Struct b) { return {a.x + b.x, a.y + b.y}; }
Point2Struct Sub(Point2Struct a, Point2Struct b) { return {a.x - b.x, a.y - b.y}; }
Point2Struct Mul(Point2Struct a, double k) { return {a.x * k, a.y * k}; }
double Dot(Point2Struct a, Point2Struct b) { return a.x * b.x + a.y * b.y; }
double Length(Point2Struct a) { return std::sqrt(Dot(a, a)); }
double Distance(Point2Struct a, Point2Struct b) { return Length(Sub(a, b)); }

// The vector scaled to the given length; a zero vector stays as it is.
Point2Struct ScaleTo(Point2Struct v, double length)
{
    double len = Length(v);
    return len != 0 ? Mul(v, length / len) : v;
}

Point2Struct Unit(Point2Struct v) { return ScaleTo(v, 1.0); }

bool Close(Point2Struct a, Point2Struct b)
{
    // A test per axis rather than a distance: (0,0) and (3,3) count as close though about 4.2
    // apart.
    return std::fabs(a.x - b.x) < kThinDistance && std::fabs(a.y - b.y) < kThinDistance;
}

// Replaces the array with `n` points from `src` (the old one is freed after
// the copy, so `src` may point into it). False when memory runs out.
bool ReplacePoints(PiecewiseCubicBezierStruct& s, const Point2Struct* src, size_t n, int32_t count)
{
    auto* fresh = static_cast<Point2Struct*>(std::malloc(n * sizeof(Point2Struct)));
    if (!fresh)
        return false;
    std::memcpy(fresh, src, n * sizeof(Point2Struct));
    std::free(s.points);
    s.points = fresh;
    s.count = count;
    return true;
}

// One Newton-Raphson step moving parameter t toward sample p on cubic q.
double NewtonStep(const CubicBezier& q, Point2Struct p, double t)
{
    // q1 and q2 are the control points of the first and second derivative curves, so d1 and d2 are
    // Q'(t) and Q''(t).
    Point2Struct q1[3], q2[2];
    for (int i = 0; i < 3; ++i)
        q1[i] = Mul(Sub(q[i + 1], q[i]), 3.0);
    for (int i = 0; i < 2; ++i)
        q2[i] = Mul(Sub(q1[i + 1], q1[i]), 2.0);
    Point2Struct onCurve = BezierII(3, q.data(), t);
    Point2Struct d1 = BezierII(2, q1, t);
    Point2Struct d2 = BezierII(1, q2, t);
    Point2Struct miss = Sub(onCurve, p);
    double numerator = Dot(miss, d1);
    // Newton's method on (Q(t) - p) · Q'(t) = 0, which holds where t is the nearest curve point;
    // the denominator is that function's derivative. A zero denominator yields a parameter of 0.
    double denominator = Dot(d1, d1) + Dot(miss, d2);
    if (denominator == 0)
        return 0.0;
    return t - numerator / denominator;
}

// Chord-length parameters of points[first..last], 0 to 1.
std::vector<double> ChordLengthParameters(const Point2Struct* points, int first, int last)
{
    std::vector<double> u(size_t(last - first + 1), 0.0);
    for (int i = first + 1; i <= last; ++i)
        u[size_t(i - first)] = u[size_t(i - first - 1)] + Distance(points[i], points[i - 1]);
    double total = u.back();
    for (size_t i = 0; i < u.size(); ++i)
        u[i] = total > 0 ? u[i] / total : double(i) / double(u.size() - 1);
    return u;
}

}  // namespace

Point2Struct BezierII(int degree, const Point2Struct* points, double t)
{
    if (degree < 0 || !points)
        return {};
    // de Casteljau's scheme on a copy: each pass blends neighbours by 1 - t and t, leaving the
    // point in v[0]; degree 0 returns the single control point.
    std::vector<Point2Struct> v(points, points + degree + 1);
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            v[size_t(j)] = Add(Mul(v[size_t(j)], 1.0 - t), Mul(v[size_t(j) + 1], t));
    return v[0];
}

double ComputeMaxError(const Point2Struct* points, int first, int last, const CubicBezier& curve,
                       const double* u, int& split)
{
    // Distances are squared. Only inner samples are checked because the ends are interpolated
    // exactly; with maxDist starting at 0 and >=, each inner sample can take the split, ties going
    // to the later one.
    split = (last - first + 1) / 2;
    double maxDist = 0.0;
    for (int i = first + 1; i < last; ++i) {
        Point2Struct d = Sub(BezierII(3, curve.data(), u[i - first]), points[i]);
        double dist = Dot(d, d);
        // A parameter that ran away counts as the worst fit, never as a good one.
        if (std::isnan(dist))
            dist = std::numeric_limits<double>::infinity();
        if (dist >= maxDist) {
            maxDist = dist;
            split = i;
        }
    }
    return maxDist;
}

CubicBezier GenerateBezier(const Point2Struct* points, int first, int last, const double* u,
                           Point2Struct tHat1, Point2Struct tHat2)
{
    Point2Struct p0 = points[first], p3 = points[last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    // Least squares for the two handle lengths along fixed tangents: a1 and a2 are the unit or
    // zero tangents times the weights 3ts² and 3t²s, and d is the sample minus the part fixed by
    // the end points. The sums form the 2x2 normal equations.
    for (int i = 0; i <= last - first; ++i) {
        double t = u[i], s = 1.0 - t;
        Point2Struct a1 = ScaleTo(tHat1, 3 * t * s * s);
        Point2Struct a2 = ScaleTo(tHat2, 3 * t * t * s);
        c00 += Dot(a1, a1);
        c01 += Dot(a1, a2);
        c11 += Dot(a2, a2);
        Point2Struct d = Sub(Sub(points[first + i], Mul(p0, s * s * s + 3 * t * s * s)),
                             Mul(p3, 3 * t * t * s + t * t * t));
        x0 += Dot(a1, d);
        x1 += Dot(a2, d);
    }

    // Cramer's rule; a near-zero determinant, as a zero tangent gives, or a handle shorter than
    // kEps falls back to handles one third of the chord long.
    double det = c00 * c11 - c01 * c01;
    double alphaL = 0, alphaR = 0;
    bool solved = std::fabs(det) >= kEps;
    if (solved) {
        alphaL = (c11 * x0 - x1 * c01) / det;
        alphaR = (c00 * x1 - c01 * x0) / det;
        solved = alphaL >= kEps && alphaR >= kEps;
    }
    if (!solved)
        alphaL = alphaR = Distance(p0, p3) / 3.0;

    return {p0, Add(p0, ScaleTo(tHat1, alphaL)), Add(p3, ScaleTo(tHat2, alphaR)), p3};
}

void NewCubicBezier(const CubicBezier& curve, PiecewiseCubicBezierStruct& out)
{
    // The bound keeps 1 + 3 * (count + 1) within int32; a bad count or a failed realloc leaves out
    // unchanged.
    if (out.count < 0 || out.count >= (INT32_MAX - 1) / 3)
        return;
    // out.points must be null or come from malloc; the first piece copies all four points, later
    // ones drop their start and take the previous piece's end in its place.
    size_t have = out.count == 0 ? 0 : 1 + 3 * size_t(out.count);
    size_t add = out.count == 0 ? 4 : 3;
    auto* grown = static_cast<Point2Struct*>(std::realloc(out.points, (have + add) * sizeof(Point2Struct)));
    if (!grown)
        return;
    std::memcpy(grown + have, curve.data() + (4 - add), add * sizeof(Point2Struct));
    out.points = grown;
    out.count += 1;
}

int FitCubic(const Point2Struct* points, int first, int last, Point2Struct tHat1, Point2Struct tHat2,
             PiecewiseCubicBezierStruct& out, double error)
{
    // Ranges still to fit; the left part of a split is fitted before the
    // right, so pieces come out in path order. A work list instead of
    // recursion: a long run of samples would otherwise nest once per sample.
    struct Range {
        int first, last;
        Point2Struct tHat1, tHat2;
    };
    std::vector<Range> work{{first, last, tHat1, tHat2}};
    int pieces = 0;
    while (!work.empty()) {
        Range r = work.back();
        work.pop_back();
        if (r.last <= r.first)
            continue;

        // Two samples get a cubic along the tangents with handles one third of the chord, the same
        // shape GenerateBezier falls back to.
        if (r.last - r.first == 1) {
            double third = Distance(points[r.first], points[r.last]) / 3.0;
            CubicBezier line{points[r.first], Add(points[r.first], ScaleTo(r.tHat1, third)),
                             Add(points[r.last], ScaleTo(r.tHat2, third)), points[r.last]};
            NewCubicBezier(line, out);
            ++pieces;
            continue;
        }

        std::vector<double> u = ChordLengthParameters(points, r.first, r.last);
        CubicBezier curve = GenerateBezier(points, r.first, r.last, u.data(), r.tHat1, r.tHat2);
        int split = 0;
        double maxError = ComputeMaxError(points, r.first, r.last, curve, u.data(), split);
        // `error` is compared with squared distances. Newton passes run only when the squared
        // error is too large yet below error * error, and stop at the first fit.
        bool fitted = maxError < error;
        if (!fitted && maxError < error * error) {
            for (int attempt = 0; attempt < 4 && !fitted; ++attempt) {
                for (int i = r.first; i <= r.last; ++i)
                    u[size_t(i - r.first)] = NewtonStep(curve, points[i], u[size_t(i - r.first)]);
                curve = GenerateBezier(points, r.first, r.last, u.data(), r.tHat1, r.tHat2);
                maxError = ComputeMaxError(points, r.first, r.last, curve, u.data(), split);
                fitted = maxError < error;
            }
        }
        if (fitted) {
            NewCubicBezier(curve, out);
            ++pieces;
            continue;
        }

        // The split must be an inner sample, or a part would not shrink.
        if (split <= r.first || split >= r.last)
            split = r.first + (r.last - r.first) / 2;
        // The tangent at the split runs from the next sample toward the previous one. The left
        // part ends with it and the right part starts with its reverse, so each part's tangents
        // point into that part, like tHat1 and tHat2.
        Point2Struct centre = Unit(Mul(Sub(points[split - 1], points[split + 1]), 0.5));
        work.push_back({split, r.last, Mul(centre, -1.0), r.tHat2});
        work.push_back({r.first, split, r.tHat1, centre});
    }
    return pieces;
}

int fit_curves(Point2Struct* points, int32_t count, double error, PiecewiseCubicBezierStruct& out)
{
    // Cleared first so old pieces are overwritten; the existing array is kept and grown by
    // realloc.
    out.count = 0;
    if (!points || count < 2)
        return 0;

    // Thin the run: a sample too close to the one before it adds nothing.
    if (count > 2) {
        int32_t i = 0;
        // Removes points[i + 1] while it is close to points[i], changing the caller's array; i + 1
        // < count - 1 keeps the last sample out of the loop. For (0,0), (1,1), (10,0) the middle
        // sample goes and two remain.
        while (count >= 3 && i + 1 < count - 1) {
            if (Close(points[i], points[i + 1])) {
                std::memmove(points + i + 1, points + i + 2, size_t(count - i - 2) * sizeof(Point2Struct));
                --count;
            } else {
                ++i;
            }
        }
        // A closing pair that is too close keeps the last sample, so the path still ends where the
        // input ended.
        if (count > 2 && Close(points[count - 1], points[count - 2])) {
            points[count - 2] = points[count - 1];
            --count;
        }
    }

    // Both tangents point into the curve; coincident samples give a zero tangent, which Unit
    // leaves as zero.
    Point2Struct tHat1 = Unit(Sub(points[1], points[0]));
    Point2Struct tHat2 = Unit(Sub(points[count - 2], points[count - 1]));
    return FitCubic(points, 0, count - 1, tHat1, tHat2, out, error);
}

void piecewise_bezier_c_to_q(const PiecewiseCubicBezierStruct& cubic, PiecewiseCubicBezierStruct& quad)
{
    if (cubic.count <= 0 || !cubic.points || cubic.count > (INT32_MAX - 1) / 8) {
        quad.count = 0;
        return;
    }
    const size_t n = size_t(cubic.count);
    std::vector<Point2Struct> q;
    q.reserve(1 + 8 * n);
    q.push_back(cubic.points[0]);
    auto mix = [](double k0, Point2Struct p0, double k1, Point2Struct p1, double k2, Point2Struct p2,
                  double k3, Point2Struct p3, double d) {
        return Point2Struct{(k0 * p0.x + k1 * p1.x + k2 * p2.x + k3 * p3.x) / d,
                            (k0 * p0.y + k1 * p1.y + k2 * p2.y + k3 * p3.y) / d};
    };
    // Each cubic becomes four quadratics ending at t = 1/4, 1/2, 3/4 and 1: the 64ths rows are the
    // cubic at t = 1/4 and 3/4 (weights 27, 27, 9, 1 and mirrored), the 1, 3, 3, 1 row its
    // midpoint, and the rows between are controls.
    for (size_t i = 0; i < n; ++i) {
        const Point2Struct* c = cubic.points + 3 * i;
        Point2Struct p0 = c[0], p1 = c[1], p2 = c[2], p3 = c[3];
        q.push_back(mix(5, p0, 3, p1, 0, p2, 0, p3, 8));
        q.push_back(mix(27, p0, 27, p1, 9, p2, 1, p3, 64));
        q.push_back(mix(7, p0, 15, p1, 9, p2, 1, p3, 32));
        q.push_back(mix(1, p0, 3, p1, 3, p2, 1, p3, 8));
        q.push_back(mix(1, p0, 9, p1, 15, p2, 7, p3, 32));
        q.push_back(mix(1, p0, 9, p1, 27, p2, 27, p3, 64));
        q.push_back(mix(0, p0, 0, p1, 3, p2, 5, p3, 8));
        q.push_back(p3);
    }
    if (!ReplacePoints(quad, q.data(), q.size(), int32_t(4 * n)))
        quad.count = 0;
}

void fit_ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, PiecewiseCubicBezierStruct& out)
{
    struct Step {
        double fx, fy;
    };
    static const Step kSteps[8] = {{-0.1465, 0.1465}, {-0.207, 0}, {-0.1465, -0.1465}, {0, -0.207},
                                   {0.1465, -0.1465}, {0.207, 0},  {0.1465, 0.1465},   {0, 0.207}};
    // s1, s2, s2, s3, s3, ..., s7, s7, s8
    static const int kOrder[14] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};

    // Builds eight quadratic pieces in 17 points: even indices are piece ends, odd ones controls,
    // and point 16 repeats point 0 to close the outline.
    double w = double(right) - double(left);
    double h = double(bottom) - double(top);
    Point2Struct pts[17];
    pts[0] = {left + std::trunc(0.8535 * w), top + std::trunc(0.8535 * h)};
    for (int i = 0; i < 14; ++i) {
        const Step& s = kSteps[kOrder[i]];
        // Each step is a fraction of the width and height, truncated toward zero: with w = 100,
        // step {-0.1465, 0.1465} moves by (-14, 14).
        pts[i + 1] = {pts[i].x + std::trunc(w * s.fx), pts[i].y + std::trunc(h * s.fy)};
    }
    // The last control point repeats step {0, 0.207}, the one used for pts[14].
    pts[15] = {pts[14].x, pts[14].y + std::trunc(0.207 * h)};
    pts[16] = pts[0];
    if (!ReplacePoints(out, pts, 17, 8))
        out.count = 0;
}
