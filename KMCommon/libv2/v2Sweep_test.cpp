#include "KMCommon/libv2/v2Sweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using v2::ColorQueue;
using v2::Edge;
using v2::Path;
using v2::SweepEdge;
using v2::SweepNode;
using P = v2::PointT<int>;

constexpr int kEdge = v2::kExactLimit - 1;

// Nodes and a path of source edges that outlive the sweep edges built here.
struct Graph {
    std::vector<std::unique_ptr<SweepNode>> nodes;
    Path path{3, 9};

    SweepNode* Node(P p)
    {
        for (auto& n : nodes)
            if (n->m_pt == p)
                return n.get();
        nodes.push_back(std::make_unique<SweepNode>(p));
        return nodes.back().get();
    }
    // A twin pair for a straight source edge a -> b; returns the edge from a.
    SweepEdge* Link(P a, P b, int f1 = 1, int f0 = 0)
    {
        auto* source = new Edge(a, b, f1, f0);
        path.InsertEdge(source, nullptr);
        auto* e = new SweepEdge(Node(a), Node(b), source, false);
        SweepEdge* twin = e->CreatePair();
        e->SetPair(twin);
        Node(a)->m_cluster.Add(e);
        Node(b)->m_cluster.Add(twin);
        return e;
    }
};

TEST(V2Sweep, ClusterRunsClockwise)
{
    Graph g;
    P o(0, 0);
    // Added out of order: up, toward smaller x, down-left, down, down-right, toward larger x.
    SweepEdge* up = g.Link(o, {0, -5});
    SweepEdge* left = g.Link(o, {-5, 0});
    SweepEdge* downLeft = g.Link(o, {-3, 5});
    SweepEdge* down = g.Link(o, {0, 5});
    SweepEdge* downRight = g.Link(o, {4, 5});
    SweepEdge* right = g.Link(o, {5, 0});
    SweepEdge* upRight = g.Link(o, {5, -1});
    std::vector<SweepEdge*> want{right, downRight, down, downLeft, left, up, upRight};
    std::vector<SweepEdge*> got(g.Node(o)->m_cluster.begin(), g.Node(o)->m_cluster.end());
    EXPECT_EQ(got, want);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i]->GetNextCW(), want[(i + 1) % want.size()]);
        EXPECT_EQ(want[(i + 1) % want.size()]->GetNextCCW(), want[i]);
    }
    EXPECT_TRUE(right->IsPositive());
    EXPECT_TRUE(downLeft->IsPositive());
    EXPECT_FALSE(up->IsPositive());
    EXPECT_FALSE(left->IsPositive());
    EXPECT_TRUE(left->IsHorz());
    SweepEdge lone(g.Node(o), g.Node({1, 1}));
    EXPECT_EQ(lone.GetNextCW(), nullptr);
}

// Directions far beyond 46,340 twips still compare by their true slopes.
TEST(V2Sweep, ClockwiseOrderIsExactForWideEdges)
{
    std::mt19937 rng(120);
    std::uniform_int_distribution<int> coord(-kEdge, kEdge);
    v2::SweepEdgeCW cw;
    SweepNode o(P(0, 0));
    for (int i = 0; i < 2000; ++i) {
        SweepNode na(P(coord(rng), coord(rng) | 1)), nb(P(coord(rng), coord(rng) | 1));
        SweepEdge a(&o, &na), b(&o, &nb);
        long double dxa = na.m_pt.x, dya = na.m_pt.y, dxb = nb.m_pt.x, dyb = nb.m_pt.y;
        if ((dya > 0) != (dyb > 0))
            continue;
        // Same half-plane: a comes first when it turns less far clockwise.
        bool want = dxa * dyb > dxb * dya;
        EXPECT_EQ(cw(&a, &b), want) << na.m_pt.x << "," << na.m_pt.y << " " << nb.m_pt.x << "," << nb.m_pt.y;
    }
}

TEST(V2Sweep, TwinsShareWrites)
{
    Graph g;
    SweepEdge* e = g.Link({0, 0}, {10, 0}, 3, 5);
    EXPECT_EQ(e->GetF(1), 3);
    EXPECT_EQ(e->GetF(0), 5);
    EXPECT_EQ(e->GetSId(), 9);
    EXPECT_EQ(e->GetLineStyle(), 3);
    SweepEdge* twin = e->m_twin;
    EXPECT_EQ(twin->m_twin, e);
    EXPECT_TRUE(twin->m_reversed);
    EXPECT_EQ(twin->GetF(1), 5);
    EXPECT_EQ(twin->GetF(0), 3);
    EXPECT_EQ(twin->m_start, e->m_end);
    e->SetF(0, 8);
    EXPECT_EQ(twin->GetF(1), 8);
    twin->SetSId(4);
    EXPECT_EQ(e->GetSId(), 4);
    e->SetVisistedFlag(true);
    EXPECT_TRUE(twin->GetVisistedFlag());
    // Clusters reach each pair through its reversed member.
    g.Node({10, 0})->SetSId(6);
    EXPECT_EQ(e->GetSId(), 6);
    g.Node({0, 0})->SetVisistedFlag(false);
    EXPECT_TRUE(e->GetVisistedFlag());
    g.Node({10, 0})->SetVisistedFlag(false);
    EXPECT_FALSE(e->GetVisistedFlag());
    EXPECT_EQ(e->GetBoundsRect(), v2::Rect(0, 0, 10, 0));
    auto reversed = std::make_unique<SweepEdge>(e->m_end, e->m_start, e->m_source, true);
    EXPECT_EQ(reversed->GetF(1), 5);
}

TEST(V2Sweep, ColorQueue)
{
    ColorQueue q;
    q.Push(0, 4);
    EXPECT_EQ(q.GetLeft(), 4);
    EXPECT_EQ(q.GetRight(), 0);
    q.Push(3, 3);
    EXPECT_EQ(q.GetLeft(), 4);
    q.Push(2, 0);  // 0 toggles back out, 2 in
    EXPECT_EQ(q.GetLeft(), 4);
    q.Push(0, 4);
    EXPECT_EQ(q.GetLeft(), 2);
    EXPECT_EQ(q.GetRight(), 4);
    q.Reset();
    q.Push(2, 0);
    q.Push(5, 0);
    EXPECT_EQ(q.GetLeft(), 5);  // fills 2 and 5 both crossed once

    Graph g;
    SweepEdge* e = g.Link({0, 0}, {0, 10}, 7, 1);
    e->m_twin->SetF(0, 2);  // the sweep edge's own fills do not count
    q.Reset();
    q.Push(e);
    EXPECT_EQ(q.GetLeft(), 7);
    q.Push(e->m_twin);
    EXPECT_EQ(q.GetLeft(), 0);
    EXPECT_EQ(q.GetRight(), 7);
}

TEST(V2Sweep, PointInLoop)
{
    Graph g;
    // Clockwise square (0, 0) (10, 0) (10, 10) (0, 10).
    v2::SweepLoop loop;
    P corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        loop.push_back(g.Link(corners[i], corners[(i + 1) % 4]));
    struct Case {
        P p;
        bool inside;
    } cases[] = {
        {{5, 5}, true},   {{15, 5}, false}, {{-1, 5}, false}, {{10, 5}, true},  // on the right edge: counts the left
        {{0, 5}, false},  // on the left edge: not counted
        {{5, 0}, true},   {{5, 10}, false}, {{5, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loop.PtInLoop(c.p), c.inside) << c.p.x << "," << c.p.y;
    auto [first, last] = loop.GetRange();
    EXPECT_EQ(first->m_pt, P(0, 0));
    EXPECT_EQ(last->m_pt, P(10, 10));
    EXPECT_EQ(v2::SweepLoop().GetRange().first, nullptr);
    loop.SetSId(5);
    EXPECT_EQ(loop[2]->m_twin->GetSId(), 5);

    v2::SweepSequence seq;
    for (SweepEdge* e : loop)
        seq.insert(e);
    seq.insert(loop[0]->m_twin);
    // Start nodes in point order; (10, 0) starts two edges, counter-clockwise.
    std::vector<P> starts;
    for (SweepEdge* e : seq)
        starts.push_back(e->m_start->m_pt);
    EXPECT_EQ(starts, (std::vector<P>{{0, 0}, {10, 0}, {10, 0}, {0, 10}, {10, 10}}));
    auto it = std::next(seq.begin());
    EXPECT_EQ(*it, loop[0]->m_twin);  // toward smaller x comes before down
    seq.SetVisistedFlag(true);
    EXPECT_TRUE(loop[3]->m_twin->GetVisistedFlag());
}

TEST(V2Sweep, ThroughOtherEdge)
{
    Graph g;
    SweepEdge* a = g.Link({0, 0}, {10, 0});
    SweepNode* end = g.Node({10, 0});
    EXPECT_FALSE(end->ThroughOtherEdge(a->m_source));
    // The same line drawn back is no other edge.
    SweepEdge* back = g.Link({10, 0}, {0, 0});
    EXPECT_FALSE(end->ThroughOtherEdge(a->m_source));
    EXPECT_FALSE(end->ThroughOtherEdge(back->m_source));
    g.Link({10, 0}, {10, 10});
    EXPECT_TRUE(end->ThroughOtherEdge(a->m_source));
}

}  // namespace
