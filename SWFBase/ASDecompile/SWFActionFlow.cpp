// Statement and flow actions.
#include <algorithm>

#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

void CSWFActionDecompiler::DoStatFunParse(uint8_t code, const std::string& name, int argc)
{
    // The statement is appended first, and the popped operands are kept in its operand list rather
    // than deleted. Each popped operand is prepended, so pushes a then b give "a, b);" once the
    // leading ", " is erased. The coloured and plain texts are built in step.
    CSWFStatement* s = AppendPlain(code, "");
    std::string args = ");";
    std::string plainArgs = ");";
    for (int i = 0; i < argc; ++i) {
        CSWFOperand* op = PopTopOp();
        s->m_operands.push_back(op);
        args = ", " + LiteralText(op) + args;
        plainArgs = ", " + Plain(op->m_text) + plainArgs;
    }
    if (argc > 0) {
        args.erase(0, 2);
        plainArgs.erase(0, 2);
    }
    std::string text = Colour(name, 0) + " (" + args;
    // Idioms are recognised on the uncoloured text so both views agree.
    std::string plain = Plain(name) + " (" + plainArgs;
    // An empty or undefined return prints as a bare return;. Any other return whose text contains
    // __get__ or __set__ is commented out, with that seven-character marker removed.
    if (plain == "return ();" || plain == "return (undefined);") {
        text = Colour("return", 0) + ";";
    } else if (plain.compare(0, 6, "return") == 0) {
        size_t p = text.find("__get__");
        if (p == std::string::npos) p = text.find("__set__");
        if (p != std::string::npos) text = "//" + text.substr(0, p) + text.substr(p + 7);
    }
    s->m_text = std::move(text);
}

void CSWFActionDecompiler::ParseActionTrace() { DoStatFunParse(kActionTrace, Colour("trace", 0), 1); }

void CSWFActionDecompiler::ParseActionThrow()
{
    // The thrown operand stays in the statement's list, whereas ParseActionCall deletes its
    // operand once the text is built.
    CSWFOperand* op = PopTopOp();
    CSWFStatement* s = AppendPlain(kActionThrow, Colour("throw", 0) + " " + op->m_text + ";");
    s->m_operands.push_back(op);
}

void CSWFActionDecompiler::ParseActionCall()
{
    CSWFOperand* op = PopTopOp();
    AppendPlain(kActionCall, "call(" + op->m_text + ");");
    delete op;
}

void CSWFActionDecompiler::ParseActionGotoFrame2()
{
    uint8_t flags = ReadU8();
    if (flags & 0x02) ReadU16();  // scene bias, never printed
    CSWFOperand* frame = PopTopOp();
    // Bit 0x01 chooses gotoAndPlay over gotoAndStop.
    std::string prefix = (flags & 0x01) ? "gotoAndPlay(" : "gotoAndStop(";
    CSWFStatement* s = AppendPlain(kActionGotoFrame2, prefix + frame->m_text + ");");
    s->m_operands.push_back(frame);
}

void CSWFActionDecompiler::ParseActionGotoLabel()
{
    // The operand keeps the label itself (exports read it); the text quotes it.
    const std::string raw = GetString();
    CSWFStatement* s = AppendPlain(kActionGotoLabel, "gotoAndStop(" + Colour(LiteralOf(raw), 2) + ");");
    auto* op = new CSWFOperand();
    op->m_valueType = kValString;
    op->m_text = Escaped(raw);
    s->m_operands.push_back(op);
}

void CSWFActionDecompiler::ParseActionPop()
{
    // The popped expression becomes a statement, except for register values and any expression
    // whose plain text ends in prototype, which are dropped.
    CSWFOperand* op = PopTopOp();
    std::string plain = Plain(op->m_text);
    bool prototype = plain.size() >= 9 && plain.compare(plain.size() - 9, 9, "prototype") == 0;
    if (op->m_valueType != kValRegister && !prototype) AppendPlain(kActionPop, op->m_text + ";");
    delete op;
}

void CSWFActionDecompiler::ParseActionEnd() { AppendPlain(0, "// End of the action"); }

void CSWFActionDecompiler::ParseActionNop()
{
    Append(kStHidden, 1, m_actionOffset, "// Nop", m_pos);
}

void CSWFActionDecompiler::ParseActionIf()
{
    // after is the byte following the If (its 3-byte header plus its length). A negative target
    // wraps by 0x10000 and is then clamped to the last byte of the block, and to 0. For example,
    // an If at 10 with length 2 and offset -20 gives after 15 and a raw target of -5. That wraps
    // to 65531, which is clamped to m_length - 1 in any block of 65531 bytes or fewer.
    int16_t offset = ReadS16();
    CSWFOperand* cond = PopTopOp();
    int64_t after = static_cast<int64_t>(m_actionOffset) + 3 + m_actionLength;
    int64_t target = after + offset;
    if (target < 0) target += 0x10000;
    if (target >= static_cast<int64_t>(m_length)) target = static_cast<int64_t>(m_length) - 1;
    if (target < 0) target = 0;
    std::string text = Colour("if", 0) + " (" + cond->m_text + ") " + Colour("goto", 0) + " " +
                       std::to_string(target);
    CSWFStatement* s = AppendPlain(kActionIf, text);
    s->m_target = static_cast<uint32_t>(target);
    s->m_operands.push_back(cond);
    // A Jump ending at the target may be the else half of this If. The operand stack depth, that
    // Jump's offset (taken from the unclamped sum) and the statement are recorded for
    // ParseActionJump to match.
    if (target > 4 && ByteAt(target - 5) == kActionJump) {
        m_ifDepths.push_back(static_cast<uint32_t>(m_opStack.size()));
        m_ifJumps.push_back(static_cast<uint32_t>(after + offset - 5));
        m_ifStatements.push_back(s);
    }
}

void CSWFActionDecompiler::ParseActionJump()
{
    int16_t offset = ReadS16();
    // m_pos is now the offset after the Jump.
    int64_t target = static_cast<int64_t>(m_pos) + offset;
    uint32_t target32 = static_cast<uint32_t>(target);
    std::string text = Colour("// Jump to " + std::to_string(target32), 1);

    // Inside a function body, two return shapes are looked for. The first is a forward jump of at
    // least 4 that lands after four Nop bytes on a particular StoreRegister sequence; it becomes a
    // return of the popped value. The second is a jump onto a run of Nop bytes that reaches the
    // body's end, which becomes a plain return.
    if (!m_funcEndStack.empty()) {
        // Every pattern byte is read and written only inside the block and the body.
        int64_t end = std::min<int64_t>(m_funcEndStack.back(), m_length);
        bool flag = false;
        bool matched = false;
        if (offset >= 4 && target + 4 < end && target >= 4) {
            bool ok = true;
            for (int64_t i = target - 4; i < target && ok; ++i) ok = ByteAt(i) == kActionNop;
            ok = ok && ByteAt(target) == kActionStoreRegister && ByteAt(target + 1) == 0x01 && ByteAt(target + 2) == 0x00 &&
                 ByteAt(target + 3) == 0x00 && ByteAt(target + 4) == 0x01;
            if (ok) {
                matched = true;
                // With offset 5 and a Pop right after the Jump, that Pop is rewritten to Nop in
                // m_actionBytes, so it is not printed later.
                if (offset == 5 && InBlock(m_pos) && ByteAt(m_pos) == kActionPop) {
                    m_actionBytes[m_pos] = kActionNop;
                    flag = true;
                } else {
                    // Otherwise, flag is set when a Jump sits 9 bytes before the target and the
                    // byte 5 before it has a length field.
                    flag = offset > 8 && ByteAt(target - 9) == kActionJump && ByteAt(target - 5) >= kActionHasLength;
                }
                DoStatFunParse(kActionReturn, "return", 1);
            }
        }
        if (!matched && target >= 0 && target < end) {
            bool allNop = true;
            for (int64_t i = target; i < end && allNop; ++i) allNop = ByteAt(i) == kActionNop;
            if (allNop) {
                matched = true;
                Append(kStPlain, kActionReturn, m_actionOffset, Colour("return", 0) + ";", target32);
            }
        }
        if (matched) {
            // After a match, later Return bytes in the body are rewritten to Nop when the offset
            // is exactly 4 or flag is set.
            if ((offset == 4 || flag) && target + 5 < end)
                for (int64_t i = target + 5; i < end; ++i)
                    if (m_actionBytes[static_cast<size_t>(i)] == kActionReturn) m_actionBytes[static_cast<size_t>(i)] = kActionNop;
            if (m_ifJumps.empty() || m_ifJumps.back() != m_pos) return;
        }
    }

    // A Jump starting exactly where the last recorded If expected one, with the operand stack
    // deeper than when that If ran, is read as a conditional expression. The If and Jump offsets
    // and the target are recorded, the If statement is hidden, and the Jump prints nothing.
    if (!m_ifJumps.empty() && static_cast<int64_t>(m_ifJumps.back()) == static_cast<int64_t>(m_pos) - 5 &&
        m_ifDepths.back() != m_opStack.size() && target >= 0) {
        CSWFStatement* ifStatement = m_ifStatements.empty() ? nullptr : m_ifStatements.back();
        m_condIfOffsets.push_back(ifStatement ? ifStatement->m_offset : m_actionOffset);
        m_condJumpOffsets.push_back(m_actionOffset);
        m_condEnds.push_back(target32);
        m_condIfStatements.push_back(ifStatement);
        if (!m_ifStatements.empty()) m_ifStatements.pop_back();
        if (ifStatement) {
            ifStatement->m_type = kStHidden;
            ifStatement->m_code = 0;
        }
        m_ifDepths.pop_back();
        m_ifJumps.pop_back();
        return;
    }
    Append(kStPlain, kActionJump, m_actionOffset, text, target32);
}

void CSWFActionDecompiler::ParseActionTry()
{
    // The section ends chain on from the byte after the header. For example, m_pos 100 with sizes
    // 10, 5 and 0 gives try end 110, catch end 115 and finally end 115. Bit 0x04 takes the caught
    // value from a register instead of a name.
    uint8_t flags = ReadU8();
    uint16_t trySize = ReadU16(), catchSize = ReadU16(), finallySize = ReadU16();
    auto info = std::make_unique<tryInfo>();
    if (!(flags & 0x04)) {
        info->m_catchName = IdentifierOf(GetString());
    } else {
        // The caught value lands in a register: name it, so that the catch head
        // and the reads of the register in the handler print a variable.
        uint8_t r = ReadU8();
        info->m_catchRegister = r;
        CSWFOperand& reg = Reg(r);
        // A register already acting as a parameter or local keeps its name. Otherwise its children
        // are dropped and it becomes _locN; register 2, for example, becomes _loc2.
        if (!reg.IsParam() && !reg.IsLocalVar()) {
            reg.DeleteChildren();
            reg.m_kind = kKindLocalVar;
            reg.m_text = "_loc" + std::to_string(r);
        }
        info->m_catchName = reg.m_text;
    }
    info->m_tryEnd = m_pos + trySize;
    info->m_catchEnd = info->m_tryEnd + catchSize;
    // A catch exists if bit 0x01 is set or the catch size is non-zero.
    info->m_hasCatch = (flags & 0x01) || catchSize != 0;
    info->m_finallyEnd = info->m_catchEnd + finallySize;
    m_tryStack.push_back(std::move(info));
    Append(kStTry, kActionTry, m_pos, Colour("try", 0), m_pos);
}

void CSWFActionDecompiler::ParseActionWith()
{
    uint16_t size = ReadU16();
    CSWFOperand* object = PopTopOp();
    CSWFStatement* s = Append(kStWith, kActionWith, m_actionOffset,
                              Colour("with", 0) + " (" + object->StringToVal() + ")", m_pos);
    s->m_operands.push_back(object);
    // The end is the byte after the header plus the size, clamped to the last byte of the block,
    // or to 0 when the block is empty.
    uint64_t end = static_cast<uint64_t>(m_pos) + size;
    if (end >= m_length) end = m_length ? m_length - 1 : 0;
    m_withEnds.push_back(static_cast<uint32_t>(end));
}

void CSWFActionDecompiler::ParseActionWaitForFrame()
{
    uint32_t frame = ReadU16();
    uint8_t skip = ReadU8();
    // The frame prints one-based, and m_waitRemaining counts the following actions that belong
    // inside the block.
    Append(kStIfFrameLoaded, kActionWaitForFrame, m_actionOffset, "ifFrameLoaded(" + std::to_string(frame + 1) + ")", m_pos);
    m_waitRemaining = skip;
}

void CSWFActionDecompiler::ParseActionWaitForFrame2()
{
    uint8_t skip = ReadU8();
    CSWFOperand* frame = PopTopOp();
    Append(kStIfFrameLoaded, kActionWaitForFrame2, m_actionOffset, "ifFrameLoaded(" + frame->m_text + ")", m_pos);
    m_waitRemaining = skip;
    delete frame;
}

void CSWFActionDecompiler::ParseActionSetTarget()
{
    const std::string raw = GetString();
    std::string name = Escaped(raw);
    // An empty name closes a tellTarget and lowers m_tellTargetDepth. Any other name opens one and
    // raises it.
    if (name.empty()) {
        Append(kStTellTargetEnd, kActionSetTarget, m_actionOffset, Colour("// End of TellTarget", 1), m_pos);
        --m_tellTargetDepth;
    } else {
        CSWFStatement* s =
            Append(kStTellTarget, kActionSetTarget, m_actionOffset, "tellTarget(" + Colour(LiteralOf(raw), 2) + ")", m_pos);
        // The target travels with the statement, as a goto label does, for readers
        // of the unstructured list.
        auto* target = new CSWFOperand();
        target->m_valueType = kValString;
        target->m_text = name;
        s->m_operands.push_back(target);
        ++m_tellTargetDepth;
    }
}

void CSWFActionDecompiler::ParseActionSetTarget2()
{
    CSWFOperand* target = PopTopOp();
    // An empty target closes a block, and any text other than _target opens one, with the
    // statement keeping the operand. _target itself prints nothing. In both the close and the
    // _target cases, the operand is deleted.
    if (target->m_text.empty()) {
        Append(kStTellTargetEnd, kActionSetTarget2, m_actionOffset, "// End of TellTarget", m_pos);
        --m_tellTargetDepth;
    } else if (target->m_text != "_target") {
        CSWFStatement* s = Append(kStTellTarget, kActionSetTarget2, m_actionOffset, "tellTarget(" + target->m_text + ")", m_pos);
        s->m_operands.push_back(target);
        ++m_tellTargetDepth;
        return;
    }
    delete target;
}
