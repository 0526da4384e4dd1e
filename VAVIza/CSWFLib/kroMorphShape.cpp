/*
 * Reads a morph shape tag's bytes into a start shape and an end shape that are built in pairs, and
 * streams, copies and clones the pair. ParseMorphShape reads the header (both bounds, version-2
 * edge bounds and stroke flags, the offset of the end edges), then paired fill and line styles,
 * then hands each edge list to kroShapeParser. UpdateMorphShapeData walks the same fill styles
 * again and rewrites each bitmap fill's character id in m_pData to the id of the image the start
 * shape now uses. Both read through the class's own bit reader (StartRead, GetRect, GetMatrix,
 * GetColor) over m_pData and m_nDataLen, so ReadHeader must run first to place it.
 */
#include "VAVIza/CSWFLib/kroMorphShape.h"

#include <algorithm>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

// The morph coding of caps and joins, unlike the shape parser's: SWF round
// (0) is 1, none/bevel (1) is 0 for caps and 2 for joins, square/miter (2)
// is 2 for caps and 0 for joins; anything else is 1. The FLA and XFL
// writers read them this way.
uint8_t MorphCap(uint8_t v)
{
    // Indexed by the SWF cap code; for example v = 1 gives 0 and v = 7 gives 1.
    static const uint8_t kCaps[3] = {1, 0, 2};
    return v < 3 ? kCaps[v] : 1;
}

uint8_t MorphJoin(uint8_t v)
{
    // Same idea for joins: v = 1 gives 2, v = 2 gives 0.
    static const uint8_t kJoins[3] = {1, 2, 0};
    return v < 3 ? kJoins[v] : 1;
}

kroImage* FindImage(uint16_t id)
{
    // Null when there is no current keeper or library, when no object has that id, or when the
    // object is not an image; callers then fall back to a solid fill.
    const kroDataKeeper* keeper = kroDataKeeper::Current();
    kroLibrary* lib = keeper ? keeper->GetLibrary() : nullptr;
    kroObj* obj = lib ? lib->FindObjByID(id) : nullptr;
    return obj && obj->IsGObjInstanceOf(kroTypeImage) ? static_cast<kroImage*>(obj) : nullptr;
}

}  // namespace

kroMorphShape::kroMorphShape() : m_startShape(std::make_unique<kroShape>()), m_endShape(std::make_unique<kroShape>())
{
    // Both halves are marked as morph parts at construction, so a default object or a Clone target
    // already has them.
    m_objType = kroTypeMorphShape;
    m_startShape->m_bMorphPart = true;
    m_endShape->m_bMorphPart = true;
}

kroMorphShape::~kroMorphShape() = default;

void kroMorphShape::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    m_startShape->WriteToBinStream(s);
    m_endShape->WriteToBinStream(s);
}

bool kroMorphShape::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    iBinStream::Nest nest(s);
    return s.Good() && m_startShape->ReadFromBinStream(s) && m_endShape->ReadFromBinStream(s);
}

int kroMorphShape::Copy(kroObj* target) const
{
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* morph = dynamic_cast<kroMorphShape*>(target);
    // A target that is not a morph shape, or the object itself, keeps only the base copy and still
    // counts as success.
    if (!morph || morph == this) return 1;
    // m_version goes over only after both halves copy, so a failed copy returns -1 without it.
    if (m_startShape->Copy(morph->m_startShape.get()) != 1 || m_endShape->Copy(morph->m_endShape.get()) != 1) return -1;
    morph->m_version = m_version;
    return 1;
}

kroObj* kroMorphShape::Clone() const
{
    auto morph = std::make_unique<kroMorphShape>();
    // On failure the unique_ptr frees the half-built object and the caller gets null.
    return Copy(morph.get()) == 1 ? morph.release() : nullptr;
}

void kroMorphShape::GetUsedObjs(std::list<kroObj*>& used) const
{
    // Only the start shape is asked: ParseFillStyle gives both halves of a bitmap fill the same
    // image, so its list already holds the end shape's images too.
    m_startShape->GetUsedObjs(used);
}

uint8_t kroMorphShape::Byte()
{
    // InitBits comes first so a byte read after bit fields such as GetRect starts on a whole byte.
    InitBits();
    return GetByte();
}

uint16_t kroMorphShape::Word()
{
    InitBits();
    return GetWord();
}

bool kroMorphShape::ReadHeader(uint32_t& endEdges, uint32_t& fillCount)
{
    // Every header read starts at offset 0 of the tag data, so ParseMorphShape and
    // UpdateMorphShapeData can each call this on their own.
    StartRead(0);
    kroRect start, end;
    GetRect(start);
    GetRect(end);
    // Version 2 adds the start and end edge rectangles and a flags byte; they are read only to
    // move past them.
    if (m_version == 2) {
        kroRect edges;
        GetRect(edges);
        GetRect(edges);
        Byte();  // stroke flags
    }
    m_startShape->m_bounds = start;
    m_endShape->m_bounds = end;
    // The object's bounds are the union of both rectangles: start (0, 0, 10, 10) and end (-5, 2,
    // 8, 20) give (-5, 0, 10, 20).
    m_bounds = kroRect(std::min(start.left, end.left), std::min(start.top, end.top), std::max(start.right, end.right),
                       std::max(start.bottom, end.bottom));
    // The 32-bit offset counts from the byte after it: if the offset ends at position 20 and holds
    // 100, the end edges start at 120, which must not pass m_nDataLen.
    const uint32_t offset = (InitBits(), GetDWord());
    endEdges = ReadPos() + offset;
    if (ReadFailed() || offset > m_nDataLen || endEdges > m_nDataLen) return false;
    fillCount = Byte();
    // A count byte of 0xFF means the real count follows as a 16-bit word.
    if (fillCount == 0xFF) fillCount = Word();
    return !ReadFailed();
}

bool kroMorphShape::ParseFillStyle(uint8_t type, kroFillStyle* start, kroFillStyle* end)
{
    start->m_swfType = end->m_swfType = type;
    if (type & 0x10) {
        // Bit 0x10 marks a gradient; only type 0x10 is linear, every other gradient type is
        // radial.
        const FILLSTYLETYPE kind = type == 0x10 ? fillLinearGradient : fillRadialGradient;
        kroFillStyle* fills[2] = {start, end};
        for (kroFillStyle* f : fills) {
            f->m_type = kind;
            f->m_gradient = std::make_unique<kroGradient>();
            GetMatrix(f->m_gradientMatrix);
            f->m_gradient->m_matrix = f->m_gradientMatrix;
        }
        // One byte serves both halves: the low four bits are the record count (at most 15), bit 4
        // the interpolation mode, and (b >> 4) & 0x0E the spread mode.
        const uint8_t b = Byte();
        for (kroFillStyle* f : fills) {
            f->m_gradient->m_interpolationMode = static_cast<uint8_t>((b >> 4) & 1);
            f->m_gradient->m_spreadMode = static_cast<uint8_t>((b >> 4) & 0x0E);
        }
        // Records alternate start, end for each index; a read failure stops before the record is
        // kept.
        for (int i = 0; i < (b & 0x0F); ++i) {
            for (kroFillStyle* f : fills) {
                auto r = std::make_unique<kroGradientRecord>();
                r->m_ratio = Byte();
                GetColor(r->m_color, true);
                if (ReadFailed()) return false;
                f->m_gradient->m_records.push_back(std::move(r));
            }
        }
        // Type 0x13 adds one focal point word for each half.
        if (type == 0x13) {
            start->m_gradient->m_focalPoint = Word();
            end->m_gradient->m_focalPoint = Word();
        }
        return !ReadFailed();
    }
    // Neither gradient nor bitmap bit set: a solid fill, the start colour then the end colour.
    if (!(type & 0x40)) {
        start->m_type = end->m_type = fillSolid;
        GetColor(start->m_color, true);
        GetColor(end->m_color, true);
        return !ReadFailed();
    }
    start->m_type = end->m_type = fillRepeatBitmap;
    kroImage* image = FindImage(Word());
    if (image) {
        start->m_image = end->m_image = image;
    } else {
        start->m_type = end->m_type = fillSolid;
        start->m_color = end->m_color = kroColor(255, 0, 0, 255);
    }
    GetMatrix(start->m_bitmapMatrix);
    GetMatrix(end->m_bitmapMatrix);
    return !ReadFailed();
}

bool kroMorphShape::ParseLineStyle(kroLineStyle* start, kroLineStyle* end)
{
    start->m_width = Word();
    end->m_width = Word();
    // Version 1 lines are only two widths and two colours.
    if (m_version != 2) {
        GetColor(start->m_color, true);
        GetColor(end->m_color, true);
        return !ReadFailed();
    }
    const uint8_t f1 = Byte();
    const uint8_t f2 = Byte();
    // The miter limit word is present only when flag bit 0x20 is set, that is when the join code
    // in bits 4–5 is 2; otherwise 768 is used.
    const uint16_t miter = (f1 & 0x20) ? Word() : 768;
    for (kroLineStyle* l : {start, end}) {
        l->m_miterLimit = miter;
        // The cap comes from the whole second flags byte, so any value of 3 or more maps to 1.
        l->m_cap = MorphCap(f2);
        l->m_join = MorphJoin(static_cast<uint8_t>((f1 >> 4) & 3));
        l->m_pixelHinting = f1 & 1;
        l->m_scaleFlags = (f1 >> 1) & 3;
    }
    // With bit 0x08 the line is drawn with a fill style pair instead of the two colours.
    if (f1 & 0x08) {
        start->m_fillStyle = std::make_unique<kroFillStyle>();
        end->m_fillStyle = std::make_unique<kroFillStyle>();
        return ParseFillStyle(Byte(), start->m_fillStyle.get(), end->m_fillStyle.get());
    }
    GetColor(start->m_color, true);
    GetColor(end->m_color, true);
    return !ReadFailed();
}

int kroMorphShape::ParseMorphShape()
{
    uint32_t endEdges = 0, count = 0;
    // Returns 1 when the styles and both edge lists read, 0 otherwise.
    if (!m_pData || !ReadHeader(endEdges, count)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A count larger than the data stops at the end instead of reading past it.
        if (ReadRemaining() == 0) return 0;
        auto start = std::make_unique<kroFillStyle>(), end = std::make_unique<kroFillStyle>();
        const bool whole = ParseFillStyle(Byte(), start.get(), end.get());
        // Each pair is kept before its result is checked, so a failed parse leaves the styles read
        // so far, the last one partial, in both shapes.
        m_startShape->m_fillStyles.push_back(std::move(start));
        m_endShape->m_fillStyles.push_back(std::move(end));
        if (!whole) return 0;
    }
    count = Byte();
    if (count == 0xFF) count = Word();
    for (uint32_t i = 0; i < count; ++i) {
        if (ReadFailed() || ReadRemaining() == 0) return 0;
        auto start = std::make_unique<kroLineStyle>(), end = std::make_unique<kroLineStyle>();
        const bool whole = ParseLineStyle(start.get(), end.get());
        m_startShape->m_lineStyles.push_back(std::move(start));
        m_endShape->m_lineStyles.push_back(std::move(end));
        if (!whole) return 0;
    }
    if (ReadFailed()) return 0;
    kroShapeParser parser;
    // The start edges follow the line styles directly; the end edges start at the offset taken
    // from the header.
    if (parser.ParseMorphEdges(m_pData, m_nDataLen, ReadPos(), m_startShape.get()) != kroShapeParser::kParsed)
        return 0;
    return parser.ParseMorphEdges(m_pData, m_nDataLen, endEdges, m_endShape.get()) == kroShapeParser::kParsed ? 1 : 0;
}

bool kroMorphShape::UpdateMorphShapeData()
{
    std::list<kroObj*> used;
    GetUsedObjs(used);
    // With no used objects or no data there is nothing to rewrite, which counts as success.
    if (used.empty() || !m_pData) return true;
    uint32_t endEdges = 0, count = 0;
    if (!ReadHeader(endEdges, count)) return false;
    // Collect the writes first; nothing is written unless the whole walk succeeds.
    std::vector<std::pair<uint32_t, uint16_t>> writes;
    kroMatrix m;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t type = Byte();
        if (type & 0x10) {
            GetMatrix(m);
            GetMatrix(m);
            const int records = Byte() & 0x0F;
            // Each gradient record pair is 10 bytes (a ratio and four colour bytes per half),
            // skipped after the two matrices; type 0x13 adds two 2-byte focal points.
            if (!m_reader.Skip(static_cast<uint32_t>(records) * 10)) return false;
            if (type == 0x13 && !m_reader.Skip(4)) return false;
        } else if (type & 0x40) {
            const kroFillStyle* fill = m_startShape->GetFillStyle(static_cast<int>(i));
            // Only the position is noted, and only when the start fill has an image and the two id
            // bytes are there.
            if (fill && fill->m_image && ReadRemaining() >= 2)
                writes.emplace_back(ReadPos(), static_cast<uint16_t>(fill->m_image->m_id));
            Word();
            GetMatrix(m);
            GetMatrix(m);
        } else if (!m_reader.Skip(8)) {
            return false;
        }
        if (ReadFailed()) return false;
    }
    for (const auto& [pos, id] : writes) {
        // The id is written low byte first, over the two bytes read by Word at that position.
        m_pData[pos] = static_cast<uint8_t>(id & 0xFF);
        m_pData[pos + 1] = static_cast<uint8_t>(id >> 8);
    }
    return true;
}
