/*
 * Tests the morph creator on a square of straight edges that turns into a diamond of curves. After
 * trans_shape pairs the two record lists, every edge in both is a quadratic curve. CreateShape at
 * ratios 0, 1 and 0.5 then gives the start outline, the end outline and a midway outline, each
 * with its blended fill colour and line width. Outline flattens a shape to absolute points and
 * Kinds gives one letter per record, so the expected results can be written as plain values.
 */
#include "KMFormat/SWF2SVG/MorphShapeCreater.h"

#include <gtest/gtest.h>

#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"

using namespace svgtest;

namespace {

// Absolute points of a shape's outline: moves, straight ends, and for curves
// the control point then the anchor.
std::vector<std::pair<int, int>> Outline(const kroShape& s)
{
    std::vector<std::pair<int, int>> out;
    int x = 0, y = 0;
    for (const auto& r : s.m_records) {
        // Only change records that move set the pen and add a point; a style-only change leaves
        // the pen where it was.
        if (r->m_type == kroRecordChange) {
            const auto& c = static_cast<const kroShapeRecordChange&>(*r);
            if (c.m_hasMove) {
                x = c.m_moveX;
                y = c.m_moveY;
                out.push_back({x, y});
            }
        } else if (r->m_type == kroRecordStraight) {
            const auto& e = static_cast<const kroShapeRecordEdgeStraight&>(*r);
            x += e.m_dx;
            y += e.m_dy;
            out.push_back({x, y});
        } else {
            const auto& e = static_cast<const kroShapeRecordEdgeCurved&>(*r);
            // The control point is relative to the pen and the anchor is relative to the control
            // point, so the pen advances by both.
            out.push_back({x + e.m_controlDX, y + e.m_controlDY});
            x += e.m_controlDX + e.m_anchorDX;
            y += e.m_controlDY + e.m_anchorDY;
            out.push_back({x, y});
        }
    }
    return out;
}

std::string Kinds(const kroShape& s)
{
    std::string k;
    for (const auto& r : s.m_records)
        k += "?csq"[r->m_type & 3];
    return k;
}

// A start square of straight edges and an end diamond of curves.
std::unique_ptr<kroMorphShape> SquareToCurves()
{
    auto m = std::make_unique<kroMorphShape>();
    // The trailing 1, 1 gives each shape one fill and one line style; the start keeps MakeShape's
    // default fill, the red that the ratio 0 case expects.
    m->m_startShape = MakeShape({Move(0, 0, 0, 1, 1), Line(100, 0), Line(0, 100), Line(-100, 0), Line(0, -100)}, 1, 1);
    m->m_endShape = MakeShape({Move(200, 0), Curve(50, 0, 50, 50), Curve(0, 50, -50, 50), Curve(-50, 0, -50, -50),
                               Curve(0, -50, 50, -50)},
                              1, 1);
    m->m_endShape->m_fillStyles[0]->m_color = kroColor(0, 0, 255);
    // Widths 40 and 20 make the midway width 40 - trunc((40 - 20) * 0.5) = 30.
    m->m_startShape->m_lineStyles[0]->m_width = 40;
    m->m_endShape->m_lineStyles[0]->m_width = 20;
    return m;
}

TEST(MorphShape, PairingMakesEdgesOfOneKind)
{
    auto m = SquareToCurves();
    CMorphShapeCreater c;
    c.trans_shape(m.get());
    EXPECT_EQ(Kinds(*m->m_startShape), "cqqqq");
    EXPECT_EQ(Kinds(*m->m_endShape), "cqqqq");
    // The end record takes the start's styles.
    const auto& end0 = static_cast<const kroShapeRecordChange&>(*m->m_endShape->m_records[0]);
    EXPECT_EQ(end0.m_fillStyle1, 1u);
    EXPECT_TRUE(end0.m_hasLineStyle);
    // dx 100 becomes control 50, anchor 50; an odd delta splits 2 and 3.
    const auto& q = static_cast<const kroShapeRecordEdgeCurved&>(*m->m_startShape->m_records[1]);
    EXPECT_EQ((std::vector<int>{q.m_controlDX, q.m_controlDY, q.m_anchorDX, q.m_anchorDY}),
              (std::vector<int>{50, 0, 50, 0}));
    // The pen starts off the origin, so the test sees that it moves by the whole edge: (1 + 5, 1 -
    // 5) = (6, -4).
    long x = 1, y = 1;
    kroShapeRecordEdgeStraight odd(5, -5);
    std::unique_ptr<kroShapeRecord> curve(CMorphShapeCreater::straight_to_curved(x, y, &odd));
    const auto& oc = static_cast<const kroShapeRecordEdgeCurved&>(*curve);
    EXPECT_EQ((std::vector<int>{oc.m_controlDX, oc.m_controlDY, oc.m_anchorDX, oc.m_anchorDY}),
              (std::vector<int>{2, -2, 3, -3}));
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, -4);
}

TEST(MorphShape, ShapeAtARatio)
{
    auto m = SquareToCurves();
    CMorphShapeCreater c;
    c.trans_shape(m.get());
    const auto startOutline = Outline(*m->m_startShape);
    const auto endOutline = Outline(*m->m_endShape);
    struct Case {
        double t;
        std::vector<std::pair<int, int>> outline;
        kroColor fill;
        uint32_t width;
    };
    // Midway colour by a - trunc((a - b) * t): red 255 - trunc(127.5) = 128 and blue 0 -
    // trunc(-127.5) = 127. The first point is the start move (0, 0) taken towards the end move
    // (200, 0): 0 - trunc(-100) = 100.
    const std::vector<Case> cases = {
        {0, startOutline, kroColor(255, 0, 0), 40},
        {1, endOutline, kroColor(0, 0, 255), 20},
        {0.5,
         {{100, 0}, {150, 0}, {200, 25}, {200, 75}, {175, 125}, {125, 125}, {75, 100}, {75, 50}, {100, 0}},
         kroColor(128, 0, 127),
         30},
    };
    for (const Case& k : cases) {
        // CreateShape hands back a new shape, so the unique_ptr owns it.
        std::unique_ptr<kroShape> s(c.CreateShape(m->m_startShape.get(), m->m_endShape.get(), k.t));
        ASSERT_TRUE(s);
        EXPECT_EQ(Outline(*s), k.outline) << k.t;
        EXPECT_EQ(s->m_fillStyles[0]->m_color, k.fill) << k.t;
        EXPECT_EQ(s->m_lineStyles[0]->m_width, k.width) << k.t;
    }
}

// Lists that differ in edge count stop at the shorter one.
TEST(MorphShape, UnevenListsStopAtTheShorter)
{
    auto start = MakeShape({Move(0, 0, 0, 1, 0), Line(10, 0), Line(0, 10), Line(-10, 0)}, 1, 0);
    auto end = MakeShape({Move(0, 0), Line(20, 0)}, 1, 0);
    CMorphShapeCreater c;
    // One edge pairs, and it is taken halfway from dx 10 towards dx 20: 10 - trunc(-10 * 0.5) =
    // 15. The two start edges left over are dropped.
    std::unique_ptr<kroShape> s(c.CreateShape(start.get(), end.get(), 0.5));
    EXPECT_EQ(Outline(*s), (std::vector<std::pair<int, int>>{{0, 0}, {15, 0}}));
    EXPECT_EQ(Kinds(*s), "cs");
    // Styles of different table lengths stay as they were.
    auto more = MakeShape({Move(0, 0)}, 2, 0);
    // The fill tables have one and two entries, so even at ratio 1 the result keeps the start's
    // red.
    std::unique_ptr<kroShape> t(c.CreateShape(start.get(), more.get(), 1));
    EXPECT_EQ(t->m_fillStyles[0]->m_color, kroColor(255, 0, 0));
}

}  // namespace
