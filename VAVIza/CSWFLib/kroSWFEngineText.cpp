// SWF generation of fonts (DefineFont2, or DefineFont with DefineFontInfo,
// holding the glyphs marked used) and texts (DefineText2, DefineEditText).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

// Out-of-range values saturate rather than wrap: 40000 becomes 32767, and -40000 becomes -32768.
short Short(long long v) { return static_cast<short>(std::clamp<long long>(v, INT16_MIN, INT16_MAX)); }

// The writer's glyph record counts its entries in 7 bits.
constexpr size_t kMaxGlyphEntries = 127;

// The glyphs a font writes: its codes in list order whose cache entry is used.
template <class F>
void ForUsedGlyphs(kroFont* font, F f)
{
    // Codes with no cache entry, codes not marked used, and codes with no shape are skipped. A
    // code listed twice is visited twice.
    for (uint16_t code : font->m_glyphCodes) {
        auto it = font->m_glyphCache.find(code);
        if (it != font->m_glyphCache.end() && it->second->m_bUsed && it->second->m_pShape) f(code, *it->second);
    }
}

// This uses the same test as ForUsedGlyphs, so a text refers only to glyphs that the font tag
// writes.
bool HasGlyph(const kroFont* font, uint16_t code)
{
    auto it = font->m_glyphCache.find(code);
    return it != font->m_glyphCache.end() && it->second->m_bUsed && it->second->m_pShape;
}

}  // namespace

// A null shape gives a glyph that is only the end record. Records that CreateShapeRecord returns
// null for are dropped.
FShape* kroSWFEngine::CreateFontShape(const kroShape* shape)
{
    auto* out = new FShape();
    if (shape)
        for (const auto& r : shape->m_records)
            if (FShapeRec* rec = CreateShapeRecord(r.get(), true, false)) out->AddShapeRec(rec);
    out->AddShapeRec(new FShapeRecEnd());
    return out;
}

unsigned short kroSWFEngine::CreateSWFFont2(FObjCollection* col, kroFont* font)
{
    if (!col || !font) return 0;
    short ascent = 0, descent = 0;
    // Without a face or a size, ascent and descent stay 0 and leading comes out as -kUnitsPerEm.
    if (font->Face() && font->Face()->size) {
        const FT_Size_Metrics& m = font->Face()->size->metrics;
        // For example, an ascender of 1000 gives trunc(312.5) = 312, and a descender of -300 gives
        // a descent of 93.
        ascent = Short(static_cast<long long>(std::trunc(m.ascender * 0.3125)));
        // FreeType counts the descender downwards (negative); the record
        // keeps its size.
        descent = Short(-static_cast<long long>(std::trunc(m.descender * 0.3125)));
    }
    // The sum is taken in 64 bits and then clamped, so two large metrics cannot overflow a short.
    const short leading = Short(static_cast<long long>(ascent) + descent - kroFont::kUnitsPerEm);
    auto tag = std::make_unique<FDTDefineFont2>(font->m_fontName.c_str(), 0, font->m_bItalic, font->m_bBold, ascent,
                                                descent, leading, font->GetLangCode());
    // Players of version 6 on expect 16-bit codes; older ones read them too.
    tag->SetWideCodes();
    // Sorted once, each code once: a text's glyph index is the code's place
    // among the used codes (kroFont::FindCodeIndex).
    std::sort(font->m_glyphCodes.begin(), font->m_glyphCodes.end());
    // The sort and the removal of duplicates stay in the font's list after this call. Codes not
    // marked used remain in the list but are not written.
    font->m_glyphCodes.erase(std::unique(font->m_glyphCodes.begin(), font->m_glyphCodes.end()),
                             font->m_glyphCodes.end());
    ForUsedGlyphs(font, [&](uint16_t code, const FontShape& glyph) {
        // The tag takes ownership of the glyph shape and of its all-zero bounds. The advance is
        // clamped to a short.
        tag->AddShapeGlyph(CreateFontShape(glyph.m_pShape.get()), code, Short(font->GetAdvance(code, 0)),
                           new FRect(0, 0, 0, 0));
    });
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}

unsigned short kroSWFEngine::CreateSWFFont(FObjCollection* col, kroFont* font)
{
    if (!col || !font) return 0;
    auto shapes = std::make_unique<FDTDefineFont>();
    // The info tag points at the shapes tag's id, so the two describe one font.
    auto info = std::make_unique<FDTDefineFontInfo>(font->m_fontName.c_str(), shapes->ID(), 1, font->m_bItalic,
                                                    font->m_bBold);
    ForUsedGlyphs(font, [&](uint16_t code, const FontShape& glyph) {
        shapes->AddShapeGlyph(CreateFontShape(glyph.m_pShape.get()));
        // The info's codes are in the legacy code page: two bytes, high first.
        uint16_t legacy = code;
        // Codes up to 255 pass unchanged. A two-byte conversion is packed high byte first, so
        // bytes 0x12 and 0x34 give 0x1234. Any other conversion length keeps the Unicode code.
        if (code > 255) {
            const std::string bytes = GetANSICharFromUnicode(code);
            if (bytes.size() == 2)
                legacy = static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
            else if (bytes.size() == 1)
                legacy = static_cast<uint8_t>(bytes[0]);
        }
        info->AddCode(legacy);
    });
    const unsigned short id = shapes->ID();
    // The shapes tag goes in before the info tag that names its id. Unlike CreateSWFFont2, this
    // call sets the font's m_id itself.
    col->AddFObj(shapes.release());
    col->AddFObj(info.release());
    font->m_id = id;
    return id;
}

unsigned short kroSWFEngine::CreateText(FObjCollection* col, kroText* text)
{
    if (!text) return 0;
    // Any type other than static goes to CreateDynamicText, which rejects every type except
    // dynamic.
    return text->m_textType == gtextStatic ? CreateStaticText(col, text) : CreateDynamicText(col, text);
}

// The font's character id, generating the font first when it has none; 0
// when it cannot be generated.
static unsigned short FontId(kroSWFEngine& engine, FObjCollection* col, kroFont* font)
{
    // A font with a nonzero m_id is reused, so it is written once. If generation fails, m_id stays
    // 0 and the next call tries again. The export tag is added only on first generation.
    if (!font) return 0;
    if (font->m_id == 0) {
        font->m_id = engine.CreateSWFFont2(col, font);
        // A whole movie keeps the font's export, which scripts name it by.
        if (font->m_id && engine.m_bWholeMovie && font->m_linkType == 1 && !font->m_linkName.empty())
            col->AddFObj(new FDTDefineExportAssets(font->m_id, font->m_linkName));
    }
    return font->m_id;
}

unsigned short kroSWFEngine::CreateStaticText(FObjCollection* col, kroText* text)
{
    if (!col || !text || text->m_textType != gtextStatic) return 0;
    // The matrix is the identity; placement comes from the records' x and y.
    auto tag = std::make_unique<FDTDefineText2>(CreateRect(text->m_bounds), new FMatrix(), 0);
    unsigned short fontId = 0, height = 0;
    // The first glyph always opens a record, because a font id from FontId is never 0.
    kroColor color(0, 0, 0, 0);
    int32_t nextX = 0, y = 0;
    std::unique_ptr<FTextGlyphRecord> open;
    size_t entries = 0;
    for (const auto& r : text->m_glyphRecords) {
        // Returning here drops the text tag, but fonts generated for earlier records stay in the
        // collection.
        if (!r || !r->m_pFont) return 0;
        const unsigned short id = FontId(*this, col, r->m_pFont);
        if (!id) return 0;
        // A character the font has no outline for is left out; the next
        // record's x keeps the others in place.
        if (!HasGlyph(r->m_pFont, r->m_nCode)) continue;
        const bool fontChanged = id != fontId || r->m_nHeight != height;
        const bool colorChanged = !(r->m_color == color);
        const bool xChanged = r->m_x != nextX;
        const bool yChanged = r->m_y != y;
        // A record also closes at 127 entries. For example, 300 glyphs in one run give records of
        // 127, 127 and 46.
        if (fontChanged || colorChanged || xChanged || yChanged || entries == kMaxGlyphEntries) {
            if (open) tag->AddTextRecord(open.release());
            tag->AddTextRecord(new FTextChangeRecord(fontChanged, colorChanged, xChanged, yChanged, id, r->m_nHeight,
                                                     CreateColor(r->m_color, true), Short(r->m_x), Short(r->m_y),
                                                     true));
            open = std::make_unique<FTextGlyphRecord>();
            entries = 0;
        }
        // The glyph index is the code's place among the font's used codes, which matches the order
        // of CreateSWFFont2 once the codes are sorted. The advance is cast to 16 bits.
        open->AddGlyphEntry(r->m_pFont->FindCodeIndex(r->m_nCode), static_cast<unsigned short>(r->m_nAdvance));
        ++entries;
        fontId = id;
        height = r->m_nHeight;
        color = r->m_color;
        y = r->m_y;
        // For example, x 10 with advance 100 gives 110, so a glyph placed at 110 needs no x
        // change.
        nextX = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(r->m_x) + r->m_nAdvance, INT32_MIN,
                                                         INT32_MAX));
    }
    // The last open record is added here. A text with no writable glyphs gives a tag with no
    // records.
    if (open) tag->AddTextRecord(open.release());
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}

unsigned short kroSWFEngine::CreateDynamicText(FObjCollection* col, kroText* text)
{
    if (!col || !text || text->m_textType != gtextDynamic) return 0;
    const kroDynaTextInfo& d = text->m_dynaInfo;
    unsigned short fontId = 0;
    // A font flag with a null font fails before anything is written. The std::set writes each font
    // once, in pointer order, and any font that fails returns 0 before the text tag is made.
    if (d.HasFont()) {
        if (!d.m_font) return 0;
        std::set<kroFont*> fonts;
        text->GetUsedFonts(fonts);
        fonts.insert(d.m_font);
        for (kroFont* font : fonts)
            if (!FontId(*this, col, font)) return 0;
        fontId = d.m_font->m_id;
    }
    kroRect bounds = text->m_bounds;
    // The bottom is moved down 100 twips, saturating at INT32_MAX. For example, 400 becomes 500.
    bounds.bottom = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(bounds.bottom) + 100, INT32_MAX));
    // The no-select flag is set only for a read-only field that cannot be selected.
    const bool noSelect = d.IsReadOnly() && !d.CanSelect();
    auto tag = std::make_unique<FDTDefineEditText>(
        CreateRect(bounds), d.HasFont(), d.HasMaxLength(), d.HasTextColor(), d.IsReadOnly(), d.IsPassword(),
        d.IsMultiline(), d.HasWordWarp(), d.HasText(), d.UseOutline(), d.IsHTML(), d.HasBorder(), noSelect,
        d.HasLayout(), d.IsAutoSize(), fontId, d.m_nFontHeight, CreateColor(d.m_color, true), d.m_nMaxLength,
        d.m_nAlign, d.m_nLeftMargin, d.m_nRightMargin, d.m_nIndent, d.m_nLeading,
        new FString(CUTF8::WSTR2UTF(d.m_strVariableName).c_str()), new FString(CUTF8::WSTR2UTF(d.m_strInitialText).c_str()));
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}
