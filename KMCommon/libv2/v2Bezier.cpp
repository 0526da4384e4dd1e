#include "KMCommon/libv2/v2Bezier.h"

#include <algorithm>
#include <climits>

#include "KMCommon/Geometry/QBezier.h"
#include "KMCommon/libv2/v2Roots.h"

namespace v2 {

namespace {

// Halving depth after which a piece is taken as it stands. Each level
// quarters a quadratic's control offset from its chord, so 24 levels flatten
// any curve of the exact coordinate range; the cap only bounds truncation
// noise and tolerances no piece can meet.
constexpr int kMaxHalvings = 24;
// Each level divides a cubic's deviation from its quadratic by 8, so 16
// levels are ample; below a squared tolerance of about 10 the truncating
// midpoints keep the measured deviation from reaching 0, and the cap bounds
// the pieces that noise makes to 2^16.
constexpr int kMaxCubicHalvings = 16;

struct AxisBounds {
    int lo, hi;
};

// One axis of the bounds, the extremum's parameter in 16.16 fixed point.
AxisBounds AxisExtent(long long p0, long long p1, long long p2)
{
    long long b = 2 * (p1 - p0);
    long long a = (p2 - p0) - b;
    AxisBounds ends{int(std::min(p0, p2)), int(std::max(p0, p2))};
    if (a == 0)
        return ends;
    long long t = (-((b * 65536) / a)) >> 1;
    if (t > 65536 || t < 0)
        return ends;
    int e = int(p0 + ((b * t) >> 17));
    if (a < 0)
        return {ends.lo, e};
    return {e, ends.hi};
}

// The control point projects onto the chord itself. One beyond an end
// marks a piece that folds back past that end, which its chord would cut
// off however close the control point lies to the chord's line.
bool ControlOverChord(const PointT<int>& s, const PointT<int>& c, const PointT<int>& e)
{
    Int128 dx = Int128(e.x) - s.x, dy = Int128(e.y) - s.y;
    Int128 dot = (Int128(c.x) - s.x) * dx + (Int128(c.y) - s.y) * dy;
    return dot >= 0 && dot <= dx * dx + dy * dy;
}

bool AcceptedRoot(double t) { return v2_equalf(t, 0) || v2_equalf(t, 1) || (t > 0 && t < 1); }

tPoint ToTPoint(const PointT<int>& p) { return {p.x, p.y}; }

}  // namespace

bool Bezier2::operator==(const Bezier2& q) const
{
    return (P0 == q.P0 && P1 == q.P1 && P2 == q.P2) || (P0 == q.P2 && P1 == q.P1 && P2 == q.P0);
}

Rect Bezier2::GetBoundsRect() const
{
    AxisBounds x = AxisExtent(P0.x, P1.x, P2.x);
    AxisBounds y = AxisExtent(P0.y, P1.y, P2.y);
    Rect r;
    r.left = x.lo;
    r.right = x.hi;
    r.top = y.lo;
    r.bottom = y.hi;
    return r;
}

bool Bezier2::IsLinear(double tol2) const { return tol2 > double(Segment(P0, P2).Distance2(P1)); }

bool Bezier2::Intersect(const Rect& r) const
{
    int o0 = r.Encode(P0), o2 = r.Encode(P2), o1 = r.Encode(P1);
    if (o0 & o1 & o2)
        return false;
    if (o0 == 0 || o2 == 0)
        return true;
    std::vector<PointT<int>> pts;
    Linearize(pts);
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (Segment(pts[i], pts[i + 1]).Intersect(r))
            return true;
    return false;
}

double Bezier2::FindNearest(const PointT<int>& p) const
{
    double bx = double(2 * ((long long)P1.x - P0.x)), by = double(2 * ((long long)P1.y - P0.y));
    double ax = double((long long)P2.x - P0.x) - bx, ay = double((long long)P2.y - P0.y) - by;
    double cx = double((long long)P0.x - p.x), cy = double((long long)P0.y - p.y);

    double bestT = 0, best = cx * cx + cy * cy;
    double ex = ax + bx + cx, ey = ay + by + cy;
    double d1 = ex * ex + ey * ey;
    if (best > d1) {
        bestT = 1;
        best = d1;
    }

    // Half the derivative of the squared distance.
    double k[4] = {bx * cx + by * cy, 2 * (ax * cx + ay * cy) + (bx * bx + by * by), 3 * (ax * bx + ay * by),
                   2 * (ax * ax + ay * ay)};
    double roots[3];
    int n = v2_find_cubic_roots(k, roots);
    for (int i = 0; i < n; ++i) {
        double t = roots[i];
        if (!AcceptedRoot(t))
            continue;
        double slope = 3 * k[3] * t * t + 2 * k[2] * t + k[1];
        if (!(slope > 0))
            continue;
        double x = ax * t * t + bx * t + cx, y = ay * t * t + by * t + cy;
        double d = x * x + y * y;
        if (d < best) {
            best = d;
            bestT = t;
        }
    }
    return bestT;
}

PointT<int> Bezier2::GetPoint(double t) const
{
    double ax = double((long long)P0.x - 2 * (long long)P1.x + P2.x);
    double ay = double((long long)P0.y - 2 * (long long)P1.y + P2.y);
    double x = ax * t * t + t * 2 * double((long long)P1.x - P0.x) + P0.x;
    double y = ay * t * t + t * 2 * double((long long)P1.y - P0.y) + P0.y;
    return {v2_to_int(v2_round(x)), v2_to_int(v2_round(y))};
}

void Bezier2::Divide(double t, PointT<int>* out) const
{
    out[0] = {v2_to_int(v2_round(P0.x + (double(P1.x) - P0.x) * t)),
              v2_to_int(v2_round(P0.y + (double(P1.y) - P0.y) * t))};
    out[1] = {v2_to_int(v2_round(P2.x - (double(P2.x) - P1.x) * (1 - t))),
              v2_to_int(v2_round(P2.y - (double(P2.y) - P1.y) * (1 - t)))};
}

bool Bezier2::PtOnIt(const PointT<int>& p, double tol2) const
{
    if (tol2 > double(P0.Distance2(p)) || tol2 > double(P2.Distance2(p)))
        return true;
    double t = FindNearest(p);
    if (!(t > 0 && t < 1))
        return false;
    return tol2 > double(GetPoint(t).Distance2(p));
}

PointT<int> Bezier2::Reline(double t, const PointT<int>& p) const
{
    tQBezier curve{ToTPoint(P0), ToTPoint(P1), ToTPoint(P2)};
    if (!tQBezierReline(curve, t, ToTPoint(p)))
        return P1;
    return {curve.control.x, curve.control.y};
}

int Bezier2::Intersection(const Segment& s, PointT<int>* out) const
{
    double ax = double((long long)P0.x - 2 * (long long)P1.x + P2.x);
    double ay = double((long long)P0.y - 2 * (long long)P1.y + P2.y);
    double bx = 2 * (double(P1.x) - P0.x), by = 2 * (double(P1.y) - P0.y);
    double dx = double(s.B().x) - s.A().x, dy = double(s.B().y) - s.A().y;
    double k[3] = {(double(P0.x) - s.A().x) * dy - (double(P0.y) - s.A().y) * dx, bx * dy - by * dx,
                   ax * dy - ay * dx};
    double roots[2];
    int n = v2_find_quadratic_roots(k, roots);
    if (n == 2 && roots[1] < roots[0])
        std::swap(roots[0], roots[1]);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!AcceptedRoot(roots[i]))
            continue;
        PointT<int> q = GetPoint(roots[i]);
        if (q >= s.A() && q <= s.B())
            out[count++] = q;
    }
    return count;
}

void Bezier2::LinearizeInto(std::vector<PointT<int>>& out, double tol2) const
{
    if (IsZero())
        return;
    if (!(tol2 > 0))
        tol2 = 1;
    struct Piece {
        PointT<int> s, c, e;
        int depth;
    };
    out.push_back(P0);
    std::vector<Piece> stack{{P0, P1, P2, 0}};
    while (!stack.empty()) {
        Piece k = stack.back();
        stack.pop_back();
        if (k.s == k.e)
            continue;
        if (k.depth >= kMaxHalvings ||
            (double(Segment(k.s, k.e).Distance2(k.c)) < tol2 && ControlOverChord(k.s, k.c, k.e))) {
            out.push_back(k.e);
            continue;
        }
        PointT<int> m1 = mid_point(k.s, k.c), m2 = mid_point(k.e, k.c);
        PointT<int> m = mid_point(m1, m2);
        // Second half below the first, so points come out in curve order.
        stack.push_back({m, m2, k.e, k.depth + 1});
        stack.push_back({k.s, m1, m, k.depth + 1});
    }
}

void Bezier3::ToBezierIIInto(std::vector<Bezier2>& out, int tol2) const
{
    if (P0 == P1 && P0 == P2 && P0 == P3)
        return;
    if (tol2 <= 0)
        tol2 = 1;
    struct Piece {
        Bezier3 c;
        int depth;
    };
    std::vector<Piece> stack{{*this, 0}};
    while (!stack.empty()) {
        Piece k = stack.back();
        stack.pop_back();
        const Bezier3& c = k.c;
        // Control point of the quadratic leaving P0 along the start tangent.
        PointT<int> q{v2_to_int(double((3 * (long long)c.P1.x - c.P0.x) / 2)),
                      v2_to_int(double((3 * (long long)c.P1.y - c.P0.y) / 2))};
        PointT<int> m01 = mid_point(c.P0, c.P1), m12 = mid_point(c.P1, c.P2), m23 = mid_point(c.P2, c.P3);
        PointT<int> m012 = mid_point(m01, m12), m123 = mid_point(m12, m23);
        PointT<int> m = mid_point(m012, m123);
        PointT<int> n = mid_point(mid_point(c.P0, q), mid_point(q, c.P3));
        if (k.depth < kMaxCubicHalvings && m.Distance2(n) >= tol2) {
            stack.push_back({Bezier3(m, m123, m23, c.P3), k.depth + 1});
            stack.push_back({Bezier3(c.P0, m01, m012, m), k.depth + 1});
        } else {
            out.push_back(Bezier2(c.P0, q, c.P3));
        }
    }
}

}  // namespace v2
