/*
 * Tests path building through the converter. convert_shape splits a shape into style groups, and
 * draw_path writes each path's data into m_doc. Paths gathers that output as kind, index and data
 * for every group. The cases cover the direction of chains, edges that arrive out of order, closed
 * chains that keep growing, edges with fills on both sides, new style tables, the single join
 * pass, closing marks, out-of-range style indices, the join budget and matrix text.
 */
#include "KMFormat/SWF2SVG/SVGPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"

using namespace svgtest;

namespace {

struct PathText {
    std::string kind;  // "fill" or "line"
    int index;
    std::string data;
    bool operator==(const PathText&) const = default;
};

std::ostream& operator<<(std::ostream& o, const PathText& p)
{
    return o << p.kind << p.index << ":" << p.data;
}

// The path data of every path of every style group, group by group.
std::vector<std::vector<PathText>> Paths(kroShape& shape)
{
    CSWF2SVG conv;
    std::vector<std::unique_ptr<_SVG_>> groups;
    conv.convert_shape(&shape, groups);
    std::vector<std::vector<PathText>> out;
    for (auto& g : groups) {
        out.emplace_back();
        for (const char* kind : {"fill", "line"}) {
            auto& paths = std::string(kind) == "fill" ? g->fill_paths : g->line_paths;
            for (auto& [index, path] : paths) {
                conv.m_doc.str("");
                conv.draw_path(path.get());
                out.back().push_back({kind, index, conv.m_doc.str()});
            }
        }
    }
    return out;
}

// Coordinates are written in pixels, so S twips appear as 10 in the path data.
const int S = 200;  // 10 pixels in twips

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::vector<PathText>> expected;
};

TEST(SvgPath, ChainsAndJoins)
{
    // By the case names, Move's three style arguments are the left fill, the right fill and the
    // line. Segments of the right-hand fill keep their direction and those of the left-hand fill
    // run reversed, so an edge between two fills gives one segment of each.
    const std::vector<Case> cases = {
        {"square, fill on the right",
         {Move(0, 0, 0, 1, 0), Line(S, 0), Line(0, S), Line(-S, 0), Line(0, -S)},
         {{{"fill", 1, "M0,0L10 0L10 10L0 10L0 0"}}}},
        {"square, fill on the left runs the other way",
         {Move(0, 0, 1, 0, 0), Line(S, 0), Line(0, S), Line(-S, 0), Line(0, -S)},
         {{{"fill", 1, "M0,10L10 10L10 0L0 0L0 10"}}}},
        {"a square whose edges come out of order is joined into one chain",
         {Move(0, 0, 0, 1, 0), Line(S, 0), Move(S, S), Line(-S, 0), Move(S, 0), Line(0, S), Move(0, S),
          Line(0, -S)},
         {{{"fill", 1, "M0,0L10 0L10 10L0 10L0 0"}}}},
        {"two squares sharing a corner run on through the closed chain",
         {Move(S, S, 0, 1, 0), Line(-S, 0), Line(0, -S), Line(S, 0), Line(0, S), Line(S, 0), Line(0, S),
          Line(-S, 0), Line(0, -S)},
         {{{"fill", 1, "M10,10L0 10L0 0L10 0L10 10L20 10L20 20L10 20L10 10"}}}},
        {"the same fill on both sides adds no fill segment",
         {Move(0, 0, 2, 2, 1), Line(S, 0), Line(0, S)},
         {{{"line", 1, "M0,0L10 0L10 10"}}}},
        {"triangle with a curved side",
         {Move(0, 0, 0, 1, 0), Line(S, 0), Curve(S / 2, S / 2, -S / 2, S / 2), Line(-S, -S)},
         {{{"fill", 1, "M0,0L10 0Q15 5 10 10L0 0"}}}},
        {"an edge between two fills goes both ways",
         {Move(0, 0, 1, 2, 0), Line(S, 0)},
         {{{"fill", 1, "M10,0L0 0"}, {"fill", 2, "M0,0L10 0"}}}},
        {"no records: one group without paths", {}, {{}}},
    };
    // Out-of-order square: (0,0)-(S,0) starts chain 1 and (S,S)-(0,S) starts chain 2. (S,0)-(S,S)
    // then grows chain 1 at its tail, and the join pass appends chain 2. Finally (0,S)-(0,0) meets
    // the tail. In the shared-corner case the closed first square still sits in the tail map, so
    // the second square runs on from it.
    for (const Case& c : cases) {
        auto shape = MakeShape(c.steps);
        EXPECT_EQ(Paths(*shape), c.expected) << c.name;
    }
}

TEST(SvgPath, NewStylesStartAGroupAndIndicesCarryOver)
{
    auto shape = MakeShape({Move(0, 0, 0, 1, 1), Line(S, 0)});
    auto change = std::make_unique<kroShapeRecordChange>();
    // New styles start a second group whose index 1 refers to the record's own tables: a blue fill
    // and a 40-twip line.
    change->m_newStyles = 1;
    change->m_fillStyles.push_back(Solid(0, 0, 255));
    change->m_lineStyles.push_back(Stroke(40, kroColor(0, 255, 0)));
    change->m_hasMove = 1;
    change->m_moveX = 0;
    change->m_moveY = S;
    shape->m_records.push_back(std::move(change));
    shape->m_records.push_back(Record(Line(S, 0)));
    const auto paths = Paths(*shape);
    ASSERT_EQ(paths.size(), 2u);
    const std::vector<PathText> second = {{"fill", 1, "M0,10L10 10"}, {"line", 1, "M0,10L10 10"}};
    EXPECT_EQ(paths[1], second);

    CSWF2SVG conv;
    conv.svg_draw_shape(shape.get(), MATRIX(), nullptr);
    const std::string doc = conv.Document();
    // The second group's path uses the second tables.
    EXPECT_NE(doc.find("<path style=\"fill:#0000FF;fill-opacity:1\" d=\"M0,10L10 10\" />"), std::string::npos) << doc;
    // 40 twips written as a 2-pixel stroke width.
    EXPECT_NE(doc.find("stroke-width:2;"), std::string::npos) << doc;
}

// A join pass scans once: a chain that matches only after a later join stays apart.
TEST(SvgPath, JoinsInOnePass)
{
    auto chain = [](std::vector<std::pair<int, int>> pts) {
        auto e = std::make_unique<_edge_>();
        for (size_t i = 1; i < pts.size(); ++i)
            e->add_edge(pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second, 0, 0, false);
        return e;
    };
    // With a null budget the path makes its own.
    _path_ path(1, 0, nullptr);
    path.push_chain(chain({{0, 0}, {S, 0}}));
    path.push_chain(chain({{5 * S, 0}, {6 * S, 0}}));
    path.push_chain(chain({{S, 0}, {5 * S, 0}}));
    // Pass over chain 1: chain 3 has its head at chain 1's tail and is appended. The tail is now
    // at 5S, but chain 2, which starts there, has sequence 2, below the last looked at (3). Chain
    // 2 then looks only past itself and never sees chain 1, so it stays apart.
    path.connect();
    CSWF2SVG conv;
    conv.draw_path(&path);
    // Two subpaths: chains 1 and 3 joined, then chain 2.
    EXPECT_EQ(conv.Document(), "M0,0L10 0L50 0M50,0L60 0");
}

TEST(SvgPath, LinePathsThatMeetAreClosedFillPathsNever)
{
    auto shape = MakeShape({Move(0, 0, 0, 1, 1), Line(S, 0), Line(0, S), Line(-S, -S)});
    CSWF2SVG conv;
    conv.svg_draw_shape(shape.get(), MATRIX(), nullptr);
    const std::string doc = conv.Document();
    // By the test's name, the fill path is written without a closing z.
    EXPECT_NE(doc.find("d=\"M0,0L10 0L10 10L0 0\" />"), std::string::npos) << doc;
    // The line path that meets its start ends with z.
    EXPECT_NE(doc.find("d=\"M0,0L10 0L10 10L0 0z\" />"), std::string::npos) << doc;
}

// A style index past its table leaves the path out whole.
TEST(SvgPath, IndexOutsideTheTableWritesNoPath)
{
    auto shape = MakeShape({Move(0, 0, 0, 7, 9), Line(S, 0), Line(0, S)}, 1, 1);
    CSWF2SVG conv;
    conv.svg_draw_shape(shape.get(), MATRIX(), nullptr);
    const std::string doc = conv.Document();
    EXPECT_EQ(doc.find("<path"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("M0"), std::string::npos) << doc;
}

// Many separate pieces of one fill: the join work stays bounded and every
// segment is still written.
TEST(SvgPath, ManyChainsFinish)
{
    std::vector<Step> steps = {Styles(0, 1, 0)};
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        // Pieces 20 long with gaps of 20 never meet, so each stays a chain of its own.
        steps.push_back(Move(i * 40, 0));
        steps.push_back(Line(20, 0));
    }
    // Then every piece grows at its tail: each attach runs a join pass.
    for (int i = 0; i < n; ++i) {
        steps.push_back(Move(i * 40 + 20, 0));
        steps.push_back(Line(0, 20));
    }
    auto shape = MakeShape(steps);
    const auto paths = Paths(*shape);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 1u);
    const std::string& d = paths[0][0].data;
    // One subpath per piece, with two L commands each.
    EXPECT_EQ(static_cast<int>(std::count(d.begin(), d.end(), 'M')), n);
    EXPECT_EQ(static_cast<int>(std::count(d.begin(), d.end(), 'L')), 2 * n);
}

TEST(SvgPath, WriteMatrix)
{
    std::ostringstream s = SvgStream();
    // kroMatrix's constructor takes the values in a different order from SVG's a, b, c, d: first,
    // third, fourth, second. The translation of 30 and -50 twips becomes 1.5 and -2.5 pixels.
    CSWF2SVG::WriteMatrix(kroMatrix(1.5f, 2.0f, 0.25f, -0.5f, 30, -50), s);
    EXPECT_EQ(s.str(), "matrix(1.5, 0.25, -0.5, 2, 1.5, -2.5)");
}

}  // namespace
