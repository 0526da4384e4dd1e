// The uncross invariant, checked apart from the sweep: every straight piece
// of a shape's sweep graph, cut at its split points, meets every other only
// at shared end points (or coincides with it), and every split point lies
// within one twip of its piece's line. Exact in 128 bits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2Sweep.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace v2test {

inline int Orient(v2::PointT<int> a, v2::PointT<int> b, v2::PointT<int> c)
{
    v2::Int128 v = (v2::Int128(b.x) - a.x) * (v2::Int128(c.y) - a.y) - (v2::Int128(b.y) - a.y) * (v2::Int128(c.x) - a.x);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

inline bool OnSegment(v2::PointT<int> p, v2::PointT<int> a, v2::PointT<int> b)
{
    return Orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

struct Piece {
    v2::PointT<int> a, b;
    int edge;
    int MinX() const { return std::min(a.x, b.x); }
    int MaxX() const { return std::max(a.x, b.x); }
};

// Two pieces meet only at shared end points, or coincide.
inline bool MeetProperly(const Piece& p, const Piece& q)
{
    using P = v2::PointT<int>;
    if (p.MaxX() < q.MinX() || q.MaxX() < p.MinX() || std::max(p.a.y, p.b.y) < std::min(q.a.y, q.b.y) ||
        std::max(q.a.y, q.b.y) < std::min(p.a.y, p.b.y))
        return true;
    if ((p.a == q.a && p.b == q.b) || (p.a == q.b && p.b == q.a))
        return true;
    int o1 = Orient(p.a, p.b, q.a), o2 = Orient(p.a, p.b, q.b);
    int o3 = Orient(q.a, q.b, p.a), o4 = Orient(q.a, q.b, p.b);
    if (o1 && o2 && o3 && o4)
        return o1 == o2 || o3 == o4;
    auto isEnd = [](P x, const Piece& s) { return x == s.a || x == s.b; };
    // No end point of one inside the other.
    for (P x : {q.a, q.b})
        if (OnSegment(x, p.a, p.b) && !isEnd(x, p))
            return false;
    for (P x : {p.a, p.b})
        if (OnSegment(x, q.a, q.b) && !isEnd(x, q))
            return false;
    if (o1 == 0 && o2 == 0) {
        // Colinear with one shared end: apart only when they leave it in
        // opposite directions.
        P shared = isEnd(q.a, p) ? q.a : q.b;
        if (!isEnd(shared, p))
            return true;
        P po = shared == p.a ? p.b : p.a, qo = shared == q.a ? q.b : q.a;
        v2::Int128 dot = (v2::Int128(po.x) - shared.x) * (v2::Int128(qo.x) - shared.x) +
                         (v2::Int128(po.y) - shared.y) * (v2::Int128(qo.y) - shared.y);
        return dot < 0;
    }
    return true;
}

// The pieces of every sweep piece of the shape's edges, cut at the split
// points of its positive member.
inline std::vector<Piece> CutPieces(v2::Shape& shape, const std::string& what)
{
    using P = v2::PointT<int>;
    std::vector<Piece> pieces;
    int index = 0;
    for (v2::Path* path = shape.GetFirstPath(); path; path = path->Next()) {
        for (v2::Edge* e = path->GetFirstEdge(); e; e = e->Next(), ++index) {
            for (const v2::SweepEdge* s = e->m_sweep; s; s = s->m_nextPiece) {
                const v2::SweepEdge* pos = s->IsPositive() ? s : s->m_twin;
                const P a = pos->A(), b = pos->B();
                const v2::Int128 dx = v2::Int128(b.x) - a.x, dy = v2::Int128(b.y) - a.y;
                std::vector<P> pts(pos->m_splits.begin(), pos->m_splits.end());
                for (const P& p : pts) {
                    v2::Int128 cross = dx * (v2::Int128(p.y) - a.y) - dy * (v2::Int128(p.x) - a.x);
                    // Within one twip of the line: cross^2 <= |d|^2.
                    EXPECT_LE(cross * cross, dx * dx + dy * dy)
                        << what << ": edge " << index << " split " << p.x << "," << p.y;
                }
                auto along = [&](const P& p) { return (v2::Int128(p.x) - a.x) * dx + (v2::Int128(p.y) - a.y) * dy; };
                std::stable_sort(pts.begin(), pts.end(), [&](const P& p, const P& q) { return along(p) < along(q); });
                pts.insert(pts.begin(), a);
                pts.push_back(b);
                for (size_t i = 1; i < pts.size(); ++i)
                    if (pts[i] != pts[i - 1])
                        pieces.push_back({pts[i - 1], pts[i], index});
            }
        }
    }
    return pieces;
}

// Checks every pair whose x-ranges overlap; returns the pairs that fail.
inline int CheckUncrossed(v2::Shape& shape, const std::string& what, int report = 5)
{
    std::vector<Piece> pieces = CutPieces(shape, what);
    std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) { return p.MinX() < q.MinX(); });
    int bad = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = i + 1; j < pieces.size() && pieces[j].MinX() <= pieces[i].MaxX(); ++j) {
            if (MeetProperly(pieces[i], pieces[j]))
                continue;
            if (++bad <= report)
                ADD_FAILURE() << what << ": (" << pieces[i].a.x << "," << pieces[i].a.y << ")-(" << pieces[i].b.x
                              << "," << pieces[i].b.y << ") of edge " << pieces[i].edge << " and ("
                              << pieces[j].a.x << "," << pieces[j].a.y << ")-(" << pieces[j].b.x << ","
                              << pieces[j].b.y << ") of edge " << pieces[j].edge;
        }
    }
    EXPECT_EQ(bad, 0) << what;
    return bad;
}

}  // namespace v2test
