/*
 * Implements text objects. The code parses SWF DefineText, DefineText2 and DefineEditText tags
 * into glyph records or edit-text settings, and streams objects in the document format, choosing
 * the older 1.61 layout by document version. It also copies and clones texts and answers queries
 * about the characters and fonts they use. Font ids are resolved in the library held by
 * kroDataKeeper, with that library's Arial as the fallback. While static text is parsed, the
 * current font, colour, pen position and height live in members that every text record reads and
 * updates. The paragraphs in m_lines belong to the editor m_edit, whose command history is cleared
 * before them.
 */
#include "VAVIza/CSWFLib/kroText.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

enum : uint16_t { kTagDefineText = 11, kTagDefineText2 = 33, kTagDefineEditText = 37 };

kroLibrary* Library()
{
    return kroDataKeeper::Instance()->GetLibrary();
}

// Returns null when no library is set, so every fallback to Arial can still leave the font null.
kroFont* ArialFont()
{
    kroLibrary* lib = Library();
    return lib ? lib->GetFont("Arial", false, false) : nullptr;
}

// Pen positions are summed in 64 bits and clamped here so that a long run of advances cannot
// overflow the int fields of a glyph record.
int32_t ClampInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

std::wstring DecodeMovieString(const std::string& bytes, bool isUnicode)
{
    return CUTF8::UTF2WSTR(MovieTextToUtf8(bytes, isUnicode ? 6 : 5));
}

}  // namespace

// --- kroDynaTextInfo ---

void kroDynaTextInfo::SetFlag(uint16_t mask, bool on)
{
    if (on)
        m_wFlags = static_cast<uint16_t>(m_wFlags | mask);
    else
        m_wFlags = static_cast<uint16_t>(m_wFlags & ~mask);
}

void kroDynaTextInfo::SetMultilineType(int type)
{
    // Maps multiline types 0–3 to flag bits: none, multiline plus word wrap, multiline, and
    // password. Only those three bits are replaced; a type outside 0–3 leaves the flags untouched.
    static constexpr uint16_t kBits[4] = {0, flagMultiline | flagWordWrap, flagMultiline, flagPassword};
    if (type < 0 || type > 3) return;
    m_wFlags = static_cast<uint16_t>((m_wFlags & ~(flagPassword | flagMultiline | flagWordWrap)) | kBits[type]);
}

int kroDynaTextInfo::GetMultilineType() const
{
    // This is the inverse of SetMultilineType. Any combination that SetMultilineType cannot
    // produce, such as password together with multiline, gives mlOther.
    switch (m_wFlags & (flagPassword | flagMultiline | flagWordWrap)) {
    case 0: return mlSingleLine;
    case flagMultiline | flagWordWrap: return mlWordWrap;
    case flagMultiline: return mlMultiline;
    case flagPassword: return mlPassword;
    default: return mlOther;
    }
}

// --- kroTextGlyphRecord ---

std::unique_ptr<kroTextGlyphRecord> kroTextGlyphRecord::Clone() const
{
    auto r = std::make_unique<kroTextGlyphRecord>();
    r->m_nReserved = m_nReserved;
    r->m_color = m_color;
    r->m_nHeight = m_nHeight;
    r->m_x = m_x;
    r->m_y = m_y;
    // The font pointer is shared, not cloned.
    r->m_pFont = m_pFont;
    r->m_nAdvance = m_nAdvance;
    r->m_nCode = m_nCode;
    return r;
}

void kroTextGlyphRecord::WriteToBinStream(oBinStream& s) const
{
    // The write order here, with reserved, x, y and advance widened to int, must match
    // ReadFromBinStream field for field.
    s << static_cast<int>(m_nReserved);
    m_color.WriteToBinStream(s);
    s << m_nHeight << static_cast<int>(m_x) << static_cast<int>(m_y);
    kroTransAdaptor::WriteGFont(s, m_pFont);
    s << static_cast<int>(m_nAdvance) << m_nCode;
}

bool kroTextGlyphRecord::ReadFromBinStream(iBinStream& s)
{
    int reserved = 0, x = 0, y = 0, advance = 0;
    s >> reserved;
    m_color.ReadFromBinStream(s);
    s >> m_nHeight >> x >> y;
    m_pFont = kroTransAdaptor::ReadGFont(s);
    s >> advance >> m_nCode;
    // On failure the colour, height, font and code may already be overwritten; only the fields
    // staged in locals are left untouched.
    if (s.Failed()) return false;
    m_nReserved = static_cast<uint32_t>(reserved);
    m_x = x;
    m_y = y;
    m_nAdvance = advance;
    // When the document version check against 2.02 gives less than 1, a code of 256 or more is
    // taken as a two-byte code-page character, high byte first, and converted to Unicode. For
    // example, 0x8140 is passed as the bytes 0x81 and 0x40.
    if (m_nCode >= 256 && kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_2_02) < 1) {
        const char bytes[2] = {static_cast<char>(m_nCode >> 8), static_cast<char>(m_nCode & 0xFF)};
        m_nCode = GetUnicodeFromANSIChar(std::string(bytes, 2));
    }
    return true;
}

// --- kroText: object ---

kroText::kroText() : m_pEmbedChars(std::make_unique<kroEmbedCharacterSet>())
{
    m_objType = kroTypeText;
    // The editor gets a back-pointer to this text, which the paragraphs created in ReadText2Info
    // reach through &m_edit.
    m_edit.m_pText = this;
}

kroText::~kroText()
{
    // The history's commands refer to the lines: they go first.
    m_edit.ClearCommands();
    ClearGlyphRecords();
    Clear();
}

void kroText::Clear() { m_lines.clear(); }

void kroText::ClearAll()
{
    ClearGlyphRecords();
    Clear();
    // ClearAll adds FreeData to what the destructor clears.
    FreeData();
}

void kroText::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    s << static_cast<int>(m_textType);
    // The dynamic settings are written only for dynamic text. The font follows only when the
    // presence flag before it is true.
    if (m_textType == gtextDynamic) {
        const kroDynaTextInfo& d = m_dynaInfo;
        s << d.m_wFlags << (d.m_font != nullptr);
        if (d.m_font) kroTransAdaptor::WriteGFont(s, d.m_font);
        s << d.m_nFontHeight;
        d.m_color.WriteToBinStream(s);
        s << d.m_nMaxLength << d.m_nAlign << d.m_nLeftMargin << d.m_nRightMargin << d.m_nIndent << d.m_nLeading;
        s << d.m_strVariableName << d.m_strInitialText;
    }
    // Everything from here on must stay in the order ReadFromBinStream_cur reads it: glyph
    // records, exclude flag, range ids, extra characters, then region and lines.
    s << static_cast<unsigned int>(m_glyphRecords.size());
    for (const auto& r : m_glyphRecords) r->WriteToBinStream(s);
    s << m_bExcludeGlyphs;
    s << static_cast<unsigned int>(m_pEmbedChars->m_rangeIds.size());
    for (uint16_t id : m_pEmbedChars->m_rangeIds) s << id;
    s << static_cast<unsigned int>(m_pEmbedChars->m_extraChars.size());
    for (uint16_t c : m_pEmbedChars->m_extraChars) s << c;
    WriteText2Info(s);
}

void kroText::WriteText2Info(oBinStream& s) const
{
    s << m_rcRegion.left << m_rcRegion.right << m_rcRegion.top << m_rcRegion.bottom;
    s << static_cast<int>(m_lines.size());
    for (const auto& line : m_lines) line->Write(s);
}

bool kroText::ReadFromBinStream(iBinStream& s)
{
    // When the version check against 1.61 is positive the full layout is read. Otherwise the 1.61
    // layout is used, which lacks the exclude flag and both character sets.
    if (kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_1_61) > 0) return ReadFromBinStream_cur(s);
    return ReadFromBinStream_1_61(s);
}

bool kroText::ReadDynamicPart(iBinStream& s)
{
    kroDynaTextInfo& d = m_dynaInfo;
    bool hasFont = false;
    s >> d.m_wFlags >> hasFont;
    d.m_font = hasFont ? kroTransAdaptor::ReadGFont(s) : nullptr;
    s >> d.m_nFontHeight;
    d.m_color.ReadFromBinStream(s);
    s >> d.m_nMaxLength >> d.m_nAlign >> d.m_nLeftMargin >> d.m_nRightMargin >> d.m_nIndent >> d.m_nLeading;
    s >> d.m_strVariableName >> d.m_strInitialText;
    return s.Good();
}

bool kroText::ReadGlyphRecords(iBinStream& s)
{
    int type = 0;
    s >> type;
    if (s.Failed()) return false;
    // Glyph records are appended to any already held; this reader does not clear them.
    m_textType = type;
    if (m_textType == gtextDynamic && !ReadDynamicPart(s)) return false;
    unsigned int count = 0;
    s >> count;
    // A record takes at least 31 bytes.
    if (!s.CheckCount(count, 31)) return false;
    for (unsigned int i = 0; i < count; ++i) {
        auto r = std::make_unique<kroTextGlyphRecord>();
        if (!r->ReadFromBinStream(s)) return false;
        m_glyphRecords.push_back(std::move(r));
    }
    return true;
}

bool kroText::ReadFromBinStream_cur(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s) || !ReadGlyphRecords(s)) return false;
    s >> m_bExcludeGlyphs;
    unsigned int count = 0;
    s >> count;
    if (!s.CheckCount(count, 2)) return false;
    for (unsigned int i = 0; i < count; ++i) {
        uint16_t id = 0;
        s >> id;
        // Range ids go into a set, so duplicates collapse, and ids already present are kept. The
        // extra-character list, by contrast, is cleared before it is refilled.
        m_pEmbedChars->m_rangeIds.insert(id);
    }
    s >> count;
    if (!s.CheckCount(count, 2)) return false;
    m_pEmbedChars->m_extraChars.clear();
    for (unsigned int i = 0; i < count; ++i) {
        uint16_t c = 0;
        s >> c;
        m_pEmbedChars->m_extraChars.push_back(c);
    }
    return s.Good() && ReadText2Info(s);
}

bool kroText::ReadFromBinStream_1_61(iBinStream& s)
{
    return kroObj::ReadFromBinStream(s) && ReadGlyphRecords(s) && ReadText2Info(s);
}

bool kroText::ReadText2Info(iBinStream& s)
{
    int count = 0;
    s >> m_rcRegion.left >> m_rcRegion.right >> m_rcRegion.top >> m_rcRegion.bottom >> count;
    // A negative line count fails, and each paragraph is taken to need at least one byte of
    // stream.
    if (s.Failed() || count < 0 || !s.CheckCount(static_cast<uint32_t>(count), 1)) return false;
    for (int i = 0; i < count; ++i) {
        auto line = std::make_unique<CParagraph>(&m_edit, 1, 0, 0, 0, 0, 0);
        if (!line->Read(s)) return false;
        m_lines.push_back(std::move(line));
    }
    return s.Good();
}

int kroText::Copy(kroObj* target) const
{
    auto* dst = dynamic_cast<kroText*>(target);
    // Returns -1 unless the target is a kroText and the base copy returns 1. Glyph records are
    // appended to the target's own. The lines and region are not copied; Clone carries them.
    if (!dst || kroObj::Copy(dst) != 1) return -1;
    dst->m_textType = m_textType;
    dst->m_dynaInfo = m_dynaInfo;
    for (const auto& r : m_glyphRecords) dst->m_glyphRecords.push_back(r->Clone());
    m_pEmbedChars->Copy(*dst->m_pEmbedChars);
    dst->m_bExcludeGlyphs = m_bExcludeGlyphs;
    dst->m_nAntiAliasType = m_nAntiAliasType;
    dst->m_fThickness = m_fThickness;
    dst->m_fSharpness = m_fSharpness;
    return 1;
}

kroObj* kroText::Clone() const
{
    // The stream is read in the layout it was written in, whatever document
    // is being read meanwhile.
    kroDocVersionScope version(kroDocVer_Current);
    oBinStream out;
    WriteToBinStream(out);
    const std::vector<uint8_t> bytes = out.ToBytes();
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    auto text = std::make_unique<kroText>();
    // Returns null when the round trip cannot be read back; otherwise the caller owns the new
    // text.
    if (!text->ReadFromBinStream(in)) return nullptr;
    return text.release();
}

// --- kroText: SWF text tags ---

bool kroText::ParseText(bool isUnicode, kroFrameClip* breakApart)
{
    // Requires tag bytes, whose header gives the tag code. Any code other than the three text tags
    // returns false.
    if (!m_pData || m_nDataLen == 0) return false;
    StartRead(0);
    const uint16_t code = GetTag();
    if (ReadFailed()) return false;
    if (code == kTagDefineText || code == kTagDefineText2) return ParseStaticText(code, breakApart);
    if (code == kTagDefineEditText) return ParseEditText(isUnicode);
    return false;
}

bool kroText::ParseStaticText(uint16_t code, kroFrameClip* breakApart)
{
    m_textType = gtextStatic;
    // The character id is read only to move past it.
    GetWord();  // character id
    GetRect(m_bounds);
    GetMatrix(m_textMatrix);
    m_nCurX = m_nCurY = 0;
    const int glyphBits = GetByte();
    const int advanceBits = GetByte();
    // Bit widths above 32 cannot be read by GetBits, so the tag is refused.
    if (ReadFailed() || glyphBits > 32 || advanceBits > 32) return false;
    // Arial is only a default: a font left by earlier parsing is kept.
    if (!m_pCurFont) m_pCurFont = ArialFont();
    // Records are parsed until one returns false: an end record, the tag end, a read failure or
    // the record cap. Reaching kMaxGlyphRecords makes the whole parse fail.
    while (ParseTextRecord(glyphBits, advanceBits, code == kTagDefineText2, breakApart)) {
    }
    return !ReadFailed() && m_glyphRecords.size() < kMaxGlyphRecords;
}

bool kroText::ParseTextRecord(int glyphBits, int advanceBits, bool withAlpha, kroFrameClip* breakApart)
{
    if (ReadPos() >= m_nTagEnd || ReadFailed() || glyphBits > 32 || advanceBits > 32) return false;
    const uint8_t flags = GetByte();
    // A flags byte of 0 is the SWF end-of-records marker.
    if (ReadFailed() || flags == 0) return false;
    // These SWF style flags select what follows: 0x08 font id, 0x04 colour, 0x01 x offset and 0x02
    // y offset. The height comes after the offsets but only with a font.
    if (flags & 0x08) {
        const uint16_t id = GetWord();
        kroLibrary* lib = Library();
        kroObj* obj = lib ? lib->FindObjByID(id) : nullptr;
        // An id that is not found, or that names no font, falls back to Arial and marks the font
        // as not from the movie.
        m_bCurFontFromMovie = obj && obj->m_objType == kroTypeFont;
        m_pCurFont = m_bCurFontFromMovie ? static_cast<kroFont*>(obj) : ArialFont();
    }
    if (flags & 0x04) GetColor(m_curColor, withAlpha);
    if (flags & 0x01) m_nCurX = static_cast<int16_t>(GetWord());
    if (flags & 0x02) m_nCurY = static_cast<int16_t>(GetWord());
    if (flags & 0x08) m_nCurHeight = GetWord();
    const uint8_t count = GetByte();
    if (ReadFailed()) return false;
    // Glyph entries are bit-packed and start on a byte boundary.
    InitBits();
    // Each glyph is placed at the running x, and the pen then moves by its advance. For example, a
    // start of 100 with advances 20 and 25 places glyphs at 100 and 120 and leaves the pen at 145.
    int64_t x = m_nCurX;
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t index = GetBits(glyphBits);
        const int32_t advance = GetSBits(advanceBits);
        if (ReadFailed() || m_glyphRecords.size() >= kMaxGlyphRecords) return false;
        uint16_t code = static_cast<uint16_t>(index);
        // The fallback font's list holds what earlier texts asked of it, not a movie's table.
        if (m_bCurFontFromMovie && index < m_pCurFont->m_glyphCodes.size()) code = m_pCurFont->m_glyphCodes[index];
        AppendChar(code, m_pCurFont, m_curColor, ClampInt32(x), m_nCurY, m_nCurHeight, 0);
        // Spaces (code 32) get no shape. Placement uses the glyph index, not the translated code.
        if (breakApart && code != 32) PlaceGlyph(breakApart, index, ClampInt32(x));
        x += advance;
    }
    m_nCurX = ClampInt32(x);
    return true;
}

void kroText::PlaceGlyph(kroFrameClip* clip, uint32_t index, int x)
{
    kroFont* font = m_pCurFont;
    if (!font || index >= font->m_swfGlyphs.size() || !font->m_swfGlyphs[index]->m_pShape) return;
    // The scale is the text height over 1020, divided by the font's glyph scale when that is
    // positive. For example, a height of 240 with glyph scale 1 gives about 0.235. The scaled
    // glyph, moved to the pen position, is then combined with the text matrix.
    const double scale = m_nCurHeight / 1020.0 / (font->m_glyphScale > 0 ? font->m_glyphScale : 1);
    const auto s = static_cast<float>(scale);
    const kroMatrix m = kroMatrix(s, s, 0, 0, x, m_nCurY) * m_textMatrix;
    kroCxform c;
    c.ab = m_curColor.alpha;
    c.rb = m_curColor.red;
    c.gb = m_curColor.green;
    c.bb = m_curColor.blue;
    // The glyph's copy in the library: the font's own shape is no library item.
    const FontShape& glyph = *font->m_swfGlyphs[index];
    clip->AddCharacter(glyph.m_libraryShape ? glyph.m_libraryShape : glyph.m_pShape.get(), m, c, 0, nullptr);
}

bool kroText::ParseEditText(bool isUnicode)
{
    m_textType = gtextDynamic;
    GetWord();  // character id
    GetRect(m_bounds);
    m_nCurX = m_nCurY = 0;
    kroDynaTextInfo& d = m_dynaInfo;
    // The flags read here decide which of the following fields are present, in DefineEditText
    // order.
    d.m_wFlags = GetWord();
    d.m_font = nullptr;
    d.m_nFontHeight = 0;
    if (d.HasFont()) {
        const uint16_t id = GetWord();
        kroLibrary* lib = Library();
        kroObj* obj = lib ? lib->FindObjByID(id) : nullptr;
        if (obj && obj->m_objType == kroTypeFont) {
            d.m_font = static_cast<kroFont*>(obj);
            // For outline fonts, every code of the movie font is added to the extra characters.
            // Existing order is kept and codes already listed are skipped.
            if (d.UseOutline()) {
                std::list<uint16_t>& extra = m_pEmbedChars->m_extraChars;
                std::set<uint16_t> listed(extra.begin(), extra.end());
                for (uint16_t c : d.m_font->m_swfCodes)
                    if (listed.insert(c).second) extra.push_back(c);
            }
        } else {
            d.m_font = ArialFont();
        }
    }
    // A font class names the font instead of an id; the height follows either.
    if (d.GetFlag(kroDynaTextInfo::flagHasFontClass)) GetString();
    if (d.HasFont() || d.GetFlag(kroDynaTextInfo::flagHasFontClass)) d.m_nFontHeight = GetWord();
    if (d.HasTextColor()) GetColor(d.m_color, true);
    // A max length of 0 stands for no limit given.
    d.m_nMaxLength = d.HasMaxLength() ? GetWord() : 0;
    if (d.HasLayout()) {
        d.m_nAlign = GetByte();
        d.m_nLeftMargin = GetWord();
        d.m_nRightMargin = GetWord();
        d.m_nIndent = GetWord();
        d.m_nLeading = GetWord();
    } else {
        d.m_nAlign = 0;
        d.m_nLeftMargin = d.m_nRightMargin = d.m_nIndent = d.m_nLeading = 0;
    }
    d.m_strVariableName = DecodeMovieString(GetString(), isUnicode);
    d.m_strInitialText.clear();
    if (d.HasText()) d.m_strInitialText = DecodeMovieString(GetString(), isUnicode);
    // Every path without a font ends with Arial, which is still null when no library is set.
    if (!d.m_font) d.m_font = ArialFont();
    return !ReadFailed();
}

void kroText::ParseCSMTextSettings(const uint8_t* data, uint32_t length)
{
    // Reads a flags byte followed by two 32-bit floats, copied bit for bit into the float fields.
    // When bits 3–5 of the flags are nonzero the anti-alias type becomes 2 if both values are
    // nonzero and 1 otherwise. When those bits are all zero the type is left unchanged.
    if (!data || length < 10) return;
    kroBitReader r;
    r.Reset(data, length, 0);
    const uint8_t flags = r.GetByte();
    const uint32_t thickness = r.GetDWord();
    const uint32_t sharpness = r.GetDWord();
    std::memcpy(&m_fThickness, &thickness, sizeof(float));
    std::memcpy(&m_fSharpness, &sharpness, sizeof(float));
    if ((flags >> 3) & 7) m_nAntiAliasType = (m_fThickness != 0 && m_fSharpness != 0) ? 2 : 1;
}

void kroText::AppendChar(uint16_t code, kroFont* font, const kroColor& color, int x, int y, int height, int advance)
{
    auto r = std::make_unique<kroTextGlyphRecord>();
    r->m_nCode = code;
    r->m_pFont = font;
    r->m_color = color;
    r->m_x = x;
    r->m_y = y;
    // The height is truncated to 16 bits.
    r->m_nHeight = static_cast<uint16_t>(height);
    r->m_nAdvance = advance;
    m_glyphRecords.push_back(std::move(r));
}

void kroText::BuildGlyphRecords()
{
    // Asks each record's font for its character's shape so that the shape is built; the result is
    // not used here.
    for (const auto& r : m_glyphRecords)
        if (r->m_pFont) r->m_pFont->GetCharShape(r->m_nCode, false);
}

// --- kroText: queries ---

void kroText::GetUsedCharacters(std::list<uint16_t>& chars) const
{
    // Characters already in the list are kept and not repeated, and new ones are appended in the
    // order first seen.
    std::set<uint16_t> seen(chars.begin(), chars.end());
    for (const auto& line : m_lines)
        for (const auto& run : line->m_TextBlockList)
            for (wchar_t c : run->m_strText) {
                // Font code tables hold 16-bit codes only.
                if (static_cast<uint32_t>(c) > 0xFFFF) continue;
                if (seen.insert(static_cast<uint16_t>(c)).second) chars.push_back(static_cast<uint16_t>(c));
            }
}

void kroText::GetUsedFonts(std::set<kroFont*>& fonts) const
{
    kroLibrary* lib = Library();
    if (!lib) return;
    for (const auto& line : m_lines)
        for (const auto& run : line->m_TextBlockList)
            fonts.insert(lib->GetFont(_MY_W2A_V2(run->m_strFontFace).c_str(), run->m_bBold == 1, run->m_bItalic == 1));
}

void kroText::GetUsedFonts(std::set<std::string>& faces) const
{
    for (const auto& line : m_lines)
        for (const auto& run : line->m_TextBlockList) faces.insert(_MY_W2A_V2(run->m_strFontFace));
}

std::string kroText::ReplaceFontFace(const std::string& face) const
{
    // The match ignores case and takes the first hit in map order; an unmatched face is returned
    // unchanged.
    for (const auto& [key, value] : m_fontFaceMap)
        if (strcasecmp(key.c_str(), face.c_str()) == 0) return value;
    return face;
}

bool kroText::UseBuildinFont() const
{
    // Static text always uses built-in fonts. Dynamic text does so only when its font is set and
    // has glyph codes.
    if (m_textType == gtextStatic) return true;
    return m_dynaInfo.m_font && !m_dynaInfo.m_font->m_glyphCodes.empty();
}
