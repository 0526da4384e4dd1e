/*
 * Rewrites the body of a static text record by one of two routes. Modify picks the route. With
 * settings present, ProcessDefineTextRegenerate1 lays the text out with kroText, builds a new
 * embedded font, and splices the engine-written glyph records behind the record's own id, bounds
 * and matrix. Otherwise ProcessStringRuns reads the stored runs, decodes their glyph indices
 * through the movie's font code tables, and passes each string to the replacement callback. It
 * then redraws the result in the run's own font, the default font, or both, split per segment.
 * RunRewriter caches parsed movie fonts, maps characters to glyph indices, tracks pen extremes and
 * encodes the new body; each processing method clears m_out and m_modified first and leaves them
 * so when it gives up.
 */
#include "VAVIza/SWFReplace/DefineTextModifier.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <memory>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"
#include "VAVIza/SWFReplace/SWFRecordSpan.h"

namespace {

// 3276 pixels times 20 is 65520 twips, the largest whole-pixel height that still fits a uint16.
constexpr int kMaxHeightPixels = 3276;  // heights are 16-bit twips
// Used when the settings height is zero or negative.
constexpr int kDefaultHeightPixels = 12;

// The bytes of the first record of `code` the collection writes (header
// included); false when there is none.
bool WrittenRecord(FObjCollection& col, uint16_t code, std::vector<uint8_t>& bytes, SWFRecordSpan& span)
{
    // The whole collection is serialised, then scanned one record at a time; each span's end is
    // the next start, and the scan stops at the first record that doesn't fit the bytes. The
    // span's offsets index into bytes, which keeps the full output.
    FSWFStream stream;
    col.WriteToSWFStream(&stream);
    bytes = stream.TakeBytes();
    const uint32_t limit = static_cast<uint32_t>(bytes.size());
    for (uint32_t pos = 0; ReadRecordSpan(bytes.data(), limit, pos, span); pos = span.end)
        if (span.code == code)
            return true;
    return false;
}

// The writer keeps codes below 256 in single bytes; readers of SWF 6 and
// later take such codes as legacy code-page bytes, so they are widened.
bool WidenFontCodes(std::vector<uint8_t>& body)
{
    // Flag 0x04 means the codes are already 16-bit; then only the five fixed bytes (id, flags,
    // language, name length) need to be present.
    if (body.size() < 5 || body[2] & 0x04)
        return body.size() >= 5;
    const bool wideOffsets = body[2] & 0x08;
    // The offset table follows the five fixed bytes, the name and the 16-bit glyph count; a name
    // of 4 bytes puts the count at 9 and 10 and the table at 11.
    const size_t table = 5 + static_cast<size_t>(body[4]) + 2;
    if (body.size() < table)
        return false;
    const size_t glyphs = body[table - 2] | body[table - 1] << 8;
    const size_t width = wideOffsets ? 4 : 2;
    // Offsets are 16 or 32 bits wide (flag 0x08); there is one per glyph, then the code-table
    // offset, which is read little-endian just below.
    if (body.size() < table + (glyphs + 1) * width)
        return false;
    size_t codeOffset = 0;
    for (size_t i = 0; i < width; ++i)
        codeOffset |= static_cast<size_t>(body[table + glyphs * width + i]) << (8 * i);
    // The code-table offset counts from the start of the offset table, and one code byte per glyph
    // must fit before the end.
    const size_t codes = table + codeOffset;
    if (codes > body.size() || body.size() - codes < glyphs)
        return false;
    // Walking backwards inserts a zero high byte after each code byte without moving codes not yet
    // visited: c0 c1 c2 becomes c0 0 c1 0 c2 0. Data after the code table moves by glyphs bytes,
    // while the glyph offsets in front of it still hold.
    for (size_t i = glyphs; i-- > 0;)
        body.insert(body.begin() + static_cast<long>(codes + i + 1), 0);
    body[2] |= 0x04;
    return true;
}

kroColor ColorOf(int argb)
{
    // Splits 0xAARRGGBB into red, green, blue and alpha; 0x80FF0000 gives 255, 0, 0 with alpha
    // 128.
    const auto v = static_cast<uint32_t>(argb);
    return kroColor(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                    static_cast<uint8_t>(v >> 24));
}

}  // namespace

bool DefineTextModifier::DrawsGlyph(wchar_t c)
{
    // Tab, line feed and carriage return take no glyph, and values above 0xFFFF don't fit a 16-bit
    // font code.
    return c != 9 && c != 10 && c != 13 && static_cast<uint32_t>(c) <= 0xFFFF;
}

std::unique_ptr<DefineFontTagModifier> DefineTextModifier::BuildTextFont(CSWFParse& movie, kroFont& font,
                                                                         const std::wstring& text,
                                                                         const std::string& nameSuffix,
                                                                         bool holdSecondId, bool& noIdLeft)
{
    // Shapes of every drawable character are fetched before the font is written, so the written
    // font contains them; cached characters are skipped.
    for (wchar_t c : text)
        if (DrawsGlyph(c) && !font.m_glyphCache.count(static_cast<uint16_t>(c)))
            font.GetCharShape(static_cast<uint16_t>(c), true);
    FObjCollection col;
    std::vector<uint8_t> bytes;
    SWFRecordSpan span;
    // Id, flags, language, name length.
    if (!kroSWFEngine().CreateSWFFont2(&col, &font) || !WrittenRecord(col, 48, bytes, span) || span.BodyLength() < 5)
        return nullptr;
    // The body excludes the record header, so index 0 is the font id.
    std::vector<uint8_t> body(bytes.begin() + span.body, bytes.begin() + span.end);
    const size_t nameLength = body[4];
    // The name must lie inside the body before it is edited; widening then makes every code
    // 16-bit.
    if (body.size() < 5 + nameLength || !WidenFontCodes(body))
        return nullptr;
    if (!nameSuffix.empty()) {
        // The name keeps within its length byte.
        const size_t suffix = std::min<size_t>(nameSuffix.size(), 255);
        // The name is cut so name plus suffix fit the length byte: a 250-byte name with a 10-byte
        // suffix keeps 245 bytes, giving length 255.
        const size_t kept = std::min(nameLength, 255 - suffix);
        body.erase(body.begin() + 5 + static_cast<long>(kept), body.begin() + 5 + static_cast<long>(nameLength));
        body.insert(body.begin() + 5 + static_cast<long>(kept), nameSuffix.begin(),
                    nameSuffix.begin() + static_cast<long>(suffix));
        body[4] = static_cast<uint8_t>(kept + suffix);
    }
    // Id 0 means the movie has no free id; noIdLeft tells the caller why no font was built.
    const uint16_t id = movie.GetMinAvailableID();
    if (!id) {
        noIdLeft = true;
        return nullptr;
    }
    // The id is marked used at once, so the next GetMinAvailableID call returns another one.
    movie.AddID(id, false);
    body[0] = static_cast<uint8_t>(id);
    body[1] = static_cast<uint8_t>(id >> 8);
    auto record = std::make_unique<DefineFontTagModifier>();
    if (!record->SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false))
        return nullptr;
    // The code of the written record, which WrittenRecord found as 48.
    record->m_tagCode = span.code;
    // Held while the record is read; the record's own id wins.
    if (holdSecondId) {
        // A further free id is reserved and put in m_fontId before parsing; when none is left the
        // build still goes on without it.
        if (const uint16_t held = movie.GetMinAvailableID()) {
            movie.AddID(held, false);
            record->m_fontId = held;
        }
    }
    // A failed parse returns null; callers read m_fontId afterwards as the id to refer to.
    if (!record->ParseDefineFont(2))
        return nullptr;
    return record;
}

DefineTextModifier::~DefineTextModifier() = default;

bool DefineTextModifier::ReadPlacement(SRECT& bounds, uint32_t& matrixStart, uint32_t& matrixEnd)
{
    // Reading restarts at the body start and skips the leading character id. The bit-packed rect
    // and matrix follow, and matrixStart and matrixEnd bound the matrix bytes so rewriters can
    // copy them verbatim.
    m_pos = 0;
    InitBits();
    GetWord();
    GetRect(bounds);
    matrixStart = Position();
    MATRIX matrix;
    GetMatrix(matrix);
    matrixEnd = Position();
    return !ReadFailed();
}

void DefineTextModifier::Modify()
{
    // Settings take precedence over m_textMode; kUseNewFont draws each replaced run in a single
    // font, and any other mode splits it per segment.
    if (m_settings)
        ProcessDefineTextRegenerate1();
    else if (m_textMode == kUseNewFont)
        ProcessDefineTextUseNewFont();
    else
        ProcessDefineTextUseMixedFont();
}

bool DefineTextModifier::ReplaceString(std::string& text)
{
    // Without a callback no string is ever replaced.
    if (!m_stringRepFunc)
        return false;
    // The callback gets a writable copy, so text changes only when a result comes back; a null
    // result keeps the string.
    std::string copy = text;
    const char* result = m_stringRepFunc(g_CTX, 0, copy.data());
    if (!result)
        return false;
    // Set on the first replacement, even if the body is later left unwritten.
    m_modified = true;
    text = result;
    return true;
}

void DefineTextModifier::ProcessDefineTextRegenerate1()
{
    m_out.clear();
    m_modified = false;
    if (!m_settings || !m_movie)
        return;
    // Id, bounds and matrix stay; the glyph records are thrown away.
    SRECT bounds;
    uint32_t matrixStart = 0, placeEnd = 0;
    if (!ReadPlacement(bounds, matrixStart, placeEnd))
        return;
    // The record's own id, little-endian, reapplied to the output below.
    const uint16_t id = static_cast<uint16_t>(m_in[0] | m_in[1] << 8);

    std::wstring text = CUTF8::UTF2WSTR(m_settings->text);
    // Line breaks are removed before both the font build and the layout.
    std::erase(text, L'\n');
    kroFont font(m_settings->fontName.c_str(), m_settings->bold, m_settings->italic);
    // Holds a second id while parsing; null covers every failure, including no id left.
    std::unique_ptr<DefineFontTagModifier> fontRecord = BuildTextFont(*m_movie, font, text, {}, true, m_noIdLeft);
    if (!fontRecord)
        return;
    const uint16_t fontId = fontRecord->m_fontId;

    // Laid out as an edit field would lay it out, then drawn as static glyphs.
    const int pixels = m_settings->height > 0 ? std::min(m_settings->height, kMaxHeightPixels) : kDefaultHeightPixels;
    kroText layout;
    layout.m_textType = gtextDynamic;
    kroDynaTextInfo& d = layout.m_dynaInfo;
    d.m_font = &font;
    d.m_nFontHeight = static_cast<uint16_t>(pixels * 20);
    const kroColor color = ColorOf(m_settings->color);
    d.m_color = color;
    d.m_strInitialText = text;
    d.SetHasFontFlag(true);
    d.SetHasTextFlag(true);
    layout.m_bounds = kroRect(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax);
    // After these conversions, the loop below reads positioned glyph records from m_glyphRecords.
    layout.ConvertFromKroText();
    layout.ConvertToKroText();
    // The layout places glyphs without advances: each one reaches the next
    // of its line, the last one of a line by the font's metrics.
    for (auto it = layout.m_glyphRecords.begin(); it != layout.m_glyphRecords.end(); ++it) {
        kroTextGlyphRecord& glyph = **it;
        glyph.m_pFont = &font;
        glyph.m_color = color;  // the layout keeps colours opaque
        const auto next = std::next(it);
        // A glyph at x 1000 followed on the same line by one at 1200 gets advance 200. A next
        // glyph on another line, to the left, or more than 65535 away falls back to the font's
        // advance scaled by height over kUnitsPerEm.
        if (next != layout.m_glyphRecords.end() && (*next)->m_y == glyph.m_y && (*next)->m_x >= glyph.m_x &&
            (*next)->m_x - static_cast<int64_t>(glyph.m_x) <= 0xFFFF)
            glyph.m_nAdvance = (*next)->m_x - glyph.m_x;
        else
            glyph.m_nAdvance = static_cast<int32_t>(static_cast<int64_t>(font.GetAdvance(glyph.m_nCode, 0)) *
                                                    glyph.m_nHeight / kroFont::kUnitsPerEm);
    }
    layout.m_textType = gtextStatic;
    // Written glyph records then refer to the built font record.
    font.m_id = fontId;
    FObjCollection textCol;
    std::vector<uint8_t> textBytes;
    SWFRecordSpan textSpan;
    kroSWFEngine engine;
    // The engine's output is searched for its first record with code 33.
    if (!engine.CreateStaticText(&textCol, &layout) || !WrittenRecord(textCol, 33, textBytes, textSpan))
        return;

    // The written body with the record's own id, bounds and matrix bytes.
    CSWFBufferModifier written;
    if (!written.SetBuffer(textBytes.data() + textSpan.body, textSpan.BodyLength(), false))
        return;
    // The engine's own id, bounds and matrix are read past; Position is then at the bit counts.
    written.GetWord();
    SRECT ignoredBounds;
    written.GetRect(ignoredBounds);
    MATRIX ignoredMatrix;
    written.GetMatrix(ignoredMatrix);
    if (written.ReadFailed())
        return;
    const auto& body = written.Input();
    // The result is the original id, bounds and matrix bytes followed by the engine's bit counts
    // and text records.
    m_out.assign(m_in.begin(), m_in.begin() + placeEnd);
    m_out[0] = static_cast<uint8_t>(id);
    m_out[1] = static_cast<uint8_t>(id >> 8);
    m_out.insert(m_out.end(), body.begin() + written.Position(), body.end());
    // The font record passes to the composite list only on success; on earlier returns it is
    // destroyed here.
    DefineFontTagModifier::AddCompositeFontToList(std::move(fontRecord));
    m_modified = true;
}

namespace {

// One style change and its glyphs, with the style values in force.
struct TextRun {
    uint8_t flags = 0;  // as stored: 8 font, 4 colour, 2 y, 1 x
    uint16_t fontId = 0;
    uint32_t color = 0;  // 0xAARRGGBB
    // Pen start in twips; a run without the x flag starts where the previous run's pen ended.
    int32_t x = 0;
    int32_t y = 0;
    // Twips; inherited from the previous run when flag 8 is absent.
    uint16_t height = 0;
    std::vector<std::pair<uint32_t, int32_t>> entries;  // glyph index, advance
};

int BitsFor(uint64_t value)
{
    // Counts unsigned bits: 0 needs 0, 5 needs 3, 255 needs 8.
    int n = 0;
    while (value >> n)
        ++n;
    return n;
}

int SignedBitsFor(int32_t value)
{
    // Negative values count the bits of their complement plus a sign bit: -1 needs 1, -128 and 127
    // need 8.
    return BitsFor(static_cast<uint64_t>(value < 0 ? ~static_cast<int64_t>(value) : value)) + 1;
}

// The character a font code stands for.
std::wstring CharOfCode(uint16_t code, bool wide, uint32_t version)
{
    std::string bytes;
    if (!wide) {
        // A narrow code is one byte converted by GetUTF8FromANSI.
        bytes.assign(1, static_cast<char>(code & 0xFF));
    } else if (version < 6) {
        // Before version 6 a wide code is a double-byte string, lead byte first when the code is
        // 256 or more.
        if (code >= 256)
            bytes.push_back(static_cast<char>(code >> 8));
        bytes.push_back(static_cast<char>(code & 0xFF));
    } else {
        // From version 6 a wide code is the character itself.
        return std::wstring(1, static_cast<wchar_t>(code));
    }
    // The conversion may yield other than one character; Draw keeps only results of exactly one.
    return CUTF8::UTF2WSTR(GetUTF8FromANSI(bytes));
}

// Glyph index by character for a font of the movie or the default font.
struct DrawFont {
    const DefineFontTagModifier* font = nullptr;
    // Character to index in the font's code table, which is also the glyph index stored in runs.
    std::map<wchar_t, uint32_t> index;
    // The font id written into runs drawn with this font.
    uint16_t id = 0;
};

std::vector<uint32_t> CodePoints(const std::string& utf8)
{
    // One code point per wide character of the converted string.
    std::vector<uint32_t> out;
    for (wchar_t c : CUTF8::UTF2WSTR(utf8))
        out.push_back(static_cast<uint32_t>(c));
    return out;
}

}  // namespace

std::string DefineTextModifier::GetAllCharInFontTable(const FONTCODETABLE& table) const
{
    std::wstring chars;
    // Characters are concatenated in code-table order.
    for (uint16_t code : table.codes)
        chars += CharOfCode(code, table.wide, m_movieVersion);
    return CUTF8::WSTR2UTF(chars);
}

int DefineTextModifier::EstablishTextRecordSegment(const std::string& fontChars, const std::string& text,
                                                   std::vector<TextRecordSegment>& segments)
{
    const std::vector<uint32_t> font = CodePoints(fontChars);
    const std::set<uint32_t> has(font.begin(), font.end());
    int state = 0;
    bool kind1 = false, kind2 = false;
    std::wstring collected;
    // Appends the collected characters as a segment of the given kind and notes that kind was
    // seen; does nothing when nothing was collected.
    const auto close = [&](int kind) {
        if (collected.empty())
            return;
        segments.push_back({kind, CUTF8::WSTR2UTF(collected)});
        (kind == 1 ? kind1 : kind2) = true;
        collected.clear();
    };
    for (wchar_t c : CUTF8::UTF2WSTR(text)) {
        // Kind 1 is a character the font has, kind 2 one it lacks.
        const int kind = has.count(static_cast<uint32_t>(c)) ? 1 : 2;
        if (state != 0 && state != kind)
            close(state);
        collected += c;
        state = kind;
    }
    close(state);
    // Font "ab" and text "abxa" give segments ab (1), x (2), a (1) and return 3; empty text gives
    // no segment and returns -1.
    if (kind1 && kind2)
        return 3;
    return kind1 ? 1 : kind2 ? 2 : -1;
}

namespace {

// Reads and rewrites the text runs of a static text body for the string
// replacement modes.
class RunRewriter {
public:
    // text2 decides whether colours carry an alpha byte; version steers CharOfCode.
    RunRewriter(DefineTextModifier& m, CSWFParse& movie, bool text2, uint32_t version)
        : m_mod(m), m_movie(movie), m_text2(text2), m_version(version) {}

    // The font of a run, drawn from its record in the movie; null without
    // layout or record.
    const DefineFontTagModifier* MovieFont(uint16_t id)
    {
        // Null results are cached too, so a failed lookup isn't repeated.
        auto it = m_fonts.find(id);
        if (it != m_fonts.end())
            return it->second.get();
        std::unique_ptr<DefineFontTagModifier> font;
        CSWFTag* record = m_mod.m_textTag ? m_mod.m_textTag->FindTag(id, true) : nullptr;
        const uint8_t* bytes = record ? m_movie.DataAt(record->m_tagPair.offset, record->m_tagPair.length) : nullptr;
        // Only font records with codes 48 and 75 are parsed; any other record gives null.
        if (bytes && (record->m_tagPair.type == 48 || record->m_tagPair.type == 75)) {
            font = std::make_unique<DefineFontTagModifier>();
            // A negative movie version becomes 0.
            font->m_fontVersion = static_cast<uint32_t>(std::max<int>(m_movie.m_nVersion, 0));
            font->m_tagCode = record->m_tagPair.type;
            // A font without layout data has no advances to place glyphs with, so it counts as
            // missing.
            if (!font->SetBuffer(bytes, record->m_tagPair.length, true) || !font->ParseDefineFont(2) ||
                !font->m_hasLayout)
                font.reset();
        }
        return (m_fonts[id] = std::move(font)).get();
    }

    DrawFont Draw(const DefineFontTagModifier* font, uint16_t id, const FONTCODETABLE* table)
    {
        DrawFont d;
        d.font = font;
        d.id = id;
        if (!font)
            return d;
        for (uint32_t i = 0; i < font->m_codeTable.size(); ++i) {
            const uint16_t code = font->m_codeTable[i].code;
            // Without a code table the code is taken as the character.
            const std::wstring c = table ? CharOfCode(code, table->wide, m_version) : std::wstring(1, code);
            if (c.size() == 1)
                d.index.emplace(c[0], i);
        }
        return d;
    }

    // Glyph entries of the text in the font; the pen moves by each advance.
    std::vector<std::pair<uint32_t, int32_t>> Entries(const DrawFont& f, const std::wstring& text, uint16_t height,
                                                      int64_t& pen)
    {
        std::vector<std::pair<uint32_t, int32_t>> out;
        if (!f.font)
            return out;
        std::vector<uint32_t> indices;
        // Characters without a glyph are dropped and take no space.
        for (wchar_t c : text)
            if (auto it = f.index.find(c); it != f.index.end())
                indices.push_back(it->second);
        for (size_t i = 0; i < indices.size(); ++i) {
            const uint16_t code = f.font->m_codeTable[indices[i]].code;
            // The last glyph is paired with itself for GetAdvance.
            const uint16_t next = f.font->m_codeTable[indices[i + 1 < indices.size() ? i + 1 : i]].code;
            // An advance of 600 units at height 240 gives 600 * 240 / 1024 = 140 twips.
            const int64_t advance = static_cast<int64_t>(f.font->GetAdvance(code, next)) * height / 1024;
            // Advances are clamped to the signed 16-bit range before they move the pen.
            const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(advance, -32768, 32767));
            out.emplace_back(indices[i], clamped);
            pen += clamped;
        }
        return out;
    }

    void Extremes(int64_t pen)
    {
        // Both extremes start at 0, so the measured span always includes 0.
        m_minPen = std::min(m_minPen, pen);
        m_maxPen = std::max(m_maxPen, pen);
    }

    // The whole new body; its runs in order.
    std::vector<uint8_t> Write(const std::vector<uint8_t>& in, uint32_t placeStart, uint32_t matrixStart,
                               uint32_t matrixEnd, SRECT bounds, const std::vector<TextRun>& runs) const
    {
        // Bit widths fit the largest glyph index and advance over all runs.
        int glyphBits = 0, advanceBits = 0;
        for (const TextRun& r : runs)
            for (const auto& [index, advance] : r.entries) {
                glyphBits = std::max(glyphBits, BitsFor(index));
                advanceBits = std::max(advanceBits, SignedBitsFor(advance));
            }
        const int64_t span = m_maxPen - m_minPen;
        // Bounds only grow: pens from 0 to 3000 in bounds 2000 wide set xmax to xmin + 3000.
        if (span > static_cast<int64_t>(bounds.xmax) - bounds.xmin)
            bounds.xmax = static_cast<int32_t>(std::min<int64_t>(bounds.xmin + span, INT32_MAX));
        FSWFStream s;
        // The character id bytes are copied from the input.
        s.WriteByte(in[placeStart]);
        s.WriteByte(in[placeStart + 1]);
        std::unique_ptr<FRect> rect(CSWFBufferModifier::CreateRect(bounds));
        rect->WriteToSWFStream(&s);
        // Matrix bytes are copied unchanged.
        for (uint32_t i = matrixStart; i < matrixEnd; ++i)
            s.WriteByte(in[i]);
        s.WriteByte(static_cast<unsigned long>(glyphBits));
        s.WriteByte(static_cast<unsigned long>(advanceBits));
        for (const TextRun& r : runs) {
            // A record counts at most 255 glyphs; the rest follow in plain records.
            size_t done = 0;
            bool first = true;
            do {
                // 600 glyphs go out as records of 255, 255 and 90; a run with no glyphs still
                // writes one record with count 0.
                const size_t count = std::min<size_t>(r.entries.size() - done, 255);
                // Style fields go only in the first record of a run; continuation records carry
                // only the record-type bit.
                s.WriteByte(first ? (0x80u | (r.flags & 0x0F)) : 0x80u);
                if (first) {
                    if (r.flags & 8)
                        s.WriteWord(r.fontId);
                    // Red, green and blue, plus alpha only for text2.
                    if (r.flags & 4) {
                        s.WriteByte((r.color >> 16) & 0xFF);
                        s.WriteByte((r.color >> 8) & 0xFF);
                        s.WriteByte(r.color & 0xFF);
                        if (m_text2)
                            s.WriteByte((r.color >> 24) & 0xFF);
                    }
                    // Offsets are written as 16-bit truncations.
                    if (r.flags & 1)
                        s.WriteWord(static_cast<uint16_t>(r.x));
                    if (r.flags & 2)
                        s.WriteWord(static_cast<uint16_t>(r.y));
                    if (r.flags & 8)
                        s.WriteWord(r.height);
                }
                s.WriteByte(static_cast<unsigned long>(count));
                for (size_t i = done; i < done + count; ++i) {
                    s.WriteBits(r.entries[i].first, static_cast<unsigned long>(glyphBits));
                    // Advances keep only advanceBits of two's complement: -5 in 8 bits is 0xFB.
                    s.WriteBits(static_cast<uint32_t>(r.entries[i].second) & ((1ull << advanceBits) - 1),
                                static_cast<unsigned long>(advanceBits));
                }
                // Each record's glyph entries are padded to a byte boundary.
                s.FlushBits();
                done += count;
                first = false;
            } while (done < r.entries.size());
        }
        // A zero byte ends the record list.
        s.WriteByte(0);
        return s.TakeBytes();
    }

    int64_t m_minPen = 0;
    int64_t m_maxPen = 0;

private:
    DefineTextModifier& m_mod;
    CSWFParse& m_movie;
    bool m_text2;
    uint32_t m_version;
    std::map<uint16_t, std::unique_ptr<DefineFontTagModifier>> m_fonts;
};

}  // namespace

void DefineTextModifier::ProcessStringRuns(bool mixed)
{
    m_out.clear();
    m_modified = false;
    if (!m_movie)
        return;
    // With no record known, or code 33, colours carry an alpha byte.
    const bool text2 = !m_textTag || m_textTag->m_tagPair.type == 33;
    SRECT bounds;
    uint32_t matrixStart = 0, matrixEnd = 0;
    // A failed placement read shows in ReadFailed and ends the method after the loop.
    ReadPlacement(bounds, matrixStart, matrixEnd);
    const int glyphBits = GetByte(), advanceBits = GetByte();
    // The runs as stored; a record that reads past the body leaves it as it is.
    std::vector<TextRun> runs;
    TextRun style;
    // Reading stops at a zero flags byte, a failed read, or kMaxGlyphRecords runs.
    for (uint8_t flags = GetByte(); flags && !ReadFailed() && runs.size() < kroText::kMaxGlyphRecords;
         flags = GetByte()) {
        // Each run starts from the style in force, so fields without a flag keep earlier values.
        TextRun r = style;
        r.flags = flags;
        r.entries.clear();
        if (flags & 8)
            r.fontId = GetWord();
        if (flags & 4)
            r.color = GetColor(text2);
        if (flags & 1)
            r.x = static_cast<int16_t>(GetWord());
        if (flags & 2)
            r.y = static_cast<int16_t>(GetWord());
        if (flags & 8)
            r.height = GetWord();
        const int count = GetByte();
        // Glyph entries are bit-packed, so bit reading is aligned before and after them.
        InitBits();
        int32_t pen = r.x;
        for (int i = 0; i < count && !ReadFailed(); ++i) {
            const uint32_t index = GetBits(glyphBits);
            const int32_t advance = GetSBits(advanceBits);
            r.entries.emplace_back(index, advance);
            pen += advance;
        }
        InitBits();
        style = r;
        style.x = pen;  // the next run goes on from the pen
        runs.push_back(std::move(r));
    }
    // A failed read leaves m_out empty and the body unmodified.
    if (ReadFailed())
        return;

    RunRewriter rewriter(*this, *m_movie, text2, m_movieVersion);
    DefineFontTagModifier& fallback = DefineFontTagModifier::DefaultFont();
    // The default font is treated as missing when its code table is empty; its codes are taken as
    // characters.
    const DrawFont defaultFont = rewriter.Draw(fallback.m_codeTable.empty() ? nullptr : &fallback, fallback.m_fontId,
                                               nullptr);
    std::vector<TextRun> written;
    bool changed = false, afterDefault = false;
    for (const TextRun& run : runs) {
        const auto tableIt = m_movie->m_fontCodeTables.find(run.fontId);
        const FONTCODETABLE* table = tableIt == m_movie->m_fontCodeTables.end() ? nullptr : tableIt->second;
        TextRun kept = run;
        // After a run drawn with the default font the old font comes back.
        if (afterDefault && !(kept.flags & 8))
            kept.flags |= 8;
        // Reset here; only the branches below set it again.
        afterDefault = false;
        // Runs whose font has no code table are kept unchanged.
        if (!table) {
            written.push_back(kept);
            continue;
        }
        std::wstring old;
        // Glyph indices past the code table are skipped while decoding.
        for (const auto& entry : run.entries)
            if (entry.first < table->codes.size())
                old += CharOfCode(table->codes[entry.first], table->wide, m_movieVersion);
        std::string text = CUTF8::WSTR2UTF(old);
        if (!ReplaceString(text)) {
            written.push_back(kept);
            continue;
        }
        changed = true;
        const std::wstring wide = CUTF8::UTF2WSTR(text);
        const DrawFont own = rewriter.Draw(rewriter.MovieFont(run.fontId), run.fontId, table);
        // The pen starts at the run's x offset.
        int64_t pen = run.x;
        if (!mixed) {
            // A missing font or any character without a glyph sends the whole run to the default
            // font.
            bool lacking = !own.font;
            for (wchar_t c : wide)
                lacking = lacking || !own.index.count(c);
            TextRun r = kept;
            const DrawFont& font = lacking ? defaultFont : own;
            if (lacking) {
                r.flags |= 8;
                r.fontId = defaultFont.id;
                // Notes that the default font was drawn with.
                m_replacementFont = &fallback;
                afterDefault = true;
            }
            r.entries = rewriter.Entries(font, wide, r.height, pen);
            rewriter.Extremes(pen);
            written.push_back(std::move(r));
            continue;
        }
        std::vector<TextRecordSegment> segments;
        // Splits the new text into spans the run's font has and spans it lacks; an empty
        // replacement yields no segment and no record.
        EstablishTextRecordSegment(GetAllCharInFontTable(*table), text, segments);
        bool first = true;
        for (const TextRecordSegment& segment : segments) {
            const bool usesDefault = segment.segmentKind == 2 || !own.font;
            TextRun r = kept;
            // Each segment record names its font and keeps the run's colour, y and x flags.
            r.flags = static_cast<uint8_t>((run.flags & 7) | 8);
            r.fontId = usesDefault ? defaultFont.id : run.fontId;
            // Later segments start where the previous pen ended, clamped to 16 bits.
            r.x = static_cast<int32_t>(first ? run.x : std::clamp<int64_t>(pen, -32768, 32767));
            if (usesDefault)
                m_replacementFont = &fallback;
            r.entries = rewriter.Entries(usesDefault ? defaultFont : own, CUTF8::UTF2WSTR(segment.segmentText),
                                         r.height, pen);
            rewriter.Extremes(pen);
            written.push_back(std::move(r));
            first = false;
            // The next run restores its font when the last segment used the default font.
            afterDefault = usesDefault;
        }
    }
    // No replaced run means no output.
    if (!changed)
        return;
    // placeStart 0: the character id sits at the body start.
    m_out = rewriter.Write(m_in, 0, matrixStart, matrixEnd, bounds, written);
    m_modified = true;
}

void DefineTextModifier::ProcessDefineTextUseNewFont()
{
    ProcessStringRuns(false);
}

void DefineTextModifier::ProcessDefineTextUseMixedFont()
{
    ProcessStringRuns(true);
}

void DefineTextModifier::ProcessDefineTextRegenerate()
{
    m_out.clear();
    m_modified = false;
    if (!m_settings || !m_movie)
        return;
    // With no record known, or code 33, colours carry an alpha byte.
    const bool text2 = !m_textTag || m_textTag->m_tagPair.type == 33;
    SRECT bounds;
    uint32_t matrixStart = 0, matrixEnd = 0;
    ReadPlacement(bounds, matrixStart, matrixEnd);
    // The stored bit counts are skipped; Write computes new ones.
    GetByte();
    GetByte();
    // The first record's style: its flags and position are kept.
    TextRun run;
    // Only the first record's style is read; later records are dropped from the output.
    run.flags = GetByte();
    if (run.flags & 8)
        GetWord();
    if (run.flags & 4)
        GetColor(text2);
    if (run.flags & 1)
        run.x = static_cast<int16_t>(GetWord());
    if (run.flags & 2)
        run.y = static_cast<int16_t>(GetWord());
    if (ReadFailed())
        return;

    const std::wstring text = CUTF8::UTF2WSTR(m_settings->text);
    // Regular style, unlike ProcessDefineTextRegenerate1.
    kroFont font(m_settings->fontName.c_str(), false, false);
    std::unique_ptr<DefineFontTagModifier> fontRecord = BuildTextFont(*m_movie, font, text, {}, true, m_noIdLeft);
    if (!fontRecord)
        return;
    const int pixels = m_settings->height > 0 ? std::min(m_settings->height, kMaxHeightPixels) : kDefaultHeightPixels;
    // Font and colour flags are forced on; Write keeps only the low four bits.
    run.flags |= 0x80 | 8 | 4;
    run.fontId = fontRecord->m_fontId;
    run.height = static_cast<uint16_t>(pixels * 20);
    // The settings colour is stored as 0xAARRGGBB.
    run.color = static_cast<uint32_t>(m_settings->color);
    // The height with its lowest two bits cleared, over the font's units.
    const uint16_t scaled = static_cast<uint16_t>(run.height & ~3u);
    RunRewriter rewriter(*this, *m_movie, text2, m_movieVersion);
    // No code table: the built font's codes are taken as characters.
    const DrawFont drawn = rewriter.Draw(fontRecord.get(), run.fontId, nullptr);
    int64_t pen = run.x;
    run.entries = rewriter.Entries(drawn, text, scaled, pen);
    // The right bound becomes where the pen ends after the last glyph.
    bounds.xmax = static_cast<int32_t>(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX));
    // The bottom grows by the text height plus 10 twips, capped at INT32_MAX.
    bounds.ymax = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(bounds.ymax) + run.height + 10, INT32_MAX));
    m_out = rewriter.Write(m_in, 0, matrixStart, matrixEnd, bounds, {run});
    // The built font joins the composite list only once the body is written.
    DefineFontTagModifier::AddCompositeFontToList(std::move(fontRecord));
    m_modified = true;
}
