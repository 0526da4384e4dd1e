/*
 * Writes the SWF font and text tags, DefineFont, DefineFontInfo, DefineFont2, DefineText and
 * DefineEditText, plus the kerning and text records inside them. Glyph shapes are serialized into
 * a separate stream first, each ending byte-aligned, so their offsets are known before the offset
 * table that precedes them is written. Text tags make two passes over their records: one finds the
 * widest glyph index and advance, the other writes every glyph record with those shared widths.
 * Code widths, and for DefineFont2 offset widths, are chosen from the data at write time, and each
 * tag deletes the shapes, rectangles, colours, strings and records it was given.
 */
#include "SWFBase/SWFSDK/FDTFonts.h"

#include <algorithm>

#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Name length is one byte: longer names are cut so length and bytes agree.
void WriteShortName(FSWFStream* out, const FString* name) {
    // The conditional yields a std::string temporary that the reference keeps alive, so a null
    // name simply writes length 0.
    const std::string& text = name ? name->Text() : std::string();
    const size_t n = std::min<size_t>(text.size(), 255);
    out->WriteByte(n);
    for (size_t i = 0; i < n; ++i)
        out->WriteByte(static_cast<unsigned char>(text[i]));
}

// A null rectangle is written as an all-zero one, so the field is never left out.
void WriteRectOrEmpty(FSWFStream* out, const FRect* r) {
    if (r != nullptr)
        r->WriteToSWFStream(out);
    else
        FRect(0, 0, 0, 0).WriteToSWFStream(out);
}

}  // namespace

// ---- DefineFont ----

FDTDefineFont::FDTDefineFont() : m_id(FObjCollection::Increment()) {}

FDTDefineFont::~FDTDefineFont() {
    for (FShape* g : m_glyphs)
        delete g;
}

void FDTDefineFont::AddShapeGlyph(FShape* glyph) {
    if (glyph == nullptr)
        return;
    // Each glyph takes the font's fill and line bit counts as they stand when it is added; null
    // glyphs are dropped and take no slot.
    glyph->SetFillBits(m_fillBits);
    glyph->SetLineBits(m_lineBits);
    m_glyphs.push_back(glyph);
}

void FDTDefineFont::WriteToSWFStream(FSWFStream* out) {
    const unsigned long n = m_glyphs.size();
    FSWFStream shapes;
    std::vector<unsigned long> offsets;
    for (FShape* g : m_glyphs) {
        // Offsets are measured from the start of the offset table, which is n words long: with 3
        // glyphs, the first two 10 and 12 bytes, they are 6, 16 and 28.
        offsets.push_back(2 * n + shapes.Size());
        g->WriteToSWFStream(&shapes);
        // Each glyph ends byte-aligned, so the next offset is an exact byte count.
        shapes.FlushBits();
    }
    FSWFStream body;
    body.WriteWord(m_id);
    for (unsigned long o : offsets)
        body.WriteWord(o & 0xFFFF);
    body.Append(&shapes);
    out->AppendTag(kTagDefineFont, body.Size(), &body);
}

// ---- DefineFontInfo ----

FDTDefineFontInfo::FDTDefineFontInfo(const char* name, unsigned short fontID, unsigned short encoding,
                                     unsigned short italic, unsigned short bold)
    : m_name(new FString(name)), m_encoding(encoding), m_italic(italic), m_bold(bold), m_fontId(fontID) {}

FDTDefineFontInfo::~FDTDefineFontInfo() { delete m_name; }

void FDTDefineFontInfo::AddCode(unsigned short code) { m_codes.push_back(code); }

void FDTDefineFontInfo::WriteToSWFStream(FSWFStream* out) {
    // Codes are written as words if any code is 256 or more, otherwise as bytes; {65, 300} gives
    // words for both.
    const bool wide = std::any_of(m_codes.begin(), m_codes.end(), [](unsigned short c) { return c >= 256; });
    FSWFStream body;
    body.WriteWord(m_fontId);
    WriteShortName(&body, m_name);
    // Encoding values 1, 2 and 3 each set exactly one of the next three bits; any other value
    // leaves all three clear.
    body.WriteBits(0, 2);
    body.WriteBits(m_encoding == 2 ? 1 : 0, 1);  // small text
    body.WriteBits(m_encoding == 1 ? 1 : 0, 1);  // ShiftJIS
    body.WriteBits(m_encoding == 3 ? 1 : 0, 1);  // ANSI
    body.WriteBits(m_italic ? 1 : 0, 1);
    body.WriteBits(m_bold ? 1 : 0, 1);
    body.WriteBits(wide ? 1 : 0, 1);
    // The codes are consumed as they are written, so a second write of the same tag produces an
    // empty code table.
    while (!m_codes.empty()) {
        const unsigned short c = m_codes.front();
        m_codes.pop_front();
        if (wide)
            body.WriteWord(c);
        else
            body.WriteByte(c);
    }
    out->AppendTag(kTagDefineFontInfo, body.Size(), &body);
}

// ---- DefineFont2 ----

void FKerningRec::WriteToSWFStream(FSWFStream* out) {
    // The width is set through CodesWide before writing; DefineFont2 does this for each record so
    // it matches the font's code table.
    if (m_codesWide) {
        out->WriteWord(m_code1);
        out->WriteWord(m_code2);
    } else {
        out->WriteByte(m_code1);
        out->WriteByte(m_code2);
    }
    // The signed adjustment goes out as its 16-bit two's-complement pattern.
    out->WriteWord(static_cast<unsigned short>(m_adjustment));
}

// Layout form: ascent, descent and leading are written together with the advance, bounds and
// kerning tables.
FDTDefineFont2::FDTDefineFont2(const char* name, unsigned short encoding, unsigned short italic,
                               unsigned short bold, short ascent, short descent, short leading,
                               unsigned char languageCode)
    : m_id(FObjCollection::Increment()), m_hasLayout(1), m_encoding(encoding), m_italic(italic), m_bold(bold),
      m_name(new FString(name)), m_ascent(ascent), m_descent(descent), m_leading(leading),
      m_language(languageCode) {}

// No-layout form: metrics are zeroed, none of the layout tables is written, and kerning records
// are refused.
FDTDefineFont2::FDTDefineFont2(const char* name, unsigned short encoding, unsigned short italic,
                               unsigned short bold, unsigned char languageCode)
    : m_id(FObjCollection::Increment()), m_hasLayout(0), m_encoding(encoding), m_italic(italic), m_bold(bold),
      m_name(new FString(name)), m_ascent(0), m_descent(0), m_leading(0), m_language(languageCode) {}

// Each glyph owns its shape and bounds; both are deleted here along with the name and kerning
// records.
FDTDefineFont2::~FDTDefineFont2() {
    delete m_name;
    for (Glyph& g : m_glyphs) {
        delete g.shape;
        delete g.bounds;
    }
    for (FKerningRec* k : m_kerning)
        delete k;
}

// Bounds ownership passes to the font; a null bounds is written as a zero rectangle in the layout
// table.
void FDTDefineFont2::AddShapeGlyph(FShape* shape, unsigned short code, short advance, FRect* bounds) {
    if (shape == nullptr)
        shape = new FShape;  // an empty glyph still takes its slot
    // The shape takes the font's fill and line bit counts as they stand at this call.
    shape->SetFillBits(m_fillBits);
    shape->SetLineBits(m_lineBits);
    m_glyphs.push_back({shape, code, advance, bounds});
}

void FDTDefineFont2::AddKerningRec(FKerningRec* record) {
    // Without layout the record is not kept and will never be written.
    if (m_hasLayout && record != nullptr)
        m_kerning.push_back(record);
}

unsigned long FDTDefineFont2::nIndexBits() const {
    // Sized for the largest glyph index, count − 1: 5 glyphs ask MinBits about 4, and no glyphs
    // give 0.
    return m_glyphs.empty() ? 0 : FSWFStream::MinBits(m_glyphs.size() - 1, 0);
}

void FDTDefineFont2::WriteToSWFStream(FSWFStream* out) {
    const unsigned long n = m_glyphs.size();
    // Wide codes are either forced by m_wideCodes or needed because some code is 256 or more.
    const bool wideCodes =
        m_wideCodes || std::any_of(m_glyphs.begin(), m_glyphs.end(), [](const Glyph& g) { return g.code >= 256; });

    FSWFStream shapes;
    std::vector<unsigned long> starts;
    for (Glyph& g : m_glyphs) {
        // Starts are relative to the shapes stream; the table size is added once the offset width
        // is known.
        starts.push_back(shapes.Size());
        g.shape->WriteToSWFStream(&shapes);
        shapes.FlushBits();
    }
    const unsigned long total = shapes.Size();
    // The test uses the 2-byte table size, 2n + 2: 4-byte offsets are chosen once table plus
    // shapes would reach 65536 bytes.
    const bool wideOffsets = 2 * n + 2 + total >= 0x10000;
    const unsigned long w = wideOffsets ? 4 : 2;

    FSWFStream body;
    body.WriteWord(m_id);
    // The flag order differs from DefineFontInfo: layout, ShiftJIS, small text, ANSI, wide
    // offsets, wide codes, italic, bold.
    body.WriteBits(m_hasLayout ? 1 : 0, 1);
    body.WriteBits(m_encoding == 1 ? 1 : 0, 1);  // ShiftJIS
    body.WriteBits(m_encoding == 2 ? 1 : 0, 1);  // small text
    body.WriteBits(m_encoding == 3 ? 1 : 0, 1);  // ANSI
    body.WriteBits(wideOffsets ? 1 : 0, 1);
    body.WriteBits(wideCodes ? 1 : 0, 1);
    body.WriteBits(m_italic ? 1 : 0, 1);
    body.WriteBits(m_bold ? 1 : 0, 1);
    body.WriteByte(m_language);
    WriteShortName(&body, m_name);
    body.WriteWord(n);
    auto writeOffset = [&](unsigned long v) {
        if (wideOffsets)
            body.WriteDWord(v);
        else
            body.WriteWord(v);
    };
    // Each offset skips the n entries plus the code-table offset: with n = 2, w = 2, shapes at 0
    // and 30 and 50 bytes in all, they are 6 and 36, and the code table sits at 56.
    for (unsigned long s : starts)
        writeOffset(w * n + w + s);
    writeOffset(w * n + w + total);
    body.Append(&shapes);
    // One code per glyph, in the same order as the shapes and offsets.
    for (const Glyph& g : m_glyphs) {
        if (wideCodes)
            body.WriteWord(g.code);
        else
            body.WriteByte(g.code);
    }
    if (m_hasLayout) {
        // Signed metrics and advances go out as 16-bit two's-complement patterns, one advance and
        // one rectangle per glyph in glyph order.
        body.WriteWord(static_cast<unsigned short>(m_ascent));
        body.WriteWord(static_cast<unsigned short>(m_descent));
        body.WriteWord(static_cast<unsigned short>(m_leading));
        for (const Glyph& g : m_glyphs)
            body.WriteWord(static_cast<unsigned short>(g.advance));
        for (const Glyph& g : m_glyphs)
            WriteRectOrEmpty(&body, g.bounds);
        body.WriteWord(m_kerning.size());
        for (FKerningRec* k : m_kerning) {
            // Each record's code width is forced to match the code table just written.
            k->CodesWide(wideCodes ? 1 : 0);
            k->WriteToSWFStream(&body);
        }
    }
    out->AppendTag(kTagDefineFont2, body.Size(), &body);
}

// ---- text records ----

FTextRecord::~FTextRecord() = default;

FTextChangeRecord::FTextChangeRecord(unsigned short hasFont, unsigned short hasColor, unsigned short hasXOffset,
                                     unsigned short hasYOffset, unsigned short fontID, unsigned short height,
                                     FColor* color, short xOffset, short yOffset, bool colorWithAlpha)
    : m_hasFont(hasFont), m_hasColor(hasColor), m_hasYOffset(hasYOffset), m_hasXOffset(hasXOffset),
      m_fontId(fontID), m_color(color), m_xOffset(xOffset), m_yOffset(yOffset), m_height(height),
      m_colorWithAlpha(colorWithAlpha) {}

FTextChangeRecord::~FTextChangeRecord() { delete m_color; }

void FTextChangeRecord::WriteToSWFStream(FSWFStream* out, int, int) {
    // Starts on a byte boundary; a first bit of 1 marks a style-change record, followed by three
    // reserved bits and four flags. The glyph and advance widths are not used here.
    out->FlushBits();
    out->WriteBits(1, 1);
    out->WriteBits(0, 3);
    out->WriteBits(m_hasFont ? 1 : 0, 1);
    out->WriteBits(m_hasColor ? 1 : 0, 1);
    out->WriteBits(m_hasYOffset ? 1 : 0, 1);
    out->WriteBits(m_hasXOffset ? 1 : 0, 1);
    if (m_hasFont)
        out->WriteWord(m_fontId);
    if (m_hasColor) {
        FColor fallback(0, 0, 0);
        FColor* c = m_color ? m_color : &fallback;
        // The alpha flag is set on whichever colour is written, so the stored colour object is
        // changed by the write; a null colour uses a local default.
        c->AlphaChannel(m_colorWithAlpha);
        c->WriteToSWFStream(out);
    }
    if (m_hasXOffset)
        out->WriteWord(static_cast<unsigned short>(m_xOffset));
    if (m_hasYOffset)
        out->WriteWord(static_cast<unsigned short>(m_yOffset));
    // The height comes last, after the offsets, although it shares the hasFont flag with the font
    // ID.
    if (m_hasFont)
        out->WriteWord(m_height);
}

// Advances are sized with MinBits(…, 1) and indices below with MinBits(…, 0); the widest entry
// decides, and an empty record gives 0.
unsigned long FTextGlyphRecord::MinAdvanceBits() {
    unsigned long bits = 0;
    for (const GlyphEntry& e : m_entries)
        bits = std::max(bits, FSWFStream::MinBits(e.advance, 1));
    return bits;
}

unsigned long FTextGlyphRecord::MinCodeBits() {
    unsigned long bits = 0;
    for (const GlyphEntry& e : m_entries)
        bits = std::max(bits, FSWFStream::MinBits(e.index, 0));
    return bits;
}

// Starts on a byte boundary; a first bit of 0 marks a glyph record and the count has 7 bits, so at
// most 127 entries fit. Every entry uses the widths passed in, shared across the whole tag, and
// negative widths are treated as 0.
void FTextGlyphRecord::WriteToSWFStream(FSWFStream* out, int glyphBits, int advanceBits) {
    out->FlushBits();
    out->WriteBits(0, 1);
    out->WriteBits(m_entries.size(), 7);
    for (const GlyphEntry& e : m_entries) {
        out->WriteBits(e.index, static_cast<unsigned long>(std::max(glyphBits, 0)));
        out->WriteBits(e.advance, static_cast<unsigned long>(std::max(advanceBits, 0)));
    }
}

// ---- DefineText / DefineText2 ----

FDTDefineText::FDTDefineText(FRect* bounds, FMatrix* matrix, unsigned short glyphHint)
    : FDTDefineText(bounds, matrix, glyphHint, 11) {}

// m_glyphHint stores the bit count MinBits gives for glyphHint, not the hint itself.
FDTDefineText::FDTDefineText(FRect* bounds, FMatrix* matrix, unsigned short glyphHint, unsigned short code)
    : m_id(FObjCollection::Increment()), m_code(code), m_bounds(bounds), m_matrix(matrix),
      m_glyphHint(static_cast<unsigned short>(FSWFStream::MinBits(glyphHint, 0))) {}

FDTDefineText::~FDTDefineText() {
    delete m_bounds;
    delete m_matrix;
    for (FTextRecord* r : m_records)
        delete r;
}

void FDTDefineText::AddTextRecord(FTextRecord* record) {
    if (record != nullptr)
        m_records.push_back(record);
}

void FDTDefineText::WriteToSWFStream(FSWFStream* out) {
    // The first pass finds the widest glyph index and advance over all records so every glyph
    // record uses the same widths, written once as two bytes in the header.
    unsigned long glyphBits = 0, advanceBits = 0;
    for (FTextRecord* r : m_records) {
        glyphBits = std::max(glyphBits, r->MinCodeBits());
        advanceBits = std::max(advanceBits, r->MinAdvanceBits());
    }
    FSWFStream body;
    body.WriteWord(m_id);
    WriteRectOrEmpty(&body, m_bounds);
    FMatrix::WriteOrIdentity(&body, m_matrix);
    body.WriteByte(glyphBits);
    body.WriteByte(advanceBits);
    for (FTextRecord* r : m_records)
        r->WriteToSWFStream(&body, static_cast<int>(glyphBits), static_cast<int>(advanceBits));
    // Align before the 0 end byte that closes the record list.
    body.FlushBits();
    body.WriteByte(0);
    // Written under whichever tag code the constructor was given, so one writer serves more than
    // one text tag.
    out->AppendTag(m_code, body.Size(), &body);
}

// ---- DefineEditText ----

FDTDefineEditText::FDTDefineEditText(FRect* bounds, unsigned char hasFont, unsigned char hasMaxLength,
                                     unsigned char hasTextColor, unsigned char readOnly, unsigned char password,
                                     unsigned char multiline, unsigned char wordWrap, unsigned char hasText,
                                     unsigned char useOutlines, unsigned char html, unsigned char border,
                                     unsigned char noSelect, unsigned char hasLayout, unsigned char autoSize,
                                     unsigned short fontID, unsigned short fontHeight, FColor* color,
                                     unsigned short maxLength, unsigned char align, unsigned short leftMargin,
                                     unsigned short rightMargin, unsigned short indent, unsigned short leading,
                                     FString* variableName, FString* initialText)
    : m_bounds(bounds), m_hasFont(hasFont), m_hasMaxLength(hasMaxLength), m_hasTextColor(hasTextColor),
      m_readOnly(readOnly), m_password(password), m_multiline(multiline), m_wordWrap(wordWrap), m_hasText(hasText),
      m_useOutlines(useOutlines), m_border(border), m_noSelect(noSelect), m_hasLayout(hasLayout), m_fontId(fontID),
      m_fontHeight(fontHeight), m_color(color), m_maxLength(maxLength), m_align(align), m_leftMargin(leftMargin),
      m_rightMargin(rightMargin), m_indent(indent), m_leading(leading), m_variableName(variableName),
      m_initialText(initialText), m_html(html), m_autoSize(autoSize), m_id(FObjCollection::Increment()) {}

// Shorter form: html and autoSize are passed as 0.
FDTDefineEditText::FDTDefineEditText(FRect* bounds, unsigned char hasFont, unsigned char hasMaxLength,
                                     unsigned char hasTextColor, unsigned char readOnly, unsigned char password,
                                     unsigned char multiline, unsigned char wordWrap, unsigned char hasText,
                                     unsigned char useOutlines, unsigned char border, unsigned char noSelect,
                                     unsigned char hasLayout, unsigned short fontID, unsigned short fontHeight,
                                     FColor* color, unsigned short maxLength, unsigned char align,
                                     unsigned short leftMargin, unsigned short rightMargin, unsigned short indent,
                                     unsigned short leading, FString* variableName, FString* initialText)
    : FDTDefineEditText(bounds, hasFont, hasMaxLength, hasTextColor, readOnly, password, multiline, wordWrap,
                        hasText, useOutlines, 0, border, noSelect, hasLayout, 0, fontID, fontHeight, color,
                        maxLength, align, leftMargin, rightMargin, indent, leading, variableName, initialText) {}

// All four pointers given to the constructor are owned and deleted here, the colour included even
// when hasTextColor is 0.
FDTDefineEditText::~FDTDefineEditText() {
    delete m_bounds;
    delete m_color;
    delete m_variableName;
    delete m_initialText;
}

void FDTDefineEditText::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    WriteRectOrEmpty(&body, m_bounds);
    // Sixteen flag bits in a fixed order; the two constant zeros sit between hasFont and autoSize
    // and between border and html.
    for (unsigned char flag : {m_hasText, m_wordWrap, m_multiline, m_password, m_readOnly, m_hasTextColor,
                               m_hasMaxLength, m_hasFont, static_cast<unsigned char>(0), m_autoSize, m_hasLayout,
                               m_noSelect, m_border, static_cast<unsigned char>(0), m_html, m_useOutlines})
        body.WriteBits(flag ? 1 : 0, 1);
    if (m_hasFont) {
        body.WriteWord(m_fontId);
        body.WriteWord(m_fontHeight);
    }
    // The text colour is always written with alpha; a null colour uses a local default.
    if (m_hasTextColor) {
        FColor fallback(0, 0, 0, 255);
        FColor* c = m_color ? m_color : &fallback;
        c->AlphaChannel(true);
        c->WriteToSWFStream(&body);
    }
    if (m_hasMaxLength)
        body.WriteWord(m_maxLength);
    if (m_hasLayout) {
        body.WriteByte(m_align);
        body.WriteWord(m_leftMargin);
        body.WriteWord(m_rightMargin);
        body.WriteWord(m_indent);
        body.WriteWord(m_leading);
    }
    // The variable name is always present: a null name is written as a single 0 byte.
    if (m_variableName != nullptr)
        m_variableName->WriteToSWFStream(&body, true);
    else
        body.WriteByte(0);
    // Initial text appears only when hasText is set, with the same 0-byte fallback for a null
    // string.
    if (m_hasText) {
        if (m_initialText != nullptr)
            m_initialText->WriteToSWFStream(&body, true);
        else
            body.WriteByte(0);
    }
    out->AppendTag(kTagDefineEditText, body.Size(), &body);
}
