// The sweep graph of a shape: one node per distinct end point, each edge as
// twin pairs of straight pieces (curves linearized), its connected
// components, and the uncross sweep that records where edges must be cut.
#pragma once

#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "KMCommon/libv2/v2Sweep.h"

namespace v2 {

class Loop;
class Shape;
class SweepStatus;

class SweepTree {
public:
    using NodeSet = std::set<SweepNode*, SweepNodeBefore>;

    // Built from shape, with components, when it is not null.
    explicit SweepTree(Shape* shape);
    ~SweepTree();
    SweepTree(const SweepTree&) = delete;
    SweepTree& operator=(const SweepTree&) = delete;

    // Rebuilds the graph from the shape's paths; components and the other
    // lists are left alone.
    void CreateSweepTreeFromShape(Shape* shape);
    // Splits the graph into connected components.
    void Init();
    // Walks node's component depth first, clockwise round each node, adding
    // nodes to component and the edges that close cycles to this tree's
    // closing edges. Iterative, so a long outline cannot exhaust the stack.
    void DFSTree(SweepTree* root, SweepNode* node, SweepTree* component);
    // Finds every crossing exactly, snap-rounds crossings and nodes to
    // integer hot pixels, and leaves the cut points as split points.
    void Uncross();

    void SetVisistedFlag(bool visited);
    void SetSId(int sid);
    Shape* GetShape() const { return m_shape; }
    // The downward edges whose rows contain p.y and that pass p on its
    // right, into status.
    void GetSweepLineRight(const PointT<int>& p, SweepStatus& status) const;

    // The node at p, made when there is none.
    SweepNode* GetNode(const PointT<int>& p);

    // Closed walks from start along edges of start's shape id, turning
    // sharpest right (or left) first and backtracking from dead ends; no
    // edge is used twice. The caller clears the visited flags first.
    bool FindLoopByRightEdgeFirst(SweepEdge* start, SweepLoop& walk);
    bool FindLoopByLeftEdgeFirst(SweepEdge* start, SweepLoop& walk);
    // The outer boundary of the first node's component.
    bool FindMaxLoop(SweepLoop& walk);
    // The positive edges strictly inside the walk on some row, each once.
    // Every shape id must be 0 on entry; it is 0 again afterwards.
    void FindEdgesInLoop(SweepLoop& loop, SweepSequence& out);
    // The loops through edge (of component), the inner of two nested ones;
    // the caller owns what is appended.
    void GetLoop(SweepTree* component, SweepEdge* edge, std::list<Loop*>* out);
    // The loops through every closing edge, in the order the edges were
    // found, without duplicates.
    void GetAllLoops(std::list<Loop*>* out);
    // GetAllLoops, the non-loop edges, then nesting with alternating
    // direction.
    void GetSortedLoops(std::list<Loop*>* out);
    // The edges and nodes that lie on none of the loops.
    void CalcNonLoopEdges(std::list<Loop*>* loops);
    void CalcNonLoopNodes(std::list<Loop*>* loops);
    void GetNonLoopEdges(std::vector<Edge*>* out);
    // The edges at non-loop nodes, ordered by line style (stable).
    void GetNonLoopSweepEdges(std::list<SweepEdge*>* out);
    void GetNonLoopEdges(std::list<Edge*>* out);
    // Flags the source edges with non-zero winding on both sides.
    void Unwind();
    // The fill just below p's row at p, on the right side of a downward
    // edge through p; 0 outside every fill.
    int GetFillId(const PointT<int>& p);
    // A sweep edge within tolerance of p, or null.
    SweepEdge* PtOnEdge(const PointT<int>& p, double tolerance);
    // Bounds of the nodes; the empty rectangle without any.
    Rect GetBoundsRect() const;

    NodeSet m_nodes;
    Shape* m_shape = nullptr;
    std::vector<SweepTree*> m_components;
    // In the order the walk found them, so that results repeat run to run.
    std::vector<std::pair<SweepEdge*, SweepTree*>> m_closingEdges;
    std::list<SweepNode*> m_nonLoopNodes;
    std::vector<Edge*> m_nonLoopEdges;

private:
    struct ComponentTag {};
    SweepTree(Shape* shape, ComponentTag) : m_shape(shape), m_ownsNodes(false) {}
    void DeleteNodes();

    // A component refers to nodes of its owning tree.
    bool m_ownsNodes = true;
};

}  // namespace v2
