/*
 * Turns a face's loops and loose edges into paths of a shape, and rewrites its region id. ToShape
 * and ToShape2 emit the outer loop first, then each hole, then one path per loose edge through
 * AddLooseEdges. GetBoundsRect builds a throwaway shape with ToShape and takes that shape's
 * bounds.
 */
#include "KMCommon/libv2/v2Face.h"

#include "KMCommon/libv2/v2Shape.h"

namespace v2 {

void Face::Clear()
{
    // Only the lists are emptied: clearing a list of Edge pointers deletes no edge.
    m_id = 0;
    m_outer.clear();
    m_holes.clear();
    m_looseEdges.clear();
}

void Face::ChangeId(int newId)
{
    // The current m_id selects what is replaced; loose edges keep their ids.
    m_outer.ReplaceFaceId(m_id, newId);
    for (Loop& h : m_holes)
        h.ReplaceFaceId(m_id, newId);
}

void Face::AddLooseEdges(Shape& s) const
{
    for (const Edge* e : m_looseEdges) {
        // Fresh edges: a line takes start and end, a curve also its control point.
        Edge* copy = e->IsLine() ? new Edge(e->m_start, e->m_end, 1, 1) : new Edge(e->m_start, e->m_control, e->m_end, 1, 1);
        // Each copy gets its own path, with the source path's id, or 0 when the edge belongs to no
        // path.
        auto* path = new Path(e->GetPath() ? e->GetPath()->GetId() : 0, 0);
        s.InsertPath(path, nullptr);
        path->InsertEdge(copy, nullptr);
    }
}

void Face::ToShape(Shape& s) const
{
    auto loopToPath = [&s](const Loop& l) {
        // An empty loop adds no path.
        if (l.empty())
            return;
        auto* path = new Path(0, 0);
        s.InsertPath(path, nullptr);
        l.ToPath(*path);
    };
    loopToPath(m_outer);
    for (const Loop& h : m_holes)
        loopToPath(h);
    AddLooseEdges(s);
}

void Face::ToShape2(Shape& s) const
{
    if (!m_outer.empty())
        m_outer.ToShape(s);
    for (const Loop& h : m_holes)
        if (!h.empty())
            h.ToShape(s);
    AddLooseEdges(s);
}

Rect Face::GetBoundsRect() const
{
    // Each call copies the whole outline into a new shape.
    Shape tmp;
    ToShape(tmp);
    return tmp.GetBoundsRect();
}

}  // namespace v2
