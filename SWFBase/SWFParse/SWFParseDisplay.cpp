// Display-list tags: placements and removals change the timeline's depth map,
// which each ShowFrame hands to a new frame (in SWFParseLoop.cpp).
#include <cmath>
#include <cstdint>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Bits of the PlaceObject2/3 flag field. Version 2 reads a single byte, so for it only the bits up
// to 0x80 can ever be set.
constexpr uint16_t kMove = 0x01, kHasCharacter = 0x02, kHasMatrix = 0x04, kHasCxform = 0x08,
                   kHasRatio = 0x10, kHasName = 0x20, kHasClipDepth = 0x40,
                   kHasClipActions = 0x80, kHasFilters = 0x100, kHasBlendMode = 0x200,
                   kHasCacheAsBitmap = 0x400, kHasClassName = 0x800;

// Clip-event flags that rule out the key code of a KeyPress record.
constexpr uint32_t kSingleEvents = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 |
                                   0x200 | 0x40000;
// A key code byte is read only when this bit is set and none of kSingleEvents is: events 0x20000
// read one, while 0x20001 does not.
constexpr uint32_t kKeyPress = 0x20000;

using DisplayList = std::map<unsigned short, CSWFCharacter*>;

// The list owns its entries: an entry already at the depth is deleted before the new one takes its
// slot, so callers hand ownership of entry over.
void ReplaceEntry(DisplayList& list, unsigned short depth, CSWFCharacter* entry)
{
    auto it = list.find(depth);
    if (it != list.end()) {
        delete it->second;
        it->second = entry;
    } else {
        list.emplace(depth, entry);
    }
}

}  // namespace

// A version 1 placement always makes a new entry at its depth, replacing and freeing any entry
// already there, with ratio and clip depth set to 0.
void CSWFParse::ParsePlaceObject(char*)
{
    auto* node = new CSWFPlaceObjTag(0, kTagPlaceObject, 0, m_nTagOffset, m_nTagSize);
    m_pCurFrame->AddControlTag(node);
    node->m_nCharacterID = GetWord();
    node->m_nDepth = GetWord();
    GetMatrix(&node->m_matrix);
    // On the main timeline the translation is made relative to the frame rectangle's origin; for
    // example, xmin 200 and translateX 1200 give 1000.
    if (m_nSpriteIndex == -1) {
        node->m_matrix.translateX -= m_rcFrame.xmin;
        node->m_matrix.translateY -= m_rcFrame.ymin;
    }
    // The colour transform is optional in this tag, so it is read only when bytes remain.
    if (m_nPos < m_nTagEnd)
        GetCxform(&node->m_cxform, false);
    auto* value = new CSWFCharacterVal(node->m_nDepth, node->m_nCharacterID, 0, 0);
    value->SetMatrix(&node->m_matrix);
    value->SetCxform(&node->m_cxform);
    ReplaceEntry(*m_pDisplayList, node->m_nDepth, new CSWFCharacter(value, true, false));
}

void CSWFParse::ProcessPlaceObject(char* indent, unsigned long frame, unsigned char version)
{
    auto* node = new CSWFPlaceObjTag(0, version == 3 ? kTagPlaceObject3 : kTagPlaceObject2, 0, m_nTagOffset, m_nTagSize);
    m_pCurFrame->AddControlTag(node);
    // The body bounds are saved first; clip-action offsets are measured from bodyStart, and every
    // clip read is limited by bodyEnd.
    const uint32_t bodyStart = m_nPos;
    const uint32_t bodyEnd = m_nTagEnd;

    uint16_t flags = version == 3 ? GetWord() : GetByte();
    node->m_nFlags = flags;
    node->m_nDepth = GetWord();
    // In version 3 the class name comes before the character id, so it has to be read first.
    if (version == 3 && (flags & kHasClassName))
        node->m_strClassName = GetTrueString(GetString());
    if (flags & kHasCharacter)
        node->m_nCharacterID = GetWord();
    if (flags & kHasMatrix) {
        GetMatrix(&node->m_matrix);
        // The 16.16 fixed-point factors are turned into floats to test the determinant ad − bc.
        // With scaleX = scaleY = 0 the determinant is 0, so kHasMatrix is cleared from the stored
        // flags only, and the matrix is never copied to the value.
        float a = node->m_matrix.scaleX * (1.0f / 65536), b = node->m_matrix.rotateSkew0 * (1.0f / 65536);
        float c = node->m_matrix.rotateSkew1 * (1.0f / 65536), d = node->m_matrix.scaleY * (1.0f / 65536);
        float ad = a * d, bc = b * c;
        if (std::fabs(static_cast<double>(ad) - static_cast<double>(bc)) < 1e-8)
            node->m_nFlags &= static_cast<uint16_t>(~kHasMatrix);  // degenerate: counts as absent
    }
    // The shift is applied whether or not a matrix was read; it reaches the value only if
    // kHasMatrix is still set in the stored flags.
    if (m_nSpriteIndex == -1) {
        node->m_matrix.translateX -= m_rcFrame.xmin;
        node->m_matrix.translateY -= m_rcFrame.ymin;
    }
    if (flags & kHasCxform)
        GetCxform(&node->m_cxform, true);
    if (flags & kHasRatio)
        node->m_nRatio = GetWord();
    if (flags & kHasName) {
        // The instance name is also kept in m_strLastInstanceName, so the most recent named
        // placement is available after this call.
        node->m_strName = GetTrueString(GetString());
        m_strLastInstanceName = node->m_strName;
    }
    if (flags & kHasClipDepth)
        node->m_nClipDepth = GetWord();

    CSWFTag* character = nullptr;
    if (node->m_nCharacterID != 0) {
        // A lookup that returns the root is treated as no character.
        character = m_pRootTag->FindTag(node->m_nCharacterID, true);
        if (character == m_pRootTag)
            character = nullptr;
    }

    // Parsed filters stay in this local vector until an entry takes them; any left over are freed
    // at the end.
    std::vector<CSWFFilter*> filters;
    uint8_t blendMode = 0;
    bool cacheAsBitmap = false;
    if (version == 3) {
        if (flags & kHasFilters)
            ParseFilterList(filters);
        if (flags & kHasBlendMode)
            blendMode = GetByte();
        if (flags & kHasCacheAsBitmap) {
            cacheAsBitmap = true;
            // From SWF 10 the flag carries a BitmapCache byte; reading it keeps
            // the clip actions that follow aligned.
            if (m_nSWFVersion >= 10)
                GetByte();
        }
    }

    // Clip actions.
    unsigned char* clipBlock = nullptr;
    unsigned long clipLength = 0;
    if ((flags & kHasClipActions) && m_nPos < bodyEnd) {
        // p marks where the clip block begins: the reserved word, then an all-events field that is
        // 32 bits from SWF 6 and 16 bits before that, then records until an event word of 0.
        const uint32_t p = m_nPos;
        const bool wideFlags = m_nSWFVersion > 5;
        GetWord();  // reserved
        if (wideFlags)
            GetDWord();
        else
            GetWord();
        // When no sprite is being parsed, the root is passed as the holder.
        CSWFSpriteTag* holder = m_pCurSprite ? m_pCurSprite : static_cast<CSWFSpriteTag*>(m_pRootTag);
        // 65535 stands in for the placed id when the character could not be resolved.
        long placed = (node->m_nCharacterID != 0 && character) ? node->m_nCharacterID : 65535;
        while (m_nPos < bodyEnd) {
            uint32_t events = wideFlags ? GetDWord() : GetWord();
            if (events == 0)
                break;
            uint32_t size = GetDWord();
            // Written as a subtraction so it cannot overflow. With bodyEnd 100, m_nPos 90 and size
            // 20, 20 > 10, so the position jumps to the body end and parsing stops.
            if (m_nPos > bodyEnd || size > bodyEnd - m_nPos) {
                m_nPos = bodyEnd;
                break;
            }
            // With a size of 0 the next event word is read directly after the size field.
            if (size == 0)
                continue;  // no room even for a key code: no segment
            unsigned char key = 0;
            if (!(events & kSingleEvents) && (events & kKeyPress)) {
                key = GetByte();
                --size;
            }
            // The offset passed is relative to the start of the tag body.
            ParseClipAction(indent, 3, events, static_cast<int>(size), node, holder,
                            m_nPos - bodyStart, key, placed, static_cast<long>(frame));
            m_nPos += size;
            if (m_nPos >= bodyEnd)
                break;
        }
        // The raw clip bytes, from the reserved word to the body end, are referenced in place in
        // m_pData and handed to the value later.
        if (p < bodyEnd && m_pData) {
            clipBlock = m_pData + p;
            clipLength = bodyEnd - p;
        }
    }

    // Dependencies.
    if (m_nSpriteIndex != -1 && m_pCurSprite && node->m_nCharacterID != 0) {
        m_pCurSprite->AddUsedID(node->m_nCharacterID);
        if (!m_pCurSprite->FindTag(node->m_nCharacterID, false) && character &&
            character != m_pCurSprite)
            m_pCurSprite->AddTag(character);
    }
    // The user index is -1 for placements on the main timeline.
    if (character)
        character->AddUserID(m_nSpriteIndex);

    // Display list.
    DisplayList& list = *m_pDisplayList;
    CSWFCharacter* entry = nullptr;
    // A move to an empty depth leaves entry null, so nothing is applied and any parsed filters are
    // freed.
    if (flags & kMove) {
        auto it = list.find(node->m_nDepth);
        if (it != list.end() && it->second) {
            entry = it->second;
            // An entry that does not own its value shares it with an earlier frame. The value is
            // cloned without its filters and swapped in, so that frame's state stays unchanged.
            if (!entry->OwnsValue()) {
                // Still shown by an earlier frame: change a private copy.
                CSWFCharacterVal* copy = entry->m_pVal->Clone();
                copy->ClearFilterList();
                auto* fresh = new CSWFCharacter(copy, entry->m_bNewPlacement, true);
                delete entry;
                entry = fresh;
                it->second = entry;
            }
            entry->m_bModified = true;
            if (flags & kHasCharacter) {
                entry->m_pVal->m_nID = node->m_nCharacterID;
                entry->m_bNewPlacement = true;
            }
        }
    } else if (flags & kHasCharacter) {
        auto* value = new CSWFCharacterVal(node->m_nDepth, node->m_nCharacterID, node->m_nRatio,
                                           node->m_nClipDepth);
        entry = new CSWFCharacter(value, true, false);
        ReplaceEntry(list, node->m_nDepth, entry);
    }

    if (entry) {
        // Sprite bounds.
        if (m_nSpriteIndex != -1 && m_pCurSprite) {
            CSWFTag* placed = m_pRootTag->FindTag(entry->m_pVal->m_nID, true);
            if (placed && placed != m_pRootTag) {
                const MATRIX& m = node->m_matrix;
                double a = m.scaleX * (1.0f / 65536), b = m.rotateSkew0 * (1.0f / 65536);
                double c = m.rotateSkew1 * (1.0f / 65536), d = m.scaleY * (1.0f / 65536);
                const SRECT& r = placed->m_tagPair.rect;
                SRECT& s = m_pCurSprite->m_tagPair.rect;
                const int32_t xs[2] = {r.xmin, r.xmax}, ys[2] = {r.ymin, r.ymax};
                for (int32_t x : xs)
                    for (int32_t y : ys) {
                        // Twips are divided by 20 to give pixels, truncated toward zero, then
                        // scaled back, so sub-pixel parts are lost: x = 30 with a = 1 and c = 0
                        // gives 1.5, truncated to 1, i.e. 20 twips.
                        double px = std::trunc((x / 20.0) * a + (y / 20.0) * c) * 20 + m.translateX;
                        double py = std::trunc((x / 20.0) * b + (y / 20.0) * d) * 20 + m.translateY;
                        auto clampI = [](double v) {
                            // The value is clamped to the int32 range before the cast, because
                            // converting an out-of-range double to an integer is undefined.
                            return static_cast<int32_t>(std::fmax(-2147483647.0, std::fmin(2147483647.0, v)));
                        };
                        int32_t ix = clampI(px), iy = clampI(py);
                        s.xmin = std::min(s.xmin, ix);
                        s.xmax = std::max(s.xmax, ix);
                        s.ymin = std::min(s.ymin, iy);
                        s.ymax = std::max(s.ymax, iy);
                    }
            }
        }
        // Apply the tag to the value.
        CSWFCharacterVal* v = entry->m_pVal;
        // The stored flags are used here, so a degenerate matrix cleared above leaves the value's
        // earlier matrix in place.
        uint16_t kept = node->m_nFlags;
        if (kept & kHasRatio)
            v->m_nRatio = node->m_nRatio;
        if (kept & kHasClipDepth)
            v->m_nClipDepth = node->m_nClipDepth;
        if (kept & kHasName)
            v->SetName(node->m_strName.c_str());
        if (kept & kHasMatrix)
            v->SetMatrix(&node->m_matrix);
        if (kept & kHasCxform)
            v->SetCxform(&node->m_cxform);
        if (clipBlock)
            v->SetAction(clipLength, clipBlock);
        if (version == 3 && (flags & kHasFilters)) {
            // New filters go in front of any already on the value, and the local vector is then
            // emptied so the loop at the end does not free filters the value now holds.
            v->m_filters.insert(v->m_filters.begin(), filters.begin(), filters.end());
            filters.clear();
        }
        if (version == 3 && (flags & kHasBlendMode)) {
            // A change of blend mode, or turning cache-as-bitmap on when it was not already 1,
            // marks the entry as a new placement.
            if (v->m_nBlendMode != blendMode)
                entry->m_bNewPlacement = true;
            v->m_nBlendMode = blendMode;
        }
        if (version == 3 && (flags & kHasCacheAsBitmap)) {
            if (v->m_nCacheAsBitmap != 1)
                entry->m_bNewPlacement = true;
            v->m_nCacheAsBitmap = 1;
        }
        (void)cacheAsBitmap;
    }
    // This frees only the filters that no entry took.
    for (CSWFFilter* f : filters)
        delete f;
}

// The character id is read but not compared with the entry. The entry at the depth is freed and
// erased, and a depth with no entry is left as it is.
void CSWFParse::ParseRemoveObject(char*)
{
    auto* node = new CRemovePlaceObject(0, kTagRemoveObject, 0, m_nTagOffset, m_nTagSize);
    m_pCurFrame->AddControlTag(node);
    node->m_nCharacterID = GetWord();
    node->m_nDepth = GetWord();
    auto it = m_pDisplayList->find(node->m_nDepth);
    if (it != m_pDisplayList->end()) {
        delete it->second;
        m_pDisplayList->erase(it);
    }
}

// Same as the version 1 removal, except that the tag carries only the depth.
void CSWFParse::ParseRemoveObject2(char*)
{
    auto* node = new CRemovePlaceObject(0, kTagRemoveObject2, 0, m_nTagOffset, m_nTagSize);
    m_pCurFrame->AddControlTag(node);
    node->m_nDepth = GetWord();
    auto it = m_pDisplayList->find(node->m_nDepth);
    if (it != m_pDisplayList->end()) {
        delete it->second;
        m_pDisplayList->erase(it);
    }
}
