// Font and text writers: DefineFont, DefineFontInfo, DefineFont2, DefineText,
// DefineText2 and DefineEditText, with their glyph, kerning and text records.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "SWFBase/SWFSDK/FObj.h"

class FColor;
class FMatrix;
class FRect;
class FShape;
class FString;
class FSWFStream;

// Collects glyph shapes in the order added, so a glyph's index is its position in that order. The
// tests expect two glyphs written as a table of 16-bit offsets (4 and 6) followed by the glyph
// shapes.
class FDTDefineFont : public FDT {
public:
    FDTDefineFont();
    ~FDTDefineFont() override;
    void AddShapeGlyph(FShape* glyph);
    // m_id is fixed when the tag is built. After FObjCollection::ResetCharacterID the first tag
    // built in the tests gets 1, written as 01 00 after the tag header.
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    std::list<FShape*> m_glyphs;
    // Fill and line index bit widths written at the head of every glyph shape. With 1 and 0, an
    // empty glyph comes out as the bytes 10 00 in the tests.
    unsigned long m_fillBits = 1, m_lineBits = 0;
};

// Attaches a name, encoding flags and a code list to the font whose ID is passed. For name "Ab",
// ShiftJIS and italic, the tests expect the name length 02, the name bytes, the flag byte 0x14,
// then one byte per code.
class FDTDefineFontInfo : public FDT {
public:
    // encoding: 1 ShiftJIS, 2 small text, 3 ANSI, anything else none.
    FDTDefineFontInfo(const char* name, unsigned short fontID, unsigned short encoding, unsigned short italic,
                      unsigned short bold);
    ~FDTDefineFontInfo() override;
    // Codes are written in the order added, after the flag byte.
    void AddCode(unsigned short code);
    // Written once: writing empties the code list.
    void WriteToSWFStream(FSWFStream* out) override;

private:
    FString* m_name;
    unsigned short m_encoding, m_italic, m_bold;
    std::list<unsigned short> m_codes;
    unsigned short m_fontId;
};

// One kerning pair: two character codes and a signed adjustment. The tests expect 'A', 'V', -20 in
// 16-bit form as 41 00 56 00 ec ff, with codes and adjustment little-endian.
class FKerningRec {
public:
    FKerningRec(unsigned short code1, unsigned short code2, short adjustment)
        : m_code1(code1), m_code2(code2), m_adjustment(adjustment) {}
    virtual ~FKerningRec() = default;
    // Any nonzero argument selects 16-bit codes.
    void CodesWide(unsigned short wide) { m_codesWide = wide ? 1 : 0; }
    virtual void WriteToSWFStream(FSWFStream* out);

private:
    // Starts narrow; the font that writes the record sets the width. In the tests a font with
    // glyph code 300 writes its pair with 16-bit codes.
    unsigned short m_codesWide = 0;
    unsigned short m_code1, m_code2;
    short m_adjustment;
};

// Font with per-glyph codes, advances and bounds. The constructor used decides layout: the one
// taking ascent, descent and leading gives a font with layout, and a font built with the other
// refuses kerning records.
class FDTDefineFont2 : public FDT {
public:
    // Per-glyph data kept in m_glyphs. For a font with layout, the tests show advance 500 written
    // as f4 01 and an empty FRect as 08 00.
    struct Glyph {
        FShape* shape;
        unsigned short code;
        short advance;
        FRect* bounds;
    };

    FDTDefineFont2(const char* name, unsigned short encoding, unsigned short italic, unsigned short bold,
                   short ascent, short descent, short leading, unsigned char languageCode);
    FDTDefineFont2(const char* name, unsigned short encoding, unsigned short italic, unsigned short bold,
                   unsigned char languageCode);
    ~FDTDefineFont2() override;
    // Glyphs keep the order added, and the codes decide the code width. Codes 65 and 65 are
    // written one byte each. If one code needs 16 bits (256 in the tests), the flag 0x04 is set
    // and both codes take two bytes: 41 00 00 01.
    void AddShapeGlyph(FShape* shape, unsigned short code, short advance, FRect* bounds);
    // Takes the record only when the font has layout.
    void AddKerningRec(FKerningRec* record);
    // Returns 0 with no glyphs and 1 with two glyphs, as the tests expect.
    unsigned long nIndexBits() const;
    size_t KerningCount() const { return m_kerning.size(); }
    // Codes as 16-bit values even when all are below 256 (what movies from
    // version 6 on expect).
    void SetWideCodes() { m_wideCodes = true; }
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    bool m_wideCodes = false;
    // Nonzero only for fonts built with ascent, descent and leading.
    uint32_t m_hasLayout;
    unsigned short m_encoding;
    uint32_t m_italic, m_bold;
    FString* m_name;
    short m_ascent, m_descent, m_leading;
    std::vector<Glyph> m_glyphs;
    std::list<FKerningRec*> m_kerning;
    unsigned long m_fillBits = 1, m_lineBits = 0;
    // Written as one byte after the flags; it is 0 in the tests.
    unsigned char m_language;
};

// Text records report the bit widths their data needs. The text tag writes GlyphBits and
// AdvanceBits after the matrix and hands widths back to each record through WriteToSWFStream, so
// the records are packed with the widths given there.
class FTextRecord {
public:
    virtual unsigned long MinAdvanceBits() = 0;
    virtual unsigned long MinCodeBits() = 0;
    virtual ~FTextRecord();
    virtual void WriteToSWFStream(FSWFStream* out, int glyphBits, int advanceBits) = 0;
};

// Style change: font, colour and offsets, each written only when its flag is set. The tests expect
// the font and colour flags as 8c, followed by the font ID, the colour bytes and height f0 00
// (240). The X and Y flags come out as 83, followed by 14 00 and ec ff (20 and -20).
class FTextChangeRecord : public FTextRecord {
public:
    FTextChangeRecord(unsigned short hasFont, unsigned short hasColor, unsigned short hasXOffset,
                      unsigned short hasYOffset, unsigned short fontID, unsigned short height, FColor* color,
                      short xOffset, short yOffset, bool colorWithAlpha);
    ~FTextChangeRecord() override;
    // Change records add no glyph data, so they report 0 for both widths.
    unsigned long MinAdvanceBits() override { return 0; }
    unsigned long MinCodeBits() override { return 0; }
    void WriteToSWFStream(FSWFStream* out, int glyphBits, int advanceBits) override;

private:
    unsigned short m_hasFont, m_hasColor, m_hasYOffset, m_hasXOffset;
    unsigned short m_fontId;
    FColor* m_color;
    short m_xOffset, m_yOffset;
    unsigned short m_height;
    // When true, the colour takes four bytes: 01 02 03 04 for FColor(1, 2, 3, 4).
    bool m_colorWithAlpha;
};

// A run of glyph index and advance pairs, written as a count byte and then the pairs bit-packed
// with the widths passed in. Entries (0, 960) and (1, 960) with widths 1 and 11 give 0 01111000000
// 1 01111000000, the 24 bits 3c 0b c0.
class FTextGlyphRecord : public FTextRecord {
public:
    struct GlyphEntry {
        unsigned short index;
        unsigned short advance;
    };
    FTextGlyphRecord() = default;
    void AddGlyphEntry(unsigned short index, unsigned short advance) { m_entries.push_back({index, advance}); }
    // 960 needs ten bits plus a sign bit, so the run in the tests reports 11.
    unsigned long MinAdvanceBits() override;
    // Indices 0 and 1 fit in one bit, so the tests expect 1.
    unsigned long MinCodeBits() override;
    void WriteToSWFStream(FSWFStream* out, int glyphBits, int advanceBits) override;

private:
    std::vector<GlyphEntry> m_entries;
};

// Static text: bounds, matrix, the records, then a closing 00 byte. With only style records the
// tests expect GlyphBits and AdvanceBits of 00 00. A null matrix writes the single byte 00, the
// same as a default FMatrix.
class FDTDefineText : public FDT {
public:
    FDTDefineText(FRect* bounds, FMatrix* matrix, unsigned short glyphHint);
    ~FDTDefineText() override;
    void AddTextRecord(FTextRecord* record);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    // Lets a subclass choose the tag code. The public constructor writes tag code 11 (header cd
    // 02, for a 13-byte body), and FDTDefineText2 writes 33 (header 55 08, for 21 bytes).
    FDTDefineText(FRect* bounds, FMatrix* matrix, unsigned short glyphHint, unsigned short code);

    unsigned short m_id;
    unsigned short m_code;
    FRect* m_bounds;
    FMatrix* m_matrix;
    std::list<FTextRecord*> m_records;
    unsigned short m_glyphHint;
};

// Same layout under tag code 33; in the tests its style records carry four colour bytes.
class FDTDefineText2 : public FDTDefineText {
public:
    FDTDefineText2(FRect* bounds, FMatrix* matrix, unsigned short glyphHint)
        : FDTDefineText(bounds, matrix, glyphHint, 33) {}
};

// Editable text field in which each has- flag guards its field. The tests expect flag bytes 05 02,
// then font ID and height, then four colour bytes, then the variable name ending in 00. Initial
// text passed with hasText 0 is not written.
class FDTDefineEditText : public FDT {
public:
    FDTDefineEditText(FRect* bounds, unsigned char hasFont, unsigned char hasMaxLength, unsigned char hasTextColor,
                      unsigned char readOnly, unsigned char password, unsigned char multiline,
                      unsigned char wordWrap, unsigned char hasText, unsigned char useOutlines, unsigned char html,
                      unsigned char border, unsigned char noSelect, unsigned char hasLayout,
                      unsigned char autoSize, unsigned short fontID, unsigned short fontHeight, FColor* color,
                      unsigned short maxLength, unsigned char align, unsigned short leftMargin,
                      unsigned short rightMargin, unsigned short indent, unsigned short leading,
                      FString* variableName, FString* initialText);
    // Takes neither html nor autoSize.
    FDTDefineEditText(FRect* bounds, unsigned char hasFont, unsigned char hasMaxLength, unsigned char hasTextColor,
                      unsigned char readOnly, unsigned char password, unsigned char multiline,
                      unsigned char wordWrap, unsigned char hasText, unsigned char useOutlines,
                      unsigned char border, unsigned char noSelect, unsigned char hasLayout, unsigned short fontID,
                      unsigned short fontHeight, FColor* color, unsigned short maxLength, unsigned char align,
                      unsigned short leftMargin, unsigned short rightMargin, unsigned short indent,
                      unsigned short leading, FString* variableName, FString* initialText);
    ~FDTDefineEditText() override;
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    FRect* m_bounds;
    unsigned char m_hasFont, m_hasMaxLength, m_hasTextColor, m_readOnly, m_password, m_multiline, m_wordWrap,
        m_hasText, m_useOutlines, m_border, m_noSelect, m_hasLayout;
    unsigned short m_fontId, m_fontHeight;
    FColor* m_color;
    unsigned short m_maxLength;
    unsigned char m_align;
    unsigned short m_leftMargin, m_rightMargin, m_indent, m_leading;
    FString* m_variableName;
    FString* m_initialText;
    unsigned char m_html, m_autoSize;
    unsigned short m_id;
};
