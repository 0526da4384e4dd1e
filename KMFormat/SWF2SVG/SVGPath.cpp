/*
 * Chains shape segments for one style so that they can be written as SVG path data. An _edge_ is a
 * deque of points from head to tail, and each point after the head carries the segment that ends
 * there. A _path_ keeps its chains under creation sequence numbers starting at 1, so 0 can mean
 * "none". It indexes each chain's end points in four maps: all heads, all tails, open heads and
 * open tails. Every change to a chain must be bracketed by Unindex before and Index after, because
 * those maps are keyed by the old end points. _SVG_ creates a path per style index on first use,
 * and all of them share one join budget.
 */
#include "KMFormat/SWF2SVG/SVGPath.h"

namespace {

bool Same(const _point_& a, int x, int y) { return a.x == x && a.y == y; }
bool Same(const _point_& a, const _point_& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void _edge_::UpdateClosed()
{
    // Once set, closed is never cleared here; a chain whose ends meet stays closed as it grows.
    if (!points.empty() && Same(head(), tail()))
        closed = true;
}

bool _edge_::add_edge(int x1, int y1, int x2, int y2, int cx, int cy, bool curved)
{
    if (points.empty()) {
        // The first segment gives two points: a head with no segment, then the end point carrying
        // the segment.
        points.push_back({x1, y1, 0, 0, false});
        points.push_back({x2, y2, cx, cy, curved});
    } else if (Same(tail(), x1, y1)) {
        points.push_back({x2, y2, cx, cy, curved});
    } else if (Same(head(), x2, y2)) {
        // The old head now ends the segment.
        points.front().ctrl_x = cx;
        points.front().ctrl_y = cy;
        points.front().curved = curved;
        points.push_front({x1, y1, cx, cy, curved});
    } else {
        return false;
    }
    UpdateClosed();
    return true;
}

void _edge_::push_back(const _edge_& b)
{
    if (b.points.empty())
        return;
    // b's first point is the same as this chain's tail, so it is skipped.
    points.insert(points.end(), b.points.begin() + 1, b.points.end());
    UpdateClosed();
}

void _edge_::push_front(const _edge_& b)
{
    if (b.points.empty())
        return;
    // This chain's head holds no segment and equals b's tail, so the head is dropped and b's tail,
    // kept with its own segment, takes its place.
    if (!points.empty())
        points.pop_front();
    points.insert(points.begin(), b.points.begin(), b.points.end());
    UpdateClosed();
}

_path_::_path_(int fill, int line, std::shared_ptr<ChainBudget> budget)
    : fill_id(fill), line_id(line), m_budget(budget ? std::move(budget) : std::make_shared<ChainBudget>())
{
}

void _path_::Index(uint64_t seq, const _edge_& e)
{
    const Point h{e.head().x, e.head().y}, t{e.tail().x, e.tail().y};
    m_heads[h].insert(seq);
    m_tails[t].insert(seq);
    // Closed chains stay in the all-heads and all-tails maps, so add_edge can still attach to
    // them, but connect never joins them.
    if (!e.closed) {
        m_open.insert(seq);
        m_openHeads[h].insert(seq);
        m_openTails[t].insert(seq);
    }
}

void _path_::Unindex(uint64_t seq, const _edge_& e)
{
    // Sets emptied by a removal are erased, so a failed find always means that no chain ends at
    // the point.
    auto drop = [seq](std::map<Point, std::set<uint64_t>>& index, const Point& p) {
        auto it = index.find(p);
        if (it == index.end())
            return;
        it->second.erase(seq);
        if (it->second.empty())
            index.erase(it);
    };
    const Point h{e.head().x, e.head().y}, t{e.tail().x, e.tail().y};
    drop(m_heads, h);
    drop(m_tails, t);
    drop(m_openHeads, h);
    drop(m_openTails, t);
    m_open.erase(seq);
}

uint64_t _path_::FirstAfter(const std::map<Point, std::set<uint64_t>>& index, const Point& p, uint64_t after) const
{
    auto it = index.find(p);
    if (it == index.end())
        return 0;
    // upper_bound gives the smallest sequence strictly above after; with after 0 that is the first
    // chain, since sequences start at 1.
    auto s = it->second.upper_bound(after);
    return s == it->second.end() ? 0 : *s;
}

void _path_::add_edge(int x1, int y1, int x2, int y2, int cx, int cy, bool curved)
{
    // The first chain in creation order whose tail is at the start or whose
    // head is at the end; the tail wins on that chain.
    uint64_t byTail = FirstAfter(m_tails, {x1, y1}, 0);
    uint64_t byHead = FirstAfter(m_heads, {x2, y2}, 0);
    // For example, a tail match on chain 3 and a head match on chain 2 choose chain 2.
    uint64_t seq = byTail && byHead ? std::min(byTail, byHead) : (byTail ? byTail : byHead);
    if (seq) {
        _edge_& e = *m_edges.at(seq);
        Unindex(seq, e);
        e.add_edge(x1, y1, x2, y2, cx, cy, curved);
        Index(seq, e);
        // The grown chain may now meet another open chain, so a join pass follows each attach; a
        // new chain is not joined here.
        connect();
        return;
    }
    auto e = std::make_unique<_edge_>();
    e->add_edge(x1, y1, x2, y2, cx, cy, curved);
    seq = m_nextSeq++;
    Index(seq, *e);
    m_edges.emplace(seq, std::move(e));
}

void _path_::connect()
{
    // With fewer than two open chains there is nothing to join.
    if (m_open.size() < 2)
        return;
    for (auto a = m_open.begin(); a != m_open.end();) {
        // The budget is shared by every path of the group's shape; each chain visited costs one
        // unit and each join another.
        if (m_budget->left <= 0)
            return;
        --m_budget->left;
        const uint64_t seqA = *a;
        _edge_& chainA = *m_edges.at(seqA);
        // Only chains created after A, and after the last one joined, are candidates, which keeps
        // this to a single pass.
        uint64_t pos = seqA;
        for (;;) {
            // The next open chain after the last one looked at whose head is
            // at A's tail or whose tail is at A's head.
            const Point tailA{chainA.tail().x, chainA.tail().y}, headA{chainA.head().x, chainA.head().y};
            uint64_t h = FirstAfter(m_openHeads, tailA, pos);
            uint64_t t = FirstAfter(m_openTails, headA, pos);
            uint64_t seqB = h && t ? std::min(h, t) : (h ? h : t);
            if (!seqB)
                break;
            if (m_budget->left-- <= 0)
                break;
            auto itB = m_edges.find(seqB);
            // B is moved out of the map before it is unindexed; its points are still needed for
            // the join.
            std::unique_ptr<_edge_> chainB = std::move(itB->second);
            m_edges.erase(itB);
            Unindex(seqB, *chainB);
            // A closed A leaves the open index; its scan goes on all the same.
            Unindex(seqA, chainA);
            // If B's head is at A's tail, B is appended; otherwise its tail is at A's head and it
            // is prepended.
            if (Same(chainB->head(), chainA.tail()))
                chainA.push_back(*chainB);
            else
                chainA.push_front(*chainB);
            Index(seqA, chainA);
            pos = seqB;
        }
        // The loop moves on by value rather than by ++a, because joining erases B from m_open and
        // may erase and reinsert A.
        a = m_open.upper_bound(seqA);
    }
}

void _path_::push_chain(std::unique_ptr<_edge_> chain)
{
    // Null and empty chains are ignored; the chain is neither attached nor joined.
    if (!chain || chain->empty())
        return;
    const uint64_t seq = m_nextSeq++;
    Index(seq, *chain);
    m_edges.emplace(seq, std::move(chain));
}

std::vector<const _edge_*> _path_::chains() const
{
    std::vector<const _edge_*> out;
    out.reserve(m_edges.size());
    // The map is ordered by sequence, which is creation order.
    for (const auto& [seq, e] : m_edges)
        out.push_back(e.get());
    return out;
}

_path_* _SVG_::get_path(int fill)
{
    auto& p = fill_paths[fill];
    if (!p)
        p = std::make_unique<_path_>(fill, 0, m_budget);
    return p.get();
}

_path_* _SVG_::get_line(int line)
{
    auto& p = line_paths[line];
    if (!p)
        p = std::make_unique<_path_>(0, line, m_budget);
    return p.get();
}

void _SVG_::add_edge(int fill, int x1, int y1, int x2, int y2, int cx, int cy, bool curved)
{
    // Fill index 0 means no fill, so the segment is dropped.
    if (fill != 0)
        get_path(fill)->add_edge(x1, y1, x2, y2, cx, cy, curved);
}

void _SVG_::add_line_point(int line, int x1, int y1, int x2, int y2, int cx, int cy, bool curved)
{
    if (line != 0)
        get_line(line)->add_edge(x1, y1, x2, y2, cx, cy, curved);
}
