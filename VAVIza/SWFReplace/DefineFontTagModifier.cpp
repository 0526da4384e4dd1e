/*
 * Reads DefineFont2 and DefineFont3 bodies into a table of glyph codes and advances and, from
 * version 7 on, a kerning table. Every count and offset is checked against the body before it is
 * used, and Fail clears the tables on failure. A font can come from a buffer, from the first font
 * record of a movie file, or from a run of records in memory. Metrics are answered by this font
 * when it has layout, otherwise by the shared default font. The composite font list is one
 * process-wide list of fonts made for replaced texts; it lives until ReleaseCompositeFontList
 * empties it.
 */
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/SWFReplace/SWFRecordSpan.h"

namespace {

// Bits of the font flags byte that the parser relies on.
constexpr uint8_t kWideCodes = 0x04;
constexpr uint8_t kWideOffsets = 0x08;
constexpr uint8_t kHasLayout = 0x80;

// A function-local static, created on first use and shared by every caller.
DefineFontTagModifier::FontList& CompositeList()
{
    static DefineFontTagModifier::FontList list;
    return list;
}

}  // namespace

DefineFontTagModifier::FontList DefineFontTagModifier::m_preLoadFont;

DefineFontTagModifier::~DefineFontTagModifier() = default;

bool DefineFontTagModifier::Fail()
{
    m_codeTable.clear();
    m_kerningTable.clear();
    m_hasLayout = false;
    return false;
}

bool DefineFontTagModifier::ParseDefineFont(int)
{
    m_codeTable.clear();
    m_kerningTable.clear();
    m_hasLayout = false;
    m_fontId = GetWord();
    const uint8_t flags = GetByte();
    GetByte();  // language
    const uint8_t nameLength = GetByte();
    // All name bytes must lie inside the body before they are skipped.
    if (m_readError || !Need(nameLength))
        return Fail();
    m_pos += nameLength;

    const uint16_t glyphs = GetWord();
    const bool wideOffsets = flags & kWideOffsets;
    const bool wideCodes = flags & kWideCodes;
    const uint32_t offsetSize = wideOffsets ? 4 : 2;
    const uint32_t tableStart = m_pos;
    // A font without glyphs (a device font) may end right after its count.
    if (!m_readError && glyphs == 0 && Remaining() == 0 && !(flags & kHasLayout))
        return true;
    // The offsets and the code-table offset must be in the body before
    // anything is sized from the glyph count.
    if (m_readError || Remaining() < (glyphs + 1ull) * offsetSize)
        return Fail();
    // Glyph offsets count from the start of the offset table, so none may exceed the bytes from
    // there to the end of the body.
    const uint64_t bodyFromTable = m_in.size() - tableStart;
    for (uint32_t i = 0; i < glyphs; ++i) {
        const uint32_t offset = wideOffsets ? GetDWord() : GetWord();
        if (offset > bodyFromTable)
            return Fail();
    }
    const uint32_t codeOffset = wideOffsets ? GetDWord() : GetWord();
    if (glyphs) {
        // Three wide codes starting at codeStart need codeStart + 6 to be no more than the body
        // size.
        const uint64_t codeStart = static_cast<uint64_t>(tableStart) + codeOffset;
        if (codeStart + static_cast<uint64_t>(glyphs) * (wideCodes ? 2 : 1) > m_in.size())
            return Fail();
        m_codeTable.resize(glyphs);
        m_pos = static_cast<uint32_t>(codeStart);
        for (CodeAdvPair& entry : m_codeTable)
            entry.code = wideCodes ? GetWord() : GetByte();
    }

    if (flags & kHasLayout) {
        GetWord();  // ascent
        GetWord();  // descent
        GetWord();  // leading
        // Advances take one word per glyph.
        if (m_readError || Remaining() < glyphs * 2ull)
            return Fail();
        for (CodeAdvPair& entry : m_codeTable)
            entry.advance = static_cast<int16_t>(GetWord());
        // Before version 7 the bounds and kerning are not read, so the kerning table stays empty.
        if (m_fontVersion >= 7) {
            for (uint32_t i = 0; i < glyphs && !m_readError; ++i) {
                SRECT bounds;
                GetRect(bounds);
            }
            const int16_t count = static_cast<int16_t>(GetWord());
            if (m_readError)
                return Fail();
            // The count is read as signed; a zero or negative count leaves the table empty.
            if (count > 0) {
                m_kerningTable.resize(static_cast<size_t>(count));
                // When not every entry fits, the table keeps its count with zeroed entries, and
                // parsing still succeeds.
                if (Remaining() >= static_cast<uint64_t>(count) * (wideCodes ? 6 : 4)) {
                    for (KERNINGITEM& k : m_kerningTable) {
                        k.code1 = wideCodes ? GetWord() : GetByte();
                        k.code2 = wideCodes ? GetWord() : GetByte();
                        k.adjustment = static_cast<int16_t>(GetWord());
                    }
                }
            }
        }
        m_hasLayout = true;
    }
    if (m_readError)
        return Fail();
    return true;
}

bool DefineFontTagModifier::LoadFromRecords(const uint8_t* bytes, uint32_t start, uint32_t limit)
{
    uint32_t pos = start;
    // At most kMaxTags records are walked. The walk stops at an End record or the first unreadable
    // record, and only the first DefineFont2/3 record found is parsed.
    for (unsigned long n = 0; n < CSWFBaseParse::kMaxTags; ++n) {
        SWFRecordSpan rec;
        if (!ReadRecordSpan(bytes, limit, pos, rec) || rec.code == kTagEnd)
            break;
        if (rec.code == kTagDefineFont2 || rec.code == kTagDefineFont3) {
            SetBuffer(bytes + rec.body, rec.BodyLength(), false);
            m_tagCode = rec.code;
            return ParseDefineFont(rec.code == kTagDefineFont2 ? 2 : 3);
        }
        pos = rec.end;
    }
    InitBuf();
    return Fail();
}

bool DefineFontTagModifier::LoadFont(const std::string& path)
{
    CSWFBaseParse movie;
    if (!movie.ParseFileStructure(path.c_str(), true) || !movie.m_pData) {
        InitBuf();
        return Fail();
    }
    // The movie's version decides whether kerning is read.
    m_fontVersion = movie.m_nVersion;
    return LoadFromRecords(movie.m_pData, movie.m_nTagsStart, movie.m_nDataLength);
}

bool DefineFontTagModifier::LoadFontFromMemory(const uint8_t* bytes, uint32_t length)
{
    // Null bytes count as zero length, so no record is found and Fail answers.
    return LoadFromRecords(bytes, 0, bytes ? length : 0);
}

const DefineFontTagModifier* DefineFontTagModifier::Metrics() const
{
    if (m_hasLayout)
        return this;
    const DefineFontTagModifier& fallback = DefaultFont();
    return fallback.m_hasLayout ? &fallback : nullptr;
}

int DefineFontTagModifier::GetKerning(uint16_t code, uint16_t next) const
{
    const DefineFontTagModifier* font = Metrics();
    if (!font)
        return 0;
    for (const KERNINGITEM& k : font->m_kerningTable)
        if (k.code1 == code && k.code2 == next)
            return k.adjustment;
    return 0;
}

int DefineFontTagModifier::GetAdvance(uint16_t code, uint16_t next) const
{
    const DefineFontTagModifier* font = Metrics();
    if (!font)
        return 0;
    int advance = 0;
    for (const CodeAdvPair& entry : font->m_codeTable)
        if (entry.code == code) {
            advance = entry.advance;
            break;
        }
    // Kerning is added before any scaling: 'A' with advance 600 followed by 'V' at -40 gives 560.
    if (next != 0)
        advance += font->GetKerning(code, next);
    // DefineFont3 metrics are in twentieths.
    if (font->m_tagCode == kTagDefineFont3)
        advance /= 20;
    return advance;
}

int DefineFontTagModifier::AddCompositeFontToList(std::unique_ptr<DefineFontTagModifier> font)
{
    if (font)
        CompositeList().push_back(std::move(font));
    // Answers the count after adding; a null font leaves the list as it was.
    return static_cast<int>(CompositeList().size());
}

const DefineFontTagModifier::FontList& DefineFontTagModifier::GetCompositeReplaceFontList()
{
    return CompositeList();
}

int DefineFontTagModifier::CompositeReplaceFontCount()
{
    return static_cast<int>(CompositeList().size());
}

void DefineFontTagModifier::ReleaseCompositeFontList()
{
    CompositeList().clear();
}

DefineFontTagModifier& DefineFontTagModifier::DefaultFont()
{
    static DefineFontTagModifier font;
    return font;
}

// Every face, bold and italic choice answers the same default font.
DefineFontTagModifier& DefineFontTagModifier::GetFont(const std::string&, bool, bool)
{
    return DefaultFont();
}
