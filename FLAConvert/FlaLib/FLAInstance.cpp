/*
 * Writes the instance records for placed symbols, sprites, buttons, videos and texts into the page
 * storage's stream, choosing each layout from the document version that Version() reads.
 * CFLACKey::Write emits the common record from the key's first placement. Sprites and buttons call
 * it first and then append their own section, while videos and texts write a header of their own.
 * A text record splits its blocks into runs of UTF-16 units cut by Chunks, and WriteRun writes
 * each run's format followed by its characters. Every writer returns m_index, or -1 with nothing
 * written when the key has no first placement.
 */
#include "FLAConvert/FlaLib/FLAInstance.h"

#include <algorithm>
#include <string>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "FLAConvert/FlaLib/FLALibRecords.h"
#include "FLAConvert/FlaLib/FLAMorphShape.h"
#include "FLAConvert/FlaLib/FLAScript.h"
#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextFormat.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Upper bound on UTF-16 units per text run; Chunks may cut one unit earlier to keep a surrogate
// pair whole.
constexpr size_t kRunUnits = 512;

// Every layout branch reads this shared static, so a record's shape follows the version in force
// when Write runs.
int Version() { return CFLAContents::m_flaVersion; }

// Adds in double so the sum goes through FLASaturate before becoming an int32_t; edit-text bounds
// use +40 on left and top, -40 on right and bottom.
int32_t Inset(int32_t v, int32_t by) { return FLASaturate(double(v) + by); }

// Text as UTF-16 units.
std::u16string Units(const std::wstring& text) { return CUTF8::WSTR2UTF16(text); }

// Joins a high surrogate and the low surrogate after it into one code point, e.g. D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; any unpaired surrogate passes through unchanged.
std::wstring Wide(const std::u16string& units)
{
    std::wstring out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        out += static_cast<wchar_t>(c);
    }
    return out;
}

// Cuts at most `limit` units, never between the two units of a pair.
std::vector<std::u16string> Chunks(const std::u16string& units, size_t limit)
{
    std::vector<std::u16string> out;
    size_t at = 0;
    // Empty input gives no chunks, which is why an empty block produces no run.
    while (at < units.size()) {
        size_t n = std::min(limit, units.size() - at);
        // If the cut would leave a high surrogate last, the chunk shrinks by one so the pair moves
        // on: 511 letters, a pair and a letter give 511 and 3. The n > 1 guard keeps a limit of 1
        // from making an empty chunk and looping forever.
        if (at + n < units.size() && n > 1 && units[at + n - 1] >= 0xD800 && units[at + n - 1] <= 0xDBFF) --n;
        out.push_back(units.substr(at, n));
        at += n;
    }
    return out;
}

// Face, URL and target: narrow in version 6, UTF-16 without marker after.
void RunString(oFLABinStream& os, const std::wstring& s)
{
    if (Version() <= 6)
        os.WriteAnsiString(s, false);
    else
        os.WriteUnicodeString(s, false, false);
}

// One text run: the paragraph and block whose format it writes, plus at most kRunUnits units; a
// null paragraph writes zero paragraph fields.
struct Run {
    const CParagraph* para;
    const CTextBlock* block;
    std::u16string units;
};

// withCount is false only for the single run of an empty text; the count fits in 16 bits because
// Chunks keeps runs at 512 units or fewer.
void WriteRun(oFLABinStream& os, const Run& run, bool withCount, const kroText& text)
{
    const int v = Version();
    const CTextBlock& b = *run.block;
    if (withCount) os.U16(static_cast<uint16_t>(run.units.size()));
    // Run format tag: 7 up to version 6, 10 in version 7, 12 from version 8.
    os.U8(v <= 6 ? 7 : v == 7 ? 10 : 12);
    os.U16(static_cast<uint16_t>(b.m_nFontSize));
    RunString(os, b.m_strFontFace);
    // Colour goes out as bits 0-7, 8-15 and 16-23 then a fixed 255, so 0x0000FF gives FF 00 00 FF.
    os.U8(b.m_clrFont & 0xFF);
    os.U8((b.m_clrFont >> 8) & 0xFF);
    os.U8((b.m_clrFont >> 16) & 0xFF);
    os.U8(255);
    os.U16(18);
    os.U8(b.m_bBold ? 1 : 0);
    os.U8(b.m_bItalic ? 1 : 0);
    os.U8(0);
    os.U8(0);
    // Positions 0 and 1 are kept; any other value is written as 2.
    os.U8(b.m_eCharLocate == 0 ? 0 : b.m_eCharLocate == 1 ? 1 : 2);
    // The document's codes for centre and right are the other way round.
    const uint32_t align = run.para ? run.para->m_nAlignType : 0;
    // Alignment 1 goes out as 2, and any code above 2 as 3.
    os.U8(align == 0 ? 0 : align == 1 ? 2 : align == 2 ? 1 : 3);
    const CParagraph* p = run.para;
    // Indent, line spacing, left and right margins and character spacing, each narrowed to a
    // short; with no paragraph the first four are 0.
    for (int value : {p ? p->m_nIndent : 0, p ? p->m_nLineSpacing : 0, p ? p->m_nMarginLeft : 0,
                      p ? p->m_nMarginRight : 0, b.m_nCharSpacing})
        os << static_cast<short>(value);
    RunString(os, b.m_strLink);
    os.U16(0);
    os.U8(0);
    if (v >= 7) os.U8(0);
    RunString(os, b.m_strTarget);
    // Version 8 adds a fixed 2, the text's anti-alias type, thickness and sharpness, and the
    // target again as UTF-16.
    if (v >= 8) {
        os.U8(2);
        os.U8(text.m_nAntiAliasType);
        os << text.m_fThickness << text.m_fSharpness;
        os.WriteUnicodeString(b.m_strTarget, false, false);
    }
    // Version 7 and later write raw UTF-16 units; earlier versions rejoin them into wide
    // characters and write the narrow bytes with no length.
    if (v >= 7) {
        for (char16_t u : run.units) os.U16(u);
    } else {
        const std::string bytes = _MY_W2A_V2(Wide(run.units));
        os.WriteArrayData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
}

}  // namespace

CFLACKey::~CFLACKey()
{
    // Only an owned key is freed; a borrowed key stays with whoever lent it.
    if (!m_borrowed) delete m_key;
}

int64_t CFLACKey::Write(CFLAPageStorage& storage)
{
    const kroCharacter* p = m_key ? m_key->GetCharacter(0) : nullptr;
    // Returning here leaves the stream untouched, so a caller can drop the entry.
    if (!p) return -1;
    oFLABinStream& os = storage.get_os();
    const int v = Version();
    os.U8(0);
    os.U16(0);
    int32_t x, y;
    // The anchor is mapped through the placement matrix; matrix (1, 1, 0, 0, 100, -20) with anchor
    // (5, 6) gives 105 and -14.
    FLATransformPoint(p->m_matrix, m_key->m_ptAnchor.x, m_key->m_ptAnchor.y, x, y);
    os.I32(x);
    os.I32(y);
    if (v >= 8) {
        os.U8(0);
        os.U8(m_key->m_bCacheAsBitmap);
    }
    // Record tag: 10 up to version 6, 14 in version 7, 19 from version 8.
    os.U8(v <= 6 ? 10 : v == 7 ? 14 : 19);
    os.WriteGMatrix(p->m_matrix);
    os.U32(0);
    os.U8(1);
    os.WriteGCxform(p->m_cxform);
    // Colour-transform flag: 0 for an identity transform, 3 for any other.
    os.U16(p->m_cxform == kroCxform() ? 0 : 3);
    os.U16(0);
    os.U32(0xFFFFFFFFu);
    os.WriteShortString(std::string());
    // An explicit m_characterId wins, then the placed object's id, else 0.
    os.U32(m_characterId ? m_characterId : m_key->m_obj ? m_key->m_obj->m_id : 0);
    if (v >= 8) {
        // Version 8 writes the 0x01000000 marker plus filter data, or a zero word when there are
        // no filters.
        if (!p->m_filters.empty()) {
            os.U32(0x01000000u);
            FLAWriteFilters(storage, p->m_filters);
        } else {
            os.U32(0);
        }
    }
    if (v == 7) {
        os.U8(0);
        os.U16(0);
    } else if (v >= 8) {
        // Blend mode 0 is written as 1, so modes 0 and 1 give the same byte.
        os.U8(m_key->m_blendMode == 0 ? 1 : m_key->m_blendMode);
        os.U16(0);
    }
    return m_index;
}

int64_t CFLASprite::Write(CFLAPageStorage& storage)
{
    // A failed common record wrote nothing, so the sprite fields are skipped as well.
    if (CFLACKey::Write(storage) < 0) return -1;
    oFLABinStream& os = storage.get_os();
    const int v = Version();
    os.U8(v >= 7 ? 8 : 6);
    FLAWriteAction(m_key->m_action.get(), os, nullptr);
    os.WriteShortString(m_key->m_name);
    os.U8(2);
    // Parameters come from the key's action and go out as a 32-bit count then each record.
    const auto params = FLAComponentParams(m_key->m_action.get());
    os.U32(static_cast<uint32_t>(params.size()));
    for (const auto& param : params) param->WriteToStream(os);
    os.U32(1);
    os.U32(0);
    os.U32(1);
    if (v >= 7) {
        os.U32(1);
        os.U8(0);
        os.WriteShortString(std::string());
    }
    return m_index;
}

int64_t CFLAButton::Write(CFLAPageStorage& storage)
{
    if (CFLACKey::Write(storage) < 0) return -1;
    oFLABinStream& os = storage.get_os();
    // Button tag: 11 from version 7, else 8; the name follows a zero byte after the action.
    os.U8(Version() >= 7 ? 11 : 8);
    FLAWriteAction(m_key->m_action.get(), os, nullptr);
    os.U8(0);
    os.WriteShortString(m_key->m_name);
    os.U32(0);
    return m_index;
}

// Videos skip the common record and write a container block, the matrix, the frame size, the name
// and the object id.
int64_t CFLAVideo::Write(CFLAPageStorage& storage)
{
    const kroCharacter* p = m_key ? m_key->GetCharacter(0) : nullptr;
    if (!p) return -1;
    oFLABinStream& os = storage.get_os();
    // A non-video object still gets a record, with width and height 0.
    const auto* video = dynamic_cast<const kroVideo*>(m_key->m_obj);
    os.U8(0);
    os.U16(0);
    storage.WriteContainerBloak();
    os.U8(3);
    os.WriteGMatrix(p->m_matrix);
    os.U32(0);
    // Sizes are scaled by 20, so 320 x 240 becomes 6400 and 4800, each after a zero word.
    os.U32(video ? video->m_width * 20u : 0);
    os.U32(0);
    os.U32(video ? video->m_height * 20u : 0);
    os.U16(0);
    os.WriteShortString(m_key->m_name);
    os.U32(1);
    os.U16(m_key->m_obj ? m_key->m_obj->m_id : 0);
    return m_index;
}

int64_t CFLAText::Write(CFLAPageStorage& storage)
{
    const kroCharacter* p = m_key ? m_key->GetCharacter(0) : nullptr;
    const auto* text = m_key ? dynamic_cast<const kroText*>(m_key->m_obj) : nullptr;
    // Both a first placement and a kroText object are needed; otherwise nothing is written.
    if (!p || !text) return -1;
    oFLABinStream& os = storage.get_os();
    const int v = Version();
    os.U8(0);
    os.U16(0);
    storage.WriteContainerBloak();
    // Text tag: 9 up to version 6, 12 in version 7, 13 from version 8.
    os.U8(v <= 6 ? 9 : v == 7 ? 12 : 13);
    os.WriteGMatrix(p->m_matrix);

    // Runs of at most 512 units; a paragraph ending in a break adds "\r"
    // to its last block.
    std::vector<Run> runs;
    // Holds the first non-null block, even an empty one, so an empty text can still write its
    // format.
    Run first{nullptr, nullptr, {}};
    const auto& lines = text->m_lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const CParagraph* para = lines[i].get();
        if (!para) continue;
        // The model marks the first line of each paragraph: a line ends in a
        // break when the next one starts a paragraph.
        const bool breaks = i + 1 < lines.size() && lines[i + 1] && lines[i + 1]->m_bParaHead;
        for (auto it = para->m_TextBlockList.begin(); it != para->m_TextBlockList.end(); ++it) {
            if (!*it) continue;
            std::u16string units = Units((*it)->m_strText);
            // Only a breaking line's last block gets the \r: lines {ab, c} and {d} give runs of 2,
            // 2 and 1.
            if (breaks && std::next(it) == para->m_TextBlockList.end()) units += u'\r';
            if (!first.block) first = {para, it->get(), {}};
            // A long block becomes several runs sharing one format: 1300 units give 512, 512 and
            // 276.
            for (auto& chunk : Chunks(units, kRunUnits)) runs.push_back({para, it->get(), std::move(chunk)});
        }
    }
    // No runs, from no lines or only empty blocks, selects the countless single run below and sets
    // flag 0x4000.
    const bool empty = runs.empty();

    // Bounds go out as left, right, top, bottom; dynamic text moves each side 40 inward, so 0,
    // 2000, 0, 400 becomes 40, 1960, 40, 360.
    const kroRect& r = text->m_bounds;
    const bool edit = text->m_textType == gtextDynamic;
    if (edit) {
        os.I32(Inset(r.left, 40));
        os.I32(Inset(r.right, -40));
        os.I32(Inset(r.top, 40));
        os.I32(Inset(r.bottom, -40));
        os.U16(0);
        const kroDynaTextInfo& info = text->m_dynaInfo;
        const kroEmbedCharacterSet* set = text->m_pEmbedChars.get();
        const bool extras = set && !set->m_extraChars.empty();
        // The base flag is 3 for read-only, else 5 for password, else 1. A password field with
        // border, HTML and extras gives 5 | 0x40 | 0x8000 | 0x2100 = 0xA145, and word wrap's 0x18
        // already contains the multiline bit 0x10.
        uint16_t flags = info.IsReadOnly() ? 3 : info.IsPassword() ? 5 : 1;
        if (info.HasBorder()) flags |= 0x40;
        if (info.HasWordWarp()) flags |= 0x18;
        if (info.IsMultiline()) flags |= 0x10;
        if (!info.CanSelect()) flags |= 0x80;
        if (info.IsHTML()) flags |= 0x8000;
        if (empty) flags |= 0x4000;
        if (extras) flags |= 0x2100;
        os.U16(flags);
        os.U8(0);
        os.U8(0);
        os.U16(info.HasMaxLength() ? info.m_nMaxLength : 0);
        os.WriteShortString(info.m_strVariableName);
        // The extra characters follow the variable name as one short string holding every
        // character of the embed set.
        if (extras) {
            std::wstring all;
            for (uint16_t c : set->GetAllCharacters()) all += static_cast<wchar_t>(c);
            os.WriteShortString(all);
        }
    } else {
        os.I32(r.left);
        os.I32(r.right);
        os.I32(r.top);
        os.I32(r.bottom);
        os.U16(0);
        os.U16(empty ? 0x4000 : 0);
        os.U8(0);
        os.U8(0);
        os.U16(0);
        os.WriteShortString(std::string());
    }

    // An empty text writes one run with no count; without any block, a default-formatted empty
    // block stands in.
    if (empty) {
        static const CTextBlock kPlain(CTextFormat(), L"");
        if (!first.block) first.block = &kPlain;
        WriteRun(os, first, false, *text);
    } else {
        for (const Run& run : runs) WriteRun(os, run, true, *text);
    }
    // A zero count ends the run list, which is why the empty case never writes a count.
    os.U16(0);
    os.WriteShortString(edit ? m_key->m_name : std::string());
    os.U32(0);
    os.U8(1);
    os.U8(0);
    os.U16(0);
    if (v >= 7) {
        os.WriteShortString(std::string());
        os.WriteShortString(std::string());
    }
    // Version 8 writes a filter flag byte, the filter data when present, then two zero bytes.
    if (v >= 8) {
        if (!p->m_filters.empty()) {
            os.U8(1);
            FLAWriteFilters(storage, p->m_filters);
        } else {
            os.U8(0);
        }
        os.U8(0);
        os.U8(0);
    }
    return m_index;
}
