/*
 * Builds a kroShape from SWF shape bytes: its fill and line style lists and its style-change and
 * edge records. Parse reads one tag header, limits the reader to that body and passes DefineShape
 * 1 to 4 to ParseDefineShape, which reads the bounds and styles before ParseShapeRecord.
 * ParseFontShape and ParseMorphEdges start directly at the two 4-bit index widths. Every path
 * shares m_in, m_version and those widths, and a new-styles record replaces the widths partway
 * through. kParsed means the end record was reached and kRanOut means the data ended first, in
 * which case whatever was read stays in the shape.
 */
#include "VAVIza/CSWFLib/kroShapeParser.h"

#include "SWFBase/SWFSDK/SWFTagCodes.h"

#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"

namespace {

int VersionOfCode(uint16_t code)
{
    switch (code) {
    case kTagDefineShape: return 1;
    case kTagDefineShape2: return 2;
    case kTagDefineShape3: return 3;
    case kTagDefineShape4: return 4;
    default: return 0;
    }
}

// Style counts: one byte, 0xFF escapes to a u16.
uint32_t StyleCount(kroBitReader& in)
{
    // Example: a byte of 12 gives 12, while a byte of 0xFF followed by a word of 300 gives 300.
    in.InitBits();
    uint32_t n = in.GetByte();
    if (n == 0xFF) n = in.GetWord();
    return n;
}

}  // namespace

void kroShapeParser::Color(kroColor& c, bool alpha)
{
    m_in.InitBits();
    // alpha is set to 255 before GetColor, so a color read without alpha stays opaque unless
    // GetColor sets it.
    c.alpha = 255;
    m_in.GetColor(c, alpha);
}

kroObj* kroShapeParser::FindImage(uint32_t id) const
{
    // An id in m_idMap wins. Otherwise the current data keeper's library is asked, and the result
    // is null when there is no keeper or no library.
    auto it = m_idMap.find(id);
    if (it != m_idMap.end()) return it->second;
    const kroDataKeeper* keeper = kroDataKeeper::Current();
    kroLibrary* lib = keeper ? keeper->GetLibrary() : nullptr;
    return lib ? lib->FindObjByID(static_cast<int>(id)) : nullptr;
}

int kroShapeParser::Parse(const unsigned char* data, unsigned long length, kroShape* shape)
{
    // Lengths over 32 bits are rejected because the reader takes a uint32_t length.
    if (!data || !shape || length > 0xFFFFFFFFul) return kBadData;
    m_in.Reset(data, static_cast<uint32_t>(length));
    // The widths are reset so nothing carries over from an earlier parse with the same parser.
    m_version = m_fillBits = m_lineBits = 0;
    uint16_t code = 0;
    uint32_t bodyLen = 0;
    if (!m_in.GetTagHeader(code, bodyLen)) return kBadData;
    // A body that runs past length is kBadData. Otherwise the limit set next keeps later reads
    // inside this tag's body.
    if (static_cast<uint64_t>(m_in.m_pos) + bodyLen > length) return kBadData;
    m_in.SetLimit(m_in.m_pos + bodyLen);
    // m_tagCode is set even when the code turns out not to be a shape.
    shape->m_tagCode = code;
    const int version = VersionOfCode(code);
    if (!version) return kNotAShape;
    return ParseDefineShape(version, shape);
}

int kroShapeParser::ParseFontShape(const unsigned char* data, unsigned long length, kroShape* shape)
{
    // Glyph bytes have no header, bounds or style lists. Version 1 means colors carry no alpha,
    // and any new styles are read in their version 1 form.
    if (!data || !shape || length > 0xFFFFFFFFul) return kBadData;
    m_in.Reset(data, static_cast<uint32_t>(length));
    m_version = 1;
    m_fillBits = m_in.GetBits(4);
    m_lineBits = m_in.GetBits(4);
    return ParseShapeRecord(1, shape);
}

int kroShapeParser::ParseMorphEdges(const unsigned char* data, uint32_t length, uint32_t pos, kroShape* shape)
{
    // m_morph is set only for this call, so a change record's new-styles flag is ignored. It is
    // cleared again whatever the result.
    if (!data || !shape || pos > length) return kBadData;
    m_in.Reset(data, length, pos);
    m_version = 1;
    m_morph = true;
    m_fillBits = m_in.GetBits(4);
    m_lineBits = m_in.GetBits(4);
    const int result = ParseShapeRecord(1, shape);
    m_morph = false;
    return result;
}

int kroShapeParser::ParseDefineShape(int version, kroShape* shape)
{
    // Version 4 also skips an edge-bounds rectangle and one flags byte before the styles.
    Word();  // character id
    m_version = static_cast<uint32_t>(version);
    m_in.GetRect(shape->m_bounds);
    if (version == 4) {
        kroRect edges;
        m_in.GetRect(edges);
        Byte();  // stroke flags
    }
    if (RanOut()) return kRanOut;
    if (!ParseFillStyles(version, &shape->m_fillStyles)) return kRanOut;
    if (!ParseLineStyles(version, &shape->m_lineStyles)) return kRanOut;
    m_in.InitBits();
    m_fillBits = m_in.GetBits(4);
    m_lineBits = m_in.GetBits(4);
    return ParseShapeRecord(version, shape);
}

int kroShapeParser::ParseFillStyles(int version, std::vector<std::unique_ptr<kroFillStyle>>* list)
{
    // Returns kRanOut at the first style that is cut short or when the reader runs out. The styles
    // already added stay in the list, including the partial one.
    const uint32_t count = StyleCount(m_in);
    for (uint32_t i = 0; i < count; ++i) {
        // Each style takes at least its type byte.
        if (RanOut() || m_in.Remaining() == 0) return kRanOut;
        auto fill = std::make_unique<kroFillStyle>();
        const bool whole = ParseFillStyle(version, Byte(), fill.get()) == kParsed;
        // A gradient cut short keeps the records read; a fill never lacks its gradient.
        list->push_back(std::move(fill));
        if (!whole || RanOut()) return kRanOut;
    }
    return RanOut() ? kRanOut : kParsed;
}

int kroShapeParser::ParseFillStyle(int version, unsigned char type, kroFillStyle* fill)
{
    // The type bits choose the form. With 0x10 set it is a gradient (exactly 0x10 is linear,
    // anything else radial); with none of 0x43 set it is solid; anything else is a bitmap whose
    // kind is the low two bits. Example: 0x41 lacks 0x10 and matches 0x43, so it is bitmap kind 1,
    // fillClippedBitmap. Colors carry alpha from version 3 on.
    fill->m_swfType = type;
    const bool alpha = version > 2;
    if (type & 0x10) {
        fill->m_type = type == 0x10 ? fillLinearGradient : fillRadialGradient;
        fill->m_gradient = std::make_unique<kroGradient>();
        m_in.GetMatrix(fill->m_gradientMatrix);
        // The top two bits are the spread mode, bit 4 is interpolation and the low four bits are
        // the record count, so there are at most 15 records. Example: 0x52 gives spread 1,
        // interpolation 1 and 2 records.
        const uint8_t b = Byte();
        fill->m_gradient->m_spreadMode = static_cast<uint8_t>(b >> 6);
        fill->m_gradient->m_interpolationMode = static_cast<uint8_t>((b >> 4) & 1);
        const int records = b & 0x0F;
        for (int i = 0; i < records; ++i) {
            auto r = std::make_unique<kroGradientRecord>();
            r->m_ratio = Byte();
            Color(r->m_color, alpha);
            if (RanOut()) return kRanOut;
            fill->m_gradient->m_records.push_back(std::move(r));
        }
        // Only type 0x13 has a focal-point word after the records.
        if (type == 0x13) fill->m_gradient->m_focalPoint = Word();
        return RanOut() ? kRanOut : kParsed;
    }
    if (!(type & 0x43)) {
        fill->m_type = fillSolid;
        Color(fill->m_color, alpha);
        return RanOut() ? kRanOut : kParsed;
    }
    static const FILLSTYLETYPE kBitmapTypes[4] = {fillRepeatBitmap, fillClippedBitmap, fillRepeatBitmapHard,
                                                  fillClippedBitmapHard};
    fill->m_type = kBitmapTypes[type & 3];
    const uint16_t id = Word();
    kroMatrix m;
    m_in.GetMatrix(m);
    // When the id names no image, the fill becomes opaque black solid, so no bitmap fill leaves
    // here without its image.
    kroObj* obj = FindImage(id);
    if (obj && obj->IsGObjInstanceOf(kroTypeImage)) {
        fill->m_image = static_cast<kroImage*>(obj);
        // Only the two scale terms are multiplied by the image's own matrix; the other terms stay
        // as read.
        m.m_e11 *= obj->m_matrix.m_e11;
        m.m_e22 *= obj->m_matrix.m_e22;
        fill->m_bitmapMatrix = m;
    } else {
        fill->m_type = fillSolid;
        fill->m_color = kroColor(0, 0, 0, 255);
    }
    return RanOut() ? kRanOut : kParsed;
}

int kroShapeParser::ParseLineStyles(int version, std::vector<std::unique_ptr<kroLineStyle>>* list)
{
    // Before version 4 a line is a width and a color, with alpha only in version 3, and cap and
    // join are 0. Version 4 reads two flag bytes: 0x20 in the first adds a miter-limit word (768
    // when absent), and 0x08 adds a fill style whose color is copied into m_color.
    const uint32_t count = StyleCount(m_in);
    for (uint32_t i = 0; i < count; ++i) {
        if (RanOut() || m_in.Remaining() == 0) return kRanOut;
        auto line = std::make_unique<kroLineStyle>();
        line->m_width = Word();
        if (version < 4) {
            Color(line->m_color, version == 3);
            line->m_cap = 0;
            line->m_join = 0;
        } else {
            const uint8_t f1 = Byte();
            const uint8_t f2 = Byte();
            line->m_miterLimit = (f1 & 0x20) ? Word() : 768;
            if (f1 & 0x08) {
                line->m_fillStyle = std::make_unique<kroFillStyle>();
                const bool whole = ParseFillStyle(version, Byte(), line->m_fillStyle.get()) == kParsed;
                line->m_color = line->m_fillStyle->m_color;
                // A line whose fill is cut short is still appended before returning kRanOut, the
                // same as partial fills.
                if (!whole) {
                    list->push_back(std::move(line));
                    return kRanOut;
                }
            } else {
                Color(line->m_color, true);
            }
            const uint8_t cap = f2 & 3;
            const uint8_t join = (f1 >> 4) & 3;
            // A cap or join value of 3 is stored as 0.
            line->m_cap = cap == 3 ? 0 : cap;
            line->m_join = join == 3 ? 0 : join;
            line->m_pixelHinting = f1 & 1;
            line->m_scaleFlags = (f1 >> 1) & 3;
        }
        list->push_back(std::move(line));
        if (RanOut()) return kRanOut;
    }
    return RanOut() ? kRanOut : kParsed;
}

int kroShapeParser::ParseShapeRecord(int version, kroShape* shape)
{
    // The loop runs while the limit is not reached and bytes or buffered bits remain. A first bit
    // of 0 is a style change, and five zero flags are the end record, the only kParsed exit. A 1
    // followed by 1 is a straight edge, and 1 followed by 0 is a curve.
    while (!RanOut() && (m_in.Remaining() > 0 || m_in.m_bitCount > 0)) {
        std::unique_ptr<kroShapeRecord> record;
        if (!m_in.GetBits(1)) {
            const uint32_t flags = m_in.GetBits(5);
            if (RanOut()) break;
            if (flags == 0) return kParsed;
            auto change = std::make_unique<kroShapeRecordChange>();
            if (flags & 0x01) {
                // A single 5-bit width is used for both move coordinates, which are read as
                // signed.
                const long n = static_cast<long>(m_in.GetBits(5));
                change->m_moveX = m_in.GetSBits(n);
                change->m_moveY = m_in.GetSBits(n);
                change->m_hasMove = 1;
            }
            if (flags & 0x02) {
                change->m_fillStyle0 = m_in.GetBits(static_cast<long>(m_fillBits));
                change->m_hasFillStyle0 = 1;
            }
            if (flags & 0x04) {
                change->m_fillStyle1 = m_in.GetBits(static_cast<long>(m_fillBits));
                change->m_hasFillStyle1 = 1;
            }
            if (flags & 0x08) {
                change->m_lineStyle = m_in.GetBits(static_cast<long>(m_lineBits));
                change->m_hasLineStyle = 1;
            }
            if ((flags & 0x10) && !m_morph) {
                change->m_newStyles = 1;
                // A partly read new-styles change is kept in the shape before kRanOut is returned.
                const bool styles = ParseFillStyles(version, &change->m_fillStyles) == kParsed &&
                                    ParseLineStyles(version, &change->m_lineStyles) == kParsed;
                if (!styles) {
                    shape->m_records.push_back(std::move(change));
                    return kRanOut;
                }
                // New styles are followed by new index widths, and change records after this point
                // use them.
                m_in.InitBits();
                m_fillBits = m_in.GetBits(4);
                m_lineBits = m_in.GetBits(4);
            }
            record = std::move(change);
        } else if (m_in.GetBits(1)) {
            // Edge widths are stored minus 2, so a 4-bit value of 3 means 5-bit signed deltas.
            const long n = static_cast<long>(m_in.GetBits(4)) + 2;
            int32_t dx = 0, dy = 0;
            // A general line has both deltas. Otherwise the next bit chooses a vertical line (dy
            // only) or a horizontal one (dx only).
            if (m_in.GetBits(1)) {
                dx = m_in.GetSBits(n);
                dy = m_in.GetSBits(n);
            } else if (m_in.GetBits(1)) {
                dy = m_in.GetSBits(n);
            } else {
                dx = m_in.GetSBits(n);
            }
            record = std::make_unique<kroShapeRecordEdgeStraight>(dx, dy);
        } else {
            const long n = static_cast<long>(m_in.GetBits(4)) + 2;
            // Read order is control then anchor, the same order the constructor takes.
            const int32_t cx = m_in.GetSBits(n), cy = m_in.GetSBits(n);
            const int32_t ax = m_in.GetSBits(n), ay = m_in.GetSBits(n);
            record = std::make_unique<kroShapeRecordEdgeCurved>(cx, cy, ax, ay);
        }
        // A record whose bits ran out partway is dropped instead of kept.
        if (RanOut()) break;
        shape->m_records.push_back(std::move(record));
    }
    return kRanOut;
}
