/*
 * Arithmetic and stream forms of the model's value types. Every float-to-integer step goes through
 * kroTruncate, so NaN gives 0 and out-of-range results saturate instead of overflowing. Matrices
 * and colour transforms compose with operator* as "this, then o". Each Write emits fixed-size
 * fields in a fixed order that the matching Read must follow. Each Read reports success through
 * the stream's Good state.
 */
#include "VAVIza/CSWFLib/kroValues.h"

#include <algorithm>
#include <cmath>

#include "VAVIza/CSWFLib/kroBinStream.h"

namespace {

int32_t Trunc(float v) { return kroTruncate(v); }

// Addend of "inner then outer": (c*a1 + b1)*a2 + b2 has addend b1*a2 + b2. For example, 200*2+100
// = 500 clamps to 255, and 1*2.7 = 2.7 truncates to 2.
int32_t CombineAddend(int32_t inner, float outerMult, int32_t outerAdd)
{
    float v = static_cast<float>(outerAdd) + static_cast<float>(inner) * outerMult;
    // A NaN multiplier gives addend 0.
    if (!(v == v)) return 0;
    if (v < -255.0f) v = -255.0f;
    // The low end is clamped and then truncated, while the high end returns 255 at once; -2.7
    // becomes -2, toward zero.
    if (v >= 255.0f) return 255;
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t kroTruncate(float v)
{
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so anything at or above it saturates. -2^31 is
    // exact in float and maps to INT32_MIN.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// --- kroColor ---

void kroColor::WriteToBinStream(oBinStream& s) const { s << red << green << blue << alpha; }

bool kroColor::ReadFromBinStream(iBinStream& s)
{
    s >> red >> green >> blue >> alpha;
    return s.Good();
}

// --- kroCxform ---

bool kroCxform::operator==(const kroCxform& o) const
{
    return aa == o.aa && ra == o.ra && ga == o.ga && ba == o.ba && ab == o.ab && rb == o.rb && gb == o.gb &&
           bb == o.bb;
}

kroCxform kroCxform::operator*(const kroCxform& o) const
{
    kroCxform r;
    r.aa = aa * o.aa;
    r.ra = ra * o.ra;
    r.ga = ga * o.ga;
    r.ba = ba * o.ba;
    // Multipliers simply multiply; each addend is the inner addend scaled by the outer multiplier
    // plus the outer addend.
    r.ab = CombineAddend(ab, o.aa, o.ab);
    r.rb = CombineAddend(rb, o.ra, o.rb);
    r.gb = CombineAddend(gb, o.ga, o.gb);
    r.bb = CombineAddend(bb, o.ba, o.bb);
    return r;
}

// The stream order groups multipliers (r, g, b, a) before addends, unlike the declaration order;
// ReadFromBinStream must match it.
void kroCxform::WriteToBinStream(oBinStream& s) const { s << ra << ga << ba << aa << rb << gb << bb << ab; }

bool kroCxform::ReadFromBinStream(iBinStream& s)
{
    s >> ra >> ga >> ba >> aa >> rb >> gb >> bb >> ab;
    return s.Good();
}

// --- kroMatrix ---

bool kroMatrix::operator==(const kroMatrix& o) const
{
    return m_e11 == o.m_e11 && m_e12 == o.m_e12 && m_e21 == o.m_e21 && m_e22 == o.m_e22 && m_x == o.m_x &&
           m_y == o.m_y;
}

kroMatrix kroMatrix::operator*(const kroMatrix& o) const
{
    kroMatrix r;
    // Row-vector product this*o, so points go through this first. Translate (10,20) then scale 2
    // gives translation (20,40).
    r.m_e11 = o.m_e11 * m_e11 + o.m_e21 * m_e12;
    r.m_e21 = o.m_e11 * m_e21 + o.m_e21 * m_e22;
    r.m_e12 = m_e11 * o.m_e12 + m_e12 * o.m_e22;
    r.m_e22 = m_e21 * o.m_e12 + m_e22 * o.m_e22;
    // This translation is mapped by o's linear part and offset by o's translation, then truncated
    // once.
    r.m_x = Trunc(static_cast<float>(o.m_x) + (o.m_e11 * static_cast<float>(m_x) + o.m_e21 * static_cast<float>(m_y)));
    r.m_y = Trunc(static_cast<float>(o.m_y) + (static_cast<float>(m_x) * o.m_e12 + static_cast<float>(m_y) * o.m_e22));
    return r;
}

kroMatrix kroMatrix::invert() const
{
    // A zero or non-finite determinant gives the identity. For example, e11=1, e22=4, e12=2, e21=2
    // gives 4-4 = 0.
    const float d = m_e11 * m_e22 - m_e21 * m_e12;
    if (d == 0.0f || !std::isfinite(d)) return kroMatrix();
    kroMatrix r;
    r.m_e11 = m_e22 / d;
    r.m_e21 = -m_e21 / d;
    r.m_e12 = -m_e12 / d;
    r.m_e22 = m_e11 / d;
    // The new translation is minus the inverse linear part applied to the old translation.
    // Truncation happens before negation, so scale 2 with x 3 gives -Trunc(1.5) = -1.
    r.m_x = -Trunc(r.m_e11 * static_cast<float>(m_x) + r.m_e21 * static_cast<float>(m_y));
    r.m_y = -Trunc(r.m_e22 * static_cast<float>(m_y) + r.m_e12 * static_cast<float>(m_x));
    return r;
}

void kroMatrix::SetTX(long x, long y, long target)
{
    // Solves target = x*e11 + y*e21 + m_x for m_x. With e11=2, x=10 and target 100 this gives 80.
    m_x = Trunc(static_cast<float>(target) - static_cast<float>(x) * m_e11 - static_cast<float>(y) * m_e21);
}

void kroMatrix::SetTY(long x, long y, long target)
{
    m_y = Trunc(static_cast<float>(target) - static_cast<float>(x) * m_e12 - static_cast<float>(y) * m_e22);
}

void kroMatrix::TransformRect(kroRect& r) const
{
    // Corners in the order top-left, top-right, bottom-right, bottom-left. The min/max of the
    // mapped corners gives normalised bounds even when the matrix rotates or mirrors.
    const int32_t xs[4] = {r.left, r.right, r.right, r.left};
    const int32_t ys[4] = {r.top, r.top, r.bottom, r.bottom};
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        const float x = static_cast<float>(xs[i]), y = static_cast<float>(ys[i]);
        const int32_t tx = Trunc((x * m_e11 + y * m_e21) + static_cast<float>(m_x));
        const int32_t ty = Trunc((x * m_e12 + y * m_e22) + static_cast<float>(m_y));
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    r.SetRect(minX, minY, maxX, maxY);
}

void kroMatrix::WriteToBinStream(oBinStream& s) const { s << m_e11 << m_e12 << m_e21 << m_e22 << m_x << m_y; }

bool kroMatrix::ReadFromBinStream(iBinStream& s)
{
    s >> m_e11 >> m_e12 >> m_e21 >> m_e22 >> m_x >> m_y;
    return s.Good();
}

// --- kroRect ---

void kroRect::NormalizeRect()
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

int kroRect::Width()
{
    NormalizeRect();
    // The subtraction is done in 64 bits so it cannot overflow, and only the result is narrowed.
    return static_cast<int>(static_cast<int64_t>(right) - left);
}

int kroRect::Height()
{
    NormalizeRect();
    return static_cast<int>(static_cast<int64_t>(bottom) - top);
}

void kroRect::WriteToBinStream(oBinStream& s) const { s << left << top << right << bottom; }

bool kroRect::ReadFromBinStream(iBinStream& s)
{
    s >> left >> top >> right >> bottom;
    return s.Good();
}
