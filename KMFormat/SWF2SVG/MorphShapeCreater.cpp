/*
 * Builds the in-between shape of a morph at a ratio t from 0 to 1. trans_shape first rewrites a
 * morph's start and end record lists so their edges pair up, turning a straight edge into an equal
 * curve where the other side is curved. trans_shape_edges then clones the start shape and walks
 * both lists together. It rewrites each result record as deltas from the result pen toward
 * interpolated absolute points. Fill and line styles are blended afterwards by index, only when
 * both shapes have the same number of each.
 */
#include "KMFormat/SWF2SVG/MorphShapeCreater.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroStyles.h"

namespace {

using Records = std::vector<std::unique_ptr<kroShapeRecord>>;

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint8_t Channel(uint8_t a, uint8_t b, double t)
{
    // Truncates toward zero, so the result stays between a and b for t in [0, 1]: going from 100
    // to 200 at t = 0.25 gives 125.
    return static_cast<uint8_t>(a + static_cast<int>(std::trunc((b - a) * t)));
}

void Blend(kroColor& a, const kroColor& b, double t)
{
    a.red = Channel(a.red, b.red, t);
    a.green = Channel(a.green, b.green, t);
    a.blue = Channel(a.blue, b.blue, t);
    a.alpha = Channel(a.alpha, b.alpha, t);
}

// The end side of a morph shape takes the start side's style fields.
void CopyStyleFields(const kroShapeRecordChange& from, kroShapeRecordChange& to)
{
    to.m_fillStyle0 = from.m_fillStyle0;
    to.m_fillStyle1 = from.m_fillStyle1;
    to.m_lineStyle = from.m_lineStyle;
    to.m_hasFillStyle0 = from.m_hasFillStyle0;
    to.m_hasFillStyle1 = from.m_hasFillStyle1;
    to.m_hasLineStyle = from.m_hasLineStyle;
    to.m_newStyles = from.m_newStyles;
}

// A curve's control and anchor points from the pen, as absolute positions.
struct CurvePoints {
    int64_t cx, cy, ax, ay;
};

// A straight edge counts as a curve whose control point is its midpoint, truncated toward zero by
// the integer division.
CurvePoints PointsOf(const kroShapeRecord& r, int64_t x, int64_t y)
{
    if (r.m_type == kroRecordCurved) {
        const auto& c = static_cast<const kroShapeRecordEdgeCurved&>(r);
        return {x + c.m_controlDX, y + c.m_controlDY, x + c.m_controlDX + c.m_anchorDX,
                y + c.m_controlDY + c.m_anchorDY};
    }
    const auto& s = static_cast<const kroShapeRecordEdgeStraight&>(r);
    return {x + s.m_dx / 2, y + s.m_dy / 2, x + s.m_dx, y + s.m_dy};
}

}  // namespace

void CMorphShapeCreater::trans_coord(long x1, long y1, long x2, long y2, long& x, long& y, double t)
{
    // Moves from x1 toward x2 by the truncated distance, so fractions round toward x1: x1 = 0, x2
    // = 3, t = 0.5 gives 0 - trunc(-1.5) = 1.
    x = x1 - static_cast<long>(std::trunc((static_cast<double>(x1) - static_cast<double>(x2)) * t));
    y = y1 - static_cast<long>(std::trunc((static_cast<double>(y1) - static_cast<double>(y2)) * t));
}

kroShapeRecord* CMorphShapeCreater::straight_to_curved(long& x, long& y, const kroShapeRecord* edge)
{
    const auto& s = static_cast<const kroShapeRecordEdgeStraight&>(*edge);
    // The control gets half of each delta and the anchor the remainder, so the curve ends where
    // the straight edge did: dx = 5 gives a control of 2 and an anchor of 3.
    const int32_t cx = s.m_dx / 2, cy = s.m_dy / 2;
    x += s.m_dx;
    y += s.m_dy;
    return new kroShapeRecordEdgeCurved(cx, cy, s.m_dx - cx, s.m_dy - cy);
}

void CMorphShapeCreater::trans_shape(kroMorphShape* morph)
{
    if (!morph || !morph->m_startShape || !morph->m_endShape)
        return;
    // Both lists are moved out and rebuilt into the shapes' own record vectors, so the loop reads
    // from the moved copies while it fills the originals.
    Records a = std::move(morph->m_startShape->m_records);
    Records b = std::move(morph->m_endShape->m_records);
    Records& outA = morph->m_startShape->m_records;
    Records& outB = morph->m_endShape->m_records;
    outA.clear();
    outB.clear();
    long ax = 0, ay = 0, bx = 0, by = 0;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i >= a.size()) {
            outB.push_back(std::move(b[j++]));
            continue;
        }
        if (j >= b.size()) {
            outA.push_back(std::move(a[i++]));
            continue;
        }
        const uint32_t ta = a[i]->m_type, tb = b[j]->m_type;
        if (ta == tb) {
            // Paired style changes take the start side's styles, so both sides refer to the same
            // fill and line indices.
            if (ta == kroRecordChange)
                CopyStyleFields(static_cast<kroShapeRecordChange&>(*a[i]), static_cast<kroShapeRecordChange&>(*b[j]));
            outA.push_back(std::move(a[i++]));
            outB.push_back(std::move(b[j++]));
        } else if (ta == kroRecordChange) {
            // When the start list opens with a style change and the end list does not, the end
            // list gets a copy with a zero move so both begin with the same styles. Later
            // unmatched start changes stay on the start side only.
            if (i == 0) {
                std::unique_ptr<kroShapeRecord> copy(a[i]->Clone());
                auto& c = static_cast<kroShapeRecordChange&>(*copy);
                c.m_moveX = 0;
                c.m_moveY = 0;
                outB.push_back(std::move(copy));
            }
            outA.push_back(std::move(a[i++]));
        } else if (tb == kroRecordChange) {
            outB.push_back(std::move(b[j++]));
        } else {
            // For two edges of different types, the start record is turned into a curve when it is
            // straight, otherwise the end record is.
            if (ta == kroRecordStraight)
                a[i].reset(straight_to_curved(ax, ay, a[i].get()));
            else
                b[j].reset(straight_to_curved(bx, by, b[j].get()));
            outA.push_back(std::move(a[i++]));
            outB.push_back(std::move(b[j++]));
        }
    }
}

kroShape* CMorphShapeCreater::CreateShape(kroShape* start, kroShape* end, double t)
{
    return trans_shape_edges(start, end, t);
}

kroShape* CMorphShapeCreater::trans_shape_edges(kroShape* start, kroShape* end, double t)
{
    if (!start)
        return nullptr;
    std::unique_ptr<kroShape> result(static_cast<kroShape*>(start->Clone()));
    if (!result)
        return nullptr;
    // Without an end shape the result is the unchanged copy of the start.
    if (!end)
        return result.release();
    // Also catches NaN, which fails every comparison; together with the next line this puts t in
    // [0, 1].
    if (!(t >= 0))
        t = 0;
    t = std::min(t, 1.0);

    Records& mine = result->m_records;
    const Records& theirs = end->m_records;
    // sx, sy and ex, ey are the absolute pens on the start and end shapes, and rx, ry is the pen
    // of the result. Edges are written as deltas from rx, ry, so truncation in one edge does not
    // build up along the path.
    int64_t sx = 0, sy = 0, ex = 0, ey = 0, rx = 0, ry = 0;
    auto lerp = [t](int64_t a, int64_t b) {
        long x = 0, y = 0;
        trans_coord(static_cast<long>(a), 0, static_cast<long>(b), 0, x, y, t);
        return static_cast<int64_t>(x);
    };
    size_t i = 0, j = 0;
    // Lists that still differ after pairing stop at the shorter one.
    while (i < mine.size() && j < theirs.size()) {
        kroShapeRecord& a = *mine[i];
        const kroShapeRecord& b = *theirs[j];
        const bool aChange = a.m_type == kroRecordChange, bChange = b.m_type == kroRecordChange;
        if (aChange && bChange) {
            auto& ca = static_cast<kroShapeRecordChange&>(a);
            const auto& cb = static_cast<const kroShapeRecordChange&>(b);
            // The first record's move is taken even without a move flag, so the pens start from
            // its coordinates.
            if (ca.m_hasMove || i == 0) {
                sx = ca.m_moveX;
                sy = ca.m_moveY;
            }
            if (cb.m_hasMove || j == 0) {
                ex = cb.m_moveX;
                ey = cb.m_moveY;
            }
            rx = lerp(sx, ex);
            ry = lerp(sy, ey);
            ca.m_moveX = Clamp32(rx);
            ca.m_moveY = Clamp32(ry);
            // A move that lands on (0, 0) still moves the pen.
            ca.m_hasMove = ca.m_hasMove || rx != 0 || ry != 0;
            ++i;
            ++j;
        } else if (aChange) {
            auto& ca = static_cast<kroShapeRecordChange&>(a);
            // An unpaired start change moves the result pen to the start's point as it is, without
            // interpolation; only i advances.
            if (ca.m_hasMove) {
                sx = rx = ca.m_moveX;
                sy = ry = ca.m_moveY;
            }
            ++i;
        } else if (bChange) {
            const auto& cb = static_cast<const kroShapeRecordChange&>(b);
            if (cb.m_hasMove) {
                ex = cb.m_moveX;
                ey = cb.m_moveY;
            }
            ++j;
        } else if (a.m_type == kroRecordStraight && b.m_type == kroRecordStraight) {
            auto& sa = static_cast<kroShapeRecordEdgeStraight&>(a);
            const auto& sb = static_cast<const kroShapeRecordEdgeStraight&>(b);
            sx += sa.m_dx;
            sy += sa.m_dy;
            ex += sb.m_dx;
            ey += sb.m_dy;
            // Points are interpolated as absolute positions: a start end point of 10 and an end
            // end point of 20 at t = 0.5 give 15, and with the result pen at 4 the stored delta is
            // 11.
            const int64_t px = lerp(sx, ex), py = lerp(sy, ey);
            sa.m_dx = Clamp32(px - rx);
            sa.m_dy = Clamp32(py - ry);
            rx = px;
            ry = py;
            ++i;
            ++j;
        } else {
            // Curves; an unpaired straight edge counts as the curve it equals.
            const CurvePoints ps = PointsOf(a, sx, sy), pe = PointsOf(b, ex, ey);
            if (a.m_type != kroRecordCurved)
                mine[i] = std::make_unique<kroShapeRecordEdgeCurved>();
            auto& ca = static_cast<kroShapeRecordEdgeCurved&>(*mine[i]);
            const int64_t cx = lerp(ps.cx, pe.cx), cy = lerp(ps.cy, pe.cy);
            const int64_t px = lerp(ps.ax, pe.ax), py = lerp(ps.ay, pe.ay);
            ca.m_controlDX = Clamp32(cx - rx);
            ca.m_controlDY = Clamp32(cy - ry);
            // The anchor delta is measured from the control point, as curve records store it; the
            // pens then advance to the anchors.
            ca.m_anchorDX = Clamp32(px - cx);
            ca.m_anchorDY = Clamp32(py - cy);
            sx = ps.ax;
            sy = ps.ay;
            ex = pe.ax;
            ey = pe.ay;
            rx = px;
            ry = py;
            ++i;
            ++j;
        }
    }
    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i), mine.end());
    trans_fill(result.get(), end, t);
    trans_line(result.get(), end, t);
    return result.release();
}

void CMorphShapeCreater::trans_fill_style(kroFillStyle* a, kroFillStyle* b, double t)
{
    if (!a || !b)
        return;
    // Only a's type is checked. A solid fill blends its colour, and a gradient blends its stops
    // pairwise up to the shorter list, skipping null stops.
    if (a->m_type == fillSolid) {
        Blend(a->m_color, b->m_color, t);
    } else if (a->IsGradient() && a->m_gradient && b->m_gradient) {
        auto& ra = a->m_gradient->m_records;
        const auto& rb = b->m_gradient->m_records;
        for (size_t k = 0; k < std::min(ra.size(), rb.size()); ++k)
            if (ra[k] && rb[k])
                Blend(ra[k]->m_color, rb[k]->m_color, t);
    }
}

void CMorphShapeCreater::trans_fill(kroShape* result, kroShape* end, double t)
{
    if (!result || !end || result->m_fillStyles.size() != end->m_fillStyles.size())
        return;
    for (size_t k = 0; k < result->m_fillStyles.size(); ++k)
        trans_fill_style(result->m_fillStyles[k].get(), end->m_fillStyles[k].get(), t);
}

void CMorphShapeCreater::trans_line(kroShape* result, kroShape* end, double t)
{
    if (!result || !end || result->m_lineStyles.size() != end->m_lineStyles.size())
        return;
    for (size_t k = 0; k < result->m_lineStyles.size(); ++k) {
        kroLineStyle* a = result->m_lineStyles[k].get();
        const kroLineStyle* b = end->m_lineStyles[k].get();
        if (!a || !b)
            continue;
        // The width moves by the truncated difference: going from 20 to 40 at t = 0.25 gives 25.
        const double diff = static_cast<double>(b->m_width) - static_cast<double>(a->m_width);
        a->m_width = static_cast<uint32_t>(static_cast<int64_t>(a->m_width) + static_cast<int64_t>(std::trunc(diff * t)));
        // A line with its own fill style blends that fill, otherwise its plain colour. A missing
        // end fill leaves the line unchanged, since trans_fill_style returns on null.
        if (a->m_fillStyle)
            trans_fill_style(a->m_fillStyle.get(), b->m_fillStyle.get(), t);
        else
            Blend(a->m_color, b->m_color, t);
    }
}
