// Handlers of the control-flow, scope, register and exception opcodes.
#include <algorithm>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// Turns the AS3 branch, jump, switch, return, throw, scope, for-in, register and catch opcodes
// into expression nodes on the operand stack or into statements in the body's list. Each handler
// reads its immediate operands with GetS24 or GetU30, which advance m_pos, so a branch target is
// m_pos after the operands plus the signed offset. Parse_as3_jump reads the branch stacks to find
// where a conditional expression's first value ends, and the first forward jump after a guarded
// range closes the matching entry of m_tries. With blocks keep m_withStack and m_withScopes in
// step with the scope stack, and NamedFunctionExpression looks ahead in m_codeBytes and reports
// how many bytes it matched through m_skipBytes.
CSWFOperand* NewNode(const std::string& text, uint8_t valueType, uint16_t kind) {
    return AS3NewNode(text, valueType, kind);
}

CHTMLTag* Html() { return CHTMLTag::Instance(); }

}  // namespace

// ---------------------------------------------------------------- branches

void CAS3Decompiler::ConditionalBranch(uint8_t opcode, CSWFOperand* condition, int32_t offset) {
    // m_pos already points past the three offset bytes, and the unsigned add wraps, so a negative
    // offset goes back: a branch at 100 with offset -10 has m_pos 104 and target 94.
    const uint32_t target = m_pos + static_cast<uint32_t>(offset);
    // The statement keeps the condition node among its operands and is passed to NoteBranch
    // together with its target.
    CSWFStatement* st = AppendStatement(
        kStPlain, opcode, "if (" + condition->m_text + ") goto " + std::to_string(target), target);
    st->m_operands.push_back(condition);
    NoteBranch(st, target);
}

void CAS3Decompiler::Parse_as3_iftrue() {
    const int32_t offset = GetS24();
    ConditionalBranch(kAS3_iftrue, PopTopOp(), offset);
}

void CAS3Decompiler::Parse_as3_iffalse() {
    const int32_t offset = GetS24();
    CSWFOperand* x = PopTopOp();
    // iffalse jumps when x is false, so the condition is stored as !x and the statement reads,
    // like iftrue, as taken when its condition holds.
    ConditionalBranch(kAS3_iffalse, AS3ExpNode(kOpNot, x, nullptr, "!" + x->ProcessPrec(2, false)), offset);
}

// Each compare branch passes its operator, whether the result is negated, and its opcode. ifnlt is
// the negated <, and ifne and ifstrictne reuse the equality operators, negated.
#define AS3_COMPARE_BRANCH(name, op, negate, code) \
    void CAS3Decompiler::Parse_as3_##name() { DoBranchExpParse(op, negate, code, GetS24()); }
AS3_COMPARE_BRANCH(ifnlt, kOpLt, true, kAS3_ifnlt)
AS3_COMPARE_BRANCH(ifnle, kOpLe, true, kAS3_ifnle)
AS3_COMPARE_BRANCH(ifngt, kOpGt, true, kAS3_ifngt)
AS3_COMPARE_BRANCH(ifnge, kOpGe, true, kAS3_ifnge)
AS3_COMPARE_BRANCH(ifeq, kOpEq, false, kAS3_ifeq)
AS3_COMPARE_BRANCH(ifne, kOpEq, true, kAS3_ifne)
AS3_COMPARE_BRANCH(iflt, kOpLt, false, kAS3_iflt)
AS3_COMPARE_BRANCH(ifle, kOpLe, false, kAS3_ifle)
AS3_COMPARE_BRANCH(ifgt, kOpGt, false, kAS3_ifgt)
AS3_COMPARE_BRANCH(ifge, kOpGe, false, kAS3_ifge)
AS3_COMPARE_BRANCH(ifstricteq, kOpStrictEq, false, kAS3_ifstricteq)
AS3_COMPARE_BRANCH(ifstrictne, kOpStrictEq, true, kAS3_ifstrictne)
#undef AS3_COMPARE_BRANCH

void CAS3Decompiler::Parse_as3_jump() {
    const int32_t offset = GetS24();
    const uint32_t target = m_pos + static_cast<uint32_t>(offset);
    // Applies only when the innermost recorded branch sits at m_pos - 5 and the operand stack
    // depth differs from the depth recorded with that branch.
    if (!m_branchJumpStack.empty() && m_branchJumpStack.back() == m_pos - 5 && !m_branchDepthStack.empty() &&
        m_branchDepthStack.back() != m_opStack.size() && !m_branchStatStack.empty()) {
        // The first value of a conditional expression ends here.
        CSWFStatement* br = m_branchStatStack.back();
        // The three stacks hold where the conditional starts (the branch statement's offset),
        // where its second value starts (this jump) and where it ends (the jump target). The
        // branch statement is hidden with its code cleared, and no jump statement is added.
        m_ternaryStartStack.push_back(br->m_offset);
        m_ternaryElseStack.push_back(m_curOffset);
        m_ternaryEndStack.push_back(target);
        br->m_type = kStHidden;
        br->m_code = 0;
        m_branchDepthStack.pop_back();
        m_branchJumpStack.pop_back();
        return;
    }
    // Otherwise the jump stays a plain statement whose target is kept for later structuring.
    AppendStatement(kStPlain, kAS3_jump, "// Jump to " + std::to_string(target), target);
    // The first jump after guarded code tells where its last catch clause ends.
    for (AS3Try& t : m_tries) {
        if (t.end != 0 || t.catches.empty() || m_curOffset < t.to || m_curOffset >= t.catches.front().start ||
            target <= m_curOffset)
            continue;
        t.end = target;
        t.catches.back().end = target;
    }
}

void CAS3Decompiler::Parse_as3_lookupswitch() {
    const int32_t def = GetS24();
    uint32_t n = GetU30();
    // The case count comes from the file: at most what the remaining code holds.
    const uint32_t remaining = m_pos < m_length ? m_length - m_pos : 0;
    const uint32_t fit = remaining / 3;
    const bool clipped = n >= fit;
    if (clipped) n = fit == 0 ? 0 : fit - 1;
    CSWFOperand* x = PopTopOp();
    std::string text = "switch(" + x->m_text + ") branch count is:<" + std::to_string(n) + ">[";
    const uint32_t cases = clipped ? std::min(fit, n + 1) : n + 1;
    for (uint32_t i = 0; i < cases; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(GetS24());
    }
    text += "] default offset is:<" + std::to_string(def) + ">";
    // A clipped table moves m_pos to the end of the code, so no bytes after the table are left to
    // decode.
    if (clipped) m_pos = m_length;
    // Unlike the other branches, the default target is counted from the switch's own offset
    // m_curOffset; the case offsets appear only in the text.
    AppendStatement(kStPlain, kAS3_lookupswitch, text, m_curOffset + static_cast<uint32_t>(def))->m_operands.push_back(x);
}

void CAS3Decompiler::Parse_as3_label() { AppendStatement(kStPlain, kAS3_label, "// label", m_pos); }

void CAS3Decompiler::Parse_as3_throw() {
    CSWFOperand* x = PopTopOp();
    // The statement keeps the thrown value as its operand.
    AppendStatement(kStPlain, kAS3_throw, "throw " + x->m_text, m_pos)->m_operands.push_back(x);
}

void CAS3Decompiler::Parse_as3_returnvoid() {
    AppendStatement(kStPlain, kAS3_returnvoid, Html()->AddColorTag("return", 0), m_pos);
}

void CAS3Decompiler::Parse_as3_returnvalue() {
    CSWFOperand* x = PopTopOp();
    AppendStatement(kStPlain, kAS3_returnvalue, Html()->AddColorTag("return", 0) + " " + x->m_text, m_pos)
        ->m_operands.push_back(x);
}

// ---------------------------------------------------------------- scopes

void CAS3Decompiler::Parse_as3_pushscope() { m_env.PushScope(PopTopOp()); }

// `function name() {...}` as an expression: the compiler binds the name in a
// scope object of its own around the function's creation:
//   newobject 0; pushwith; newfunction F; dup; getscopeobject N; swap;
//   setproperty name; popscope
// The whole sequence leaves the function on the stack; it prints with its name.
bool CAS3Decompiler::NamedFunctionExpression() {
    // The sequence begins with newobject 0, which leaves a {} node on the stack. m_pos is the byte
    // after pushwith, where the lookahead starts.
    if (m_opStack.empty() || m_opStack.back()->m_text != "{}") return false;
    size_t at = m_pos;
    uint32_t function = 0;
    uint32_t name = 0;
    // next consumes one byte and is true only when that byte lies inside the code and equals op.
    auto next = [&](uint8_t op) { return at < m_length && m_codeBytes[at++] == op; };
    if (!next(kAS3_newfunction) || !AS3ReadU30(m_codeBytes, m_length, at, function)) return false;
    // at++ steps over getscopeobject's one-byte index without checking its value.
    if (!next(kAS3_dup) || !next(kAS3_getscopeobject) || at++ >= m_length) return false;
    if (!next(kAS3_swap) || !next(kAS3_setproperty) || !AS3ReadU30(m_codeBytes, m_length, at, name)) return false;
    if (!next(kAS3_popscope)) return false;
    const AS3Multiname& mn = m_pSegment->GetConstantPool().MultiNameRef(name);
    // The name must be fixed in the pool, since a runtime part would need a value from the stack.
    if (mn.HasRuntimeName() || mn.HasRuntimeNamespace()) return false;
    // The {} object is deleted and neither a scope nor a with statement is made. Only the function
    // node stays on the stack, named through m_functionNames, and m_skipBytes covers the bytes
    // from newfunction through popscope.
    delete PopTopOp();
    PushFunction(function);
    m_functionNames[function] = GetMultiNameStringInCurClass(mn);
    m_skipBytes = static_cast<uint32_t>(at - m_pos);
    return true;
}

void CAS3Decompiler::Parse_as3_pushwith() {
    if (NamedFunctionExpression()) return;
    CSWFOperand* x = PopTopOp();
    m_env.PushScope(x);
    // The scope stack owns the node; the statement keeps a copy of its own.
    CSWFStatement* st =
        AppendStatement(kStWith, kAS3_pushwith, Html()->AddColorTag("with", 0) + " (" + x->m_text + ")", m_pos);
    st->m_operands.push_back(AS3CloneBounded(x));
    // m_withStack and m_withScopes grow and shrink together, and Parse_as3_popscope matches on the
    // scope pointer.
    m_withStack.push_back(st);
    m_withScopes.push_back(x);
}

void CAS3Decompiler::Parse_as3_popscope() {
    CSWFOperand* s = m_env.PopScope();
    // Only popping the very node the innermost with pushed ends that with; scopes from pushscope
    // just leave the scope stack.
    if (!m_withStack.empty() && m_withScopes.back() == s) {
        // The with statement ends at the popscope's own offset.
        m_withStack.back()->m_endOffset = m_curOffset;
        m_withStack.pop_back();
        m_withScopes.pop_back();
        AppendStatement(kStWithEnd, kAS3_popscope, "// end with", m_pos);
    }
    // The popped node is deleted in both cases, because the scope stack owned it.
    delete s;
}

// ---------------------------------------------------------------- for-in

namespace {

// "o in i": the object on the left (child2, marked an object), the index on the right.
CSWFOperand* InNode(CSWFOperand* o, CSWFOperand* i) {
    // The object is flagged kKindObj. AS3ExpNode takes the index as child1 and the object as
    // child2, and the node's value type is set to computed.
    o->m_kind |= kKindObj;
    CSWFOperand* n = AS3ExpNode(kOpIn, i, o, o->m_text + " in " + i->m_text);
    n->m_valueType = kValComputed;
    return n;
}

}  // namespace

void CAS3Decompiler::Parse_as3_hasnext() {
    // The index is on top, since it was pushed after the object.
    CSWFOperand* i = PopTopOp();
    CSWFOperand* o = PopTopOp();
    m_pCurOp = InNode(o, i);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_hasnext2() {
    const uint32_t objReg = GetU30();
    const uint32_t indexReg = GetU30();
    // hasnext2 names both registers instead of popping, so the nodes come from the register
    // environment.
    CSWFOperand* o = m_env.GetRegister(objReg);
    m_pCurOp = InNode(o, m_env.GetRegister(indexReg));
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_nextname() {
    CSWFOperand* i = PopTopOp();
    CSWFOperand* o = PopTopOp();
    // nextname and nextvalue both print o[i]. The name form is an object node of value type
    // kValEnumName, and the value form is a computed expression.
    auto* n = NewNode(o->m_text + "[" + i->m_text + "]", kValEnumName, kKindObj);
    n->m_child1 = o;
    n->m_child2 = i;
    n->UpdateDepth();
    m_pCurOp = n;
    PushOp(n);
}

void CAS3Decompiler::Parse_as3_nextvalue() {
    CSWFOperand* i = PopTopOp();
    CSWFOperand* o = PopTopOp();
    auto* n = NewNode(o->m_text + "[" + i->m_text + "]", kValComputed, kKindExp);
    n->m_child1 = o;
    n->m_child2 = i;
    n->UpdateDepth();
    m_pCurOp = n;
    PushOp(n);
}

// ---------------------------------------------------------------- registers

void CAS3Decompiler::GetLocal(uint32_t reg) { PushOp(m_env.GetRegister(reg)); }

void CAS3Decompiler::Parse_as3_getlocal() { GetLocal(GetU30()); }
void CAS3Decompiler::Parse_as3_getlocal0() { GetLocal(0); }
void CAS3Decompiler::Parse_as3_getlocal1() { GetLocal(1); }
void CAS3Decompiler::Parse_as3_getlocal2() { GetLocal(2); }
void CAS3Decompiler::Parse_as3_getlocal3() { GetLocal(3); }
void CAS3Decompiler::Parse_as3_setlocal() { _setlocal(GetU30()); }
void CAS3Decompiler::Parse_as3_setlocal0() { _setlocal(0); }
void CAS3Decompiler::Parse_as3_setlocal1() { _setlocal(1); }
void CAS3Decompiler::Parse_as3_setlocal2() { _setlocal(2); }
void CAS3Decompiler::Parse_as3_setlocal3() { _setlocal(3); }
// kill only tells the register environment that the register is dead; no statement is made.
void CAS3Decompiler::Parse_as3_kill() { m_env.KillRegister(GetU30()); }

// ---------------------------------------------------------------- exceptions

void CAS3Decompiler::Parse_as3_newcatch() {
    // The clause's scope object; the try/catch pass builds the blocks.
    m_pCurOp = NewNode("new catch" + std::to_string(GetU30()), kValComputed, kKindObj | kKindScope);
    PushOp(m_pCurOp);
}
