// Font and text tags: font nodes with names, flags and code tables, and text
// nodes linked to their fonts with their characters rebuilt.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KMCommon/Bazaar/TinyHTMLParser.h"
#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

std::string LanguageText(unsigned code)
{
    // Codes 0 to 5 get a name: 2 gives "2(Japanese)", while 9 stays "9".
    static const char* names[] = {"unknown", "Latin", "Japanese", "Korean",
                                  "Simplified Chinese", "Traditional Chinese"};
    std::string s = std::to_string(code);
    if (code <= 5)
        s += std::string("(") + names[code] + ")";
    return s;
}

std::string Hex(unsigned code, bool wide)
{
    char buf[16];
    // Wide codes print at least 4 hex digits and narrow codes at least 2. For example, 0x41 gives
    // "0041" or "41".
    snprintf(buf, sizeof buf, wide ? "%04x" : "%02x", code);
    return buf;
}

std::string Unicode(unsigned code)
{
    // The code becomes a single wchar_t, so each code is encoded on its own without pairing with
    // its neighbours.
    std::wstring w(1, static_cast<wchar_t>(code));
    return CUTF8::WSTR2UTF(w);
}

enum class CodeStyle { FontInfo, Font2 };

// Text of one character code in a code-table listing.
std::string CodeText(unsigned code, bool wide, int version, CodeStyle style)
{
    // Narrow codes show their low byte as one character. From version 6, wide codes are shown as
    // UTF-8.
    if (!wide)
        return std::string(1, static_cast<char>(code & 0xFF));
    if (version >= 6)
        return Unicode(code);
    char hi = static_cast<char>((code >> 8) & 0xFF), lo = static_cast<char>(code & 0xFF);
    // For the FontInfo style, a zero high byte gives an empty string and a zero low byte leaves
    // the high byte alone. 0x8140 gives the two bytes 0x81 and 0x40.
    if (style == CodeStyle::FontInfo) {
        // The two bytes as a zero-terminated string.
        if (hi == 0)
            return std::string();
        return lo == 0 ? std::string(1, hi) : std::string{hi, lo};
    }
    // For the Font2 style, codes below 256 give their low byte alone, even when that byte is zero.
    if (code < 256)
        return std::string(1, lo);
    return std::string{hi, lo};
}

std::string Entry(unsigned code, bool wide, int version, CodeStyle style)
{
    // For example, narrow code 0x41 gives "[0x41, 'A'] ".
    return "[0x" + Hex(code, wide) + ", '" + CodeText(code, wide, version, style) + "'] ";
}

std::string ColorText(uint32_t argb)
{
    char buf[32];
    // %8x pads with spaces, not zeros: 0xFF0000 gives "ARGB(  ff0000)".
    snprintf(buf, sizeof buf, "ARGB(%8x)", argb);
    return buf;
}

}  // namespace

// ------------------------------------------------------------------ fonts

void CSWFParse::ParseDefineFont(char* indent)
{
    unsigned short fontID = GetWord();
    auto* node = new CSWFTag(fontID, kTagDefineFont, static_cast<unsigned short>(m_nFontCount - 1),
                             m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    // Glyph offsets count from the start of the offset table.
    const uint32_t tableStart = m_nPos;
    unsigned first = GetWord();
    // The first offset also tells the table's size, since the table holds one word per glyph: a
    // first offset of 8 means 4 glyphs.
    unsigned glyphs = first / 2;
    // The glyph count is saved because DefineFontInfo reads that many codes for this font.
    m_fontGlyphCounts[fontID] = static_cast<int>(glyphs);
    std::vector<uint32_t> offsets;
    if (glyphs > 0)
        offsets.push_back(first);
    // Stops collecting offsets once the position passes the tag end, so a damaged table yields
    // fewer glyphs.
    for (unsigned i = 1; i < glyphs && m_nPos <= m_nTagEnd; ++i)
        offsets.push_back(GetWord());
    ParseGlyphShapes(indent, node, tableStart, offsets, m_nTagEnd);
}

void CSWFParse::ParseGlyphShapes(char* indent, CSWFTag* font, uint32_t tableStart,
                                 const std::vector<uint32_t>& offsets, uint64_t limit)
{
    CSWFTag* savedShape = m_pCurShape;
    // While glyphs are parsed, bitmap fills found in them are linked to the font node.
    m_pCurShape = font;
    for (uint32_t off : offsets) {
        // Each glyph starts at its own offset, whatever position the previous glyph ended at.
        uint64_t at = static_cast<uint64_t>(tableStart) + off;
        // An offset beyond the limit stops this glyph and all the ones after it. The position is
        // left at the end of the last glyph parsed.
        if (at > limit)
            break;
        m_nPos = static_cast<uint32_t>(at);
        InitBits();
        m_nFillBits = GetBits(4);
        m_nLineBits = GetBits(4);
        int x = 0, y = 0;
        while (!ParseShapeRecord(indent, x, y, 1)) {
        }
    }
    m_pCurShape = savedShape;
}

void CSWFParse::ParseDefineFont3(char* indent)
{
    // The save is made before the shared DefineFont2 reader runs with version 3.
    SaveTag(m_nFontCount, "font", "");
    ParseDefineFont2(indent, 3);
}

void CSWFParse::ParseDefineFont2(char* indent, unsigned char version)
{
    unsigned short fontID = GetWord();
    auto* node = new CSWFTag(fontID, version == 3 ? kTagDefineFont3 : kTagDefineFont2,
                             static_cast<unsigned short>(m_nFontCount - 1), m_nTagOffset,
                             m_nTagSize);
    m_pRootTag->AddTag(node);
    uint8_t flags = GetByte();
    uint8_t language = GetByte();
    unsigned nameLength = GetByte();
    std::string name;
    for (unsigned i = 0; i < nameLength; ++i)
        name += static_cast<char>(GetByte());
    name = GetTrueString(name);
    // Flag 0x08 selects 32-bit offsets, 0x04 selects 16-bit codes and 0x80 means layout data
    // follows.
    bool wideOffsets = flags & 0x08, wideCodes = flags & 0x04, hasLayout = flags & 0x80;

    node->AddProperty<std::string>("Font Name", name);
    std::string encoding = "None";
    // When several bits are set, the order of checks decides: 0x10 wins over 0x40, and 0x40 over
    // 0x20.
    if (flags & 0x10)
        encoding = "ANSI";
    else if (flags & 0x40)
        encoding = "ShiftJIS";
    else if (flags & 0x20)
        encoding = m_nSWFVersion < 7 ? "Unicode" : "None(SmallText)";
    node->AddProperty<std::string>("Encoding", encoding);
    node->AddProperty<const char*>("Is Italic", YesNo(flags & 0x02));
    node->AddProperty<const char*>("Is Bold", YesNo(flags & 0x01));
    node->AddProperty<const char*>("Wide Code", YesNo(wideCodes));
    node->AddProperty<const char*>("Wide Offset", YesNo(wideOffsets));
    node->AddProperty<const char*>("Has Layout", YesNo(hasLayout));
    // The language code is reported only from version 6 on.
    if (m_nSWFVersion >= 6)
        node->AddProperty<std::string>("Language Code", LanguageText(language));
    unsigned short glyphs = GetWord();
    node->AddProperty<unsigned short>("Glyphs Count", glyphs);

    const uint32_t tableStart = m_nPos;
    auto offset = [&] { return wideOffsets ? GetDWord() : GetWord(); };
    // With no glyphs, only the code table offset is read, and no code table is stored.
    if (glyphs == 0) {
        offset();
    } else {
        // Each offset takes at least two bytes: a count beyond the body is damaged.
        std::vector<uint32_t> offsets;
        for (unsigned i = 0; i < glyphs && m_nPos <= m_nTagEnd; ++i)
            offsets.push_back(offset());
        // The code table offset follows the glyph offsets and is relative to the same table start.
        uint64_t codeTable = static_cast<uint64_t>(tableStart) + offset();
        // A short offset list or a code table past the tag end ends parsing here, with no code
        // table and no layout.
        if (offsets.size() < glyphs || codeTable > m_nTagEnd)
            return;
        // Glyph records are bounded by the code table position.
        ParseGlyphShapes(indent, node, tableStart, offsets, codeTable);
        // The glyphs must end exactly at the code table; anything else is treated as damage.
        if (m_nPos != codeTable)
            return;  // damaged body: no code table, no layout
        // The bit state left by the glyph records is cleared, so the codes are read as whole bytes
        // or words.
        InitBits();
        auto table = std::make_unique<FONTCODETABLE>();
        table->fontID = fontID;
        table->wide = wideCodes;
        table->codes.reserve(glyphs);
        for (unsigned i = 0; i < glyphs; ++i)
            table->codes.push_back(wideCodes ? GetWord() : GetByte());

        // The codes in order, runs of consecutive codes as ranges.
        std::vector<unsigned short> codes(table->codes.begin(), table->codes.end());
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        std::string text;
        // Runs of consecutive codes collapse: narrow codes 65, 66, 67 and 70 give "[0x41-0x43,
        // 'A'-'C'] [0x46, 'F'] ".
        for (size_t i = 0; i < codes.size();) {
            size_t j = i;
            while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
                ++j;
            unsigned uc = codes[i], ud = codes[j];
            if (i == j) {
                text += Entry(uc, wideCodes, m_nSWFVersion, CodeStyle::Font2);
            } else {
                text += "[0x" + Hex(uc, wideCodes) + "-0x" + Hex(ud, wideCodes) + ", '" +
                        CodeText(uc, wideCodes, m_nSWFVersion, CodeStyle::Font2) + "'-'" +
                        CodeText(ud, wideCodes, m_nSWFVersion, CodeStyle::Font2) + "'] ";
            }
            i = j + 1;
        }
        node->AddProperty<std::string>("Code Table", text);
        // The map owns raw pointers. A table already stored for this font ID is deleted and
        // replaced.
        FONTCODETABLE*& slot = m_fontCodeTables[fontID];
        delete slot;
        slot = table.release();
    }
    // Layout values are read only when the glyph section did not return early.
    if (hasLayout) {
        node->AddProperty<short>("Font Ascent", static_cast<short>(GetWord()));
        node->AddProperty<short>("Font Descent", static_cast<short>(GetWord()));
        node->AddProperty<short>("Font Leading", static_cast<short>(GetWord()));
    }
}

void CSWFParse::ParseDefineFont4(char*)
{
    // The node uses the DefineFontName code with ID 0. The font ID is stored only as a property.
    auto* node = new CSWFTag(0, kTagDefineFontName, 0, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    unsigned short fontID = GetWord();
    InitBits();
    // Five bits are skipped before the three flags.
    GetBits(5);
    bool hasData = GetBits(1), italic = GetBits(1), bold = GetBits(1);
    std::string name = GetTrueString(GetString());
    node->AddProperty<unsigned short>("Font ID", fontID);
    node->AddProperty<const char*>("Has Font Data", YesNo(hasData));
    node->AddProperty<const char*>("Italic", YesNo(italic));
    node->AddProperty<const char*>("Bold", YesNo(bold));
    node->AddProperty<std::string>("Font Name", name);
}

void CSWFParse::ParseDefineFontInfo(char*, bool isInfo2)
{
    unsigned short fontID = GetWord();
    // Numbered as its font (the font counter already counts that font).
    auto* node = new CSWFTag(fontID, kTagDefineFontInfo, static_cast<unsigned short>(m_nFontCount > 0 ? m_nFontCount - 1 : 0),
                             m_nTagOffset, m_nTagSize);
    CSWFTag* font = m_pRootTag->FindTag(fontID, true);
    // A lookup that returns the root counts as not found.
    if (font == m_pRootTag)
        font = nullptr;
    // The info node is nested under its font and takes the font's number. It is also added to the
    // root.
    if (font) {
        font->AddTag(node);
        node->m_tagPair.num = font->m_tagPair.num;
    }
    m_pRootTag->AddTag(node);
    unsigned nameLength = GetByte();
    std::string name;
    for (unsigned i = 0; i < nameLength; ++i)
        name += static_cast<char>(GetByte());
    name = GetTrueString(name);
    // The name is written onto the font node, not the info node.
    if (font)
        font->AddProperty<std::string>("Font Name", name);
    uint8_t flags = GetByte();
    // Only DefineFontInfo2 has a language byte.
    unsigned language = isInfo2 ? GetByte() : 0;
    // These flag bits differ from DefineFont2: 0x01 wide, 0x02 bold, 0x04 italic, 0x08 ANSI and
    // 0x10 ShiftJIS.
    bool wide = flags & 0x01;
    auto it = m_fontGlyphCounts.find(fontID);
    // The code count comes from the matching DefineFont. An unknown font gives 0 codes and an
    // empty table.
    unsigned count = it == m_fontGlyphCounts.end() ? 0 : static_cast<unsigned>(it->second);
    auto table = std::make_unique<FONTCODETABLE>();
    table->fontID = fontID;
    table->wide = wide;
    std::string text;
    // Stops when the position reaches the tag end, so a short body gives a shorter table.
    for (unsigned i = 0; i < count && m_nPos < m_nTagEnd; ++i) {
        unsigned short code = wide ? GetWord() : GetByte();
        table->codes.push_back(code);
        text += Entry(code, wide, m_nSWFVersion, CodeStyle::FontInfo);
    }
    if (font) {
        std::string encoding = "None";
        if (flags & 0x08)
            encoding = "ANSI";
        else if (flags & 0x10)
            encoding = "ShiftJIS";
        else if (flags & 0x20)
            encoding = m_nSWFVersion < 7 ? "Unicode" : "(SmallText)";
        font->AddProperty<std::string>("Encoding", encoding);
        font->AddProperty<const char*>("Is Italic", YesNo(flags & 0x04));
        font->AddProperty<const char*>("Is Bold", YesNo(flags & 0x02));
        font->AddProperty<const char*>("Wide Code", YesNo(wide));
        if (m_nSWFVersion >= 6)
            font->AddProperty<std::string>("Language Code", LanguageText(language));
        font->AddProperty<std::string>("Code Table", text);
    }
    // The table is stored even without a font node, replacing and deleting any earlier one for
    // this ID.
    FONTCODETABLE*& slot = m_fontCodeTables[fontID];
    delete slot;
    slot = table.release();
}

void CSWFParse::ParseDefineFontName(char*)
{
    auto* node = new CSWFTag(0, kTagDefineFontName, 0, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    unsigned short fontID = GetWord();
    CSWFTag* font = m_pRootTag->FindTag(fontID, true);
    // Links to the font only when a node other than the root and itself is found. The name strings
    // are read either way.
    if (font && font != m_pRootTag && font != node) {
        node->AddUserID(fontID);
        font->AddTag(node);
    }
    std::string name = GetTrueString(GetString());
    std::string notice = GetTrueString(GetString());
    node->AddProperty<unsigned short>("Font ID", fontID);
    node->AddProperty<std::string>("Font Name", name);
    node->AddProperty<std::string>("Font Copyright", notice);
}

void CSWFParse::ParseCSMTextSettings(char*)
{
    unsigned short textID = GetWord();
    uint8_t flags = GetByte();
    // The 32 bits read are reinterpreted as a float's bit pattern, with memcpy avoiding aliasing
    // issues.
    auto asFloat = [this] {
        uint32_t bits = GetDWord();
        float v;
        memcpy(&v, &bits, sizeof v);
        return v;
    };
    float thickness = asFloat();
    float sharpness = asFloat();
    // A trailing byte is read and dropped.
    GetByte();
    auto* node = new CSWFTag(textID, kTagCSMTextSettings, static_cast<unsigned short>(m_nTextCount), m_nTagOffset,
                             m_nTagSize);
    CSWFTag* text = m_pRootTag->FindTag(textID, true);
    if (text && text != m_pRootTag) {
        text->AddTag(node);
        node->m_tagPair.num = text->m_tagPair.num;
        // flags >= 64 is true when either of the top two bits is set, and grid fit is bits 3 to 5.
        // Flags 0x48 give "true" with grid fit 1.
        text->AddProperty<const char*>("CSMTextSetting use Flash type", flags >= 64 ? "true" : "false");
        text->AddProperty<int>("CSMTextSetting grid fit", (flags >> 3) & 7);
        text->AddProperty<float>("CSMTextSetting thickness", thickness);
        text->AddProperty<float>("CSMTextSetting sharpness", sharpness);
    }
    // The node goes to the root whether or not the text was found.
    m_pRootTag->AddTag(node);
}

// ------------------------------------------------------------------ texts

void CSWFParse::ParseDefineTextBody(char* indent, unsigned short code, bool alphaColours)
{
    unsigned short id = GetWord();
    auto* node = new CSWFTag(id, code, static_cast<unsigned short>(m_nTextCount - 1), m_nTagOffset,
                             m_nTagSize);
    // ParseTextRecord reads m_curTextTag to know which node the records belong to.
    m_curTextTag = node;
    m_pRootTag->AddTag(node);
    GetRect(&node->m_tagPair.rect);
    MATRIX m;
    GetMatrix(&m);
    // These widths apply to every glyph index and advance in the records.
    int glyphBits = GetByte(), advanceBits = GetByte();
    m_curText.clear();
    // Reset to -1 so that glyphs before any font selection find no code table and add no text.
    m_curFontID = -1;
    bool first = true;
    // Records are read until the end record or the tag end. Their decoded characters pile up in
    // m_curText.
    while (m_nPos < m_nTagEnd && ParseTextRecord(indent, glyphBits, advanceBits, alphaColours, first)) {
    }
    node->AddProperty<std::string>("Text String", m_curText);
}

void CSWFParse::ParseDefineText(char* indent) { ParseDefineTextBody(indent, 11, false); }

void CSWFParse::ParseDefineText2(char* indent) { ParseDefineTextBody(indent, 33, true); }

bool CSWFParse::ParseTextRecord(char*, int glyphBits, int advanceBits, bool alphaColours,
                                bool& firstRecord)
{
    CSWFTag* text = m_curTextTag;
    uint8_t flags = GetByte();
    // A zero flags byte is the end record.
    if (flags == 0)
        return false;
    // Bit 0x08 brings a font ID here and a height after the offsets, and both parts are read under
    // the same flag.
    if (flags & 0x08) {
        unsigned short fontID = GetWord();
        m_curFontID = fontID;
        // Font 0 is never linked, though it still becomes the current font for the code table
        // lookup.
        if (fontID != 0 && text) {
            text->AddUsedID(fontID);
            CSWFTag* font = m_pRootTag->FindTag(fontID, true);
            // An unknown font gets a placeholder info node, which is counted in m_nFontCount.
            if (!font || font == m_pRootTag) {
                font = new CSWFTag(fontID, kTagDefineFontInfo, static_cast<unsigned short>(m_nFontCount++),
                                   m_nTagOffset, m_nTagSize);
                m_pRootTag->AddTag(font);
            }
            font->AddUserID(text->m_tagPair.id);
            // The font is nested once per text. "Using Font" is set only when the first record is
            // also the first to nest it.
            if (!text->FindTag(fontID, false)) {
                text->AddTag(font);
                if (firstRecord)
                    text->AddProperty<std::string>("Using Font", font->GetProperty("Font Name"));
            }
        }
    }
    if (flags & 0x04) {
        uint32_t color = GetColor(alphaColours);
        if (firstRecord && text)
            text->AddProperty<std::string>("Text Color", ColorText(color));
    }
    // The offset words are read only to stay aligned.
    if (flags & 0x01)
        GetWord();
    if (flags & 0x02)
        GetWord();
    if (flags & 0x08) {
        unsigned short height = GetWord();
        if (firstRecord && text)
            text->AddProperty<unsigned short>("Using Font Height", height);
    }
    // The glyph count is a single byte.
    unsigned count = GetByte();
    // Glyph entries are bit-packed. The reader is reset before them, and again after, so the next
    // record starts on a byte.
    InitBits();
    const FONTCODETABLE* table = nullptr;
    if (auto it = m_fontCodeTables.find(m_curFontID); it != m_fontCodeTables.end())
        table = it->second;
    for (unsigned i = 0; i < count && m_nPos <= m_nTagEnd; ++i) {
        uint32_t index = GetBits(glyphBits);
        GetSBits(advanceBits);
        // Without a table, or with an index outside it, the glyph adds no text, but its bits are
        // still consumed.
        if (!table || index >= table->codes.size())
            continue;
        unsigned code = table->codes[index];
        if (!table->wide) {
            // Narrow codes add their low byte unless it is zero: 0x41 adds 'A'.
            if (code & 0xFF)
                m_curText += static_cast<char>(code & 0xFF);
        } else if (m_nSWFVersion < 6) {
            // Before version 6, wide codes below 256 add one byte (skipping zero), and larger ones
            // add the high byte then the low. 0x82A0 adds 0x82 and 0xA0.
            if (code < 256) {
                if (code)
                    m_curText += static_cast<char>(code);
            } else {
                m_curText += static_cast<char>(code >> 8);
                m_curText += static_cast<char>(code & 0xFF);
            }
        } else {
            m_curText += Unicode(code);
        }
    }
    InitBits();
    // Only the first record's font, colour and height become properties of the text.
    firstRecord = false;
    return true;
}

void CSWFParse::ParseDefineEditText(char*)
{
    unsigned short id = GetWord();
    auto* node = new CSWFTag(id, kTagDefineEditText, static_cast<unsigned short>(m_nTextCount - 1), m_nTagOffset,
                             m_nTagSize);
    m_curTextTag = node;
    m_pRootTag->AddTag(node);
    GetRect(&node->m_tagPair.rect);
    uint16_t flags = GetWord();
    // Bit 0x0001 means a font ID follows and bit 0x8000 a font class name.
    bool hasFont = flags & 0x0001, hasFontClass = flags & 0x8000;
    unsigned short fontID = hasFont ? GetWord() : 0;
    if (hasFontClass)
        node->AddProperty<std::string>("Using Font Class", GetTrueString(GetString()));
    // Makes a two-way link between the text and a font, nesting the font under the text only once.
    auto link = [node](CSWFTag* font) {
        node->AddUsedID(font->m_tagPair.id);
        font->AddUserID(node->m_tagPair.id);
        if (!node->FindTag(font->m_tagPair.id, false))
            node->AddTag(font);
    };
    // The height is present when either bit is set, but a font is linked only for a nonzero font
    // ID.
    if (hasFont || hasFontClass) {
        unsigned short height = GetWord();
        if (hasFont && fontID != 0) {
            node->AddUsedID(fontID);
            CSWFTag* font = nullptr;
            // FindTag is tried with the three type values in turn, and the first hit is kept.
            for (unsigned char type : {10, 48, 75})
                if (!font)
                    font = m_pRootTag->FindTag(fontID, type, false);
            if (font && font != node) {
                font->AddUserID(id);
                if (!node->FindTag(fontID, false))
                    node->AddTag(font);
                node->AddProperty<std::string>(
                    "Using Font", font->GetProperty("Font Name") + "(" + font->GetName(false, false) + ")");
                node->AddProperty<unsigned short>("Using Font Height", height);
            }
        }
    }
    // The optional fields follow in this order: colour (0x0004), max length (0x0002), then the
    // layout block (0x2000).
    if (flags & 0x0004)
        node->AddProperty<std::string>("Text Color", ColorText(GetColor(true)));
    if (flags & 0x0002)
        node->AddProperty<unsigned short>("Max Length", GetWord());
    if (flags & 0x2000) {
        node->AddProperty<int>("Align", GetByte());
        node->AddProperty<unsigned short>("Left Margin", GetWord());
        node->AddProperty<unsigned short>("Right Margin", GetWord());
        node->AddProperty<unsigned short>("Indent", GetWord());
        node->AddProperty<unsigned short>("Leading", GetWord());
    }
    // The variable name is always present, whatever the flags.
    node->AddProperty<std::string>("Veriable Name", GetTrueString(GetString()));
    if (flags & 0x0080) {
        std::string initial = GetTrueString(GetString());
        node->AddProperty<std::string>("Initial Text", initial);
        // For HTML text, every FONT element with a non-empty FACE attribute is matched against
        // known fonts by name.
        if (flags & 0x0200) {
            std::wstring wide = CUTF8::UTF2WSTR(initial);
            CTinyHTMLParser html(wide.c_str());
            CTinyHTMLParser::SEG seg;
            while (html.GetSeg(seg)) {
                // Only segments of type 0 named FONT are considered.
                if (seg.type != 0 || seg.text != L"FONT")
                    continue;
                auto face = seg.attributes.find(L"FACE");
                if (face == seg.attributes.end() || face->second.empty())
                    continue;
                std::vector<CSWFTag*> rootChildren = m_pRootTag->m_childList;
                for (CSWFTag* child : rootChildren) {
                    unsigned short type = child->m_tagPair.type;
                    CSWFTag* font = nullptr;
                    // Font2, 3 and 4 nodes match on their "Font Name". Every match is linked, so
                    // several fonts sharing a name are all linked.
                    if (type == kTagDefineFont2 || type == kTagDefineFont3 || type == kTagDefineFont4) {
                        std::string fontName = child->GetProperty("Font Name");
                        if (CUTF8::UTF2WSTR(fontName) == face->second)
                            font = child;
                    } else if (type == kTagDefineFontName && !child->UserIDs().empty()) {
                        std::string fontName = child->GetProperty("Font Name");
                        if (CUTF8::UTF2WSTR(fontName) == face->second) {
                            int smallest = *child->UserIDs().begin();
                            font = m_pRootTag->FindTag(static_cast<unsigned short>(smallest), false);
                        }
                    }
                    if (font && font != m_pRootTag && font != node)
                        link(font);
                }
            }
        }
    }
    // Two flags are inverted: a set 0x0008 gives "no" for input text, and a set 0x1000 gives "no"
    // for selectable.
    node->AddProperty<const char*>("Is Input Text", YesNo(!(flags & 0x0008)));
    node->AddProperty<const char*>("Show As Password", YesNo(flags & 0x0010));
    node->AddProperty<const char*>("Multiline", YesNo(flags & 0x0020));
    node->AddProperty<const char*>("Word Wrap", YesNo(flags & 0x0040));
    node->AddProperty<const char*>("Use Outlines", YesNo(flags & 0x0100));
    node->AddProperty<const char*>("Is HTML", YesNo(flags & 0x0200));
    node->AddProperty<const char*>("Has Border", YesNo(flags & 0x0800));
    node->AddProperty<const char*>("Selectable", YesNo(!(flags & 0x1000)));
    node->AddProperty<const char*>("AutoSize", YesNo(flags & 0x4000));
    node->AddProperty<const char*>("WasStatic", YesNo(flags & 0x0400));
    node->AddProperty<const char*>("HasFontClass", YesNo(hasFontClass));
}

void CSWFParse::ParseScalingGrid(char*)
{
    unsigned short id = GetWord();
    CSWFTag* target = m_pRootTag->FindTag(id, true);
    // For an unknown ID the grid rectangle is not even read.
    if (!target || target == m_pRootTag)
        return;
    SRECT grid;
    GetRect(&grid);
    target->SetGrid(grid);
    // Widths are computed in 64 bits. For example, xmin -100 and xmax 300 show as "(-100,…) [400 x
    // …]".
    target->AddProperty<std::string>(
        "9-slice scaling grid", "(" + std::to_string(grid.xmin) + "," + std::to_string(grid.ymin) +
                                    ") [" + std::to_string(int64_t(grid.xmax) - grid.xmin) + " x " +
                                    std::to_string(int64_t(grid.ymax) - grid.ymin) + "]");
}
