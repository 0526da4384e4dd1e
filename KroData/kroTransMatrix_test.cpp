/*
 * Pins the gesture builders, getLineDirection and GetTransCursor to known answers. Most checks
 * build a kroMatrix from two points and a centre, then compare fields or map points through Map.
 * The expected values fix three behaviours: degenerate gestures give the identity, extreme ints
 * saturate rather than wrap, and handle cursors swap axes after a quarter turn.
 */
#include "KroData/kroTransMatrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace kroData;

// Maps one point through m, so expectations use the matrix's own rounding half away from zero.
CPoint Map(const kroMatrix& m, int x, int y)
{
    CPoint p(x, y);
    m.Transform(p);
    return p;
}

TEST(KroTransMatrix, BuildersWithKnownAnswers)
{
    // From (10,10) to (30,5) the translation is (30-10, 5-10) = (20,-5) with an identity linear
    // part.
    const kroMatrix move = _calc_matrix_move(10, 10, 30, 5);
    EXPECT_EQ(move, kroMatrix(1, 1, 0, 0, 20, -5));
    // INT_MAX - INT_MIN and INT_MIN - INT_MAX do not fit 32 bits; the expected result saturates to
    // INT_MAX and INT_MIN.
    EXPECT_EQ(_calc_matrix_move(INT_MIN, INT_MAX, INT_MAX, INT_MIN), kroMatrix(1, 1, 0, 0, INT_MAX, INT_MIN));

    // (100,0) turned onto (0,100) about the origin is a quarter turn: e12 = 1 and e21 = -1 send x
    // to y and y to -x.
    EXPECT_EQ(_calc_matrix_rotate_fixed(100, 0, 0, 100, 0, 0), kroMatrix(0, 0, 1, -1, 0, 0));
    const kroMatrix turn = _calc_matrix_rotate_fixed(200, 100, 100, 200, 100, 100);
    EXPECT_EQ(Map(turn, 200, 100), CPoint(100, 200));
    // The centre (100,100) must map onto itself.
    EXPECT_EQ(Map(turn, 100, 100), CPoint(100, 100));

    const kroMatrix scale = _calc_matrix_scale_fixed(110, 100, 120, 100, 100, 100);
    // The distance from the centre grows from 10 to 20, so the factor is 2 and the translation is
    // 100*(1-2) = -100 on each axis.
    EXPECT_EQ(scale, kroMatrix(2, 2, 0, 0, -100, -100));

    // Along x the offset from the centre grows from 10 to 30 (factor 3); across it the factor
    // stays 1.
    const kroMatrix axis = _calc_matrix_scale_at_axis(110, 100, 130, 100, 100, 100);
    EXPECT_FLOAT_EQ(axis.m_e11, 3);
    EXPECT_FLOAT_EQ(axis.m_e22, 1);
    EXPECT_EQ(Map(axis, 110, 100), CPoint(130, 100));
    // A point level with the centre in x keeps its x and is not scaled in y.
    EXPECT_EQ(Map(axis, 100, 500), CPoint(100, 500));
    // Along a diagonal: the point on the axis moves, the perpendicular stays.
    const kroMatrix diag = _calc_matrix_scale_at_axis(10, 10, 20, 20, 0, 0);
    // Tolerances of 1 allow the diagonal factors to round either way.
    EXPECT_NEAR(Map(diag, 10, 10).x, 20, 1);
    EXPECT_NEAR(Map(diag, 10, 10).y, 20, 1);
    EXPECT_NEAR(Map(diag, 10, -10).x, 10, 1);
    EXPECT_NEAR(Map(diag, 10, -10).y, -10, 1);

    // The drag (10,10) projected on a horizontal axis keeps only its x part.
    EXPECT_EQ(_calc_matrix_move_at_axis(0, 0, 10, 10, 0, 0, 1, 0), kroMatrix(1, 1, 0, 0, 10, 0));
    // On a vertical axis only the y part of the drag survives, whichever way that axis points.
    EXPECT_EQ(_calc_matrix_move_at_axis(0, 0, 10, 10, 0, 0, 0, -5), kroMatrix(1, 1, 0, 0, 0, 10));

    // Relative to (10,10), the press (10,20) goes to (30,5): x factor 3, y factor 5/20 = 0.25;
    // translations 10*(1-3) = -20 and 10*(1-0.25) = 7.5, expected as 8.
    EXPECT_EQ(_calc_matrix_scale(20, 30, 40, 15, 10, 10), kroMatrix(3, 0.25f, 0, 0, -20, 8));
    const kroMatrix rs = _calc_matrix_rotate_scale_fixed(100, 0, 0, 200, 0, 0);
    // A quarter turn with length doubling: (100,0) lands on (0,200).
    EXPECT_EQ(Map(rs, 100, 0), CPoint(0, 200));
}

// A gesture with nothing to divide by answers the identity.
TEST(KroTransMatrix, DegenerateGesturesGiveTheIdentity)
{
    struct Case {
        const char* what;
        std::function<kroMatrix()> build;
    } cases[] = {
        {"rotate about the press point", [] { return _calc_matrix_rotate_fixed(5, 5, 50, 9, 5, 5); }},
        {"rotate onto the centre", [] { return _calc_matrix_rotate_fixed(50, 9, 5, 5, 5, 5); }},
        {"scale about the press point", [] { return _calc_matrix_scale_fixed(5, 5, 50, 9, 5, 5); }},
        {"axis scale about the press point", [] { return _calc_matrix_scale_at_axis(5, 5, 50, 9, 5, 5); }},
        {"rotate and scale about the press point", [] { return _calc_matrix_rotate_scale_fixed(5, 5, 50, 9, 5, 5); }},
        {"move along an axis of length 0", [] { return _calc_matrix_move_at_axis(0, 0, 10, 10, 3, 3, 3, 3); }},
        {"move along an axis without moving", [] { return _calc_matrix_move_at_axis(4, 4, 4, 4, 0, 0, 1, 0); }},
        {"x and y scale with the press on the centre", [] { return _calc_matrix_scale(5, 5, 50, 9, 5, 5); }},
    };
    // The streamed label names the failing case.
    for (const Case& c : cases) EXPECT_EQ(c.build(), kroMatrix()) << c.what;
    // Level with the centre on one axis only: that axis keeps scale 1.
    EXPECT_EQ(_calc_matrix_scale(5, 20, 50, 40, 5, 10), kroMatrix(1, 3, 0, 0, 0, -20));
}

// Squares are formed wide enough for differences far beyond 32,767 twips.
TEST(KroTransMatrix, LargeDifferences)
{
    // Offsets of 100000 would overflow if squared in 32 bits; the factor must still come out as 2.
    const kroMatrix k = _calc_matrix_scale_fixed(100000, 0, 200000, 0, 0, 0);
    EXPECT_FLOAT_EQ(k.m_e11, 2);
    const kroMatrix far = _calc_matrix_scale_fixed(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0);
    // Opposite corners of the int range are equally far from the origin, so the factor's size is
    // 1.
    EXPECT_NEAR(far.m_e11, 1, 1e-6);
    // From the far right to the far left is a half turn: cosine -1, sine 0.
    const kroMatrix half = _calc_matrix_rotate_fixed(INT_MAX, 0, INT_MIN, 0, 0, 0);
    EXPECT_FLOAT_EQ(half.m_e11, -1);
    EXPECT_FLOAT_EQ(half.m_e12, 0);
    // A slide of INT_MAX - INT_MIN saturates at INT_MAX.
    const kroMatrix slide = _calc_matrix_move_at_axis(INT_MIN, 0, INT_MAX, 0, 0, 0, 1, 0);
    EXPECT_EQ(slide.m_x, INT_MAX);
}

TEST(KroTransMatrix, DirectionalScale)
{
    // A vertical first direction: f2 across x, f1 along y.
    EXPECT_EQ(_calc_matrix_directional_scale(0, 0, 0, 10, 10, 0, 2, 3, 10, 10), kroMatrix(3, 2, 0, 0, -20, -10));
    // With a horizontal first direction, f1 goes along x and f2 along y; translations 10*(1-2) =
    // -10 and 10*(1-3) = -20.
    EXPECT_EQ(_calc_matrix_directional_scale(0, 0, 10, 0, 0, 10, 2, 3, 10, 10), kroMatrix(2, 3, 0, 0, -10, -20));
    // Parallel directions.
    EXPECT_EQ(_calc_matrix_directional_scale(0, 0, 10, 10, 20, 20, 2, 3), kroMatrix(2, 3, 0, 0, 0, 0));
    // k1 = 1, k2 = -1, q = (2 - 1) / 2.
    const kroMatrix m = _calc_matrix_directional_scale(0, 0, 10, 10, 10, -10, 2, 1, 4, 0);
    // Factor 2 along (1,1) and 1 along (1,-1) give the symmetric matrix [[1.5,0.5],[0.5,1.5]].
    EXPECT_FLOAT_EQ(m.m_e11, 1.5f);
    EXPECT_FLOAT_EQ(m.m_e22, 1.5f);
    EXPECT_FLOAT_EQ(m.m_e12, 0.5f);
    EXPECT_FLOAT_EQ(m.m_e21, 0.5f);
    // About centre (4,0): m_x = 4 - 1.5*4 = -2 and m_y = 0 - 0.5*4 = -2.
    EXPECT_EQ(m.m_x, -2);
    EXPECT_EQ(m.m_y, -2);
    // Without a centre argument the translation stays 0.
    const kroMatrix plain = _calc_matrix_directional_scale(0, 0, 10, 10, 10, -10, 2, 1);
    EXPECT_EQ(plain.m_x, 0);
    EXPECT_EQ(plain.m_e21, 0.5f);
}

TEST(KroTransMatrix, LineDirection)
{
    // Horizontal lines in inverse mode are expected to give signed infinities.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        CPoint a, b;
        bool inverse;
        float d;
    } cases[] = {
        {{5, 5}, {5, 5}, true, 99.9f},   {{5, 5}, {5, 5}, false, 0.0f},  {{0, 0}, {0, 10}, true, 0.0f},
        {{0, 0}, {0, 10}, false, 99.9f}, {{0, 0}, {0, -10}, false, -99.9f}, {{0, 0}, {10, 0}, true, inf},
        {{0, 0}, {-10, 0}, true, -inf},  {{0, 0}, {10, -20}, false, 2.0f}, {{0, 0}, {10, -20}, true, -0.5f},
    };
    // EXPECT_EQ compares floats exactly, so each expected direction must be produced bit for bit.
    for (const Case& c : cases)
        EXPECT_EQ(getLineDirection(c.a, c.b, c.inverse), c.d) << c.b.x << "," << c.b.y << " " << c.inverse;
}

TEST(KroTransMatrix, CursorsOfTheHandles)
{
    const CRect box(0, 0, 200, 100);
    kroMatrix quarter;
    // The quarter turn swaps the screen axes, so each stretch and skew cursor is expected to trade
    // its direction for the other one.
    quarter.CreateRotateMatrix(90, 0, 0);
    // NaN in m_e11 makes every direction computed from the x axis NaN.
    const kroMatrix broken(std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, 0);
    struct Case {
        int part;
        CursorStyle identity, rotated;
    } cases[] = {
        {0, cur_normal, cur_normal},         {1, cur_normal, cur_normal},         {2, cur_normal, cur_normal},
        {3, cur_skew_x, cur_skew_y},         {4, cur_skew_x, cur_skew_y},         {5, cur_skew_y, cur_skew_x},
        {6, cur_skew_y, cur_skew_x},         {7, cur_normal, cur_normal},         {8, cur_stretch_wn, cur_stretch_ne},
        {9, cur_stretch_ne, cur_stretch_wn}, {10, cur_stretch_ne, cur_stretch_wn}, {11, cur_stretch_wn, cur_stretch_ne},
        {12, cur_stretch_ns, cur_stretch_we}, {13, cur_stretch_ns, cur_stretch_we}, {14, cur_stretch_we, cur_stretch_ns},
        {15, cur_stretch_we, cur_stretch_ns}, {16, cur_normal, cur_normal},       {17, cur_normal, cur_normal},
        {-1, cur_normal, cur_normal},
    };
    for (const Case& c : cases) {
        // Part numbers include -1 and values past the handles, all of which expect cur_normal.
        const auto part = static_cast<PtOnSelectionFlag>(c.part);
        EXPECT_EQ(GetTransCursor(kroMatrix(), box, part), c.identity) << c.part;
        EXPECT_EQ(GetTransCursor(quarter, box, part), c.rotated) << c.part;
    }
    // A NaN direction falls through to the last row.
    EXPECT_EQ(GetTransCursor(broken, box, kPtOnTopBand), cur_skew_y);
    EXPECT_EQ(GetTransCursor(broken, box, kPtOnTopLeft), cur_stretch_ns);
    // A skewed box: the top band follows the slanted x axis.
    EXPECT_EQ(GetTransCursor(kroMatrix(1, 1, 1, 0, 0, 0), box, kPtOnTopBand), cur_skew_wn);
    EXPECT_EQ(GetTransCursor(kroMatrix(1, 1, -1, 0, 0, 0), box, kPtOnTopBand), cur_skew_ne);
}

}  // namespace
