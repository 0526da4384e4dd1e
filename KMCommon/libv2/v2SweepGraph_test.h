// Test-side builders of sweep graphs and shapes.
#pragma once

#include <memory>
#include <vector>

#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2Sweep.h"

namespace v2test {

using P = v2::PointT<int>;

// Nodes, and paths of source edges, that outlive the sweep edges built here.
struct Graph {
    std::vector<std::unique_ptr<v2::Path>> paths;
    std::vector<std::unique_ptr<v2::SweepNode>> nodes;

    v2::SweepNode* Node(P p)
    {
        for (auto& n : nodes)
            if (n->m_pt == p)
                return n.get();
        nodes.push_back(std::make_unique<v2::SweepNode>(p));
        return nodes.back().get();
    }
    // A twin pair for a straight source edge a -> b on a path of its own
    // with the line style and shape id given; returns the edge from a.
    v2::SweepEdge* Link(P a, P b, int sid = 0, int lineStyle = 0)
    {
        paths.push_back(std::make_unique<v2::Path>(lineStyle, sid));
        auto* source = new v2::Edge(a, b, 1, 0);
        paths.back()->InsertEdge(source, nullptr);
        auto* e = new v2::SweepEdge(Node(a), Node(b), source, false);
        v2::SweepEdge* twin = e->CreatePair();
        e->SetPair(twin);
        Node(a)->m_cluster.Add(e);
        Node(b)->m_cluster.Add(twin);
        return e;
    }
};

// One straight edge per path, fills 1 and 0.
inline void AddSegment(v2::Shape& shape, P a, P b)
{
    auto* path = new v2::Path(0, 0);
    path->InsertEdge(new v2::Edge(a, b, 1, 0), nullptr);
    shape.InsertPath(path, nullptr);
}

// A closed path through the points.
inline v2::Path* AddRing(v2::Shape& shape, const std::vector<P>& pts, int id = 0, int sid = 0)
{
    auto* path = new v2::Path(id, sid);
    for (size_t i = 0; i < pts.size(); ++i)
        path->InsertEdge(new v2::Edge(pts[i], pts[(i + 1) % pts.size()], 1, 0), nullptr);
    shape.InsertPath(path, nullptr);
    return path;
}

}  // namespace v2test
