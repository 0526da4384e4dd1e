/*
 * Writes a morph shape's start and end records as one MorphShape element: a fixed morphHintsList,
 * then morphSegments holding a MorphSegment per contour and a MorphCurves per edge pair. Two Side
 * cursors walk the start and end record lists in step, each keeping its own pen position and
 * stroke and fill indexes. The start shape drives the walk and the end shape supplies a partner
 * record for each step. Points are accumulated in 64 bits, clamped to 32 bits and written as hex
 * text by GetPointMorphString.
 */
#include "FLAConvert/XFLLib/XFLMorphShape.h"

#include <algorithm>
#include <cstdio>

#include "FLAConvert/XFLLib/XFLValues.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace {

// Sums of 32-bit deltas stay exact in 64 bits and are written saturated.
struct Point {
    int64_t x = 0, y = 0;
};

// Clamps to the int32 range, then converts to unsigned, so negatives come out in two's complement:
// -200 becomes 0xFFFFFF38, and 2^32 becomes 0x7FFFFFFF.
uint32_t Word(int64_t v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}

std::string Text(const Point& p)
{
    return XFLMorphShape::GetPointMorphString(Word(p.x), Word(p.y));
}

// One side (start or end shape) of the walk.
struct Side {
    using Records = std::vector<std::unique_ptr<kroShapeRecord>>;
    // Keeps a reference to the record list, so a Side must not outlive the shape it reads; the pen
    // starts at the origin and both style indexes at 0 until a change record sets them.
    explicit Side(const Records& r) : records(r) {}

    // Returns null once every record is taken; callers advance next themselves after Peek.
    const kroShapeRecord* Peek() const { return next < records.size() ? records[next].get() : nullptr; }
    const kroShapeRecordChange* PeekChange() const
    {
        const kroShapeRecord* r = Peek();
        // Only a change record is returned; an edge or the end of the list gives null and leaves
        // the record in place.
        return r && r->m_type == kroRecordChange ? static_cast<const kroShapeRecordChange*>(r) : nullptr;
    }

    // Control and anchor of the record (none: both at the pen); the pen
    // moves to the anchor.
    std::pair<Point, Point> Step(const kroShapeRecord* r)
    {
        // Any record type other than straight or curved is treated like null, so a change record
        // taken as a partner also yields a zero-length edge.
        Point control = pen, anchor = pen;
        if (r && r->m_type == kroRecordStraight) {
            const auto* s = static_cast<const kroShapeRecordEdgeStraight*>(r);
            // The control point of a straight edge is its midpoint, and integer division truncates
            // toward zero: a dx of 5 puts the control 2 past the pen.
            control = {pen.x + s->m_dx / 2, pen.y + s->m_dy / 2};
            anchor = {pen.x + s->m_dx, pen.y + s->m_dy};
        } else if (r && r->m_type == kroRecordCurved) {
            const auto* c = static_cast<const kroShapeRecordEdgeCurved*>(r);
            control = {pen.x + c->m_controlDX, pen.y + c->m_controlDY};
            // The anchor delta of a curve is relative to the control point, not to the pen:
            // control delta (10,0) then anchor delta (0,10) from (0,0) ends at (10,10).
            anchor = {control.x + c->m_anchorDX, control.y + c->m_anchorDY};
        }
        pen = anchor;
        return {control, anchor};
    }

    const Records& records;
    size_t next = 0;
    Point pen;
    uint32_t stroke = 0, fill = 0;
};

void SetPoint(XFLElement& e, const char* name, const Point& p)
{
    e->setAttribute(name, Text(p));
}

void SetIndex(XFLElement& e, const char* name, uint32_t value)
{
    e->setAttribute(name, std::to_string(value));
}

}  // namespace

// GCC 12 false positive (-Wrestrict) inside std::string: text inserted into a
// short string, and a literal put before a temporary one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string XFLMorphShape::GetPointMorphString(unsigned long x, unsigned long y)
{
    auto one = [](unsigned long v) {
        char digits[16];
        // Masking to the low 32 bits keeps the text to at most eight hex digits, which the 16-byte
        // buffer holds.
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(v & 0xFFFFFFFFul));
        std::string text = digits;
        // Two digits or fewer stay as they are: 255 gives FF, 256 gives 1.00, 4660 gives 12.34.
        if (text.size() >= 3)
            text.insert(text.size() - 2, ".");
        return text;
    };
    return "#" + one(x) + ", #" + one(y);
}
#pragma GCC diagnostic pop

void XFLMorphShape::BuildMorphShape(XFLElement& parent, XFLDocument& doc) const
{
    // These four elements are written before any check, so a null morph or an empty shape still
    // leaves one empty MorphSegment.
    XFLElement morph = XFLAppend(parent, doc, "MorphShape");
    XFLAppend(morph, doc, "morphHintsList");
    XFLElement segments = XFLAppend(morph, doc, "morphSegments");
    XFLElement segment = XFLAppend(segments, doc, "MorphSegment");
    const kroShape* startShape = m_pMorph ? m_pMorph->m_startShape.get() : nullptr;
    const kroShape* endShape = m_pMorph ? m_pMorph->m_endShape.get() : nullptr;
    if (!startShape || !endShape || startShape->m_records.empty() || endShape->m_records.empty())
        return;
    Side a(startShape->m_records), b(endShape->m_records);

    // The first contour takes each side's opening style change whole. An
    // opening edge is left for the pairing below.
    for (Side* side : {&a, &b})
        if (const kroShapeRecordChange* c = side->PeekChange()) {
            // The opening change sets pen, stroke and first fill without looking at its has-flags,
            // unlike applyChange below.
            side->pen = {c->m_moveX, c->m_moveY};
            side->stroke = c->m_lineStyle;
            side->fill = c->m_fillStyle0;
            ++side->next;
        }
    // Set only after both opening changes, so the first segment's indexes and start points
    // describe where the contour really begins.
    SetIndex(segment, "strokeIndex1", a.stroke);
    SetIndex(segment, "fillIndex1", a.fill);
    SetIndex(segment, "strokeIndex2", b.stroke);
    SetIndex(segment, "fillIndex2", b.fill);
    SetPoint(segment, "startPointA", a.pen);
    SetPoint(segment, "startPointB", b.pen);

    // Later changes touch only the fields their flags mark, so unset styles carry over from the
    // previous contour.
    auto applyChange = [](Side& side, const kroShapeRecordChange* c) {
        if (c->m_hasMove)
            side.pen = {c->m_moveX, c->m_moveY};
        if (c->m_hasLineStyle)
            side.stroke = c->m_lineStyle;
        if (c->m_hasFillStyle0)
            side.fill = c->m_fillStyle0;
    };
    // End-shape records left after the start shape runs out produce nothing.
    while (const kroShapeRecord* record = a.Peek()) {
        ++a.next;
        if (record->m_type == kroRecordChange) {
            // Each later change on the start side opens a new MorphSegment; the end side advances
            // only if its next record is also a change, otherwise it keeps its pen and styles.
            segment = XFLAppend(segments, doc, "MorphSegment");
            applyChange(a, static_cast<const kroShapeRecordChange*>(record));
            if (const kroShapeRecordChange* c = b.PeekChange()) {
                applyChange(b, c);
                ++b.next;
            }
            SetPoint(segment, "startPointA", a.pen);
            SetPoint(segment, "startPointB", b.pen);
            SetIndex(segment, "strokeIndex1", a.stroke);
            SetIndex(segment, "strokeIndex2", b.stroke);
            SetIndex(segment, "fillIndex1", a.fill);
            SetIndex(segment, "fillIndex2", b.fill);
            continue;
        }
        // The end side's next record is the partner whatever its type; when there is none, both B
        // points sit at B's pen.
        const kroShapeRecord* partner = b.Peek();
        if (partner)
            ++b.next;
        const auto [controlA, anchorA] = a.Step(record);
        const auto [controlB, anchorB] = b.Step(partner);
        XFLElement curves = XFLAppend(segment, doc, "MorphCurves");
        SetPoint(curves, "controlPointA", controlA);
        SetPoint(curves, "anchorPointA", anchorA);
        SetPoint(curves, "controlPointB", controlB);
        SetPoint(curves, "anchorPointB", anchorB);
        // isLine follows the start edge only: a start curve paired with an end line gets none.
        if (record->m_type == kroRecordStraight)
            curves->setAttribute("isLine", "");
    }
}
