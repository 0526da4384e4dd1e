/*
 * Tests Loop on small rings: orientation by the hull rule and the extreme-point rule, the oriented
 * private copy that Init builds, bounds, inside fill, point and loop containment, ring equality,
 * nesting with alternating directions, face-id replacement and conversion back to paths. Most
 * cases go through MakeLoop, which lists a closed path's edges, gives every edge the same pair of
 * fills and initialises the loop. The ReplaceFaceId and ToShape cases list edges without Init,
 * since those methods work on the listed edges.
 */
#include "KMCommon/libv2/v2Loop.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepGraph_test.h"

namespace {

using v2::Edge;
using v2::Loop;
using v2::Path;
using v2::Shape;
using P = v2::PointT<int>;

// The corners go right, down, left, then up with y downward, so this ring is clockwise on screen
// (direction 1); reversed, it is 2.
const std::vector<P> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

std::vector<P> Reversed(std::vector<P> pts)
{
    return std::vector<P>(pts.rbegin(), pts.rend());
}

// A loop over a closed path of shape through pts, initialised.
std::unique_ptr<Loop> MakeLoop(Shape& shape, const std::vector<P>& pts, int f1 = 1, int f0 = 0)
{
    // The ring's edges belong to shape; the loop only lists them.
    Path* path = v2test::AddRing(shape, pts);
    auto loop = std::make_unique<Loop>();
    for (Edge* e = path->GetFirstEdge(); e; e = e->Next()) {
        // Every edge gets the same pair of fills, so along a consistent walk each inner side
        // carries the same id.
        e->SetF(1, f1);
        e->SetF(0, f0);
        loop->push_back(e);
    }
    loop->SetShape(&shape);
    // Init runs after the list is complete and the shape is set, because it builds everything from
    // the list as it stands.
    loop->Init();
    return loop;
}

TEST(V2Loop, SquareInBothDirections)
{
    Shape shape;
    auto cw = MakeLoop(shape, kSquare);
    // The test expects the points to hold each sequence edge's end in walk order, so the first is
    // (10, 0), the end of the edge that leaves (0, 0).
    EXPECT_EQ(cw->GetPoints(), (std::vector<P>{{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_EQ(cw->GetLoopDirection(), 1);
    ASSERT_EQ(cw->GetPolygon().size(), 4u);
    // The polygon keeps the walk order and starts with the edge from (0, 0) to (10, 0).
    EXPECT_EQ(cw->GetPolygon()[0]->m_start, P(0, 0));
    EXPECT_EQ(cw->GetPolygon()[0]->m_end, P(10, 0));
    auto ccw = MakeLoop(shape, Reversed(kSquare));
    // The same corners reversed walk counter-clockwise on screen, which is direction 2.
    EXPECT_EQ(ccw->GetLoopDirection(), 2);
    // Init marks every listed edge; building the private copy leaves the
    // shape's tree valid.
    for (Edge* e : *cw)
        EXPECT_TRUE(e->GetRemovedFlag());
}

TEST(V2Loop, EdgeAgainstTheWalkIsCopiedBackward)
{
    Shape shape;
    // The second edge is stored from (10, 10) to (10, 0), against the walk (0, 0), (10, 0), (10,
    // 10), (0, 10).
    auto* path = new Path(0, 0);
    path->InsertEdge(new Edge(P(0, 0), P(10, 0), 3, 4), nullptr);
    path->InsertEdge(new Edge(P(10, 10), P(10, 0), 5, 6), nullptr);
    path->InsertEdge(new Edge(P(10, 10), P(0, 10), 3, 4), nullptr);
    path->InsertEdge(new Edge(P(0, 10), P(0, 0), 3, 4), nullptr);
    shape.InsertPath(path, nullptr);
    // The loop's own shape stays null here.
    Loop loop;
    for (Edge* e = path->GetFirstEdge(); e; e = e->Next())
        loop.push_back(e);
    loop.Init();
    const auto& seq = loop.GetEdgeSequence();
    ASSERT_EQ(seq.size(), 4u);
    // The test expects the copy of the backward edge to run with the walk, from (10, 0) to (10,
    // 10), and to keep its stored fill numbers, while the three edges already along the walk come
    // out with theirs swapped.
    EXPECT_EQ(seq[1]->m_start, P(10, 0));
    EXPECT_EQ(seq[1]->m_end, P(10, 10));
    EXPECT_EQ(seq[1]->GetF(1), 5);
    EXPECT_EQ(seq[1]->GetF(0), 6);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(seq[i]->GetF(1), 4);
        EXPECT_EQ(seq[i]->GetF(0), 3);
    }
    // Each copy must end where the next one begins, with the fourth wrapping back to the first.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(seq[i]->m_end, seq[(i + 1) % 4]->m_start);
    // A second Init replaces what the first built.
    loop.Init();
    // The size is still 4 and not 8, so the second Init replaced the sequence rather than
    // appending to it.
    EXPECT_EQ(loop.GetEdgeSequence().size(), 4u);
}

TEST(V2Loop, Orientation)
{
    struct Case {
        const char* name;
        std::vector<P> pts;
        int direction;
    };
    // The large triangle spans 10^9 on each axis, so products of coordinate differences reach
    // about 10^18, beyond the range of a 32-bit int; the case checks that the turn is still found.
    const std::vector<Case> cases{
        {"square", kSquare, 1},
        // The first hull edge's turn is straight: the extreme points decide.
        {"diagonal start", {{0, 0}, {5, 5}, {10, 10}, {0, 10}}, 1},
        {"triangle", {{0, 0}, {20, 5}, {3, 17}}, 1},
        {"concave", {{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}, 1},
        {"large", {{-500000000, -500000000}, {500000000, -500000000}, {0, 500000000}}, 1},
    };
    for (const Case& c : cases) {
        Shape shape;
        EXPECT_EQ(MakeLoop(shape, c.pts)->GetLoopDirection(), c.direction) << c.name;
        // 3 - direction maps 1 to 2 and 2 to 1, which is the expected result for the same ring
        // walked backward.
        EXPECT_EQ(MakeLoop(shape, Reversed(c.pts))->GetLoopDirection(), 3 - c.direction) << c.name << " reversed";
    }
}

TEST(V2Loop, ExtremePointRule)
{
    struct Case {
        const char* name;
        std::vector<P> pts;
        int direction;
    };
    // In the first case (5, 0) is the top, (10, 5) the right, (5, 10) the bottom and (0, 5) the
    // left; visiting them in that order is clockwise on screen, so the result is 1. In the
    // two-vertex cases one corner, such as (0, 0), is both leftmost and topmost.
    const std::vector<Case> cases{
        {"top right bottom left", {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, 1},
        {"top left bottom right", {{5, 0}, {0, 5}, {5, 10}, {10, 5}}, 2},
        // Left with top, right with bottom: the chain off the diagonal
        // decides.
        {"two vertices, upper chain first", {{0, 0}, {8, 2}, {10, 10}, {2, 8}}, 1},
        {"two vertices, lower chain first", {{0, 0}, {2, 8}, {10, 10}, {8, 2}}, 2},
        // Left with bottom, top with right.
        {"two vertices mirrored", {{0, 10}, {2, 2}, {10, 0}, {8, 8}}, 1},
        {"two vertices mirrored back", {{0, 10}, {8, 8}, {10, 0}, {2, 2}}, 2},
    };
    for (const Case& c : cases) {
        Shape shape;
        auto loop = MakeLoop(shape, c.pts);
        // CalcLoopDirection2 is const, so it recomputes from the ring without touching the
        // direction that Init stored.
        EXPECT_EQ(loop->CalcLoopDirection2(), c.direction) << c.name;
        // The hull rule agrees where it decides.
        EXPECT_EQ(loop->GetLoopDirection(), c.direction) << c.name;
    }
}

TEST(V2Loop, BoundsAndFills)
{
    Shape shape;
    // The triangle lies away from the origin, so bounds of (100, 5) to (120, 30) show that the
    // rectangle is not stretched to take in (0, 0).
    auto far = MakeLoop(shape, {{100, 5}, {120, 5}, {120, 30}});
    v2::Rect r = far->GetBoundsRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 30);
    // An empty loop yields a rectangle whose right is 0.
    EXPECT_EQ(Loop().GetBoundsRect().right, 0);

    // Fill 1 (side (dy, -dx)) is inside a counter-clockwise ring on screen,
    // fill 0 inside a clockwise one.
    auto ccw = MakeLoop(shape, Reversed(kSquare), 7, 0);
    // The reversed square is counter-clockwise on screen, so with 7 in fill 1 on every edge the
    // inside is 7 throughout.
    EXPECT_TRUE(ccw->GetLoopFlag());
    EXPECT_EQ(ccw->GetFillStyle(), 7);
    auto cw = MakeLoop(shape, kSquare, 0, 7);
    EXPECT_EQ(cw->GetFillStyle(), 7);
    // Clockwise with 7 only in fill 1: the 7 lies outside, so the inside fill is 0.
    auto outside = MakeLoop(shape, kSquare, 7, 0);
    EXPECT_EQ(outside->GetFillStyle(), 0);

    // This starts as a clockwise square with fill 1 = 7. Its first edge then gets 9 on both sides,
    // so whichever side is inside, that edge's inner fill differs from the 0 or 7 of the other
    // three.
    auto mixed = MakeLoop(shape, kSquare, 7, 0);
    (*mixed->begin())->SetF(1, 9);
    (*mixed->begin())->SetF(0, 9);
    mixed->Init();
    // Copies are taken at Init; a ring with one differing inner fill is no
    // loop in either direction.
    EXPECT_FALSE(mixed->IsLoop());
    int before = mixed->GetLoopDirection();
    EXPECT_FALSE(mixed->GetLoopFlag());
    // On failure GetLoopFlag reversed the loop once, so the direction flips, for example from 1 to
    // 2.
    EXPECT_EQ(mixed->GetLoopDirection(), 3 - before);
    // A ring that fails the loop test reports fill 0.
    EXPECT_EQ(mixed->GetFillStyle(), 0);

    Loop empty;
    // With no edges, IsLoop is false rather than vacuously true.
    EXPECT_FALSE(empty.IsLoop());
    EXPECT_FALSE(empty.HasLineStyle());
    EXPECT_EQ(empty.GetFillStyle(), 0);
}

TEST(V2Loop, PointInLoop)
{
    Shape shape;
    auto sq = MakeLoop(shape, kSquare);
    struct Case {
        P p;
        int want;
    };
    // For the square, (5, 0) on the top side y = 0 gives 1, (5, 10) on the bottom side y = 10
    // gives -1, and both corners give 0.
    for (const Case& c : std::vector<Case>{
             {{5, 5}, 1}, {{15, 5}, -1}, {{0, 0}, 0}, {{10, 10}, 0}, {{5, 0}, 1}, {{5, 10}, -1}})
        EXPECT_EQ(sq->PointInLoop(c.p), c.want) << c.p.x << "," << c.p.y;
    // PointOnLoop matches vertices only: (10, 0) is a corner, while (5, 0) is just the middle of a
    // side.
    EXPECT_TRUE(sq->PointOnLoop(P(10, 0)));
    EXPECT_FALSE(sq->PointOnLoop(P(5, 0)));
}

TEST(V2Loop, ContainmentAndEquality)
{
    Shape shape;
    auto big = MakeLoop(shape, kSquare);
    auto small = MakeLoop(shape, {{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    auto same = MakeLoop(shape, kSquare);
    // All of small's corners, from (2, 2) to (8, 8), lie inside big, but big's corners lie outside
    // small.
    EXPECT_TRUE(big->LoopInLoop(*small));
    EXPECT_FALSE(small->LoopInLoop(*big));
    // Two loops with the same corners contain each other, since a point on a vertex does not count
    // as outside.
    EXPECT_TRUE(big->LoopInLoop(*same));
    EXPECT_TRUE(same->LoopInLoop(*big));

    auto rotated = MakeLoop(shape, {{10, 10}, {0, 10}, {0, 0}, {10, 0}});
    auto backward = MakeLoop(shape, Reversed(kSquare));
    auto triangle = MakeLoop(shape, {{0, 0}, {10, 0}, {10, 10}});
    // rotated starts at (10, 10) and backward runs the other way, yet both equal big; triangle
    // shares three corners but lacks the fourth, so it differs.
    EXPECT_TRUE(*big == *rotated);
    EXPECT_TRUE(*big == *backward);
    EXPECT_TRUE(*backward == *big);
    EXPECT_FALSE(*big == *triangle);
    EXPECT_FALSE(*big == *small);
}

TEST(V2Loop, NestingAlternatesDirection)
{
    Shape shape;
    auto* list = new std::list<Loop*>;
    // s = 3, 2, 1 gives squares spanning 1-19, 4-16 and 7-13, listed from outermost to innermost
    // and all clockwise.
    for (int s : {3, 2, 1}) {
        int lo = 10 - 3 * s, hi = 10 + 3 * s;
        list->push_back(MakeLoop(shape, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}).release());
    }
    // After sorting, the list holds only the outermost square, and each loop holds the one
    // directly inside it.
    Loop::SortLoops(list);
    ASSERT_EQ(list->size(), 1u);
    Loop* top = list->front();
    EXPECT_EQ(top->GetBoundsRect().left, 1);
    ASSERT_EQ(top->GetSubLoops().size(), 1u);
    Loop* mid = top->GetSubLoops().front();
    ASSERT_EQ(mid->GetSubLoops().size(), 1u);
    Loop* inner = mid->GetSubLoops().front();
    EXPECT_TRUE(inner->GetSubLoops().empty());
    // The levels alternate starting from the top's own direction: 1, then 2, then 1.
    Loop::SortLoopsByDirection(list);
    EXPECT_EQ(top->GetLoopDirection(), 1);
    EXPECT_EQ(mid->GetLoopDirection(), 2);
    EXPECT_EQ(inner->GetLoopDirection(), 1);
    for (Loop* l : *list)
        delete l;
    // Deleting the top loop above also freed mid and inner, which their parents own; only the list
    // itself is left to delete.
    delete list;
}

TEST(V2Loop, DeepNestingNeedsNoRecursion)
{
    // Sorting is quadratic in the count, so the sort runs on fewer squares
    // than the chain that is only alternated and destroyed.
    Shape shape;
    std::list<Loop*> sorted;
    // Square i spans -i to i + 1, so square 0 (0 to 1) is the innermost and square 299 (-299 to
    // 300) the outermost.
    for (int i = 0; i < 300; ++i)
        sorted.push_back(MakeLoop(shape, {{-i, -i}, {i + 1, -i}, {i + 1, i + 1}, {-i, i + 1}}).release());
    Loop::SortLoops(&sorted);
    ASSERT_EQ(sorted.size(), 1u);
    int depth = 0;
    for (Loop* l = sorted.front(); l; l = l->GetSubLoops().empty() ? nullptr : l->GetSubLoops().front())
        ++depth;
    EXPECT_EQ(depth, 300);
    // Deleting the single top loop frees the 299 loops nested under it.
    delete sorted.front();

    auto root = MakeLoop(shape, kSquare);
    Loop* at = root.get();
    // This chains 10000 identical squares with AddSubLoop and no sorting; each parent owns its
    // child, so root frees the whole chain when it goes out of scope.
    for (int i = 0; i < 10000; ++i) {
        Loop* sub = MakeLoop(shape, kSquare).release();
        at->AddSubLoop(*sub);
        at = sub;
    }
    Loop::SortLoopByDirection(root.get());
    // The root is clockwise (1) and the directions alternate per level, so level 10000, being
    // even, is 1 again.
    EXPECT_EQ(at->GetLoopDirection(), 1);
}

TEST(V2Loop, ReplaceFaceId)
{
    Shape shape;
    auto* path = new Path(0, 0);
    Edge* a = new Edge(P(0, 0), P(10, 0), 3, 0);
    Edge* b = new Edge(P(10, 0), P(10, 10), 2, 3);
    Edge* c = new Edge(P(10, 10), P(0, 0), 2, 7);
    for (Edge* e : {a, b, c})
        path->InsertEdge(e, nullptr);
    shape.InsertPath(path, nullptr);
    Loop loop;
    loop.insert(loop.end(), {a, b, c});
    // a holds 3 in fill 1, so that fill becomes 5. b holds 2 in fill 1, so its fill 0 (3) becomes
    // 5. c also holds 2 in fill 1, so its fill 0 becomes 5 even though it held 7, not 3.
    loop.ReplaceFaceId(3, 5);
    EXPECT_EQ(a->GetF(1), 5);
    EXPECT_EQ(a->GetF(0), 0);
    EXPECT_EQ(b->GetF(0), 5);
    EXPECT_EQ(c->GetF(0), 5);
    EXPECT_EQ(c->GetF(1), 2);
    // A listing copy owns nothing.
    Loop copy(loop);
    EXPECT_EQ(copy.size(), 3u);
}

TEST(V2Loop, ToPathAndToShapeByLineStyle)
{
    Shape shape;
    std::vector<Edge*> edges;
    const std::vector<P> pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Each edge gets its own path, and the path ids 1, 1, 2, 1 are the line styles the edges
    // report.
    const int ids[] = {1, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        auto* p = new Path(ids[i], 0);
        edges.push_back(new Edge(pts[i], pts[(i + 1) % 4], 4, 4));
        p->InsertEdge(edges.back(), nullptr);
        shape.InsertPath(p, nullptr);
    }
    Loop loop;
    loop.insert(loop.end(), edges.begin(), edges.end());
    Shape out;
    // A new path starts wherever the line style changes along the list, so 1, 1, 2, 1 gives three
    // paths with ids 1, 2 and 1; the last run is not merged with the first.
    loop.ToShape(out);
    std::vector<int> got;
    for (Path* p = out.GetFirstPath(); p; p = p->Next()) {
        got.push_back(p->GetId());
        EXPECT_EQ(p->GetSId(), 0);
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next()) {
            // Every output edge has 0 in fill 1 (the walker's left) and 1 in fill 0 (the
            // right-hand side).
            EXPECT_EQ(e->GetF(1), 0);
            EXPECT_EQ(e->GetF(0), 1);
        }
    }
    EXPECT_EQ(got, (std::vector<int>{1, 2, 1}));

    Path single(0, 0);
    // All four copies go into the one path, each starting where the previous one ended.
    loop.ToPath(single);
    int n = 0;
    for (Edge* e = single.GetFirstEdge(); e; e = e->Next(), ++n) {
        if (e->Next()) {
            EXPECT_EQ(e->m_end, e->Next()->m_start);
        }
    }
    EXPECT_EQ(n, 4);
}

}  // namespace
