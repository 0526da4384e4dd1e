/*
 * Implements edge construction and geometry queries, and the path's chain edits. Insertion,
 * unlinking and deletion go through detail::Chain, while Unconnect, Connect and Reverse rewire the
 * links directly. Every edit except Clear then calls Changed, which sets the owning shape's update
 * flag when the path has a shape.
 */
#include "KMCommon/libv2/v2Path.h"

#include <utility>

#include "KMCommon/libv2/v2Chain.h"
#include "KMCommon/libv2/v2Shape.h"

namespace v2 {

// m_f is indexed by side, so f0 lands in m_f[0] and f1 in m_f[1], matching GetF(0) and GetF(1).
Edge::Edge(const PointT<int>& p1, const PointT<int>& p2, int f1, int f0)
    : m_start(p1), m_end(p2), m_line(true), m_f{f0, f1}
{
}

Edge::Edge(const PointT<int>& p1, const PointT<int>& c, const PointT<int>& p2, int f1, int f0)
    : m_start(p1), m_control(c), m_end(p2), m_line(true), m_f{f0, f1}
{
    // With coinciding ends the edge stays straight. Otherwise it is straight when Distance2 of the
    // control point from the chord evaluates to at most 0, which the tests show holds for a point
    // 0.71 units off the chord.
    if (p1 != p2)
        m_line = Segment(p1, p2).Distance2(c) <= 0;
}

Edge::Edge(const Edge& e) : m_start(e.m_start), m_end(e.m_end), m_line(e.m_line), m_f{e.m_f[0], e.m_f[1]}
{
    // A straight edge's control point is left at its default; links, path, marks and root are not
    // copied.
    if (!e.m_line)
        m_control = e.m_control;
}

// These three dereference m_path, so they require an edge that is linked into a path.
int Edge::GetSId() const { return m_path->GetSId(); }

int Edge::GetLineStyle() const { return m_path->GetId(); }

Shape* Edge::GetShape() const { return m_path->GetShape(); }

Bezier2 Edge::ToBezier2() const
{
    // The control point becomes the midpoint of the ends, for example (-1, 2) for an edge from (0,
    // 0) to (-3, 5).
    if (m_line)
        return Bezier2(m_start, mid_point(m_start, m_end), m_end);
    return Bezier2(m_start, m_control, m_end);
}

Rect Edge::GetBoundsRect() const
{
    if (m_line)
        return ToSegment().GetBoundsRect();
    return ToBezier2().GetBoundsRect();
}

bool Edge::PtOnIt(const PointT<int>& p, double tol2) const
{
    if (m_line)
        return ToSegment().PtOnIt(p, tol2);
    return ToBezier2().PtOnIt(p, tol2);
}

void Path::Changed()
{
    if (m_shape)
        m_shape->SetUpdate(true);
}

void Path::InsertEdge(Edge* e, Edge* before)
{
    detail::Chain<Edge>::InsertBefore(m_first, m_last, e, before);
    e->m_path = this;
    Changed();
}

Edge* Path::RemoveEdge(Edge* e)
{
    Edge* n = detail::Chain<Edge>::Unlink(m_first, m_last, e);
    Changed();
    return n;
}

void Path::Unconnect(Edge* e)
{
    // The chain now ends at e's predecessor; if there is none, e was first and the path becomes
    // empty. The cut edges keep their next links and their m_path.
    m_last = e->m_prev;
    if (m_last)
        m_last->m_next = nullptr;
    else
        m_first = nullptr;
    e->m_prev = nullptr;
    Changed();
}

void Path::Connect(Path* other)
{
    // An empty other is left alone, and neither shape is marked.
    if (other->IsEmpty())
        return;
    if (m_last)
        m_last->m_next = other->m_first;
    else
        m_first = other->m_first;
    other->m_first->m_prev = m_last;
    m_last = other->m_last;
    // The moved edges must name this path, or GetSId and GetLineStyle would read the emptied one.
    for (Edge* e = other->m_first; e; e = e->m_next)
        e->m_path = this;
    other->m_first = other->m_last = nullptr;
    Changed();
    other->Changed();
}

void Path::Reverse()
{
    for (Edge* e = m_first; e;) {
        Edge* n = e->m_next;
        std::swap(e->m_start, e->m_end);
        // Swapping the fills along with the ends keeps each fill on its side of the curve.
        std::swap(e->m_f[0], e->m_f[1]);
        std::swap(e->m_next, e->m_prev);
        e = n;
    }
    std::swap(m_first, m_last);
    Changed();
}

// Deletes the edges without calling Changed, so the shape is not marked.
void Path::Clear() { detail::Chain<Edge>::DeleteAll(m_first, m_last); }

Rect Path::GetBoundsRect() const
{
    // Starts from a default Rect, which an empty path returns unchanged.
    Rect r;
    for (Edge* e = m_first; e; e = e->m_next)
        r = r.UnionRect(e->GetBoundsRect());
    return r;
}

bool Path::PtOnIt(const PointT<int>& p, double tol2) const
{
    for (Edge* e = m_first; e; e = e->m_next)
        if (e->PtOnIt(p, tol2))
            return true;
    return false;
}

}  // namespace v2
