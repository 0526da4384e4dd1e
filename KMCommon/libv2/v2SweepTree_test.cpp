#include "KMCommon/libv2/v2SweepTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "KMCommon/libv2/v2SweepGraph_test.h"
#include "KMCommon/libv2/v2Uncross_test.h"

namespace {

using v2::Edge;
using v2::Int128;
using v2::Path;
using v2::Shape;
using v2::SweepEdge;
using v2::SweepTree;
using P = v2::PointT<int>;

int PieceCount(const Edge* e)
{
    int n = 0;
    for (const SweepEdge* s = e->m_sweep; s; s = s->m_nextPiece)
        ++n;
    return n;
}

TEST(V2SweepTree, BuildsOneNodePerPoint)
{
    Shape shape;
    // Two paths sharing (10, 0).
    v2test::AddSegment(shape, {0, 0}, {10, 0});
    v2test::AddSegment(shape, {10, 0}, {10, 10});
    SweepTree* tree = shape.GetSweepTree();
    EXPECT_EQ(tree->m_nodes.size(), 3u);
    EXPECT_FALSE(shape.GetUpdate());
    EXPECT_EQ(shape.GetSweepTree(), tree);

    // A closed path: a cycle of nodes, two edges at each.
    Shape ring;
    v2test::AddRing(ring, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    SweepTree* r = ring.GetSweepTree();
    ASSERT_EQ(r->m_nodes.size(), 4u);
    for (v2::SweepNode* n : r->m_nodes)
        EXPECT_EQ(n->m_cluster.size(), 2u);
    for (Path* p = ring.GetFirstPath(); p; p = p->Next())
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next()) {
            ASSERT_NE(e->m_sweep, nullptr);
            EXPECT_EQ(e->m_sweep->m_source, e);
            EXPECT_EQ(e->m_sweep->m_twin->m_twin, e->m_sweep);
            EXPECT_EQ(e->m_sweep->A(), e->m_start);
        }
    // A change marks the shape and the next query rebuilds.
    v2test::AddSegment(ring, {20, 20}, {30, 30});
    EXPECT_TRUE(ring.GetUpdate());
    EXPECT_EQ(ring.GetSweepTree()->m_nodes.size(), 6u);
}

TEST(V2SweepTree, ZeroEdgesGiveNoSweepEdge)
{
    Shape shape;
    auto* path = new Path(0, 0);
    auto* a = new Edge(P(0, 0), P(5, 0), 1, 0);
    auto* zero = new Edge(P(5, 0), P(5, 0), 1, 0);
    auto* loop = new Edge(P(5, 0), P(40, 40), P(5, 0), 1, 0);
    auto* b = new Edge(P(5, 0), P(5, 9), 1, 0);
    for (Edge* e : {a, zero, loop, b})
        path->InsertEdge(e, nullptr);
    shape.InsertPath(path, nullptr);
    SweepTree* tree = shape.GetSweepTree();
    EXPECT_EQ(tree->m_nodes.size(), 3u);
    EXPECT_EQ(zero->m_sweep, nullptr);
    EXPECT_EQ(loop->m_sweep, nullptr);
    EXPECT_EQ(a->m_sweep->m_end, b->m_sweep->m_start);
}

TEST(V2SweepTree, CurvesBecomeChainedPieces)
{
    Shape shape;
    auto* path = new Path(0, 0);
    // Control point 18 twips off the chord: one piece.
    auto* shallow = new Edge(P(0, 0), P(50, 18), P(100, 0), 1, 0);
    // Far off it: several, in the curve's direction.
    auto* deep = new Edge(P(100, 0), P(50, 900), P(0, 0), 1, 0);
    path->InsertEdge(shallow, nullptr);
    path->InsertEdge(deep, nullptr);
    shape.InsertPath(path, nullptr);
    shape.GetSweepTree();
    EXPECT_EQ(PieceCount(shallow), 1);
    ASSERT_GT(PieceCount(deep), 2);
    P at = deep->m_start;
    const SweepEdge* last = nullptr;
    for (const SweepEdge* s = deep->m_sweep; s; s = s->m_nextPiece) {
        EXPECT_EQ(s->A(), at);
        EXPECT_EQ(s->m_prevPiece, last);
        EXPECT_FALSE(s->IsZero());
        // The twins chain the same way.
        EXPECT_EQ(s->m_twin->m_nextPiece, s->m_nextPiece ? s->m_nextPiece->m_twin : nullptr);
        at = s->B();
        last = s;
    }
    EXPECT_EQ(at, deep->m_end);
}

TEST(V2SweepTree, ComponentsAndClosingEdges)
{
    Shape shape;
    v2test::AddRing(shape, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    v2test::AddRing(shape, {{20, 0}, {30, 0}, {30, 10}, {20, 10}});
    v2test::AddSegment(shape, {50, 0}, {60, 5});
    std::unique_ptr<SweepTree> tree(shape.CreateSweepTree());
    ASSERT_EQ(tree->m_components.size(), 3u);
    EXPECT_EQ(tree->m_components[0]->m_nodes.size(), 4u);
    EXPECT_EQ(tree->m_components[2]->m_nodes.size(), 2u);
    std::vector<int> closing(3, 0);
    for (auto& [edge, component] : tree->m_closingEdges)
        for (int i = 0; i < 3; ++i)
            if (tree->m_components[i] == component)
                ++closing[i];
    EXPECT_EQ(closing, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(tree->m_components[0]->GetShape(), &shape);
    // The shape's own tree has no components.
    EXPECT_TRUE(shape.GetSweepTree()->m_components.empty());
}

// The recursive walk's order: from (0, 0) clockwise, so the edge toward
// larger x first; the cycle closes on the way back up.
TEST(V2SweepTree, ComponentWalkClosesTheCycleWhereTheRecursionWould)
{
    Shape shape;
    v2test::AddRing(shape, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::unique_ptr<SweepTree> tree(shape.CreateSweepTree());
    ASSERT_EQ(tree->m_closingEdges.size(), 1u);
    SweepEdge* closing = tree->m_closingEdges.begin()->first;
    EXPECT_EQ(closing->A(), P(0, 10));
    EXPECT_EQ(closing->B(), P(0, 0));
}

// A long outline: the walk and the sweep need no stack per node; crowded
// points, coincident edges and long chains cost logarithmic time per event.
// (Budget: under ten seconds under the sanitizers, with no timing checked.)
TEST(V2SweepTree, LongChainsAndCrowdedPoints)
{
    Shape chain;
    auto* path = new Path(0, 0);
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        path->InsertEdge(new Edge(P(i * 3, (i % 2) * 5), P((i + 1) * 3, ((i + 1) % 2) * 5), 1, 0), nullptr);
    path->InsertEdge(new Edge(P(n * 3, 0), P(0, 0), 1, 0), nullptr);
    chain.InsertPath(path, nullptr);
    std::unique_ptr<SweepTree> tree(chain.CreateSweepTree());
    EXPECT_EQ(tree->m_components.size(), 1u);
    EXPECT_EQ(tree->m_components[0]->m_nodes.size(), size_t(n) + 1);
    EXPECT_EQ(tree->m_closingEdges.size(), 1u);
    SweepTree* own = chain.GetSweepTree();
    own->Uncross();
    // The closing edge runs along row 0 through every node there.
    Edge* back = path->GetLastEdge();
    const SweepEdge* pos = back->m_sweep->IsPositive() ? back->m_sweep : back->m_sweep->m_twin;
    EXPECT_EQ(pos->m_splits.size(), size_t(n / 2 - 1));

    // 10,000 edges through one point, and 10,000 ending at one point.
    Shape star;
    for (int i = -5000; i < 5000; ++i)
        v2test::AddSegment(star, {i, -5000}, {-i, 5000});
    star.GetSweepTree()->Uncross();
    for (Path* p = star.GetFirstPath(); p; p = p->Next()) {
        const SweepEdge* s = p->GetFirstEdge()->m_sweep;
        const SweepEdge* e = s->IsPositive() ? s : s->m_twin;
        ASSERT_EQ(e->m_splits, (std::set<P>{{0, 0}})) << e->AX();
    }
    Shape fan;
    for (int i = -5000; i < 5000; ++i)
        v2test::AddSegment(fan, {i, i % 2 ? -7000 : 7000}, {0, 0});
    fan.GetSweepTree()->Uncross();
    EXPECT_EQ(fan.GetSweepTree()->m_nodes.size(), 10001u);

    // 5,000 coincident edges, crossed by one more: one colinear group.
    Shape same;
    for (int i = 0; i < 5000; ++i)
        v2test::AddSegment(same, {0, 0}, {3000, 2000});
    v2test::AddSegment(same, {0, 2000}, {3000, 0});
    same.GetSweepTree()->Uncross();
    for (Path* p = same.GetFirstPath(); p; p = p->Next()) {
        const SweepEdge* s = p->GetFirstEdge()->m_sweep;
        const SweepEdge* e = s->IsPositive() ? s : s->m_twin;
        ASSERT_EQ(e->m_splits, (std::set<P>{{1500, 1000}}));
    }

    // A long chain of pieces along one line, and a curve flattened into
    // many pieces crossed by a comb of lines.
    Shape line;
    auto* along = new Path(0, 0);
    for (int i = 0; i < 20000; ++i)
        along->InsertEdge(new Edge(P(i * 2, i), P(i * 2 + 2, i + 1), 1, 0), nullptr);
    line.InsertPath(along, nullptr);
    v2test::AddSegment(line, {0, 20000}, {40000, 0});
    line.GetSweepTree()->Uncross();
    v2test::CheckUncrossed(line, "chain along a line");
    Shape comb;
    auto* curve = new Path(0, 0);
    curve->InsertEdge(new Edge(P(0, 0), P(400000, 800000), P(800000, 0), 1, 0), nullptr);
    comb.InsertPath(curve, nullptr);
    for (int x = 1000; x < 800000; x += 4000)
        v2test::AddSegment(comb, {x, -10}, {x + 7, 400010});
    comb.GetSweepTree()->Uncross();
    EXPECT_GT(PieceCount(curve->GetFirstEdge()), 100);
    v2test::CheckUncrossed(comb, "comb over a curve");
}

TEST(V2SweepTree, UncrossLeavesNoCrossingsRandomSegments)
{
    std::mt19937 rng(5606);
    struct Round {
        const char* name;
        int segments;
        int span;
        bool axisBias;
    };
    // Coordinates from 0 to span; from -span to span for spans above 1000.
    const Round rounds[] = {
        {"sparse", 80, 400, false},
        {"dense grid", 60, 16, false},
        {"axis-parallel mix", 70, 60, true},
        {"wide coordinates", 40, v2::kExactLimit - 1, false},
        {"tiny grid", 120, 8, false},
        {"tiny axis-parallel grid", 120, 6, true},
        {"both signs", 80, 1001, false},
        {"curves", 30, 3000, false},
    };
    for (const Round& r : rounds) {
        std::uniform_int_distribution<int> coord(r.span > 1000 ? -r.span : 0, r.span);
        Shape shape;
        for (int i = 0; i < r.segments; ++i) {
            P a(coord(rng), coord(rng)), b(coord(rng), coord(rng));
            if (r.axisBias && i % 3 == 0)
                b.y = a.y;
            else if (r.axisBias && i % 3 == 1)
                b.x = a.x;
            if (a == b)
                continue;
            if (std::string(r.name) == "curves") {
                auto* path = new Path(0, 0);
                path->InsertEdge(new Edge(a, P(coord(rng), coord(rng)), b, 1, 0), nullptr);
                shape.InsertPath(path, nullptr);
                continue;
            }
            v2test::AddSegment(shape, a, b);
        }
        shape.GetSweepTree()->Uncross();
        v2test::CheckUncrossed(shape, r.name);
    }
}

TEST(V2SweepTree, UncrossNearTheExactLimit)
{
    const int L = v2::kExactLimit - 1;
    Shape shape;
    v2test::AddSegment(shape, {-L, -L}, {L, L - 1});
    v2test::AddSegment(shape, {-L, L}, {L, -L + 3});
    v2test::AddSegment(shape, {-L, 7}, {L, 5});
    v2test::AddSegment(shape, {3, -L}, {2, L});
    shape.GetSweepTree()->Uncross();
    v2test::CheckUncrossed(shape, "near the limit");
    int withSplits = 0;
    for (Path* p = shape.GetFirstPath(); p; p = p->Next()) {
        const SweepEdge* s = p->GetFirstEdge()->m_sweep;
        const SweepEdge* e = s->IsPositive() ? s : s->m_twin;
        withSplits += !e->m_splits.empty();
    }
    EXPECT_EQ(withSplits, 4);
}

// Rows that would cost the whole status or every horizontal edge each:
// teeth ending inside the pieces of one long horizontal chain, and long
// edges beside thousands of rows of short ones.
TEST(V2SweepTree, CrowdedRowsStayCheap)
{
    Shape comb;
    auto* chain = new Path(0, 0);
    const int n = 10000;
    for (int i = 0; i < n; ++i)
        chain->InsertEdge(new Edge(P(2 * i, 1000), P(2 * i + 2, 1000), 1, 0), nullptr);
    comb.InsertPath(chain, nullptr);
    for (int i = 0; i < n; ++i)
        v2test::AddSegment(comb, {2 * i + 1, 0}, {2 * i + 1, 1000});
    comb.GetSweepTree()->Uncross();
    for (Edge* e = chain->GetFirstEdge(); e; e = e->Next()) {
        const SweepEdge* s = e->m_sweep;
        ASSERT_EQ(s->m_splits, (std::set<P>{{e->m_start.x + 1, 1000}}));
    }

    Shape beside;
    for (int i = 0; i < 3000; ++i)
        v2test::AddSegment(beside, {i, 0}, {i + 1, 6000});
    for (int i = 0; i < 3000; ++i)
        v2test::AddSegment(beside, {100000, 2 * i}, {100003, 2 * i + 1});
    beside.GetSweepTree()->Uncross();
    int split = 0;
    for (Path* p = beside.GetFirstPath(); p; p = p->Next()) {
        const SweepEdge* s = p->GetFirstEdge()->m_sweep;
        split += !(s->IsPositive() ? s : s->m_twin)->m_splits.empty();
    }
    EXPECT_EQ(split, 0);
}

// A walk round a ring whose curve is cut by the walk's start: the loop's
// edge list names the curve once.
TEST(V2SweepTree, WalkToLoopEdgeList)
{
    Shape shape;
    auto* path = new Path(0, 0);
    auto* curve = new Edge(P(0, 0), P(500, -900), P(1000, 0), 1, 0);
    auto* down = new Edge(P(1000, 0), P(1000, 500), 1, 0);
    auto* back = new Edge(P(1000, 500), P(0, 0), 1, 0);
    for (Edge* e : {curve, down, back})
        path->InsertEdge(e, nullptr);
    shape.InsertPath(path, nullptr);
    shape.GetSweepTree();
    std::vector<SweepEdge*> pieces;
    for (SweepEdge* s = curve->m_sweep; s; s = s->m_nextPiece)
        pieces.push_back(s);
    ASSERT_GT(pieces.size(), 2u);
    v2::SweepLoop walk;
    // From the middle of the curve round to it again.
    walk.insert(walk.end(), pieces.begin() + 1, pieces.end());
    walk.push_back(down->m_sweep);
    walk.push_back(back->m_sweep);
    walk.push_back(pieces[0]);
    std::vector<Edge*> edges;
    walk.ToLoop(edges);
    EXPECT_EQ(edges, (std::vector<Edge*>{curve, down, back}));
}

}  // namespace
