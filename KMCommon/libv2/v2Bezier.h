// Quadratic curves with their geometric queries, and cubic curves, which
// exist only to be turned into quadratic pieces.
#pragma once

#include <vector>

#include "KMCommon/libv2/v2Segment.h"

namespace v2 {

// P(t) = A t^2 + B t + C with A = P0 - 2 P1 + P2, B = 2 (P1 - P0), C = P0.
class Bezier2 {
public:
    Bezier2() = default;
    Bezier2(const PointT<int>& p0, const PointT<int>& p1, const PointT<int>& p2) : P0(p0), P1(p1), P2(p2) {}
    explicit Bezier2(const PointT<int>* pts) : P0(pts[0]), P1(pts[1]), P2(pts[2]) {}

    bool IsZero() const { return P0 == P2 && P0 == P1; }
    // Equal also when q is this curve reversed.
    bool operator==(const Bezier2& q) const;
    bool operator!=(const Bezier2& q) const { return !(*this == q); }

    // The whole curve, extremes included. The extremum's parameter is taken
    // in 16.16 fixed point, so on curves wider than 2^17 twips an extreme may
    // fall short by up to |2 (P1 - P0)| / 2^17 twips.
    Rect GetBoundsRect() const;
    // The control point lies within the squared distance of the chord's line.
    bool IsLinear(double tol2) const;
    bool Intersect(const Rect& r) const;
    // Parameter of the curve point nearest to p.
    double FindNearest(const PointT<int>& p) const;
    double GetCoefficient(const PointT<int>& p) const { return FindNearest(p); }
    PointT<int> GetPoint(double t) const;
    // Control points of the two halves split at t: (P0, out[0], GetPoint(t))
    // and (GetPoint(t), out[1], P2).
    void Divide(double t, PointT<int>* out) const;
    void Divide(const PointT<int>& p, PointT<int>* out) const { Divide(FindNearest(p), out); }
    bool PtOnIt(const PointT<int>& p, double tol2) const;
    // Control point that makes the curve pass through p at t; the current
    // one at either end, where the ends are fixed and no control point can.
    PointT<int> Reline(double t, const PointT<int>& p) const;
    // Up to two crossing points with s (s.A not after s.B in point order),
    // in curve order.
    int Intersection(const Segment& s, PointT<int>* out) const;

    // Appends a polyline from P0 to P2 whose chords stay within the squared
    // tolerance; nothing for a curve that is a point. A piece is kept when
    // its control point lies near its chord's line and projects onto the
    // chord, so a piece folding back past an end is halved further. A
    // tolerance of 0 or less counts as 1, and halving stops after a fixed
    // depth.
    template <class Container>
    void Linearize(Container& pts, double tol2) const
    {
        std::vector<PointT<int>> out;
        LinearizeInto(out, tol2);
        for (const PointT<int>& p : out)
            pts.push_back(p);
    }
    template <class Container>
    void Linearize(Container& pts) const
    {
        Linearize(pts, v2LinearizeError2);
    }

    PointT<int> P0, P1, P2;

private:
    void LinearizeInto(std::vector<PointT<int>>& out, double tol2) const;
};

class Bezier3 {
public:
    Bezier3() = default;
    Bezier3(const PointT<int>& p0, const PointT<int>& p1, const PointT<int>& p2, const PointT<int>& p3)
        : P0(p0), P1(p1), P2(p2), P3(p3)
    {
    }
    explicit Bezier3(const PointT<int>* pts) : P0(pts[0]), P1(pts[1]), P2(pts[2]), P3(pts[3]) {}

    // Appends quadratic pieces, in curve order, whose midpoints lie within
    // the squared tolerance of the cubic's; nothing when all four points
    // coincide. A tolerance of 0 or less counts as 1, and halving stops after
    // a fixed depth.
    template <class Container>
    void ToBezierII(Container& out, int tol2) const
    {
        std::vector<Bezier2> pieces;
        ToBezierIIInto(pieces, tol2);
        for (const Bezier2& b : pieces)
            out.push_back(b);
    }

    PointT<int> P0, P1, P2, P3;

private:
    void ToBezierIIInto(std::vector<Bezier2>& out, int tol2) const;
};

}  // namespace v2
