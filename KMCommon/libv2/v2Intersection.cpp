#include "KMCommon/libv2/v2Intersection.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <unordered_map>

#include "KMCommon/libv2/v2Segment.h"
#include "KMCommon/libv2/v2SweepLine.h"

namespace v2 {

namespace {

PointT<int> RoundPoint(const PointT<Fraction>& p) { return PointT<int>(p.x.Round(), p.y.Round()); }

bool StrictlyBetween(const PointT<int>& p, const PointT<int>& a, const PointT<int>& b) { return a < p && p < b; }

// The heads of a status from the right end to the left end.
template <class F>
void ForEachHead(SweepStatus* status, F f)
{
    for (SweepEdge* s = status->m_left; s != status; s = s->m_left)
        f(s);
}

}  // namespace

bool Intersection::SwapEdges() const
{
    SweepEdge* r = GetRightMost();
    SweepEdge* l = GetLeftMost();
    if (!r || !l || !SweepStatus::ReverseRange(r, l))
        return false;
    std::swap(m_right, m_left);
    return true;
}

void Intersection::InsertIntersectionPair(SweepEdge* right, SweepEdge* left) const
{
    // Just above the point the status still has the order before the
    // crossing.
    const int floor = m_point.y.LBound();
    SweepEdgeRight before(floor > INT_MIN ? floor - 1 : floor);
    if (!m_right || before(right, m_right))
        m_right = right;
    if (!m_left || before(m_left, left))
        m_left = left;
}

const Intersection& IntersectionSequence::InsertIntersection(const PointT<Fraction>& point, SweepEdge* right,
                                                             SweepEdge* left)
{
    auto found = find(Intersection(point, nullptr, nullptr));
    if (found != end()) {
        found->InsertIntersectionPair(right, left);
        return *found;
    }
    if (m_pendingOn && point.y.Round() == m_pendingRow)
        m_pending.push_back(RoundPoint(point));
    return *insert(Intersection(point, right, left)).first;
}

void IntersectionSequence::DoIntersect(SweepEdge* right, SweepEdge* left, const PointT<Fraction>& after)
{
    Segment sr(right->A(), right->B()), sl(left->A(), left->B());
    int s1 = sr.PtOnSide(left->A()), s2 = sr.PtOnSide(left->B());
    int s3 = sl.PtOnSide(right->A()), s4 = sl.PtOnSide(right->B());
    if (s1 != 2 && s2 != 2 && s3 != 2 && s4 != 2) {
        if (s1 == s2 || s3 == s4)
            return;
        auto [ok, p] = sr.Intersect(sl);
        if (!ok || !(p > after))
            return;
        if (right->m_source != left->m_source) {
            for (SweepEdge* e : {right, left})
                if (e->IsCurvePiece())
                    e->InsertIntersection(RoundPoint(p));
        }
        InsertIntersection(p, right, left);
        return;
    }
    // Touching or colinear: straight edges meet at nodes, which are hot
    // pixels; a curve piece's end must become a vertex of its curve.
    if (right == left)
        return;
    if (right->IsCurvePiece()) {
        if (s3 == 2 && StrictlyBetween(right->A(), left->A(), left->B()))
            right->InsertIntersection(right->A());
        if (s4 == 2 && StrictlyBetween(right->B(), left->A(), left->B()))
            right->InsertIntersection(right->B());
    }
    if (left->IsCurvePiece()) {
        if (s1 == 2 && StrictlyBetween(left->A(), right->A(), right->B()))
            left->InsertIntersection(left->A());
        if (s2 == 2 && StrictlyBetween(left->B(), right->A(), right->B()))
            left->InsertIntersection(left->B());
    }
}

void HotPixelLine::Insert(const PointT<int>& p)
{
    auto at = std::lower_bound(m_pixels.begin(), m_pixels.end(), p);
    if (at != m_pixels.end() && *at == p)
        return;
    m_pixels.insert(at, p);
}

std::pair<int, int> HotPixelLine::GetPos(int hint, const SweepEdge* e, int h) const
{
    const int n = int(m_pixels.size());
    if (n == 0)
        return {-1, 0};
    int c = std::clamp(hint, 0, n - 1);
    const PointT<int>* end = h > 0 ? (e->B().y == m_row ? &e->B() : nullptr) : (e->A().y == m_row ? &e->A() : nullptr);
    if (end) {
        int x = end->x, i = c;
        if (m_pixels[i].x < x) {
            while (i < n && m_pixels[i].x < x)
                ++i;
            if (i < n && m_pixels[i].x == x)
                return {i, i};
            assert(!"end point on the row is not a hot pixel");
            return {i - 1, i};
        }
        while (i >= 0 && m_pixels[i].x > x)
            --i;
        if (i >= 0 && m_pixels[i].x == x)
            return {i, i};
        assert(!"end point on the row is not a hot pixel");
        return {i, i + 1};
    }
    const PointT<int>& a = e->A();
    const Int128 dx = e->GetDX(), dy = e->GetDY();
    // Signs of X - (p.x - 1/2) and X - (p.x + 1/2), X the edge's abscissa on
    // the band line, for dy > 0.
    auto lt = [&](int i) {
        const PointT<int>& p = m_pixels[i];
        return (2 * (Int128(p.y) - a.y) + h) * dx + (2 * (Int128(a.x) - p.x) + 1) * dy;
    };
    auto rt = [&](int i) {
        const PointT<int>& p = m_pixels[i];
        return (2 * (Int128(p.y) - a.y) + h) * dx + (2 * (Int128(a.x) - p.x) - 1) * dy;
    };
    Int128 l = lt(c);
    if (l == 0)
        return {c, c};
    if (l < 0) {
        for (int i = c - 1; i >= 0; --i) {
            if (rt(i) >= 0)
                return {i, i + 1};
            Int128 li = lt(i);
            if (li > 0)
                return {i, i};
            if (li == 0)
                return {i - 1, i};
        }
        return {-1, 0};
    }
    if (rt(c) <= 0)
        return {c, c};
    for (int i = c + 1; i < n; ++i) {
        if (lt(i) <= 0)
            return {i - 1, i};
        Int128 ri = rt(i);
        if (ri < 0)
            return {i, i};
        if (ri == 0)
            return {i, i + 1};
    }
    return {n - 1, n};
}

std::pair<int, int> HotPixelLine::GetTopPos(int hint, const SweepEdge* e) const { return GetPos(hint, e, 1); }

std::pair<int, int> HotPixelLine::GetBottomPos(int hint, const SweepEdge* e) const { return GetPos(hint, e, -1); }

std::pair<int, int> HotPixelLine::GetStride(int* hint, const SweepEdge* e) const
{
    const int n = int(m_pixels.size());
    const Int128 dx = e->GetDX(), dy = e->GetDY();
    if (n == 0 || dy <= 0)
        return {*hint, *hint};
    // The edge's y inside the band, in half twips: the band of row Y holds
    // the y that round to Y.
    const Int128 y = m_row;
    Int128 lo = 2 * y - 1, hi = 2 * y + 1;
    bool loClosed = y > 0, hiClosed = y < 0;
    if (2 * Int128(e->AY()) > lo) {
        lo = 2 * Int128(e->AY());
        loClosed = true;
    }
    if (2 * Int128(e->B().y) < hi) {
        hi = 2 * Int128(e->B().y);
        hiClosed = true;
    }
    if (lo > hi || (lo == hi && !(loClosed && hiClosed)))
        return {*hint, *hint};
    // The abscissas there, times 2dy.
    auto xAt = [&](Int128 y2) { return 2 * Int128(e->AX()) * dy + (y2 - 2 * Int128(e->AY())) * dx; };
    Int128 xl = xAt(lo), xr = xAt(hi);
    bool xlClosed = loClosed, xrClosed = hiClosed;
    if (dx < 0) {
        std::swap(xl, xr);
        std::swap(xlClosed, xrClosed);
    } else if (dx == 0) {
        xlClosed = xrClosed = true;
    }
    // Pixel px covers the x that round to px.
    auto entirelyLeft = [&](const PointT<int>& p) {
        Int128 upper = (2 * Int128(p.x) + 1) * dy;
        return upper < xl || (upper == xl && !(p.x < 0 && xlClosed));
    };
    auto notEntirelyRight = [&](const PointT<int>& p) {
        Int128 lower = (2 * Int128(p.x) - 1) * dy;
        return lower < xr || (lower == xr && p.x > 0 && xrClosed);
    };
    int first = int(std::partition_point(m_pixels.begin(), m_pixels.end(), entirelyLeft) - m_pixels.begin());
    int last = int(std::partition_point(m_pixels.begin(), m_pixels.end(), notEntirelyRight) - m_pixels.begin());
    *hint = std::clamp(first, 0, n - 1);
    return {first, std::max(first, last)};
}

void HotPixelLine::CrossHorizontals()
{
    if (m_crossed)
        return;
    m_crossed = true;
    if (m_horzs.empty())
        return;
    // Where a head meets the row, rounded.
    auto meet = [&](const SweepEdge* s) {
        Int128 num = Int128(s->AX()) * s->GetDY() + (Int128(m_row) - s->AY()) * s->GetDX();
        return Fraction(num, s->GetDY()).Round();
    };
    for (SweepEdge* h : m_horzs) {
        SweepEdge* s = m_status->FirstHeadNotBefore([&](const SweepEdge* e) { return meet(e) < h->AX(); });
        for (; s && s != m_status; s = s->m_left) {
            const int x = meet(s);
            if (x > h->BX())
                break;
            const PointT<int> at(x, m_row);
            // A crossing with a horizontal edge is a hot pixel like any other.
            Insert(at);
            bool touched = false;
            for (SweepEdge* c = s; c; c = c->m_colinearNext) {
                if (c->AY() == m_row) {
                    if (c->IsCurvePiece() && c->m_source != h->m_source) {
                        c->InsertIntersection(at);
                        touched = true;
                    }
                } else {
                    c->RecordIntersection(at);
                    touched = true;
                }
            }
            if (x == h->AX() || x == h->BX()) {
                if (h->IsCurvePiece() && touched)
                    h->InsertIntersection(at);
            } else {
                h->RecordIntersection(at);
            }
        }
    }
}

void HotPixelLine::Submit()
{
    CrossHorizontals();
    if (!m_pixels.empty()) {
        // Only edges through a hot pixel are snapped. From where each pixel's
        // upper band line meets the status, the walk goes outward while the
        // edges pass some hot pixel: an edge between a pixel and an edge
        // through it that passes none would cross that edge inside the band,
        // and such a crossing is a hot pixel of the row. Each head is taken
        // once.
        std::unordered_map<SweepEdge*, bool> seen;
        int hint = 0;
        // Snaps the group of head s once; whether it passes a hot pixel, and
        // whether it was taken before.
        auto take = [&](SweepEdge* s, bool* before) {
            auto [it, fresh] = seen.emplace(s, false);
            *before = !fresh;
            if (!fresh)
                return it->second;
            bool passes = false;
            // Members of a group share the line but not its extent: one that
            // starts on the row leaves out what the others pass above it.
            for (SweepEdge* c = s; c; c = c->m_colinearNext) {
                auto [first, last] = GetStride(&hint, c);
                passes |= first < last;
                for (int i = first; i < last; ++i)
                    c->RecordIntersection(m_pixels[i]);
            }
            return it->second = passes;
        };
        const Int128 top = 2 * Int128(m_row) + 1;
        // Where e meets the upper band line, times 2dy.
        auto xTop = [&](const SweepEdge* e) {
            return 2 * Int128(e->AX()) * e->GetDY() + (top - 2 * Int128(e->AY())) * e->GetDX();
        };
        for (const PointT<int>& p : m_pixels) {
            SweepEdge* start = m_status->FirstHeadNotBefore(
                [&](const SweepEdge* e) { return xTop(e) < (2 * Int128(p.x) - 1) * e->GetDY(); });
            SweepEdge* right = start ? start->m_right : m_status->m_right;
            // Every head meeting the pixel's upper side, then on while the
            // heads pass some hot pixel and were not walked before.
            for (SweepEdge* s = start; s && s != m_status; s = s->m_left) {
                bool before = false;
                bool passes = take(s, &before);
                bool onTop = xTop(s) <= (2 * Int128(p.x) + 1) * s->GetDY();
                if (!onTop && (!passes || before))
                    break;
            }
            for (SweepEdge* s = right; s && s != m_status; s = s->m_right) {
                bool before = false;
                if (!take(s, &before) || before)
                    break;
            }
        }
        // The horizontal edges by start x, with the largest end x so far, so
        // that an end point finds the ones over it without a walk of all.
        std::vector<SweepEdge*> byStart(m_horzs);
        std::sort(byStart.begin(), byStart.end(), [](SweepEdge* a, SweepEdge* b) { return a->AX() < b->AX(); });
        std::vector<int> reach(byStart.size());
        for (size_t i = 0; i < byStart.size(); ++i)
            reach[i] = i ? std::max(reach[i - 1], byStart[i]->BX()) : byStart[i]->BX();
        for (SweepEdge* e : m_ended) {
            auto [first, last] = GetStride(&hint, e);
            for (int i = first; i < last; ++i)
                e->RecordIntersection(m_pixels[i]);
            const PointT<int>& b = e->B();
            size_t j = std::upper_bound(byStart.begin(), byStart.end(), b.x,
                                        [](int x, SweepEdge* h) { return x < h->AX(); }) -
                       byStart.begin();
            while (j > 0 && reach[j - 1] >= b.x) {
                SweepEdge* h = byStart[--j];
                if (b.x > h->BX())
                    continue;
                bool other = h->m_source != e->m_source;
                if (b.x == h->AX() || b.x == h->BX()) {
                    if (h->IsCurvePiece() && other)
                        h->InsertIntersection(b);
                } else {
                    h->RecordIntersection(b);
                }
                if (e->IsCurvePiece() && other)
                    e->InsertIntersection(b);
            }
        }
        for (SweepEdge* h : m_horzs) {
            auto from = std::upper_bound(m_pixels.begin(), m_pixels.end(), h->A());
            for (auto p = from; p != m_pixels.end() && *p < h->B(); ++p)
                h->RecordIntersection(*p);
        }
    }
    m_pixels.clear();
    m_horzs.clear();
    m_ended.clear();
    m_crossed = false;
}

}  // namespace v2
