// Script tags (action blocks, init actions, clip events, ActionScript 3
// blocks) and filter lists.
#include <algorithm>
#include <cstring>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFScriptSegments.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// Bytes of the movie buffer at `pos`, or null when nothing of it is inside the data.
unsigned char* BytesAt(CSWFBaseParse& p, uint32_t pos, unsigned long length)
{
    return const_cast<unsigned char*>(p.DataAt(pos, length));
}

}  // namespace

void CSWFParse::ParseDoAction(char*, int length, CSWFFrame* frame)
{
    if (length < 0 || !frame)
        return;
    auto* node = new CSWFTag(0, kTagDoAction, 0, m_nTagOffset, m_nTagSize);
    frame->AddControlTag(node);
    unsigned char* bytes = BytesAt(*this, m_nPos, static_cast<unsigned long>(length));
    if (!bytes)
        return;
    frame->AddAction(NewActionSegment(bytes, static_cast<unsigned long>(length),
                                      static_cast<unsigned long>(m_nSWFVersion), 1, 0, node, 0, 0));
}

void CSWFParse::ParseDoInitAction(char*, unsigned char ordinal)
{
    unsigned short spriteID = GetWord();
    auto* node = new CSWFTag(0, kTagDoInitAction, ordinal, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    CSWFTag* found = m_pRootTag->FindTag(spriteID, false);
    auto* sprite = dynamic_cast<CSWFSpriteTag*>(found);
    if (!sprite || sprite == m_pRootTag || m_nPos > m_nTagEnd)
        return;
    unsigned long length = m_nTagEnd - m_nPos;
    unsigned char* bytes = BytesAt(*this, m_nPos, length);
    if (!bytes)
        return;
    CSWFActionSegment* seg = NewActionSegment(bytes, length, static_cast<unsigned long>(m_nSWFVersion),
                                              4, 0, node, 2, ordinal);
    if (!seg)
        return;
    sprite->AddAction(seg);
    SetActionSegmentSprite(seg, spriteID, 0);
}

void CSWFParse::ParseClipAction(char*, unsigned char kind, unsigned long flags, int length,
                                CSWFTag* owner, CSWFSpriteTag* holder, unsigned long offset,
                                unsigned char keyCode, long character, long frame)
{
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
    if (character >= 0)
        SetActionSegmentSprite(seg, static_cast<unsigned short>(character),
                               static_cast<unsigned short>(frame));
}

void CSWFParse::ParseDoABC(char*, int length, unsigned char code)
{
    if (length < 0)
        return;
    m_nScriptType = 2;
    auto* node = new CSWFTag(0, kTagDoABC, 0, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    if (!DataAt(m_nPos, static_cast<unsigned long>(length)))
        return;
    if (AS3abcCodeSegment* seg = NewABCSegment(m_pData, m_nPos, static_cast<unsigned long>(length), code, node))
        m_abcSegments.push_back(seg);
}

void CSWFParse::ParseFilterList(std::vector<CSWFFilter*>& filters)
{
    unsigned count = GetByte();
    for (unsigned i = 0; i < count; ++i) {
        if (m_nPos > m_nTagEnd)
            break;
        uint8_t id = GetByte();
        CSWFFilter* f = nullptr;
        switch (id) {
        case 0: {
            auto* s = new CSWFFilterShadow();
            s->m_color = GetDWord();
            s->m_blurX = GetDWord();
            s->m_blurY = GetDWord();
            s->m_angle = GetDWord();
            s->m_distance = GetDWord();
            s->m_strength = GetWord();
            s->m_flags = GetByte();
            f = s;
            break;
        }
        case 1: {
            auto* b = new CSWFFilterBlur();
            b->m_blurX = GetDWord();
            b->m_blurY = GetDWord();
            b->m_passes = GetByte();
            f = b;
            break;
        }
        case 2: {
            auto* g = new CSWFFilterGlow();
            g->m_color = GetDWord();
            g->m_blurX = GetDWord();
            g->m_blurY = GetDWord();
            g->m_strength = GetWord();
            g->m_flags = GetByte();
            f = g;
            break;
        }
        case 3: {
            auto* b = new CSWFFilterBevel();
            b->m_color1 = GetDWord();
            b->m_color2 = GetDWord();
            b->m_blurX = GetDWord();
            b->m_blurY = GetDWord();
            b->m_angle = GetDWord();
            b->m_distance = GetDWord();
            b->m_strength = GetWord();
            b->m_flags = GetByte();
            f = b;
            break;
        }
        case 4:
        case 7: {
            CSWFFilterGradientGlow* g = id == 4 ? new CSWFFilterGradientGlow(4)
                                                : new CSWFFilterGradientBevel(7);
            g->m_numColors = GetByte();
            g->m_colors.assign(g->m_numColors, 0);
            g->m_ratios.assign(g->m_numColors, 0);
            for (auto& c : g->m_colors)
                c = GetDWord();
            for (auto& r : g->m_ratios)
                r = GetByte();
            g->m_blurX = GetDWord();
            g->m_blurY = GetDWord();
            g->m_angle = GetDWord();
            g->m_distance = GetDWord();
            g->m_strength = GetWord();
            g->m_flags = GetByte();
            f = g;
            break;
        }
        case 5: {
            auto* c = new CSWFConvolutionFilter();
            c->m_matrixX = GetByte();
            c->m_matrixY = GetByte();
            auto asFloat = [this] {
                uint32_t bits = GetDWord();
                float v;
                memcpy(&v, &bits, sizeof v);
                return v;
            };
            c->m_divisor = asFloat();
            c->m_bias = asFloat();
            // The matrix is sized by what the tag can hold, not by the counts
            // alone; one that cannot fit is dropped (size stays x * y).
            size_t cells = static_cast<size_t>(c->m_matrixX) * c->m_matrixY;
            if (cells > TagRemaining() / 4) {
                c->m_matrixX = c->m_matrixY = 0;
                cells = 0;
            }
            c->m_matrix.resize(cells);
            for (auto& v : c->m_matrix)
                v = asFloat();
            c->m_defaultColor = GetDWord();
            c->m_flags = GetByte();
            f = c;
            break;
        }
        case 6: {
            auto* a = new CSWFFilterAdjustColor();
            for (float& v : a->m_matrix) {
                uint32_t bits = GetDWord();
                memcpy(&v, &bits, sizeof v);
            }
            f = a;
            break;
        }
        default:
            continue;  // unknown ID: nothing more is read for it
        }
        filters.push_back(f);
    }
}
