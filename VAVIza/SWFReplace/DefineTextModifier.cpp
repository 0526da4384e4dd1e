#include "VAVIza/SWFReplace/DefineTextModifier.h"

#include <algorithm>
#include <memory>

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

constexpr int kMaxHeightPixels = 3276;  // heights are 16-bit twips
constexpr int kDefaultHeightPixels = 12;

// The bytes of the first record of `code` the collection writes (header
// included); false when there is none.
bool WrittenRecord(FObjCollection& col, uint16_t code, std::vector<uint8_t>& bytes, SWFRecordSpan& span)
{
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
    if (body.size() < 5 || body[2] & 0x04)
        return body.size() >= 5;
    const bool wideOffsets = body[2] & 0x08;
    const size_t table = 5 + static_cast<size_t>(body[4]) + 2;
    if (body.size() < table)
        return false;
    const size_t glyphs = body[table - 2] | body[table - 1] << 8;
    const size_t width = wideOffsets ? 4 : 2;
    if (body.size() < table + (glyphs + 1) * width)
        return false;
    size_t codeOffset = 0;
    for (size_t i = 0; i < width; ++i)
        codeOffset |= static_cast<size_t>(body[table + glyphs * width + i]) << (8 * i);
    const size_t codes = table + codeOffset;
    if (codes > body.size() || body.size() - codes < glyphs)
        return false;
    for (size_t i = glyphs; i-- > 0;)
        body.insert(body.begin() + static_cast<long>(codes + i + 1), 0);
    body[2] |= 0x04;
    return true;
}

kroColor ColorOf(int argb)
{
    const auto v = static_cast<uint32_t>(argb);
    return kroColor(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                    static_cast<uint8_t>(v >> 24));
}

}  // namespace

bool DefineTextModifier::DrawsGlyph(wchar_t c)
{
    return c != 9 && c != 10 && c != 13 && static_cast<uint32_t>(c) <= 0xFFFF;
}

std::unique_ptr<DefineFontTagModifier> DefineTextModifier::BuildTextFont(CSWFParse& movie, kroFont& font,
                                                                         const std::wstring& text,
                                                                         const std::string& nameSuffix,
                                                                         bool holdSecondId, bool& noIdLeft)
{
    for (wchar_t c : text)
        if (DrawsGlyph(c) && !font.m_glyphCache.count(static_cast<uint16_t>(c)))
            font.GetCharShape(static_cast<uint16_t>(c), true);
    FObjCollection col;
    std::vector<uint8_t> bytes;
    SWFRecordSpan span;
    // Id, flags, language, name length.
    if (!kroSWFEngine().CreateSWFFont2(&col, &font) || !WrittenRecord(col, 48, bytes, span) || span.BodyLength() < 5)
        return nullptr;
    std::vector<uint8_t> body(bytes.begin() + span.body, bytes.begin() + span.end);
    const size_t nameLength = body[4];
    if (body.size() < 5 + nameLength || !WidenFontCodes(body))
        return nullptr;
    if (!nameSuffix.empty()) {
        // The name keeps within its length byte.
        const size_t suffix = std::min<size_t>(nameSuffix.size(), 255);
        const size_t kept = std::min(nameLength, 255 - suffix);
        body.erase(body.begin() + 5 + static_cast<long>(kept), body.begin() + 5 + static_cast<long>(nameLength));
        body.insert(body.begin() + 5 + static_cast<long>(kept), nameSuffix.begin(),
                    nameSuffix.begin() + static_cast<long>(suffix));
        body[4] = static_cast<uint8_t>(kept + suffix);
    }
    const uint16_t id = movie.GetMinAvailableID();
    if (!id) {
        noIdLeft = true;
        return nullptr;
    }
    movie.AddID(id, false);
    body[0] = static_cast<uint8_t>(id);
    body[1] = static_cast<uint8_t>(id >> 8);
    auto record = std::make_unique<DefineFontTagModifier>();
    if (!record->SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false))
        return nullptr;
    record->m_tagCode = span.code;
    // Held while the record is read; the record's own id wins.
    if (holdSecondId) {
        if (const uint16_t held = movie.GetMinAvailableID()) {
            movie.AddID(held, false);
            record->m_fontId = held;
        }
    }
    if (!record->ParseDefineFont(2))
        return nullptr;
    return record;
}

DefineTextModifier::~DefineTextModifier() = default;

void DefineTextModifier::Modify()
{
    if (m_settings)
        ProcessDefineTextRegenerate1();
    else if (m_textMode == kUseNewFont)
        ProcessDefineTextUseNewFont();
    else
        ProcessDefineTextUseMixedFont();
}

bool DefineTextModifier::ReplaceString(std::string& text)
{
    if (!m_stringRepFunc)
        return false;
    std::string copy = text;
    const char* result = m_stringRepFunc(g_CTX, 0, copy.data());
    if (!result)
        return false;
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
    m_pos = 0;
    InitBits();
    const uint16_t id = GetWord();
    SRECT bounds;
    GetRect(bounds);
    MATRIX matrix;
    GetMatrix(matrix);
    const uint32_t placeEnd = Position();
    if (ReadFailed())
        return;

    std::wstring text = CUTF8::UTF2WSTR(m_settings->text);
    std::erase(text, L'\n');
    kroFont font(m_settings->fontName.c_str(), m_settings->bold, m_settings->italic);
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
    layout.ConvertFromKroText();
    layout.ConvertToKroText();
    // The layout places glyphs without advances: each one reaches the next
    // of its line, the last one of a line by the font's metrics.
    for (auto it = layout.m_glyphRecords.begin(); it != layout.m_glyphRecords.end(); ++it) {
        kroTextGlyphRecord& glyph = **it;
        glyph.m_pFont = &font;
        glyph.m_color = color;  // the layout keeps colours opaque
        const auto next = std::next(it);
        if (next != layout.m_glyphRecords.end() && (*next)->m_y == glyph.m_y && (*next)->m_x >= glyph.m_x &&
            (*next)->m_x - static_cast<int64_t>(glyph.m_x) <= 0xFFFF)
            glyph.m_nAdvance = (*next)->m_x - glyph.m_x;
        else
            glyph.m_nAdvance = static_cast<int32_t>(static_cast<int64_t>(font.GetAdvance(glyph.m_nCode, 0)) *
                                                    glyph.m_nHeight / kroFont::kUnitsPerEm);
    }
    layout.m_textType = gtextStatic;
    font.m_id = fontId;
    FObjCollection textCol;
    std::vector<uint8_t> textBytes;
    SWFRecordSpan textSpan;
    kroSWFEngine engine;
    if (!engine.CreateStaticText(&textCol, &layout) || !WrittenRecord(textCol, 33, textBytes, textSpan))
        return;

    // The written body with the record's own id, bounds and matrix bytes.
    CSWFBufferModifier written;
    if (!written.SetBuffer(textBytes.data() + textSpan.body, textSpan.BodyLength(), false))
        return;
    written.GetWord();
    SRECT ignoredBounds;
    written.GetRect(ignoredBounds);
    MATRIX ignoredMatrix;
    written.GetMatrix(ignoredMatrix);
    if (written.ReadFailed())
        return;
    const auto& body = written.Input();
    m_out.assign(m_in.begin(), m_in.begin() + placeEnd);
    m_out[0] = static_cast<uint8_t>(id);
    m_out[1] = static_cast<uint8_t>(id >> 8);
    m_out.insert(m_out.end(), body.begin() + written.Position(), body.end());
    DefineFontTagModifier::AddCompositeFontToList(std::move(fontRecord));
    m_modified = true;
}

void DefineTextModifier::ProcessDefineTextRegenerate() {}
void DefineTextModifier::ProcessDefineTextUseNewFont() {}
void DefineTextModifier::ProcessDefineTextUseMixedFont() {}

int DefineTextModifier::EstablishTextRecordSegment(const std::string&, const std::string&,
                                                   std::vector<TextRecordSegment>&)
{
    return -1;
}

std::string DefineTextModifier::GetAllCharInFontTable(const FONTCODETABLE&) const
{
    return {};
}
