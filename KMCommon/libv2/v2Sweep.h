// Elements of the sweep graph built from a shape's edges: nodes with their
// clockwise clusters of straight, directed twin edges, the orders the sweeps
// rest on, closed walks, edge sequences and the fill rule.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "KMCommon/libv2/v2Path.h"

namespace v2 {

class Loop;
class SweepEdge;
class SweepNode;
class SweepStatus;
struct SweepStatusNode;

// Clockwise round a node, starting from the direction toward larger x:
// along the row, then downward, toward smaller x, then upward. Products are
// 64-bit, exact for coordinates below 2^29.
struct SweepEdgeCW {
    bool operator()(const SweepEdge* a, const SweepEdge* b) const;
};

// Start node in point order first; edges sharing a start node run
// counter-clockwise.
struct SweepEdgeBefore {
    bool operator()(const SweepEdge* a, const SweepEdge* b) const;
};

struct SweepNodeBefore {
    using is_transparent = void;
    bool operator()(const PointT<int>& p, const PointT<int>& q) const { return p < q; }
    bool operator()(const SweepNode* a, const SweepNode* b) const;
    bool operator()(const SweepNode* a, const PointT<int>& q) const;
    bool operator()(const PointT<int>& p, const SweepNode* b) const;
};

// The edges starting at one node, clockwise; it owns them.
class SweepCluster : public std::multiset<SweepEdge*, SweepEdgeCW> {
public:
    SweepCluster() = default;
    virtual ~SweepCluster();
    SweepCluster(const SweepCluster&) = delete;
    SweepCluster& operator=(const SweepCluster&) = delete;

    // Takes e over and records its position.
    void Add(SweepEdge* e);
    // Each reaches the pairs whose reversed member starts here.
    void SetSId(int sid);
    void SetVisistedFlag(bool visited);
    // Inserts into status the downward edges here that meet p's row
    // strictly right of p (status.row is the caller's).
    void GetSweepLineRight(const PointT<int>& p, SweepStatus& status) const;
};

class SweepNode {
public:
    explicit SweepNode(const PointT<int>& p) : m_pt(p) {}

    void SetVisistedFlag(bool visited) { m_cluster.SetVisistedFlag(visited); }
    void SetSId(int sid) { m_cluster.SetSId(sid); }
    // Some edge here comes from a curve other than edge's, compared as
    // quadratic curves in either direction.
    bool ThroughOtherEdge(const Edge* edge) const;

    PointT<int> m_pt;
    SweepCluster m_cluster;
};

// Fill 1 lies on the side (dy, -dx) of this edge's direction. Every write
// of a fill, the shape id or the visited flag also goes to the twin.
class SweepEdge {
public:
    SweepEdge() = default;
    SweepEdge(SweepNode* start, SweepNode* end) : m_start(start), m_end(end) {}
    // Takes the source's shape id and fills, exchanged when reversed.
    SweepEdge(SweepNode* start, SweepNode* end, Edge* source, bool reversed);
    virtual ~SweepEdge() = default;
    SweepEdge(const SweepEdge&) = delete;
    SweepEdge& operator=(const SweepEdge&) = delete;

    // The edge back (not linked; SetPair links both ways).
    SweepEdge* CreatePair() const;
    void SetPair(SweepEdge* other)
    {
        m_twin = other;
        other->m_twin = this;
    }

    int GetDX() const { return int((long long)m_end->m_pt.x - m_start->m_pt.x); }
    int GetDY() const { return int((long long)m_end->m_pt.y - m_start->m_pt.y); }
    bool IsHorz() const { return m_start->m_pt.y == m_end->m_pt.y; }
    bool IsZero() const { return m_start->m_pt == m_end->m_pt; }
    // Runs downward, or toward larger x along a row.
    bool IsPositive() const { return m_start->m_pt < m_end->m_pt; }

    // Neighbours in the start node's cluster, wrapping round; null when the
    // edge is in no cluster.
    SweepEdge* GetNextCW() const;
    SweepEdge* GetNextCCW() const;

    int GetF(int i) const { return m_f[i & 1]; }
    void SetF(int i, int id);
    int GetSId() const { return m_sid; }
    void SetSId(int sid);
    bool GetVisistedFlag() const { return m_visited; }
    void SetVisistedFlag(bool visited);

    Shape* GetShape() const { return m_source->GetShape(); }
    int GetLineStyle() const { return m_source->GetLineStyle(); }
    Rect GetBoundsRect() const { return Rect(m_start->m_pt, m_end->m_pt); }

    const PointT<int>& A() const { return m_start->m_pt; }
    const PointT<int>& B() const { return m_end->m_pt; }
    int AX() const { return m_start->m_pt.x; }
    int AY() const { return m_start->m_pt.y; }
    int BX() const { return m_end->m_pt.x; }
    // One straight piece of a linearized curve: its ends may be interior
    // points of the curve.
    bool IsCurvePiece() const { return m_source && !m_source->IsLine(); }
    // Line-style id of the source path; 0 without one.
    int GetLineStyleOrZero() const;
    // The head of the colinear group this edge is in (itself outside one).
    SweepEdge* GetHead();
    // Adds p to the split points unless it is an end point.
    void RecordIntersection(const PointT<int>& p);
    // Adds p unconditionally.
    void InsertIntersection(const PointT<int>& p) { m_splits.insert(p); }
    // Linked into some status, as a head or a group member.
    bool InStatus() const { return m_statusNode || m_colinearPrev; }

    SweepNode* m_start = nullptr;
    SweepNode* m_end = nullptr;
    Edge* m_source = nullptr;
    bool m_reversed = false;
    SweepEdge* m_twin = nullptr;
    // Neighbouring pieces of the same source edge, in its direction.
    SweepEdge* m_prevPiece = nullptr;
    SweepEdge* m_nextPiece = nullptr;
    // Links of a sweep status.
    SweepEdge* m_right = nullptr;
    SweepEdge* m_left = nullptr;
    SweepEdge* m_colinearPrev = nullptr;
    SweepEdge* m_colinearNext = nullptr;
    // Where the source edge is to be cut.
    std::set<PointT<int>> m_splits;
    // The status tree's node while this edge is a head in a status.
    SweepStatusNode* m_statusNode = nullptr;

private:
    friend class SweepCluster;

    SweepCluster::iterator m_pos;
    bool m_inCluster = false;
    bool m_visited = false;
    int m_f[2] = {0, 0};
    int m_sid = 0;
};

// A walk: each edge ends where the next starts. Does not own its edges.
class SweepLoop : public std::vector<SweepEdge*> {
public:
    // Even-odd count of the edges meeting p's row strictly left of p.
    bool PtInLoop(const PointT<int>& p) const;
    // First and last node in point order; nulls for an empty walk.
    std::pair<SweepNode*, SweepNode*> GetRange() const;
    void SetVisistedFlag(bool visited);
    void SetSId(int sid);
    // Appends each piece's source edge to edges, a curve's pieces once, also
    // across the walk's start: the edge list of a loop.
    void ToLoop(std::vector<Edge*>& edges) const;
    void ToLoop(Loop& loop) const;
};

class SweepSequence : public std::multiset<SweepEdge*, SweepEdgeBefore> {
public:
    void SetVisistedFlag(bool visited);
    void SetSId(int sid);
};

// The fill of a region: the largest id crossed an odd number of times.
class ColorQueue {
public:
    void Reset();
    // Toggles b, then a.
    void Push(int a, int b);
    // Pushes the source edge's fill 1 and fill 0.
    void Push(const SweepEdge* e);
    int GetLeft() const { return m_current; }
    int GetRight() const { return m_previous; }

private:
    std::set<int> m_ids;
    int m_previous = 0;
    int m_current = 0;
};

}  // namespace v2
