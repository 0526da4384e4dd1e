/*
 * Checks the value objects' numeric conventions with small tables. It covers saturating
 * conversions, AARRGGBB packing, point mapping with half-away rounding, inversion and composition
 * order, and the builders. It also checks colour-transform composition and exact stream bytes. One
 * loop covers round trips, truncated reads, Copy and Clone for all three kinds.
 */
#include "KroData/kroValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "KroData/kroData_test.h"

namespace {

using namespace kro_test;

// NaN drives the NaN-gives-0 and never-equal cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

CPoint Map(const kroMatrix& m, int x, int y)
{
    CPoint p(x, y);
    m.Transform(p);
    return p;
}

TEST(KroValues, Conversions)
{
    struct Case {
        float v;
        int rounded, truncated;
    } cases[] = {{2.5f, 3, 2},  {-2.5f, -3, -2}, {-0.4f, 0, 0}, {0.49999997f, 1, 0}, {1e10f, INT_MAX, INT_MAX},
                 {-1e10f, INT_MIN, INT_MIN}, {kNaN, 0, 0}, {std::numeric_limits<float>::infinity(), INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(kroRoundToInt(c.v), c.rounded) << c.v;
        EXPECT_EQ(kroTruncToInt(c.v), c.truncated) << c.v;
    }
}

TEST(KroValues, ColorPacksAsAARRGGBB)
{
    // Built from a long so the high alpha byte 0x80 gives alpha 128 and red 255.
    const kroColor c(static_cast<long>(0x80FF0000));
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.alpha, 128);
    EXPECT_EQ(static_cast<long>(c), 0x80FF0000L);
    EXPECT_EQ(kroColor().alpha, 255);
    // The three-argument constructor defaults alpha to 255, hence 0xFF in the top byte.
    EXPECT_EQ(static_cast<long>(kroColor(1, 2, 3)), 0xFF010203L);
}

TEST(KroValues, MatrixMapsPointsWithRoundingHalfAway)
{
    struct Case {
        kroMatrix m;
        CPoint in, out;
    } cases[] = {
        {kroMatrix(), {7, -3}, {7, -3}},
        {kroMatrix(0.5f, 1, 0, 0, 0, 0), {5, 0}, {3, 0}},
        {kroMatrix(0.5f, 1, 0, 0, 0, 0), {-5, 0}, {-3, 0}},
        {kroMatrix(1, 1, 0, 0, 10, -20), {1, 2}, {11, -18}},
        {kroMatrix(0, 0, 1, -1, 0, 0), {3, 4}, {-4, 3}},  // quarter turn
        {kroMatrix(1e10f, 1e10f, 0, 0, 0, 0), {5, -5}, {INT_MAX, INT_MIN}},
        {kroMatrix(kNaN, 1, 0, 0, 0, 0), {5, 5}, {0, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(Map(c.m, c.in.x, c.in.y), c.out) << c.in.x << "," << c.in.y;
    // A quarter turn of a 100x50 box gives a 50x100 box to the left of the y axis.
    const CRect r = kroMatrix(0, 0, 1, -1, 0, 0).Transform(CRect(0, 0, 100, 50));
    EXPECT_EQ(r.Width(), 50);
    EXPECT_EQ(r.Height(), 100);
    EXPECT_EQ(r, CRect(-50, 0, 0, 100));
}

TEST(KroValues, MatrixInverse)
{
    struct Case {
        kroMatrix m, inverse;
    } cases[] = {
        {kroMatrix(1, 1, 0, 0, 10, 0), kroMatrix(1, 1, 0, 0, -10, 0)},
        {kroMatrix(2, 2, 0, 0, 3, 0), kroMatrix(0.5f, 0.5f, 0, 0, -1, 0)},  // -trunc(1.5)
        {kroMatrix(0, 1, 0, 0, 5, 5), kroMatrix()},                         // scale 0: singular
        {kroMatrix(0, 0, 0, 0, 5, 5), kroMatrix()},
        {kroMatrix(1e-7f, 1e-7f, 0, 0, 5, 5), kroMatrix()},  // det 1e-14
        {kroMatrix(kNaN, 1, 0, 0, 0, 0), kroMatrix()},
        {kroMatrix(1e-5f, 1e-5f, 0, 0, INT_MIN, INT_MAX), kroMatrix(1e5f, 1e5f, 0, 0, INT_MAX, INT_MIN)},
    };
    for (const Case& c : cases) {
        const kroMatrix inv = c.m.invert();
        // Only the diagonal and the translation are compared; every case has zero off-diagonal
        // terms.
        EXPECT_FLOAT_EQ(inv.m_e11, c.inverse.m_e11);
        EXPECT_FLOAT_EQ(inv.m_e22, c.inverse.m_e22);
        EXPECT_EQ(inv.m_x, c.inverse.m_x);
        EXPECT_EQ(inv.m_y, c.inverse.m_y);
    }
    // A rotation and its inverse undo each other.
    kroMatrix rot;
    rot.CreateRotateMatrix(30, 100, 200);
    // Ceiling in the builder and truncation in invert allow one twip of drift.
    const CPoint back = Map(rot * rot.invert(), 1000, -700);
    EXPECT_NEAR(back.x, 1000, 1);
    EXPECT_NEAR(back.y, -700, 1);
}

TEST(KroValues, MatrixProductAppliesThisFirst)
{
    const kroMatrix scale(2, 3, 0, 0, 0, 0);
    const kroMatrix move(1, 1, 0, 0, 10, 20);
    const kroMatrix sm = scale * move;  // scale, then move
    // (1,1) scaled to (2,3) and then moved by (10,20) gives (12,23).
    EXPECT_EQ(Map(sm, 1, 1), CPoint(12, 23));
    const kroMatrix ms = move * scale;  // move, then scale
    // (1,1) moved to (11,21) and then scaled gives (22,63); the translation itself is scaled to
    // (20,60).
    EXPECT_EQ(Map(ms, 1, 1), CPoint(22, 63));
    EXPECT_EQ(ms.m_x, 20);
    EXPECT_EQ(ms.m_y, 60);
    // The translation rounds half away from zero.
    EXPECT_EQ((kroMatrix(1, 1, 0, 0, -5, 5) * kroMatrix(0.5f, 0.5f, 0, 0, 0, 0)).m_x, -3);
}

TEST(KroValues, MatrixBuilders)
{
    for (CPoint c : {CPoint(0, 0), CPoint(100, -40), CPoint(-7, 13)}) {
        kroMatrix m;
        m.Create(1, 1, 0, 0, c.x, c.y);
        // Unit scale with no rotation or skew must give the exact identity, whatever the centre.
        EXPECT_EQ(m, kroMatrix()) << c.x << "," << c.y;
        m.Create(2, 0.5f, 45, 10, c.x, c.y);
        // Any other parameters still keep the centre fixed, within the one-twip ceiling.
        EXPECT_NEAR(Map(m, c.x, c.y).x, c.x, 1);
        EXPECT_NEAR(Map(m, c.x, c.y).y, c.y, 1);
    }
    kroMatrix s;
    s.CreateScaleMatrix(2, 3, 10, 10);
    EXPECT_EQ(s.m_x, -10);
    EXPECT_EQ(s.m_y, -20);
    EXPECT_EQ(Map(s, 10, 10), CPoint(10, 10));
    kroMatrix r;
    r.CreateRotateMatrix(90, 0, 0);
    EXPECT_EQ(Map(r, 100, 0), CPoint(0, 100));  // clockwise on screen
    r.CreateRotateMatrix(90, 100, 0);
    EXPECT_NEAR(Map(r, 100, 0).x, 100, 1);  // the centre stays, up to the rounding up
    EXPECT_EQ(Map(r, 100, 0).y, 0);
    kroMatrix t(2, 2, 0, 0, 0, 0);
    t.SetTX(5, 0, 100);
    // m_y = -100 - 2*5 = -110, so (5,5) maps to (10+90, 10-110) = (100,-100).
    t.SetTY(0, 5, -100);
    EXPECT_EQ(Map(t, 5, 5), CPoint(100, -100));
}

TEST(KroValues, CxformComposition)
{
    struct Case {
        int add1, add2;
        float mul2;
        int expected;
    } cases[] = {{200, 200, 1, 255}, {-300, 0, 1, -255}, {10, 20, 0.5f, 25}, {-3, 0, 0.5f, -1}, {100, 0, kNaN, 0}};
    for (const Case& c : cases) {
        kroCxform a, b;
        a.redAdd = c.add1;
        b.redAdd = c.add2;
        b.redMul = c.mul2;
        // a's multiplier never enters the red addition, only the product of multipliers.
        a.redMul = 2;
        const kroCxform r = a * b;
        EXPECT_EQ(r.redAdd, c.expected) << c.add1 << " " << c.add2;
        EXPECT_EQ(r.alphaAdd, 0);
        // A NaN product cannot pass EXPECT_FLOAT_EQ, so that case checks only the addition.
        if (!std::isnan(c.mul2)) {
            EXPECT_FLOAT_EQ(r.redMul, 2 * c.mul2);
        }
    }
}

TEST(KroValues, BodiesGoldenBytes)
{
    kroColor color(1, 2, 3, 4);
    // The expected bytes fix the field order and the stream's byte order for each kind.
    EXPECT_EQ(Written([&](oBinStream& o) { color.WriteToBinStream(o); }), Bytes({1, 2, 3, 4}));
    kroMatrix m(1.0f, 2.0f, 0.5f, -1.0f, 3, -1);
    EXPECT_EQ(Written([&](oBinStream& o) { m.WriteToBinStream(o); }),
              Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x40, 3, 0, 0, 0, 0xFF, 0xFF,
                     0xFF, 0xFF}));
    kroCxform cx;
    cx.redMul = 0.5f;
    cx.alphaMul = 2.0f;
    cx.redAdd = 1;
    cx.alphaAdd = -1;
    EXPECT_EQ(Written([&](oBinStream& o) { cx.WriteToBinStream(o); }),
              Bytes({0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                     0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// One table: every value object through the stream and back, through Copy
// and through Clone.
TEST(KroValues, RoundTripsCopiesAndClones)
{
    kroCxform cx;
    cx.redMul = 0.25f;
    cx.greenAdd = -40;
    cx.blueMul = 3;
    cx.alphaAdd = 255;
    std::unique_ptr<kroObj> values[] = {
        std::make_unique<kroColor>(10, 20, 30, 40),
        std::make_unique<kroMatrix>(1.5f, -2.0f, 0.25f, 0.125f, -100, 77),
        std::make_unique<kroCxform>(cx),
    };
    // Picks the comparison from a's dynamic type; every call pairs objects of the same kind.
    auto same = [](kroObj* a, kroObj* b) {
        if (auto* x = dynamic_cast<kroColor*>(a)) return *x == *dynamic_cast<kroColor*>(b);
        if (auto* x = dynamic_cast<kroMatrix*>(a)) return *x == *dynamic_cast<kroMatrix*>(b);
        return *dynamic_cast<kroCxform*>(a) == *dynamic_cast<kroCxform*>(b);
    };
    for (auto& v : values) {
        SCOPED_TRACE(v->GetGObjType());
        oBinStream out;
        v->WriteToBinStream(out);
        std::unique_ptr<kroObj> read(v->Clone());
        ASSERT_TRUE(same(read.get(), v.get()));
        std::unique_ptr<kroObj> fresh;
        if (dynamic_cast<kroColor*>(v.get())) fresh = std::make_unique<kroColor>();
        else if (dynamic_cast<kroMatrix*>(v.get())) fresh = std::make_unique<kroMatrix>();
        else fresh = std::make_unique<kroCxform>();
        iBinStream in;
        in.ReadFromBinStream(out);
        fresh->ReadFromBinStream(in);
        // The read must consume exactly what was written.
        EXPECT_TRUE(in.Good() && in.AtEnd());
        EXPECT_TRUE(same(fresh.get(), v.get()));
        // A truncated body leaves the object as it was.
        std::vector<uint8_t> cut = out.ToBytes();
        // Dropping the last byte leaves the final field unreadable.
        cut.pop_back();
        std::unique_ptr<kroObj> keep(v->Clone());
        iBinStream short_in;
        Load(short_in, cut);
        keep->ReadFromBinStream(short_in);
        EXPECT_TRUE(short_in.Failed());
        // The clone shows the failed read kept every field.
        EXPECT_TRUE(same(keep.get(), v.get()));
        // Copy takes only its own kind.
        for (auto& other : values) {
            std::unique_ptr<kroObj> target(fresh->Clone());
            // A clone of fresh accepts only sources whose type code matches its own.
            EXPECT_EQ(target->Copy(other.get()), other->GetGObjType() == v->GetGObjType() ? 1 : 0);
        }
        EXPECT_EQ(fresh->Copy(nullptr), 0);
    }
    // NaN makes equal-looking matrices unequal, so != holds.
    EXPECT_NE(kroMatrix(kNaN, 1, 0, 0, 0, 0), kroMatrix(kNaN, 1, 0, 0, 0, 0));
}

}  // namespace
