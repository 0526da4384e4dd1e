/*
 * Rebuilds shape records so that each edge appears once in page coordinates. EdgesOf walks a
 * shape's records, transforms every point by the matrix and collects edges in an EdgeList, which
 * merges geometric duplicates and lets the later styles win. RecordsOf writes those edges back as
 * style changes, moves and straight or curved edges, with deltas clamped to int32.
 * FLANormalizeMorphShape runs both after clearing the output and copying styles, translating caps,
 * joins and gradient spread modes for morph sources. FLAMakeMorphEndShape builds an end shape from
 * the start's change records and the end's edges, and the two state functions apply this to a
 * morph's shapes.
 */
#include "FLAConvert/FlaLib/FLAMorphShape.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroValues.h"

namespace {

enum EdgeKind : int32_t { kStraight = 0, kCurve = 1 };

// One edge in page coordinates; a straight edge leaves the control point at
// its start.
struct FLAEdge {
    int32_t kind = kStraight;
    uint32_t line = 0, fill0 = 0, fill1 = 0;
    int32_t fromX = 0, fromY = 0, ctrlX = 0, ctrlY = 0, toX = 0, toY = 0;

    // Geometry only: styles do not count, a reversed edge is another edge.
    std::array<int32_t, 7> Key() const
    {
        // Straight edges zero the control point in the key, so two straight edges with the same
        // ends match whatever control point they carry.
        return {kind, fromX, fromY, kind == kCurve ? ctrlX : 0, kind == kCurve ? ctrlY : 0, toX, toY};
    }
};

// The list of edges with a lookup of the first equal one (a linear search
// would take quadratic time over a large shape).
class EdgeList {
public:
    void Add(const FLAEdge& e)
    {
        // emplace inserts only a new key. A repeated edge keeps the first edge's position and
        // replaces its styles with the later edge's.
        auto [it, fresh] = m_index.emplace(e.Key(), m_edges.size());
        if (fresh) {
            m_edges.push_back(e);
            return;
        }
        FLAEdge& old = m_edges[it->second];
        old.line = e.line;
        old.fill0 = e.fill0;
        old.fill1 = e.fill1;
    }
    const std::vector<FLAEdge>& Edges() const { return m_edges; }

private:
    std::vector<FLAEdge> m_edges;
    // Maps an edge key to its index in m_edges.
    std::map<std::array<int32_t, 7>, size_t> m_index;
};

uint8_t ShapeCap(uint8_t stored)
{
    // Stored caps 0, 1 and 2 become 1, 0 and 2; values of 3 and up pass through.
    static const uint8_t kCaps[3] = {1, 0, 2};  // none, round, square
    return stored < 3 ? kCaps[stored] : stored;
}

uint8_t ShapeJoin(uint8_t stored)
{
    // Stored joins 0, 1 and 2 become 2, 0 and 1; larger values pass through.
    static const uint8_t kJoins[3] = {2, 0, 1};  // miter, round, bevel
    return stored < 3 ? kJoins[stored] : stored;
}

void TranslateFill(kroFillStyle* fill)
{
    // Shifts the spread mode right by two bits, so a stored 4 becomes 1. A fill without a gradient
    // is left alone.
    if (fill && fill->m_gradient) fill->m_gradient->m_spreadMode = static_cast<uint8_t>(fill->m_gradient->m_spreadMode >> 2);
}

// Clones the non-null fill and line styles in order; a null style is skipped, so later styles move
// down one index. Only morph sources get their caps, joins and gradients translated.
void CopyStyles(kroShape* dst, const kroShape* src, bool fromMorph)
{
    for (const auto& f : src->m_fillStyles) {
        if (!f) continue;
        dst->m_fillStyles.emplace_back(f->Clone());
        if (fromMorph) TranslateFill(dst->m_fillStyles.back().get());
    }
    for (const auto& l : src->m_lineStyles) {
        if (!l) continue;
        dst->m_lineStyles.emplace_back(l->Clone());
        if (!fromMorph) continue;
        kroLineStyle* copy = dst->m_lineStyles.back().get();
        copy->m_cap = ShapeCap(copy->m_cap);
        copy->m_join = ShapeJoin(copy->m_join);
        TranslateFill(copy->m_fillStyle.get());
    }
}

// Saturates to the int32 range instead of wrapping.
int32_t Clamp32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Keeps the current style indices and the pen in untransformed 64-bit coordinates. Each edge end
// is transformed from the exact sum, not from an earlier rounded point.
void EdgesOf(const kroShape& src, const kroMatrix& m, EdgeList& edges)
{
    uint32_t line = 0, fill0 = 0, fill1 = 0;
    int64_t penX = 0, penY = 0;  // untransformed; deltas add up beyond int32
    int32_t curX = 0, curY = 0;  // the origin itself, not its transform
    for (const auto& rec : src.m_records) {
        if (!rec) continue;
        FLAEdge e;
        switch (rec->m_type) {
        // Updates only the styles whose flags are set. A move puts the pen at an absolute point.
        // No edge is made.
        case kroRecordChange: {
            const auto& c = static_cast<const kroShapeRecordChange&>(*rec);
            if (c.m_hasFillStyle0) fill0 = c.m_fillStyle0;
            if (c.m_hasFillStyle1) fill1 = c.m_fillStyle1;
            if (c.m_hasLineStyle) line = c.m_lineStyle;
            if (c.m_hasMove) {
                penX = c.m_moveX;
                penY = c.m_moveY;
                FLATransformPoint(m, double(penX), double(penY), curX, curY);
            }
            continue;
        }
        case kroRecordStraight: {
            const auto& s = static_cast<const kroShapeRecordEdgeStraight&>(*rec);
            penX += s.m_dx;
            penY += s.m_dy;
            e.kind = kStraight;
            e.ctrlX = curX;
            e.ctrlY = curY;
            break;
        }
        case kroRecordCurved: {
            const auto& c = static_cast<const kroShapeRecordEdgeCurved&>(*rec);
            // The control point is an offset from the pen, and the anchor an offset from the
            // control point; both are added in turn.
            penX += c.m_controlDX;
            penY += c.m_controlDY;
            e.kind = kCurve;
            FLATransformPoint(m, double(penX), double(penY), e.ctrlX, e.ctrlY);
            penX += c.m_anchorDX;
            penY += c.m_anchorDY;
            break;
        }
        default:
            // Other record types are skipped.
            continue;
        }
        e.line = line;
        e.fill0 = fill0;
        e.fill1 = fill1;
        // Each edge starts at the previous transformed end, so consecutive edges share exact
        // integer points.
        e.fromX = curX;
        e.fromY = curY;
        FLATransformPoint(m, double(penX), double(penY), e.toX, e.toY);
        edges.Add(e);
        curX = e.toX;
        curY = e.toY;
    }
}

// Creates the change record for this edge's updates on first use and reuses it after that.
kroShapeRecordChange* IfNullNew(std::unique_ptr<kroShapeRecordChange>& pending)
{
    if (!pending) pending = std::make_unique<kroShapeRecordChange>();
    return pending.get();
}

// Styles start at 0 and the pen at the origin, so a first edge starting at the origin needs no
// move.
void RecordsOf(const std::vector<FLAEdge>& edges, kroShape& out)
{
    int32_t curX = 0, curY = 0;
    uint32_t lastLine = 0, lastFill0 = 0, lastFill1 = 0;
    std::unique_ptr<kroShapeRecordChange> pending;
    for (const FLAEdge& e : edges) {
        // The edge's fill0 is written as the record's fill style 1, and its fill1 as fill style 0.
        if (e.fill0 != lastFill0) {
            kroShapeRecordChange* c = IfNullNew(pending);
            c->m_hasFillStyle1 = 1;
            c->m_fillStyle1 = e.fill0;
            lastFill0 = e.fill0;
        }
        if (e.fill1 != lastFill1) {
            kroShapeRecordChange* c = IfNullNew(pending);
            c->m_hasFillStyle0 = 1;
            c->m_fillStyle0 = e.fill1;
            lastFill1 = e.fill1;
        }
        if (e.line != lastLine) {
            kroShapeRecordChange* c = IfNullNew(pending);
            c->m_hasLineStyle = 1;
            c->m_lineStyle = e.line;
            lastLine = e.line;
        }
        // Drops zero-length edges: straight ones always, curves only when the control point also
        // lies on the start. Their style changes stay pending for the next edge written.
        const bool point = e.fromX == e.toX && e.fromY == e.toY;
        if (point && (e.kind == kStraight || (e.ctrlX == e.fromX && e.ctrlY == e.fromY))) continue;
        // A move is added only when the edge does not start where the last one ended.
        if (e.fromX != curX || e.fromY != curY) {
            kroShapeRecordChange* c = IfNullNew(pending);
            c->m_hasMove = 1;
            c->m_moveX = e.fromX;
            c->m_moveY = e.fromY;
            curX = e.fromX;
            curY = e.fromY;
        }
        // The pending change goes out just before the edge it applies to. Moving it out resets it
        // for the next edge.
        if (pending) out.m_records.push_back(std::move(pending));
        // Deltas of saturated points can leave the int32 range too.
        if (e.kind == kStraight) {
            out.m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(
                Clamp32(int64_t(e.toX) - curX), Clamp32(int64_t(e.toY) - curY)));
        } else {
            out.m_records.push_back(std::make_unique<kroShapeRecordEdgeCurved>(
                Clamp32(int64_t(e.ctrlX) - curX), Clamp32(int64_t(e.ctrlY) - curY),
                Clamp32(int64_t(e.toX) - e.ctrlX), Clamp32(int64_t(e.toY) - e.ctrlY)));
        }
        curX = e.toX;
        curY = e.toY;
    }
}

// Takes ownership of the raw pointer that Clone returns.
std::unique_ptr<kroShapeRecord> CloneRecord(const kroShapeRecord& r) { return std::unique_ptr<kroShapeRecord>(r.Clone()); }

}  // namespace

// NaN and infinities give 0, values beyond the int32 range saturate, and the rest truncate toward
// zero: 2.9 gives 2 and -2.9 gives -2.
int32_t FLASaturate(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Computes x * e11 + y * e21 + m_x and x * e12 + y * e22 + m_y in float, then saturates each to
// int32. Float precision rounds large inputs: 16777217 becomes 16777216 before the matrix is
// applied.
void FLATransformPoint(const kroMatrix& m, double x, double y, int32_t& outX, int32_t& outY)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float px = m.m_e11 * fx + m.m_e21 * fy;
    const float py = m.m_e12 * fx + m.m_e22 * fy;
    outX = FLASaturate(static_cast<double>(px + static_cast<float>(m.m_x)));
    outY = FLASaturate(static_cast<double>(py + static_cast<float>(m.m_y)));
}

void CopyShapeStyles(kroShape* dst, const kroShape* src)
{
    // A null pointer on either side leaves dst unchanged.
    if (dst && src) CopyStyles(dst, src, false);
}

void CopyMorphShapeStyles(kroShape* dst, const kroShape* src)
{
    if (dst && src) CopyStyles(dst, src, true);
}

void FLANormalizeMorphShape(kroShape* out, const kroShape* src, const kroMatrix& m, bool fromMorph)
{
    // out must differ from src, because out is cleared before src's styles are copied.
    if (!out || !src || out == src) return;
    EdgeList edges;
    // Edges are collected before out is cleared.
    EdgesOf(*src, m, edges);
    out->Clear();
    CopyStyles(out, src, fromMorph);
    RecordsOf(edges.Edges(), *out);
}

void FLAMakeMorphEndShape(kroShape* out, const kroShape* start, const kroShape* end)
{
    // out must differ from both inputs, because it is cleared before they are read.
    if (!out || !start || !end || out == start || out == end) return;
    out->Clear();
    // Styles come from the end shape, with the morph translation.
    CopyMorphShapeStyles(out, end);
    const auto& s = start->m_records;
    const auto& e = end->m_records;
    auto isChange = [](const std::unique_ptr<kroShapeRecord>& r) { return r && r->m_type == kroRecordChange; };
    size_t si = 0, ei = 0;
    // Walks both lists together. A start change record is copied with its move removed, a run of
    // end change records is copied with its style flags cleared, and then edges are paired one for
    // one, keeping the end's edge.
    while (si < s.size() && ei < e.size()) {
        if (!s[si]) {
            ++si;
            continue;
        }
        if (isChange(s[si])) {
            auto copy = CloneRecord(*s[si++]);
            static_cast<kroShapeRecordChange&>(*copy).m_hasMove = 0;
            out->m_records.push_back(std::move(copy));
            continue;
        }
        // End change records keep their moves but lose their style flags, so styles come only from
        // the start's change records.
        while (ei < e.size() && isChange(e[ei])) {
            auto copy = CloneRecord(*e[ei++]);
            auto& c = static_cast<kroShapeRecordChange&>(*copy);
            c.m_newStyles = c.m_hasLineStyle = c.m_hasFillStyle0 = c.m_hasFillStyle1 = 0;
            out->m_records.push_back(std::move(copy));
        }
        bool advanced = false;
        // Pairs edges one for one, copying the end edge each time, until either side reaches a
        // change record or a null.
        while (si < s.size() && ei < e.size() && s[si] && e[ei] && !isChange(s[si]) && !isChange(e[ei])) {
            out->m_records.push_back(CloneRecord(*e[ei++]));
            ++si;
            advanced = true;
        }
        // A null end record would stop the walk for good.
        if (!advanced && ei < e.size() && !e[ei]) ++ei;
    }
    // End records left after the start runs out are copied whole, style flags included.
    for (; ei < e.size(); ++ei)
        if (e[ei]) out->m_records.push_back(CloneRecord(*e[ei]));
}

std::unique_ptr<kroShape> FLAMorphStartState(const kroMorphShape& morph, const kroMatrix& m)
{
    // Null when the morph has no start shape.
    if (!morph.m_startShape) return nullptr;
    auto out = std::make_unique<kroShape>();
    FLANormalizeMorphShape(out.get(), morph.m_startShape.get(), m, true);
    return out;
}

std::unique_ptr<kroShape> FLAMorphEndState(const kroMorphShape& morph, const kroMatrix& m)
{
    // Needs both shapes. The end shape already has translated styles, so it is normalized without
    // a second translation.
    if (!morph.m_startShape || !morph.m_endShape) return nullptr;
    kroShape end;
    FLAMakeMorphEndShape(&end, morph.m_startShape.get(), morph.m_endShape.get());
    auto out = std::make_unique<kroShape>();
    FLANormalizeMorphShape(out.get(), &end, m, false);
    return out;
}
