/*
 * Turns integer twip points into double precision, does the geometry there, and truncates results
 * back into the 32-bit range through tTruncateToInt. Curves are put into power form by TermsOf and
 * evaluated by Eval; the nearest-point search builds the cubic derivative of the squared distance
 * and solves it with tCEquationNewtonFindRoot, which brackets roots between the extrema from
 * tCEquationFindExtremum, itself built on tQEquationFindRoot. Splitting and relining a curve at a
 * point go through tQBezierParameter, and polylines grow only through AppendPoints on realloc
 * memory that tPolylineDestroy frees. No state is shared between calls.
 */
#include "KMCommon/Geometry/QBezier.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Threshold for treating a coefficient as zero, a parameter as an end, and two estimates as
// agreeing.
constexpr double kEps = 1e-6;

struct DPoint {
    double x, y;
};

DPoint ToD(const tPoint& p) { return {double(p.x), double(p.y)}; }

double Dot(DPoint u, DPoint v) { return u.x * v.x + u.y * v.y; }

// The curve's polynomial terms in double: B(t) = s + b*t + a*t^2.
struct Terms {
    DPoint s, b, a;
};

// For S (0, 0), C (100, 200), E (200, 0): b = (200, 400), a = (0, -400), and B(0.5) = (100, 100).
Terms TermsOf(const tQBezier& c)
{
    DPoint s = ToD(c.start), k = ToD(c.control), e = ToD(c.end);
    DPoint b{2 * (k.x - s.x), 2 * (k.y - s.y)};
    DPoint a{e.x - s.x - b.x, e.y - s.y - b.y};
    return {s, b, a};
}

DPoint Eval(const Terms& q, double t)
{
    return {q.s.x + q.b.x * t + q.a.x * t * t, q.s.y + q.b.y * t + q.a.y * t * t};
}

// Saturates instead of wrapping, so a shift past either end of int32 sticks at the limit.
int32_t ClampToInt(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Grows the polyline by `n` points from `src`; leaves it unchanged when the
// count would overflow or memory runs out.
void AppendPoints(tPolyline& polyline, const tPoint* src, size_t n)
{
    if (n == 0)
        return;
    // A negative count is treated as empty.
    size_t have = polyline.count > 0 ? size_t(polyline.count) : 0;
    // The new count must still fit in the int32_t field.
    if (n > size_t(INT32_MAX) - have)
        return;
    // realloc keeps the old array when it fails, so the polyline stays intact; points and count
    // change only after success.
    auto* grown = static_cast<tPoint*>(std::realloc(polyline.points, (have + n) * sizeof(tPoint)));
    if (!grown)
        return;
    std::memcpy(grown + have, src, n * sizeof(tPoint));
    polyline.points = grown;
    polyline.count = int32_t(have + n);
}

// The control point lies within one unit of the chord. A control point that
// projects beyond an end (a hairpin) is measured to that end, so the curve's
// overshoot is not flattened away.
bool IsFlat(DPoint s, DPoint c, DPoint e)
{
    DPoint chord{e.x - s.x, e.y - s.y};
    DPoint toC{c.x - s.x, c.y - s.y};
    double chord2 = Dot(chord, chord);
    double along = Dot(chord, toC);
    // The distance to the chord's line is |cross| / |chord|, so it is at most one when cross^2 <=
    // chord^2; chord (10, 0) and control (5, 1) give cross^2 = chord^2 = 100, flat on the
    // boundary.
    if (chord2 > 0 && along >= 0 && along <= chord2) {
        double cross = chord.x * toC.y - chord.y * toC.x;
        double cross2 = cross * cross;
        return chord2 > cross2 || std::fabs(chord2 - cross2) < 0.0001;
    }
    // A zero chord, or a control that projects before the start, is measured to the start; one
    // beyond the end to the end.
    DPoint nearEnd = along < 0 || chord2 <= 0 ? s : e;
    DPoint d{c.x - nearEnd.x, c.y - nearEnd.y};
    double d2 = Dot(d, d);
    return d2 < 1 || std::fabs(d2 - 1) < 0.0001;
}

void ExtremumOf(int32_t s, int32_t c, int32_t e, int32_t& min, int32_t& max)
{
    // Power form of one coordinate: s + b*t + a*t^2.
    double b = 2.0 * (double(c) - double(s));
    double a = double(e) - double(s) - b;
    min = std::min(s, e);
    max = std::max(s, e);
    // A linear coordinate takes its extremes at the ends, already set.
    if (a == 0)
        return;
    // The vertex of the parabola; outside [0, 1] the ends hold the extremes.
    double t = -b / (2 * a);
    if (!(t >= 0 && t <= 1))
        return;
    // At the vertex a*t^2 = -b*t/2, so the value is s + b*t/2; for s = 0, c = 200, e = 0: b = 400,
    // a = -400, t = 0.5, vertex 100.
    int32_t vertex = tTruncateToInt(double(s) + std::ceil(t * b / 2));
    // With a > 0 the parabola opens upward, so the vertex is the minimum.
    if (a > 0)
        min = vertex;
    else
        max = vertex;
}

}  // namespace

// NaN is tested first because every comparison with it is false; the clamps come before the cast
// because converting an out-of-range double to int32_t is undefined.
int32_t tTruncateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    if (v <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(v);
}

// ---- points, lines and polylines ----

double tPointDistance(const tPoint& p, const tPoint& q)
{
    // Differences of 32-bit coordinates need 33 bits, their squares more than
    // 64: work in double.
    double dx = double(p.x) - double(q.x);
    double dy = double(p.y) - double(q.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Cross product of b - a and p - a over the length; a = (0, 0), b = (10, 0), p = (0, 5) gives -5,
// so the sign tells the side.
double tPointDistance(const tPoint& p, const tPoint& a, const tPoint& b)
{
    double len = tPointDistance(a, b);
    if (len == 0)
        return tPointDistance(p, a);
    double bx = double(b.x) - a.x, by = double(b.y) - a.y;
    double px = double(p.x) - a.x, py = double(p.y) - a.y;
    return (by * px - bx * py) / len;
}

// Minimises |B(t) - p|^2 over [0, 1]; the ends are tried first and, by the strict comparisons, t =
// 0 wins a tie.
double tPointDistance(const tPoint& p, const tQBezier& curve, double& t)
{
    Terms q = TermsOf(curve);
    DPoint A = q.a, B = q.b;
    DPoint D{q.s.x - p.x, q.s.y - p.y};
    auto dist2 = [&](double u) {
        DPoint v = Eval(q, u);
        DPoint d{v.x - p.x, v.y - p.y};
        return Dot(d, d);
    };

    double best = Dot(D, D);
    t = 0;
    double atEnd = dist2(1);
    if (atEnd < best) {
        best = atEnd;
        t = 1;
    }

    // Half the derivative of the squared distance: (D + B*t + A*t^2) . (B + 2*A*t) expands to
    // these coefficients from t^3 down.
    tCEquationCoef derivative{2 * Dot(A, A), 3 * Dot(A, B), Dot(B, B) + 2 * Dot(A, D), Dot(B, D)};
    double roots[3];
    // Only roots where the cubic changes sign inside (0, 1) are returned.
    int n = tCEquationNewtonFindRoot(derivative, 0, 1, kEps, roots);
    // Every stationary point is measured: one that is no minimum never beats
    // the true minimum, while a test of the second derivative would drop a
    // flat minimum (a curve folded back on itself has one at its tip).
    for (int i = 0; i < n; ++i) {
        double r = roots[i];
        if (!(r >= 0 && r <= 1))
            continue;
        double d2 = dist2(r);
        if (d2 < best) {
            best = d2;
            t = r;
        }
    }
    return std::sqrt(best);
}

// Rejects first by the line's box widened by the tolerance, in int64_t so the widening cannot
// overflow; then the truncated perpendicular distance must be strictly below tolerance. For (0, 0)
// to (100, 0) with tolerance 5, (50, 4) is on the line and (50, 5) is not.
bool tPointOnLine(const tPoint& p, const tLine& line, int32_t tolerance)
{
    int64_t left = std::min(line.start.x, line.end.x) - int64_t(tolerance);
    int64_t right = std::max(line.start.x, line.end.x) + int64_t(tolerance);
    int64_t top = std::min(line.start.y, line.end.y) - int64_t(tolerance);
    int64_t bottom = std::max(line.start.y, line.end.y) + int64_t(tolerance);
    if (p.x < left || p.x > right || p.y < top || p.y > bottom)
        return false;
    int64_t d = tTruncateToInt(tPointDistance(p, line.start, line.end));
    return std::llabs(d) < int64_t(tolerance);
}

double tPolylineLength(const tPolyline& polyline)
{
    // Fewer than two points, or no array, gives 0.
    if (polyline.count < 2 || !polyline.points)
        return 0;
    double sum = 0;
    for (int32_t i = 1; i < polyline.count; ++i)
        sum += tPointDistance(polyline.points[i - 1], polyline.points[i]);
    return sum;
}

void tPolylineDestroy(tPolyline& polyline)
{
    // Resetting both fields lets the polyline be reused or destroyed again; free of a null pointer
    // does nothing.
    std::free(polyline.points);
    polyline.points = nullptr;
    polyline.count = 0;
}

void tPolylineClone(tPolyline& to, const tPolyline& from)
{
    // Without this guard, destroying to would free the array about to be copied.
    if (&to == &from || to.points == from.points)
        return;
    tPolylineDestroy(to);
    // An empty source leaves to empty; so does a failed append.
    if (from.count <= 0 || !from.points)
        return;
    AppendPoints(to, from.points, size_t(from.count));
}

int tQuadrangleOffset(tQuadrangle& quad, int32_t dx, int32_t dy)
{
    // Each corner is shifted with saturation; the answer is the number of corners, 4.
    for (tPoint& p : quad.points) {
        p.x = ClampToInt(int64_t(p.x) + dx);
        p.y = ClampToInt(int64_t(p.y) + dy);
    }
    return 4;
}

int tQueryLineDirection(const tLine& line)
{
    // Tangents of 22.5 and 67.5 degrees split the slopes into eight sectors.
    constexpr double kTan22 = 0.41421356, kTan67 = 2.41421356;
    int64_t dx = int64_t(line.end.x) - line.start.x;
    int64_t dy = int64_t(line.end.y) - line.start.y;
    // Vertical: down when dy is positive, otherwise up, so a zero-length line answers 2.
    if (dx == 0)
        return dy >= 1 ? 3 : 2;
    // For dx = 10: dy = 3 gives slope 0.3 and direction 0; dy = 10 gives slope 1 and direction 4.
    double s = double(dy) / double(dx);
    if (std::fabs(s) < kTan22)
        return dx > 0 ? 0 : 1;
    if (dx > 0) {
        if (s > 0)
            return s > kTan67 ? 3 : 4;
        return std::fabs(s) > kTan67 ? 2 : 5;
    }
    if (s > 0)
        return s > kTan67 ? 2 : 6;
    return std::fabs(s) > kTan67 ? 3 : 7;
}

float tOneLineAngle(const tPoint& p, const tPoint& q)
{
    double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0)
        return 0;
    // acos yields 0 to pi, the clamp keeps rounding from pushing the cosine past 1, and the sign
    // of dy picks the half.
    float angle = float(std::acos(std::clamp(dx / len, -1.0, 1.0)));
    return dy < 0 ? -angle : angle;
}

float tTwoLineAngle(const tPoint& p0, const tPoint& p1, const tPoint& p2)
{
    // Wrapped by approximate pi and 2pi; angles 3.0 then -3.0 give -6.0, wrapped to about 0.28.
    float turn = tOneLineAngle(p1, p2) - tOneLineAngle(p0, p1);
    if (turn > 3.1416f)
        turn -= 6.2832f;
    else if (turn < -3.1416f)
        turn += 6.2832f;
    return turn;
}

// ---- quadratic curves ----

void tQBezierPoint(const tQBezier& curve, double t, tPoint& p)
{
    DPoint v = Eval(TermsOf(curve), t);
    p = {tTruncateToInt(v.x), tTruncateToInt(v.y)};
}

bool tQBezierParameter(const tQBezier& curve, const tPoint& p, double& t)
{
    Terms q = TermsOf(curve);
    double r1 = 0, r2 = 0;
    // x(t) = p.x is solved first; the y equation is solved only when that has no root, and then
    // overwrites r1 and r2.
    if (tQEquationFindRoot(q.a.x, q.b.x, q.s.x - p.x, r1, r2) == 0 &&
        tQEquationFindRoot(q.a.y, q.b.y, q.s.y - p.y, r1, r2) == 0)
        return false;
    auto inRange = [](double r) { return r >= 0 && r <= 1; };
    // When r1 lies outside [0, 1], r2 is taken even if it too lies outside; the callers below
    // check the range.
    if (!inRange(r1)) {
        t = r2;
    } else if (!inRange(r2)) {
        t = r1;
    } else {
        // With two candidates, the one whose y lands nearer p.y is kept. For the curve above and p
        // = (100, 100), x = 200*t gives the single root 0.5.
        auto missY = [&](double r) { return std::fabs(q.a.y * r * r + q.b.y * r + (q.s.y - p.y)); };
        t = missY(r2) < missY(r1) ? r2 : r1;
    }
    return true;
}

bool tQBezierReline(tQBezier& curve, double t, const tPoint& p)
{
    // Near an end den = 2*t*(1 - t) goes to zero and the control point would blow up.
    if (!std::isfinite(t) || std::fabs(t) < kEps || std::fabs(1 - t) < kEps)
        return false;
    double u = 1 - t;
    double den = 2 * t * u;
    DPoint s = ToD(curve.start), e = ToD(curve.end);
    // Solves u^2*S + 2*t*u*C + t^2*E = p for C; S (0, 0), E (200, 0), t = 0.5, p (100, 100) gives
    // C = (100, 200).
    curve.control.x = tTruncateToInt((p.x - u * u * s.x - t * t * e.x) / den);
    curve.control.y = tTruncateToInt((p.y - u * u * s.y - t * t * e.y) / den);
    return true;
}

bool tQBezierReline(tQBezier& curve, const tPoint& a, const tPoint& p)
{
    double t = 0;
    // Allows a slack of kEps around [0, 1]; the inner call then refuses values near either end.
    if (!tQBezierParameter(curve, a, t) || !(t > -kEps && t < 1 + kEps))
        return false;
    return tQBezierReline(curve, t, p);
}

bool tQBezierSplit(const tQBezier& curve, const tPoint& p, tPoint& c1, tPoint& c2)
{
    double t = 0;
    if (!tQBezierParameter(curve, p, t) || !(t > -kEps && t < 1.000001))
        return false;
    DPoint s = ToD(curve.start), c = ToD(curve.control), e = ToD(curve.end);
    // de Casteljau: c1 lies at t along S to C and c2 at t along C to E; the curve above cut at
    // (100, 100) has t = 0.5 and gives (50, 100) and (150, 100).
    c1 = {tTruncateToInt(s.x + (c.x - s.x) * t), tTruncateToInt(s.y + (c.y - s.y) * t)};
    c2 = {tTruncateToInt(e.x - (e.x - c.x) * (1 - t)), tTruncateToInt(e.y - (e.y - c.y) * (1 - t))};
    return true;
}

bool tQBezierSplit(const tQBezier& curve, const tPoint& p, tQBezier halves[2])
{
    tPoint c1, c2;
    if (!tQBezierSplit(curve, p, c1, c2))
        return false;
    // Both halves meet at p itself rather than at a recomputed point.
    halves[0] = {curve.start, c1, p};
    halves[1] = {p, c2, curve.end};
    return true;
}

void tQBezierToPolyline(const tQBezier& curve, tPolyline& polyline)
{
    struct Piece {
        DPoint s, c, e;
        int depth;
    };
    // Each halving quarters the control point's offset from the chord, so
    // about 20 levels cover the whole 32-bit range; the cap only guards
    // against arithmetic surprises.
    constexpr int kMaxDepth = 64;
    std::vector<tPoint> out;
    // The start is written only into an empty polyline, so a curve appended after another does not
    // repeat their shared point.
    bool wantStart = polyline.count <= 0;
    std::vector<Piece> work{{ToD(curve.start), ToD(curve.control), ToD(curve.end), 0}};
    // Pieces sit on a stack; taking the back one each time walks the curve from start to end.
    while (!work.empty()) {
        Piece k = work.back();
        work.pop_back();
        // At the depth cap a piece is accepted as flat even when the test fails.
        if (k.depth >= kMaxDepth || IsFlat(k.s, k.c, k.e)) {
            if (wantStart) {
                out.push_back({tTruncateToInt(k.s.x), tTruncateToInt(k.s.y)});
                wantStart = false;
            }
            out.push_back({tTruncateToInt(k.e.x), tTruncateToInt(k.e.y)});
            continue;
        }
        // m is B(0.5), and c1 and c2 are the midpoints of the two control legs: the de Casteljau
        // halves.
        DPoint m{(k.s.x + 2 * k.c.x + k.e.x) / 4, (k.s.y + 2 * k.c.y + k.e.y) / 4};
        DPoint c1{(k.s.x + k.c.x) / 2, (k.s.y + k.c.y) / 2};
        DPoint c2{(k.c.x + k.e.x) / 2, (k.c.y + k.e.y) / 2};
        // Second half below the first, so the first comes out first.
        work.push_back({m, c2, k.e, k.depth + 1});
        work.push_back({k.s, c1, m, k.depth + 1});
    }
    // All points go in at once; when the append fails the polyline is left as it was.
    AppendPoints(polyline, out.data(), out.size());
}

void tQBezierExtremumX(const tQBezier& curve, int32_t& min, int32_t& max)
{
    ExtremumOf(curve.start.x, curve.control.x, curve.end.x, min, max);
}

void tQBezierExtremumY(const tQBezier& curve, int32_t& min, int32_t& max)
{
    ExtremumOf(curve.start.y, curve.control.y, curve.end.y, min, max);
}

// Left and top take the minima, right and bottom the maxima.
void tQBezierSurroundBox(const tQBezier& curve, tRect& rect)
{
    tQBezierExtremumX(curve, rect.left, rect.right);
    tQBezierExtremumY(curve, rect.top, rect.bottom);
}

// Ignores its input and returns 0 without writing out.
int tPiecewiseQBezierFix(const tPoint*, int32_t, tPolyline&) { return 0; }

void tPiecewiseQBezierClone(tPolyline&, const tPolyline&) {}

// ---- polynomials ----

double tQEquation(double x, const tQEquationCoef& coef) { return (coef.a * x + coef.b) * x + coef.c; }

// Horner form.
double tCEquation(double x, const tCEquationCoef& coef)
{
    return ((coef.a * x + coef.b) * x + coef.c) * x + coef.d;
}

bool tQEquationExtremum(const tQEquationCoef& coef, double& x)
{
    // A near-zero a is a line with no vertex; x is left unchanged.
    if (std::fabs(coef.a) < kEps)
        return false;
    x = -coef.b / (2 * coef.a);
    return true;
}

bool tQEquationExtremum(const tQEquationCoef& coef, double& x, double& y)
{
    if (!tQEquationExtremum(coef, x))
        return false;
    y = tQEquation(x, coef);
    return true;
}

int tQEquationFindRoot(double a, double b, double c, double& r1, double& r2)
{
    // A near-zero a falls back to the linear root; with b also near zero there is none, even when
    // c is zero.
    if (std::fabs(a) < kEps) {
        if (std::fabs(b) < kEps)
            return 0;
        r1 = r2 = -c / b;
        return 1;
    }
    double d = b * b - 4 * a * c;
    // The negated test also rejects a NaN discriminant.
    if (!(d >= 0))
        return 0;
    double root = std::sqrt(d);
    // r1 takes +sqrt and r2 -sqrt, so r1 > r2 when a > 0; a square root below kEps counts as one
    // double root.
    if (root >= kEps) {
        r1 = (root - b) / (2 * a);
        r2 = (-b - root) / (2 * a);
        return 2;
    }
    r1 = r2 = -b / (2 * a);
    return 1;
}

// Stationary points come from the derivative 3a*x^2 + 2b*x + c; those where the second derivative
// 6a*x + 2b is near zero are dropped. For x^3 the double root 0 has a zero second derivative, so
// the answer is 0.
int tCEquationFindExtremum(const tCEquationCoef& coef, double x[2])
{
    double r[2] = {0, 0};
    int found = tQEquationFindRoot(3 * coef.a, 2 * coef.b, coef.c, r[0], r[1]);
    int n = 0;
    for (int i = 0; i < found; ++i)
        if (std::fabs(6 * coef.a * r[i] + 2 * coef.b) > kEps)
            x[n++] = r[i];
    return n;
}

int tCEquationNewtonFindRoot(const tCEquationCoef& coef, double low, double high, double eps,
                             double roots[3])
{
    // Cuts run low, the interior extrema in ascending order, then high; between two cuts the cubic
    // is monotonic, so each interval holds at most one root.
    double cuts[4] = {low};
    int nCuts = 1;
    double ext[2];
    int nExt = tCEquationFindExtremum(coef, ext);
    if (nExt == 2 && ext[1] < ext[0])
        std::swap(ext[0], ext[1]);
    for (int i = 0; i < nExt; ++i)
        if (ext[i] > low && ext[i] < high)
            cuts[nCuts++] = ext[i];
    cuts[nCuts++] = high;

    int n = 0;
    for (int i = 0; i + 1 < nCuts; ++i) {
        double u = cuts[i], v = cuts[i + 1];
        double fu = tCEquation(u, coef), fv = tCEquation(v, coef);
        // A strict sign change is needed, so a root lying exactly on a cut is not reported.
        if (!(fu * fv < 0))
            continue;
        // Secant steps, kept inside the sign-changing bracket: a step that
        // would leave it halves the bracket instead, so the root found is
        // always the one of this interval.
        double lo = u, flo = fu, hi = v;
        double prev = u, fprev = fu, cur = v, fcur = fv;
        for (int step = 0; step < 200; ++step) {
            if (std::fabs(cur - prev) < kEps)
                break;
            double den = fcur - fprev;
            // Secant step, or bisection when the two values are equal.
            double next = den != 0 ? cur - (cur - prev) * fcur / den : lo + (hi - lo) / 2;
            if (!(next > lo && next < hi))
                next = lo + (hi - lo) / 2;
            double fnext = tCEquation(next, coef);
            double change = std::fabs(next - cur);
            prev = cur;
            fprev = fcur;
            cur = next;
            fcur = fnext;
            if (fnext == 0)
                break;
            // The bracket is kept: the new point replaces the end whose value has the same sign.
            if ((fnext < 0) == (flo < 0)) {
                lo = next;
                flo = fnext;
            } else {
                hi = next;
            }
            if (change <= eps)
                break;
        }
        // The last estimate is kept even if 200 steps pass without meeting eps.
        roots[n++] = cur;
    }
    return n;
}

// Secant iteration; it stops with false when the two values coincide or their difference is not
// finite, and root receives the last estimate either way.
bool tNewtonFindRoot(double x0, double x1, double eps, int maxSteps, tRootFunction f,
                     void* context, double& root)
{
    if (!f)
        return false;
    double prev = x0, cur = x1;
    double fprev = f(prev, context), fcur = f(cur, context);
    bool converged = false;
    for (int step = 0; step < maxSteps; ++step) {
        if (std::fabs(cur - prev) < kEps) {
            converged = true;  // the two estimates agree
            break;
        }
        double den = fcur - fprev;
        if (den == 0 || !std::isfinite(den))
            break;
        double next = cur - (cur - prev) * fcur / den;
        double change = std::fabs(next - cur);
        prev = cur;
        fprev = fcur;
        cur = next;
        fcur = f(cur, context);
        if (change <= eps) {
            converged = true;
            break;
        }
    }
    root = cur;
    return converged && std::isfinite(cur);
}

// A root of f is a fixed point of g(x) = x - f(x). Each round takes two g steps and, unless the
// first step or the denominator is below kEps, replaces them by x - (y - x)^2 / (z - 2y + x); a
// non-finite estimate ends the search with false.
bool tAitkenFindRoot(double x0, double x1, double eps, int maxSteps, tRootFunction f,
                     void* context, double& root)
{
    if (!f)
        return false;
    auto g = [&](double x) { return x - f(x, context); };
    // Starts from whichever of x0 and x1 has the smaller |f|, x0 on a tie.
    double x = std::fabs(f(x1, context)) < std::fabs(f(x0, context)) ? x1 : x0;
    bool converged = false;
    for (int step = 0; step < maxSteps; ++step) {
        double y = g(x), z = g(y);
        double next = z;
        double den = z - 2 * y + x;
        if (std::fabs(y - x) >= kEps && std::fabs(den) >= kEps)
            next = x - (y - x) * (y - x) / den;
        if (!std::isfinite(next))
            break;
        double change = std::fabs(next - x);
        x = next;
        if (change <= eps) {
            converged = true;
            break;
        }
    }
    root = x;
    return converged;
}
