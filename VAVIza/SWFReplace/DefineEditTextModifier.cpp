/*
 * Rebuilds a DefineEditText record. ProcessDefineEditText reads the old fields in order and keeps
 * the byte ranges of the bounds, font class, layout and variable name to copy back. It asks the
 * contained-replace callback for the new text, then writes a new record with flags chosen by the
 * settings kind. Kind 2 builds a font for the new text and hands it to the composite font list
 * once the record is written; kind 3 turns the field into HTML text. Any other kind changes the
 * record only when the callback supplied a text.
 */
#include "VAVIza/SWFReplace/DefineEditTextModifier.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"
#include "VAVIza/SWFReplace/DefineTextModifier.h"

namespace {

// Bits of the 16-bit flag word as GetWord returns it; the unnamed bit 0x0400 passes through
// unchanged.
enum : uint16_t {
    kHasFont = 0x0001,
    kHasMaxLength = 0x0002,
    kHasTextColor = 0x0004,
    kReadOnly = 0x0008,
    kPassword = 0x0010,
    kMultiline = 0x0020,
    kWordWrap = 0x0040,
    kHasText = 0x0080,
    kUseOutlines = 0x0100,
    kHTML = 0x0200,
    kBorder = 0x0800,
    kNoSelect = 0x1000,
    kHasLayout = 0x2000,
    kAutoSize = 0x4000,
    kHasFontClass = 0x8000,
};

// Writes low byte first, matching how GetWord reads.
void PutWord(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void SetFlag(uint16_t& flags, uint16_t mask, bool on)
{
    flags = static_cast<uint16_t>(on ? flags | mask : flags & ~mask);
}

// The edit flags the settings choose.
void ApplyEditFlags(uint16_t& flags, const FONT_SETTINGS& s)
{
    // NoSelect is set only for a field that is neither editable nor selectable, and word wrap also
    // sets Multiline.
    SetFlag(flags, kReadOnly, !s.editable);
    SetFlag(flags, kPassword, s.lineType == kTextPassword);
    SetFlag(flags, kMultiline, s.lineType == kTextMultiline || s.lineType == kTextWordWrap);
    SetFlag(flags, kWordWrap, s.lineType == kTextWordWrap);
    SetFlag(flags, kBorder, s.border);
    SetFlag(flags, kNoSelect, !s.editable && !s.selectable);
}

}  // namespace

DefineEditTextModifier::~DefineEditTextModifier() = default;

void DefineEditTextModifier::ProcessDefineEditText()
{
    m_out.clear();
    m_modified = false;
    m_pos = 0;
    InitBits();
    // The old record, field by field; byte ranges kept to be written back.
    GetWord();
    // Bytes from 0 up to boundsEnd hold the character id and the bounds, and are copied back
    // unchanged.
    SRECT bounds;
    GetRect(bounds);
    const uint32_t boundsEnd = Position();
    uint16_t flags = GetWord();
    const uint16_t fontId = flags & kHasFont ? GetWord() : 0;
    const uint32_t classStart = Position();
    std::string fontClass;
    if (flags & kHasFontClass)
        GetAS12String(fontClass);
    const uint32_t classEnd = Position();
    // The height is present when either a font id or a font class is.
    const uint16_t height = flags & (kHasFont | kHasFontClass) ? GetWord() : 0;
    // Default is opaque black in the 0xAARRGGBB form the writer below uses.
    const uint32_t color = flags & kHasTextColor ? GetColor(true) : 0xFF000000u;
    const uint16_t maxLength = flags & kHasMaxLength ? GetWord() : 0;
    const uint32_t layoutStart = Position();
    if (flags & kHasLayout)
        for (int i = 0; i < 9; ++i)
            GetByte();
    const uint32_t layoutEnd = Position();
    const uint32_t nameStart = Position();
    std::string name;
    GetAS12String(name);
    const uint32_t nameEnd = Position();
    std::string initial;
    if (flags & kHasText)
        GetAS12String(initial);
    // A truncated record leaves m_modified false, so the caller drops the request.
    if (ReadFailed())
        return;

    std::string text;
    char* supplied = nullptr;
    // The callback sees the old initial text only when the record had one. Its answer is copied
    // here and freed with delete[].
    if (m_SzContainedRepFunc &&
        m_SzContainedRepFunc(g_CTX, flags & kHasText ? initial.data() : nullptr, &supplied) && supplied)
        text = supplied;
    delete[] supplied;

    // Appends an unchanged slice of the input; the offsets were taken with Position() while
    // reading.
    const auto bytes = [&](uint32_t from, uint32_t to) { m_out.insert(m_out.end(), m_in.begin() + from, m_in.begin() + to); };
    const int kind = m_settings ? m_settings->kind : 0;
    std::unique_ptr<DefineFontTagModifier> fontRecord;
    uint16_t newHeight = height;
    uint32_t newColor = color;
    if (kind == 2) {
        // A new font holding the glyphs of the new text.
        if (!m_movie)
            return;
        const std::wstring wide = CUTF8::UTF2WSTR(text);
        kroFont font(m_settings->fontName.c_str(), m_settings->bold, m_settings->italic);
        std::string suffix;
        if (flags & kUseOutlines) {
            char buf[24];
            // Only outline fields get a suffix; with one font already in the composite list, it
            // reads "(M2)".
            std::snprintf(buf, sizeof buf, "(M%d)", DefineFontTagModifier::CompositeReplaceFontCount() + 1);
            suffix = buf;
        }
        fontRecord = DefineTextModifier::BuildTextFont(*m_movie, font, wide, suffix, false, m_noIdLeft);
        if (!fontRecord)
            return;
        // The height is given in pixels and stored in twips. Settings height 12 gives 240; without
        // it, an old height of 250 becomes 250/20 = 12 and so 240. The cap of 3276 keeps 3276*20 =
        // 65520 within 16 bits.
        const int pixels = m_settings->height > 0 ? std::min(m_settings->height, 3276) : height / 20;
        newHeight = static_cast<uint16_t>(pixels * 20);
        newColor = static_cast<uint32_t>(m_settings->color);
        ApplyEditFlags(flags, *m_settings);
        SetFlag(flags, kHasFont, true);
        // The class is dropped because the new font is referred to by its id.
        SetFlag(flags, kHasFontClass, false);
        SetFlag(flags, kHasTextColor, true);
        SetFlag(flags, kHasText, !text.empty());
    } else if (kind == 3) {
        ApplyEditFlags(flags, *m_settings);
        SetFlag(flags, kUseOutlines, false);
        SetFlag(flags, kHasLayout, false);
        SetFlag(flags, kAutoSize, false);
        SetFlag(flags, kHTML, true);
        SetFlag(flags, kHasText, true);
    } else if (!supplied) {
        // Without settings only a supplied text changes the record.
        return;
    } else {
        SetFlag(flags, kHasText, true);
    }

    bytes(0, boundsEnd);
    PutWord(m_out, flags);
    if (flags & kHasFont)
        PutWord(m_out, fontRecord ? fontRecord->m_fontId : fontId);
    if (flags & kHasFontClass)
        bytes(classStart, classEnd);
    if (flags & (kHasFont | kHasFontClass))
        PutWord(m_out, newHeight);
    // Stored R, G, B, then alpha: 0x80FF0000 is written as FF 00 00 80.
    if (flags & kHasTextColor) {
        m_out.push_back(static_cast<uint8_t>(newColor >> 16));
        m_out.push_back(static_cast<uint8_t>(newColor >> 8));
        m_out.push_back(static_cast<uint8_t>(newColor));
        m_out.push_back(static_cast<uint8_t>(newColor >> 24));
    }
    if (flags & kHasMaxLength)
        PutWord(m_out, maxLength);
    if (flags & kHasLayout) {
        // Kind 2 replaces only the first layout byte, the alignment, and keeps the other eight
        // bytes of the old layout.
        if (kind == 2) {
            const uint8_t align = static_cast<uint8_t>(m_settings->align);
            m_out.push_back(align);
            m_out.insert(m_out.end(), m_in.begin() + layoutStart + 1, m_in.begin() + layoutEnd);
        } else {
            bytes(layoutStart, layoutEnd);
        }
    }
    bytes(nameStart, nameEnd);
    if (flags & kHasText) {
        m_out.insert(m_out.end(), text.begin(), text.end());
        // The text field is zero-terminated.
        m_out.push_back(0);
    }
    // Handed over only after the record is complete, so an early return leaves the composite list
    // untouched.
    if (fontRecord)
        DefineFontTagModifier::AddCompositeFontToList(std::move(fontRecord));
    m_modified = true;
}

int DefineEditTextModifier::ModifedDynamicTextUesdFontID(uint8_t* record, uint32_t length, uint16_t fontId,
                                                         bool hasHeader)
{
    if (!record || length < 1)
        return 0;
    if (hasHeader && length < 2)
        return 0;
    // The long header form is told by the short length 63.
    const uint32_t header = hasHeader ? ((record[0] & 0x3F) == 0x3F ? 6 : 2) : 0;
    if (length < header + 3)
        return 0;
    const int boundsLength = ((record[header + 2] >> 3) * 4 + 5 + 7) / 8;
    const uint32_t at = header + 4 + static_cast<uint32_t>(boundsLength);
    if (at + 2 > length)
        return 0;
    record[at] = static_cast<uint8_t>(fontId);
    record[at + 1] = static_cast<uint8_t>(fontId >> 8);
    return boundsLength;
}
