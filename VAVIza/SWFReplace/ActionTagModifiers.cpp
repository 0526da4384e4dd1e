/*
 * Puts rewritten or precompiled ActionScript 1/2 blocks back into the records that carry them.
 * Each record type yields a list of action slots, giving where each action list lies and, for
 * condition and clip-action records, where its size field is and what value it holds. It also
 * yields a list of blocks placed by their segments. SpliceBlocks walks both lists in record order,
 * swaps each block in and rewrites the size in front of it. Modify fills the blocks through
 * ASSegmentModifier and sets output only when something changed; ReplaceCompiledByteCode loads
 * them from compiled files and otherwise keeps the input. CreateActionTagModifier picks the
 * modifier by record code.
 */
#include "VAVIza/SWFReplace/ActionTagModifiers.h"

#include <algorithm>
#include <cstdio>

#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/SWFReplace/ASSegmentModifier.h"

namespace {

// Placement flags, as the reader reads them.
constexpr uint16_t kPlaceCharacter = 0x02, kPlaceMatrix = 0x04, kPlaceCxform = 0x08, kPlaceRatio = 0x10,
                   kPlaceName = 0x20, kPlaceClipDepth = 0x40, kPlaceClipActions = 0x80, kPlaceFilters = 0x100,
                   kPlaceBlendMode = 0x200, kPlaceCacheAsBitmap = 0x400, kPlaceClassName = 0x800;
// Clip events that rule out the key code of a key-press record (as the reader has it).
constexpr uint32_t kSingleEvents = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x40000;
// A clip event set with this bit and none of kSingleEvents puts one key-code byte before its
// actions.
constexpr uint32_t kKeyPress = 0x20000;
// Button record flag bits that add a filter list and a blend-mode byte.
constexpr uint8_t kButtonFilters = 0x10, kButtonBlendMode = 0x20;

// The one action list of a record that holds a single block at `start`.
std::vector<ActionTagModifier::ActionSlot> OneSlot(uint32_t start, uint32_t length)
{
    ActionTagModifier::ActionSlot s;
    s.start = start;
    s.length = length;
    return {s};
}

// The bytes field is left empty here; ModifyBlocks or ReplaceBlocks fills it before splicing.
std::vector<ActionTagModifier::NewBlock> OneBlock(uint32_t offset, uint32_t length)
{
    ActionTagModifier::NewBlock b;
    b.offset = offset;
    b.length = length;
    return std::vector<ActionTagModifier::NewBlock>(1, b);
}

// Loads the compiled replacement named by the info. A failure is reported on stderr and makes
// ReplaceBlocks keep the record as it was.
bool ReadCompiled(const ASSEG_COMPILE_INFO& info, std::vector<uint8_t>& bytes)
{
    if (CSWFBufferModifier::ReadFileContent(info.byteCodeFile, bytes))
        return true;
    fprintf(stderr, "Can't load compiled AS1/2 files:%s\n.Note:Please Check compiled files.\n",
            info.byteCodeFile.c_str());
    return false;
}

}  // namespace

// Orders segments by their place in the record, which is the order SpliceBlocks needs to meet them
// slot by slot.
bool asSegListComp(const CSWFActionSegment* a, const CSWFActionSegment* b)
{
    return a->m_offsetInTag < b->m_offsetInTag;
}

// ------------------------------------------------------------ shared

bool ActionTagModifier::BlockBytes(const CSWFActionSegment* segment, NewBlock& block) const
{
    // The 64-bit sum keeps a large offset plus length from wrapping past the check. Only the place
    // is recorded; the block's bytes stay empty.
    if (!segment || static_cast<uint64_t>(segment->m_offsetInTag) + segment->m_length > m_in.size())
        return false;
    block.offset = segment->m_offsetInTag;
    block.length = segment->m_length;
    return true;
}

// Rebuilds the record with each block in place of the bytes its slot covered. Slots and blocks
// must both run in record order, and a slot with no block at its start is copied unchanged. Each
// block must match its slot's length exactly and must not begin before bytes already copied. Any
// mismatch returns false and leaves out incomplete.
bool ActionTagModifier::SpliceBlocks(const std::vector<ActionSlot>& slots, const std::vector<NewBlock>& blocks,
                                     std::vector<uint8_t>& out) const
{
    out.clear();
    const uint32_t n = static_cast<uint32_t>(m_in.size());
    uint64_t total = n;
    for (const NewBlock& b : blocks)
        total += b.bytes.size() - static_cast<uint64_t>(b.length);
    if (total > UINT32_MAX)
        return false;
    out.reserve(total);

    size_t next = 0;
    uint32_t copied = 0;
    for (const ActionSlot& s : slots) {
        if (next == blocks.size())
            break;
        const NewBlock& b = blocks[next];
        if (b.offset != s.start)
            continue;
        if (b.length != s.length || s.start < copied || static_cast<uint64_t>(s.start) + s.length > n)
            return false;
        out.insert(out.end(), m_in.begin() + copied, m_in.begin() + s.start);
        // A zero size value is left untouched; in a DefineButton2 it marks the last condition
        // record.
        if (s.sizeWidth && s.sizeValue != 0) {
            // The field lies between the end of the last block and this one.
            const int64_t v = static_cast<int64_t>(s.sizeValue) - s.length + static_cast<int64_t>(b.bytes.size());
            const int64_t limit = s.sizeWidth == 2 ? UINT16_MAX : UINT32_MAX;
            if (v < 0 || v > limit || s.sizeField < copied || s.sizeField + s.sizeWidth > s.start)
                return false;
            // Everything from the field up to the slot's start has already been copied without
            // shifting, so the field sits that many bytes back from the end of out.
            const size_t at = out.size() - (s.start - s.sizeField);
            for (unsigned i = 0; i < s.sizeWidth; ++i)
                out[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        out.insert(out.end(), b.bytes.begin(), b.bytes.end());
        copied = s.start + s.length;
        ++next;
    }
    if (next != blocks.size())
        return false;  // a block not met, in order, at the start of an action list
    out.insert(out.end(), m_in.begin() + copied, m_in.end());
    return true;
}

// Rewrites each block on its own with ASSegmentModifier. Output appears only when at least one
// block changed and the splice succeeds; otherwise the output stays empty and the flag clear.
// ReplaceBlocks differs here: it leaves a copy of the input.
void ActionTagModifier::ModifyBlocks(const std::vector<ActionSlot>& slots, std::vector<NewBlock> blocks)
{
    m_out.clear();
    m_modified = false;
    if (blocks.empty())
        return;
    bool any = false;
    for (NewBlock& b : blocks) {
        ASSegmentModifier rewriter;
        rewriter.SetBuffer(m_in.data() + b.offset, b.length, false);
        rewriter.Modify();
        any = any || rewriter.IsModified();
        b.bytes = rewriter.Output();
    }
    std::vector<uint8_t> out;
    if (!any || !SpliceBlocks(slots, blocks, out))
        return;
    m_out = std::move(out);
    m_modified = true;
}

void ActionTagModifier::ReplaceBlocks(const std::vector<ActionSlot>& slots, std::vector<NewBlock> blocks,
                                      const std::vector<ASSEG_COMPILE_INFO>& infos)
{
    m_out = m_in;  // the record as it was unless every block can be placed
    // Compile infos pair with blocks by index, and extra infos are ignored. Too few infos, or any
    // file that fails to load, leaves the record unchanged.
    if (blocks.empty() || blocks.size() > infos.size())
        return;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!ReadCompiled(infos[i], blocks[i].bytes))
            return;
    std::vector<uint8_t> out;
    if (SpliceBlocks(slots, blocks, out))
        m_out = std::move(out);
}

// Returns false at the first null segment or the first segment running past the record; callers
// then keep whatever output they set beforehand.
bool ActionTagModifier::SegmentBlocks(const std::vector<CSWFActionSegment*>& segments,
                                      std::vector<NewBlock>& blocks) const
{
    blocks.clear();
    for (const CSWFActionSegment* s : segments) {
        NewBlock b;
        if (!BlockBytes(s, b))
            return false;
        blocks.push_back(std::move(b));
    }
    return true;
}

// Returns the segments in info order, nulls included; SegmentBlocks rejects the nulls.
std::vector<CSWFActionSegment*> ActionTagModifier::InfoSegments(const std::vector<ASSEG_COMPILE_INFO>& infos)
{
    std::vector<CSWFActionSegment*> segments;
    for (const ASSEG_COMPILE_INFO& info : infos)
        segments.push_back(info.segment);
    return segments;
}

// ------------------------------------------------------------ whole-body records

void DoActionTagModifier::Modify()
{
    const uint32_t n = static_cast<uint32_t>(m_in.size());
    // The whole body is one action list and one block.
    ModifyBlocks(OneSlot(0, n), OneBlock(0, n));
}

void DoActionTagModifier::ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos)
{
    const uint32_t n = static_cast<uint32_t>(m_in.size());
    ReplaceBlocks(OneSlot(0, n), OneBlock(0, n), infos);
}

void DoInitActionTagModifier::Modify()
{
    m_out.clear();
    m_modified = false;
    const uint32_t n = static_cast<uint32_t>(m_in.size());
    // The first two bytes stay ahead of the block, and a body shorter than two bytes gives no
    // output.
    if (n >= 2)
        ModifyBlocks(OneSlot(2, n - 2), OneBlock(2, n - 2));
}

void DoInitActionTagModifier::ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos)
{
    m_out = m_in;
    const uint32_t n = static_cast<uint32_t>(m_in.size());
    // A body shorter than two bytes keeps the record as it was.
    if (n >= 2)
        ReplaceBlocks(OneSlot(2, n - 2), OneBlock(2, n - 2), infos);
}

void DefineButtonTagModifier::Modify()
{
    m_out.clear();
    m_modified = false;
    NewBlock b;
    // The single held segment gives both the slot and the block; without a usable one there is no
    // output.
    if (BlockBytes(m_asSeg, b))
        ModifyBlocks(OneSlot(b.offset, b.length), OneBlock(b.offset, b.length));
}

void DefineButtonTagModifier::ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos)
{
    m_out = m_in;
    NewBlock b;
    // Only the first info's segment places the block, and ReplaceBlocks pairs it with that same
    // info's file.
    if (!infos.empty() && BlockBytes(infos.front().segment, b))
        ReplaceBlocks(OneSlot(b.offset, b.length), OneBlock(b.offset, b.length), infos);
}

// ------------------------------------------------------------ DefineButton2

void DefineButton2TagModifier::JumpButtonRecord(const char*, uint8_t flags, bool colourTransform)
{
    // Skips the fields of one button record in read order so that the read position reaches the
    // next flags byte; the name argument is not used.
    GetWord();  // character id
    GetWord();  // depth
    MATRIX m;
    GetMatrix(m);
    if (colourTransform) {
        CXFORM cx;
        GetCxform(cx, true);
    }
    if (flags & kButtonFilters)
        JumpFilterData();
    if (flags & kButtonBlendMode)
        GetByte();
}

// Finds the condition action lists. The word after the id and the menu byte counts from its own
// position to the first condition record. Button records are skipped up to a zero flags byte, and
// that offset must land past them and inside the record. Each condition record starts with a size
// word, then two more header bytes, then its actions. Example: an offset word at 3 holding 40 puts
// the first record at 43 and its actions at 47.
std::vector<ActionTagModifier::ActionSlot> DefineButton2TagModifier::ProcessDefineButton2()
{
    std::vector<ActionSlot> slots;
    const uint32_t end = static_cast<uint32_t>(m_in.size());
    m_pos = 0;
    m_readError = false;
    GetWord();  // button id
    GetByte();  // track as menu
    const uint32_t offsetField = m_pos;
    const uint64_t first = offsetField + static_cast<uint64_t>(GetWord());
    while (!m_readError && m_pos < end) {
        const uint8_t flags = GetByte();
        if (flags == 0)
            break;
        JumpButtonRecord(nullptr, flags, true);
    }
    const bool unreadable = m_readError;
    m_readError = false;
    if (unreadable || first < m_pos || first >= end)
        return slots;  // no condition actions, as the reader finds none
    // Four header bytes must remain before a condition record is read.
    for (uint32_t at = static_cast<uint32_t>(first); static_cast<uint64_t>(at) + 4 <= end;) {
        const uint16_t size = static_cast<uint16_t>(m_in[at] | (m_in[at + 1] << 8));
        const uint64_t next = static_cast<uint64_t>(at) + size;
        // A size under 4, or one reaching past the end, stops the walk; slots already found are
        // kept.
        if (size != 0 && (size < 4 || next > end))
            break;
        // A size of 0 marks the last record, whose actions run to the end of the record.
        const uint32_t actionsEnd = size == 0 ? end : static_cast<uint32_t>(next);
        slots.push_back(ActionSlot{at + 4, actionsEnd - (at + 4), at, 2, size});
        if (size == 0 || next >= end)
            break;
        at = static_cast<uint32_t>(next);
    }
    return slots;
}

void DefineButton2TagModifier::Modify()
{
    m_out.clear();
    m_modified = false;
    std::vector<NewBlock> blocks;
    if (SegmentBlocks(m_asSegList, blocks))
        ModifyBlocks(ProcessDefineButton2(), std::move(blocks));
}

void DefineButton2TagModifier::ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos)
{
    m_out = m_in;
    std::vector<NewBlock> blocks;
    if (SegmentBlocks(InfoSegments(infos), blocks))
        ReplaceBlocks(ProcessDefineButton2(), std::move(blocks), infos);
}

// ------------------------------------------------------------ PlaceObject2/3

std::vector<ActionTagModifier::ActionSlot> PlaceObjectTagModifier::ProcessPlaceObject(int placeVersion)
{
    // Reads the PlaceObject2 or 3 header only as far as its flags require, to reach the clip
    // actions. Event masks are 32-bit above movie version 5 and 16-bit otherwise. Each clip action
    // record gives its events, a 32-bit size counted from after that size, an optional key-code
    // byte, then its actions. The slot covers the actions and points back at the size.
    std::vector<ActionSlot> slots;
    const uint32_t end = static_cast<uint32_t>(m_in.size());
    const bool v3 = placeVersion == 3;
    m_pos = 0;
    m_readError = false;
    std::string skipped;
    const uint16_t flags = v3 ? GetWord() : GetByte();
    GetWord();  // depth
    if (v3 && (flags & kPlaceClassName))
        GetAS12String(skipped);
    if (flags & kPlaceCharacter)
        GetWord();
    if (flags & kPlaceMatrix) {
        MATRIX m;
        GetMatrix(m);
    }
    if (flags & kPlaceCxform) {
        CXFORM cx;
        GetCxform(cx, true);
    }
    if (flags & kPlaceRatio)
        GetWord();
    if (flags & kPlaceName)
        GetAS12String(skipped);
    if (flags & kPlaceClipDepth)
        GetWord();
    if (v3) {
        if (flags & kPlaceFilters)
            JumpFilterData();
        if (flags & kPlaceBlendMode)
            GetByte();
        if ((flags & kPlaceCacheAsBitmap) && m_swfVersion >= 10)
            GetByte();
    }
    // An unreadable header, or one without clip actions, gives no slots, so any block there is to
    // place fails the splice.
    if (m_readError || !(flags & kPlaceClipActions) || m_pos >= end) {
        m_readError = false;
        return slots;
    }
    const bool wide = m_swfVersion > 5;
    GetWord();  // reserved
    wide ? GetDWord() : GetWord();  // all events
    while (!m_readError && m_pos < end) {
        const uint32_t events = wide ? GetDWord() : GetWord();
        if (events == 0)
            break;
        const uint32_t sizeField = m_pos;
        const uint32_t size = GetDWord();
        if (m_readError || size > end - m_pos)
            break;
        // An empty record has no actions, and the next event mask follows at once.
        if (size == 0)
            continue;
        uint32_t length = size;
        // Example: events of 0x20000 alone with size 10 give one key-code byte and 9 action bytes;
        // the size written back is still the new action length plus one.
        if (!(events & kSingleEvents) && (events & kKeyPress)) {
            GetByte();  // key code
            --length;
        }
        slots.push_back({m_pos, length, sizeField, 4, size});
        m_pos += length;
    }
    m_readError = false;
    return slots;
}

void PlaceObjectTagModifier::Modify()
{
    m_out.clear();
    m_modified = false;
    // Sorting puts the blocks in record order before SpliceBlocks meets them.
    std::sort(m_asSegList.begin(), m_asSegList.end(), asSegListComp);
    std::vector<NewBlock> blocks;
    if (m_asSegList.empty() || !m_asSegList.front() || !SegmentBlocks(m_asSegList, blocks))
        return;
    const CSWFTag* owner = m_asSegList.front()->Owner();
    // Any owner other than PlaceObject2, including none, is read with the version 3 layout.
    ModifyBlocks(ProcessPlaceObject(owner && owner->Code() == kTagPlaceObject2 ? 2 : 3), std::move(blocks));
}

void PlaceObjectTagModifier::ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos)
{
    m_out = m_in;
    std::vector<NewBlock> blocks;
    const std::vector<CSWFActionSegment*> segments = InfoSegments(infos);
    // The held list decides the layout when it has entries; otherwise the first info's segment
    // does.
    const CSWFActionSegment* first = !m_asSegList.empty() ? m_asSegList.front()
                                     : !segments.empty()  ? segments.front()
                                                          : nullptr;
    if (!first || !SegmentBlocks(segments, blocks))
        return;
    const CSWFTag* owner = first->Owner();
    ReplaceBlocks(ProcessPlaceObject(owner && owner->Code() == kTagPlaceObject2 ? 2 : 3), std::move(blocks),
                  infos);
}

// ------------------------------------------------------------ by record code

std::unique_ptr<ActionTagModifier> CreateActionTagModifier(const CSWFTag* owner,
                                                           const std::vector<CSWFActionSegment*>& blocks,
                                                           uint32_t swfVersion, const char** folder)
{
    const char* name = nullptr;
    std::unique_ptr<ActionTagModifier> out;
    // A null owner counts as code 0 and falls to the default: no modifier is made and folder is
    // left untouched.
    switch (owner ? owner->Code() : 0) {
    case kTagDefineButton: {
        auto m = std::make_unique<DefineButtonTagModifier>();
        m->m_asSeg = blocks.empty() ? nullptr : blocks.front();
        out = std::move(m);
        name = "DefineButton";
        break;
    }
    case kTagDoAction:
        out = std::make_unique<DoActionTagModifier>();
        name = "DoAction";
        break;
    case kTagDefineButton2: {
        auto m = std::make_unique<DefineButton2TagModifier>();
        m->m_asSegList = blocks;
        out = std::move(m);
        name = "DefineButton2";
        break;
    }
    case kTagDoInitAction:
        out = std::make_unique<DoInitActionTagModifier>();
        name = "DoInitAction";
        break;
    case kTagPlaceObject2:
    case kTagPlaceObject3: {
        auto m = std::make_unique<PlaceObjectTagModifier>();
        m->m_asSegList = blocks;
        m->m_swfVersion = swfVersion;
        out = std::move(m);
        name = "PlaceObject23";
        break;
    }
    default:
        return nullptr;
    }
    if (folder)
        *folder = name;
    // Every modifier gets the movie version; PlaceObject's own copy, set above, decides the width
    // of its clip events.
    out->SetMovieVersion(swfVersion);
    return out;
}
