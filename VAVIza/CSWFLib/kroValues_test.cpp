/*
 * Tests the value types and the fixed-point adaptor. It covers clamped and truncated addends when
 * composing colour transforms, and matrix product, inverse, rectangle mapping and translation
 * solving. It also covers rectangle normalisation, SWF fixed-point round trips and the byte sizes
 * and round trip of the stream forms.
 */
#include "VAVIza/CSWFLib/kroValues.h"

#include <gtest/gtest.h>

#include <limits>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

// A transform that changes only the red channel, so rb alone shows the composed addend.
kroCxform Red(float mult, int32_t add)
{
    kroCxform c;
    c.ra = mult;
    c.rb = add;
    return c;
}

TEST(Cxform, ProductClampsAndTruncatesAddends)
{
    struct Case {
        kroCxform first, then;
        int32_t red;
    };
    // Traced through CombineAddend: 500 clamps to 255, and -500 clamps to -255. 1*2.7 truncates to
    // 2, -2.7 truncates toward zero to -2, and 10*1+5 gives 15.
    const Case cases[] = {
        {Red(1, 200), Red(2, 100), 255},
        {Red(1, -200), Red(2, -100), -255},
        {Red(1, 1), Red(2.7f, 0), 2},
        {Red(1, -1), Red(2.7f, 0), -2},
        {Red(1, 10), Red(1, 5), 15},
    };
    for (const Case& c : cases) EXPECT_EQ((c.first * c.then).rb, c.red) << c.first.rb << " then " << c.then.ra;
    EXPECT_FLOAT_EQ((Red(0.5f, 0) * Red(0.5f, 0)).ra, 0.25f);
}

TEST(Cxform, NaNMultiplierIsNeverEqual)
{
    kroCxform c;
    c.ga = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(c, c);
    EXPECT_EQ(kroCxform(), kroCxform());
}

TEST(Matrix, ProductInvertAndTransform)
{
    // Constructor arguments are e11, e22, e12, e21, x, y, so this is a pure translation.
    const kroMatrix translate(1, 1, 0, 0, 10, 20);
    const kroMatrix scale(2, 2, 0, 0, 0, 0);
    const kroMatrix r = translate * scale;
    EXPECT_EQ(r.m_x, 20);
    EXPECT_EQ(r.m_y, 40);
    EXPECT_EQ(r.m_e11, 2.0f);
    const kroMatrix any(1.5f, 0.5f, 0.25f, -0.75f, 7, -9);
    // An identity on the left leaves any matrix unchanged, including its truncated translation.
    EXPECT_EQ(kroMatrix() * any, any);

    // The determinant is 4, giving e11 = 0.5, and m_x = -Trunc(0.5*3) = -1.
    const kroMatrix inv = kroMatrix(2, 2, 0, 0, 3, 0).invert();
    EXPECT_EQ(inv.m_e11, 0.5f);
    EXPECT_EQ(inv.m_e22, 0.5f);
    EXPECT_EQ(inv.m_x, -1);
    EXPECT_EQ(inv.m_y, 0);

    // Singular: no inverse, the identity instead of infinities.
    EXPECT_EQ(kroMatrix(0, 0, 0, 0, 5, 5).invert(), kroMatrix());
    EXPECT_EQ(kroMatrix(1, 4, 2, 2, 0, 0).invert(), kroMatrix());

    kroRect rect(0, 0, 10, 20);
    // Here (x,y) maps to (-y, x). Corners (0,0), (10,0), (10,20), (0,20) map to (0,0), (0,10),
    // (-20,10), (-20,0), whose bounds are (-20,0,0,10).
    kroMatrix(0, 0, 1, -1, 0, 0).TransformRect(rect);
    EXPECT_EQ(rect, kroRect(-20, 0, 0, 10));

    kroMatrix m(2, 2, 0, 0, 0, 0);
    // m_x = 100 - 10*2 = 80 and m_y = 50 - 5*2 = 40.
    m.SetTX(10, 0, 100);
    m.SetTY(0, 5, 50);
    EXPECT_EQ(m.m_x, 80);
    EXPECT_EQ(m.m_y, 40);
}

TEST(Rect, WidthNormalises)
{
    // Width swaps the reversed sides in place, so the rectangle stays normalised afterwards.
    kroRect r(10, 0, 4, 0);
    EXPECT_EQ(r.Width(), 6);
    EXPECT_EQ(r, kroRect(4, 0, 10, 0));
    kroRect h(0, 9, 0, 2);
    EXPECT_EQ(h.Height(), 7);
}

TEST(TransAdaptor, FixedPointConversions)
{
    struct Case {
        float scale;
        int32_t fixed;
    };
    // 1.5*65536 = 98304 and -2*65536 = -131072. -0.00001 scales to about -0.66 and truncates to 0.
    const Case cases[] = {{1.5f, 98304}, {-0.00001f, 0}, {1.0f, 65536}, {-2.0f, -131072}};
    for (const Case& c : cases) {
        MATRIX m;
        kroTransAdaptor::GMX2FMX(kroMatrix(c.scale, 1, 0, 0, 0, 0), m);
        EXPECT_EQ(m.scaleX, c.fixed) << c.scale;
    }
    MATRIX f;
    // In 16.16 these are 1.5, -0.5, 0.25 and 2.0. rotateSkew0 goes to e12 and rotateSkew1 goes to
    // e21.
    f.scaleX = 0x18000;
    f.rotateSkew0 = -0x8000;
    f.rotateSkew1 = 0x4000;
    f.scaleY = 0x20000;
    f.translateX = -40;
    f.translateY = 60;
    kroMatrix g;
    kroTransAdaptor::FMX2GMX(f, g);
    EXPECT_EQ(g, kroMatrix(1.5f, 2.0f, -0.5f, 0.25f, -40, 60));
    MATRIX back;
    kroTransAdaptor::GMX2FMX(g, back);
    EXPECT_EQ(back.scaleX, f.scaleX);
    EXPECT_EQ(back.rotateSkew0, f.rotateSkew0);
    EXPECT_EQ(back.rotateSkew1, f.rotateSkew1);
    EXPECT_EQ(back.scaleY, f.scaleY);

    CXFORM cx;
    // 128/256 = 0.5 and 512/256 = 2.0. The untouched blue multiplier comes back as 256, a
    // multiplier of 1.0.
    cx.redMult = 128;
    cx.greenAdd = -30;
    cx.alphaMult = 512;
    kroCxform gc;
    kroTransAdaptor::FCX2GCX(cx, gc);
    EXPECT_EQ(gc.ra, 0.5f);
    EXPECT_EQ(gc.gb, -30);
    EXPECT_EQ(gc.aa, 2.0f);
    CXFORM cxBack;
    kroTransAdaptor::GCX2FCX(gc, cxBack);
    EXPECT_EQ(cxBack.redMult, 128);
    EXPECT_EQ(cxBack.greenAdd, -30);
    EXPECT_EQ(cxBack.alphaMult, 512);
    EXPECT_EQ(cxBack.blueMult, 256);
}

TEST(Values, StreamFormsRoundTrip)
{
    const kroColor color(1, 2, 3, 4);
    kroCxform cx;
    cx.ra = 0.5f;
    cx.ab = -7;
    cx.gb = 255;
    const kroMatrix matrix(1.25f, -2, 0.5f, 3, -100, 200);
    const kroRect rect(-1, -2, 30, 40);
    oBinStream out;
    color.WriteToBinStream(out);
    cx.WriteToBinStream(out);
    matrix.WriteToBinStream(out);
    rect.WriteToBinStream(out);
    // Colour 4 bytes, colour transform 8 four-byte fields, matrix 4 floats plus 2 ints, and
    // rectangle 4 ints.
    EXPECT_EQ(out.Size(), 4u + 32u + 24u + 16u);
    const std::vector<uint8_t> bytes = out.ToBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    kroColor c2;
    kroCxform cx2;
    kroMatrix m2;
    kroRect r2;
    EXPECT_TRUE(c2.ReadFromBinStream(in));
    EXPECT_TRUE(cx2.ReadFromBinStream(in));
    EXPECT_TRUE(m2.ReadFromBinStream(in));
    EXPECT_TRUE(r2.ReadFromBinStream(in));
    EXPECT_EQ(c2, color);
    EXPECT_EQ(cx2, cx);
    EXPECT_EQ(m2, matrix);
    EXPECT_EQ(r2, rect);
    // The stream is used up, so a further read reports failure.
    EXPECT_FALSE(r2.ReadFromBinStream(in));
}

}  // namespace
