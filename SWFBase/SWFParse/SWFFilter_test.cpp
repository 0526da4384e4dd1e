#include "SWFBase/SWFParse/SWFFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

TEST(Filters, CloneAndDelta)
{
    CSWFFilterGlow a, b;
    a.m_blurX = 0x90000;
    b.m_blurX = 0x50000;
    a.m_flags = b.m_flags = 0x05;
    a.m_color = 0x10203040;  // bytes 40 30 20 10
    b.m_color = 0x20103050;  // bytes 50 30 10 20
    std::unique_ptr<CSWFFilter> d(a.Delta(&b));
    auto* g = dynamic_cast<CSWFFilterGlow*>(d.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_blurX, 0x40000u);
    EXPECT_EQ(g->m_flags, 0x21);     // the class default, whatever the inputs
    EXPECT_EQ(g->m_color, 0xF01000F0u);  // bytes F0 00 10 F0, each wrapped on its own

    CSWFFilterBlur b8, b16;
    b16.m_passes = 16;
    EXPECT_EQ(std::unique_ptr<CSWFFilter>(b8.Delta(&b16)), nullptr);
    EXPECT_EQ(std::unique_ptr<CSWFFilter>(a.Delta(&b8)), nullptr);
    CSWFConvolutionFilter c1, c2;
    EXPECT_EQ(std::unique_ptr<CSWFFilter>(c1.Delta(&c2)), nullptr);

    CSWFFilterGradientGlow g2(4), g3(4);
    g3.m_numColors = 3;
    g3.m_colors = {1, 2, 3};
    g3.m_ratios = {0, 100, 255};
    EXPECT_EQ(std::unique_ptr<CSWFFilter>(g2.Delta(&g3)), nullptr);
    std::unique_ptr<CSWFFilter> copy(g3.Clone());
    std::unique_ptr<CSWFFilter> dg(g3.Delta(copy.get()));
    auto* gd = dynamic_cast<CSWFFilterGradientGlow*>(dg.get());
    ASSERT_NE(gd, nullptr);
    EXPECT_EQ(gd->m_colors.size(), 3u);
    EXPECT_EQ(gd->m_ratios.size(), 3u);
    CSWFFilterGradientBevel bevel;
    std::unique_ptr<CSWFFilter> bc(bevel.Clone());
    EXPECT_NE(dynamic_cast<CSWFFilterGradientBevel*>(bc.get()), nullptr);
    EXPECT_EQ(bc->m_nFilterID, 7);
}

TEST(ColorMatrix, AdjustColorRoundTrips)
{
    struct Case {
        float b, c, s, h;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {20, 0, 0, 0}, {0, 0, 0, 30}, {0, 0, -50, 0},
        {-30, 25, 40, -60}, {10, -40, 80, 120}, {0, 50.5f, 0, 0},
    };
    for (const Case& c : cases) {
        CColorMatrix m;
        m.AdjustColor(c.b, c.c, c.s, c.h);
        float b, ct, s, h;
        m.GetBCSH(b, ct, s, h);
        EXPECT_NEAR(b, c.b, 1e-3) << c.b << " " << c.c << " " << c.s << " " << c.h;
        EXPECT_NEAR(ct, c.c, 1e-3);
        EXPECT_NEAR(s, c.s, 1e-3);
        EXPECT_NEAR(h, c.h, 1e-3);
    }
    // Values beyond the limits act as the limit.
    CColorMatrix over, limit;
    over.AdjustColor(150, 0, 0, 270);
    limit.AdjustColor(100, 0, 0, 180);
    for (int i = 0; i < 25; ++i)
        EXPECT_FLOAT_EQ(over.m_matrix[i], limit.m_matrix[i]);
    EXPECT_FLOAT_EQ(_round(1.23456f, 3), 1.235f);
    EXPECT_FLOAT_EQ(_round(-1.23456f, 3), -1.235f);
}

// Matrices no adjustment makes: every value stays finite, the contrast
// search stays inside its table.
TEST(ColorMatrix, BCSHOfHostileMatrices)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float m0, m4;
        float contrast;  // NAN: not checked
    };
    const std::vector<Case> cases = {
        {1e38f, 0, NAN}, {inf, 0, 100}, {-inf, 0, 0}, {NAN, NAN, 0}, {12.0f, 0, 100}, {1.0f, 1e38f, 0},
    };
    for (const Case& c : cases) {
        float values[20] = {c.m0, 0, 0, 0, c.m4, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
        CColorMatrix m;
        m.Set5x4MatrixData(values);
        float b, ct, s, h;
        m.GetBCSH(b, ct, s, h);
        for (float v : {b, ct, s, h})
            EXPECT_TRUE(std::isfinite(v)) << c.m0 << " " << c.m4;
        if (!std::isnan(c.contrast)) {
            EXPECT_EQ(ct, c.contrast) << c.m0;
        }
    }
}

TEST(ColorMatrix, AdjustColorFilterDelta)
{
    CSWFFilterAdjustColor a, b;
    CColorMatrix m;
    m.AdjustColor(30, 0, 0, 0);
    std::copy(m.m_matrix, m.m_matrix + 20, a.m_matrix);
    std::unique_ptr<CSWFFilter> d(a.Delta(&b));
    auto* ad = dynamic_cast<CSWFFilterAdjustColor*>(d.get());
    ASSERT_NE(ad, nullptr);
    CColorMatrix back;
    back.Set5x4MatrixData(ad->m_matrix);
    float br, c, s, h;
    back.GetBCSH(br, c, s, h);
    EXPECT_NEAR(br, 30, 1e-3);
    EXPECT_NEAR(c, 0, 1e-3);
}
