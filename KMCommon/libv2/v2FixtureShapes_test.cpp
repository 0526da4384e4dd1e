// The shapes of the shared movies, read by an independent parse, build into
// sweep graphs that uncross without crossings left.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepTree.h"
#include "KMCommon/libv2/v2Uncross_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

namespace {

using P = v2::PointT<int>;

bool InRange(const P& p) { return p.x > -v2::kExactLimit && p.x < v2::kExactLimit && p.y > -v2::kExactLimit && p.y < v2::kExactLimit; }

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
    ASSERT_TRUE(vex::test::RunTool(args, listing));
    std::ifstream in(listing);
    std::unique_ptr<v2::Shape> shape;
    v2::Path* path = nullptr;
    std::string name;
    int shapes = 0, edges = 0, pieces = 0;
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
            name = line.substr(2);
            shape = std::make_unique<v2::Shape>();
            path = new v2::Path(0, 0);
            shape->InsertPath(path, nullptr);
            continue;
        }
        ASSERT_TRUE(shape) << line;
        P a, c, b;
        if (kind == "L")
            words >> a.x >> a.y >> b.x >> b.y;
        else
            words >> a.x >> a.y >> c.x >> c.y >> b.x >> b.y;
        ASSERT_FALSE(words.fail()) << line;
        // Coordinates from files are clamped to the exact range by the
        // document model; a shape beyond it is not this test's subject.
        if (!InRange(a) || !InRange(b) || (kind == "Q" && !InRange(c)))
            continue;
        path->InsertEdge(kind == "L" ? new v2::Edge(a, b, 1, 0) : new v2::Edge(a, c, b, 1, 0), nullptr);
        ++edges;
    }
    finish();
    std::printf("%d shapes, %d edges, %d pieces after uncrossing\n", shapes, edges, pieces);
    EXPECT_GT(shapes, 0);
}

}  // namespace
