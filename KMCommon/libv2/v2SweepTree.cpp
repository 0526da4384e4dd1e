#include "KMCommon/libv2/v2SweepTree.h"

#include <cassert>
#include <climits>
#include <utility>

#include "KMCommon/libv2/v2Intersection.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepLine.h"

namespace v2 {

namespace {

// Squared flattening tolerance of the sweep graph's curve pieces, twips^2.
constexpr double kPieceError2 = 400.0;

}  // namespace

SweepTree::SweepTree(Shape* shape) : m_shape(shape)
{
    if (shape) {
        CreateSweepTreeFromShape(shape);
        Init();
    }
}

SweepTree::~SweepTree()
{
    for (SweepTree* c : m_components)
        delete c;
    m_components.clear();
    m_closingEdges.clear();
    m_nonLoopNodes.clear();
    if (m_ownsNodes)
        DeleteNodes();
}

void SweepTree::DeleteNodes()
{
    for (SweepNode* n : m_nodes)
        delete n;
    m_nodes.clear();
}

SweepNode* SweepTree::GetNode(const PointT<int>& p)
{
    auto found = m_nodes.find(p);
    if (found != m_nodes.end())
        return *found;
    auto* n = new SweepNode(p);
    m_nodes.insert(n);
    return n;
}

void SweepTree::CreateSweepTreeFromShape(Shape* shape)
{
    m_shape = shape;
    if (m_ownsNodes)
        DeleteNodes();
    else
        m_nodes.clear();
    if (!shape)
        return;
    std::vector<PointT<int>> points;
    for (Path* path = shape->GetFirstPath(); path; path = path->Next()) {
        for (Edge* e = path->GetFirstEdge(); e; e = e->Next()) {
            e->m_sweep = nullptr;
            if (e->IsZero())
                continue;
            points.clear();
            if (e->IsLine()) {
                points.push_back(e->m_end);
            } else {
                e->ToBezier2().Linearize(points, kPieceError2);
                if (!points.empty())
                    points.erase(points.begin());
                if (points.empty() || points.back() != e->m_end)
                    points.push_back(e->m_end);
            }
            // Each edge starts at its own start point, so a path with a gap
            // still gives the edges' true geometry.
            SweepNode* u = GetNode(e->m_start);
            SweepEdge* prevS = nullptr;
            SweepEdge* prevT = nullptr;
            for (const PointT<int>& q : points) {
                if (q == u->m_pt)
                    continue;
                SweepNode* w = GetNode(q);
                auto* s = new SweepEdge(u, w, e, false);
                SweepEdge* t = s->CreatePair();
                u->m_cluster.Add(s);
                w->m_cluster.Add(t);
                s->SetPair(t);
                s->m_prevPiece = prevS;
                t->m_prevPiece = prevT;
                if (prevS) {
                    prevS->m_nextPiece = s;
                    prevT->m_nextPiece = t;
                } else {
                    e->m_sweep = s;
                }
                prevS = s;
                prevT = t;
                u = w;
            }
        }
    }
}

void SweepTree::Init()
{
    for (SweepNode* node : m_nodes) {
        if (node->m_cluster.empty() || (*node->m_cluster.begin())->GetVisistedFlag())
            continue;
        auto* component = new SweepTree(m_shape, ComponentTag{});
        component->m_nodes.insert(node);
        m_components.push_back(component);
        DFSTree(this, node, component);
        node->SetVisistedFlag(true);
    }
}

void SweepTree::DFSTree(SweepTree* root, SweepNode* node, SweepTree* component)
{
    if (!root || !node || !component)
        return;
    // The frames of the recursive walk: a node and the next edge to try.
    std::vector<std::pair<SweepNode*, SweepCluster::const_iterator>> stack;
    stack.emplace_back(node, node->m_cluster.begin());
    while (!stack.empty()) {
        auto& [at, next] = stack.back();
        if (next == at->m_cluster.end()) {
            stack.pop_back();
            continue;
        }
        SweepEdge* e = *next;
        ++next;
        if (e->GetVisistedFlag())
            continue;
        SweepNode* n = e->m_end;
        if (!component->m_nodes.insert(n).second)
            m_closingEdges.emplace_back(e, component);
        e->SetVisistedFlag(true);
        stack.emplace_back(n, n->m_cluster.begin());
    }
}

void SweepTree::SetVisistedFlag(bool visited)
{
    for (SweepNode* n : m_nodes)
        n->SetVisistedFlag(visited);
}

void SweepTree::SetSId(int sid)
{
    for (SweepNode* n : m_nodes)
        n->SetSId(sid);
}

void SweepTree::GetSweepLineRight(const PointT<int>& p, SweepStatus& status) const
{
    status.m_row = p.y;
    for (SweepNode* n : m_nodes) {
        if (n->m_pt.y > p.y)
            break;
        n->m_cluster.GetSweepLineRight(p, status);
    }
}

void SweepTree::Uncross()
{
    if (m_nodes.empty())
        return;
    SweepStatus status;
    IntersectionSequence events;
    const int top = (*m_nodes.begin())->m_pt.y;
    HotPixelLine hot(&status, top > INT_MIN ? top - 1 : top);

    // A new row of hot pixels: the nodes on it; its crossings follow at the
    // first event taken on the row.
    auto startRow = [&](int row, NodeSet::iterator from) {
        hot.Submit();
        hot.SetRow(row);
        for (auto it = from; it != m_nodes.end() && (*it)->m_pt.y == row; ++it)
            hot.Insert((*it)->m_pt);
        events.m_pendingOn = false;
        events.m_pending.clear();
    };
    // Every queued crossing that rounds into the row is a hot pixel before
    // the row's edges are snapped.
    auto crossingPixels = [&]() {
        if (!events.m_pendingOn) {
            for (const Intersection& j : events) {
                if (j.m_point.y.Round() != hot.GetRow())
                    break;
                hot.Insert(PointT<int>(j.m_point.x.Round(), j.m_point.y.Round()));
            }
            events.m_pendingOn = true;
            events.m_pendingRow = hot.GetRow();
            events.m_pending.clear();
            return;
        }
        for (const PointT<int>& p : events.m_pending)
            hot.Insert(p);
        events.m_pending.clear();
    };

    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        SweepNode* node = *it;
        const PointT<Fraction> at(Fraction(node->m_pt.x), Fraction(node->m_pt.y));
        // Crossings up to this node, in exact point order.
        while (!events.empty() && events.begin()->m_point <= at) {
            // Leaving the row's own y: the status is still ordered on it.
            if (Fraction(hot.GetRow()) < events.begin()->m_point.y)
                hot.CrossHorizontals();
            int row = events.begin()->m_point.y.Round();
            if (row > hot.GetRow())
                startRow(row, it);
            crossingPixels();
            Intersection event = *events.begin();
            events.erase(events.begin());
            if (!event.SwapEdges()) {
                assert(!"crossing bundle out of status order");
                continue;
            }
            SweepEdge* r = event.GetRightMost();
            SweepEdge* l = event.GetLeftMost();
            if (r->m_right != &status)
                events.DoIntersect(r->m_right, r, event.m_point);
            if (l->m_left != &status)
                events.DoIntersect(l, l->m_left, event.m_point);
        }
        if (node->m_pt.y > hot.GetRow())
            startRow(node->m_pt.y, it);
        status.m_row = node->m_pt.y;

        // Edges ending here leave the status.
        const SweepCluster& cluster = node->m_cluster;
        for (auto e = cluster.rbegin(); e != cluster.rend(); ++e) {
            if ((*e)->IsPositive() || (*e)->IsHorz())
                break;
            SweepEdge* t = (*e)->m_twin;
            if (!t || !t->InStatus()) {
                assert(!"ending edge not in the status");
                continue;
            }
            SweepEdge* r = t->m_right;
            SweepEdge* l = t->m_left;
            SweepEdge* heir = t->m_statusNode ? t->m_colinearNext : nullptr;
            if (status.erase(t)) {
                if (r != &status && l != &status)
                    events.DoIntersect(r, l, at);
            } else if (heir) {
                // A colinear partner of other extent heads the group now;
                // its neighbours never met it.
                if (r != &status)
                    events.DoIntersect(r, heir, at);
                if (l != &status)
                    events.DoIntersect(heir, l, at);
            }
            hot.Mark(t);
        }
        // Edges crossing exactly at this node that no event reversed (an
        // edge ending here kept them apart until now) take their order
        // below the node.
        std::vector<SweepEdge*> run = status.HeadsThrough(node->m_pt.x);
        if (run.size() > 1) {
            SweepEdge* outerRight = run.front()->m_right;
            SweepEdge* outerLeft = run.back()->m_left;
            if (status.SortRun(run)) {
                if (outerRight != &status)
                    events.DoIntersect(outerRight, outerRight->m_left, at);
                if (outerLeft != &status)
                    events.DoIntersect(outerLeft->m_right, outerLeft, at);
            }
        }
        // Edges starting here enter it.
        for (auto e = cluster.rbegin(); e != cluster.rend(); ++e) {
            SweepEdge* s = *e;
            if (!s->IsPositive())
                continue;
            if (s->IsHorz()) {
                hot.RecordHorzEdge(s);
                continue;
            }
            // A new head, or one that took a colinear group's lead: either
            // way its extent is new to its neighbours.
            status.insert(s);
            if (!s->m_statusNode)
                continue;
            if (s->m_right != &status)
                events.DoIntersect(s->m_right, s, at);
            if (s->m_left != &status)
                events.DoIntersect(s, s->m_left, at);
        }
    }
    hot.Submit();
}

}  // namespace v2
