/*
 * Builds the matrices that drag gestures of the transform tools apply, and picks handle cursors
 * from how a matrix turns the selection box. Differences are formed in 64 bits and squared lengths
 * in 128 bits before any division or square root. A fixed point becomes a translation of the form
 * centre * (1 - scale), so it maps onto itself. GetTransCursor reduces a matrix to a direction
 * number and maps it through threshold bands to a cursor.
 */
#include "KroData/kroTransMatrix.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "KMCommon/libv2/v2Base.h"

namespace kroData {

namespace {

// A difference of two coordinates, exact.
int64_t Diff(int a, int b) { return static_cast<int64_t>(a) - b; }

// |(dx, dy)| with the squares in 128 bits, so no pair of 32-bit coordinates
// overflows them.
double Length(int64_t dx, int64_t dy)
{
    // Each factor is widened to 128 bits before multiplying, because the square of a difference
    // near 2^32 would overflow a 64-bit product.
    const v2::Int128 sum = static_cast<v2::Int128>(dx) * dx + static_cast<v2::Int128>(dy) * dy;
    return std::sqrt(static_cast<double>(sum));
}

int32_t Saturate(int64_t v)
{
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The axis scale of the directional builder, about (cx, cy) or without a
// translation.
kroMatrix AxisScale(float sx, float sy, const int* centre)
{
    // The centre term keeps (cx, cy) fixed: with cx 100 and sx 2, m_x is 100 * (1 - 2) = -100.
    kroMatrix m(sx, sy, 0.0f, 0.0f, 0, 0);
    if (centre) {
        m.m_x = kroTruncToInt(static_cast<float>(centre[0]) * (1.0f - sx));
        m.m_y = kroTruncToInt(static_cast<float>(centre[1]) * (1.0f - sy));
    }
    return m;
}

kroMatrix DirectionalScale(int x0, int y0, int x1, int y1, int x2, int y2, float f1, float f2, const int* centre)
{
    // A vertical first direction has no slope, so the factors are swapped and f1 applies along y;
    // a vertical second direction keeps f1 along x.
    if (x1 == x0) return AxisScale(f2, f1, centre);
    if (x2 == x0) return AxisScale(f1, f2, centre);
    const float k1 = static_cast<float>(Diff(y1, y0)) / static_cast<float>(Diff(x1, x0));
    const float k2 = static_cast<float>(Diff(y2, y0)) / static_cast<float>(Diff(x2, x0));
    // Nearly parallel directions would make q blow up, so they fall back to the plain axis scale.
    if (std::fabs(k1 - k2) < 0.0001) return AxisScale(f1, f2, centre);
    const float q = (f1 - f2) / (k1 - k2);
    kroMatrix m;
    m.m_e11 = f1 - k1 * q;
    m.m_e22 = k2 * q + f1;
    m.m_e12 = -k1 * k2 * q;
    m.m_e21 = q;
    if (centre) {
        const float cx = static_cast<float>(centre[0]);
        const float cy = static_cast<float>(centre[1]);
        // Chosen so that (cx, cy) maps to itself: m_x = cx - (m_e11 * cx + q * cy), with q being
        // m_e21.
        m.m_x = kroTruncToInt((1.0f - m.m_e11) * cx - q * cy);
        m.m_y = kroTruncToInt((1.0f - m.m_e22) * cy - cx * m.m_e12);
    }
    return m;
}

// Skew cursor of a band from the direction t of the transformed axis.
CursorStyle SkewCursor(double t, bool horizontalBand)
{
    // t is the slope of the transformed axis; the bands at ±0.4 and ±3.7 split it into near-flat,
    // diagonal and steep, with steep of either sign sharing one cursor.
    if (t < -3.7) return horizontalBand ? cur_skew_y : cur_skew_x;
    if (t < -0.4) return horizontalBand ? cur_skew_ne : cur_skew_wn;
    if (t < 0.4) return horizontalBand ? cur_skew_x : cur_skew_y;
    if (t < 3.7) return horizontalBand ? cur_skew_wn : cur_skew_ne;
    return horizontalBand ? cur_skew_y : cur_skew_x;
}

CursorStyle StretchCursor(float d)
{
    if (d < -3.0f) return cur_stretch_ns;
    if (d < -0.35) return cur_stretch_wn;
    if (d < 0.35) return cur_stretch_we;
    if (d < 3.0f) return cur_stretch_ne;
    return cur_stretch_ns;
}

}  // namespace

kroMatrix _calc_matrix_move(int x0, int y0, int x1, int y1)
{
    kroMatrix m;
    m.m_x = Saturate(Diff(x1, x0));
    m.m_y = Saturate(Diff(y1, y0));
    return m;
}

kroMatrix _calc_matrix_move_at_axis(int x0, int y0, int x1, int y1, int ax0, int ay0, int ax1, int ay1)
{
    const int64_t adx = Diff(ax1, ax0), ady = Diff(ay1, ay0);
    const int64_t mdx = Diff(x1, x0), mdy = Diff(y1, y0);
    const double axis = Length(adx, ady);
    const double drag = Length(mdx, mdy);
    if (axis == 0.0 || drag == 0.0) return kroMatrix();
    const double ux = static_cast<double>(adx) / axis;
    const double uy = static_cast<double>(ady) / axis;
    // The unit drag dotted with the unit axis, times the drag length, is the signed length along
    // the axis; axis (1, 0) and drag (3, 4) give p 3 and translation (3, 0).
    const double p = (static_cast<double>(mdx) / drag * ux + static_cast<double>(mdy) / drag * uy) * drag;
    kroMatrix m;
    m.m_x = kroTruncToInt(ux * p);
    m.m_y = kroTruncToInt(p * uy);
    return m;
}

kroMatrix _calc_matrix_rotate_fixed(int x0, int y0, int x1, int y1, int cx, int cy)
{
    const int64_t dx0 = Diff(x0, cx), dy0 = Diff(y0, cy);
    const int64_t dx1 = Diff(x1, cx), dy1 = Diff(y1, cy);
    const double l0 = Length(dx0, dy0);
    const double l1 = Length(dx1, dy1);
    if (l0 == 0.0 || l1 == 0.0) return kroMatrix();
    const double c0 = static_cast<double>(dx0) / l0, s0 = static_cast<double>(dy0) / l0;
    const double c1 = static_cast<double>(dx1) / l1, s1 = static_cast<double>(dy1) / l1;
    // The angle-difference formulas give cos and sin of the turn from press to current; press (1,
    // 0) and current (0, 1) about the origin give cosine 0 and sine 1.
    const double cosine = c1 * c0 + s1 * s0;
    const double sine = c0 * s1 - c1 * s0;
    kroMatrix m;
    m.m_e11 = m.m_e22 = static_cast<float>(cosine);
    m.m_e12 = static_cast<float>(sine);
    m.m_e21 = static_cast<float>(-sine);
    // Keeps (cx, cy) fixed: with m_e21 equal to -sine, m_x = cx - (cosine * cx - sine * cy).
    m.m_x = kroTruncToInt((1.0 - cosine) * cx + sine * cy);
    m.m_y = kroTruncToInt((1.0 - cosine) * cy - sine * cx);
    return m;
}

kroMatrix _calc_matrix_scale_fixed(int x0, int y0, int x1, int y1, int cx, int cy)
{
    const double l0 = Length(Diff(x0, cx), Diff(y0, cy));
    if (l0 == 0.0) return kroMatrix();
    // k is the current distance over the press distance, so 10 over 5 gives 2; the offset cx * (1
    // - k) is rounded up.
    const float k = static_cast<float>(Length(Diff(x1, cx), Diff(y1, cy)) / l0);
    kroMatrix m;
    m.m_e11 = m.m_e22 = k;
    m.m_x = kroCeilToInt(cx * (1.0 - k));
    m.m_y = kroCeilToInt(cy * (1.0 - k));
    return m;
}

kroMatrix _calc_matrix_scale_at_axis(int x0, int y0, int x1, int y1, int cx, int cy)
{
    const int64_t dx0 = Diff(x0, cx), dy0 = Diff(y0, cy);
    const double l0 = Length(dx0, dy0);
    if (l0 == 0.0) return kroMatrix();
    const double c = static_cast<double>(dx0) / l0;
    const double s = static_cast<double>(dy0) / l0;
    // R turns the direction centre->press onto the x axis.
    kroMatrix r;
    r.m_e11 = r.m_e22 = static_cast<float>(c);
    r.m_e12 = static_cast<float>(-s);
    r.m_e21 = static_cast<float>(s);
    r.m_x = kroTruncToInt((1.0 - c) * cx - s * cy);
    r.m_y = kroTruncToInt((1.0 - c) * cy + s * cx);
    const kroMatrix rInverse = r.invert();
    const float k = static_cast<float>(Length(Diff(x1, cx), Diff(y1, cy)) / l0);
    kroMatrix scale;
    scale.m_e11 = k;
    scale.m_x = kroCeilToInt((1.0 - k) * cx);
    // The scale sets only m_e11 and m_x, stretching x about cx; the rotations on either side carry
    // that stretch onto the press direction.
    return (r * scale) * rInverse;
}

kroMatrix _calc_matrix_scale(int x0, int y0, int x1, int y1, int cx, int cy)
{
    kroMatrix m;
    // A press level with the centre on an axis would divide by zero, so that axis keeps the
    // default scale; centre 0, press x 10 and current x 30 give 3.
    if (x0 != cx) m.m_e11 = static_cast<float>(Diff(x1, cx)) / static_cast<float>(Diff(x0, cx));
    if (y0 != cy) m.m_e22 = static_cast<float>(Diff(y1, cy)) / static_cast<float>(Diff(y0, cy));
    m.m_x = kroCeilToInt(cx * (1.0 - m.m_e11));
    m.m_y = kroCeilToInt(cy * (1.0 - m.m_e22));
    return m;
}

kroMatrix _calc_matrix_rotate_scale_fixed(int x0, int y0, int x1, int y1, int cx, int cy)
{
    // The rotation first brings the press point onto the ray of the current point, so the scale
    // that follows changes only distance.
    const kroMatrix r = _calc_matrix_rotate_fixed(x0, y0, x1, y1, cx, cy);
    CPoint p(x0, y0);
    r.Transform(p);
    return r * _calc_matrix_scale_fixed(p.x, p.y, x1, y1, cx, cy);
}

kroMatrix _calc_matrix_directional_scale(int x0, int y0, int x1, int y1, int x2, int y2, float f1, float f2,
                                         int cx, int cy)
{
    const int centre[2] = {cx, cy};
    return DirectionalScale(x0, y0, x1, y1, x2, y2, f1, f2, centre);
}

kroMatrix _calc_matrix_directional_scale(int x0, int y0, int x1, int y1, int x2, int y2, float f1, float f2)
{
    return DirectionalScale(x0, y0, x1, y1, x2, y2, f1, f2, nullptr);
}

float getLineDirection(CPoint a, CPoint b, bool inverse)
{
    const int64_t dx = Diff(b.x, a.x);
    const int64_t dy = Diff(b.y, a.y);
    if (dx == 0 && dy == 0) return inverse ? 99.9f : 0.0f;
    if (dx == 0) {
        if (inverse) return 0.0f;
        return dy > 0 ? 99.9f : -99.9f;
    }
    if (inverse) {
        if (dy == 0) return dx > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        return static_cast<float>(dx) / static_cast<float>(dy);
    }
    return static_cast<float>(-dy) / static_cast<float>(dx);
}

CursorStyle GetTransCursor(kroMatrix matrix, CRect bounds, PtOnSelectionFlag part)
{
    const int L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
    switch (part) {
    case kPtOnTopBand:
    case kPtOnBottomBand: {
        // The transformed x axis; a vertical one counts as steep.
        const double t = std::fabs(matrix.m_e11) < 0.000001 ? 4.0 : static_cast<double>(matrix.m_e12 / matrix.m_e11);
        return SkewCursor(t, true);
    }
    case kPtOnLeftBand:
    case kPtOnRightBand: {
        const double t = std::fabs(matrix.m_e22) < 0.000001 ? 4.0 : static_cast<double>(-matrix.m_e21 / matrix.m_e22);
        return SkewCursor(t, false);
    }
    case kPtOnTopLeft:
    case kPtOnBottomLeft:
    case kPtOnTopRight:
    case kPtOnBottomRight:
    case kPtOnTopMiddle:
    case kPtOnBottomMiddle:
    case kPtOnLeftMiddle:
    case kPtOnRightMiddle: {
        using detail::Add32;
        using detail::Sub32;
        CPoint a, b;
        bool inverse = false;
        switch (part) {
        // A point 40 units inward on each axis and the corner itself give the diagonal through the
        // handle once transformed.
        case kPtOnTopLeft: a = CPoint(Add32(L, 40), Add32(T, 40)); b = CPoint(L, T); break;
        case kPtOnBottomLeft: a = CPoint(Add32(L, 40), Sub32(B, 40)); b = CPoint(L, B); break;
        case kPtOnTopRight: a = CPoint(Sub32(R, 40), Add32(T, 40)); b = CPoint(R, T); break;
        case kPtOnBottomRight: a = CPoint(Sub32(R, 40), Sub32(B, 40)); b = CPoint(R, B); break;
        case kPtOnTopMiddle:
        // Middle handles use a whole side, the top side for top and bottom and the left side for
        // left and right, with the inverse form.
        case kPtOnBottomMiddle: a = CPoint(L, T); b = CPoint(R, T); inverse = true; break;
        default: a = CPoint(L, T); b = CPoint(L, B); inverse = true; break;
        }
        matrix.Transform(a);
        matrix.Transform(b);
        return StretchCursor(getLineDirection(a, b, inverse));
    }
    default: return cur_normal;
    }
}

}  // namespace kroData
