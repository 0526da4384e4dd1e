// The sweep graph of a shape: one node per distinct end point, each edge as
// twin pairs of straight pieces (curves linearized), its connected
// components, and the uncross sweep that records where edges must be cut.
#pragma once

#include <list>
#include <map>
#include <set>
#include <vector>

#include "KMCommon/libv2/v2Sweep.h"

namespace v2 {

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

    NodeSet m_nodes;
    Shape* m_shape = nullptr;
    std::vector<SweepTree*> m_components;
    std::map<SweepEdge*, SweepTree*> m_closingEdges;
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
