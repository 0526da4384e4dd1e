// Script tags (action blocks, init actions, clip events, ActionScript 3
// blocks) and filter lists.
#include <algorithm>
#include <cstring>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFFilterRead.h"
#include "SWFBase/SWFParse/SWFScriptSegments.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// Bytes of the movie buffer at `pos`, or null when nothing of it is inside the data.
unsigned char* BytesAt(CSWFBaseParse& p, uint32_t pos, unsigned long length)
{
    // The cast only drops the const from DataAt's result so the pointer can be handed on as
    // unsigned char*; nothing is written through it here. A null result means the requested range
    // is not inside the movie data.
    return const_cast<unsigned char*>(p.DataAt(pos, length));
}

}  // namespace

void CSWFParse::ParseDoAction(char*, int length, CSWFFrame* frame)
{
    // A negative length or a missing frame records nothing at all, not even the tag node.
    if (length < 0 || !frame)
        return;
    // The node is added to the frame before the body is checked, so a DoAction whose bytes lie
    // outside the data still shows as a control tag, just without an action segment.
    auto* node = new CSWFTag(0, kTagDoAction, 0, m_nTagOffset, m_nTagSize);
    frame->AddControlTag(node);
    unsigned char* bytes = BytesAt(*this, m_nPos, static_cast<unsigned long>(length));
    if (!bytes)
        return;
    // The segment spans length bytes starting at the current read position and points back at the
    // DoAction node.
    frame->AddAction(NewActionSegment(bytes, static_cast<unsigned long>(length),
                                      static_cast<unsigned long>(m_nSWFVersion), 1, 0, node, 0, 0));
}

void CSWFParse::ParseDoInitAction(char*, unsigned char ordinal)
{
    // The sprite ID is the first word of the body, and the actions follow it.
    unsigned short spriteID = GetWord();
    auto* node = new CSWFTag(0, kTagDoInitAction, ordinal, m_nTagOffset, m_nTagSize);
    // The node joins the root before the sprite lookup, so it is listed even when no sprite
    // matches.
    m_pRootTag->AddTag(node);
    CSWFTag* found = m_pRootTag->FindTag(spriteID, false);
    auto* sprite = dynamic_cast<CSWFSpriteTag*>(found);
    // Actions attach only to a sprite node other than the root, and only while the read position
    // has not passed the tag end.
    if (!sprite || sprite == m_pRootTag || m_nPos > m_nTagEnd)
        return;
    // The action bytes are the rest of the tag. For example, tag end 120 and position 102 after
    // the sprite ID give 18 bytes.
    unsigned long length = m_nTagEnd - m_nPos;
    unsigned char* bytes = BytesAt(*this, m_nPos, length);
    if (!bytes)
        return;
    CSWFActionSegment* seg = NewActionSegment(bytes, length, static_cast<unsigned long>(m_nSWFVersion),
                                              4, 0, node, 2, ordinal);
    if (!seg)
        return;
    sprite->AddAction(seg);
    // Records which sprite the segment belongs to, with 0 as the frame value.
    SetActionSegmentSprite(seg, spriteID, 0);
}

void CSWFParse::ParseClipAction(char*, unsigned char kind, unsigned long flags, int length,
                                CSWFTag* owner, CSWFSpriteTag* holder, unsigned long offset,
                                unsigned char keyCode, long character, long frame)
{
    // Clip actions need a holder sprite to attach to. Without one, or with a negative length,
    // nothing is read.
    if (length < 0 || !holder)
        return;
    unsigned char* bytes = BytesAt(*this, m_nPos, static_cast<unsigned long>(length));
    if (!bytes)
        return;
    CSWFActionSegment* seg = NewActionSegment(bytes, static_cast<unsigned long>(length),
                                              static_cast<unsigned long>(m_nSWFVersion), kind,
                                              flags, owner, offset, keyCode);
    if (!seg)
        return;
    holder->AddAction(seg);
    // A negative character means no sprite link. Otherwise character and frame are narrowed to 16
    // bits.
    if (character >= 0)
        SetActionSegmentSprite(seg, static_cast<unsigned short>(character),
                               static_cast<unsigned short>(frame));
}

void CSWFParse::ParseDoABC(char*, int length, unsigned char code)
{
    if (length < 0)
        return;
    // The script type is set to 2 before any check on the body, so a DoABC tag with an unreadable
    // body still changes it.
    m_nScriptType = 2;
    auto* node = new CSWFTag(0, kTagDoABC, 0, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    if (!DataAt(m_nPos, static_cast<unsigned long>(length)))
        return;
    // The range is checked first, and NewABCSegment then gets the whole buffer with the offset.
    // Only non-null segments are kept.
    if (AS3abcCodeSegment* seg = NewABCSegment(m_pData, m_nPos, static_cast<unsigned long>(length), code, node))
        m_abcSegments.push_back(seg);
}

void CSWFParse::ParseFilterList(std::vector<CSWFFilter*>& filters)
{
    // The filter count is a single byte, so at most 255 entries are attempted.
    unsigned count = GetByte();
    for (unsigned i = 0; i < count; ++i) {
        // Stops once the read position has passed the tag end. Filters already read stay in the
        // list.
        if (m_nPos > m_nTagEnd)
            break;
        const uint8_t id = GetByte();
        bool overrun = false;
        // The lambda is called by ReadFilterBody itself, so each check of the remaining size
        // reflects the bytes it has already consumed.
        std::unique_ptr<CSWFFilter> f = ReadFilterBody(*this, id, [this] { return TagRemaining(); }, overrun);
        // Ownership leaves the unique_ptr here: the vector holds the raw pointer from now on.
        if (f)
            filters.push_back(f.release());
        else if (overrun)
            break;  // a gradient longer than the tag: nothing after it can be read
        // else an unknown id: nothing more is read for it
    }
}
