/*
 * Tests of the loop searches on small shapes. They check a triangle's outer walk, the sorted loops
 * and loose edges of two nested squares with a dangling edge, and that the loop list repeats from
 * run to run. They also check the edges found inside the outer square, and the fill reported at
 * points inside, between and outside nested boxes.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

#include "KMCommon/libv2/v2Loop.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepGraph_test.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace {

using v2::Edge;
using v2::Loop;
using v2::Path;
using v2::Shape;
using v2::SweepEdge;
using v2::SweepLoop;
using v2::SweepTree;
using P = v2::PointT<int>;

// The corners go in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1). Every edge gets 0 through
// SetF(1, ...) and the box's fill through SetF(0, ...).
Path* AddBox(Shape& s, int x0, int y0, int x1, int y1, int fill)
{
    const std::vector<P> pts{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    Path* path = v2test::AddRing(s, pts);
    for (Edge* e = path->GetFirstEdge(); e; e = e->Next()) {
        e->SetF(1, 0);
        e->SetF(0, fill);
    }
    return path;
}

TEST(V2SweepLoops, MaxLoopOfATriangleKeepsTheOutsideRight)
{
    Shape s;
    v2test::AddRing(s, {{0, 0}, {20, 10}, {5, 20}});
    SweepLoop walk;
    ASSERT_TRUE(s.GetSweepTree()->FindMaxLoop(walk));
    ASSERT_EQ(walk.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(walk[i]->B(), walk[(i + 1) % 3]->A());
    // Outside on the walk's right on screen: counter-clockwise.
    long long area2 = 0;
    // Shoelace sum, twice the signed area. The ring's own vertex order gives +350, so a negative
    // sum means the walk runs the other way round.
    for (const SweepEdge* e : walk)
        area2 += (long long)e->A().x * e->B().y - (long long)e->B().x * e->A().y;
    EXPECT_LT(area2, 0);
    Shape empty;
    // A shape with no nodes gives no walk.
    EXPECT_FALSE(empty.GetSweepTree()->FindMaxLoop(walk));
}

TEST(V2SweepLoops, LoopsAndLooseEdges)
{
    Shape s;
    AddBox(s, 0, 0, 30, 30, 1);
    AddBox(s, 10, 10, 20, 20, 2);
    // A dangling edge from the outer square's corner.
    auto* d = new Path(0, 0);
    d->InsertEdge(new Edge(P(30, 30), P(40, 40), 1, 1), nullptr);
    s.InsertPath(d, nullptr);
    std::unique_ptr<SweepTree> tree(s.CreateSweepTree());
    std::list<Loop*> loops;
    tree->GetSortedLoops(&loops);
    // Only the outer square is left at the top, with the inner square as its one sub loop.
    ASSERT_EQ(loops.size(), 1u);
    Loop* outer = loops.front();
    EXPECT_EQ(outer->size(), 4u);
    ASSERT_EQ(outer->GetSubLoops().size(), 1u);
    EXPECT_NE(outer->GetSubLoops().front()->GetLoopDirection(), outer->GetLoopDirection());
    std::vector<Edge*> loose;
    tree->GetNonLoopEdges(&loose);
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0]->GetPath(), d);
    for (Loop* l : loops)
        delete l;

    // Two runs list the same loops in the same order.
    auto firsts = [](Shape& shape) {
        std::unique_ptr<SweepTree> t(shape.CreateSweepTree());
        std::list<Loop*> all;
        t->GetAllLoops(&all);
        std::vector<P> out;
        for (Loop* l : all) {
            out.push_back(l->front()->m_start);
            delete l;
        }
        return out;
    };
    // The remove flags are cleared before each build so both runs start from the same shape state;
    // the two squares give two loops.
    s.ClearRemoveFlags();
    std::vector<P> one = firsts(s);
    s.ClearRemoveFlags();
    EXPECT_EQ(firsts(s), one);
    EXPECT_EQ(one.size(), 2u);
}

TEST(V2SweepLoops, EdgesInsideALoop)
{
    Shape s;
    AddBox(s, 0, 0, 30, 30, 1);
    AddBox(s, 10, 10, 20, 20, 2);
    // This box lies outside the outer square, so none of its edges may be reported.
    AddBox(s, 50, 0, 60, 10, 3);
    SweepTree* tree = s.GetSweepTree();
    SweepLoop walk;
    ASSERT_TRUE(tree->FindMaxLoop(walk));
    v2::SweepSequence inside;
    tree->FindEdgesInLoop(walk, inside);
    // The inner square's two sides and its top and bottom, positive pieces.
    EXPECT_EQ(inside.size(), 4u);
    for (const SweepEdge* e : inside) {
        EXPECT_TRUE(e->IsPositive());
        EXPECT_GE(e->AX(), 10);
        EXPECT_LE(e->AX(), 20);
        EXPECT_EQ(e->GetSId(), 0);
    }
}

TEST(V2SweepLoops, FillAndWinding)
{
    struct Case {
        P p;
        int fill;
    };
    Shape s;
    AddBox(s, 0, 0, 30, 30, 2);
    AddBox(s, 10, 10, 20, 20, 4);
    // (25, 25) lies between the squares and gets the outer fill; (40, 5) is outside both and gets
    // 0.
    for (const Case& c : std::vector<Case>{{{5, 5}, 2}, {{15, 15}, 4}, {{40, 5}, 0}, {{25, 25}, 2}})
        EXPECT_EQ(s.GetFillIdFromPoint(c.p), c.fill) << c.p.x << "," << c.p.y;
}

}  // namespace
