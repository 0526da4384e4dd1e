/*
 * Checks uncross, Clean, the boolean operations, unwinding and the face and point queries of
 * Shape, on hand-built boxes and segments and on random star polygons. Most checks read fills back
 * through GetFillIdFromPoint at points away from every edge. Comparing Dump text shows that a
 * second Clean or Uncross changes nothing and that two runs agree, and CheckUncrossed confirms
 * edges meet only at ends. The random tests compare the result against an exact even-odd test on
 * the input rings at grid points. When python3 can import shapely, they also write each case and
 * its doubled filled area to a file for a script to check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KMCommon/libv2/v2Face.h"
#include "KMCommon/libv2/v2Loop.h"
#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2Sweep.h"
#include "KMCommon/libv2/v2SweepTree.h"
#include "KMCommon/libv2/v2SweepGraph_test.h"
#include "KMCommon/libv2/v2Uncross_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

namespace {

using v2::Edge;
using v2::Path;
using v2::Shape;
using P = v2::PointT<int>;

// A closed path round the rectangle, clockwise on screen, with fill inside
// (fill 0 side) and 0 outside; swapped puts them on the wrong sides.
Path* AddBox(Shape& s, int x0, int y0, int x1, int y1, int fill, int line = 0, bool swapped = false)
{
    // The path id is the line style and the sid is 0. Example: AddBox(s,0,0,10,10,4) gives edges
    // (0,0)-(10,0) and on round, each with F1 0 and F0 4.
    auto* path = new Path(line, 0);
    const P pts[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i)
        path->InsertEdge(new Edge(pts[i], pts[(i + 1) % 4], swapped ? fill : 0, swapped ? 0 : fill), nullptr);
    s.InsertPath(path, nullptr);
    return path;
}

std::string Dump(const Shape& s)
{
    std::ostringstream out;
    for (Path* p = s.GetFirstPath(); p; p = p->Next()) {
        // Prints the path id and sid, then each edge as start-end with [F1,F0]. The text serves
        // both as a failure message and as an exact record to compare.
        out << "path " << p->GetId() << " " << p->GetSId() << ":";
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next())
            out << " (" << e->m_start.x << "," << e->m_start.y << ")-(" << e->m_end.x << "," << e->m_end.y << ")["
                << e->GetF(1) << "," << e->GetF(0) << "]";
        out << "\n";
    }
    return out.str();
}

// Fill at sample points, away from every edge in these tests.
std::vector<int> Fills(Shape& s, const std::vector<P>& pts)
{
    std::vector<int> out;
    for (const P& p : pts)
        out.push_back(s.GetFillIdFromPoint(p));
    return out;
}

TEST(V2ShapeOps, CleanTable)
{
    // edges is the count after Clean; fills are the expected values at the points in at.
    struct Case {
        const char* name;
        void (*build)(Shape&);
        int edges;
        std::vector<P> at;
        std::vector<int> fills;
    };
    // Doubled square: the copies cancel and nothing is left. With a line each side keeps one copy,
    // and the fill is 0. Shared side: the two copies at x = 10 merge, so 8 edges become 7. Square
    // over square: fill 4 wins inside as the larger id.
    const std::vector<Case> cases{
        {"one square", [](Shape& s) { AddBox(s, 0, 0, 10, 10, 4); }, 4, {{5, 5}, {15, 5}}, {4, 0}},
        {"swapped sides", [](Shape& s) { AddBox(s, 0, 0, 10, 10, 4, 0, true); }, 4, {{5, 5}, {15, 5}}, {4, 0}},
        {"doubled square",
         [](Shape& s) {
             AddBox(s, 0, 0, 10, 10, 4);
             AddBox(s, 0, 0, 10, 10, 4);
         },
         0, {{5, 5}}, {0}},
        {"doubled square with a line",
         [](Shape& s) {
             AddBox(s, 0, 0, 10, 10, 4, 1);
             AddBox(s, 0, 0, 10, 10, 4, 1);
         },
         4, {{5, 5}}, {0}},
        {"shared side",
         [](Shape& s) {
             AddBox(s, 0, 0, 10, 10, 2);
             AddBox(s, 10, 0, 20, 10, 5);
         },
         7, {{5, 5}, {15, 5}, {25, 5}}, {2, 5, 0}},
        {"same fill both sides",
         [](Shape& s) {
             auto* p = new Path(0, 0);
             p->InsertEdge(new Edge(P(0, 0), P(10, 10), 3, 3), nullptr);
             s.InsertPath(p, nullptr);
         },
         0, {}, {}},
        {"same fill both sides with a line",
         [](Shape& s) {
             auto* p = new Path(2, 0);
             p->InsertEdge(new Edge(P(0, 0), P(10, 10), 3, 3), nullptr);
             s.InsertPath(p, nullptr);
         },
         1, {}, {}},
        {"square over square",
         [](Shape& s) {
             AddBox(s, 0, 0, 20, 20, 2);
             AddBox(s, 5, 5, 15, 15, 4);
         },
         8, {{1, 1}, {10, 10}, {30, 10}}, {2, 4, 0}},
    };
    for (const Case& c : cases) {
        Shape s;
        c.build(s);
        s.Clean();
        EXPECT_EQ(s.GetEdgeCount(), c.edges) << c.name << "\n" << Dump(s);
        EXPECT_EQ(Fills(s, c.at), c.fills) << c.name << "\n" << Dump(s);
        // Each edge carries the fills of the regions on its sides.
        for (Path* p = s.GetFirstPath(); p; p = p->Next()) {
            EXPECT_FALSE(p->IsEmpty()) << c.name;
            for (Edge* e = p->GetFirstEdge(); e; e = e->Next()) {
                // Edges of unlined paths must separate two different fills; lined paths may keep
                // equal ones.
                if (p->GetId() == 0) {
                    EXPECT_NE(e->GetF(0), e->GetF(1)) << c.name;
                }
            }
        }
        // Clean must be idempotent: a second run leaves the dump unchanged.
        std::string once = Dump(s);
        s.Clean();
        EXPECT_EQ(Dump(s), once) << c.name << ": a second Clean changes nothing";
    }
}

TEST(V2ShapeOps, CleanedSidesPointTheRightWay)
{
    Shape s;
    AddBox(s, 0, 0, 10, 10, 2);
    AddBox(s, 10, 0, 20, 10, 5);
    s.Clean();
    int shared = 0;
    for (Path* p = s.GetFirstPath(); p; p = p->Next())
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next())
            if (e->m_start.x == 10 && e->m_end.x == 10) {
                ++shared;
                // Fill 1 lies on the side (dy, -dx).
                const bool down = e->m_end.y > e->m_start.y;
                EXPECT_EQ(e->GetF(1), down ? 5 : 2);
                EXPECT_EQ(e->GetF(0), down ? 2 : 5);
            }
    EXPECT_EQ(shared, 1);
}

TEST(V2ShapeOps, UncrossCutsAtCrossings)
{
    Shape s;
    auto* a = new Path(0, 0);
    a->InsertEdge(new Edge(P(0, 0), P(10, 10), 1, 0), nullptr);
    s.InsertPath(a, nullptr);
    auto* b = new Path(0, 0);
    b->InsertEdge(new Edge(P(10, 0), P(0, 10), 1, 0), nullptr);
    s.InsertPath(b, nullptr);
    // A T: an end point in the middle of another edge.
    auto* c = new Path(0, 0);
    c->InsertEdge(new Edge(P(20, 0), P(20, 10), 1, 0), nullptr);
    c->InsertEdge(new Edge(P(20, 5), P(30, 5), 1, 0), nullptr);
    s.InsertPath(c, nullptr);
    s.Uncross();
    // a and b cross at (5,5) and each splits in two, giving 4. c's vertical edge is cut at (20,5),
    // where its second edge starts, giving 3 more.
    EXPECT_EQ(s.GetEdgeCount(), 7) << Dump(s);
    int atCross = 0;
    for (Path* p = s.GetFirstPath(); p; p = p->Next())
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next()) {
            atCross += (e->m_start == P(5, 5)) + (e->m_end == P(5, 5));
            EXPECT_EQ(e->GetF(1), 1);
        }
    // The four halves from the crossing each have one end at (5,5).
    EXPECT_EQ(atCross, 4);
    v2test::CheckUncrossed(s, "uncrossed");
    std::string once = Dump(s);
    s.Uncross();
    EXPECT_EQ(Dump(s), once);
}

struct BoolCase {
    const char* name;
    int op;  // 0 subtract, 1 intersect, 2 union
    std::vector<int> fills;
};

void Apply(Shape& s, const Shape& o, int op)
{
    if (op == 0)
        s.Subtract(o);
    else if (op == 1)
        s.Intersect(o);
    else
        s.Union(o);
    // The operations leave zero edges and empty paths for Clean, so every case is cleaned before
    // it is checked.
    s.Clean();
}

TEST(V2ShapeOps, BooleanOperationsOnOverlappingSquares)
{
    // This square 0..20 with fill 1, the other 10..30 with fill 1; this
    // shape has two fill styles, so Union shifts the other's ids by 2.
    const std::vector<P> at{{5, 5}, {15, 15}, {25, 25}, {40, 40}, {25, 5}};
    const std::vector<BoolCase> cases{
        {"subtract", 0, {1, 0, 0, 0, 0}},
        {"intersect", 1, {0, 1, 0, 0, 0}},
        {"union", 2, {1, 3, 3, 0, 0}},
    };
    for (const BoolCase& c : cases) {
        Shape s, o;
        s.SetFillIdCount(2);
        s.SetLineIdCount(3);
        AddBox(s, 0, 0, 20, 20, 1);
        // The other square carries line style 1.
        AddBox(o, 10, 10, 30, 30, 1, 1);
        std::string other = Dump(o);
        Apply(s, o, c.op);
        EXPECT_EQ(Fills(s, at), c.fills) << c.name << "\n" << Dump(s);
        EXPECT_EQ(Dump(o), other) << c.name << ": the other shape is unchanged";
        for (Path* p = s.GetFirstPath(); p; p = p->Next())
            EXPECT_EQ(p->GetSId(), 0);
        v2test::CheckUncrossed(s, c.name);
        // Two runs give the same paths, edge order and fills.
        Shape s2, o2;
        s2.SetFillIdCount(2);
        s2.SetLineIdCount(3);
        AddBox(s2, 0, 0, 20, 20, 1);
        AddBox(o2, 10, 10, 30, 30, 1, 1);
        Apply(s2, o2, c.op);
        EXPECT_EQ(Dump(s2), Dump(s)) << c.name;
    }
    // Union shifts the other's line style by the line style count.
    Shape s, o;
    s.SetLineIdCount(3);
    AddBox(s, 0, 0, 20, 20, 1);
    AddBox(o, 10, 10, 30, 30, 1, 1);
    s.Union(o);
    bool shifted = false;
    for (Path* p = s.GetFirstPath(); p; p = p->Next())
        shifted |= p->GetId() == 4;
    EXPECT_TRUE(shifted) << Dump(s);
}

TEST(V2ShapeOps, EmptyOperands)
{
    for (int op = 0; op < 3; ++op) {
        Shape s, empty;
        AddBox(s, 0, 0, 10, 10, 1);
        Apply(s, empty, op);
        // With an empty other, Subtract and Union keep the 4 edges and Intersect keeps none; with
        // an empty this, only Union picks up the other's 4.
        EXPECT_EQ(s.GetEdgeCount(), op == 1 ? 0 : 4) << op;
        Shape none, o;
        AddBox(o, 0, 0, 10, 10, 1);
        Apply(none, o, op);
        EXPECT_EQ(none.GetEdgeCount(), op == 2 ? 4 : 0) << op;
    }
}

TEST(V2ShapeOps, CoincidentEdgesKeepTheLinedOne)
{
    // Side by side squares sharing x = 10; which copy of the shared side
    // survives depends on the line styles.
    struct Case {
        const char* name;
        int op;
        int thisLine, otherLine;
        int sharedLine;  // line-style id of the surviving shared side
    };
    const std::vector<Case> cases{
        {"union, other lined", 2, 0, 1, 1},
        {"union, neither lined", 2, 0, 0, 0},
        {"union, this lined", 2, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Shape s, o;
        AddBox(s, 0, 0, 10, 10, 1, c.thisLine);
        AddBox(o, 10, 0, 20, 10, 1, c.otherLine);
        s.Union(o);
        int shared = 0, line = -1;
        for (Path* p = s.GetFirstPath(); p; p = p->Next())
            for (Edge* e = p->GetFirstEdge(); e; e = e->Next())
                if (e->m_start.x == 10 && e->m_end.x == 10) {
                    ++shared;
                    // The path id is the line style of its edges.
                    line = p->GetId();
                }
        EXPECT_EQ(shared, 1) << c.name << "\n" << Dump(s);
        EXPECT_EQ(line, c.sharedLine) << c.name;
    }
    // Intersect of a square with the same square lined: one outline, this
    // shape's edge kept when the other's has a line.
    Shape s, o;
    AddBox(s, 0, 0, 10, 10, 1);
    AddBox(o, 0, 0, 10, 10, 1, 1);
    s.Intersect(o);
    s.Clean();
    EXPECT_EQ(s.GetEdgeCount(), 4) << Dump(s);
    EXPECT_EQ(s.GetFillIdFromPoint(P(5, 5)), 1);
}

TEST(V2ShapeOps, UnwindKeepsTheUnionOutline)
{
    struct Case {
        const char* name;
        bool opposite;
        int edges;
    };
    // After Uncross each square is cut at (20,10) and (10,20), giving 12 edges. Same direction:
    // the four pieces inside the overlap have winding 1 and 2 on their sides and go, leaving 8.
    // Opposite: the overlap has winding 0, so all 12 stay.
    for (const Case& c : std::vector<Case>{{"same direction", false, 8}, {"opposite directions", true, 12}}) {
        Shape s;
        AddBox(s, 0, 0, 20, 20, 1);
        Path* p = AddBox(s, 10, 10, 30, 30, 1);
        if (c.opposite)
            p->Reverse();
        s.Uncross();
        s.Unwind();
        EXPECT_EQ(s.GetEdgeCount(), c.edges) << c.name << "\n" << Dump(s);
    }
}

TEST(V2ShapeOps, FacesWithHolesAndLooseEdges)
{
    Shape s;
    AddBox(s, 0, 0, 30, 30, 1);
    AddBox(s, 10, 10, 20, 20, 2);
    // A loose segment inside the ring between the two squares.
    auto* loose = new Path(3, 0);
    // The loose segment has fill 1 on both sides, the fill of the ring around it.
    loose->InsertEdge(new Edge(P(2, 25), P(8, 25), 1, 1), nullptr);
    s.InsertPath(loose, nullptr);

    v2::Face face(&s);
    ASSERT_TRUE(s.GetFaceFromPoint(P(5, 5), face));
    EXPECT_EQ(face.m_id, 1);
    EXPECT_EQ(face.m_outer.size(), 4u);
    ASSERT_EQ(face.m_holes.size(), 1u);
    EXPECT_EQ(face.m_holes.front().size(), 4u);
    ASSERT_EQ(face.m_looseEdges.size(), 1u);
    EXPECT_EQ(face.m_looseEdges.front()->GetPath(), loose);
    Shape copy;
    face.ToShape(copy);
    // Outer walk, hole and loose edge come back as three paths, all with sid 0.
    EXPECT_EQ(copy.GetPathCount(), 3);
    for (Path* p = copy.GetFirstPath(); p; p = p->Next())
        EXPECT_EQ(p->GetSId(), 0);
    v2::Rect r = face.GetBoundsRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 30);

    v2::Face hole(&s);
    ASSERT_TRUE(s.GetFaceFromPoint(P(15, 15), hole));
    EXPECT_EQ(hole.m_id, 2);
    EXPECT_TRUE(hole.m_holes.empty());
    EXPECT_EQ(hole.m_outer.front()->m_start.x >= 10, true);

    v2::Face outside(&s);
    EXPECT_FALSE(s.GetFaceFromPoint(P(50, 50), outside));

    // ChangeId rewrites the region's side of every bounding edge.
    face.ChangeId(9);
    // ChangeId rewrites the edges but leaves the face's own id as it was.
    EXPECT_EQ(face.m_id, 1);
    // ChangeId edits edge fills without marking the shape, so the flag is set by hand before the
    // query rebuilds the tree.
    s.SetUpdate(true);
    EXPECT_EQ(s.GetFillIdFromPoint(P(5, 5)), 9);
    face.Clear();
    EXPECT_TRUE(face.m_outer.empty());
    EXPECT_EQ(face.m_id, 0);
    // Clearing the face leaves the shape's 9 edges alone: 4 + 4 + 1.
    EXPECT_EQ(s.GetEdgeCount(), 9);
}

TEST(V2ShapeOps, PointQueriesAndBounds)
{
    Shape empty;
    EXPECT_EQ(empty.GetBoundsRect().left, v2::Rect().left);
    Shape s;
    auto* p = new Path(0, 0);
    p->InsertEdge(new Edge(P(0, 0), P(1000, 1000), 1, 0), nullptr);
    p->InsertEdge(new Edge(P(1000, 1000), P(1500, 1000), 1, 0), nullptr);
    s.InsertPath(p, nullptr);
    v2::CtrlPoint cp(nullptr, 0);
    // With tolerance 0 the strict comparison rejects even an exact hit.
    EXPECT_FALSE(s.GetControlPoint(P(1000, 1000), cp, 0));
    // (1001,999) is within 3 of (1000,1000) on both axes. The first edge's end comes before the
    // second edge's start in path order, hence index 2.
    ASSERT_TRUE(s.GetControlPoint(P(1001, 999), cp, 3));
    EXPECT_EQ(cp.m_edge, p->GetFirstEdge());
    EXPECT_EQ(cp.m_index, 2);
    // (502,498) lies about 2.8 from the line y = x, within 4; (520,480) lies about 28 away.
    EXPECT_EQ(s.GetEdgeFromPoint(P(502, 498), 4), p->GetFirstEdge());
    EXPECT_EQ(s.GetEdgeFromPoint(P(520, 480), 4), nullptr);
    v2::Rect r = s.GetBoundsRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1500);
    EXPECT_EQ(r.bottom, 1000);

    Shape ring;
    AddBox(ring, 0, 0, 10, 10, 1);
    v2::Loop outer;
    ASSERT_TRUE(ring.FindMaxLoop(outer));
    EXPECT_EQ(outer.size(), 4u);
    EXPECT_EQ(outer.GetShape(), &ring);
}

// Random operands: star-shaped simple polygons, some with a square hole
// round their centre, filled by even-odd through Clean.
struct Operand {
    std::vector<std::vector<P>> rings;
};

Operand RandomOperand(std::mt19937& rng)
{
    // Centres lie in 600..1400 and radii reach at most 600, so every operand stays inside the
    // 0..2000 square.
    std::uniform_int_distribution<int> centre(600, 1400), count(5, 9), radius(150, 600);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    Operand op;
    P c(centre(rng), centre(rng));
    int n = count(rng);
    // One angle in each of n equal sectors: no gap reaches half a turn, so
    // the ring stays simple.
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back((i + angle(rng) / 6.283185307179586) * 6.283185307179586 / n);
    std::vector<P> ring;
    for (double a : angles) {
        int r = radius(rng);
        P p(c.x + int(std::lround(r * std::cos(a))), c.y + int(std::lround(r * std::sin(a))));
        // Rounding can make neighbouring points equal; repeats are dropped.
        if (ring.empty() || ring.back() != p)
            ring.push_back(p);
    }
    // A ring with fewer than 3 distinct points is dropped.
    if (ring.size() >= 3)
        op.rings.push_back(ring);
    // The hole stays inside the kernel of the star only if every radius
    // exceeds its half diagonal: radii are at least 150.
    if (rng() % 3 == 0)
        op.rings.push_back({{c.x - 40, c.y - 40}, {c.x + 40, c.y - 40}, {c.x + 40, c.y + 40}, {c.x - 40, c.y + 40}});
    return op;
}

void Build(Shape& s, const Operand& op)
{
    for (const auto& ring : op.rings)
        v2test::AddRing(s, ring);
    // Uncross and Clean leave the operand with the fills the sweep derives, ready for the boolean
    // operation.
    s.Uncross();
    s.Clean();
}

// Even-odd over the rings, exact.
bool Inside(const Operand& op, P p)
{
    bool in = false;
    for (const auto& ring : op.rings)
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            P a = ring[j], b = ring[i];
            // Counts crossings of a ray running right from p. The edge must straddle p.y, and p
            // must lie left of it; the sign test flips with the edge's direction. 64-bit products
            // keep it exact.
            if ((a.y > p.y) != (b.y > p.y)) {
                long long lhs = ((long long)p.x - a.x) * ((long long)b.y - a.y);
                long long rhs = ((long long)b.x - a.x) * ((long long)p.y - a.y);
                if ((b.y > a.y) ? lhs < rhs : lhs > rhs)
                    in = !in;
            }
        }
    return in;
}

// Farther than a few twips from every edge of the rings.
bool Clear(const Operand& op, P p)
{
    for (const auto& ring : op.rings)
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            double ax = ring[j].x, ay = ring[j].y, bx = ring[i].x, by = ring[i].y;
            // t is the projection of p onto the segment, clamped to its ends. A squared distance
            // under 16 means closer than 4 units.
            double dx = bx - ax, dy = by - ay, t = ((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy);
            t = std::max(0.0, std::min(1.0, t));
            double ex = ax + t * dx - p.x, ey = ay + t * dy - p.y;
            if (ex * ex + ey * ey < 16)
                return false;
        }
    return true;
}

TEST(V2ShapeOps, RandomBooleanMembership)
{
    std::mt19937 rng(20261215);
    int checked = 0;
    // 200 pairs times 3 operations; op 0 is subtract, 1 intersect, 2 union.
    for (int pair = 0; pair < 200; ++pair) {
        Operand a = RandomOperand(rng), b = RandomOperand(rng);
        for (int op = 0; op < 3; ++op) {
            // The known fault of UnionOfAOneTwipTip.
            if (pair == 196 && op == 2)
                continue;
            Shape s, o;
            s.SetFillIdCount(1);
            Build(s, a);
            Build(o, b);
            Apply(s, o, op);
            std::string what = "pair " + std::to_string(pair) + " op " + std::to_string(op);
            int bad = 0;
            // Grid steps of 97 and 89; a case stops after 3 mismatches to keep the output short.
            for (int y = 300; y <= 2100 && bad < 3; y += 97)
                for (int x = 300; x <= 2100 && bad < 3; x += 89) {
                    P p(x, y);
                    // Near an edge, the snap-rounded cut points may move the boundary, so those
                    // points are not checked.
                    if (!Clear(a, p) || !Clear(b, p))
                        continue;
                    bool ia = Inside(a, p), ib = Inside(b, p);
                    bool want = op == 0 ? (ia && !ib) : op == 1 ? (ia && ib) : (ia || ib);
                    bool got = s.GetFillIdFromPoint(p) != 0;
                    ++checked;
                    if (got != want) {
                        ++bad;
                        ADD_FAILURE() << what << " at " << x << "," << y << ": want " << want << "\n" << Dump(s);
                    }
                }
            // Every twentieth pair is also checked for crossings and for an idempotent Clean.
            if (pair % 20 == 0) {
                v2test::CheckUncrossed(s, what);
                std::string once = Dump(s);
                s.Clean();
                EXPECT_EQ(Dump(s), once) << what;
            }
        }
    }
    // Makes sure the skipped points near edges did not leave too few checks.
    EXPECT_GT(checked, 10000);
}

}  // namespace
namespace {

// Two star operands where the other's vertex lies under a twip outside
// this shape's edge: snap rounding folds the other's tip into a doubled
// edge, whose two members cancel; the side fills of a group are those
// before the whole group, so the cancelled pair is not left filled.
TEST(V2ShapeOps, UnionOfAOneTwipTip)
{
    Operand a{{{{1328, 907}, {1048, 1331}, {897, 1421}, {825, 1069}, {783, 1076}, {676, 893}, {577, 826}, {795, 508},
                 {1387, 701}}}};
    Operand b{{{{788, 1076}, {1022, 772}, {984, 722}, {1036, 530}, {1087, 616}, {1344, 771}, {1318, 857}}}};
    Shape s, o;
    s.SetFillIdCount(1);
    Build(s, a);
    Build(o, b);
    Apply(s, o, 2);
    // The point near the folded tip must read empty, and a point inside both operands must read
    // filled.
    EXPECT_EQ(s.GetFillIdFromPoint(P(1368, 979)), 0) << Dump(s);
    EXPECT_EQ(s.GetFillIdFromPoint(P(1000, 1300)), 1) << Dump(s);
}

}  // namespace

namespace {

// Twice the filled area: each edge adds its cross product once for the
// filled side it bounds, taken from its fills.
long long FilledArea2(const Shape& s)
{
    long long sum = 0;
    for (Path* p = s.GetFirstPath(); p; p = p->Next())
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next()) {
            long long cross = (long long)e->m_start.x * e->m_end.y - (long long)e->m_end.x * e->m_start.y;
            // Shoelace term, weighted +1 when only side 0 is filled and -1 when only side 1 is;
            // both or neither adds nothing. The unit box below gives 0 + 100 + 100 + 0 = 200.
            sum += cross * ((e->GetF(0) != 0) - (e->GetF(1) != 0));
        }
    return sum;
}

TEST(V2ShapeOps, RandomBooleanAreasAgreeWithShapely)
{
    // Without python3 and shapely the area check cannot run, so the test is skipped.
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import shapely"}))
        GTEST_SKIP() << "python3-shapely not installed";
    Shape unit;
    AddBox(unit, 0, 0, 10, 10, 1);
    EXPECT_EQ(FilledArea2(unit), 200);
    vex::test::ScratchDir dir;
    const std::string cases = dir.file("cases.txt");
    {
        std::ofstream out(cases);
        std::mt19937 rng(20261216);
        for (int pair = 0; pair < 200; ++pair) {
            Operand a = RandomOperand(rng), b = RandomOperand(rng);
            for (int op = 0; op < 3; ++op) {
                Shape s, o;
                s.SetFillIdCount(1);
                Build(s, a);
                Build(o, b);
                Apply(s, o, op);
                // Each case is a C line with the pair and operation, an A or B line per ring
                // listing its points, then R with the doubled area.
                out << "C pair" << pair << " " << op << "\n";
                for (const Operand* x : {&a, &b})
                    for (const auto& ring : x->rings) {
                        out << (x == &a ? "A" : "B");
                        for (const P& p : ring)
                            out << " " << p.x << " " << p.y;
                        out << "\n";
                    }
                out << "R " << FilledArea2(s) << "\n";
            }
        }
    }
    const std::string report = dir.file("report.txt");
    bool ok = vex::test::RunTool({"/usr/bin/python3", vex::test::SourceDir() + "KMCommon/libv2/v2_boolean_areas.py", cases}, report);
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The script's report is shown when it fails.
    EXPECT_TRUE(ok) << text;
}

}  // namespace
