/*
 * Holds one action container's bytecode in two lists, the imported blocks and the compiled blocks,
 * and m_useSourceCode picks which one ActiveBlocks returns for packing, unpacking and SWF writing.
 * A stored document is read through ReadBody. The 1.0 path then rebuilds the source text and the
 * mode from the blocks and the editable lists, while the current path reads both as they were
 * written. GetBinCode and SetBinCode turn the active list into one packed buffer and back, with a
 * layout set by m_type. The AddTo methods hand the active blocks to the SWF writer as tags or
 * records.
 */
#include "VAVIza/CSWFLib/kroAction.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTButtons.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroBitReader.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"

kroAction::kroAction()
{
    m_objType = kroTypeAction;
    kroDataKeeper::Instance()->InitUniId(this);
}

int kroAction::Copy(kroObj* target) const
{
    // The base part is copied first; a target that is not a kroAction still gets that part and
    // counts as success.
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* dest = dynamic_cast<kroAction*>(target);
    if (!dest) return 1;
    // Copying into itself returns at once, before the range inserts below would read and grow the
    // same list.
    if (dest == this) return 1;
    dest->m_type = m_type;
    dest->m_swfVersion = m_swfVersion;
    dest->m_useSourceCode = m_useSourceCode;
    dest->m_extraFlag = m_extraFlag;
    // Blocks are appended, not replaced, so a target that already holds blocks keeps them ahead of
    // the copied ones.
    dest->m_codeBlocks.insert(dest->m_codeBlocks.end(), m_codeBlocks.begin(), m_codeBlocks.end());
    for (const auto& list : m_localActions)
        if (CSWFActionTag* copy = list->Clone()) dest->m_localActions.emplace_back(static_cast<CSWFActionList*>(copy));
    dest->m_sourceCode = m_sourceCode;
    dest->m_compiledBlocks.insert(dest->m_compiledBlocks.end(), m_compiledBlocks.begin(), m_compiledBlocks.end());
    dest->m_isAS20Class = m_isAS20Class;
    dest->m_AS20ClassName = m_AS20ClassName;
    return 1;
}

kroObj* kroAction::Clone() const { return kroCloneAs<kroAction>(*this); }

// In import mode only the imported list is checked, and in source mode only the text; the compiled
// list counts in neither.
bool kroAction::HasAction() const { return m_useSourceCode ? !m_sourceCode.empty() : !m_codeBlocks.empty(); }

void kroAction::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    // Field order here must match ReadBody and ReadFromBinStream_cur: type, version, blocks, local
    // lists, then mode, extra flag and source text.
    s << m_type << m_swfVersion;
    s << static_cast<uint32_t>(m_codeBlocks.size());
    for (const BinActionSeg& b : m_codeBlocks) {
        s.WriteBlockData(b.data.empty() ? nullptr : b.data.data(), b.Size());
        s << b.flags << b.keyCode << b.isInitAction;
    }
    s << static_cast<uint32_t>(m_localActions.size());
    for (const auto& list : m_localActions) list->WriteToBinStream(s);
    s << m_useSourceCode << m_extraFlag << m_sourceCode;
}

bool kroAction::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    // Documents of version 1.0 carry no mode or source fields, so that path rebuilds them after
    // the body.
    if (kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_1_0) == 0) return ReadFromBinStream_1_0(s);
    return ReadFromBinStream_cur(s);
}

bool kroAction::ReadBody(iBinStream& s)
{
    uint32_t count = 0;
    s >> m_type >> m_swfVersion >> count;
    // A block takes its length word, flags, key code and init flag.
    if (!s.CheckCount(count, 10)) return false;
    // On a failed block the read stops, and the blocks already pushed stay in m_codeBlocks.
    for (uint32_t i = 0; i < count; ++i) {
        BinActionSeg b;
        s.ReadBlockData(b.data);
        s >> b.flags >> b.keyCode >> b.isInitAction;
        if (s.Failed()) return false;
        m_codeBlocks.push_back(std::move(b));
    }
    uint32_t lists = 0;
    s >> lists;
    // A list takes at least its child count, type, key code and event count.
    if (!s.CheckCount(lists, 13)) return false;
    // Lists are appended to any already held; a list that fails to read is freed by its unique_ptr
    // and ends the read.
    for (uint32_t i = 0; i < lists; ++i) {
        auto list = std::make_unique<CSWFActionList>();
        if (!list->ReadFromBinStream(s)) return false;
        m_localActions.push_back(std::move(list));
    }
    return s.Good();
}

bool kroAction::ReadFromBinStream_1_0(iBinStream& s)
{
    if (!ReadBody(s)) return false;
    // Sets both m_sourceCode and m_useSourceCode, since a 1.0 document holds neither.
    SetVer10ActionSourceCode();
    return true;
}

bool kroAction::ReadFromBinStream_cur(iBinStream& s)
{
    if (!ReadBody(s)) return false;
    // These three fields follow the body only in current documents.
    s >> m_useSourceCode >> m_extraFlag >> m_sourceCode;
    return s.Good();
}

namespace {

constexpr uint32_t kKeyPressFlag = 0x20000;
// The writer's record lengths are 16-bit.
constexpr uint32_t kMaxRecordBytes = 0xFFFF;

// Packed size of one block, 0 when the kind packs nothing or the block does
// not fit its record.
uint32_t PackedSize(uint8_t kind, const BinActionSeg& b)
{
    switch (kind) {
    case actionSegFrame:
    case actionSegInit: return b.Size();
    // Kind 2 adds a u16 length and a u16 condition, and the length word counts the condition, so a
    // block fits only while size + 2 is at most 0xFFFF. Example: a 10-byte block packs to 14 bytes
    // with length word 12.
    case actionSegButton: return b.Size() + 2 <= kMaxRecordBytes ? b.Size() + 4 : 0;
    // Kind 3 adds two u32 words and one key byte when the key-press flag is set. Example: 10 bytes
    // with the flag give 19.
    case actionSegSprite: return b.Size() + 8 + ((b.flags & kKeyPressFlag) ? 1 : 0);
    default: return 0;
    }
}

// Little-endian: 0x1234 is written as 34 12.
void PutWord(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutDWord(std::vector<uint8_t>& out, uint32_t v)
{
    PutWord(out, static_cast<uint16_t>(v));
    PutWord(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

uint32_t kroAction::GetBinCodeSize() const
{
    uint64_t total = 0;
    for (const BinActionSeg& b : ActiveBlocks()) total += PackedSize(m_type, b);
    // The sum is kept in 64 bits so that an overflow can be reported as 0 instead of wrapping.
    return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}

std::vector<uint8_t> kroAction::GetBinCode() const
{
    std::vector<uint8_t> out;
    out.reserve(GetBinCodeSize());
    for (const BinActionSeg& b : ActiveBlocks()) {
        // Button blocks too long for their record are skipped here, as GetBinCodeSize leaves them
        // out.
        if (PackedSize(m_type, b) == 0) continue;
        if (m_type == actionSegButton) {
            PutWord(out, static_cast<uint16_t>(b.Size() + 2));
            PutWord(out, static_cast<uint16_t>(b.flags));
        } else if (m_type == actionSegSprite) {
            const bool key = (b.flags & kKeyPressFlag) != 0;
            PutDWord(out, b.flags);
            // The written length counts the key byte that follows it, which SetBinCode takes off
            // again.
            PutDWord(out, b.Size() + (key ? 1 : 0));
            if (key) out.push_back(b.keyCode);
        }
        out.insert(out.end(), b.data.begin(), b.data.end());
    }
    return out;
}

bool kroAction::SetBinCode(const uint8_t* bytes, int64_t length)
{
    // The active list is cleared before any check, so every return, success or failure, starts
    // from an empty list plus whatever was parsed.
    std::list<BinActionSeg>& blocks = ActiveBlocks();
    blocks.clear();
    // Null or empty input, or a kind outside 1 to 4, leaves the list empty and counts as success.
    if (!bytes || length < 1 || m_type == 0 || m_type > actionSegInit) return true;
    if (length > UINT32_MAX) return false;
    const uint32_t size = static_cast<uint32_t>(length);
    // Kinds 1 and 4 have no record framing: the whole buffer becomes one block, flagged as init
    // for kind 4.
    if (m_type == actionSegFrame || m_type == actionSegInit) {
        BinActionSeg b;
        b.data.assign(bytes, bytes + size);
        b.isInitAction = m_type == actionSegInit;
        blocks.push_back(std::move(b));
        return true;
    }
    kroBitReader in(bytes, size);
    while (in.Remaining() > 0) {
        BinActionSeg b;
        uint32_t n = 0;
        if (m_type == actionSegButton) {
            const uint16_t recordLength = in.GetWord();
            if (in.Failed()) return false;
            // A zero length word closes the button records; anything after it is ignored.
            if (recordLength == 0) return true;
            b.flags = in.GetWord();
            if (recordLength < 2 || in.Failed()) return false;
            // The length covers the condition word just read, so the body is 2 bytes shorter.
            // Example: 0C 00 07 00 then 10 bytes gives n = 10 with condition 7.
            n = recordLength - 2u;
        } else {
            b.flags = in.GetDWord();
            if (in.Failed()) return false;
            // Zero clip-event flags close the sprite records.
            if (b.flags == 0) return true;
            n = in.GetDWord();
            if (in.Failed()) return false;
            if (b.flags & kKeyPressFlag) {
                // With the key-press flag the length includes the key byte, so it must be at least
                // 1 and the body is one byte shorter.
                if (n == 0) return false;
                --n;
                b.keyCode = in.GetByte();
                if (in.Failed()) return false;
            }
        }
        // A body longer than what remains fails the call; the records read before it stay in the
        // list.
        if (n > in.Remaining()) return false;
        // m_pos is the reader's offset into bytes after the header fields, so the body is copied
        // from there.
        b.data.assign(bytes + in.m_pos, bytes + in.m_pos + n);
        in.Skip(n);
        blocks.push_back(std::move(b));
    }
    return true;
}

int kroAction::DecompileImportAction()
{
    m_sourceCode.clear();
    for (const BinActionSeg& b : m_codeBlocks) {
        CSWFActionSegment segment(b.data.empty() ? nullptr : b.data.data(), b.Size(), m_swfVersion, m_type, b.flags,
                                  nullptr, 0, b.keyCode, 1);
        std::string text;
        try {
            text = segment.GetCodeString(true, 0, 4);
        } catch (const std::exception&) {
            // Out of memory inside the decompiler: this block shows no text.
            text.clear();
        }
        // Each block overwrites the class flag and name, so the values of the last block are the
        // ones kept.
        m_isAS20Class = segment.m_isAS2Class;
        m_AS20ClassName = segment.GetAS20ClassName();
        m_sourceCode += text;
    }
    return 1;
}

std::string kroAction::GetVer10LocalActionTagSourceCode(const CSWFActionTag* tag, int depth)
{
    if (!tag) return std::string();
    // Trees read from a document are capped in depth already; this bounds built ones.
    const std::string indent(static_cast<size_t>(std::clamp(depth, 0, 256)), '\t');
    // A leaf prints as its name and a semicolon. A parent prints its name, then its children one
    // tab deeper inside braces. Example: a button list for press holding play gives on(press), {,
    // a tab and play();, then }.
    if (!tag->CanBeParent()) return indent + tag->GetActionName() + ";\r\n";
    std::string text = indent + tag->GetActionName() + "\r\n" + indent + "{\r\n";
    if (const auto* composite = dynamic_cast<const CCompositeActionTag*>(tag))
        for (const CSWFActionTag* child : composite->m_children) text += GetVer10LocalActionTagSourceCode(child, depth + 1);
    return text + indent + "}\r\n";
}

std::string kroAction::GetVer10LocalActionSourceCode() const
{
    std::string text;
    for (const auto& list : m_localActions) text += GetVer10LocalActionTagSourceCode(list.get(), 0);
    return text;
}

std::unique_ptr<CSWFActionList> kroAction::NewLocalAction(uint32_t event) const
{
    auto list = std::make_unique<CSWFActionList>(m_type);
    // Only button and clip kinds carry an event; frame and init lists get none.
    if (m_type == actionSegButton || m_type == actionSegSprite) list->SetEvent(event);
    return list;
}

void kroAction::AddLocalAction(std::unique_ptr<CSWFActionList> list, int where, const CSWFActionList* ref)
{
    if (!list) return;
    auto& lists = m_localActions;
    const bool refFirst = !lists.empty() && lists.front().get() == ref;
    const bool refLast = !lists.empty() && lists.back().get() == ref;
    // A null ref, or a ref that is first or last, is handled without a search.
    if (where == 1 && (!ref || refFirst)) {
        lists.push_front(std::move(list));
        return;
    }
    if (where == 0 && (!ref || refLast)) {
        lists.push_back(std::move(list));
        return;
    }
    auto at = std::find_if(lists.begin(), lists.end(), [ref](const auto& l) { return l.get() == ref; });
    // A ref that is not found goes to the end for where 0 and to the front otherwise. A found ref
    // gets the list after it for where 0 and before it for any other value.
    if (at == lists.end()) {
        if (where == 0) lists.push_back(std::move(list));
        else lists.push_front(std::move(list));
    } else {
        lists.insert(where == 0 ? std::next(at) : at, std::move(list));
    }
}

void kroAction::SetVer10ActionSourceCode()
{
    DecompileImportAction();
    const std::string local = GetVer10LocalActionSourceCode();
    // With no editable actions the container falls back to import mode, so the imported blocks
    // stay in use for writing.
    if (local.empty()) {
        m_useSourceCode = false;
        return;
    }
    if (!m_sourceCode.empty()) m_sourceCode += "\r\n\r\n";
    m_sourceCode += "//The action code from version 1.0\r\n";
    m_sourceCode += local;
    m_useSourceCode = true;
}

namespace {

template <class Target>
void AddDoActions(const std::list<BinActionSeg>& blocks, Target* target)
{
    if (!target) return;
    for (const BinActionSeg& b : blocks) {
        // Init blocks are written only by AddDoInitAction, never as frame actions.
        if (b.isInitAction) continue;
        target->AddFObj(new FDTDefineBlockTag(kTagDoAction, b.Size(), const_cast<uint8_t*>(b.data.data()), false, 0,
                                              true));
    }
}

}  // namespace

void kroAction::AddToFrame(FObjCollection* movie) const { AddDoActions(ActiveBlocks(), movie); }

void kroAction::AddToFrame(FDTSprite* sprite) const { AddDoActions(ActiveBlocks(), sprite); }

void kroAction::AddDoInitAction(FObjCollection* movie, uint16_t spriteId) const
{
    if (!movie) return;
    for (const BinActionSeg& b : ActiveBlocks()) {
        // In source mode every compiled block is written as an init action; in import mode only
        // blocks flagged as init are.
        if (!m_useSourceCode && !b.isInitAction) continue;
        movie->AddFObj(new FDTDefineBlockTag(kTagDoInitAction, b.Size(), const_cast<uint8_t*>(b.data.data()), true,
                                             spriteId, true));
    }
}

bool kroAction::AddToMovieClip(FCTPlaceObject2* place) const
{
    if (!place) return false;
    bool all = true;
    for (const BinActionSeg& b : ActiveBlocks()) {
        // An oversized block is skipped, but the loop goes on and the remaining blocks are still
        // added.
        if (b.Size() > kMaxRecordBytes) {
            all = false;
            continue;
        }
        auto* record = new FClipActionRecord();
        // Each block already ends in its end byte, so the record must not add another.
        record->SetNoEndByte(true);
        record->SetEvent(b.flags);
        record->AddKeyCode(b.keyCode);
        record->AddActionRecord(
            new FActionBinary(static_cast<unsigned short>(b.Size()), const_cast<uint8_t*>(b.data.data())));
        place->AddClipAction(record);
    }
    return all;
}

bool kroAction::AddToButton(FDTDefineButton2* button) const
{
    if (!button) return false;
    bool all = true;
    for (const BinActionSeg& b : ActiveBlocks()) {
        // As in AddToMovieClip, a block too long for the 16-bit length is skipped and the rest are
        // still added.
        if (b.Size() > kMaxRecordBytes) {
            all = false;
            continue;
        }
        auto* condition = new FActionCondition();
        condition->SetNoEndByte(true);
        // For button blocks flags holds the condition word, which fits 16 bits when it came from
        // SetBinCode.
        condition->SetCondition(static_cast<unsigned short>(b.flags));
        condition->AddActionRecord(
            new FActionBinary(static_cast<unsigned short>(b.Size()), const_cast<uint8_t*>(b.data.data())));
        button->AddActionCondition(condition);
    }
    return all;
}
