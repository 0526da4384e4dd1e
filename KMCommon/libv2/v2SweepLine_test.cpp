/*
 * Tests the two row orders, the status's list and treap, colinear groups, removal flags, head runs
 * and the row scan. Order collects every edge as iteration reaches it, members included, while
 * Heads follows only group heads through GetLeft. Edges come from a Graph, which keeps their nodes
 * and source paths alive for each test. Each case checks list order, agreement between tree and
 * list, group order or SweepLine pass sizes against values worked out by hand.
 */
#include "KMCommon/libv2/v2SweepLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "KMCommon/libv2/v2SweepGraph_test.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace {

using v2::SweepEdge;
using v2::SweepEdgeLeft;
using v2::SweepEdgeRight;
using v2::SweepStatus;
using v2test::Graph;
using P = v2::PointT<int>;

// Iteration enters each group after its head, so this lists every edge in status order.
std::vector<SweepEdge*> Order(SweepStatus& s)
{
    std::vector<SweepEdge*> out;
    for (SweepEdge* e : s)
        out.push_back(e);
    return out;
}

// GetLeft skips members and moves from head to head until end().
std::vector<SweepEdge*> Heads(SweepStatus& s)
{
    std::vector<SweepEdge*> out;
    for (auto it = s.begin(); it != s.end(); it = s.GetLeft(it))
        out.push_back(*it);
    return out;
}

TEST(V2SweepStatus, OrderOnTheRow)
{
    Graph g;
    struct Case {
        const char* name;
        P a0, a1, b0, b1;
        int row;
        bool aRightOfB;
        bool bRightOfA;
        // The mirror order is strict: a tie at a horizontal's start x is
        // left of neither.
        bool mirrorTie = false;
    };
    // Crossing case: on row 2 the edges meet x 2 and 8, so a is right; on row 7 they meet x 7 and
    // 3, so b is. The near-limit case keeps coordinates just under 2^29 to test that the 128-bit
    // products stay exact.
    const Case cases[] = {
        {"smaller x", {0, 0}, {0, 10}, {5, 0}, {5, 10}, 3, true, false},
        {"same point, smaller dx/dy is right", {0, 0}, {-1, 2}, {0, 0}, {2, 2}, 0, true, false},
        {"crossing: order taken on the row", {0, 0}, {10, 10}, {10, 0}, {0, 10}, 2, true, false},
        {"crossing: below it the order turns", {0, 0}, {10, 10}, {10, 0}, {0, 10}, 7, false, true},
        {"equal slope and place: neither", {0, 0}, {4, 8}, {2, 4}, {6, 12}, 5, false, false},
        {"horizontals by start x", {0, 3}, {9, 3}, {1, 3}, {2, 3}, 3, true, false},
        {"horizontals of one start x: neither", {1, 3}, {9, 3}, {1, 3}, {2, 3}, 3, false, false},
        {"sloped edge at a horizontal's start x is right of it", {4, 0}, {4, 9}, {4, 3}, {8, 3}, 3, true, false, true},
        {"horizontal left of a sloped edge meeting further right", {0, 3}, {2, 3}, {5, 0}, {5, 9}, 3, true, false},
        {"near the exact limit", {-(1 << 29) + 1, -(1 << 29) + 1}, {(1 << 29) - 1, (1 << 29) - 1},
         {-(1 << 29) + 2, -(1 << 29) + 1}, {(1 << 29) - 1, (1 << 29) - 2}, 0, true, false},
    };
    for (const Case& c : cases) {
        // Fresh edges per case, kept alive by g until the test ends.
        SweepEdge* a = g.Link(c.a0, c.a1);
        SweepEdge* b = g.Link(c.b0, c.b1);
        EXPECT_EQ(SweepEdgeRight(c.row)(a, b), c.aRightOfB) << c.name;
        EXPECT_EQ(SweepEdgeRight(c.row)(b, a), c.bRightOfA) << c.name;
        // The mirror order.
        EXPECT_EQ(SweepEdgeLeft(c.row)(b, a), c.aRightOfB && !c.mirrorTie) << c.name;
        // b left of a under SweepEdgeLeft means a right of b, so the mirror checks reuse the same
        // flags, apart from the horizontal tie.
        EXPECT_EQ(SweepEdgeLeft(c.row)(a, b), c.bRightOfA) << c.name;
    }
}

TEST(V2SweepStatus, InsertAndEraseKeepTheOrder)
{
    Graph g;
    SweepStatus s;
    s.m_row = 5;
    SweepEdge* a = g.Link({0, 0}, {0, 10});
    SweepEdge* b = g.Link({5, 0}, {5, 10});
    SweepEdge* c = g.Link({9, 0}, {9, 10});
    // Verticals at distinct x each start a head, so every insert returns true whatever the order.
    EXPECT_TRUE(s.insert(c));
    EXPECT_TRUE(s.insert(a));
    EXPECT_TRUE(s.insert(b));
    EXPECT_EQ(Order(s), (std::vector<SweepEdge*>{a, b, c}));
    // back() is the largest x, c at 9, since begin() is the right end.
    EXPECT_EQ(s.back(), c);
    EXPECT_EQ(*s.GetLeft(a), b);
    EXPECT_EQ(*s.GetRight(b), a);
    // a is the right-most head, so its right neighbour is the sentinel, seen as end().
    EXPECT_EQ(s.GetRight(a), s.end());
    // The only edge between two others: they become neighbours.
    EXPECT_TRUE(s.erase(b));
    EXPECT_EQ(*s.GetLeft(a), c);
    EXPECT_EQ(*s.GetRight(c), a);
    EXPECT_EQ(b->m_left, nullptr);
    EXPECT_FALSE(b->InStatus());
    // Erases the left-most head, c.
    s.pop_back();
    EXPECT_EQ(Order(s), (std::vector<SweepEdge*>{a}));
    s.clear();
    EXPECT_TRUE(s.empty());
    // clear also drops every tree node, so the head count returns to zero.
    EXPECT_EQ(s.HeadCount(), 0);
}

TEST(V2SweepStatus, ColinearGroups)
{
    Graph g;
    SweepStatus s;
    s.m_row = 4;
    // On row 4, s1, s0 and s0Wide all meet x 2 with dx/dy 1/2, so they form one group; left at x 9
    // stays apart.
    SweepEdge* left = g.Link({9, 0}, {9, 10});
    // Overlapping edges of one slope: shape id ascending, then line style
    // descending, whatever the insertion order.
    SweepEdge* s1 = g.Link({0, 0}, {4, 8}, 1, 0);
    SweepEdge* s0 = g.Link({1, 2}, {3, 6}, 0, 2);
    SweepEdge* s0Wide = g.Link({2, 4}, {5, 10}, 0, 7);
    EXPECT_TRUE(s.insert(left));
    EXPECT_TRUE(s.insert(s1));
    // s0 joins s1's group and heads it by its lower shape id; no new head forms, so insert returns
    // false.
    EXPECT_FALSE(s.insert(s0));
    EXPECT_FALSE(s.insert(s0Wide));
    EXPECT_EQ(Order(s), (std::vector<SweepEdge*>{s0Wide, s0, s1, left}));
    // Heads sees the group only through its head.
    EXPECT_EQ(Heads(s), (std::vector<SweepEdge*>{s0Wide, left}));
    EXPECT_EQ(*s.GetNextColinear(s0Wide), s0);
    EXPECT_EQ(s.GetNextColinear(s1), s.end());
    EXPECT_EQ(s.HeadCount(), 2);
    // A head with members: the next one takes its place.
    EXPECT_FALSE(s.erase(s0Wide));
    EXPECT_EQ(Order(s), (std::vector<SweepEdge*>{s0, s1, left}));
    EXPECT_EQ(*s.GetLeft(s0), left);
    EXPECT_EQ(*s.GetRight(left), s0);
    // A member below the head.
    EXPECT_FALSE(s.erase(s1));
    EXPECT_EQ(Order(s), (std::vector<SweepEdge*>{s0, left}));
    // s0 is now alone, so erasing it removes a head and returns true.
    EXPECT_TRUE(s.erase(s0));
    EXPECT_EQ(Order(s), (std::vector<SweepEdge*>{left}));

    // Horizontal edges with one start x and different lengths form a group.
    SweepStatus h;
    h.m_row = 3;
    SweepEdge* longer = g.Link({1, 3}, {9, 3});
    SweepEdge* shorter = g.Link({1, 3}, {2, 3});
    // Both start at x 1, so neither is right of the other and shorter joins longer's group.
    EXPECT_TRUE(h.insert(longer));
    EXPECT_FALSE(h.insert(shorter));
    EXPECT_EQ(h.HeadCount(), 1);
}

TEST(V2SweepStatus, RemoveColinearEdgesFlagsOtherSourcesOfNoGreaterShapeId)
{
    Graph g;
    SweepStatus s;
    s.m_row = 1;
    // One vertical segment on three paths forms one group. same ties with head and goes in front
    // of it; higher, with shape id 2, goes last.
    SweepEdge* head = g.Link({0, 0}, {0, 4}, 1, 0);
    SweepEdge* same = g.Link({0, 0}, {0, 4}, 1, 0);
    SweepEdge* higher = g.Link({0, 0}, {0, 4}, 2, 0);
    s.insert(head);
    s.insert(same);
    s.insert(higher);
    ASSERT_EQ(Order(s).front(), same);
    // Only head is flagged: it has another source and an equal shape id. higher has a greater id,
    // and same is e itself.
    s.RemoveColinearEdges(same);
    EXPECT_TRUE(head->m_source->GetRemovedFlag());
    EXPECT_FALSE(higher->m_source->GetRemovedFlag());
    EXPECT_FALSE(same->m_source->GetRemovedFlag());
}

// Many edges in random order: the list follows the row order, the tree
// agrees with it, and reversing and sorting runs keep it whole.
TEST(V2SweepStatus, RandomInsertionsFollowTheRowOrder)
{
    // A fixed seed keeps the run repeatable. Every edge spans from y at most -1 to y at least 1,
    // so all cross row 0 and none is horizontal.
    std::mt19937 rng(56);
    std::uniform_int_distribution<int> coord(-300, 300);
    Graph g;
    std::vector<SweepEdge*> edges;
    for (int i = 0; i < 400; ++i) {
        P a(coord(rng), -1 - (coord(rng) & 255)), b(coord(rng), 1 + (coord(rng) & 255));
        edges.push_back(g.Link(a, b, i % 3, i % 5));
    }
    SweepStatus s;
    s.m_row = 0;
    for (SweepEdge* e : edges)
        s.insert(e);
    // The list must reach every edge, heads plus members, and no edge may lie strictly right of
    // the one before it.
    auto check = [&]() {
        std::vector<SweepEdge*> order = Order(s);
        ASSERT_EQ(order.size(), s.HeadCount() + std::count_if(order.begin(), order.end(), [](SweepEdge* e) {
                                    return e->m_colinearPrev != nullptr;
                                }));
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_FALSE(SweepEdgeRight(0)(order[i], order[i - 1])) << i;
    };
    check();
    EXPECT_EQ(Order(s).size(), edges.size());
    std::shuffle(edges.begin(), edges.end(), rng);
    // Erasing a shuffled half mixes member, promoted-head and lone-head cases.
    for (size_t i = 0; i < edges.size() / 2; ++i)
        s.erase(edges[i]);
    check();
    EXPECT_EQ(Order(s).size(), edges.size() - edges.size() / 2);
    // Reverse a run of heads, then sort it back.
    std::vector<SweepEdge*> heads = Heads(s);
    ASSERT_GT(heads.size(), 20u);
    std::vector<SweepEdge*> run(heads.begin() + 5, heads.begin() + 15);
    // Reversing heads 5 to 14 puts the run's ends in each other's places.
    EXPECT_TRUE(SweepStatus::ReverseRange(run.front(), run.back()));
    std::vector<SweepEdge*> reversed = Heads(s);
    EXPECT_EQ(reversed[5], run.back());
    EXPECT_EQ(reversed[14], run.front());
    // Not reachable: the left edge lies right.
    EXPECT_FALSE(SweepStatus::ReverseRange(heads[30], heads[2]));
    std::vector<SweepEdge*> now(reversed.begin() + 5, reversed.begin() + 15);
    // Distinct heads are strictly ordered on the row, so sorting the reversed run restores the
    // original heads exactly.
    EXPECT_TRUE(s.SortRun(now));
    EXPECT_EQ(Heads(s), heads);
    check();
    // Insertion still finds its place through the tree.
    for (size_t i = 0; i < edges.size() / 2; ++i)
        s.insert(edges[i]);
    check();
    EXPECT_EQ(Order(s).size(), edges.size());
}

TEST(V2SweepStatus, HeadsThroughAPoint)
{
    Graph g;
    SweepStatus s;
    s.m_row = 2;
    // On row 2, a (slope 1), b (vertical) and c (slope -1) all meet x 2, while beside meets x 3
    // and far meets x -9.
    SweepEdge* far = g.Link({-9, 0}, {-9, 9});
    SweepEdge* a = g.Link({0, 0}, {4, 4});
    SweepEdge* b = g.Link({2, 0}, {2, 4});
    SweepEdge* c = g.Link({4, 0}, {0, 4});
    SweepEdge* beside = g.Link({3, 0}, {3, 4});
    for (SweepEdge* e : {c, beside, far, b, a})
        s.insert(e);
    // The tied heads come out right to left by dx/dy just below the row: c at -1, b at 0, a at 1.
    EXPECT_EQ(s.HeadsThrough(2), (std::vector<SweepEdge*>{c, b, a}));
    // No head meets x 1. The first head at or beyond it is at x 2, so the run is empty.
    EXPECT_TRUE(s.HeadsThrough(1).empty());
}

TEST(V2SweepStatus, PointsRightOfAPoint)
{
    v2::Shape shape;
    v2test::AddSegment(shape, {0, 0}, {0, 10});    // passes right of (5, 5)
    v2test::AddSegment(shape, {5, 0}, {5, 10});    // through the point: out
    v2test::AddSegment(shape, {1, 0}, {1, 5});     // ends on the row: out
    v2test::AddSegment(shape, {2, 5}, {2, 9});     // starts on the row: in
    v2test::AddSegment(shape, {9, 0}, {9, 10});    // left of the point: out
    v2test::AddSegment(shape, {-3, 5}, {-1, 5});   // horizontal: out
    v2test::AddSegment(shape, {3, 10}, {3, 20});   // below: out
    v2::SweepTree* tree = shape.GetSweepTree();
    SweepStatus s;
    // For (2,5)-(2,9), dy 4 times (2 - 5) is -12, below zero, so the edge counts as right of the
    // point.
    tree->GetSweepLineRight({5, 5}, s);
    std::vector<int> xs;
    for (SweepEdge* e : s)
        xs.push_back(e->AX());
    EXPECT_EQ(xs, (std::vector<int>{0, 2}));
}

TEST(V2SweepLine, RowScanOfASquare)
{
    v2::Shape shape;
    // Two horizontal edges and two vertical sides, with nodes only on rows 0 and 10.
    v2test::AddRing(shape, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    v2::SweepLine line(shape.GetSweepTree());
    struct Row {
        int y;
        size_t pass1, pass2;
    };
    std::vector<Row> rows;
    // Runs each row's passes in the header's order and records the status size after pass 1 and
    // after pass 2.
    while (!line.IsDone()) {
        line.ActiveHorzs();
        size_t pass1 = Order(line.m_status).size();
        line.Unactive();
        line.Active();
        size_t pass2 = Order(line.m_status).size();
        rows.push_back({line.GetRow(), pass1, pass2});
        line.UnactiveHorzs();
        line.Step();
    }
    // Only two distinct ys carry nodes, so the loop runs twice.
    ASSERT_EQ(rows.size(), 2u);
    // Row 0: the top edge, then it and the two sides leaving downward.
    EXPECT_EQ(rows[0].y, 0);
    EXPECT_EQ(rows[0].pass1, 1u);
    EXPECT_EQ(rows[0].pass2, 3u);
    // Row 10: the sides arriving and the bottom edge, then the bottom alone.
    EXPECT_EQ(rows[1].y, 10);
    EXPECT_EQ(rows[1].pass1, 3u);
    EXPECT_EQ(rows[1].pass2, 1u);
    // UnactiveHorzs on row 10 erases the bottom edge, the last one left.
    EXPECT_TRUE(line.m_status.empty());
}

}  // namespace
