/*
 * Writes a drawn shape as a "CPicShape" record: a fixed head, the fill styles, the line styles
 * (with more fields from version 8), then the edge records, whose count is patched in once the
 * edges are written. EdgeWriter turns the shape's change, straight and curved records into edge
 * records. A style change or move waits until the next edge, and the move becomes relative to the
 * pen. CFLAShapeRecord::WriteToStream packs one record; its flag byte chooses 8- or 16-bit style
 * indices and the width of each pair. SizeCode sets that width from the value range.
 */
#include "FLAConvert/FlaLib/FLAShapeRecord.h"

#include <algorithm>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace {

// Stops a gradient can hold: its count is one byte.
constexpr size_t kMaxGradientStops = 255;

// Picks the smallest range that both coordinates fit in, inclusive at ±127 and ±16383. For
// example, (128, 0) gets the medium code and (16384, 0) the large one.
uint8_t SizeCode(int64_t x, int64_t y, uint8_t small, uint8_t medium, uint8_t large)
{
    auto within = [&](int64_t limit) { return x >= -limit && x <= limit && y >= -limit && y <= limit; };
    return within(127) ? small : within(16383) ? medium : large;
}

// A pair by its size code: small and medium as i16 (times 256 and times 2),
// large as i32 times 256, each kept to its low bits.
void WritePair(oFLABinStream& os, uint8_t code, int64_t x, int64_t y)
{
    for (int64_t v : {x, y}) {
        // Multiplying as uint64_t wraps negative values, and the casts keep the low bits. For
        // example, −3 with a medium code becomes −6, written as FAFF.
        const uint64_t u = static_cast<uint64_t>(v);
        switch (code) {
        case 1: case 4: case 16:
            os.U16(static_cast<uint16_t>(u * 256));
            break;
        case 3: case 12: case 48:
            os.U16(static_cast<uint16_t>(u * 2));
            break;
        default:
            os.U32(static_cast<uint32_t>(u * 256));
            break;
        }
    }
}

// Keeps the current style indices, the pen position and the move built up since the last edge.
// Change only records state; each Edge writes one record and carries any pending state into it.
class EdgeWriter {
public:
    explicit EdgeWriter(oFLABinStream& os) : m_os(os) {}

    void Change(const kroShapeRecordChange& c)
    {
        if (c.m_hasLineStyle) m_line = c.m_lineStyle;
        if (c.m_hasFillStyle0) m_fill0 = c.m_fillStyle0;
        if (c.m_hasFillStyle1) m_fill1 = c.m_fillStyle1;
        if (c.m_hasMove) {
            // Adding the difference to the pen lets several moves before an edge add up to the
            // last target minus the pen. For example, with the pen at (100, 0), a move to (100,
            // 50) gives (0, 50).
            m_moveX += c.m_moveX - m_penX;
            m_moveY += c.m_moveY - m_penY;
            m_penX = c.m_moveX;
            m_penY = c.m_moveY;
        }
        // Set even when the change record sets nothing, so the next edge still carries a style
        // part.
        m_pending = true;
    }
    // Control and anchor relative to the edge's start; no control for a
    // straight edge.
    void Edge(bool curve, int64_t cx, int64_t cy, int64_t ax, int64_t ay)
    {
        CFLAShapeRecord r;
        if (m_pending) {
            // Byte-wide indices (0xC0) are used when all three indices are below 256, since their
            // OR is then below 256. Otherwise 16-bit indices are used (0x40), so a style of 300
            // gives 0x40. The casts below keep only the low 16 bits.
            r.m_flags = (m_line | m_fill0 | m_fill1) < 256 ? 0xC0 : 0x40;
            r.m_line = static_cast<uint16_t>(m_line);
            r.m_fill0 = static_cast<uint16_t>(m_fill0);
            r.m_fill1 = static_cast<uint16_t>(m_fill1);
            r.m_flags |= FLAMoveSize(m_moveX, m_moveY);
            r.m_moveX = m_moveX;
            r.m_moveY = m_moveY;
            m_pending = false;
            // The move has now been written, so it starts again from zero for the next change.
            m_moveX = m_moveY = 0;
        }
        if (curve) {
            r.m_flags |= FLAControlSize(cx, cy);
            r.m_controlX = cx;
            r.m_controlY = cy;
        }
        r.m_flags |= FLAAnchorSize(ax, ay);
        r.m_anchorX = ax;
        r.m_anchorY = ay;
        r.WriteToStream(m_os);
        // The anchor is relative to the edge's start, so the pen moves by it alone, for curves
        // too.
        m_penX += ax;
        m_penY += ay;
        ++m_count;
    }
    uint32_t Count() const { return m_count; }

private:
    oFLABinStream& m_os;
    uint32_t m_line = 0, m_fill0 = 0, m_fill1 = 0;
    int64_t m_penX = 0, m_penY = 0, m_moveX = 0, m_moveY = 0;
    bool m_pending = false;
    uint32_t m_count = 0;
};

// Overwrites four already-written bytes, little-endian, in place, so the position plus 4 must lie
// within the buffer.
void PatchU32(oFLABinStream& os, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) os.m_buffer[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint8_t FLAMoveSize(int64_t x, int64_t y) { return SizeCode(x, y, 1, 3, 2); }
uint8_t FLAControlSize(int64_t x, int64_t y) { return SizeCode(x, y, 4, 12, 8); }
uint8_t FLAAnchorSize(int64_t x, int64_t y) { return SizeCode(x, y, 16, 48, 32); }

void CFLAShapeRecord::WriteToStream(oFLABinStream& os) const
{
    if (m_flags == 0) return;
    os.U8(m_flags);
    // 0x40 writes 16-bit indices and 0xC0 writes 8-bit ones; any other value of these two bits
    // writes no style part.
    const uint8_t style = m_flags & 0xC0;
    if (style == 0x40 || style == 0xC0) {
        for (uint16_t v : {m_line, m_fill0, m_fill1}) {
            if (style == 0x40)
                os.U16(v);
            else
                os.U8(static_cast<uint8_t>(v));
        }
    }
    // Each pair's code occupies its own bits, so masking gives the code values that WritePair
    // switches on.
    if (m_flags & 0x03) WritePair(os, m_flags & 0x03, m_moveX, m_moveY);
    if (m_flags & 0x0C) WritePair(os, m_flags & 0x0C, m_controlX, m_controlY);
    if (m_flags & 0x30) WritePair(os, m_flags & 0x30, m_anchorX, m_anchorY);
}

void FLAWriteFillStyle(CFLAPageStorage& storage, const kroFillStyle* fill)
{
    if (!fill) return;
    oFLABinStream& os = storage.get_os();
    switch (fill->m_type) {
    case fillSolid:
        os.U16(0);
        break;
    case fillLinearGradient:
    case fillRadialGradient: {
        os.U16(fill->m_type == fillLinearGradient ? 0x10 : 0x12);
        os.WriteGMatrix(fill->m_gradientMatrix);
        const kroGradient* g = fill->m_gradient.get();
        // At most 255 stops are written. A fill with no gradient writes a stop count of 0 and no
        // stops.
        const size_t n = g ? std::min(g->m_records.size(), kMaxGradientStops) : 0;
        os.U8(static_cast<uint8_t>(n));
        if (CFLAContents::m_flaVersion >= 8) {
            os.I32(g ? static_cast<int32_t>(g->m_focalPoint) : 0);
            // Spread mode plus 1 when the interpolation mode is set; for example, spread 2 with
            // interpolation 1 gives 3.
            os.U32(g ? g->m_spreadMode + (g->m_interpolationMode ? 1u : 0u) : 0);
        }
        for (size_t i = 0; i < n; ++i) {
            const kroGradientRecord* r = g->m_records[i].get();
            os.U8(r ? r->m_ratio : 0);
            os.WriteGColor(r ? r->m_color : kroColor());
        }
        break;
    }
    case fillRepeatBitmap:
    case fillClippedBitmap:
    case fillRepeatBitmapHard:
    case fillClippedBitmapHard:
        // Only fillRepeatBitmap is written as 0x40; the other three bitmap kinds all become 0x41.
        os.U16(fill->m_type == fillRepeatBitmap ? 0x40 : 0x41);
        os.WriteGMatrix(fill->m_bitmapMatrix);
        os.U16(fill->m_image ? fill->m_image->m_id : 0);
        break;
    // fillNone and any other kind write nothing after the colour.
    default:
        break;
    }
}

CFLAShape::~CFLAShape()
{
    // A borrowed shape belongs to the caller and is not deleted.
    if (!m_borrowed) delete m_shape;
}

int64_t CFLAShape::Write(CFLAPageStorage& storage)
{
    oFLABinStream& os = storage.get_os();
    const int v = CFLAContents::m_flaVersion;
    os.U8(3);
    os.U16(0);
    storage.WriteContainerBloak();
    // The version byte is 2 up to format version 7 and 3 after it.
    os.U8(v <= 7 ? 2 : 3);
    os.U16(0);
    os.U32(1);
    os.U32(0);
    os.U32(0);
    os.U16(1);
    os.U32(0);
    os.U32(0);
    os.U8(5);
    // The position of the edge count, which is patched once the edges are known.
    const size_t countAt = os.m_size;
    os.U32(0);

    // A shape record with no shape is written as an empty shape: no styles and no edges.
    static const kroShape kEmpty;
    const kroShape& shape = m_shape ? *m_shape : kEmpty;
    // Counts are capped at 0xFFFF, and the loop below stops at the same cap, so the count and the
    // entries agree.
    os.U16(static_cast<uint16_t>(std::min<size_t>(shape.m_fillStyles.size(), 0xFFFF)));
    for (size_t i = 0; i < shape.m_fillStyles.size() && i < 0xFFFF; ++i) {
        const kroFillStyle* f = shape.m_fillStyles[i].get();
        os.WriteGColor(f ? f->m_color : kroColor());
        FLAWriteFillStyle(storage, f);
    }
    os.U16(static_cast<uint16_t>(std::min<size_t>(shape.m_lineStyles.size(), 0xFFFF)));
    for (size_t i = 0; i < shape.m_lineStyles.size() && i < 0xFFFF; ++i) {
        static const kroLineStyle kNoLine;
        const kroLineStyle& l = shape.m_lineStyles[i] ? *shape.m_lineStyles[i] : kNoLine;
        os.WriteGColor(l.m_color);
        os.U32(l.m_width);
        os.U16(0);
        // Before version 8 a line style is only its colour, its width and a zero.
        if (v < 8) continue;
        os.U8(l.m_pixelHinting);
        os.U8(l.m_scaleFlags);
        os.U8(l.m_cap);
        os.U8(l.m_join);
        os.U16(l.m_miterLimit);
        os.WriteGColor(l.m_color);
        if (l.m_fillStyle)
            FLAWriteFillStyle(storage, l.m_fillStyle.get());
        else
            os.U16(0);
    }

    EdgeWriter edges(os);
    for (const auto& rec : shape.m_records) {
        if (!rec) continue;
        if (rec->m_type == kroRecordChange) {
            edges.Change(static_cast<const kroShapeRecordChange&>(*rec));
        } else if (rec->m_type == kroRecordStraight) {
            const auto& s = static_cast<const kroShapeRecordEdgeStraight&>(*rec);
            // A zero-length edge is dropped, so a pending move or style waits for the next real
            // edge.
            if (s.m_dx != 0 || s.m_dy != 0) edges.Edge(false, 0, 0, s.m_dx, s.m_dy);
        } else if (rec->m_type == kroRecordCurved) {
            const auto& c = static_cast<const kroShapeRecordEdgeCurved&>(*rec);
            // The anchor is measured from the edge's start, as control plus anchor delta. For
            // example, C(10, 0, 10, 20) gives an anchor of (20, 20).
            const int64_t ax = int64_t(c.m_controlDX) + c.m_anchorDX, ay = int64_t(c.m_controlDY) + c.m_anchorDY;
            const bool nothing = c.m_controlDX == 0 && c.m_controlDY == 0 && c.m_anchorDX == 0 && c.m_anchorDY == 0;
            // A curve that ends where it began is dropped, for example C(3, 3, −3, −3).
            if (!nothing && (ax != 0 || ay != 0)) edges.Edge(true, c.m_controlDX, c.m_controlDY, ax, ay);
        }
    }
    PatchU32(os, countAt, edges.Count());
    // The record's tail: a zero byte and a zero u32.
    os.U8(0);
    os.U32(0);
    return m_index;
}
