/*
 * Copies, serializes and deserializes shapes and their records in a private binary stream form
 * that is separate from SWF bytes. Records and styles are owned through vectors of unique_ptr, and
 * cloning goes through each element's virtual Clone. Every list is written as a u32 count followed
 * by its items. A shape writes its fill and line lists, then a type tag before each record's body,
 * then the morph flag, and reading follows the same order, so the writer and reader must change
 * together. Reading passes each count to CheckCount with a minimum size per item before allocating
 * anything.
 */
#include "VAVIza/CSWFLib/kroShape.h"

#include "SWFBase/SWFSDK/SWFTagCodes.h"

#include <algorithm>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroImage.h"

namespace {

// Smallest stream forms, for checking counts before allocating.
constexpr uint32_t kMinFillBytes = 4;
constexpr uint32_t kMinLineBytes = 8;
// Each shape record is preceded by its 4-byte type, so this is the least one record can take in
// the stream.
constexpr uint32_t kMinRecordBytes = 4;

// Appends rather than replaces, so the target keeps what it already held. Each item is cloned
// through its virtual Clone, so a derived record keeps its own type. Every item must be non-null.
template <class T>
void CloneInto(const std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to)
{
    for (const auto& item : from) to.emplace_back(item->Clone());
}

// The count comes first so ReadList can check it before building any items. An empty list writes
// only a zero count.
template <class T>
void WriteList(oBinStream& s, const std::vector<std::unique_ptr<T>>& list)
{
    s << static_cast<uint32_t>(list.size());
    for (const auto& item : list) item->WriteToBinStream(s);
}

// Appends to list, so callers clear it first. Returns false as soon as CheckCount rejects the
// count or an item fails to read; the failed item is dropped, and items read before it stay in the
// list.
template <class T>
bool ReadList(iBinStream& s, std::vector<std::unique_ptr<T>>& list, uint32_t minBytes)
{
    uint32_t count = 0;
    s >> count;
    if (!s.CheckCount(count, minBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<T>();
        if (!item->ReadFromBinStream(s)) return false;
        list.push_back(std::move(item));
    }
    return true;
}

}  // namespace

// --- records ---

kroShapeRecord* kroShapeRecordChange::Clone() const
{
    // Copies every scalar field and deep-clones both style lists, so the copy shares no styles
    // with the original.
    auto* r = new kroShapeRecordChange();
    r->m_newStyles = m_newStyles;
    r->m_hasLineStyle = m_hasLineStyle;
    r->m_hasFillStyle0 = m_hasFillStyle0;
    r->m_hasFillStyle1 = m_hasFillStyle1;
    r->m_hasMove = m_hasMove;
    r->m_moveX = m_moveX;
    r->m_moveY = m_moveY;
    r->m_fillStyle0 = m_fillStyle0;
    r->m_fillStyle1 = m_fillStyle1;
    r->m_lineStyle = m_lineStyle;
    CloneInto(m_fillStyles, r->m_fillStyles);
    CloneInto(m_lineStyles, r->m_lineStyles);
    return r;
}

// The field order here must match ReadFromBinStream exactly. The two style lists go last, fills
// before lines.
void kroShapeRecordChange::WriteToBinStream(oBinStream& s) const
{
    s << m_newStyles << m_hasLineStyle << m_hasFillStyle0 << m_hasFillStyle1 << m_hasMove;
    s << m_moveX << m_moveY << m_fillStyle0 << m_fillStyle1 << m_lineStyle;
    WriteList(s, m_fillStyles);
    WriteList(s, m_lineStyles);
}

bool kroShapeRecordChange::ReadFromBinStream(iBinStream& s)
{
    s >> m_newStyles >> m_hasLineStyle >> m_hasFillStyle0 >> m_hasFillStyle1 >> m_hasMove;
    s >> m_moveX >> m_moveY >> m_fillStyle0 >> m_fillStyle1 >> m_lineStyle;
    // Clearing first keeps a reused record from keeping old styles, because ReadList only appends.
    m_fillStyles.clear();
    m_lineStyles.clear();
    return ReadList(s, m_fillStyles, kMinFillBytes) && ReadList(s, m_lineStyles, kMinLineBytes);
}

void kroShapeRecordEdgeStraight::WriteToBinStream(oBinStream& s) const { s << m_dx << m_dy; }

bool kroShapeRecordEdgeStraight::ReadFromBinStream(iBinStream& s)
{
    s >> m_dx >> m_dy;
    return s.Good();
}

kroShapeRecord* kroShapeRecordEdgeCurved::Clone() const
{
    // The constructor takes the control point before the anchor, which is the reverse of the
    // stream order.
    return new kroShapeRecordEdgeCurved(m_controlDX, m_controlDY, m_anchorDX, m_anchorDY);
}

void kroShapeRecordEdgeCurved::WriteToBinStream(oBinStream& s) const
{
    s << m_anchorDX << m_anchorDY << m_controlDX << m_controlDY;
}

bool kroShapeRecordEdgeCurved::ReadFromBinStream(iBinStream& s)
{
    // Mirrors WriteToBinStream, anchor first. Changing the order on only one side would swap the
    // control and anchor points.
    s >> m_anchorDX >> m_anchorDY >> m_controlDX >> m_controlDY;
    return s.Good();
}

// --- kroShape ---

kroShape::~kroShape() = default;

// Empties only the three owned lists; m_bMorphPart and the base-class state are left as they are.
void kroShape::Clear()
{
    ClearFillStyles();
    m_lineStyles.clear();
    m_records.clear();
}

// Returns -1 when there is no target or the base copy fails, and 1 otherwise. A target that is not
// a kroShape, or this shape itself, gets only the base copy, which also stops a self-copy from
// cloning into the lists it is iterating.
int kroShape::Copy(kroObj* target) const
{
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* shape = dynamic_cast<kroShape*>(target);
    if (!shape || shape == this) return 1;
    CloneInto(m_fillStyles, shape->m_fillStyles);
    CloneInto(m_lineStyles, shape->m_lineStyles);
    CloneInto(m_records, shape->m_records);
    shape->m_bMorphPart = m_bMorphPart;
    return 1;
}

// Looks at the shape's own fills and at the new-style fills of every change record. std::find also
// skips images that were already in used before the call.
void kroShape::GetUsedObjs(std::list<kroObj*>& used) const
{
    auto add = [&used](const std::vector<std::unique_ptr<kroFillStyle>>& fills) {
        for (const auto& f : fills) {
            if (!f->IsBitmap() || !f->m_image) continue;
            kroObj* image = f->m_image;
            if (std::find(used.begin(), used.end(), image) == used.end()) used.push_back(image);
        }
    };
    add(m_fillStyles);
    for (const auto& r : m_records)
        if (r->m_type == kroRecordChange) add(static_cast<const kroShapeRecordChange&>(*r).m_fillStyles);
}

// A morph part is always 3, and a known tag code decides next; only a shape with neither is judged
// by its styles. Example: a solid fill with alpha in a list of 300 fills gives max(1,3)=3, then
// max(3,2) leaves 3. Any line with a fill, cap, join, scale flags or hinting, or any gradient with
// spread, interpolation, a focal point or more than 8 records, sets 4, and the later max calls
// never lower it.
int kroShape::GetShapeType() const
{
    if (m_bMorphPart) return 3;
    switch (m_tagCode) {
    case kTagDefineShape: return 1;
    case kTagDefineShape2: return 2;
    case kTagDefineShape3: return 3;
    case kTagDefineShape4: return 4;
    default: break;
    }
    int type = 1;
    for (const auto& f : m_fillStyles) {
        if (f->HasAlpha()) type = std::max(type, 3);
        if (f->IsGradient() && f->m_gradient) {
            const kroGradient& g = *f->m_gradient;
            if (g.m_spreadMode || g.m_interpolationMode || g.m_records.size() > 8 || g.m_focalPoint) type = 4;
        }
    }
    for (const auto& l : m_lineStyles) {
        if (l->HasAlpha()) type = std::max(type, 3);
        if (l->m_fillStyle || l->m_cap || l->m_join || l->m_scaleFlags || l->m_pixelHinting) type = 4;
    }
    // In SWF, the 0xFF escape to a u16 style count is allowed only from DefineShape2 on.
    if (m_fillStyles.size() >= 255) type = std::max(type, 2);
    return type;
}

// Each record is prefixed with its m_type so ReadFromBinStream can choose the subclass to build.
void kroShape::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    WriteList(s, m_fillStyles);
    WriteList(s, m_lineStyles);
    s << static_cast<uint32_t>(m_records.size());
    for (const auto& r : m_records) {
        s << r->m_type;
        r->WriteToBinStream(s);
    }
    s << m_bMorphPart;
}

// Clear runs only after the base read succeeds, so a failed base read leaves the old styles and
// records in place. If a record fails to read, the records read before it stay in the shape.
bool kroShape::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    Clear();
    if (!ReadList(s, m_fillStyles, kMinFillBytes) || !ReadList(s, m_lineStyles, kMinLineBytes)) return false;
    uint32_t count = 0;
    s >> count;
    if (!s.CheckCount(count, kMinRecordBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        int type = 0;
        s >> type;
        std::unique_ptr<kroShapeRecord> r;
        if (type == kroRecordCurved) r = std::make_unique<kroShapeRecordEdgeCurved>();
        else if (type == kroRecordStraight) r = std::make_unique<kroShapeRecordEdgeStraight>();
        else if (type == kroRecordChange) r = std::make_unique<kroShapeRecordChange>();
        else break;
        if (!r->ReadFromBinStream(s)) return false;
        m_records.push_back(std::move(r));
    }
    s >> m_bMorphPart;
    return s.Good();
}
