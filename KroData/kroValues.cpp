/*
 * Implements the value objects' arithmetic and streaming. Float-to-int helpers shape a value and
 * hand it to one saturating conversion; mapping, composition and every matrix builder use them.
 * Reads fill a temporary and assign it only when the stream reports success, so a short or failed
 * read leaves the object unchanged. Copy accepts a source only if it has the same dynamic type and
 * type code.
 */
#include "KroData/kroValues.h"

#include <cmath>

#include "KMCommon/libv2/v2Base.h"
#include "KroData/kroBinStream.h"

namespace kroData {

int32_t kroTruncToInt(double v) { return v2::v2_to_int(v); }

int32_t kroRoundToInt(float v)
{
    // Adds the half in single precision: 0.49999997f + 0.5f rounds to 1.0f, so that value maps to
    // 1, and -2.5 goes to ceil(-3.0) = -3.
    const float r = v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f);
    return v2::v2_to_int(r);
}

// Ceiling in double, so the builders' translations round up before saturating.
int32_t kroCeilToInt(double v) { return v2::v2_to_int(std::ceil(v)); }

namespace {

// Degrees to radians as the editor has always converted them.
float Radians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// A colour-transform addition: limited below to -255, truncated below 255,
// 255 above.
int32_t LimitAddition(float v)
{
    // NaN has to be caught first: every comparison with it is false, so it would otherwise fall
    // through to 255.
    if (std::isnan(v)) return 0;
    if (v < -255.0f) v = -255.0f;
    // E.g. 254.9 truncates to 254, -300 is first raised to -255, and 300 becomes 255.
    return v < 255.0f ? kroTruncToInt(v) : 255;
}

}  // namespace

// --- kroColor ---

kroColor::kroColor(long packed)
    : red(static_cast<unsigned char>(packed >> 16)),
      green(static_cast<unsigned char>(packed >> 8)),
      blue(static_cast<unsigned char>(packed)),
      alpha(static_cast<unsigned char>(packed >> 24))
{
}

// Each byte is widened to uint32_t before shifting, so an alpha of 128 or more reaches the top bit
// without signed overflow.
kroColor::operator long() const
{
    return static_cast<long>(static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
                             static_cast<uint32_t>(green) << 8 | blue);
}

void kroColor::WriteToBinStream(oBinStream& out) { out << red << green << blue << alpha; }

void kroColor::ReadFromBinStream(iBinStream& in)
{
    kroColor c;
    in >> c.red >> c.green >> c.blue >> c.alpha;
    // A failed read leaves all four channels as they were.
    if (in.Good()) *this = c;
}

int kroColor::Copy(kroObj* source)
{
    auto* c = dynamic_cast<kroColor*>(source);
    // dynamic_cast yields null for a null source or another type; both return 0.
    if (!c || c->GetGObjType() != kroTypeColor) return 0;
    *this = *c;
    return 1;
}

// --- kroCxform ---

kroCxform kroCxform::operator*(const kroCxform& o) const
{
    kroCxform r;
    r.alphaMul = alphaMul * o.alphaMul;
    r.redMul = redMul * o.redMul;
    r.greenMul = greenMul * o.greenMul;
    r.blueMul = blueMul * o.blueMul;
    // Applying this and then o gives c*m1*m2 + (a1*m2 + a2), so this addition is scaled by o's
    // multiplier; e.g. 10 and 20 with o's multiplier 0.5 give 25.
    r.alphaAdd = LimitAddition(static_cast<float>(o.alphaAdd) + static_cast<float>(alphaAdd) * o.alphaMul);
    r.redAdd = LimitAddition(static_cast<float>(o.redAdd) + static_cast<float>(redAdd) * o.redMul);
    r.greenAdd = LimitAddition(static_cast<float>(o.greenAdd) + static_cast<float>(greenAdd) * o.greenMul);
    r.blueAdd = LimitAddition(static_cast<float>(o.blueAdd) + static_cast<float>(blueAdd) * o.blueMul);
    return r;
}

bool kroCxform::operator==(const kroCxform& o) const
{
    return alphaMul == o.alphaMul && alphaAdd == o.alphaAdd && redMul == o.redMul && redAdd == o.redAdd &&
           greenMul == o.greenMul && greenAdd == o.greenAdd && blueMul == o.blueMul && blueAdd == o.blueAdd;
}

void kroCxform::WriteToBinStream(oBinStream& out)
{
    // Multipliers first, then additions as ints, as ReadFromBinStream expects them.
    out << redMul << greenMul << blueMul << alphaMul << static_cast<int>(redAdd) << static_cast<int>(greenAdd)
        << static_cast<int>(blueAdd) << static_cast<int>(alphaAdd);
}

void kroCxform::ReadFromBinStream(iBinStream& in)
{
    kroCxform c;
    int r = 0, g = 0, b = 0, a = 0;
    in >> c.redMul >> c.greenMul >> c.blueMul >> c.alphaMul >> r >> g >> b >> a;
    // The additions are assigned only after the whole body has been read.
    if (in.Failed()) return;
    c.redAdd = r;
    c.greenAdd = g;
    c.blueAdd = b;
    c.alphaAdd = a;
    *this = c;
}

int kroCxform::Copy(kroObj* source)
{
    auto* c = dynamic_cast<kroCxform*>(source);
    if (!c || c->GetGObjType() != kroTypeCxform) return 0;
    *this = *c;
    return 1;
}

// --- kroMatrix ---

kroMatrix::kroMatrix(float m11, float m22, float m12, float m21, long tx, long ty)
    : m_e11(m11), m_e22(m22), m_e12(m12), m_e21(m21), m_x(static_cast<int32_t>(tx)), m_y(static_cast<int32_t>(ty))
{
}

void kroMatrix::Transform(CPoint& p) const
{
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    // m_e21 weights y in the new x and m_e12 weights x in the new y.
    const float nx = m_e11 * x + m_e21 * y + static_cast<float>(m_x);
    const float ny = m_e12 * x + m_e22 * y + static_cast<float>(m_y);
    p.x = kroRoundToInt(nx);
    p.y = kroRoundToInt(ny);
}

void kroMatrix::Transform(CPoint* points, int count) const
{
    // A null array is ignored; a count of 0 or less maps nothing.
    if (!points) return;
    for (int i = 0; i < count; ++i) Transform(points[i]);
}

CRect kroMatrix::Transform(const CRect& r) const
{
    CPoint corners[4] = {CPoint(r.left, r.top), CPoint(r.right, r.top), CPoint(r.right, r.bottom),
                         CPoint(r.left, r.bottom)};
    Transform(corners, 4);
    // Seeding with the first mapped corner keeps the box correct when every corner is negative or
    // the map mirrors.
    CRect out(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const CPoint& c : corners) {
        if (c.x < out.left) out.left = c.x;
        if (c.y < out.top) out.top = c.y;
        if (c.x > out.right) out.right = c.x;
        if (c.y > out.bottom) out.bottom = c.y;
    }
    return out;
}

kroMatrix kroMatrix::operator*(const kroMatrix& o) const
{
    const kroMatrix& t = *this;
    kroMatrix r;
    // The linear part is o's matrix times this one, so this matrix acts first.
    r.m_e11 = o.m_e11 * t.m_e11 + o.m_e21 * t.m_e12;
    r.m_e21 = o.m_e11 * t.m_e21 + o.m_e21 * t.m_e22;
    r.m_e12 = o.m_e12 * t.m_e11 + o.m_e22 * t.m_e12;
    r.m_e22 = o.m_e12 * t.m_e21 + o.m_e22 * t.m_e22;
    const float tx = static_cast<float>(t.m_x);
    const float ty = static_cast<float>(t.m_y);
    // This translation passes through o's linear part before o's own is added; e.g. -5 * 0.5 =
    // -2.5 rounds to -3.
    r.m_x = kroRoundToInt(static_cast<float>(o.m_x) + tx * o.m_e11 + ty * o.m_e21);
    r.m_y = kroRoundToInt(static_cast<float>(o.m_y) + tx * o.m_e12 + ty * o.m_e22);
    return r;
}

kroMatrix kroMatrix::invert() const
{
    const float det = m_e11 * m_e22 - m_e21 * m_e12;
    // Scale 0 is common in movies; its "inverse" would be infinities that
    // later become integers.
    if (!(std::fabs(det) >= 1e-12f) || !std::isfinite(det)) return kroMatrix();
    kroMatrix r;
    r.m_e11 = m_e22 / det;
    r.m_e21 = -m_e21 / det;
    r.m_e12 = -m_e12 / det;
    r.m_e22 = m_e11 / det;
    const float x = static_cast<float>(m_x);
    const float y = static_cast<float>(m_y);
    // -trunc(v) is trunc(-v), which cannot overflow on negation.
    r.m_x = kroTruncToInt(-(x * r.m_e11 + y * r.m_e21));
    r.m_y = kroTruncToInt(-(x * r.m_e12 + y * r.m_e22));
    return r;
}

void kroMatrix::Create(float sx, float sy, float rotation, float skew, int cx, int cy)
{
    // Rotation sets the first column (e11, e12) and skew the second (e21, e22), each scaled by its
    // own factor.
    const float r = Radians(rotation);
    const float s = Radians(skew);
    m_e11 = sx * std::cos(r);
    m_e12 = sx * std::sin(r);
    m_e21 = -sy * std::sin(s);
    m_e22 = sy * std::cos(s);
    const float fx = static_cast<float>(cx);
    const float fy = static_cast<float>(cy);
    // Solves cx = e11*cx + e21*cy + m_x (and likewise for y) so the centre maps onto itself,
    // rounded up.
    m_x = kroCeilToInt((1.0f - m_e11) * fx - m_e21 * fy);
    m_y = kroCeilToInt((1.0f - m_e22) * fy - m_e12 * fx);
}

void kroMatrix::CreateRotateMatrix(int degrees, int cx, int cy)
{
    const float r = Radians(static_cast<float>(degrees));
    const float c = std::cos(r);
    const float s = std::sin(r);
    m_e11 = m_e22 = c;
    // e12 = sin sends x into y, so 90 degrees maps (100,0) to (0,100), clockwise with y down.
    m_e12 = s;
    m_e21 = -s;
    const double dc = c;
    const double ds = s;
    // Formed in double; a cosine that is not exactly 0 can still lift the ceiling to the next
    // integer, leaving the centre up to one off.
    m_x = kroCeilToInt(cy * ds + cx * (1.0 - dc));
    m_y = kroCeilToInt(cy * (1.0 - dc) - cx * ds);
}

void kroMatrix::CreateScaleMatrix(float sx, float sy, int cx, int cy)
{
    m_e11 = sx;
    m_e22 = sy;
    m_e12 = m_e21 = 0.0f;
    // E.g. sx 2 about cx 10: 10*(1-2) = -10, so (10,10) stays put.
    m_x = kroCeilToInt(static_cast<float>(cx) * (1.0f - sx));
    m_y = kroCeilToInt(static_cast<float>(cy) * (1.0f - sy));
}

void kroMatrix::SetTX(long x, long y, long xTo)
{
    // Solves xTo = m_e11*x + m_e21*y + m_x; e.g. m_e11 2 with (5,0) to 100 gives m_x = 90.
    m_x = kroTruncToInt(static_cast<float>(xTo) - static_cast<float>(x) * m_e11 - static_cast<float>(y) * m_e21);
}

void kroMatrix::SetTY(long x, long y, long yTo)
{
    m_y = kroTruncToInt(static_cast<float>(yTo) - static_cast<float>(x) * m_e12 - static_cast<float>(y) * m_e22);
}

bool kroMatrix::operator==(const kroMatrix& o) const
{
    return m_e11 == o.m_e11 && m_e22 == o.m_e22 && m_e12 == o.m_e12 && m_e21 == o.m_e21 && m_x == o.m_x &&
           m_y == o.m_y;
}

void kroMatrix::WriteToBinStream(oBinStream& out)
{
    // The stream order differs from the constructor's argument order (m11, m22, m12, m21).
    out << m_e11 << m_e12 << m_e21 << m_e22 << static_cast<int>(m_x) << static_cast<int>(m_y);
}

void kroMatrix::ReadFromBinStream(iBinStream& in)
{
    kroMatrix m;
    int x = 0, y = 0;
    in >> m.m_e11 >> m.m_e12 >> m.m_e21 >> m.m_e22 >> x >> y;
    // Both translations are applied only after the whole body has been read.
    if (in.Failed()) return;
    m.m_x = x;
    m.m_y = y;
    *this = m;
}

int kroMatrix::Copy(kroObj* source)
{
    auto* m = dynamic_cast<kroMatrix*>(source);
    if (!m || m->GetGObjType() != kroTypeMatrix) return 0;
    *this = *m;
    return 1;
}

}  // namespace kroData
