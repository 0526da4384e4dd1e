// Straight segment between two integer points.
#pragma once

#include <utility>
#include <vector>

#include "KMCommon/libv2/v2Point.h"

namespace v2 {

class Segment {
public:
    Segment() = default;
    Segment(int x1, int y1, int x2, int y2) : m_a(x1, y1), m_b(x2, y2) {}
    Segment(const PointT<int>& a, const PointT<int>& b) : m_a(a), m_b(b) {}

    const PointT<int>& A() const { return m_a; }
    const PointT<int>& B() const { return m_b; }
    void SetEnds(const PointT<int>& a, const PointT<int>& b)
    {
        m_a = a;
        m_b = b;
    }

    int GetDX() const { return int((long long)m_b.x - m_a.x); }
    int GetDY() const { return int((long long)m_b.y - m_a.y); }
    bool IsHorz() const { return m_a.y == m_b.y; }
    bool IsVert() const { return m_a.x == m_b.x; }
    long long Length2() const { return m_a.Distance2(m_b); }
    Rect GetBoundsRect() const { return Rect(m_a, m_b); }

    // 0 on the fill-0 side (-dy, dx), 1 on the fill-1 side (dy, -dx), 2 on
    // the supporting line. Points above a segment running to larger x get 1.
    int PtOnSide(const PointT<int>& p) const;
    // The side shared by all points (points on the line go with either), 2
    // when all lie on the line, 3 for both sides or an empty list.
    int PointsOnSide(const std::vector<PointT<int>>& pts) const;
    // Squared distance to the supporting line, truncated; the distance to A
    // for a zero-length segment.
    long long Distance2(const PointT<int>& p) const;
    // Signed distance to the supporting line, positive on the fill-1 side.
    double Distance(const PointT<int>& p) const;
    // Parameter of p's projection, not clamped; 0 for a zero-length segment.
    double FindNearest(const PointT<int>& p) const;
    // A + t * (B - A), rounded half away from zero.
    PointT<int> Divide(double t) const;
    // p lies within the squared tolerance of the segment (strict).
    bool PtOnIt(const PointT<int>& p, double tol2) const;
    // The segments cross or touch.
    bool Intersectant(const Segment& s) const;
    // Exact crossing of the two supporting lines; false with (0, 0) when
    // they are parallel or either is a point. Fractions are not reduced.
    std::pair<bool, PointT<Fraction>> Intersect(const Segment& s) const;
    // The segment meets the rectangle (a corner on the line counts).
    bool Intersect(const Rect& r) const;

private:
    // Cross product (A - p) x (dx, dy); its sign is the side of p.
    Int128 Cross(const PointT<int>& p) const;

    PointT<int> m_a;
    PointT<int> m_b;
};

}  // namespace v2
