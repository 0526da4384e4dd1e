/*
 * Checks the guide layer functions on hand-built layers. The fixture's single shape is placed by
 * every span. Span adds single-key spans at given points with or without a motion tween, and
 * AddGuide gives the layer a guide line. The tests cover the 22-twip snap threshold, the
 * conditions without which no layer is built, the spans of a layer with two guided tweens, and the
 * records and bounds of guide shapes.
 */
#include "FLAConvert/FlaLib/FLAGuideLayer.h"

#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FlaModel_test.h"
#include "KMCommon/Geometry/GuideLine.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"

using namespace fla_test;

namespace {

class FLAGuideLayer : public kro_test::ModelTest {
protected:
    // A span placing m_obj with its transformation point at (x, y).
    kroFrameClip* Span(kroLayer& layer, unsigned short start, unsigned short length, int x, int y, bool motion = true)
    {
        auto fc = std::make_unique<kroFrameClip>(start, length);
        fc->m_pLayer = &layer;
        // Unit scale with translation (x, y). Every span places the same m_obj, so neighbouring
        // keys share their object.
        fc->AddCharacter(&m_obj, kroMatrix(1, 1, 0, 0, x, y), kroCxform(), 0, nullptr);
        if (motion) fc->m_flags |= kroFrameMotion;
        layer.m_frameClips.push_back(std::move(fc));
        return layer.m_frameClips.back().get();
    }
    // A straight guide from (0, 0) to (1000, 0) as one quadratic segment.
    static void AddGuide(kroLayer& layer)
    {
        layer.m_guideLines.push_back(kro_test::GuideLine({{3, 0, 0}, {4, 500, 0}, {3, 1000, 0}}));
    }

    kroShape m_obj;
};

TEST_F(FLAGuideLayer, SnapsOnlyFrom22Twips)
{
    const struct {
        int dx, dy;
        bool guided;
    } cases[] = {{21, 0, false}, {21, 21, false}, {22, 0, true}, {300, 0, true}};
    for (const auto& c : cases) {
        kroLayer layer("L", 0);
        AddGuide(layer);
        kroFrameClip* a = Span(layer, 0, 5, 100, 0);
        kroFrameClip* b = Span(layer, 5, 1, 100 + c.dx, c.dy);
        EXPECT_EQ(FLAQuerySnapGuidLine(a, b) != nullptr, c.guided) << c.dx << "," << c.dy;
    }
}

TEST_F(FLAGuideLayer, NeedsGuidesTweensAndOneKey)
{
    kroLayer none("L", 0);
    Span(none, 0, 5, 0, 0);
    Span(none, 5, 1, 500, 0);
    EXPECT_FALSE(FLABuildGuideLayer(&none));  // no guide lines

    kroLayer one("L", 0);
    AddGuide(one);
    Span(one, 0, 5, 0, 0);
    EXPECT_FALSE(FLABuildGuideLayer(&one));  // one span

    kroLayer still("L", 0);
    AddGuide(still);
    Span(still, 0, 5, 0, 0, false);
    Span(still, 5, 1, 500, 0);
    EXPECT_FALSE(FLABuildGuideLayer(&still));  // no motion tween

    kroLayer off("L", 0);
    AddGuide(off);
    Span(off, 0, 5, 0, 0)->m_motionParam.m_bSnapToPath = 0;
    Span(off, 5, 1, 500, 0);
    // This tween does not snap to the path, so no layer is built.
    EXPECT_FALSE(FLABuildGuideLayer(&off));
}

TEST_F(FLAGuideLayer, TwoGuidedTweensGiveTwoSpans)
{
    kroLayer layer("Walk", 0);
    AddGuide(layer);
    Span(layer, 0, 4, 0, 0);
    Span(layer, 4, 3, 400, 0);
    Span(layer, 7, 5, 400, 0, false);  // not a tween: no guide from here
    Span(layer, 12, 6, 600, 0);
    Span(layer, 18, 1, 900, 0);
    auto guide = FLABuildGuideLayer(&layer);
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->m_name, "Walk Guid");
    std::vector<std::pair<int, int>> spans;
    for (const auto& fc : guide->m_frameClips) {
        spans.emplace_back(fc->m_start, fc->m_length);
        ASSERT_TRUE(fc->m_pObj);
    }
    // (0,4)→(4,3) is guided, and (4,3)→(7,5) moves 0 twips. (7,5) is not a tween, and
    // (12,6)→(18,1) is guided, so the second span runs from frame 4 to frame 18.
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{0, 4}, {4, 14}}));
    const auto& shape = static_cast<const kroShape&>(*guide->m_frameClips.front()->m_pObj);
    ASSERT_EQ(shape.m_lineStyles.size(), 1u);
    EXPECT_EQ(shape.m_lineStyles[0]->m_width, 20u);
    EXPECT_EQ(shape.m_lineStyles[0]->m_color.alpha, 255);
    EXPECT_TRUE(shape.m_fillStyles.empty());
}

TEST(FLAGuideShape, DrawsThePathWithItsBounds)
{
    const struct {
        const char* what;
        kroGuidLinePtr path;
        const char* records;
        kroRect bounds;
    } cases[] = {
        {"one straight segment", kro_test::GuideLine({{1, 0, 0}, {3, 100, 0}}), "S - - 1; M 0 0; L 100 0",
         kroRect(-20, -20, 120, 20)},
        {"a curve reaching past its ends", kro_test::GuideLine({{3, 0, 0}, {4, 50, 100}, {3, 100, 0}}),
         "S - - 1; M 0 0; C 50 100 50 -100", kroRect(-20, -20, 120, 70)},
        {"a path ending on a curve point stops there",
         kro_test::GuideLine({{2, 10, 10}, {3, 20, 10}, {4, 30, 10}}), "S - - 1; M 10 10; L 10 0",
         kroRect(-10, -10, 40, 30)},
        {"one point", kro_test::GuideLine({{3, 5, 5}}), "S - - 1; M 5 5", kroRect(-15, -15, 25, 25)},
    };
    // In the curve case, y peaks at 50 mid-curve, so the bounds reach 70. In the case ending on a
    // curve point, drawing stops after the straight edge, so (30, 10) is left out and the right
    // bound is 20 + 20 = 40.
    for (const auto& c : cases) {
        auto shape = FLABuildGuideShape(c.path.get());
        EXPECT_EQ(Describe(*shape), c.records) << c.what;
        EXPECT_EQ(shape->m_bounds, c.bounds) << c.what;
    }
    // An empty point list gives no records and the empty rectangle.
    auto empty = FLABuildGuideShape(kro_test::GuideLine({}).get());
    EXPECT_TRUE(empty->m_records.empty());
    EXPECT_EQ(empty->m_bounds, kroRect());
}

}  // namespace
