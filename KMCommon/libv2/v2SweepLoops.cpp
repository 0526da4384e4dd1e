// The searches of a built sweep tree: closed walks, the edges inside a
// walk, the loops of a planar map and what lies on none, winding and the
// fill at a point.
#include <algorithm>

#include "KMCommon/libv2/v2Loop.h"
#include "KMCommon/libv2/v2SweepLine.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace v2 {

namespace {

// Depth-first search for a closed walk from start back to start's first node. At the end node of
// the walk's last edge, candidates come in the order next gives, starting after that edge's twin,
// and the first unvisited one with start's shape id is followed. A dead end is popped but its edge
// stays visited, so each edge is pushed at most once and the search ends.
template <class Next>
bool FindLoop(SweepEdge* start, SweepLoop& walk, Next next)
{
    walk.clear();
    if (!start)
        return false;
    SweepNode* origin = start->m_start;
    start->SetVisistedFlag(true);
    walk.push_back(start);
    while (!walk.empty()) {
        SweepEdge* t = walk.back()->m_twin;
        SweepEdge* found = nullptr;
        for (SweepEdge* c = next(t); c; c = next(c)) {
            if (c->GetSId() == start->GetSId() && !c->GetVisistedFlag()) {
                found = c;
                break;
            }
            if (c == t)
                break;
        }
        if (!found) {
            walk.pop_back();
            continue;
        }
        found->SetVisistedFlag(true);
        walk.push_back(found);
        if (found->m_end == origin)
            return true;
    }
    return false;
}

// A new initialised loop from a walk, or null when it has no consistent
// inside.
Loop* LoopFromWalk(const SweepLoop& walk, Shape* shape)
{
    auto* loop = new Loop(nullptr);
    walk.ToLoop(*loop);
    loop->SetShape(shape);
    loop->Init();
    if (!loop->GetLoopFlag()) {
        delete loop;
        return nullptr;
    }
    return loop;
}

// Marks only each loop edge's first sweep piece (Edge::m_sweep), not its later pieces or twins, so
// the scans below can tell loop edges from the rest. A null list marks nothing.
void MarkLoopEdges(std::list<Loop*>* loops)
{
    if (!loops)
        return;
    for (Loop* l : *loops)
        for (Edge* e : l->GetEdgeSequence())
            if (e->m_sweep)
                e->m_sweep->SetVisistedFlag(true);
}

}  // namespace

bool SweepTree::FindLoopByRightEdgeFirst(SweepEdge* start, SweepLoop& walk)
{
    return FindLoop(start, walk, [](SweepEdge* e) { return e->GetNextCCW(); });
}

bool SweepTree::FindLoopByLeftEdgeFirst(SweepEdge* start, SweepLoop& walk)
{
    return FindLoop(start, walk, [](SweepEdge* e) { return e->GetNextCW(); });
}

bool SweepTree::FindMaxLoop(SweepLoop& walk)
{
    walk.clear();
    if (m_nodes.empty())
        return false;
    // Starts at the first node in m_nodes order and takes the last positive, non-zero edge of its
    // cluster.
    const SweepCluster& c = (*m_nodes.begin())->m_cluster;
    SweepEdge* start = nullptr;
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        if ((*it)->IsPositive() && !(*it)->IsZero()) {
            start = *it;
            break;
        }
    if (!start)
        return false;
    SetVisistedFlag(false);
    return FindLoopByRightEdgeFirst(start, walk);
}

void SweepTree::FindEdgesInLoop(SweepLoop& loop, SweepSequence& out)
{
    if (loop.empty())
        return;
    // Shape id 1 marks the walk's edges and 2 marks edges already taken, which is why every id
    // must be 0 on entry.
    loop.SetSId(1);
    auto [first, last] = loop.GetRange();
    SweepLine line;
    line.Init(this, m_nodes.find(first), m_nodes.find(last));
    while (!line.IsDone()) {
        line.UnactiveHorzs();
        line.Unactive();
        line.Active();
        line.ActiveHorzs();
        // Parity in status order: each non-horizontal walk edge toggles inside. On the test's row
        // 15, the outer square's sides at x 0 and 30 bracket the inner square's at 10 and 20,
        // which are taken; the box at 50 to 60 comes after the second toggle and is skipped.
        bool inside = false;
        for (SweepEdge* e : line.m_status) {
            if (e->GetSId() == 1) {
                if (!e->IsHorz())
                    inside = !inside;
            } else if (inside && e->GetSId() != 2) {
                e->SetSId(2);
                out.insert(e);
            }
        }
        line.Step();
    }
    loop.SetSId(0);
    out.SetSId(0);
}

void SweepTree::GetLoop(SweepTree* component, SweepEdge* edge, std::list<Loop*>* out)
{
    if (!component || !edge || !out)
        return;
    SweepLoop walk;
    // A walk leaves its edges visited, so the component's flags are cleared before each walk, and
    // b's walk may reuse a's edges.
    component->SetVisistedFlag(false);
    Loop* a = FindLoopByLeftEdgeFirst(edge, walk) ? LoopFromWalk(walk, component->GetShape()) : nullptr;
    component->SetVisistedFlag(false);
    Loop* b = FindLoopByRightEdgeFirst(edge, walk) ? LoopFromWalk(walk, component->GetShape()) : nullptr;
    // Equal loops keep a only. For nested ones, LoopInLoop decides which is deleted. Two that
    // neither match nor nest are both appended, a before b.
    if (a && b) {
        if (a->Equals(*b)) {
            delete b;
            b = nullptr;
        } else if (a->LoopInLoop(*b)) {
            delete a;
            a = nullptr;
        } else if (b->LoopInLoop(*a)) {
            delete b;
            b = nullptr;
        }
    }
    if (a)
        out->push_back(a);
    if (b)
        out->push_back(b);
}

void SweepTree::GetAllLoops(std::list<Loop*>* out)
{
    if (!out || m_closingEdges.empty())
        return;
    for (auto& [edge, component] : m_closingEdges)
        GetLoop(component, edge, out);
    // A quadratic pass deletes later duplicates, including copies of loops already in out before
    // the call. The first copy and the list order stay.
    for (auto l = out->begin(); l != out->end(); ++l)
        for (auto m = std::next(l); m != out->end();) {
            if ((*l)->Equals(**m)) {
                delete *m;
                m = out->erase(m);
            } else {
                ++m;
            }
        }
}

void SweepTree::GetSortedLoops(std::list<Loop*>* out)
{
    if (!out)
        return;
    GetAllLoops(out);
    CalcNonLoopEdges(out);
    Loop::SortLoops(out);
    Loop::SortLoopsByDirection(out);
}

void SweepTree::CalcNonLoopEdges(std::list<Loop*>* loops)
{
    m_nonLoopEdges.clear();
    SetVisistedFlag(false);
    MarkLoopEdges(loops);
    // Each cluster is read in order up to the first edge that is already visited or has a removed
    // source. The edges before it add their source and are marked.
    for (SweepNode* n : m_nodes)
        for (SweepEdge* e : n->m_cluster) {
            if (e->m_source && e->m_source->GetRemovedFlag()) {
                e->SetVisistedFlag(true);
                break;
            }
            if (e->GetVisistedFlag())
                break;
            if (e->m_source)
                m_nonLoopEdges.push_back(e->m_source);
            e->SetVisistedFlag(true);
        }
}

void SweepTree::CalcNonLoopNodes(std::list<Loop*>* loops)
{
    m_nonLoopNodes.clear();
    SetVisistedFlag(false);
    MarkLoopEdges(loops);
    for (SweepNode* n : m_nodes) {
        if (n->m_cluster.empty())
            continue;
        // A node is free only when its cluster is non-empty and none of its edges is a marked loop
        // piece or has a removed source.
        bool free = true;
        for (SweepEdge* e : n->m_cluster)
            if ((e->m_source && e->m_source->GetRemovedFlag()) || e->GetVisistedFlag()) {
                free = false;
                break;
            }
        if (free)
            m_nonLoopNodes.push_back(n);
    }
}

void SweepTree::GetNonLoopEdges(std::vector<Edge*>* out)
{
    if (out)
        out->insert(out->end(), m_nonLoopEdges.begin(), m_nonLoopEdges.end());
}

void SweepTree::GetNonLoopSweepEdges(std::list<SweepEdge*>* out)
{
    if (!out || m_nonLoopNodes.empty())
        return;
    // Reads the visited flags that CalcNonLoopNodes left, so it must follow that call. Each edge
    // is marked as it is taken, so a repeat call without recalculating appends nothing.
    std::vector<SweepEdge*> found;
    for (SweepNode* n : m_nonLoopNodes)
        for (SweepEdge* e : n->m_cluster) {
            if (e->m_source && e->m_source->GetRemovedFlag()) {
                e->SetVisistedFlag(true);
            } else if (!e->GetVisistedFlag()) {
                found.push_back(e);
                e->SetVisistedFlag(true);
            }
        }
    std::stable_sort(found.begin(), found.end(), [](const SweepEdge* a, const SweepEdge* b) {
        return a->GetLineStyleOrZero() < b->GetLineStyleOrZero();
    });
    out->insert(out->end(), found.begin(), found.end());
}

void SweepTree::GetNonLoopEdges(std::list<Edge*>* out)
{
    if (!out)
        return;
    std::list<SweepEdge*> edges;
    GetNonLoopSweepEdges(&edges);
    for (SweepEdge* e : edges)
        out->push_back(e->m_source);
}

void SweepTree::Unwind()
{
    SweepLine line(this);
    std::vector<int> above;
    // Winding contribution: +1 for a reversed edge, -1 otherwise.
    auto step = [](const SweepEdge* e) { return e->m_reversed ? 1 : -1; };
    // The winding left of each horizontal is read with the status as it stands above the row, then
    // again after the status moves below it. Horizontals enter before both passes and leave after
    // them, so index k names the same horizontal in both.
    while (!line.IsDone()) {
        line.ActiveHorzs();
        above.clear();
        int w = 0;
        for (SweepEdge* e : line.m_status) {
            if (e->IsHorz())
                above.push_back(w);
            else
                w += step(e);
        }
        line.Unactive();
        line.Active();
        w = 0;
        size_t k = 0;
        for (SweepEdge* e : line.m_status) {
            if (e->IsHorz()) {
                if (k < above.size() && above[k] != 0 && w != 0 && e->m_source)
                    e->m_source->SetRemovedFlag(true);
                ++k;
            } else {
                int before = w;
                w += step(e);
                // An edge is flagged when the winding is non-zero on both its sides. For two
                // nested squares of one direction, the inner side sees -1 before and -2 after and
                // is flagged; the outer side goes 0 to -1 and stays.
                if (before != 0 && w != 0 && e->m_source)
                    e->m_source->SetRemovedFlag(true);
            }
        }
        line.UnactiveHorzs();
        line.Step();
    }
}

int SweepTree::GetFillId(const PointT<int>& p)
{
    SweepStatus status;
    // The non-horizontal edges with a source that pass p on its right go to the colour queue in
    // status order, and its left fill is returned. In the fill test, (15, 15) gets 4 from the
    // inner square.
    GetSweepLineRight(p, status);
    ColorQueue queue;
    for (SweepEdge* e : status)
        if (!e->IsHorz() && e->m_source)
            queue.Push(e);
    return queue.GetLeft();
}

}  // namespace v2
