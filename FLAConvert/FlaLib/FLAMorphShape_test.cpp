/*
 * Checks the morph-shape helpers against the record strings that Describe produces. It covers how
 * FLANormalizeMorphShape rebuilds an outline under a matrix, and how FLASaturate and
 * FLATransformPoint clamp coordinates. It also covers how FLAMakeMorphEndShape joins the start
 * styles to the end geometry, and how the two state functions translate morph styles into the
 * ordinary-shape coding.
 */
#include "FLAConvert/FlaLib/FLAMorphShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FLAConvert/FlaLib/FlaModel_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"

using namespace fla_test;

namespace {

// Normalises with fromMorph false, so styles are copied untranslated and only the outline is under
// test; the default matrix, as the first case shows, leaves coordinates as they are.
std::string Normalized(const std::vector<Rec>& recs, const kroMatrix& m = kroMatrix())
{
    auto src = ShapeOf(recs);
    kroShape out;
    FLANormalizeMorphShape(&out, src.get(), m, false);
    return Describe(out);
}

TEST(FLAMorphShape, NormalisesEdges)
{
    // Truncation case: the move goes to (0.9, -0.9), truncated to (0, 0), so no move appears, and
    // the line ends at (1.8, -1.8), truncated to (1, -1); the delta is taken between truncated
    // points, not by truncating the scaled delta 0.9 to 0. Translation case: the pen starts at (0,
    // 0) in output space, so the transformed end (510, 0) gives the delta 510. Curve case, scale
    // 2: pen (20, 20), control (10, 10)+(10, 0) → (40, 20), anchor (20, 10)+(0, 10) → (40, 40),
    // deltas 20 0 and 0 20.
    const struct {
        const char* what;
        std::vector<Rec> recs;
        kroMatrix m;
        const char* want;
    } cases[] = {
        {"fills change sides; styles only where they change",
         {M(100, 100), S(1, 2, 0), L(50, 0), L(0, 50)}, kroMatrix(), "S 2 1 -; M 100 100; L 50 0; L 0 50"},
        {"a segment drawn twice keeps the later styles",
         {M(0, 0), S(1, 0, 0), L(100, 0), M(0, 0), S(3, 0, 0), L(100, 0)}, kroMatrix(), "S - 3 -; L 100 0"},
        {"a reversed segment stays twice",
         {S(1, 0, 0), L(100, 0), L(-100, 0)}, kroMatrix(), "S - 1 -; L 100 0; L -100 0"},
        {"a first edge starts at the origin also under a translation",
         {L(10, 0)}, kroMatrix(1, 1, 0, 0, 500, 0), "L 510 0"},
        {"truncated toward zero after the transform",
         {M(1, -1), L(1, -1)}, kroMatrix(0.9f, 0.9f, 0, 0, 0, 0), "L 1 -1"},
        {"zero-length edges vanish; their style change waits for the next edge",
         {S(2, 0, 0), L(0, 0), C(0, 0, 0, 0), S(-1, -1, 1), L(0, 30)}, kroMatrix(), "S - 2 1; L 0 30"},
        {"a style change at the end is dropped",
         {L(10, 10), S(4, 0, 0)}, kroMatrix(), "L 10 10"},
        {"curves: control from the pen, anchor from the control",
         {M(10, 10), C(10, 0, 0, 10)}, kroMatrix(2, 2, 0, 0, 0, 0), "M 20 20; C 20 0 0 20"},
    };
    for (const auto& c : cases) EXPECT_EQ(Normalized(c.recs, c.m), c.want) << c.what;
}

TEST(FLAMorphShape, SaturatesHugeAndNonFiniteCoordinates)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        double v;
        int32_t want;
    } values[] = {
        {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {2147483647.5, INT32_MAX}, {-0.9, 0},
        {std::nan(""), 0}, {inf, 0}, {-inf, 0},
    };
    // 2147483647.5 lies above INT32_MAX before truncation and still saturates to it; -0.9
    // truncates toward zero.
    for (const auto& v : values) EXPECT_EQ(FLASaturate(v.v), v.want) << v.v;

    // The infinite scaleX makes x not finite, so it becomes 0; y is 1e30 * 1, which saturates to
    // INT32_MAX.
    int32_t x = 1, y = 1;
    FLATransformPoint(kroMatrix(inf, 1e30f, 0, 0, 0, 0), 1, 1, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, INT32_MAX);
    // Deltas between saturated points saturate too.
    EXPECT_EQ(Normalized({M(-100, 0), L(200, 0)}, kroMatrix(1e30f, 1, 0, 0, 0, 0)),
              "M -2147483648 0; L 2147483647 0");
}

TEST(FLAMorphShape, EndShapeTakesTheStartStylesAndTheEndGeometry)
{
    // The start has three edges and the end five, so the last two end edges are surplus and follow
    // unchanged. The end's own style change (7, 7, 7) and the start's move are dropped. The
    // start's style values come out without the fill swap that normalisation applies.
    auto start = ShapeOf({M(0, 0), S(1, 0, 1), L(10, 0), L(0, 10), S(2, -1, -1), L(5, 5)});
    auto end = ShapeOf({M(50, 50), S(7, 7, 7), L(20, 0), L(0, 20), M(60, 60), L(6, 6), L(1, 1), L(2, 2)});
    kroShape out;
    FLAMakeMorphEndShape(&out, start.get(), end.get());
    EXPECT_EQ(Describe(out), "S 1 0 1; M 50 50; L 20 0; L 0 20; S 2 - -; M 60 60; L 6 6; L 1 1; L 2 2");
}

TEST(FLAMorphShape, MorphStylesTakeTheShapeCoding)
{
    // Both shapes get one linear gradient fill and three line styles with cap and join 0, 1, 2.
    // Each state must then show spread 8 >> 2 = 2, caps 1, 0, 2 and joins 2, 0, 1.
    kroMorphShape morph;
    morph.m_startShape = ShapeOf({M(0, 0), S(1, 0, 1), L(100, 0)});
    morph.m_endShape = ShapeOf({M(0, 0), L(0, 100)});
    for (kroShape* s : {morph.m_startShape.get(), morph.m_endShape.get()}) {
        auto fill = std::make_unique<kroFillStyle>(fillLinearGradient);
        fill->m_gradient = std::make_unique<kroGradient>();
        fill->m_gradient->m_spreadMode = 0x08;  // reflect, as the morph parser keeps it
        s->m_fillStyles.push_back(std::move(fill));
        for (uint8_t i = 0; i < 3; ++i) {
            auto line = std::make_unique<kroLineStyle>();
            line->m_cap = i;
            line->m_join = i;
            s->m_lineStyles.push_back(std::move(line));
        }
    }
    const kroMatrix shift(1, 1, 0, 0, 10, 20);
    std::unique_ptr<kroShape> states[2] = {FLAMorphStartState(morph, shift), FLAMorphEndState(morph, shift)};
    for (const auto& state : states) {
        ASSERT_TRUE(state);
        ASSERT_EQ(state->m_fillStyles.size(), 1u);
        EXPECT_EQ(state->m_fillStyles[0]->m_gradient->m_spreadMode, 2);
        ASSERT_EQ(state->m_lineStyles.size(), 3u);
        const uint8_t caps[3] = {1, 0, 2}, joins[3] = {2, 0, 1};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(state->m_lineStyles[i]->m_cap, caps[i]) << i;
            EXPECT_EQ(state->m_lineStyles[i]->m_join, joins[i]) << i;
        }
    }
    // S(1, 0, 1) comes out with its fills swapped and the move picks up the shift (10, 20). The
    // end state shows the same style change although the end shape has none, because it takes the
    // start shape's style changes.
    EXPECT_EQ(Describe(*FLAMorphStartState(morph, shift)), "S - 1 1; M 10 20; L 100 0");
    EXPECT_EQ(Describe(*FLAMorphEndState(morph, shift)), "S - 1 1; M 10 20; L 0 100");
    kroMorphShape halfMade;
    halfMade.m_endShape.reset();
    // With the end shape cleared, the end state is null rather than a shape built from the start
    // alone.
    EXPECT_FALSE(FLAMorphEndState(halfMade, shift));
}

}  // namespace
