// The shapes of the shared movies, read by an independent parse, build into
// sweep graphs that uncross without crossings left.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>

#include "KMCommon/libv2/v2Loop.h"
#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepTree.h"
#include "KMCommon/libv2/v2Uncross_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

namespace {

using P = v2::PointT<int>;

// Strict bounds: a coordinate equal to plus or minus kExactLimit counts as out of range.
bool InRange(const P& p) { return p.x > -v2::kExactLimit && p.x < v2::kExactLimit && p.y > -v2::kExactLimit && p.y < v2::kExactLimit; }

// A listing line "S name" starts a shape, "L" reads a line's two end points, and any other kind
// reads start, control and end; every edge of a shape goes into its single path.
TEST(V2FixtureShapes, UncrossLeavesNoCrossings)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("/usr/bin/python3", "--version"))
        GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "KMCommon/libv2/v2_shape_edges.py"};
    for (const std::string& movie : vex::test::FixtureFiles(".swf"))
        args.push_back(movie);
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("edges.txt");
    // Here a failed tool run fails the test; ReadOutlines instead returns no outlines.
    ASSERT_TRUE(vex::test::RunTool(args, listing));
    std::ifstream in(listing);
    std::unique_ptr<v2::Shape> shape;
    v2::Path* path = nullptr;
    std::string name;
    int shapes = 0, edges = 0, pieces = 0;
    // Uncrosses the shape read so far, adds its pieces to the count and checks it; before the
    // first "S" it does nothing. It runs at each new "S" and once after the last line.
    auto finish = [&]() {
        if (!shape)
            return;
        v2::SweepTree* tree = shape->GetSweepTree();
        tree->Uncross();
        pieces += int(v2test::CutPieces(*shape, name).size());
        v2test::CheckUncrossed(*shape, name, 3);
        ++shapes;
        shape.reset();
    };
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "S") {
            finish();
            // The name is the rest of the line after "S ".
            name = line.substr(2);
            shape = std::make_unique<v2::Shape>();
            path = new v2::Path(0, 0);
            shape->InsertPath(path, nullptr);
            continue;
        }
        // An edge line before any "S" fails the test.
        ASSERT_TRUE(shape) << line;
        P a, c, b;
        if (kind == "L")
            words >> a.x >> a.y >> b.x >> b.y;
        else
            words >> a.x >> a.y >> c.x >> c.y >> b.x >> b.y;
        // Malformed numbers fail the test rather than being skipped.
        ASSERT_FALSE(words.fail()) << line;
        // Coordinates from files are clamped to the exact range by the
        // document model; a shape beyond it is not this test's subject.
        if (!InRange(a) || !InRange(b) || (kind == "Q" && !InRange(c)))
            continue;
        // Fill ids 1 and 0 on the two sides, the even-odd setup that the Naive check relies on.
        path->InsertEdge(kind == "L" ? new v2::Edge(a, b, 1, 0) : new v2::Edge(a, c, b, 1, 0), nullptr);
        ++edges;
    }
    finish();
    std::printf("%d shapes, %d edges, %d pieces after uncrossing\n", shapes, edges, pieces);
    EXPECT_GT(shapes, 0);
}

// One shape of the listing: its name and its edges in listing order.
struct Outline {
    std::string name;
    // Straight edges and quadratic ones (control point in c).
    struct E {
        bool line;
        P a, c, b;
    };
    std::vector<E> edges;
};

// The same parse as the first test, but lenient: edge lines before the first "S", malformed lines
// and out-of-range edges are dropped, and a failed tool run gives an empty vector.
std::vector<Outline> ReadOutlines()
{
    std::vector<Outline> out;
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "KMCommon/libv2/v2_shape_edges.py"};
    for (const std::string& movie : vex::test::FixtureFiles(".swf"))
        args.push_back(movie);
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("edges.txt");
    if (!vex::test::RunTool(args, listing))
        return out;
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "S") {
            out.push_back({line.substr(2), {}});
            continue;
        }
        if (out.empty())
            continue;
        Outline::E e{kind == "L", {}, {}, {}};
        if (e.line)
            words >> e.a.x >> e.a.y >> e.b.x >> e.b.y;
        else
            words >> e.a.x >> e.a.y >> e.c.x >> e.c.y >> e.b.x >> e.b.y;
        if (words.fail() || !InRange(e.a) || !InRange(e.b) || (!e.line && !InRange(e.c)))
            continue;
        out.back().edges.push_back(e);
    }
    return out;
}

// One line per path: each edge's start, end and the fills GetF(1) and GetF(0). Control points are
// left out.
std::string Dump(const v2::Shape& s)
{
    std::ostringstream out;
    for (v2::Path* p = s.GetFirstPath(); p; p = p->Next()) {
        out << "path " << p->GetId() << ":";
        for (v2::Edge* e = p->GetFirstEdge(); e; e = e->Next())
            out << " " << e->m_start.x << "," << e->m_start.y << ">" << e->m_end.x << "," << e->m_end.y << "["
                << e->GetF(1) << "," << e->GetF(0) << "]";
        out << "\n";
    }
    return out.str();
}

// Every edge with fill 1 on one side and 0 on the other makes the fill
// even-odd: a naive ray cast over a fine flattening gives it apart from the
// sweep, at points clear of the outline.
struct Naive {
    // The outline flattened into straight segments.
    std::vector<std::pair<P, P>> segs;

    explicit Naive(const Outline& o)
    {
        for (const Outline::E& e : o.edges) {
            if (e.line) {
                segs.push_back({e.a, e.b});
                continue;
            }
            std::vector<P> pts;
            // Curves are flattened with tolerance 1.0 and joined point to point.
            v2::Bezier2(e.a, e.c, e.b).Linearize(pts, 1.0);
            for (size_t i = 1; i < pts.size(); ++i)
                segs.push_back({pts[i - 1], pts[i]});
        }
    }
    // Whether p lies at least sqrt(margin2) from every segment. p is projected onto each segment
    // with t clamped to [0, 1]; a zero-length segment uses its start. With margin2 900 that means
    // 30 units.
    bool Clear(P p, double margin2) const
    {
        for (auto& [a, b] : segs) {
            double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
            double t = l2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2 : 0;
            t = std::max(0.0, std::min(1.0, t));
            double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
            if (ex * ex + ey * ey < margin2)
                return false;
        }
        return true;
    }
    // Even-odd ray cast to the left of p. The half-open test (a.y > p.y) != (b.y > p.y) counts a
    // vertex on the ray once and never takes a horizontal segment, so the division has a non-zero
    // denominator.
    bool Inside(P p) const
    {
        bool in = false;
        for (auto& [a, b] : segs)
            if ((a.y > p.y) != (b.y > p.y)) {
                double x = a.x + (double(p.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
                if (x < p.x)
                    in = !in;
            }
        return in;
    }
};

// Each outline is built, uncrossed, checked and cleaned. The fill is then compared with the naive
// cast on a grid, Clean is run again, and loop orientation is checked.
TEST(V2FixtureShapes, CleanKeepsTheFillAndLoopsKeepTheirOrientation)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("/usr/bin/python3", "--version"))
        GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<Outline> outlines = ReadOutlines();
    int samples = 0, loops = 0;
    for (const Outline& o : outlines) {
        v2::Shape shape;
        auto* path = new v2::Path(0, 0);
        shape.InsertPath(path, nullptr);
        for (const Outline::E& e : o.edges)
            path->InsertEdge(e.line ? new v2::Edge(e.a, e.b, 1, 0) : new v2::Edge(e.a, e.c, e.b, 1, 0), nullptr);
        v2::Rect r = shape.GetBoundsRect();
        // Outlines with no edges or with inverted bounds are skipped.
        if (o.edges.empty() || r.left > r.right || r.top > r.bottom)
            continue;
        shape.Uncross();
        shape.GetSweepTree();
        if (v2test::CheckUncrossed(shape, o.name, 3))
            continue;
        shape.Clean();
        Naive naive(o);
        for (int i = 1; i < 12; ++i)
            for (int j = 1; j < 12; ++j) {
                // Interior grid of 11 by 11 points at twelfths of the bounds, computed in long
                // long so the width cannot overflow int; for left 0 and right 1200, x runs from
                // 100 to 1100.
                P p(int(r.left + ((long long)r.right - r.left) * i / 12), int(r.top + ((long long)r.bottom - r.top) * j / 12));
                // Points within 30 units of the outline are skipped: flattening and snapping may
                // put them on either side.
                if (!naive.Clear(p, 900))
                    continue;
                ++samples;
                EXPECT_EQ(shape.GetFillIdFromPoint(p), naive.Inside(p) ? 1 : 0) << o.name << " at " << p.x << "," << p.y;
            }
        // The text of the first Clean's result, the reference for the second.
        std::string once = Dump(shape);
        shape.Clean();
        EXPECT_EQ(Dump(shape), once) << o.name << ": a second Clean changes nothing";

        // Each loop's orientation agrees with the sign of its area.
        std::unique_ptr<v2::SweepTree> tree(shape.CreateSweepTree());
        std::list<v2::Loop*> found;
        tree->GetAllLoops(&found);
        for (v2::Loop* l : found) {
            const auto& pts = l->GetPoints();
            // Shoelace sum: twice the loop's signed area, with each product taken in long long.
            long long area2 = 0;
            for (size_t k = 0; k < pts.size(); ++k) {
                const P& a = pts[k];
                // The last point pairs with the first.
                const P& b = pts[(k + 1) % pts.size()];
                area2 += (long long)a.x * b.y - (long long)b.x * a.y;
            }
            // Zero-area loops are not checked.
            if (area2 != 0) {
                ++loops;
                // Positive area expects direction 1, negative expects 2.
                EXPECT_EQ(l->GetLoopDirection(), area2 > 0 ? 1 : 2) << o.name;
            }
            // The test deletes every loop that GetAllLoops handed out.
            delete l;
        }
    }
    std::printf("%zu outlines, %d fill samples, %d loops\n", outlines.size(), samples, loops);
    EXPECT_GT(samples, 0);
}

}  // namespace
