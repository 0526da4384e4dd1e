// Reader handlers of the button tags: DefineButton, DefineButton2 and
// DefineButtonCxform. A button becomes a sprite-like node that lists the
// characters its records use, estimates its bounds and owns its action blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// The button record flags byte: four state bits, then two bits that tell ParseButtonRecord whether
// a filter list and a blend mode byte follow.
constexpr unsigned long kStateUp = 0x01, kStateOver = 0x02, kStateDown = 0x04, kStateHit = 0x08;
constexpr unsigned long kHasFilterList = 0x10, kHasBlendMode = 0x20;

// The states in which a record shows its character: "Up Over Down Hit".
std::string StateText(unsigned long flags) {
    // For example, flags 0x05 give "Up Down": each name adds a trailing space and the last one is
    // removed, and no state bits give an empty string.
    std::string text;
    if (flags & kStateUp)
        text += "Up ";
    if (flags & kStateOver)
        text += "Over ";
    if (flags & kStateDown)
        text += "Down ";
    if (flags & kStateHit)
        text += "Hit ";
    if (!text.empty())
        text.pop_back();
    return text;
}

// Truncates toward zero before scaling, so 1.9 px gives 20 twips and -1.9 gives -20. The clamp
// keeps the double inside int32 range before the cast.
int32_t ToTwips(double pixels) {
    const double t = std::trunc(pixels) * 20.0;
    return static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// Widens `into` by `r` mapped through the matrix (pixel arithmetic, truncated).
void WidenByMapped(SRECT& into, const SRECT& r, const MATRIX& m) {
    // Matrix fields are 16.16 fixed point, so dividing by 65536 gives the factors. For example,
    // scaleX 0x20000 (2.0) maps a corner at x = 200 twips (10 px) to 20 px = 400 twips before
    // translateX is added.
    const float a = static_cast<float>(m.scaleX) / 65536.0f, b = static_cast<float>(m.rotateSkew0) / 65536.0f,
                c = static_cast<float>(m.rotateSkew1) / 65536.0f, d = static_cast<float>(m.scaleY) / 65536.0f;
    // All four corners are mapped because rotation or skew can move any of them to the extreme.
    // `into` only grows and never shrinks.
    const int32_t xs[2] = {r.xmin, r.xmax}, ys[2] = {r.ymin, r.ymax};
    for (int32_t x : xs) {
        for (int32_t y : ys) {
            const double px = x / 20.0, py = y / 20.0;
            // The translation is added in 64 bits and then clamped, so a large translate cannot
            // overflow int32.
            const int64_t mx = static_cast<int64_t>(ToTwips(px * a + py * c)) + m.translateX;
            const int64_t my = static_cast<int64_t>(ToTwips(px * b + py * d)) + m.translateY;
            const auto clamp32 = [](int64_t v) {
                return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
            };
            into.xmin = std::min(into.xmin, clamp32(mx));
            into.xmax = std::max(into.xmax, clamp32(mx));
            into.ymin = std::min(into.ymin, clamp32(my));
            into.ymax = std::max(into.ymax, clamp32(my));
        }
    }
}

}  // namespace

// bodyStart lets the action offsets given to ParseClipAction count from the tag body. The third
// constructor argument is m_nButtonCount - 1, floored at 0.
void CSWFParse::ParseDefineButton(char* indent)
{
    const uint32_t bodyStart = m_nPos;
    const unsigned short id = GetWord();
    auto* button = new CSWFSpriteTag(id, kTagDefineButton, static_cast<unsigned short>(std::max(m_nButtonCount - 1, 0)),
                                     m_nTagOffset, m_nTagSize);
    // ParseButtonRecord reads m_pCurButton, so it must be set before the records are read.
    m_pCurButton = button;
    m_pRootTag->AddTag(button);

    // Records run until a zero flags byte or the tag end. Whatever bytes remain are one action
    // block with condition 0.
    while (m_nPos < m_nTagEnd) {
        const unsigned long flags = GetByte();
        if (flags == 0)
            break;
        ParseButtonRecord(indent, flags, false);
    }
    // If the records use up the whole tag, there are no actions.
    if (m_nPos >= m_nTagEnd)
        return;
    ParseClipAction(indent, 2, 0, static_cast<int>(m_nTagEnd - m_nPos), button, button, m_nPos - bodyStart, 0,
                    -1, -1);
}

void CSWFParse::ParseDefineButton2(char* indent)
{
    const uint32_t bodyStart = m_nPos;
    const uint32_t end = m_nTagEnd;
    const unsigned short id = GetWord();
    auto* button = new CSWFSpriteTag(id, kTagDefineButton2, static_cast<unsigned short>(std::max(m_nButtonCount - 1, 0)),
                                     m_nTagOffset, m_nTagSize);
    m_pCurButton = button;
    m_pRootTag->AddTag(button);

    // Bit 0 selects menu tracking; the property records only that bit.
    const uint8_t trackFlags = GetByte();
    button->AddProperty("Track As", std::string((trackFlags & 1) ? "Menu" : "Button"));
    // ActionOffset counts from the start of its own field. For example, a field at 103 holding 20
    // puts the actions at 123, and an offset of 0 lands before m_nPos and means no actions.
    const uint32_t offsetField = m_nPos;
    const uint32_t actionStart = offsetField + GetWord();

    while (m_nPos < end) {
        const unsigned long flags = GetByte();
        if (flags == 0)
            break;
        ParseButtonRecord(indent, flags, true);
    }

    // ActionOffset 0, or one pointing back into the records or out of the body: no actions.
    if (actionStart < m_nPos || actionStart >= end)
        return;
    // Each condition record is a U16 size (0 marks the last record, which runs to the tag end), a
    // U16 condition, then actions. At least 4 bytes must remain for the two words.
    uint32_t recordStart = actionStart;
    while (recordStart + 4 <= end) {
        m_nPos = recordStart;
        const uint16_t size = GetWord();
        const uint32_t recordEnd = recordStart + size;
        // A non-zero size under 4 cannot hold its own header, and one past the end would read
        // outside the tag; either stops the loop.
        if (size != 0 && (size < 4 || recordEnd > end))
            break;
        const uint16_t condition = GetWord();
        const uint32_t actionsEnd = size == 0 ? end : recordEnd;
        ParseClipAction(indent, 2, condition, static_cast<int>(actionsEnd - m_nPos), button, button,
                        m_nPos - bodyStart, 0, -1, -1);
        if (size == 0 || recordEnd >= end)
            break;
        recordStart = recordEnd;
    }
    // Puts the position at the tag end whatever ParseClipAction consumed, so the next tag is read
    // from the right place.
    m_nPos = end;
}

// Every field is read before any early return, so the stream position stays correct even when no
// link is made. The colour transform, filters and blend mode are read only to skip them.
void CSWFParse::ParseButtonRecord(char*, unsigned long flags, bool withColorTransform)
{
    CSWFTag* button = m_pCurButton;
    const unsigned short characterId = GetWord();
    GetWord();  // depth
    MATRIX matrix;
    GetMatrix(&matrix);
    if (withColorTransform) {
        CXFORM cx;
        GetCxform(&cx, true);
    }
    if (flags & kHasFilterList) {
        std::vector<CSWFFilter*> filters;
        ParseFilterList(filters);
        for (CSWFFilter* f : filters)
            delete f;
    }
    if (flags & kHasBlendMode)
        GetByte();

    // Id 0 names no character, and a record outside a button has nobody to link to.
    if (characterId == 0 || button == nullptr)
        return;
    button->AddUsedID(characterId);
    // Only the first record naming a character links it.
    if (button->FindTag(characterId, false))
        return;
    // The button is skipped as a character, so a button naming itself does not become its own
    // child.
    CSWFTag* character = m_pRootTag->FindTag(characterId, true);
    if (character == nullptr || character == button)
        return;
    character->AddUserID(button->ID());
    // The state text replaces any earlier description of the character.
    character->SetDesc(StateText(flags));
    button->AddTag(character);
    // Bounds grow by the character's rect placed through this record's matrix, and only for the
    // first record that names the character.
    WidenByMapped(button->m_tagPair.rect, character->m_tagPair.rect, matrix);
}

// Only skips the body: the button id, then colour transforms until the tag end.
void CSWFParse::ParseDefineButtonCxform(char*)
{
    GetWord();  // button ID
    while (m_nPos < m_nTagEnd) {
        const uint32_t before = m_nPos;
        CXFORM cx;
        GetCxform(&cx, false);
        // Stops when a transform reads no bytes, so the loop cannot spin forever at the same
        // position.
        if (m_nPos <= before)
            break;
    }
}
