// P-code and raw listings of an ActionScript 1/2 block: one statement per
// action with its name and decoded operands, plus the map of branch targets
// that the segment turns into numbered labels.
#include <algorithm>
#include <cstring>

#include "KMCommon/common/NumberText.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// Lines of hex dump and constant-pool operands are broken at this many characters.
constexpr size_t kListingLineWidth = 1024;

// Every slot starts as "_unknown", and the list file overwrites the slot of each listed action
// with its p-code name. Codes not in the list stay "_unknown".
std::array<std::string, 256> BuildPCodeNames()
{
    std::array<std::string, 256> names;
    names.fill("_unknown");
#define SWF_ACTION(code, name, pcode) names[kAction##name] = pcode;
#include "SWFBase/ASDecompile/SWFActionList.inc"
#undef SWF_ACTION
    return names;
}

// Lower-case hex, zero-padded to width; written by hand because the raw
// listing formats every byte of the block.
std::string Hex(unsigned value, int width = 0)
{
    // Digits are written from the back of the buffer. The do-while emits at least one digit, so 0
    // gives "0". The width is a minimum: Hex(5, 2) gives "05" and Hex(0xabc, 2) gives "abc".
    char buffer[16];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    while (end - p < width && p > buffer) *--p = '0';
    return std::string(p, end);
}

}  // namespace

const std::array<std::string, 256> CSWFActionDecompiler::m_pcodeString = BuildPCodeNames();

std::string CSWFActionDecompiler::PCodeText(const std::string& text) const
{
    // Movie text goes into the web view as is in HTML mode: escape it.
    return Escaped(text);
}

// Reads the next string at m_pos, puts it in backslash form, then passes it through PCodeText.
std::string CSWFActionDecompiler::PCodeString()
{
    return PCodeText(GetBackslashString(GetString(), true));
}

// Spends from the block's shared text budget. A request larger than what is left fails and deducts
// nothing, so the caller can truncate while later small requests may still fit.
bool CSWFActionDecompiler::ChargeText(size_t size)
{
    if (size > m_textBudget) return false;
    m_textBudget -= size;
    return true;
}

// emplace leaves an existing entry alone. The 1 is a placeholder that the listing walk replaces
// with the serial of the action found at that offset.
void CSWFActionDecompiler::MarkLabel(uint32_t target)
{
    m_labelMap.emplace(target, 1);
}

// Reads typed values until m_bodyEnd, each preceded by a space. For example, type 5 with byte 1
// gives " true", and type 8 with index 3 against a two-entry pool gives " NULL".
std::string CSWFActionDecompiler::PCodePushValues(const std::vector<std::string>& pool)
{
    std::string text;
    while (m_pos < m_bodyEnd) {
        uint8_t type = ReadU8();
        switch (type) {
        case 0: text += " " + PCodeString(); break;
        case 1: {
            // memcpy turns the 32 bits into a float without breaking aliasing rules.
            uint32_t bits = ReadU32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            text += " " + ShortestFloatText(f);
            break;
        }
        case 2: text += " NULL"; break;
        case 3: text += " undefined"; break;
        case 4: text += " register" + std::to_string(ReadU8()); break;
        case 5: text += ReadU8() ? " true" : " false"; break;
        case 6: {
            // Stored as two little-endian halves, the high half first.
            uint64_t high = ReadU32();
            uint64_t low = ReadU32();
            // For example, high 0x3FF00000 and low 0 give the bit pattern of 1.0.
            uint64_t bits = (high << 32) | low;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            text += " " + ShortestDoubleText(d);
            break;
        }
        case 7: text += " " + std::to_string(ReadU32()); break;
        case 8:
        case 9: {
            // Type 8 carries a one-byte pool index and type 9 a two-byte one.
            size_t index = type == 8 ? ReadU8() : ReadU16();
            const std::string entry = index < pool.size() ? pool[index] : std::string("NULL");
            // Two bytes can repeat a long pool entry: the copies are charged to the block.
            if (!ChargeText(entry.size() + 1)) return text + " " + kTooLargeMarker;
            text += ' ';
            text += entry;
            break;
        }
        default: break;  // unknown type: only its type byte is taken
        }
    }
    return text;
}

// Decodes the operands of one action, from m_pos up to the m_bodyEnd set by the caller, and
// returns text to append to the action's name. Depending on the action it may replace the constant
// pool, start the WaitForFrame countdown, or set target and mark labels.
std::string CSWFActionDecompiler::PCodeOperands(uint8_t code, std::vector<std::string>& pool, int32_t& countdown,
                                                uint32_t& target)
{
    std::string text;
    switch (code) {
    // Frames are stored from zero and shown from one, so 0 prints as 1.
    case kActionGotoFrame: text = " " + std::to_string(ReadU16() + 1u); break;
    case kActionGetURL: {
        std::string url = PCodeText(GetString());
        std::string window = PCodeText(GetString());
        text = " '" + url + "' '" + window + "'";
        break;
    }
    case kActionStoreRegister: text = " " + std::to_string(ReadU8()); break;
    case kActionConstantPool: {
        ReadU16();  // the count is not trusted: strings run to the end of the body
        // The new pool replaces the old one, and later type 8 or 9 push values index into it.
        pool.clear();
        size_t nextBreak = kListingLineWidth;
        while (m_pos < m_bodyEnd) {
            std::string entry = PCodeString();
            pool.push_back(entry);
            text += ' ';
            text += entry;
            // The width is checked only after a whole entry is appended, so a line can run past
            // the limit by one entry.
            if (text.size() > nextBreak) {
                text += "\r\n\t" + std::string(14, ' ');
                nextBreak += kListingLineWidth;
            }
        }
        break;
    }
    case kActionWaitForFrame: {
        uint16_t frame = ReadU16();
        // This is the number of actions to skip. The listing walk counts it down and takes the
        // action it reaches at zero as the else target.
        countdown = ReadU8();
        // The cast keeps the sum at 16 bits, so frame 65535 prints as 0.
        text = " " + std::to_string(static_cast<uint16_t>(frame + 1)) + " else goto ";
        break;
    }
    case kActionSetTarget: text = " '" + PCodeText(GetString()) + "'"; break;
    case kActionGotoLabel: text = " '" + PCodeText(GetString()) + "'"; break;
    case kActionWaitForFrame2:
        countdown = ReadU8();
        text = " else goto ";
        break;
    case kActionDefineFunction2: {
        std::string name = PCodeText(GetString());
        uint16_t count = ReadU16();
        uint8_t registers = ReadU8();
        uint16_t flags = ReadU16();
        text = " '" + name + "' [" + std::to_string(count) + " params](";
        // The loop also stops at the body end, so a count larger than the body holds cannot read
        // past it.
        for (uint32_t i = 0; i < count && m_pos < m_bodyEnd; ++i) {
            uint8_t reg = ReadU8();
            text += "<reg" + std::to_string(reg) + ">" + PCodeText(GetString());
        }
        uint16_t size = ReadU16();
        text += ") //regCount[0x" + Hex(registers, 2) + "], flag[0x" + Hex(flags) + "], end offset is: ";
        // The end offset counts from the first byte after the header, where the function body
        // starts.
        target = m_pos + size;
        MarkLabel(target);
        break;
    }
    case kActionTry: {
        uint8_t flags = ReadU8();
        uint16_t trySize = ReadU16(), catchSize = ReadU16(), finallySize = ReadU16();
        text = " (flag[0x" + Hex(flags) + "], block size[" + std::to_string(trySize) + ", " +
               std::to_string(catchSize) + ", " + std::to_string(finallySize) + "], ";
        // Bit 4 of the flags chooses a register index over a variable name.
        if (flags & 4)
            text += "catch reg index[" + std::to_string(ReadU8()) + "])";
        else
            text += "catch var[" + PCodeText(GetString()) + "])";
        text += " end offset is: ";
        // The three blocks follow the header back to back. For example, m_pos 20 with sizes 5, 3
        // and 0 gives 25, 28 and 28; the repeated 28 is marked once.
        uint32_t tryEnd = m_pos + trySize;
        uint32_t catchEnd = tryEnd + catchSize;
        uint32_t finallyEnd = catchEnd + finallySize;
        MarkLabel(tryEnd);
        MarkLabel(catchEnd);
        MarkLabel(finallyEnd);
        target = finallyEnd;
        break;
    }
    case kActionWith: {
        uint16_t size = ReadU16();
        text = " end offset is ";
        target = m_pos + size;
        MarkLabel(target);
        break;
    }
    case kActionPush: text = PCodePushValues(pool); break;
    case kActionJump: {
        int16_t offset = ReadS16();
        text = " to ";
        // The offset counts from the end of the action: m_pos 30 with offset -10 gives 20.
        target = static_cast<uint32_t>(static_cast<int64_t>(m_pos) + offset);
        MarkLabel(target);
        break;
    }
    case kActionGetURL2: text = " flag " + std::to_string(ReadU8()); break;
    case kActionDefineFunction: {
        std::string name = PCodeText(GetString());
        uint16_t count = ReadU16();
        text = " '" + name + "' [" + std::to_string(count) + " params](";
        for (uint32_t i = 0; i < count && m_pos < m_bodyEnd; ++i) text += "<" + PCodeText(GetString()) + ">";
        uint16_t size = ReadU16();
        text += ") //end offset is: ";
        target = m_pos + size;
        MarkLabel(target);
        break;
    }
    case kActionIf: {
        int16_t offset = ReadS16();
        text = " goto ";
        int64_t to = static_cast<int64_t>(m_pos) + offset;
        // A negative destination is wrapped to 16 bits. For example, m_pos 10 with offset -200
        // gives -190 and then 65346, which is kept only if the block is that long.
        if (to < 0) to += 65536;
        // A destination outside the block names no action.
        if (to >= 0 && to < static_cast<int64_t>(m_length)) {
            target = static_cast<uint32_t>(to);
            MarkLabel(target);
        }
        break;
    }
    case kActionGotoFrame2: {
        uint8_t flags = ReadU8();
        text = " flag is: " + std::to_string(flags);
        // Bit 1 alone says a scene bias follows, whatever the play bit.
        if (flags & 2) text += " _scene offset is:" + std::to_string(ReadU16());
        break;
    }
    default: break;
    }
    return text;
}

// Rebuilds the listing from offset 0. It frees the previous statements and walks action by action
// using each declared length, and branch targets found on the way become labels.
void CSWFActionDecompiler::BuildPCodeListing(bool raw)
{
    for (CSWFStatement* s : m_pcodeStatements) delete s;
    m_pcodeStatements.clear();
    m_labelMap.clear();
    m_pos = 0;

    std::vector<std::string> pool;
    // -1 means no WaitForFrame is waiting for its else target.
    int32_t countdown = -1;
    CSWFStatement* waiting = nullptr;
    int serial = 1;

    while (m_pos < m_length) {
        uint32_t offset = m_pos;
        m_actionOffset = offset;
        auto label = m_labelMap.find(offset);
        // A target marked before the walk reaches it gets the serial of the action at that offset.
        // Serials start at 1.
        if (label != m_labelMap.end()) label->second = serial;
        // The countdown has run out, so this action is the else target of the latest WaitForFrame.
        if (countdown == 0) {
            if (waiting) waiting->m_target = offset;
            m_labelMap[offset] = serial;
            countdown = -1;
        }

        uint8_t code = m_actionBytes[m_pos++];
        if (countdown >= 1) --countdown;
        uint32_t declared = 0;
        // Codes from kActionHasLength upward carry a two-byte little-endian length. ByteAt is used
        // because those two bytes may lie past the block end.
        if (code >= kActionHasLength) {
            declared = ByteAt(m_pos) | (ByteAt(static_cast<int64_t>(m_pos) + 1) << 8);
            m_pos += 2;
        }
        uint32_t bodyStart = m_pos;
        uint64_t declaredEnd = static_cast<uint64_t>(bodyStart) + declared;

        std::string line = m_pcodeString[code];
        uint32_t target = 0;
        uint64_t next = declaredEnd;
        // If the length field runs past the end, no operands are decoded and the walk goes on from
        // the declared end, clamped below.
        if (bodyStart > m_length) {
            // The length field itself is cut by the block end.
        } else if (declared > 0) {
            m_actionLength = declared;
            m_landing = -1;
            // When the length check fails but sets a landing offset, the walk resumes there
            // instead of at the declared end.
            if (CheckActionLength()) {
                m_bodyEnd = bodyStart + m_actionLength;
                line += PCodeOperands(code, pool, countdown, target);
            } else if (m_landing >= 0) {
                next = static_cast<uint64_t>(m_landing);
            }
        }
        // For example, a landing of 0 reached from offset 12 becomes 13, so the loop cannot stall.
        if (next <= offset) next = offset + 1;  // always make progress

        std::string dump;
        if (raw) {
            // The bytes of the action, up to where the walk goes on: a branch
            // into the body would otherwise have them dumped again and again.
            dump = "//";
            size_t nextBreak = kListingLineWidth;
            // The dump stops at the nearest of three points: the declared end, the resume point or
            // the block end.
            uint64_t end = std::min<uint64_t>({declaredEnd, next, uint64_t{m_length}});
            for (uint64_t i = offset; i < end; ++i) {
                const uint8_t byte = m_actionBytes[i];
                const char cell[3] = {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 0xF], ' '};
                dump.append(cell, 3);
                if (dump.size() > nextBreak) {
                    dump += "\r\n\t//";
                    nextBreak += kListingLineWidth;
                }
            }
        }

        // In raw mode the hex dump goes on a line above the p-code text.
        auto* statement = new CSWFStatement(kStHidden, code, offset, raw ? dump + "\r\n\t" + line : line, target);
        m_pcodeStatements.push_back(statement);
        // Remembers the latest WaitForFrame so that the countdown, once it ends, can set that
        // statement's target.
        if (code == kActionWaitForFrame || code == kActionWaitForFrame2) waiting = statement;
        ++serial;
        // Clamping to m_length ends the loop when the resume point lies past the block.
        m_pos = static_cast<uint32_t>(std::min<uint64_t>(next, m_length));
    }
}
