// Point queries of a shape: fill, face, control point and edge under a
// point, its outer loop and its bounds.
#include <algorithm>
#include <iterator>
#include <set>

#include "KMCommon/libv2/v2Face.h"
#include "KMCommon/libv2/v2Loop.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepLine.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace v2 {

int Shape::GetFillIdFromPoint(const PointT<int>& p) { return GetSweepTree()->GetFillId(p); }

bool Shape::GetFaceFromPoint(const PointT<int>& p, Face& face)
{
    SweepTree* tree = GetSweepTree();
    SweepLoop walk;
    bool found = false;
    {
        SweepStatus status;
        tree->GetSweepLineRight(p, status);
        ColorQueue queue;
        for (SweepEdge* e : status)
            if (!e->IsHorz() && e->m_source)
                queue.Push(e);
        // face.m_id is the fill left after toggling the fills of every sourced, non-horizontal
        // edge in the status. It is written even when the method then returns false, while the
        // face's loops stay as they were.
        face.m_id = queue.GetLeft();
        tree->SetSId(0);
        // The nearest edge first: the first closed walk round p bounds it.
        while (!status.empty()) {
            SweepEdge* e = status.back();
            status.pop_back();
            // Each attempt starts from cleared visited flags, so a failed walk leaves nothing
            // behind for the next candidate edge.
            tree->SetVisistedFlag(false);
            // A walk counts only when p lies inside it, so a closed walk through a nearby edge
            // that does not enclose p is passed over.
            if (tree->FindLoopByLeftEdgeFirst(e, walk) && walk.PtInLoop(p)) {
                found = true;
                break;
            }
        }
        status.clear();
    }
    if (!found)
        return false;
    face.m_outer.clear();
    face.m_holes.clear();
    face.m_looseEdges.clear();
    walk.ToLoop(face.m_outer);
    face.m_outer.SetShape(this);
    face.m_shape = this;

    // Every edge enclosed by the outer walk is sorted below into holes or loose edges; each pass
    // takes the first remaining edge in start-point order.
    SweepSequence inside;
    tree->FindEdgesInLoop(walk, inside);
    inside.SetVisistedFlag(false);
    std::set<Edge*> loose;
    while (!inside.empty()) {
        // Shape id 1 marks the edges still to be classified before each hole search; it is reset
        // to 0 once a hole is found.
        inside.SetSId(1);
        SweepEdge* e = *inside.begin();
        inside.erase(inside.begin());
        SweepLoop hole;
        if (tree->FindLoopByRightEdgeFirst(e, hole)) {
            face.m_holes.emplace_back();
            hole.ToLoop(face.m_holes.back());
            face.m_holes.back().SetShape(this);
            inside.SetSId(0);
            // e has already left inside, so its id is reset on its own.
            e->SetSId(0);
            SweepSequence within;
            tree->FindEdgesInLoop(hole, within);
            // The hole's edges and everything it encloses get id 2 and are dropped from inside, so
            // nothing nested in a hole becomes another hole or a loose edge of this face.
            hole.SetSId(2);
            within.SetSId(2);
            for (auto it = inside.begin(); it != inside.end();)
                it = (*it)->GetSId() == 2 ? inside.erase(it) : std::next(it);
            hole.SetSId(0);
            hole.SetVisistedFlag(false);
            within.SetSId(0);
            within.SetVisistedFlag(false);
        } else {
            e->SetVisistedFlag(false);
            e->SetSId(0);
            // An edge on no loop is loose. The set keeps one entry per source edge, so several
            // pieces of one curve, or both twins, add it only once.
            if (e->m_source && loose.insert(e->m_source).second)
                face.m_looseEdges.push_back(e->m_source);
        }
        inside.SetVisistedFlag(false);
    }
    // Leaves every shape id at 0 for the next query.
    tree->SetSId(0);
    return true;
}

bool Shape::GetControlPoint(const PointT<int>& p, CtrlPoint& out, double tolerance) const
{
    // Tests a square box, not a circle, with strict bounds: with tolerance 3, a point 3 units off
    // on either axis misses. Differences are widened to 64 bits so extreme coordinates cannot
    // overflow.
    auto near = [&](const PointT<int>& q) {
        return double((long long)q.x - p.x) < tolerance && double((long long)p.x - q.x) < tolerance &&
               double((long long)q.y - p.y) < tolerance && double((long long)p.y - q.y) < tolerance;
    };
    // The first match wins, in path order. A path's start point gives index 0, a curve's control
    // point 1 and an edge's end point 2, so a joint between two edges is reported as the end of
    // the earlier one.
    for (Path* path = m_first; path; path = path->Next()) {
        Edge* first = path->GetFirstEdge();
        if (!first)
            continue;
        if (near(first->m_start)) {
            out = CtrlPoint(first, 0);
            return true;
        }
        for (Edge* e = first; e; e = e->Next()) {
            if (!e->IsLine() && near(e->m_control)) {
                out = CtrlPoint(e, 1);
                return true;
            }
            if (near(e->m_end)) {
                out = CtrlPoint(e, 2);
                return true;
            }
        }
    }
    return false;
}

Edge* Shape::GetEdgeFromPoint(const PointT<int>& p, double tolerance)
{
    SweepEdge* s = GetSweepTree()->PtOnEdge(p, tolerance);
    // Null both when no sweep edge is near and when the sweep edge found has no source edge.
    return s ? s->m_source : nullptr;
}

bool Shape::FindMaxLoop(Loop& loop)
{
    SweepLoop walk;
    if (!GetSweepTree()->FindMaxLoop(walk))
        return false;
    walk.ToLoop(loop);
    loop.SetShape(this);
    return true;
}

Rect Shape::GetBoundsRect() { return GetSweepTree()->GetBoundsRect(); }

SweepEdge* SweepTree::PtOnEdge(const PointT<int>& p, double tolerance)
{
    const double t2 = tolerance * tolerance;
    const int r = v2_to_int(v2_round(tolerance));
    for (SweepNode* n : m_nodes) {
        // Nodes run in point order, so the scan stops at the first node below p.y + tolerance;
        // only edges starting at or above that row are tested.
        if (double(n->m_pt.y) > double(p.y) + tolerance)
            break;
        for (SweepEdge* s : n->m_cluster) {
            Rect b = s->GetBoundsRect();
            // The inflated bounds are only a quick reject. A hit needs the squared distance
            // strictly below tolerance squared, so with tolerance 2 a point exactly 2 away misses.
            b.InflateRect(r, r);
            if (b.PtInRect(p) && t2 > double(Segment(s->A(), s->B()).Distance2(p)))
                return s;
        }
    }
    return nullptr;
}

Rect SweepTree::GetBoundsRect() const
{
    // An empty tree gives a default Rect.
    if (m_nodes.empty())
        return Rect();
    Rect r;
    // Top and bottom come from the first and last nodes of the point-ordered set, so only x needs
    // the scan.
    r.top = (*m_nodes.begin())->m_pt.y;
    r.bottom = (*m_nodes.rbegin())->m_pt.y;
    r.left = r.right = (*m_nodes.begin())->m_pt.x;
    for (SweepNode* n : m_nodes) {
        r.left = std::min(r.left, n->m_pt.x);
        r.right = std::max(r.right, n->m_pt.x);
    }
    return r;
}

}  // namespace v2
