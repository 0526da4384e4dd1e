/*
 * Decodes one ActionScript action block into statements and operand trees. The constructor copies
 * the bytes. DumpActionStatement reads each action header and dispatches through m_parseFun to a
 * handler, which pops and pushes CSWFOperand nodes and appends CSWFStatement entries. Before each
 * action, CloseEndedConstructs finishes any function, conditional, try, with or logic expression
 * whose end offset has been reached. The structuring passes then run in a fixed order. Reads are
 * clipped to the current action's body, pops below a function's base give fresh "null" operands,
 * and m_textBudget and m_walkBudget cap text and list walking. The object owns its statements,
 * stack operands and orphans.
 */
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

#include <algorithm>
#include <cstring>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/ScriptString.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/OperandBuild.h"

CSWFActionDecompiler::CSWFActionDecompiler(const uint8_t* bytes, uint32_t length, uint32_t version)
    : m_version(version), m_length(bytes ? length : 0)
{
    // With a null pointer m_length is 0 and the vector stays empty, so the decode loop never
    // starts.
    if (bytes && length) m_actionBytes.assign(bytes, bytes + length);
}

CSWFActionDecompiler::~CSWFActionDecompiler()
{
    // Statements, stack operands and orphan nulls are all owned here; m_funcHeads only points into
    // m_statements.
    for (CSWFStatement* s : m_statements) delete s;
    for (CSWFStatement* s : m_pcodeStatements) delete s;
    for (CSWFOperand* o : m_opStack) delete o;
    for (CSWFOperand* o : m_orphans) delete o;
}

// ---- bounded reading -------------------------------------------------------

uint8_t CSWFActionDecompiler::ByteAt(int64_t offset) const
{
    // Returns 0 outside the block, so CheckActionLength can probe offsets before the block start
    // or past its end.
    return InBlock(offset) ? m_actionBytes[static_cast<size_t>(offset)] : 0;
}

uint8_t CSWFActionDecompiler::ReadU8()
{
    // A short body moves the position to the body end, never backwards, so every later read in the
    // same action also fails and yields 0.
    if (!BodyLeft(1)) {
        m_pos = std::max(m_pos, m_bodyEnd);
        return 0;
    }
    return m_actionBytes[m_pos++];
}

uint16_t CSWFActionDecompiler::ReadU16()
{
    if (!BodyLeft(2)) {
        m_pos = std::max(m_pos, m_bodyEnd);
        return 0;
    }
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    uint16_t v = static_cast<uint16_t>(m_actionBytes[m_pos] | (m_actionBytes[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

int16_t CSWFActionDecompiler::ReadS16() { return static_cast<int16_t>(ReadU16()); }

uint32_t CSWFActionDecompiler::ReadU32()
{
    if (!BodyLeft(4)) {
        m_pos = std::max(m_pos, m_bodyEnd);
        return 0;
    }
    uint32_t v = 0;
    // Builds little-endian from the highest byte down: bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_actionBytes[m_pos + i];
    m_pos += 4;
    return v;
}

std::string CSWFActionDecompiler::GetString()
{
    // Strings end at their NUL or at the end of the current action's body.
    uint32_t end = std::min(m_bodyEnd, m_length);
    // Already at or past the body end, or the block end if that comes first, reads as an empty
    // string.
    if (m_pos >= end) return std::string();
    const uint8_t* start = m_actionBytes.data() + m_pos;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(start, 0, end - m_pos));
    // Without a NUL the string takes the rest of the body. The terminator is skipped only when one
    // was found: body "ab\0c" yields "ab" and advances by 3.
    size_t n = nul ? static_cast<size_t>(nul - start) : end - m_pos;
    std::string text(reinterpret_cast<const char*>(start), n);
    m_pos += static_cast<uint32_t>(n + (nul ? 1 : 0));
    return GetTrueString(text);
}

std::string CSWFActionDecompiler::GetTrueString(const std::string& text) const
{
    // Strings in blocks below version 6 are converted from ANSI to UTF-8; later versions are
    // returned as they are.
    return m_version < 6 ? GetUTF8FromANSI(text) : text;
}

std::string CSWFActionDecompiler::GetBackslashString(const std::string& text, bool quoted) const
{
    return GetBackslashStringUTF8(text, quoted);
}

// ---- small helpers ---------------------------------------------------------

std::string CSWFActionDecompiler::Colour(const std::string& text, int kind) const
{
    return CHTMLTag::Instance()->AddColorTag(text, kind);
}

std::string CSWFActionDecompiler::Escaped(const std::string& text) const
{
    return CHTMLTag::Instance()->InsteadBrackets(text);
}

std::string CSWFActionDecompiler::IdentifierOf(const std::string& text) const
{
    std::string name = text;
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept, so multibyte UTF-8 names pass through unchanged.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '$' ||
              u >= 0x80))
            c = '_';
    }
    // "1a-b" becomes "1a_b", then gains a leading '_' for its digit, giving "_1a_b".
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
    return name;
}

std::string CSWFActionDecompiler::Plain(const std::string& text)
{
    return CHTMLTag::Instance()->RemoveHTMLTags(text);
}

std::string CSWFActionDecompiler::LiteralText(const CSWFOperand* op) const
{
    // Only string values of kind 0 are coloured as literals; every other operand keeps its text as
    // is.
    if (op->m_valueType == kValString && op->m_kind == 0) return Colour(op->m_text, 2);
    return op->m_text;
}

bool CSWFActionDecompiler::CanWalk()
{
    // One shared budget per block: once it reaches 0, every loop guarded by CanWalk stops early.
    if (m_walkBudget == 0) return false;
    --m_walkBudget;
    return true;
}

CSWFStatement* CSWFActionDecompiler::Append(uint16_t type, uint16_t code, uint32_t offset, std::string text,
                                            uint32_t target)
{
    // Each statement's text is charged to the block's text budget; text larger than what remains
    // becomes the marker.
    if (text.size() > m_textBudget) text = kTooLargeMarker;
    m_textBudget -= text.size();
    auto* s = new CSWFStatement(type, code, offset, std::move(text), target);
    m_statements.push_back(s);
    return s;
}

CSWFStatement* CSWFActionDecompiler::AppendPlain(uint16_t code, std::string text)
{
    // Statement at the current action's offset, with the current read position as its target.
    return Append(kStPlain, code, m_actionOffset, std::move(text), m_pos);
}

CSWFOperand* CSWFActionDecompiler::NullOperand() const
{
    auto* op = new CSWFOperand();
    op->m_text = "null";
    return op;
}

void CSWFActionDecompiler::Collapse(CSWFOperand* op)
{
    // The node becomes a leaf with the marker as its text, weighing the marker's size plus 16.
    op->DeleteChildren();
    op->m_text = kTooLargeMarker;
    op->m_kind = kKindFun;
    op->m_operator = kOpNone;
    op->m_valueType = kValComputed;
    op->m_funcStatement = nullptr;
    op->m_depth = 1;
    op->m_weight = op->m_text.size() + 16;
}

CSWFOperand* CSWFActionDecompiler::Limit(CSWFOperand* op)
{
    // File-driven trees must not grow without bound: too deep, too long or
    // over the block's budget, a node collapses to a text-only node.
    size_t own = op->m_text.size() + 16;
    // A node's own cost is its text plus 16, so a 10-character node charges 26. Children were
    // limited when they were pushed, so adding their weights gives the whole subtree's cost.
    if (op->m_depth > kMaxOperandDepth || op->m_text.size() > kMaxOperandText || own > m_textBudget) {
        Collapse(op);
        return op;
    }
    m_textBudget -= own;
    size_t weight = own;
    for (const CSWFOperand* c : {op->m_child1, op->m_child2, op->m_child3})
        if (c) weight += c->m_weight;
    op->m_weight = weight;
    return op;
}

CSWFOperand* CSWFActionDecompiler::CloneCharged(const CSWFOperand* op)
{
    // A clone duplicates the whole subtree, so its full weight is charged, never less than the
    // node's own cost.
    size_t weight = std::max(op->m_weight, op->m_text.size() + 16);
    if (weight > m_textBudget) {
        auto* marker = new CSWFOperand();
        Collapse(marker);
        return marker;
    }
    m_textBudget -= weight;
    return op->Clone();
}

void CSWFActionDecompiler::PushOp(CSWFOperand* op)
{
    // Limit changes the node in place and returns it, so m_lastPushed and the stack entry are the
    // same pointer.
    m_opStack.push_back(Limit(op));
    m_lastPushed = op;
}

size_t CSWFActionDecompiler::OperandsAboveBase() const
{
    // The base is the stack size recorded when the innermost function body opened; operands below
    // it belong to the enclosing code.
    size_t base = m_opBaseStack.empty() ? 0 : static_cast<size_t>(m_opBaseStack.back());
    return m_opStack.size() > base ? m_opStack.size() - base : 0;
}

CSWFOperand* CSWFActionDecompiler::PopTopOp()
{
    // Below the base the caller gets a new null operand, which it owns and must delete like a
    // popped one.
    if (OperandsAboveBase() == 0) return NullOperand();
    CSWFOperand* op = m_opStack.back();
    m_opStack.pop_back();
    // Cleared so that m_lastPushed never points at a node the caller may delete.
    if (m_lastPushed == op) m_lastPushed = nullptr;
    return op;
}

CSWFOperand* CSWFActionDecompiler::GetTopOp()
{
    // This checks the whole stack, not the function base. The null is kept in m_orphans because
    // callers do not delete what GetTopOp returns.
    if (m_opStack.empty()) {
        // Like a pop from an empty stack, a missing operand reads as null.
        m_orphans.push_back(NullOperand());
        return m_orphans.back();
    }
    return m_opStack.back();
}

int CSWFActionDecompiler::PopCount()
{
    // Counts come from the file: never more than the operands above the base.
    CSWFOperand* c = PopTopOp();
    // The count operand is freed at once; only its integer value is used.
    int n = c->GetIntValue();
    delete c;
    if (n < 0) return 0;
    // A negative count gives 0; a count of 10 with 3 operands above the base gives 3.
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(n), OperandsAboveBase()));
}

bool CSWFActionDecompiler::IsCommaStatement(const CSWFStatement* s)
{
    const std::string& t = s->m_text;
    // Matches set-variable text wrapped as "(...);", such as "(a = 1);".
    return s->m_code == kActionSetVariable && t.size() >= 3 && t.front() == '(' && t.compare(t.size() - 2, 2, ");") == 0;
}

void CSWFActionDecompiler::BuildOffsetIndex()
{
    m_offsetIndex.clear();
    uint32_t last = 0;
    for (StatementIt it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (!CanWalk()) break;
        // Only an ascending run can be searched by offset.
        if ((*it)->m_offset < last) continue;
        last = (*it)->m_offset;
        m_offsetIndex.push_back({last, it});
    }
    m_indexValid = true;
}

// First statement of the list, in offset order, whose offset is at least `offset`.
CSWFActionDecompiler::StatementIt CSWFActionDecompiler::FirstAtOrAbove(uint32_t offset)
{
    if (!m_indexValid) BuildOffsetIndex();
    auto hit = std::lower_bound(m_offsetIndex.begin(), m_offsetIndex.end(), offset,
                                [](const auto& entry, uint32_t off) { return entry.first < off; });
    StatementIt it = hit == m_offsetIndex.end() ? m_statements.end() : hit->second;
    // Statements the passes inserted sit just before the indexed one.
    while (it != m_statements.begin() && (*std::prev(it))->m_offset >= offset && CanWalk()) --it;
    return it;
}

CSWFActionDecompiler::StatementIt CSWFActionDecompiler::FindStatEntry(StatementIt from, uint32_t offset)
{
    // If the start is already at or past the offset, it is the answer.
    if (from == m_statements.end() || (*from)->m_offset >= offset) return from;
    StatementIt fast = FirstAtOrAbove(offset);
    // Trust the index only where the list is in order around the hit.
    if (fast != m_statements.end() && (*fast)->m_offset >= offset) {
        StatementIt check = fast;
        bool ok = true;
        // Up to four statements before the hit are checked; any between it and the start with an
        // offset still at or above the target means the hit may not be the first, so the linear
        // walk decides.
        for (int i = 0; i < 4 && check != m_statements.begin(); ++i) {
            --check;
            if (check == from) break;
            if ((*check)->m_offset >= offset) ok = false;
        }
        if (ok && (*from)->m_offset <= (*fast)->m_offset) return fast;
    }
    for (StatementIt it = from; it != m_statements.end(); ++it) {
        // If the walk budget runs out, the search reports no match instead of a guess.
        if (!CanWalk()) return m_statements.end();
        if ((*it)->m_offset >= offset) return it;
    }
    return m_statements.end();
}

CSWFActionDecompiler::StatementIt CSWFActionDecompiler::ReverseFindStatEntry(StatementIt from, uint32_t offset)
{
    // Returns the earliest statement of the unbroken run ending at `from` whose offsets are all at
    // least `offset`. It returns the list start if the first statement already qualifies, and the
    // end if `from` itself is below the target.
    if (m_statements.empty()) return m_statements.end();
    if (m_statements.front()->m_offset >= offset) return m_statements.begin();
    if (from == m_statements.end() || (*from)->m_offset < offset) return m_statements.end();
    StatementIt fast = FirstAtOrAbove(offset);
    if (fast != m_statements.end() && (*fast)->m_offset <= (*from)->m_offset) {
        // The run from `fast` to `from` must be unbroken for the shortcut.
        StatementIt prev = fast;
        if (fast == m_statements.begin() || (*--prev)->m_offset < offset) return fast;
    }
    StatementIt it = from;
    while (it != m_statements.begin()) {
        if (!CanWalk()) return m_statements.end();
        StatementIt prev = std::prev(it);
        if ((*prev)->m_offset < offset) break;
        it = prev;
    }
    return it;
}

// ---- decode loop -----------------------------------------------------------

bool CSWFActionDecompiler::CheckActionLength()
{
    // A length running past the block is clipped to what remains.
    if (static_cast<uint64_t>(m_pos) + m_actionLength > m_length) m_actionLength = m_length - m_pos;
    if (m_actionLength < 1 || m_pos < 8) return true;
    // When this action carries a length, p is exactly five bytes before it, the size of a Jump or
    // If with its two-byte branch offset.
    uint32_t p = m_pos - 8;
    uint8_t code = ByteAt(p);
    if ((code != kActionJump && code != kActionIf) || ByteAt(p + 1) != 2 || ByteAt(p + 2) != 0) return true;
    int32_t d = static_cast<int16_t>(ByteAt(p + 3) | (ByteAt(p + 4) << 8));
    // The branch target is p + 5 + d, which equals this action's offset plus d. With d at least 1
    // and below the length plus 3, it lands within this action's header or body. Example: a Jump
    // at 10 with d = 2 before an action at 15 lands at 17.
    if (d < 1 || static_cast<int64_t>(d) >= static_cast<int64_t>(m_actionLength) + 3) return true;
    // The branch lands inside this action, so it is not a real action.
    if (code == kActionIf) {
        StatementIt it = m_statements.end();
        while (it != m_statements.begin() && (*std::prev(it))->m_offset >= p) --it;
        if (it != m_statements.end()) {
            (*it)->m_type = kStHidden;
            (*it)->m_code = kActionNop;
            (*it)->m_text.clear();
        }
    }
    // Decoding resumes at the landing byte; returning false stops the handler from running on
    // bytes that are not a real action.
    m_landing = static_cast<int64_t>(m_actionOffset) + d;
    return false;
}

void CSWFActionDecompiler::EndIfFrameLoaded()
{
    Append(kStIfFrameLoadedEnd, 0, m_pos, Colour("// End of ifFrameLoaded", 1), m_pos);
    // -1 means no ifFrameLoaded block is open.
    m_waitRemaining = -1;
}

void CSWFActionDecompiler::DumpActionStatement(bool decodeOnly)
{
    m_inClass = false;
    m_pos = 0;
    for (CSWFStatement* s : m_statements) delete s;
    m_statements.clear();
    m_actionCount = 0;

    while (m_pos < m_length) {
        // The countdown drops once per action; at 0 the block closes before the next action is
        // decoded.
        if (m_waitRemaining > 0)
            --m_waitRemaining;
        else if (m_waitRemaining == 0)
            EndIfFrameLoaded();
        // Constructs opened in this block end at a later offset, so none can end at offset 0.
        if (m_pos != 0) CloseEndedConstructs();

        m_actionOffset = m_pos;
        uint8_t code = m_actionBytes[m_pos++];
        m_actionLength = 0;
        // Codes from kActionHasLength up carry a two-byte length; a header cut off by the block
        // end stops decoding.
        if (code >= kActionHasLength) {
            if (static_cast<uint64_t>(m_pos) + 2 > m_length) break;
            m_actionLength = m_actionBytes[m_pos] | (m_actionBytes[m_pos + 1] << 8);
            m_pos += 2;
        }
        m_landing = -1;
        bool run = CheckActionLength();
        uint32_t bodyStart = m_pos;
        m_bodyEnd = bodyStart + m_actionLength;
        // The handler reads within m_bodyEnd, and may set m_skipBytes to step over more bytes.
        if (run) (this->*m_parseFun[code])();
        ++m_actionCount;

        // The next action starts at the landing byte if there is one, otherwise at the body end,
        // plus any bytes the handler asked to skip.
        uint64_t next = m_landing >= 0 ? static_cast<uint64_t>(m_landing)
                                       : static_cast<uint64_t>(bodyStart) + m_actionLength;
        next += m_skipBytes;
        m_skipBytes = 0;
        // A landing at or before this action would loop forever, so decoding always moves at least
        // one byte on.
        if (next <= m_actionOffset) next = m_actionOffset + 1;  // always make progress
        m_pos = static_cast<uint32_t>(std::min<uint64_t>(next, m_length));

        // An ifFrameLoaded still open when the block ends is closed here, so every open gets its
        // end.
        if (m_pos >= m_length && m_waitRemaining >= 0) EndIfFrameLoaded();
    }

    if (decodeOnly) return;
    // The statements were rebuilt, so the offset index is rebuilt on the first search.
    m_indexValid = false;
    ProcDo();
    ProcWhile();
    ProcForIn();
    ProcFor();
    ProcSwitch();
    ProcJump();
    ProcBranch();
    ProcElse();
    ProcExpression();
    ProcGotoAndPlay();
    ProcTellTarget();
    ProcAS20();
    ArrangeBlockEnd();
}

// Functions close first, then conditionals, tries, withs and logic expressions, all for constructs
// ending at the current offset.
void CSWFActionDecompiler::CloseEndedConstructs()
{
    CloseFunctions();
    CloseConditionals();
    CloseTries();
    CloseWiths();
    CloseLogic();
}

void CSWFActionDecompiler::CloseFunctions()
{
    // A loop because nested functions can end at the same offset; each pass restores the state
    // saved when that function opened.
    while (!m_funcEndStack.empty() && m_funcEndStack.back() == m_pos) {
        int32_t saved = m_tellTargetStack.back();
        size_t base = static_cast<size_t>(m_opBaseStack.back());
        // TellTargets opened inside the body get their end comments before the function's own end.
        for (int32_t i = saved; i < m_tellTargetDepth; ++i)
            Append(kStTellTargetEnd, kActionSetTarget, m_actionOffset, Colour("// End of TellTarget", 1), m_pos);
        // tellTargets opened inside the body end with it; the outer ones stay open.
        if (saved < m_tellTargetDepth) m_tellTargetDepth = saved;
        Append(kStFunctionEnd, 0, m_pos, Colour("// End of the function", 1), m_pos);
        // Operands the body left above its base are freed so they cannot leak into the enclosing
        // code.
        while (m_opStack.size() > base) {
            delete m_opStack.back();
            m_opStack.pop_back();
        }
        m_lastPushed = nullptr;
        m_funcEndStack.pop_back();
        m_protoRegister = m_protoRegStack.back();
        m_protoRegStack.pop_back();
        m_classRegister = m_classRegStack.back();
        m_classRegStack.pop_back();
        m_tellTargetStack.pop_back();
        m_opBaseStack.pop_back();
        size_t n = static_cast<size_t>(std::max(0, m_paramCountStack.back()));
        m_paramCountStack.pop_back();
        // The body's parameter names are removed from the end of m_localNames, never more than it
        // holds.
        m_localNames.resize(m_localNames.size() - std::min(n, m_localNames.size()));
        // What the body wrote goes; the registers set aside come back.
        for (int r = 0; r < kRegisterCount; ++r) {
            if (!m_liveRegisters.test(r)) continue;
            CSWFOperand fresh;
            m_registers[r].Swap(fresh);
        }
        SavedRegisters& outer = m_savedRegisters.back();
        for (auto& [r, value] : outer.values) m_registers[r].Swap(*value);
        m_liveRegisters = outer.live;
        m_savedRegisters.pop_back();
        if (m_inClass) --m_classFuncDepth;
    }
}

void CSWFActionDecompiler::CloseConditionals()
{
    while (!m_condEnds.empty() && m_condEnds.back() == m_pos) {
        // Offsets of the If, of its jump and of the end of the conditional expression being
        // closed.
        uint32_t a = m_condIfOffsets.back(), j = m_condJumpOffsets.back(), end = m_condEnds.back();
        StatementIt p = m_statements.end();
        while (p != m_statements.begin() && (*std::prev(p))->m_offset >= a) --p;
        StatementIt q = p;
        while (q != m_statements.end() && (*q)->m_offset < j) ++q;
        StatementIt r = q;
        while (r != m_statements.end() && (*r)->m_offset < end) ++r;

        // Turns a branch's statements into one comma list and hides them. "(x = 1);" gives "x =
        // 1", and "y = 2;" gives "y = 2", so the side is "x = 1, y = 2". A function literal adds
        // its text and ends the side.
        auto collect = [](StatementIt from, StatementIt to) {
            std::string side;
            for (StatementIt it = from; it != to; ++it) {
                CSWFStatement* s = *it;
                if (s->m_type == kStHidden) continue;
                if (s->m_type == kStFunctionLit) {
                    side += s->m_text + ", ";
                    break;
                }
                const std::string& t = s->m_text;
                if (t.size() >= 3 && t.front() == '(' && t.compare(t.size() - 2, 2, ");") == 0)
                    side += t.substr(1, t.size() - 3);
                else if (!t.empty())
                    side += t.substr(0, t.size() - 1);
                side += ", ";
                s->m_type = kStHidden;
            }
            if (side.size() >= 2) side.resize(side.size() - 2);
            return side;
        };
        // Statements after the If and before the jump form the false side; those from the jump to
        // the end form the true side.
        std::string sideFalse = p == m_statements.end() ? std::string() : collect(std::next(p), q);
        std::string sideTrue = collect(q, r);

        CSWFStatement* ifStatement = m_condIfStatements.empty() ? nullptr : m_condIfStatements.back();
        if (!m_condIfStatements.empty()) m_condIfStatements.pop_back();
        // The condition is cloned, so the If statement keeps its own operand.
        CSWFOperand* cond = ifStatement && !ifStatement->m_operands.empty() && ifStatement->m_operands[0]
                                ? ifStatement->m_operands[0]->Clone()
                                : NullOperand();
        // The true value is on top of the stack, the false value beneath it.
        CSWFOperand* valueTrue = PopTopOp();
        CSWFOperand* valueFalse = PopTopOp();
        CSWFOperand* node = BuildConditionalExp(cond, valueTrue, sideTrue, valueFalse, sideFalse);
        PushOp(node);
        m_condIfOffsets.pop_back();
        m_condJumpOffsets.pop_back();
        m_condEnds.pop_back();
    }
}

void CSWFActionDecompiler::CloseTries()
{
    while (!m_tryStack.empty()) {
        tryInfo& t = *m_tryStack.back();
        bool hasCatch = t.m_hasCatch;
        // A finally exists when its end differs from the catch's end.
        bool hasFinally = t.m_finallyEnd != t.m_catchEnd;
        if (m_pos == t.m_tryEnd) {
            // A jump that ends the try body has its code cleared to 0.
            if (!m_statements.empty() && m_statements.back()->m_code == kActionJump) m_statements.back()->m_code = 0;
            Append(kStTryEnd, 0, m_pos, Colour("// End of try", 1), m_pos);
            if (!hasCatch) {
                if (hasFinally) Append(kStFinally, 0, m_pos, Colour("finally", 0), m_pos);
            } else {
                Append(kStCatch, 0, m_pos, Colour("catch", 0) + " (" + t.m_catchName + ")", m_pos);
            }
        }
        if (hasCatch && m_pos == t.m_catchEnd) {
            Append(kStCatchEnd, 0, m_pos, Colour("// End of catch", 1), m_pos);
            if (hasFinally) Append(kStFinally, 0, m_pos, Colour("finally", 0), m_pos);
        }
        if (hasFinally && m_pos == t.m_finallyEnd)
            Append(kStFinallyEnd, 0, m_pos, Colour("// End of finally", 1), m_pos);
        // Only the innermost try is handled, and it is popped only once its finally end, which is
        // also its last end, is reached.
        if (m_pos != t.m_finallyEnd) break;
        m_tryStack.pop_back();
    }
}

void CSWFActionDecompiler::CloseWiths()
{
    while (!m_withEnds.empty() && m_withEnds.back() == m_pos) {
        Append(kStWithEnd, 0, m_pos, Colour("// End of with", 1), m_pos);
        m_withEnds.pop_back();
    }
}

void CSWFActionDecompiler::CloseLogic()
{
    while (!m_logicEnds.empty() && m_logicEnds.back() == m_pos) {
        // The recorded operator combines the two operands on the stack once the short-circuit end
        // is reached.
        DoExp2Parse(m_logicOps.back());
        m_logicEnds.pop_back();
        m_logicOps.pop_back();
    }
}

// ---- handlers that feed the frame -----------------------------------------

void CSWFActionDecompiler::ParseActionConstantPool()
{
    // Each constant-pool action replaces the previous pool instead of adding to it.
    m_constantPool.clear();
    ReadU16();  // the count is not trusted: the strings run to the body end
    while (m_pos < m_bodyEnd) m_constantPool.push_back(GetString());
}

void CSWFActionDecompiler::ParseActionExtends()
{
    CSWFOperand* base = PopTopOp();
    // The base class name is on top, the subclass below it; only the base's text is kept.
    CSWFOperand* sub = PopTopOp();
    m_hasExtends = true;
    m_extends.push_back(base->m_text);
    delete base;
    delete sub;
}

void CSWFActionDecompiler::ParseActionImplements()
{
    CSWFOperand* ctor = PopTopOp();
    int n = PopCount();
    m_hasImplements = true;
    for (int i = 0; i < n && OperandsAboveBase() > 0; ++i) {
        CSWFOperand* op = PopTopOp();
        // Keeps the text after its first 8 characters; shorter text gives an empty name.
        m_implements.push_back(op->m_text.size() > 8 ? op->m_text.substr(8) : std::string());
        delete op;
    }
    delete ctor;
}

void CSWFActionDecompiler::ParseActionSwap()
{
    // The operands are pushed back in swapped order; a short stack swaps in null operands.
    CSWFOperand* a = PopTopOp();
    CSWFOperand* b = PopTopOp();
    PushOp(a);
    PushOp(b);
}

// The top operand is marked, not popped; on an empty stack an orphan null is marked.
void CSWFActionDecompiler::ParseActionEnumerate2() { GetTopOp()->m_kind = kKindObj; }

void CSWFActionDecompiler::DumpPCode(bool raw) { BuildPCodeListing(raw); }

// ---- dispatch table --------------------------------------------------------

std::array<CSWFActionDecompiler::Handler, 256> CSWFActionDecompiler::BuildDispatch()
{
    using D = CSWFActionDecompiler;
    std::array<Handler, 256> t;
    // Every code without a handler falls back to ParseActionUnknown, which does nothing; the list
    // file overrides the named codes.
    t.fill(&D::ParseActionUnknown);
#define SWF_ACTION(code, name, pcode) t[kAction##name] = &D::ParseAction##name;
#include "SWFBase/ASDecompile/SWFActionList.inc"
#undef SWF_ACTION
    return t;
}

const std::array<CSWFActionDecompiler::Handler, 256> CSWFActionDecompiler::m_parseFun =
    CSWFActionDecompiler::BuildDispatch();
