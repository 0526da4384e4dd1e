/*
 * Implements the orders and members the sweep graph rests on: point order of nodes, clockwise
 * order of edges round a node, and clusters that own the edges starting at a node. It also holds
 * the twin-aware setters, queries on walks and the fill toggling of ColorQueue. An edge records
 * its iterator in its cluster when added, and GetNextCW and GetNextCCW use it to find neighbours
 * with wrap-round. Fills, shape id and visited flag written through a SweepEdge setter also reach
 * its twin, fills with their sides exchanged; the cluster, walk and sequence setters all go
 * through these.
 */
#include "KMCommon/libv2/v2Sweep.h"

#include <iterator>

namespace v2 {

namespace {

// Walks and sequences mark every member together with its twin.
template <class Edges>
void SetVisitedOfAll(const Edges& edges, bool visited)
{
    for (SweepEdge* e : edges)
        e->SetVisistedFlag(visited);
}

template <class Edges>
void SetSIdOfAll(const Edges& edges, int sid)
{
    for (SweepEdge* e : edges)
        e->SetSId(sid);
}

}  // namespace

bool SweepNodeBefore::operator()(const SweepNode* a, const SweepNode* b) const { return a->m_pt < b->m_pt; }

// The mixed forms let the transparent comparator look nodes up by a bare point.
bool SweepNodeBefore::operator()(const SweepNode* a, const PointT<int>& q) const { return a->m_pt < q; }

bool SweepNodeBefore::operator()(const PointT<int>& p, const SweepNode* b) const { return p < b->m_pt; }

// Traced by direction, with y growing downward: (1,0) to the right comes first, then downward
// edges from right-down to left-down, then (-1,0), then upward edges from up-left to up-right.
// Both (1,1) and (0,1) point down, and 1*1 > 0*1 puts (1,1) first. Two edges of the same direction
// compare equal, and the multiset keeps both.
bool SweepEdgeCW::operator()(const SweepEdge* a, const SweepEdge* b) const
{
    long long dxa = a->GetDX(), dya = a->GetDY(), dxb = b->GetDX(), dyb = b->GetDY();
    if (dya == 0) {
        if (dyb < 0)
            return true;
        if (dyb == 0)
            return dxa > dxb;
        return dxa > 0;
    }
    if (dya > 0) {
        if (dyb == 0)
            return dxb < 0;
        if (dyb < 0)
            return true;
        return dxa * dyb > dxb * dya;
    }
    if (dyb >= 0)
        return false;
    return dxa * dyb > dxb * dya;
}

bool SweepEdgeBefore::operator()(const SweepEdge* a, const SweepEdge* b) const
{
    if (a->m_start->m_pt < b->m_start->m_pt)
        return true;
    if (b->m_start->m_pt < a->m_start->m_pt)
        return false;
    return !SweepEdgeCW()(a, b);
}

SweepCluster::~SweepCluster()
{
    for (SweepEdge* e : *this)
        delete e;
}

void SweepCluster::Add(SweepEdge* e)
{
    // The stored iterator stays valid while the edge is in the multiset and gives constant-time
    // neighbours. Until Add runs, m_inCluster stays false and the neighbour lookups return null.
    e->m_pos = insert(e);
    e->m_inCluster = true;
}

void SweepCluster::SetSId(int sid)
{
    // Skipping the non-reversed member avoids setting a pair twice, since the setter forwards to
    // the twin.
    for (SweepEdge* e : *this)
        if (e->m_reversed)
            e->SetSId(sid);
}

void SweepCluster::SetVisistedFlag(bool visited)
{
    for (SweepEdge* e : *this)
        if (e->m_reversed)
            e->SetVisistedFlag(visited);
}

bool SweepNode::ThroughOtherEdge(const Edge* edge) const
{
    Bezier2 curve = edge->ToBezier2();
    for (const SweepEdge* s : m_cluster)
        if (s->m_source && s->m_source != edge && s->m_source->ToBezier2() != curve)
            return true;
    return false;
}

SweepEdge::SweepEdge(SweepNode* start, SweepNode* end, Edge* source, bool reversed)
    : m_start(start), m_end(end), m_source(source), m_reversed(reversed), m_sid(source->GetSId())
{
    // When reversed, the source's fills are exchanged so fill 1 stays on this edge's (dy, -dx)
    // side: source fills (3, 5) give m_f = {5, 3}.
    m_f[0] = source->GetF(reversed ? 1 : 0);
    m_f[1] = source->GetF(reversed ? 0 : 1);
}

SweepEdge* SweepEdge::CreatePair() const
{
    // The pair runs from end to start and is in no cluster yet, so its neighbour lookups return
    // null until it is added.
    auto* pair = new SweepEdge(m_end, m_start);
    pair->m_source = m_source;
    pair->m_reversed = !m_reversed;
    pair->m_sid = m_sid;
    pair->m_visited = m_visited;
    pair->m_f[0] = m_f[1];
    pair->m_f[1] = m_f[0];
    return pair;
}

SweepEdge* SweepEdge::GetNextCW() const
{
    const SweepCluster& c = m_start->m_cluster;
    if (!m_inCluster || c.empty())
        return nullptr;
    auto it = std::next(m_pos);
    // Past the last edge the search wraps to the first, so an edge alone in its cluster is its own
    // neighbour.
    return it == c.end() ? *c.begin() : *it;
}

SweepEdge* SweepEdge::GetNextCCW() const
{
    const SweepCluster& c = m_start->m_cluster;
    if (!m_inCluster || c.empty())
        return nullptr;
    // From the first edge the search wraps to the last.
    auto it = m_pos == c.begin() ? c.end() : m_pos;
    return *std::prev(it);
}

int SweepEdge::GetLineStyleOrZero() const
{
    // Also 0 when the source edge is not in a path.
    return m_source && m_source->GetPath() ? m_source->GetLineStyle() : 0;
}

SweepEdge* SweepEdge::GetHead()
{
    SweepEdge* h = this;
    // Follows m_colinearPrev to the group's first edge.
    while (h->m_colinearPrev)
        h = h->m_colinearPrev;
    return h;
}

void SweepEdge::RecordIntersection(const PointT<int>& p)
{
    if (p != A() && p != B())
        m_splits.insert(p);
}

void SweepEdge::SetF(int i, int id)
{
    // The twin runs the other way, so its opposite index holds the same side: SetF(1, 7) sets
    // m_f[1] here and m_f[0] on the twin.
    m_f[i & 1] = id;
    if (m_twin)
        m_twin->m_f[(i & 1) ^ 1] = id;
}

void SweepEdge::SetSId(int sid)
{
    m_sid = sid;
    if (m_twin)
        m_twin->m_sid = sid;
}

void SweepEdge::SetVisistedFlag(bool visited)
{
    m_visited = visited;
    if (m_twin)
        m_twin->m_visited = visited;
}

bool SweepLoop::PtInLoop(const PointT<int>& p) const
{
    bool inside = false;
    for (const SweepEdge* e : *this) {
        // Horizontal edges never cross a row, and the half-open y ranges below count a vertex
        // shared by two edges only once.
        if (e->IsHorz())
            continue;
        const PointT<int>& s = e->m_start->m_pt;
        const PointT<int>& t = e->m_end->m_pt;
        Int128 dx = Int128(t.x) - s.x, dy = Int128(t.y) - s.y;
        // c is dy times (the edge's x at p.y minus p.x), computed in 128 bits so no product
        // overflows; its sign tells on which side of p the edge meets the row. For an edge down
        // from (0,0) to (0,10) with p = (5,5), c = -5 * 10 = -50 < 0, so the edge is left of p and
        // inside toggles. A point on the edge gives c = 0 and is not counted.
        Int128 c = (Int128(s.x) - p.x) * dy + dx * (Int128(p.y) - s.y);
        if (dy > 0 ? (s.y <= p.y && p.y < t.y && c < 0) : (t.y <= p.y && p.y < s.y && c > 0))
            inside = !inside;
    }
    return inside;
}

std::pair<SweepNode*, SweepNode*> SweepLoop::GetRange() const
{
    SweepNode* first = nullptr;
    SweepNode* last = nullptr;
    for (const SweepEdge* e : *this) {
        // Both ends of every edge are compared, so a single edge yields its two ends.
        for (SweepNode* n : {e->m_start, e->m_end}) {
            if (!first || n->m_pt < first->m_pt)
                first = n;
            if (!last || last->m_pt < n->m_pt)
                last = n;
        }
    }
    return {first, last};
}

void SweepLoop::ToLoop(std::vector<Edge*>& edges) const
{
    for (const SweepEdge* e : *this)
        if (edges.empty() || edges.back() != e->m_source)
            edges.push_back(e->m_source);
    if (edges.size() > 1 && edges.back() == edges.front())
        edges.pop_back();
}

void SweepLoop::SetVisistedFlag(bool visited) { SetVisitedOfAll(*this, visited); }

void SweepLoop::SetSId(int sid) { SetSIdOfAll(*this, sid); }

void SweepSequence::SetVisistedFlag(bool visited) { SetVisitedOfAll(*this, visited); }

void SweepSequence::SetSId(int sid) { SetSIdOfAll(*this, sid); }

void ColorQueue::Reset()
{
    m_ids.clear();
    m_previous = m_current = 0;
}

void ColorQueue::Push(int a, int b)
{
    // GetRight then reports the fill from before this push.
    m_previous = m_current;
    // Each id already present is removed and each absent one is added, and the current fill is the
    // largest id left, 0 when none remain. From empty, Push(3, 0) leaves {0, 3} and fill 3;
    // Push(5, 3) then leaves {0, 5}, fill 5 and previous 3.
    for (int id : {b, a}) {
        auto found = m_ids.find(id);
        if (found != m_ids.end())
            m_ids.erase(found);
        else
            m_ids.insert(id);
    }
    m_current = m_ids.empty() ? 0 : *m_ids.rbegin();
}

// Reads the fills of the source edge, not the possibly exchanged ones of this piece, so e must
// have a source.
void ColorQueue::Push(const SweepEdge* e) { Push(e->m_source->GetF(1), e->m_source->GetF(0)); }

}  // namespace v2
