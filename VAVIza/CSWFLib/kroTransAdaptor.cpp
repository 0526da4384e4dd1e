/*
 * Converts SWF matrix and colour-transform records to the model's float forms and back. Matrix
 * scale and skew terms are 16.16 fixed point and colour multipliers are 8.8. Reading multiplies by
 * the reciprocal of 65536 or 256. Writing scales back up and truncates toward zero. Translations
 * and addends keep their value, though addends are narrowed to 16 bits on write.
 */
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

// 1/65536 and 1/256, used as multipliers in place of division.
constexpr float kFixed16 = 1.5258789e-5f;
constexpr float kFixed8 = 0.00390625f;

int32_t Fixed16(float v) { return kroTruncate(v * 65536.0f); }

int16_t Fixed8(float v)
{
    const float scaled = v * 256.0f;
    // NaN fails the self-comparison and gives 0.
    if (!(scaled == scaled)) return 0;
    // Values outside the int64 range give 0 before the cast. Within range, only the low 16 bits
    // are kept, so 2.0 gives 512 but results past 16 bits wrap.
    if (scaled >= 9.0e18f || scaled <= -9.0e18f) return 0;
    // The low 16 bits of the truncated term.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(scaled)));
}

}  // namespace

void kroTransAdaptor::FMX2GMX(const MATRIX& m, kroMatrix& g)
{
    g.m_e11 = static_cast<float>(m.scaleX) * kFixed16;
    g.m_e22 = static_cast<float>(m.scaleY) * kFixed16;
    g.m_e12 = static_cast<float>(m.rotateSkew0) * kFixed16;
    g.m_e21 = static_cast<float>(m.rotateSkew1) * kFixed16;
    // Translations are whole twips on both sides and are copied unchanged.
    g.m_x = m.translateX;
    g.m_y = m.translateY;
}

void kroTransAdaptor::GMX2FMX(const kroMatrix& g, MATRIX& m)
{
    m.scaleX = Fixed16(g.m_e11);
    m.rotateSkew0 = Fixed16(g.m_e12);
    m.rotateSkew1 = Fixed16(g.m_e21);
    m.scaleY = Fixed16(g.m_e22);
    m.translateX = g.m_x;
    m.translateY = g.m_y;
}

void kroTransAdaptor::FCX2GCX(const CXFORM& f, kroCxform& g)
{
    g.aa = f.alphaMult * kFixed8;
    g.ra = f.redMult * kFixed8;
    g.ga = f.greenMult * kFixed8;
    g.ba = f.blueMult * kFixed8;
    g.ab = f.alphaAdd;
    g.rb = f.redAdd;
    g.gb = f.greenAdd;
    g.bb = f.blueAdd;
}

void kroTransAdaptor::GCX2FCX(const kroCxform& g, CXFORM& f)
{
    f.alphaMult = Fixed8(g.aa);
    f.redMult = Fixed8(g.ra);
    f.greenMult = Fixed8(g.ga);
    f.blueMult = Fixed8(g.ba);
    f.alphaAdd = static_cast<int16_t>(g.ab);
    f.redAdd = static_cast<int16_t>(g.rb);
    f.greenAdd = static_cast<int16_t>(g.gb);
    f.blueAdd = static_cast<int16_t>(g.bb);
}
