// Edges (straight or quadratic pieces with a fill id on each side), handles
// on their points, and the paths that chain and own them.
#pragma once

#include "KMCommon/libv2/v2Bezier.h"

namespace v2 {

namespace detail {
template <class T>
struct Chain;
}

class Path;
class Shape;
class SweepEdge;

// Fill 1 lies on the side (dy, -dx) of the direction (dx, dy) = end - start,
// the walker's left with y downward; fill 0 on the other side; id 0 is no
// fill. Created with new and owned by the path it is linked into.
class Edge {
public:
    Edge() = default;
    // Straight edge; f1 becomes fill 1 and f0 fill 0.
    Edge(const PointT<int>& p1, const PointT<int>& p2, int f1, int f0);
    // Quadratic edge; straight when the control point lies less than a twip
    // from the chord's line, or when the ends coincide.
    Edge(const PointT<int>& p1, const PointT<int>& c, const PointT<int>& p2, int f1, int f0);
    // Copies the geometry and fills; the copy is unlinked and its marks clear.
    Edge(const Edge& e);
    Edge& operator=(const Edge&) = delete;

    bool IsLine() const { return m_line; }
    bool IsZero() const { return m_start == m_end; }
    // 0 start, 1 control, 2 end.
    const PointT<int>& GetPoint(int i) const { return i == 0 ? m_start : (i == 1 ? m_control : m_end); }
    int GetF(int i) const { return m_f[i & 1]; }
    void SetF(int i, int id) { m_f[i & 1] = id; }

    Edge* Next() const { return m_next; }
    Edge* Prev() const { return m_prev; }
    Path* GetPath() const { return m_path; }
    bool GetRemovedFlag() const { return m_removed; }
    void SetRemovedFlag(bool removed) { m_removed = removed; }

    // Defined only for an edge linked into a path.
    int GetSId() const;
    int GetLineStyle() const;
    Shape* GetShape() const;

    Segment ToSegment() const { return Segment(m_start, m_end); }
    // A straight edge gives the curve with its control point at the
    // truncated midpoint.
    Bezier2 ToBezier2() const;
    Rect GetBoundsRect() const;
    bool PtOnIt(const PointT<int>& p, double tol2) const;

    // Geometry, set by the editing code of the document model.
    PointT<int> m_start;
    PointT<int> m_control;  // meaningless for a straight edge
    PointT<int> m_end;

    // The first straight piece the sweep built from this edge (not owned).
    SweepEdge* m_sweep = nullptr;
    // Marks of the document model; the first is the bridge mark of the
    // paint-bucket gap search.
    bool m_bridge = false;
    bool m_mark2 = false;
    // The edge this one was made from; the document model's word, pointer
    // sized so that it holds an edge.
    Edge* m_root = nullptr;

private:
    friend class Path;
    friend struct detail::Chain<Edge>;

    bool m_line = false;
    int m_f[2] = {0, 0};
    Edge* m_next = nullptr;
    Edge* m_prev = nullptr;
    Path* m_path = nullptr;
    bool m_removed = false;
};

// Handle on one point of an edge: 0 start, 1 control, 2 end.
class CtrlPoint {
public:
    CtrlPoint(Edge* e, int index) : m_edge(e), m_index(index) {}
    const PointT<int>& GetPoint() const { return m_edge->GetPoint(m_index); }

    Edge* m_edge;
    int m_index;
};

// A doubly linked chain of edges that it owns, sharing a line-style id and
// the shape id of boolean operations. Every change of the chain marks the
// owning shape for an update.
class Path {
public:
    Path(int id, int sid) : m_sid(sid), m_id(id) {}
    ~Path() { Clear(); }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    // Links e in front of before, or at the end when before is null.
    void InsertEdge(Edge* e, Edge* before);
    // Unlinks e (it keeps its stale links and is not deleted) and returns
    // the edge that followed it.
    Edge* RemoveEdge(Edge* e);
    // Cuts the chain in front of e; the edges from e on leave the chain but
    // still name this path until the caller gives them another.
    void Unconnect(Edge* e);
    // Moves other's edges to the end of this path; other stays, empty.
    void Connect(Path* other);
    // Reverses the order and every edge's direction; each fill keeps its
    // side of the curve.
    void Reverse();
    // Deletes every edge of the chain.
    void Clear();

    Rect GetBoundsRect() const;
    bool PtOnIt(const PointT<int>& p, double tol2) const;

    Edge* GetFirstEdge() const { return m_first; }
    Edge* GetLastEdge() const { return m_last; }
    Path* Next() const { return m_next; }
    Path* Prev() const { return m_prev; }
    // Defined only for a path that holds an edge.
    const PointT<int>& GetStartPoint() const { return m_first->m_start; }
    const PointT<int>& GetEndPoint() const { return m_last->m_end; }
    bool IsEmpty() const { return m_first == nullptr; }
    bool IsLoop() const { return GetStartPoint() == GetEndPoint(); }

    int GetSId() const { return m_sid; }
    void SetSId(int sid) { m_sid = sid; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    Shape* GetShape() const { return m_shape; }
    void SetShape(Shape* shape) { m_shape = shape; }

private:
    friend class Shape;
    friend struct detail::Chain<Path>;

    void Changed();

    int m_sid;
    int m_id;
    Edge* m_first = nullptr;
    Edge* m_last = nullptr;
    Path* m_next = nullptr;
    Path* m_prev = nullptr;
    Shape* m_shape = nullptr;
};

}  // namespace v2
