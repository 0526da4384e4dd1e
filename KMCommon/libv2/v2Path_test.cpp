/*
 * Tests edges and paths: when a quadratic edge counts as straight, fills, bounds and copies, each
 * chain edit and the mark it sets on the owning shape, and a seeded run of random edits on two
 * paths. CheckedChain walks a chain in both directions after every step to check that links, ends
 * and owners agree. Canonical and Pieces reduce a path to a sorted list of direction-free pieces,
 * which shows that Reverse keeps every curve and the fill on each side.
 */
#include "KMCommon/libv2/v2Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>

#include "KMCommon/libv2/v2Shape.h"

namespace {

using v2::Edge;
using v2::Path;
using v2::Rect;
using P = v2::PointT<int>;

TEST(V2Edge, StraightFlag)
{
    // (5, 3) lies 3 units off the chord y = 0 and (5, 7) about 1.41 off y = x, so both stay
    // curves; (5, 0) lies on its chord.
    struct Case {
        P a, c, b;
        bool straight;
    } cases[] = {
        {{0, 0}, {5, 0}, {10, 0}, true},
        {{0, 0}, {5, 3}, {10, 0}, false},
        {{0, 0}, {5, 6}, {10, 10}, true},  // 0.71 twips from the chord
        {{4, 4}, {9, 9}, {4, 4}, true},    // ends coincide
        {{0, 0}, {5, 7}, {10, 10}, false},
    };
    for (const Case& k : cases) {
        Edge e(k.a, k.c, k.b, 1, 2);
        EXPECT_EQ(e.IsLine(), k.straight) << k.c.x << "," << k.c.y;
    }
}

TEST(V2Edge, FillsGeometryAndCopies)
{
    // A straight edge to (-3, 5) with 7 in fill 1 and 3 in fill 0.
    Edge e(P(0, 0), P(-3, 5), 7, 3);
    EXPECT_TRUE(e.IsLine());
    EXPECT_EQ(e.GetF(1), 7);
    EXPECT_EQ(e.GetF(0), 3);
    // The midpoint (-1.5, 2.5) comes out as (-1, 2).
    EXPECT_EQ(e.ToBezier2().P1, P(-1, 2));
    EXPECT_EQ(e.GetBoundsRect(), Rect(-3, 0, 0, 5));
    EXPECT_EQ(e.ToSegment().B(), P(-3, 5));
    EXPECT_FALSE(e.IsZero());
    EXPECT_TRUE(e.PtOnIt(P(-2, 3), 2));

    Edge curve(P(0, 0), P(10, 20), P(20, 0), 4, 5);
    curve.SetRemovedFlag(true);
    curve.m_bridge = true;
    curve.m_root = &e;
    curve.SetF(0, 9);
    // The curve's apex is at t = 0.5, where y = 0.25*0 + 0.5*20 + 0.25*0 = 10, so the bounds reach
    // 10 and not the control point's 20.
    EXPECT_EQ(curve.GetBoundsRect(), Rect(0, 0, 20, 10));
    // (10, 11) is 1 unit from the apex (10, 10), within tol2 = 2.
    EXPECT_TRUE(curve.PtOnIt(P(10, 11), 2));
    // The copy keeps the control point and the fills set so far, but none of the marks, the root
    // or the path.
    Edge copy(curve);
    EXPECT_FALSE(copy.IsLine());
    EXPECT_EQ(copy.GetPoint(1), P(10, 20));
    EXPECT_EQ(copy.GetF(0), 9);
    EXPECT_EQ(copy.GetF(1), 4);
    EXPECT_FALSE(copy.GetRemovedFlag());
    EXPECT_FALSE(copy.m_bridge);
    EXPECT_EQ(copy.m_root, nullptr);
    EXPECT_EQ(copy.GetPath(), nullptr);
    // m_root must stay pointer sized so that it can hold an edge.
    static_assert(sizeof(Edge::m_root) == sizeof(void*));

    // A default edge is a curve with no fills and no sweep piece.
    Edge blank;
    EXPECT_FALSE(blank.IsLine());
    EXPECT_EQ(blank.GetF(0), 0);
    EXPECT_EQ(blank.m_sweep, nullptr);
    v2::CtrlPoint handle(&curve, 2);
    EXPECT_EQ(handle.GetPoint(), P(20, 0));
}

Edge* Line(int x1, int y1, int x2, int y2, int f1 = 1, int f0 = 0)
{
    return new Edge(P(x1, y1), P(x2, y2), f1, f0);
}

TEST(V2Path, ChainOperations)
{
    v2::Shape shape;
    Path path(3, 1);
    path.SetShape(&shape);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(path.GetBoundsRect(), Rect());

    Edge* b = Line(10, 0, 20, 0);
    // Appending to an empty path makes the edge both first and last and sets the shape's update
    // flag.
    path.InsertEdge(b, nullptr);
    EXPECT_EQ(path.GetFirstEdge(), b);
    EXPECT_EQ(path.GetLastEdge(), b);
    EXPECT_TRUE(shape.GetUpdate());
    EXPECT_EQ(b->GetLineStyle(), 3);
    EXPECT_EQ(b->GetSId(), 1);
    EXPECT_EQ(b->GetShape(), &shape);

    Edge* a = Line(0, 0, 10, 0);
    // Inserting a in front of b makes a the first edge.
    path.InsertEdge(a, b);
    EXPECT_EQ(path.GetFirstEdge(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(path.GetStartPoint(), P(0, 0));
    EXPECT_EQ(path.GetEndPoint(), P(20, 0));
    EXPECT_FALSE(path.IsLoop());
    EXPECT_EQ(path.GetBoundsRect(), Rect(0, 0, 20, 0));
    // (15, 1) and (15, 3) lie 1 and 3 units off the segment: 1 squared is within tol2 = 2, but 9
    // is not.
    EXPECT_TRUE(path.PtOnIt(P(15, 1), 2));
    EXPECT_FALSE(path.PtOnIt(P(15, 3), 2));

    shape.SetUpdate(false);
    // RemoveEdge returns the following edge and marks the shape again; the unlinked edges are the
    // test's to delete.
    EXPECT_EQ(path.RemoveEdge(a), b);
    EXPECT_TRUE(shape.GetUpdate());
    EXPECT_EQ(path.GetFirstEdge(), b);
    EXPECT_EQ(path.RemoveEdge(b), nullptr);
    EXPECT_TRUE(path.IsEmpty());
    delete a;
    delete b;

    Path other(0, 0);
    // Connecting an empty path changes nothing.
    path.Connect(&other);
    EXPECT_TRUE(path.IsEmpty());
    other.InsertEdge(Line(0, 0, 5, 5), nullptr);
    Edge* cut = Line(5, 5, 0, 0);
    other.InsertEdge(cut, nullptr);
    EXPECT_TRUE(other.IsLoop());
    // Cutting at the first edge empties the path. cut->Prev() still leads to the first edge,
    // because Unconnect clears only the first cut edge's back link.
    other.Unconnect(other.GetFirstEdge());
    EXPECT_TRUE(other.IsEmpty());
    // Both edges left the chain; they are the caller's now.
    Path rest(0, 0);
    // The next edge is read before InsertEdge relinks e.
    for (Edge* e = cut->Prev(); e;) {
        Edge* n = e->Next();
        rest.InsertEdge(e, nullptr);
        e = n;
    }
    EXPECT_EQ(rest.GetLastEdge(), cut);
    path.Connect(&rest);
    EXPECT_TRUE(rest.IsEmpty());
    EXPECT_EQ(path.GetLastEdge(), cut);
    EXPECT_EQ(cut->GetPath(), &path);

    Path single(0, 0);
    single.InsertEdge(Line(0, 0, 10, 0, 2, 1), nullptr);
    // Reversing swaps the ends and the fills: fill 1 = 2 and fill 0 = 1 become fill 0 = 2 and fill
    // 1 = 1.
    single.Reverse();
    Edge* r = single.GetFirstEdge();
    EXPECT_EQ(r->GetPoint(0), P(10, 0));
    EXPECT_EQ(r->GetPoint(2), P(0, 0));
    EXPECT_EQ(r->GetF(0), 2);
    EXPECT_EQ(r->GetF(1), 1);

    // Every change of a chain marks the shape; clearing does not.
    for (int change = 0; change < 3; ++change) {
        v2::Shape mine, theirs;
        Path p(0, 0), o(0, 0);
        p.InsertEdge(Line(0, 0, 1, 1), nullptr);
        p.InsertEdge(Line(1, 1, 2, 0), nullptr);
        o.InsertEdge(Line(2, 0, 3, 3), nullptr);
        p.SetShape(&mine);
        o.SetShape(&theirs);
        // Holds the cut-off last edge, which no path lists after Unconnect.
        std::unique_ptr<Edge> cutOff;
        if (change == 0) {
            p.Reverse();
        } else if (change == 1) {
            p.Connect(&o);
            EXPECT_TRUE(theirs.GetUpdate());
        } else {
            cutOff.reset(p.GetLastEdge());
            p.Unconnect(cutOff.get());
        }
        EXPECT_TRUE(mine.GetUpdate()) << change;
    }
    v2::Shape cleared;
    Path p(0, 0);
    p.InsertEdge(Line(0, 0, 1, 1), nullptr);
    // The shape is set after the insertion, so its flag is still clear when Clear runs.
    p.SetShape(&cleared);
    p.Clear();
    EXPECT_FALSE(cleared.GetUpdate());
}

// Walks the chain from both ends and checks the links, the ends and the
// owner agree; returns the edges in order.
std::vector<Edge*> CheckedChain(const Path& path)
{
    std::vector<Edge*> forward;
    Edge* prev = nullptr;
    for (Edge* e = path.GetFirstEdge(); e; e = e->Next()) {
        EXPECT_EQ(e->Prev(), prev);
        EXPECT_EQ(e->GetPath(), &path);
        forward.push_back(e);
        prev = e;
        // The cap ensures that a cycle in the links ends the walk instead of hanging.
        if (forward.size() > 10000)
            break;
    }
    EXPECT_EQ(path.GetLastEdge(), prev);
    std::vector<Edge*> backward;
    // The backward walk is bounded by the forward count for the same reason.
    for (Edge* e = path.GetLastEdge(); e && backward.size() <= forward.size(); e = e->Prev())
        backward.push_back(e);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    return forward;
}

// One edge's geometry with the fill on each of its sides, independent of
// its direction: (from, control, to, fill on the left walking from -> to,
// fill on the right).
using Piece = std::tuple<int, int, int, int, int, int, int, int>;

Piece Canonical(const Edge& e)
{
    // A straight edge's control point is meaningless, so it is zeroed to let straight pieces
    // compare equal.
    P s = e.GetPoint(0), c = e.IsLine() ? P() : e.GetPoint(1), t = e.GetPoint(2);
    int left = e.GetF(1), right = e.GetF(0);
    // The ends are ordered so the smaller point comes first; swapping the ends swaps which side is
    // left, so the fills swap too.
    if (t < s) {
        std::swap(s, t);
        std::swap(left, right);
    }
    return {s.x, s.y, c.x, c.y, t.x, t.y, left, right};
}

std::vector<Piece> Pieces(const Path& path)
{
    std::vector<Piece> out;
    for (Edge* e = path.GetFirstEdge(); e; e = e->Next())
        out.push_back(Canonical(*e));
    // Sorting makes the comparison independent of chain order and direction.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(V2Path, RandomEditsKeepChainsConsistent)
{
    // A fixed seed repeats the same 1500 edits on every run.
    std::mt19937 rng(56);
    std::uniform_int_distribution<int> coord(-1000, 1000), fill(0, 5);
    auto newEdge = [&] {
        P a(coord(rng), coord(rng)), b(coord(rng), coord(rng));
        if (rng() % 2)
            return new Edge(a, b, fill(rng), fill(rng));
        return new Edge(a, P(coord(rng), coord(rng)), b, fill(rng), fill(rng));
    };
    v2::Shape shape;
    // Both paths share one shape and start empty.
    Path paths[2] = {Path(1, 0), Path(2, 0)};
    for (Path& p : paths)
        p.SetShape(&shape);
    for (int step = 0; step < 1500; ++step) {
        Path& path = paths[rng() % 2];
        Path& other = &path == &paths[0] ? paths[1] : paths[0];
        std::vector<Edge*> chain = CheckedChain(path);
        auto pick = [&]() -> Edge* { return chain.empty() ? nullptr : chain[rng() % chain.size()]; };
        switch (rng() % 6) {
        case 0:
        case 1:
            // Half the inserts go in front of a random edge and half at the end; an empty chain
            // always appends, because pick returns null.
            path.InsertEdge(newEdge(), rng() % 2 ? pick() : nullptr);
            break;
        case 2:
            if (Edge* e = pick()) {
                path.RemoveEdge(e);
                delete e;
            }
            break;
        case 3:
            // The cut-off tail goes to the other path.
            if (Edge* e = pick()) {
                // Unconnect leaves e and its followers linked to one another, so the loop walks
                // them by Next into a temporary path, which Connect then empties into other.
                path.Unconnect(e);
                Path tail(0, 0);
                while (e) {
                    Edge* n = e->Next();
                    tail.InsertEdge(e, nullptr);
                    e = n;
                }
                other.Connect(&tail);
                EXPECT_TRUE(tail.IsEmpty());
            }
            break;
        case 4:
            path.Connect(&other);
            EXPECT_TRUE(other.IsEmpty());
            break;
        case 5: {
            std::vector<Piece> before = Pieces(path);
            std::vector<Edge*> order = CheckedChain(path);
            // An empty path has no start or end to read, so those checks are skipped for it.
            bool empty = path.IsEmpty();
            P start = empty ? P() : path.GetStartPoint(), end = empty ? P() : path.GetEndPoint();
            path.Reverse();
            std::vector<Edge*> after = CheckedChain(path);
            std::reverse(after.begin(), after.end());
            EXPECT_EQ(after, order);
            // The same curves with the same fill on each side.
            EXPECT_EQ(Pieces(path), before);
            if (!empty) {
                EXPECT_EQ(path.GetStartPoint(), end);
                EXPECT_EQ(path.GetEndPoint(), start);
            }
            break;
        }
        }
        CheckedChain(paths[0]);
        CheckedChain(paths[1]);
        // Stopping at the first failure keeps later steps from flooding the output.
        if (::testing::Test::HasFailure())
            break;
    }
}

}  // namespace
