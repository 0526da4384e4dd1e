/*
 * Exact predicates and measures for a segment on integer points. Every product of coordinate
 * differences is formed in Int128, so side tests, projections and line crossings are exact over
 * the whole int range. Cross is the shared kernel: its sign gives PtOnSide, which PointsOnSide,
 * Intersectant and the rectangle test build on, and its square over the squared length gives
 * Distance2. Only the values returned as double are rounded.
 */
#include "KMCommon/libv2/v2Segment.h"

#include <climits>
#include <cmath>

namespace v2 {

namespace {

// |v| as a long double, for the few values beyond 128-bit squares.
long double Wide(Int128 v) { return (long double)v; }

}  // namespace

Int128 Segment::Cross(const PointT<int>& p) const
{
    Int128 dx = Int128(m_b.x) - m_a.x, dy = Int128(m_b.y) - m_a.y;
    // Differences reach 2^32, so each product needs more than 64 bits. For example, (0,0)-(10,0)
    // with p (5,-3) gives (0-5)·0 + (-3-0)·10 = -30.
    return (Int128(m_a.x) - p.x) * dy + (Int128(p.y) - m_a.y) * dx;
}

int Segment::PtOnSide(const PointT<int>& p) const
{
    Int128 v = Cross(p);
    return v > 0 ? 0 : (v < 0 ? 1 : 2);
}

int Segment::PointsOnSide(const std::vector<PointT<int>>& pts) const
{
    if (pts.empty())
        return 3;
    // Side 2 means no off-line point has been seen yet. The first such point fixes the side, and a
    // later point on the other side ends with 3.
    int side = 2;
    for (const PointT<int>& p : pts) {
        int s = PtOnSide(p);
        if (s == 2)
            continue;
        if (side == 2)
            side = s;
        else if (s != side)
            return 3;
    }
    return side;
}

long long Segment::Distance2(const PointT<int>& p) const
{
    if (m_a == m_b)
        return m_a.Distance2(p);
    Int128 d = Cross(p);
    Int128 len2 = m_a.Distance2(m_b);
    // Below 2^62 in magnitude, d² is exact in Int128. For (0,0)-(3,1) and p (0,2), Cross is 6, and
    // 36 over the squared length 10 truncates to 3.
    constexpr Int128 kSquareLimit = Int128(1) << 62;
    Int128 q;
    if (d < kSquareLimit && d > -kSquareLimit) {
        q = d * d / len2;
    } else {
        // Out of the exact range: the distance squared is still below the
        // squared distance to A, so the long double quotient is close.
        long double v = Wide(d) * Wide(d) / Wide(len2);
        q = v >= (long double)LLONG_MAX ? Int128(LLONG_MAX) : Int128(v);
    }
    return q > LLONG_MAX ? LLONG_MAX : (long long)q;
}

double Segment::Distance(const PointT<int>& p) const
{
    if (m_a == m_b)
        return m_a.Distance(p);
    double dx = double(m_b.x) - m_a.x, dy = double(m_b.y) - m_a.y;
    // The sign is flipped so that the fill-1 side, where Cross is negative, comes out positive.
    double d = -double(Cross(p));
    return d / std::sqrt(dy * dy + dx * dx);
}

double Segment::FindNearest(const PointT<int>& p) const
{
    if (m_a == m_b)
        return 0;
    Int128 dx = Int128(m_b.x) - m_a.x, dy = Int128(m_b.y) - m_a.y;
    Int128 dot = (Int128(p.x) - m_a.x) * dx + (Int128(p.y) - m_a.y) * dy;
    // This is the dot product over the squared length. For (0,0)-(10,0) and p (15,4), it is
    // 150/100 = 1.5, which lies beyond B.
    return double(dot) / double(Length2());
}

PointT<int> Segment::Divide(double t) const
{
    double dx = double(m_b.x) - m_a.x, dy = double(m_b.y) - m_a.y;
    return {v2_to_int(v2_round(m_a.x + dx * t)), v2_to_int(v2_round(m_a.y + dy * t))};
}

bool Segment::PtOnIt(const PointT<int>& p, double tol2) const
{
    // A point within tolerance of either end counts as on the segment, even past the ends. The
    // later tests cover only the interior.
    if (tol2 > double(m_a.Distance2(p)) || tol2 > double(m_b.Distance2(p)))
        return true;
    if (IsHorz() || IsVert()) {
        // Along the segment's own axis, p must lie within its span.
        int lo = IsHorz() ? m_a.x : m_a.y, hi = IsHorz() ? m_b.x : m_b.y;
        int v = IsHorz() ? p.x : p.y;
        if (lo > hi)
            std::swap(lo, hi);
        if (v < lo || v > hi)
            return false;
        return tol2 > double(Distance2(p));
    }
    Int128 dx = Int128(m_b.x) - m_a.x, dy = Int128(m_b.y) - m_a.y;
    Int128 ux = Int128(p.x) - m_a.x, uy = Int128(p.y) - m_a.y;
    // x offset of p's projection from A, truncated.
    Int128 x = (dx * dx * ux + dx * dy * uy) / (dx * dx + dy * dy);
    // The interior excludes both ends. For (0,0)-(100,100) and p (52,48), x = (10000·52 +
    // 10000·48)/20000 = 50 lies inside, and the squared distance is 160000/20000 = 8.
    bool inside = dx > 0 ? (0 < x && x < dx) : (dx < x && x < 0);
    return inside && tol2 > double(Distance2(p));
}

bool Segment::Intersectant(const Segment& s) const
{
    // The bounds must overlap strictly. Then neither segment may have both ends strictly on one
    // side of the other's line; an end on the line (side 2) counts as contact.
    if (!GetBoundsRect().Intersectant(s.GetBoundsRect()))
        return false;
    int s1 = s.PtOnSide(m_a), s2 = s.PtOnSide(m_b);
    if (s1 == s2 && s1 != 2)
        return false;
    int s3 = PtOnSide(s.m_a), s4 = PtOnSide(s.m_b);
    return !(s3 == s4 && s3 != 2);
}

std::pair<bool, PointT<Fraction>> Segment::Intersect(const Segment& s) const
{
    Int128 dx1 = Int128(m_b.x) - m_a.x, dy1 = Int128(m_b.y) - m_a.y;
    Int128 dx2 = Int128(s.m_b.x) - s.m_a.x, dy2 = Int128(s.m_b.y) - s.m_a.y;
    Int128 det = dy1 * dx2 - dx1 * dy2;
    if (det == 0)
        return {false, PointT<Fraction>()};
    Int128 c1 = Int128(m_b.x) * m_a.y - Int128(m_a.x) * m_b.y;
    Int128 c2 = Int128(s.m_b.x) * s.m_a.y - Int128(s.m_a.x) * s.m_b.y;
    // Both coordinates share det as their denominator. For (0,0)-(2,2) and (0,2)-(2,0), det is 8,
    // c1 is 0 and c2 is 4, so the crossing is (8/8, 8/8).
    return {true, PointT<Fraction>(Fraction(c2 * dx1 - c1 * dx2, det), Fraction(c2 * dy1 - c1 * dy2, det))};
}

bool Segment::Intersect(const Rect& r) const
{
    int o1 = r.Encode(m_a), o2 = r.Encode(m_b);
    // Encode counts right and bottom as outside, so an end lying on those edges does not return
    // here.
    if (o1 == 0 || o2 == 0)
        return true;
    if (o1 & o2)
        return false;
    // Both ends are outside but share no outside zone. The segment meets the rectangle unless all
    // four corners lie strictly on one side; a corner on the line (2) breaks the tie.
    int k1 = PtOnSide({r.left, r.top}), k2 = PtOnSide({r.left, r.bottom});
    int k3 = PtOnSide({r.right, r.top}), k4 = PtOnSide({r.right, r.bottom});
    if (k1 != k2 || k3 != k2)
        return true;
    return k4 != k3;
}

}  // namespace v2
