// Text tests: SWF text tags built by hand, and fonts with known code lists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFont_test.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace kro_test {

using swftest::BitWriter;

// One glyph entry of a text record: index and advance.
using GlyphEntry = std::pair<uint32_t, int32_t>;

// A text record with the fields that are given (flags follow from them).
struct TextRecord {
    // A negative fontId means no font: the 0x08 flag, the font id and the height are all left out
    // of the record.
    int fontId = -1;  // with height
    uint16_t height = 0;
    bool hasColor = false;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    // INT32_MIN marks x, and y below it, as absent, which clears its flag bit and drops its 16-bit
    // field.
    int x = INT32_MIN;
    int y = INT32_MIN;
    std::vector<GlyphEntry> glyphs;
};

// Each record is encoded as a flag byte (0x80 always, plus 0x08 for font, 0x04 for colour, 0x02
// for y and 0x01 for x). The present fields follow in the order font id, colour, x, y, height,
// then a one-byte glyph count and the packed glyph entries. For example, a record with fontId 1, x
// 20 and no colour or y gets flags 0x80|0x08|0x01 = 0x89.
inline swftest::Bytes EncodeRecords(const std::vector<TextRecord>& records, int glyphBits, int advanceBits, bool alpha,
                           bool endRecord = true)
{
    swftest::Bytes out;
    for (const TextRecord& rec : records) {
        uint8_t flags = 0x80;
        if (rec.fontId >= 0) flags |= 0x08;
        if (rec.hasColor) flags |= 0x04;
        if (rec.y != INT32_MIN) flags |= 0x02;
        if (rec.x != INT32_MIN) flags |= 0x01;
        swftest::U8(out, flags);
        if (rec.fontId >= 0) swftest::U16(out, static_cast<uint32_t>(rec.fontId));
        if (rec.hasColor) {
            for (uint8_t c : {rec.r, rec.g, rec.b}) swftest::U8(out, c);
            // The alpha byte is written only when the caller asks for it, so the same records
            // serve both tag kinds.
            if (alpha) swftest::U8(out, rec.a);
        }
        if (rec.x != INT32_MIN) swftest::U16(out, static_cast<uint32_t>(rec.x));
        if (rec.y != INT32_MIN) swftest::U16(out, static_cast<uint32_t>(rec.y));
        if (rec.fontId >= 0) swftest::U16(out, rec.height);
        swftest::U8(out, static_cast<uint32_t>(rec.glyphs.size()));
        // A fresh BitWriter for each record keeps that record's glyph bits apart from the next
        // record's flag byte.
        BitWriter w;
        for (const GlyphEntry& e : rec.glyphs) {
            w.Bits(e.first, glyphBits);
            w.Bits(static_cast<uint32_t>(e.second), advanceBits);
        }
        swftest::Append(out, w.Finish());
    }
    // The zero byte ends the record list; passing endRecord false builds a list with no
    // terminator.
    if (endRecord) swftest::U8(out, 0);
    return out;
}

// A DefineText (11) or DefineText2 (33) record, header included.
inline swftest::Bytes StaticTextTag(int code, const std::vector<TextRecord>& records, int glyphBits = 8, int advanceBits = 16,
                           const swftest::Bytes& matrix = swftest::Matrix())
{
    swftest::Bytes body;
    // Character id 7 and bounds of 0 to 2000 by 0 to 400 are fixed; the matrix and the two bit
    // widths that the records are packed with follow them.
    swftest::U16(body, 7);
    swftest::Append(body, swftest::Rect(0, 2000, 0, 400));
    swftest::Append(body, matrix);
    swftest::U8(body, static_cast<uint32_t>(glyphBits));
    swftest::U8(body, static_cast<uint32_t>(advanceBits));
    // Code 33 (DefineText2) is the only case whose record colours carry an alpha byte.
    swftest::Append(body, EncodeRecords(records, glyphBits, advanceBits, code == 33));
    return swftest::Tag(code, body);
}

// The fields of a DefineEditText; present fields set their flags.
struct EditText {
    // These are OR-ed with the flags that the present fields imply, so a test can set a flag that
    // has no matching field.
    uint16_t flags = 0;  // flags beyond those the fields imply
    int fontId = -1;
    uint16_t height = 0;
    bool hasColor = false;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    // A value of -1 leaves out the max-length flag and field; 0 and above are written.
    int maxLength = -1;
    bool hasLayout = false;
    uint8_t align = 0;
    uint16_t left = 0, right = 0, indent = 0, leading = 0;
    std::string variable;
    bool hasText = false;
    std::string text;
};

// Builds a DefineEditText body without the tag header: character id 9, the bounds, the flag word,
// then the present optional fields in flag order. The variable name is always written, and the
// text only when hasText is set.
inline swftest::Bytes EditTextBody(const EditText& e)
{
    uint16_t flags = e.flags;
    if (e.fontId >= 0) flags |= kroDynaTextInfo::flagHasFont;
    if (e.hasColor) flags |= kroDynaTextInfo::flagHasTextColor;
    if (e.maxLength >= 0) flags |= kroDynaTextInfo::flagHasMaxLength;
    if (e.hasLayout) flags |= kroDynaTextInfo::flagHasLayout;
    if (e.hasText) flags |= kroDynaTextInfo::flagHasText;
    swftest::Bytes body;
    swftest::U16(body, 9);
    swftest::Append(body, swftest::Rect(-40, 2040, -40, 440));
    swftest::U16(body, flags);
    if (e.fontId >= 0) swftest::U16(body, static_cast<uint32_t>(e.fontId));
    if (e.fontId >= 0) swftest::U16(body, e.height);
    if (e.hasColor)
        for (uint8_t c : {e.r, e.g, e.b, e.a}) swftest::U8(body, c);
    if (e.maxLength >= 0) swftest::U16(body, static_cast<uint32_t>(e.maxLength));
    if (e.hasLayout) {
        swftest::U8(body, e.align);
        for (uint16_t v : {e.left, e.right, e.indent, e.leading}) swftest::U16(body, v);
    }
    swftest::Str(body, e.variable);
    if (e.hasText) swftest::Str(body, e.text);
    return body;
}

inline swftest::Bytes EditTextTag(const EditText& e) { return swftest::Tag(37, EditTextBody(e)); }

// A text reading `tag` as its raw data.
inline std::unique_ptr<kroText> TextOf(const swftest::Bytes& tag)
{
    auto text = std::make_unique<kroText>();
    text->SetData(tag.data(), static_cast<uint32_t>(tag.size()));
    return text;
}

// A library font with id and code list (glyph index -> code); the library owns it.
inline kroFont* AddFont(kroLibrary& lib, uint16_t id, const char* name, std::initializer_list<uint16_t> codes)
{
    auto* font = new kroFont(name, false, false);
    font->m_id = id;
    font->m_glyphCodes.assign(codes.begin(), codes.end());
    lib.AddObj(font, false);
    return font;
}

}  // namespace kro_test
