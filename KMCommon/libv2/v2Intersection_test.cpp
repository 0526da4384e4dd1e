/*
 * Tests the uncross sweep at two levels. Whole shapes of segments are uncrossed, and the split
 * points on each source edge are compared with expected sets. IntersectionSequence and
 * HotPixelLine are also driven directly on edges linked in a test graph. The helpers build exact
 * points and read split points back from the piece chains. Each case table carries a name, so a
 * failed expectation says which case broke.
 */
#include "KMCommon/libv2/v2Intersection.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KMCommon/libv2/v2SweepGraph_test.h"
#include "KMCommon/libv2/v2SweepLine.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace {

using v2::Fraction;
using v2::HotPixelLine;
using v2::IntersectionSequence;
using v2::SweepEdge;
using v2::SweepStatus;
using v2test::Graph;
using P = v2::PointT<int>;
using FP = v2::PointT<Fraction>;
using Points = std::set<P>;

// An exact point with whole coordinates, used as the point that DoIntersect requires a crossing to
// lie after.
FP At(int x, int y) { return FP(Fraction(x), Fraction(y)); }

// The split points of a source edge, read from its positive pieces.
Points SplitsOf(const v2::Edge* e)
{
    // A set, so a point recorded on more than one piece of the same edge is counted once.
    Points out;
    // Walks the chain of pieces the sweep cut from the edge; an edge the sweep never touched has a
    // null m_sweep and yields an empty set.
    for (const SweepEdge* s = e->m_sweep; s; s = s->m_nextPiece) {
        // Splits are read only from the positive side of each piece, so a negative piece is
        // swapped for its twin.
        const SweepEdge* pos = s->IsPositive() ? s : s->m_twin;
        out.insert(pos->m_splits.begin(), pos->m_splits.end());
    }
    return out;
}

std::vector<v2::Edge*> EdgesOf(v2::Shape& shape)
{
    // Edges come out path by path in stored order; the tests index them against the order in which
    // the segments were added.
    std::vector<v2::Edge*> out;
    for (v2::Path* p = shape.GetFirstPath(); p; p = p->Next())
        for (v2::Edge* e = p->GetFirstEdge(); e; e = e->Next())
            out.push_back(e);
    return out;
}

// Each case is a shape of straight segments, uncrossed; the split points
// each segment must carry.
TEST(V2Uncross, SplitPointsOfStraightEdges)
{
    struct Case {
        const char* name;
        std::vector<std::pair<P, P>> segments;
        std::vector<Points> splits;
    };
    // First case worked: y = x/2 and y = 5 - x/2 meet at (5, 5/2), and halves round away from zero
    // to (5, 3). Last case: the diagonals meet (0, 6)-(20, 7) at about (6.3, 6.3) and (1.9, 6.1),
    // which round to (6, 6) and (2, 6).
    const Case cases[] = {
        {"crossing at (5, 5/2) snaps to (5, 3)",
         {{{0, 0}, {10, 5}}, {{10, 0}, {0, 5}}},
         {{{5, 3}}, {{5, 3}}}},
        {"crossing at an integer point",
         {{{0, 0}, {10, 10}}, {{10, 0}, {0, 10}}},
         {{{5, 5}}, {{5, 5}}}},
        {"three edges through (2, 2)",
         {{{0, 0}, {4, 4}}, {{2, 0}, {2, 4}}, {{4, 0}, {0, 4}}},
         {{{2, 2}}, {{2, 2}}, {{2, 2}}}},
        {"T-junction: the touched edge is split at the end point",
         {{{0, 0}, {20, 10}}, {{10, 5}, {10, 20}}},
         {{{10, 5}}, {}}},
        {"node more than half a twip beside an edge: no split",
         {{{0, 0}, {20, 10}}, {{12, 5}, {12, -5}}},
         {{}, {}}},
        {"touching end points only",
         {{{0, 0}, {5, 5}}, {{5, 5}, {10, 0}}},
         {{}, {}}},
        {"vertical edge through a node's pixel",
         {{{3, 0}, {3, 10}}, {{3, 4}, {9, 9}}},
         {{{3, 4}}, {}}},
        {"vertical edge beside a node's pixel",
         {{{3, 0}, {3, 10}}, {{4, 4}, {9, 9}}},
         {{}, {}}},
        {"horizontal crossed by a vertical",
         {{{0, 5}, {10, 5}}, {{3, 0}, {3, 10}}},
         {{{3, 5}}, {{3, 5}}}},
        {"horizontal with an edge starting inside it",
         {{{0, 5}, {10, 5}}, {{7, 5}, {7, 9}}},
         {{{7, 5}}, {}}},
        {"horizontal with an edge starting at its end",
         {{{0, 5}, {10, 5}}, {{10, 5}, {12, 9}}},
         {{}, {}}},
        {"colinear overlap: each split at the other's inner end",
         {{{0, 0}, {10, 10}}, {{5, 5}, {15, 15}}},
         {{{5, 5}}, {{10, 10}}}},
        {"colinear horizontal overlap",
         {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}},
         {{{5, 0}}, {{10, 0}}}},
        {"crossing that rounds onto a node's row",
         {{{0, 0}, {10, 5}}, {{10, 0}, {0, 5}}, {{20, 3}, {30, 3}}},
         {{{5, 3}}, {{5, 3}}, {}}},
        {"edges crossing exactly at a node between them",
         {{{0, 0}, {8, 8}}, {{8, 0}, {0, 8}}, {{4, 0}, {4, 4}}, {{0, 6}, {20, 7}}},
         {{{4, 4}, {6, 6}}, {{4, 4}, {2, 6}}, {}, {{2, 6}, {6, 6}}}},
    };
    // Each case gets a fresh shape, so no split points carry over from the previous case.
    for (const Case& c : cases) {
        v2::Shape shape;
        for (const auto& [a, b] : c.segments)
            v2test::AddSegment(shape, a, b);
        shape.GetSweepTree()->Uncross();
        std::vector<v2::Edge*> edges = EdgesOf(shape);
        // ASSERT leaves the whole test, so the remaining cases go unchecked after a count
        // mismatch.
        ASSERT_EQ(edges.size(), c.splits.size()) << c.name;
        for (size_t i = 0; i < edges.size(); ++i)
            EXPECT_EQ(SplitsOf(edges[i]), c.splits[i]) << c.name << ", edge " << i;
    }
}

TEST(V2Uncross, ThreeEdgesThroughOnePointAreOneEventAndReverse)
{
    Graph g;
    SweepStatus s;
    s.m_row = 0;
    SweepEdge* a = g.Link({0, 0}, {4, 4});
    SweepEdge* b = g.Link({2, 0}, {2, 4});
    SweepEdge* c = g.Link({4, 0}, {0, 4});
    for (SweepEdge* e : {a, b, c})
        ASSERT_TRUE(s.insert(e));
    IntersectionSequence events;
    // The point (0, 0) lies before the shared crossing at (2, 2), so both pairs qualify; the
    // second pair widens the stored event instead of adding one.
    events.DoIntersect(a, b, At(0, 0));
    events.DoIntersect(b, c, At(0, 0));
    ASSERT_EQ(events.size(), 1u);
    const v2::Intersection& event = *events.begin();
    EXPECT_EQ(event.GetRightMost(), a);
    EXPECT_EQ(event.GetLeftMost(), c);
    EXPECT_EQ(event.m_point.x.Round(), 2);
    EXPECT_EQ(event.m_point.y.Round(), 2);
    // Reversing the bundle puts c left-most in the status, and the event's ends, read through
    // GetHead, now report the swapped edges.
    ASSERT_TRUE(event.SwapEdges());
    std::vector<SweepEdge*> order;
    for (SweepEdge* e : s)
        order.push_back(e);
    EXPECT_EQ(order, (std::vector<SweepEdge*>{c, b, a}));
    EXPECT_EQ(event.GetRightMost(), c);
    EXPECT_EQ(event.GetLeftMost(), a);
    // Not again at the event's own point.
    IntersectionSequence later;
    // A crossing is queued only strictly after the given point, so pairs that meet exactly at the
    // event's point add nothing.
    later.DoIntersect(c, b, event.m_point);
    later.DoIntersect(b, a, event.m_point);
    EXPECT_TRUE(later.empty());
}

TEST(V2Uncross, TouchingEdgesQueueNoEvent)
{
    Graph g;
    SweepEdge* a = g.Link({0, 0}, {10, 10});
    SweepEdge* t = g.Link({5, 5}, {0, 10});
    SweepEdge* parallel = g.Link({1, 0}, {11, 10});
    IntersectionSequence events;
    // t only touches a at its own end point (5, 5), parallel never meets a, and an edge paired
    // with itself has no crossing.
    events.DoIntersect(t, a, At(0, 0));
    events.DoIntersect(a, parallel, At(0, 0));
    events.DoIntersect(a, a, At(0, 0));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(a->m_splits.empty());
    EXPECT_TRUE(t->m_splits.empty());
}

TEST(V2Uncross, HintPixelBand)
{
    Graph g;
    SweepStatus s;
    HotPixelLine row(&s, 1);
    // The duplicate insert of (1, 1) is stored once, and the pixels come back ordered by x.
    row.Insert({1, 1});
    row.Insert({0, 1});
    row.Insert({1, 1});
    ASSERT_EQ(row.GetHotPixels(), (std::vector<P>{{0, 1}, {1, 1}}));
    // The edge meets the band's lines at (1/2, 1/2) and (3/2, 3/2), each on a boundary between
    // pixels, so the reported positions depend on the hint.
    SweepEdge* e = g.Link({0, 0}, {2, 2});
    struct Case {
        int hint;
        std::pair<int, int> top, bottom;
    };
    // Band-line positions: the hint pixel counts as passed when the edge
    // meets the line on its bound; a pixel reached by the scan does not.
    const Case cases[] = {{0, {1, 2}, {0, 0}}, {1, {1, 1}, {1, 1}}};
    for (const Case& c : cases) {
        EXPECT_EQ(row.GetTopPos(c.hint, e), c.top) << c.hint;
        EXPECT_EQ(row.GetBottomPos(c.hint, e), c.bottom) << c.hint;
    }
    // The stride does not depend on the hint: the edge meets pixel (0, 1)
    // only at its corner (1/2, 1/2), which rounds to (1, 1).
    for (int hint : {0, 1}) {
        int h = hint;
        EXPECT_EQ(row.GetStride(&h, e), std::make_pair(1, 2)) << hint;
        // The hint is rewritten to the first pixel passed, which is index 1.
        EXPECT_EQ(h, 1);
    }
}

TEST(V2Uncross, StridesThroughARow)
{
    Graph g;
    SweepStatus s;
    HotPixelLine row(&s, 5);
    // Four hot pixels at indices 0 to 3, centred at x = 0, 3, 6 and 9. Flat case worked: (-10,
    // 4)-(20, 6) is at x = -2.5 when y = 4.5 and at x = 12.5 when y = 5.5, so it spans all four
    // pixels and gives (0, 4).
    for (int x : {0, 3, 6, 9})
        row.Insert({x, 5});
    struct Case {
        const char* name;
        P a, b;
        std::pair<int, int> stride;
    };
    const Case cases[] = {
        {"vertical inside a pixel", {3, 0}, {3, 10}, {1, 2}},
        {"vertical beside every pixel", {-1, 0}, {-1, 10}, {0, 0}},
        {"through a corner: the pixel the corner rounds to", {-1, 5}, {2, 8}, {0, 0}},
        {"ending at a pixel's corner", {0, 0}, {7, 5}, {2, 3}},
        {"vertical between pixels", {5, 0}, {5, 10}, {2, 2}},
        {"steep edge through one pixel", {2, 0}, {4, 10}, {1, 2}},
        {"flat edge through several", {-10, 4}, {20, 6}, {0, 4}},
        {"down toward smaller x", {20, 4}, {-10, 6}, {0, 4}},
        {"ending on the row", {0, 0}, {6, 5}, {2, 3}},
        {"starting on the row", {9, 5}, {9, 10}, {3, 4}},
        {"right of every pixel", {50, 0}, {50, 10}, {4, 4}},
    };
    for (const Case& c : cases) {
        SweepEdge* e = g.Link(c.a, c.b);
        // Strides are asked of the positive side of each link.
        if (!e->IsPositive())
            e = e->m_twin;
        int hint = 0;
        auto stride = row.GetStride(&hint, e);
        // Any empty range compares as (0, 0), so only emptiness is checked, not where the empty
        // range sits.
        if (stride.first >= stride.second)
            stride = {0, 0};
        auto want = c.stride;
        if (want.first >= want.second)
            want = {0, 0};
        EXPECT_EQ(stride, want) << c.name;
    }
}

TEST(V2Uncross, RowWithoutPixelsChangesNothing)
{
    Graph g;
    SweepStatus s;
    s.m_row = 5;
    SweepEdge* e = g.Link({0, 0}, {9, 9});
    s.insert(e);
    HotPixelLine row(&s, 5);
    // With no hot pixels and nothing recorded, Submit leaves the status edge unsplit.
    row.Submit();
    EXPECT_TRUE(e->m_splits.empty());
    // A horizontal edge's crossings are hot pixels of the row.
    SweepEdge* h = g.Link({0, 5}, {9, 5});
    row.Insert({0, 5});
    row.Insert({9, 5});
    row.RecordHorzEdge(h);
    // CrossHorizontals is not called here, yet Submit finds that y = x meets the horizontal y = 5
    // at (5, 5) and splits both edges there. The row is reused after the first Submit has emptied
    // it.
    row.Submit();
    EXPECT_EQ(e->m_splits, (Points{{5, 5}}));
    EXPECT_EQ(h->m_splits, (Points{{5, 5}}));
    // Submit also clears the row's hot pixels.
    EXPECT_TRUE(row.GetHotPixels().empty());
}

// A curve crossed by a straight edge: the crossing lands on the curve's
// pieces as a rounded vertex; pieces of one curve record nothing of each
// other.
TEST(V2Uncross, CurvePiecesTakeTheirCrossings)
{
    v2::Shape shape;
    auto* path = new v2::Path(0, 0);
    // A curve from (0, 0) through control (500, 1000) to (1000, 0); the nearly flat line near y =
    // 300 crosses it twice.
    path->InsertEdge(new v2::Edge(P(0, 0), P(500, 1000), P(1000, 0), 1, 0), nullptr);
    shape.InsertPath(path, nullptr);
    v2test::AddSegment(shape, {0, 300}, {1000, 301});
    shape.GetSweepTree()->Uncross();
    std::vector<v2::Edge*> edges = EdgesOf(shape);
    Points curve = SplitsOf(edges[0]);
    Points line = SplitsOf(edges[1]);
    // Exactly one split per crossing on the line; each must also be on the curve's pieces and
    // within one unit of y = 300.
    ASSERT_EQ(line.size(), 2u);
    for (const P& p : line) {
        EXPECT_TRUE(curve.count(p)) << p.x << "," << p.y;
        EXPECT_NEAR(p.y, 300, 1);
    }
    // A curve alone crosses nothing.
    v2::Shape alone;
    auto* c = new v2::Path(0, 0);
    c->InsertEdge(new v2::Edge(P(0, 0), P(500, 1000), P(1000, 0), 1, 0), nullptr);
    alone.InsertPath(c, nullptr);
    // A single curve may still be cut into pieces, but pieces of one curve record no splits from
    // each other.
    alone.GetSweepTree()->Uncross();
    EXPECT_TRUE(SplitsOf(alone.GetFirstPath()->GetFirstEdge()).empty());
}

}  // namespace
