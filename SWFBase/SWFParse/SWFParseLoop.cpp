// CSWFParse: construction, the tag loop, sprites, frames and the fix-up of
// dependencies after the loop.
#include <algorithm>
#include <cstdint>
#include <set>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFScriptSegments.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "KMCommon/common/Subject.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

using DisplayList = std::map<unsigned short, CSWFCharacter*>;

// Entries are keyed by depth. Each one is deleted and the map is emptied, so no stale pointer
// remains.
void DeleteEntries(DisplayList& list)
{
    for (auto& [depth, entry] : list)
        delete entry;
    list.clear();
}

// The ids the definition tags of the main timeline give, read from the record
// headers alone: a frame may show a character the file defines after it.
void CollectDefinedIDs(const unsigned char* data, uint32_t pos, uint32_t end, std::set<unsigned short>& ids)
{
    // Reads only record headers: a 16-bit little-endian word with the code in the top 10 bits and
    // the length in the low 6. A length of 0x3F means a 32-bit length follows. For example, head
    // 0x0088 is code 2, length 8. Sprite bodies are skipped as single records, so only ids defined
    // on the main timeline are collected.
    while (data && pos < end && end - pos >= 2) {
        const uint16_t head = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        uint32_t length = head & 0x3F;
        if (length == 0x3F) {
            if (end - pos < 4)
                return;
            length = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
                     static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
            pos += 4;
        }
        const uint16_t code = head >> 6;
        // Scanning stops at End, at a truncated header, or at a length that runs past the data.
        if (code == kTagEnd || length > end - pos)
            return;
        if (SWFTagInfoOf(code).hasId && length >= 2)
            ids.insert(static_cast<unsigned short>(data[pos] | data[pos + 1] << 8));
        pos += length;
    }
}

}  // namespace

// The root is a main-movie sprite with id 0. A current frame exists from the start, and the
// display list starts on the main timeline.
CSWFParse::CSWFParse()
{
    m_pRootTag = new CSWFSpriteTag(0, kTagMainMovie, 0, 0, 0);
    m_pCurFrame = new CSWFFrame();
    m_pDisplayList = &m_mainDisplayList;
}

CSWFParse::~CSWFParse()
{
    // Children are deleted here and the list is cleared before the root is deleted. The root's id
    // map is cleared too, so the root's own deletion comes last.
    FreeBuffer();
    if (m_pRootTag) {
        for (CSWFTag* c : m_pRootTag->m_childList)
            delete c;
        m_pRootTag->m_childList.clear();
        m_pRootTag->ClearIdMap();
        delete m_pRootTag;
        m_pRootTag = nullptr;
    }
    delete m_pCurFrame;
    m_pCurFrame = nullptr;
    DeleteEntries(m_mainDisplayList);
    m_pDisplayList = nullptr;
    for (auto& [id, table] : m_fontCodeTables)
        delete table;
    m_fontCodeTables.clear();
    for (AS3abcCodeSegment* s : m_abcSegments)
        DeleteABCSegment(s);
    m_abcSegments.clear();
}

std::string CSWFParse::GetTrueString(const std::string& text)
{
    return GetTrueString(text.c_str());
}

bool CSWFParse::ParseTags(bool inSprite, unsigned long level, unsigned long end)
{
    // Indentation is capped at 32 tabs, however deep the sprite nesting.
    std::string indentText(std::min<unsigned long>(level, 32), '\t');
    char* indent = indentText.data();

    // The main timeline resets sprite state and starts at the first tag. It also collects the ids
    // that main-timeline definitions give before any frame is closed.
    if (!inSprite) {
        m_pCurSprite = nullptr;
        m_nSpriteIndex = -1;
        m_pDisplayList = &m_mainDisplayList;
        m_nPos = m_nTagsStart;
        CollectDefinedIDs(m_pData, m_nTagsStart, m_nDataLength, m_usedIDs);
    } else {
        // In a sprite, the position is at the sprite body. Its id is read first, and the node is
        // built from the tag offset and size saved by the enclosing call.
        m_nSpriteID = GetWord();
        m_pCurSprite = new CSWFSpriteTag(m_nSpriteID, kTagDefineSprite, static_cast<unsigned short>(m_nSpriteCount - 1),
                                         m_nTagOffset, m_nTagSize);
        m_nSpriteIndex = m_nSpriteCount - 1;
        AddID(m_nSpriteID, false);
        GetWord();  // frame count; the frames are counted as they come
    }

    CSubject* progress = CSubjectManager::Instance()->GetSubject("ImportSWF");
    unsigned long frame = 0;
    unsigned char initOrdinal = 0;
    uint32_t lastEnd = m_nPos;

    for (;;) {
        if (progress && m_nDataLength) {
            // Progress is scaled to 0–40. For example, a position halfway through the data reports
            // 20.
            auto value = static_cast<intptr_t>(static_cast<float>(m_nPos) /
                                               static_cast<float>(m_nDataLength) * 40.0f);
            progress->Notify(reinterpret_cast<void*>(value));
        }
        if (m_bCancel) {
            m_strError = "cancelled";
            return FailTimeline(inSprite);
        }
        if (m_pfnProgress)
            m_pfnProgress(1, m_nPos);

        // m_nAllTags counts tags across all timelines. Together with the display-entry count it
        // bounds the work for a hostile file.
        if (++m_nAllTags > kMaxTags || m_nDisplayEntries > kMaxDisplayEntries) {
            m_strError = "the movie is too large (too many tags or display entries)";
            return FailTimeline(inSprite);
        }
        uint16_t code = GetTag();
        uint32_t tagEnd = m_nTagEnd;
        if (!inSprite && m_nTagStart < m_nDataLength)
            ++m_nTagCount;
        if (code == kTagEnd)
            break;
        // lastEnd records the end of the last non-End record, so a trailing frame can be closed
        // with it.
        lastEnd = tagEnd;

        // The remaining body length is tagEnd - min(tagEnd, m_nPos), which is 0 once the position
        // has passed the record end, capped to INT32_MAX. The last field is true only on the main
        // timeline.
        TagCall call{indent,
                     code,
                     frame,
                     level,
                     tagEnd,
                     static_cast<int>(std::min<uint32_t>(tagEnd - std::min(tagEnd, m_nPos), INT32_MAX)),
                     initOrdinal,
                     m_nSpriteIndex == -1};
        if (code == kTagShowFrame) {
            ParseShowFrame(indent, frame, tagEnd);
            ++frame;
        } else if (code == kTagDefineSprite) {
            if (!ParseDefineSprite(indent, level, tagEnd))
                return FailTimeline(inSprite);
        } else if (const TagDispatch* d = FindDispatch(code)) {
            if (d->counter)
                SaveTag(this->*(d->counter), "", "");
            if (!d->handler(*this, call))
                return FailTimeline(inSprite);
            // initOrdinal counts the DoInitAction tags handled so far in this timeline.
            // TimelinesSprite shows 0 for sprite 12 and 1 for sprite 14.
            if (code == kTagDoInitAction)
                ++initOrdinal;
        } else {
            ParseUnknown(indent, code);
        }
        // The next record is always read from this record's end, whatever the handler consumed.
        // InitBits drops any partial bit state.
        m_nPos = tagEnd;
        InitBits();
        // A sprite stops at End or at its declared end, so a sprite without End still closes.
        if (inSprite && tagEnd >= end)
            break;
    }

    // Timeline end: a frame holding control tags still counts as a frame.
    if (m_pCurFrame && !m_pCurFrame->m_controlTags.empty()) {
        ParseShowFrame(indent, frame, lastEnd);
        ++frame;
    }
    // Each sprite gets its frame count here and is added flat under the root, even when nested.
    if (m_nSpriteIndex != -1 && m_pCurSprite) {
        m_pCurSprite->AddProperty<unsigned long>("Frame Count", frame);
        m_pRootTag->AddTag(m_pCurSprite);
    }
    ParseEnd(indent);
    return true;
}

bool CSWFParse::FailTimeline(bool inSprite)
{
    // The sprite under construction is not in the tree yet.
    if (inSprite) {
        delete m_pCurSprite;
        m_pCurSprite = nullptr;
    }
    return false;
}

void CSWFParse::ParseShowFrame(char*, unsigned long frame, unsigned long)
{
    CSWFFrame* f = m_pCurFrame;
    f->m_nOffset = m_nTagOffset;
    f->m_nLength = m_nTagSize;
    f->m_nFrameIndex = frame;
    if (m_pCurSprite)
        m_pCurSprite->AddFrame(f);
    else
        static_cast<CSWFSpriteTag*>(m_pRootTag)->AddFrame(f);

    // For each depth, the frame takes the existing entry if the character was found. The map slot
    // then gets a new non-owning entry sharing the same value, so the next frame starts by sharing
    // values and a later move must copy.
    for (auto& [depth, entry] : *m_pDisplayList) {
        if (!entry)
            continue;
        ++m_nDisplayEntries;
        CSWFCharacterVal* value = entry->m_pVal;
        // Characters are looked up in the whole movie, also those defined later.
        bool found = value && (m_pRootTag->FindTag(value->m_nID, true) != nullptr || m_usedIDs.count(value->m_nID));
        auto* shared = new CSWFCharacter(value, false, false);
        if (found) {
            f->AddCharacter(entry);
        } else {
            // The frame does not take the entry: its value moves to the new
            // slot entry instead of being freed under it.
            if (entry->OwnsValue()) {
                entry->ReleaseValue();
                shared->TakeOwnership();
            }
            delete entry;
        }
        entry = shared;
    }
    if (f->m_bHasNamedInstance)
        m_instanceFrames.push_back(f);
    // Each frame gets a fresh CSWFFrame, so frames are never reused.
    m_pCurFrame = new CSWFFrame();
}

bool CSWFParse::ParseDefineSprite(char* indent, unsigned long level, unsigned long end)
{
    SaveTag(m_nSpriteCount, "sprite", "");
    // A nested sprite never reads past its parent.
    uint32_t spriteEnd = static_cast<uint32_t>(std::min<unsigned long>(end, m_nLimitEnd ? m_nLimitEnd : m_nDataLength));

    // Past the depth limit, only the id is read and a zero-frame node is added. The caller then
    // moves m_nPos to the record end, which skips the body.
    if (level + 1 > kMaxSpriteDepth) {
        // Too deep to be real: keep the character, skip its timeline.
        unsigned short id = GetWord();
        auto* node = new CSWFSpriteTag(id, kTagDefineSprite, static_cast<unsigned short>(m_nSpriteCount - 1),
                                       m_nTagOffset, m_nTagSize);
        node->AddProperty<unsigned long>("Frame Count", 0);
        AddID(id, false);
        m_pRootTag->AddTag(node);
        return true;
    }

    // Save the timeline being read.
    DisplayList* savedList = m_pDisplayList;
    CSWFSpriteTag* savedSprite = m_pCurSprite;
    uint16_t savedSpriteID = m_nSpriteID;
    int32_t savedIndex = m_nSpriteIndex;
    uint32_t savedTagStart = m_nTagStart, savedTagEnd = m_nTagEnd, savedTagLength = m_nTagLength;
    uint32_t savedOffset = m_nTagOffset, savedSize = m_nTagSize;
    uint32_t savedLimit = m_nLimitEnd;
    CSWFFrame* savedFrame = m_pCurFrame;
    CSWFTag* savedSoundHead = m_pCurSoundHead;

    // Each sprite gets its own local display list, whose entries are deleted once its timeline
    // ends.
    DisplayList spriteList;
    m_pDisplayList = &spriteList;
    m_pCurFrame = new CSWFFrame();
    m_nLimitEnd = spriteEnd;

    bool ok = ParseTags(true, level + 1, spriteEnd);

    // This frame is the one left open after the sprite's last ShowFrame. It belongs to no
    // timeline, so it is deleted before the parent's frame is restored.
    delete m_pCurFrame;
    DeleteEntries(spriteList);
    m_pCurFrame = savedFrame;
    m_pDisplayList = savedList;
    m_nLimitEnd = savedLimit;
    m_pCurSprite = savedSprite;
    if (!ok)
        return false;
    m_nSpriteID = savedSpriteID;
    m_nSpriteIndex = savedIndex;
    m_nTagStart = savedTagStart;
    m_nTagEnd = savedTagEnd;
    m_nTagLength = savedTagLength;
    m_nTagOffset = savedOffset;
    m_nTagSize = savedSize;
    m_pCurSoundHead = savedSoundHead;
    return true;
}

void CSWFParse::ParseEnd(char*)
{
    // Only a sprite timeline needs resetting. ParseDefineSprite then restores the parent's values
    // over these.
    if (m_nSpriteIndex == -1)
        return;
    m_pCurSprite = nullptr;
    m_nSpriteIndex = -1;
    m_pDisplayList = &m_mainDisplayList;
}

void CSWFParse::AfterTagLoop()
{
    DependencyFixup();
}

void CSWFParse::DependencyFixup()
{
    if (!m_pRootTag)
        return;
    // Each top-level node gets as children the nodes for the ids it uses that it does not already
    // hold, excluding itself and the root. For example, shape 7 using id 5 gets node 5, while a
    // morph using undefined id 9 gets nothing.
    for (CSWFTag* t : m_pRootTag->m_childList) {
        for (unsigned short u : t->UsedIDs()) {
            if (t->FindTag(u, false))
                continue;
            if (CSWFTag* node = m_pRootTag->FindTag(u, false); node && node != t &&
                                                                node != m_pRootTag)
                t->AddTag(node);
        }
        // An export that no tag uses, naming a character that no tag uses, is marked as exported
        // in the first frame.
        if (t->m_tagPair.type == kTagExportAssets && t->UserIDs().empty()) {
            CSWFTag* exported = m_pRootTag->FindTag(t->m_tagPair.num, true);
            if (exported && exported != m_pRootTag && exported->UserIDs().empty())
                t->ModifyProperty<const char*>("Export in first frame", "true");
        }
    }
}
