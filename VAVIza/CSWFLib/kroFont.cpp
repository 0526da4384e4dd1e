/*
 * Builds glyph outlines, advances and kerning for a named font from a system face through
 * FreeType, and reads the font tags of a movie. InitWithFreeType2 resolves a face path, and Face
 * opens it lazily through SharedFace, which shares one FreeType face among fonts of the same path
 * and synthetic slant. GetCharShape turns a glyph outline into shape records through the
 * kroFontOutline callbacks, which track the pen in the font, and caches the result by code.
 * ParseFont and ParseFontInfo walk the tag bodies, handing glyph byte ranges to AddSwfGlyph and
 * code tables to AddSwfCode, which rebuilds each code's outline from the system face. FreeType
 * calls here run under the conversion lock.
 */
#include "VAVIza/CSWFLib/kroFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>

#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/CodePage.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

constexpr const char* kDefaultName = "Arial";
// 51 pixels per em: one em is 3264 units of 26.6, 1020 output units.
constexpr FT_UInt kPixelsPerEm = 51;
// A value of 3264 in 26.6 times 0.3125 gives 1020, one em in output units.
constexpr double kOutlineScale = 0.3125;         // 26.6 -> output units
// 65536 × 0.0003051758 is 20, so a one-pixel advance in 16.16 gives 20 output units and 51 pixels
// give 1020, matching the outline scale.
constexpr double kAdvanceScale = 0.0003051758;  // 16.16 -> output units
// 64 is one pixel in 26.6.
constexpr FT_Pos kEmboldenStrength = 64;

enum : uint16_t { kTagDefineFont = 10, kTagDefineFontInfo = 13, kTagDefineFont2 = 48, kTagDefineFontInfo2 = 62, kTagDefineFont3 = 75 };

// The process's FreeType library; every use holds the conversion lock.
struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary()
    {
        // If initialization fails, lib stays null and every face request after that returns null.
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (lib) FT_Done_FreeType(lib);
    }
};

FT_Library FtLibrary()
{
    // Created on first use and kept until program exit.
    static FreeTypeLibrary library;
    return library.lib;
}

// Truncates toward zero: 64 (one pixel) gives 20, and −3 gives 0.
int32_t Out(FT_Pos c) { return kroFont::ToOutputUnits(c); }

// The faces open now, by file and synthetic slant: fonts of one face name and
// style share one (a movie may hold thousands of fonts of one name).
std::shared_ptr<FT_FaceRec_> SharedFace(const std::string& path, bool slanted)
{
    // Holds weak pointers only, so a face closes when the last font using it lets go. An expired
    // entry is erased and the face is opened again.
    static std::map<std::pair<std::string, bool>, std::weak_ptr<FT_FaceRec_>> open;
    kroConversionGuard lock;
    const auto key = std::make_pair(path, slanted);
    if (auto it = open.find(key); it != open.end()) {
        if (std::shared_ptr<FT_FaceRec_> face = it->second.lock()) return face;
        open.erase(it);
    }
    FT_Library lib = FtLibrary();
    // A failed open is not stored, so a later call with the same key tries again.
    if (!lib || path.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
    // A face without glyphs or without a character map can answer nothing.
    if (face->num_glyphs < 1 || face->num_charmaps < 1 || FT_Set_Pixel_Sizes(face, kPixelsPerEm, kPixelsPerEm) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    if (slanted) {
        // In 16.16, xx and yy are 1.0 and xy is 0.5, so x gains half of y: a point 100 units up
        // moves 50 to the right.
        FT_Matrix shear{0x10000, 0x8000, 0, 0x10000};
        FT_Set_Transform(face, &shear, nullptr);
    }
    std::shared_ptr<FT_FaceRec_> shared(face, [](FT_Face f) {
        // The last font holding a face may drop it outside any lock, so closing takes the lock
        // itself.
        kroConversionGuard closing;
        FT_Done_Face(f);
    });
    open[key] = shared;
    return shared;
}

}  // namespace

// The outline builder's callbacks (friend of kroFont for the pen).
struct kroFontOutline {
    kroFont* font;
    kroShape* shape;
    uint16_t code;
    bool firstContour;

    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* ctx = static_cast<kroFontOutline*>(user);
        kroFont& f = *ctx->font;
        auto rec = std::make_unique<kroShapeRecordChange>();
        // The first contour sets fill style 1 with no line, which matches the single fill that
        // glyph shapes carry; later moves keep those styles.
        if (ctx->firstContour) {
            ctx->firstContour = false;
            f.m_penX = f.m_offsetX;
            f.m_penY = f.m_offsetY;
            rec->m_hasFillStyle1 = 1;
            rec->m_fillStyle1 = 1;
            rec->m_hasLineStyle = 0;
            rec->m_lineStyle = 0;
        }
        const int32_t x = Out(to->x), y = Out(to->y);
        rec->m_hasMove = 1;
        rec->m_moveX = x;
        // The move is absolute, with y negated because FreeType's y grows upward.
        rec->m_moveY = -y;
        ctx->shape->m_records.push_back(std::move(rec));
        f.m_penX = x;
        f.m_penY = y;
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* ctx = static_cast<kroFontOutline*>(user);
        kroFont& f = *ctx->font;
        const int32_t x = Out(to->x), y = Out(to->y);
        // Edges are deltas from the pen, with y flipped. From pen (0,100) to (30,40) this gives
        // (30,60).
        ctx->shape->m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(x - f.m_penX, f.m_penY - y));
        f.m_penX = x;
        f.m_penY = y;
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* ctx = static_cast<kroFontOutline*>(user);
        kroFont& f = *ctx->font;
        const int32_t cx = Out(control->x), cy = Out(control->y);
        const int32_t ax = Out(to->x), ay = Out(to->y);
        ctx->shape->m_records.push_back(
            std::make_unique<kroShapeRecordEdgeCurved>(cx - f.m_penX, f.m_penY - cy, ax - cx, cy - ay));
        f.m_penX = ax;
        f.m_penY = ay;
        return 0;
    }
    // Cubic segments (PostScript outlines only) are dropped.
    static int CubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 0; }
};

namespace {

// The shift and delta are 0, so the callbacks get raw 26.6 coordinates.
const FT_Outline_Funcs outline_functions = {
    &kroFontOutline::MoveTo, &kroFontOutline::LineTo, &kroFontOutline::ConicTo, &kroFontOutline::CubicTo, 0, 0,
};

}  // namespace

int32_t kroFont::ToOutputUnits(long c) { return static_cast<int32_t>(static_cast<double>(c) * kOutlineScale); }

// --- FontShape ---

FontShape::FontShape(std::unique_ptr<kroShape> shape, bool copyBounds, bool used)
    : m_pShape(std::move(shape)), m_bUsed(m_pShape ? used : false)
{
    if (copyBounds && m_pShape) m_glyphBounds = m_pShape->m_bounds;
}

FontShape::~FontShape() = default;

// --- kroFont ---

kroFont::kroFont()
{
    m_objType = kroTypeFont;
    InitWithFreeType2();
}

kroFont::kroFont(const char* name, bool bold, bool italic)
    : m_fontName(name && *name ? name : kDefaultName), m_bBold(bold), m_bItalic(italic)
{
    m_objType = kroTypeFont;
    InitWithFreeType2();
}

kroFont::~kroFont()
{
    Clear();
    CloseFace();
}

void kroFont::CloseFace()
{
    kroConversionGuard lock;
    m_face.reset();
    m_faceOpened = false;
}

FT_FaceRec_* kroFont::Face() const
{
    kroConversionGuard lock;
    if (!m_faceOpened) {
        // Set before the open, so a face that failed to open is not tried again until CloseFace
        // clears the flag.
        m_faceOpened = true;
        // A slant is added only when italic is asked for and no italic face file was found.
        m_face = SharedFace(m_facePath, m_bItalic && !m_bHasItalicFace);
    }
    return m_face.get();
}

void kroFont::Clear()
{
    m_advanceCache.clear();
    m_kerningCache.clear();
    m_glyphCache.clear();
    m_swfGlyphs.clear();
    m_glyphCodes.clear();
    m_swfCodes.clear();
}

int kroFont::ReleaseFreeType2()
{
    Clear();
    CloseFace();
    return 0;
}

void kroFont::InitWithFreeType2()
{
    Clear();
    CloseFace();
    bool boldFound = false, italicFound = false;
    const std::string path =
        GF_GetFontPathByScriptName(m_fontName.c_str(), m_bBold, m_bItalic, &boldFound, &italicFound);
    m_bHasBoldFace = boldFound;
    m_bHasItalicFace = italicFound;
    m_facePath = path;
}

void kroFont::SetFont(const char* name, bool bold, bool italic, bool wideCodes)
{
    Clear();
    CloseFace();
    m_fontName = name && *name ? name : kDefaultName;
    m_bBold = bold;
    m_bItalic = italic;
    m_bWideCodes = wideCodes;
    InitWithFreeType2();
}

void kroFont::CreateUnnamedFontInfo()
{
    m_fontName = "unnamed font";
    InitWithFreeType2();
}

bool kroFont::CreateWinCharShape(kroShape* shape, uint16_t code)
{
    FT_Face face = Face();
    if (!face || !shape) return false;
    kroConversionGuard lock;
    // A code the face lacks gets index 0, so the face's missing-glyph outline is drawn.
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    // Emboldening is only added when bold was asked for but no bold file was found.
    if (m_bBold && !m_bHasBoldFace && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, kEmboldenStrength);
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return false;
    // Bitmap glyphs add no records but still return true, which leaves the shape empty.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        kroFontOutline ctx{this, shape, code, true};
        FT_Outline_Decompose(&slot->outline, &outline_functions, &ctx);
    }
    FT_Done_Glyph(glyph);
    return true;
}

kroShape* kroFont::GetCharShape(uint16_t code, bool force)
{
    if (!force) {
        auto it = m_glyphCache.find(code);
        // A cached entry without a shape is built again.
        if (it != m_glyphCache.end() && it->second->m_pShape) return it->second->m_pShape.get();
    }
    auto shape = std::make_unique<kroShape>();
    if (!CreateWinCharShape(shape.get(), code)) {
        // Each failure replaces m_failedShape, so a pointer from an earlier failure no longer
        // points at a live shape.
        m_failedShape = std::make_unique<kroShape>();
        return m_failedShape.get();
    }
    kroShape* result = shape.get();
    m_glyphCache[code] = std::make_unique<FontShape>(std::move(shape), false, true);
    // With force, a code that is already cached is replaced in the cache and appended to
    // m_glyphCodes again.
    m_glyphCodes.push_back(code);
    return result;
}

// Counts only entries marked as used, in the order they were added. Both the first code and a code
// that is not found give 0.
uint16_t kroFont::FindCodeIndex(uint16_t code) const
{
    uint16_t index = 0;
    for (uint16_t c : m_glyphCodes) {
        auto it = m_glyphCache.find(c);
        if (it == m_glyphCache.end() || !it->second->m_bUsed) continue;
        if (c == code) return index;
        ++index;
    }
    return 0;
}

int kroFont::GetKerning(uint32_t left, uint32_t right)
{
    FT_Face face = Face();
    if (!face) return 0;
    // The left code fills the high 32 bits, so (A,B) and (B,A) get separate entries. Failures are
    // cached as 0 too.
    const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    if (auto it = m_kerningCache.find(key); it != m_kerningCache.end()) return it->second;
    kroConversionGuard lock;
    FT_Vector kern{0, 0};
    int result = 0;
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &kern) == 0)
        result = Out(kern.x);
    m_kerningCache.emplace(key, result);
    return result;
}

int kroFont::GetAdvance(uint32_t code, uint32_t next)
{
    FT_Face face = Face();
    if (!face) return 0;
    int advance = 0;
    if (auto it = m_advanceCache.find(code); it != m_advanceCache.end()) {
        advance = it->second;
    } else {
        kroConversionGuard lock;
        FT_Glyph glyph = nullptr;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) == 0 &&
            FT_Get_Glyph(face->glyph, &glyph) == 0) {
            advance = static_cast<int>(static_cast<double>(glyph->advance.x) * kAdvanceScale);
            FT_Done_Glyph(glyph);
            // Only successful loads are cached, so a failed code is tried again on every call.
            m_advanceCache.emplace(code, advance);
        }
    }
    // Kerning is added only when a next code is given.
    if (next != 0) advance += GetKerning(code, next);
    return advance;
}

uint8_t kroFont::GetLangCode()
{
    FT_Face face = Face();
    if (!face || face->num_charmaps < 1) return 0;
    // Only the first character map's encoding is looked at; encodings other than these five give
    // 0.
    switch (face->charmaps[0]->encoding) {
    case FT_ENCODING_NONE: return 1;
    case FT_ENCODING_SJIS: return 2;
    case FT_ENCODING_JOHAB: return 3;
    case FT_ENCODING_PRC: return 4;
    case FT_ENCODING_BIG5: return 5;
    default: return 0;
    }
}

bool kroFont::GetSizeMetrics(long& height, long& ascender) const
{
    height = ascender = 0;
    FT_Face face = Face();
    if (!face || !face->size) return false;
    // Values come straight from FreeType in 26.6, not in output units.
    height = face->size->metrics.height;
    ascender = face->size->metrics.ascender;
    return true;
}

bool kroFont::IsSameFont(const char* name, bool bold, bool italic) const
{
    // A null name compares as empty and not as the default name, so a font built from a null name
    // does not match a null name here.
    return m_fontName == (name ? name : "") && m_bBold == bold && m_bItalic == italic;
}

void kroFont::ResetOffset(int x, int y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void kroFont::MoveOffset(int dx, int dy)
{
    m_offsetX += dx;
    m_offsetY += dy;
}

// --- font tags ---

void kroFont::AddSwfCode(uint16_t raw, bool wide, bool unicode)
{
    uint16_t code = raw;
    // Wide codes above 255 that are not Unicode are two code-page bytes, high byte first, and are
    // converted to Unicode.
    if (!unicode && wide && raw > 255) {
        const char bytes[2] = {static_cast<char>(raw >> 8), static_cast<char>(raw & 0xFF)};
        code = GetUnicodeFromANSIChar(std::string(bytes, 2));
    }
    const size_t before = m_glyphCodes.size();
    GetCharShape(code, true);
    // Texts find a glyph's code by its index in this list: a code whose
    // outline the installed face lacks keeps its place.
    if (m_glyphCodes.size() == before) m_glyphCodes.push_back(code);
    m_swfCodes.push_back(raw);
}

void kroFont::AddSwfGlyph(uint64_t start, uint64_t end)
{
    // With conversion off nothing is added, and m_swfGlyphs stays empty.
    if (!kroSWFImporter::m_convertStaticTextToShape) return;
    auto shape = std::make_unique<kroShape>();
    shape->ClearFillStyles();
    auto fill = std::make_unique<kroFillStyle>(fillSolid);
    shape->m_fillStyles.push_back(std::move(fill));
    // A range that is reversed or runs past the body still adds an empty shape, so glyph indices
    // stay in step with the offset table.
    if (start < end && end <= BodyEnd()) {
        kroShapeParser parser;
        parser.ParseFontShape(m_pData + start, static_cast<unsigned long>(end - start), shape.get());
    }
    m_swfGlyphs.push_back(std::make_unique<FontShape>(std::move(shape), true, true));
}

bool kroFont::ParseFont(bool unicode)
{
    if (!m_pData || m_nDataLen == 0) return false;
    // Reads from the tag header; GetTag leaves the reader at the body.
    StartRead(0);
    const uint16_t code = GetTag();
    if (code == kTagDefineFont) return ParseDefineFont();
    if (code == kTagDefineFont2 || code == kTagDefineFont3) return ParseDefineFont23(unicode);
    return false;
}

bool kroFont::ParseDefineFont()
{
    GetWord();  // font id
    const uint32_t t = ReadPos();
    const uint32_t bodyEnd = BodyEnd();
    const uint16_t first = GetWord();
    if (ReadFailed()) return false;
    // The offset table of 16-bit entries comes right before the first glyph, so the first offset
    // halved is the glyph count. A first offset of 6 means 3 glyphs.
    const uint32_t n = first / 2u;
    if (n == 0) return true;
    std::vector<uint32_t> offsets{first};
    // A table cut short repeats the last offset read.
    for (uint32_t i = 1; i < n; ++i) {
        const uint16_t o = GetWord();
        offsets.push_back(ReadFailed() ? offsets.back() : o);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t start = static_cast<uint64_t>(t) + offsets[i];
        // Offsets are relative to the table start t. A glyph starting past the body ends the loop,
        // and the last glyph runs to the body's end.
        if (start > bodyEnd) break;
        const uint64_t end = i + 1 < n ? static_cast<uint64_t>(t) + offsets[i + 1] : bodyEnd;
        AddSwfGlyph(start, end);
    }
    return true;
}

bool kroFont::ParseDefineFont23(bool unicode)
{
    GetWord();  // font id
    const uint16_t flagWord = GetWord();
    // Only the low byte carries these flags: 0x80 layout, 0x08 wide offsets, 0x04 wide codes, 0x02
    // italic, 0x01 bold.
    const uint8_t flags = flagWord & 0xFF;
    m_bWideCodes = (flags & 0x04) != 0;
    m_bItalic = (flags & 0x02) != 0;
    m_bBold = (flags & 0x01) != 0;
    const bool wideOffsets = (flags & 0x08) != 0;
    const bool hasLayout = (flags & 0x80) != 0;

    const uint8_t nameLen = GetByte();
    if (ReadFailed() || ReadRemaining() < nameLen) return false;
    std::string name;
    for (uint8_t i = 0; i < nameLen; ++i) name.push_back(static_cast<char>(GetByte()));
    m_fontName = MovieTextToUtf8(name, unicode ? 6 : 5);
    // Called after the name and style are read, so the face matches them.
    InitWithFreeType2();

    const uint32_t n = GetWord();
    if (ReadFailed()) return false;
    if (n > 0) {
        const uint32_t t = ReadPos();
        const uint32_t bodyEnd = BodyEnd();
        const uint32_t offsetSize = wideOffsets ? 4 : 2;
        // The offsets and the code-table offset must lie in the body.
        if (static_cast<uint64_t>(n + 1) * offsetSize > ReadRemaining()) return false;
        std::vector<uint32_t> offsets(n);
        for (uint32_t& o : offsets) o = wideOffsets ? GetDWord() : GetWord();
        const uint32_t codeOffset = wideOffsets ? GetDWord() : GetWord();
        const uint64_t codeStart = static_cast<uint64_t>(t) + codeOffset;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t start = static_cast<uint64_t>(t) + offsets[i];
            if (start > bodyEnd) break;
            // The last glyph ends where the code table starts.
            const uint64_t end = i + 1 < n ? static_cast<uint64_t>(t) + offsets[i + 1] : codeStart;
            AddSwfGlyph(start, end);
        }
        if (codeStart > bodyEnd) return false;
        // The code table is read from its stated offset, not from where the glyph walk stopped.
        m_reader.Seek(static_cast<uint32_t>(codeStart));
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t raw = m_bWideCodes ? GetWord() : GetByte();
            if (ReadFailed()) return false;
            AddSwfCode(raw, m_bWideCodes, unicode);
        }
    }
    if (hasLayout) {
        // Three words of the layout are read; the rest of the body is not.
        GetWord();
        GetWord();
        GetWord();
    }
    return !ReadFailed();
}

bool kroFont::ParseFontInfo(bool unicode)
{
    if (!m_pData || m_nDataLen == 0) return false;
    StartRead(0);
    const uint16_t code = GetTag();
    if (code != kTagDefineFontInfo && code != kTagDefineFontInfo2) return false;
    GetWord();  // font id
    const uint8_t nameLen = GetByte();
    if (ReadFailed() || ReadRemaining() < nameLen) return false;
    std::string name;
    for (uint8_t i = 0; i < nameLen; ++i) name.push_back(static_cast<char>(GetByte()));
    m_fontName = MovieTextToUtf8(name, unicode ? 6 : 5);
    const uint8_t flags = GetByte();
    if (ReadFailed()) return false;
    m_bItalic = (flags & 0x04) != 0;
    m_bBold = (flags & 0x02) != 0;
    m_bWideCodes = (flags & 0x01) != 0;
    // The count is taken before the DefineFontInfo2 language byte is read. With 4 narrow bytes
    // left, count is 4 but only 3 codes remain, and the failed fourth read ends the loop.
    uint32_t count = ReadRemaining();
    if (m_bWideCodes) count /= 2;
    if (code == kTagDefineFontInfo2) GetByte();  // language
    InitWithFreeType2();
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t raw = m_bWideCodes ? GetWord() : GetByte();
        if (ReadFailed()) break;
        AddSwfCode(raw, m_bWideCodes, unicode);
    }
    return true;
}

// --- object model ---

void kroFont::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    // Only the name, style and wide-code flag are stored; glyphs and caches are not.
    s << m_fontName << m_bBold << m_bItalic << m_bWideCodes;
}

bool kroFont::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    s >> m_fontName >> m_bBold >> m_bItalic >> m_bWideCodes;
    if (s.Failed()) return false;
    // Resolves the face path again for the name and style just read.
    InitWithFreeType2();
    return true;
}

int kroFont::Copy(kroObj* target) const
{
    auto* font = dynamic_cast<kroFont*>(target);
    if (!font || kroObj::Copy(target) != 1) return -1;
    // Copying onto itself only needs the base copy.
    if (font == this) return 1;
    font->m_fontName = m_fontName;
    font->m_bBold = m_bBold;
    font->m_bItalic = m_bItalic;
    font->m_bWideCodes = m_bWideCodes;
    // Caches, glyphs and the face are not copied; the target keeps whatever it had resolved for
    // itself.
    font->m_glyphScale = m_glyphScale;
    return 1;
}

kroObj* kroFont::Clone() const
{
    // Built from the name and style, so its face path is resolved before Copy adds the rest.
    auto font = std::make_unique<kroFont>(m_fontName.c_str(), m_bBold, m_bItalic);
    if (Copy(font.get()) != 1) return nullptr;
    return font.release();
}

// --- embed character sets ---

std::set<uint16_t> kroEmbedCharacterSet::GetAllCharacters() const
{
    std::set<uint16_t> out;
    for (uint16_t id : m_rangeIds) {
        // Ids past the table are skipped.
        if (id >= kroEmbedCharRowCount) continue;
        const kroEmbedCharRow& row = ext_EmbedCharTable[id];
        for (uint16_t r = 0; r < row.rangeCount; ++r)
            for (uint32_t k = 0; k < row.ranges[r].count; ++k)
                out.insert(static_cast<uint16_t>(row.ranges[r].first + k));
    }
    out.insert(m_extraChars.begin(), m_extraChars.end());
    return out;
}

void kroEmbedCharacterSet::Copy(kroEmbedCharacterSet& target) const
{
    target.m_rangeIds.insert(m_rangeIds.begin(), m_rangeIds.end());
    // Range ids are added to the target's, but its extra characters are replaced.
    target.m_extraChars = m_extraChars;
}
