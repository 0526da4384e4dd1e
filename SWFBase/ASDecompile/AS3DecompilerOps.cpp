// Opcode handlers of the method-body decompiler.
#include <algorithm>

#include "KMCommon/common/ScriptString.h"
#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

// Handles the opcodes that push constants, rearrange, convert and combine stack values, access
// domain memory or carry only debug data, and builds the table through which every handler is
// dispatched. Each handler reads its immediate operands (advancing m_pos), pops nodes from the
// operand stack, and then pushes a new node or appends a statement. dup looks ahead in m_codeBytes
// for && and || and for assignments kept in a temporary register, and records what it matched in
// m_skipBytes, the m_logic stacks and the m_drop fields. Coercions retype the top node in place
// instead of wrapping it.
CSWFOperand* NewNode(const std::string& text, uint8_t valueType, uint16_t kind) {
    return AS3NewNode(text, valueType, kind);
}

CHTMLTag* Html() { return CHTMLTag::Instance(); }

}  // namespace

// Row n holds the listing name prefixed with _as3_ and the handler of opcode n; the static_assert
// below guarantees that order.
const AS3PCodeEntry CAS3Decompiler::m_as3PCodeTable[256] = {
#define AS3_OPCODE(code, name, listing) {"_as3_" listing, &CAS3Decompiler::Parse_as3_##name},
#include "SWFBase/ASDecompile/AS3Opcodes.inc"
#undef AS3_OPCODE
};

// The rows stand in opcode order: row n is opcode n.
namespace {
// The same list is expanded a second time to its codes alone, so the order can be checked at
// compile time.
constexpr uint8_t kAS3Codes[] = {
#define AS3_OPCODE(code, name, listing) code,
#include "SWFBase/ASDecompile/AS3Opcodes.inc"
#undef AS3_OPCODE
};
// True only when there are 256 rows and each row's code equals its index.
constexpr bool InOpcodeOrder() {
    for (size_t i = 0; i < sizeof kAS3Codes; ++i)
        if (kAS3Codes[i] != i) return false;
    return sizeof kAS3Codes == 256;
}
// A row added, dropped or moved in AS3Opcodes.inc fails the build here, so bytes are never sent to
// the wrong handler.
static_assert(InOpcodeOrder(), "the opcode list must hold 256 rows in opcode order");
}  // namespace

// ---------------------------------------------------------------- ignored

#define AS3_EMPTY(name) \
    void CAS3Decompiler::Parse_as3_##name() {}
// These handlers read no operand bytes and leave the stack and the statement list untouched.
AS3_EMPTY(OP_0x00) AS3_EMPTY(OP_0x0A) AS3_EMPTY(OP_0x0B)
AS3_EMPTY(OP_0x33) AS3_EMPTY(OP_0x34) AS3_EMPTY(OP_0x3F) AS3_EMPTY(OP_0x54) AS3_EMPTY(OP_0x5B)
AS3_EMPTY(OP_0x5C) AS3_EMPTY(OP_0x69) AS3_EMPTY(OP_0x6B)
AS3_EMPTY(OP_0x79) AS3_EMPTY(OP_0x7A) AS3_EMPTY(OP_0x7B) AS3_EMPTY(OP_0x7C) AS3_EMPTY(OP_0x7D)
AS3_EMPTY(OP_0x7E) AS3_EMPTY(OP_0x7F)
AS3_EMPTY(OP_0x8A) AS3_EMPTY(OP_0x8B) AS3_EMPTY(OP_0x8C) AS3_EMPTY(OP_0x8D) AS3_EMPTY(OP_0x8E)
AS3_EMPTY(OP_0x8F) AS3_EMPTY(OP_0x98) AS3_EMPTY(OP_0x99)
AS3_EMPTY(OP_0x9C) AS3_EMPTY(OP_0x9D) AS3_EMPTY(OP_0x9E) AS3_EMPTY(OP_0x9F)
AS3_EMPTY(OP_0xB5) AS3_EMPTY(OP_0xB6) AS3_EMPTY(OP_0xB7) AS3_EMPTY(OP_0xB8) AS3_EMPTY(OP_0xB9)
AS3_EMPTY(OP_0xBA) AS3_EMPTY(OP_0xBB) AS3_EMPTY(OP_0xBC) AS3_EMPTY(OP_0xBD) AS3_EMPTY(OP_0xBE)
AS3_EMPTY(OP_0xBF)
AS3_EMPTY(OP_0xC8) AS3_EMPTY(OP_0xC9) AS3_EMPTY(OP_0xCA) AS3_EMPTY(OP_0xCB) AS3_EMPTY(OP_0xCC)
AS3_EMPTY(OP_0xCD) AS3_EMPTY(OP_0xCE) AS3_EMPTY(OP_0xCF)
AS3_EMPTY(OP_0xD8) AS3_EMPTY(OP_0xD9) AS3_EMPTY(OP_0xDA) AS3_EMPTY(OP_0xDB) AS3_EMPTY(OP_0xDC)
AS3_EMPTY(OP_0xDD) AS3_EMPTY(OP_0xDE) AS3_EMPTY(OP_0xDF) AS3_EMPTY(OP_0xE0) AS3_EMPTY(OP_0xE1)
AS3_EMPTY(OP_0xE2) AS3_EMPTY(OP_0xE3) AS3_EMPTY(OP_0xE4) AS3_EMPTY(OP_0xE5) AS3_EMPTY(OP_0xE6)
AS3_EMPTY(OP_0xE7) AS3_EMPTY(OP_0xE8) AS3_EMPTY(OP_0xE9) AS3_EMPTY(OP_0xEA) AS3_EMPTY(OP_0xEB)
AS3_EMPTY(OP_0xEC) AS3_EMPTY(OP_0xED) AS3_EMPTY(OP_0xF4)
AS3_EMPTY(bkpt) AS3_EMPTY(nop) AS3_EMPTY(callsuperid) AS3_EMPTY(callinterface)
AS3_EMPTY(esc_xelem) AS3_EMPTY(esc_xattr) AS3_EMPTY(checkfilter)
AS3_EMPTY(concat) AS3_EMPTY(timestamp) AS3_EMPTY(verifypass) AS3_EMPTY(alloc) AS3_EMPTY(mark)
AS3_EMPTY(wb) AS3_EMPTY(prologue) AS3_EMPTY(sendenter) AS3_EMPTY(doubletoatom) AS3_EMPTY(sweep)
AS3_EMPTY(codegenop) AS3_EMPTY(verifyop) AS3_EMPTY(decode)
#undef AS3_EMPTY

void CAS3Decompiler::Parse_as3_OP_0x22() { GetU30(); }
// This handler, the ones around it and OP_0x22 read and discard one u30 operand, so m_pos lands on
// the next instruction.
void CAS3Decompiler::Parse_as3_abs_jump() { GetU30(); }
void CAS3Decompiler::Parse_as3_debugline() { GetU30(); }
void CAS3Decompiler::Parse_as3_debugfile() { GetU30(); }
void CAS3Decompiler::Parse_as3_bkptline() { GetU30(); }
// debug carries a byte, a u30, a byte and a u30, all of them discarded.
void CAS3Decompiler::Parse_as3_debug() {
    GetByte();
    GetU30();
    GetByte();
    GetU30();
}

// ---------------------------------------------------------------- domain memory

// Loads and sign extensions read as calls of the memory intrinsics of the same
// name; stores are statements si8(value, address).
void CAS3Decompiler::MemoryLoad(const char* name) { DoExpFunParse(name, 1, false); }
// A load is given one argument (the address) and a store two, so a store pops both the value and
// the address.
void CAS3Decompiler::MemoryStore(uint8_t opcode, const char* name) { DoStatFunParse(opcode, name, 2); }

void CAS3Decompiler::Parse_as3_li8() { MemoryLoad("li8"); }
void CAS3Decompiler::Parse_as3_li16() { MemoryLoad("li16"); }
void CAS3Decompiler::Parse_as3_li32() { MemoryLoad("li32"); }
void CAS3Decompiler::Parse_as3_lf32() { MemoryLoad("lf32"); }
void CAS3Decompiler::Parse_as3_lf64() { MemoryLoad("lf64"); }
void CAS3Decompiler::Parse_as3_sxi1() { MemoryLoad("sxi1"); }
void CAS3Decompiler::Parse_as3_sxi8() { MemoryLoad("sxi8"); }
void CAS3Decompiler::Parse_as3_sxi16() { MemoryLoad("sxi16"); }
void CAS3Decompiler::Parse_as3_si8() { MemoryStore(kAS3_si8, "si8"); }
void CAS3Decompiler::Parse_as3_si16() { MemoryStore(kAS3_si16, "si16"); }
void CAS3Decompiler::Parse_as3_si32() { MemoryStore(kAS3_si32, "si32"); }
void CAS3Decompiler::Parse_as3_sf32() { MemoryStore(kAS3_sf32, "sf32"); }
void CAS3Decompiler::Parse_as3_sf64() { MemoryStore(kAS3_sf64, "sf64"); }

// ---------------------------------------------------------------- pushes

void CAS3Decompiler::Parse_as3_pushnull() {
    // Literal keywords are colored with tag 0, the same as return and with.
    m_pCurOp = NewNode(Html()->AddColorTag("null", 0), kValNull, 0);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushundefined() {
    m_pCurOp = NewNode(Html()->AddColorTag("undefined", 0), kValUndefined, 0);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushtrue() {
    m_pCurOp = NewNode(Html()->AddColorTag("true", 0), kValBool, 0);
    // Only true sets m_value.i; pushfalse leaves the value that NewNode gave it.
    m_pCurOp->m_value.i = 1;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushfalse() {
    m_pCurOp = NewNode(Html()->AddColorTag("false", 0), kValBool, 0);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushnan() {
    m_pCurOp = NewNode("NaN", kValUndefined, 0);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushbyte() {
    // pushbyte's operand is a signed byte: 0xFF becomes -1 and 0x7F stays 127.
    const int32_t v = static_cast<int8_t>(GetByte());
    m_pCurOp = NewNode(std::to_string(v), kValInt, 0);
    m_pCurOp->m_value.i = v;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushshort() {
    // pushshort's operand is read as a u30 and printed as its number.
    const int32_t v = static_cast<int32_t>(GetU30());
    m_pCurOp = NewNode(std::to_string(v), kValInt, 0);
    m_pCurOp->m_value.i = v;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushint() {
    // pushint, pushuint and pushdouble read an index into the constant pool and print the pooled
    // value.
    const int32_t v = m_pSegment->GetConstantPool().GetInt(GetU30());
    m_pCurOp = NewNode(std::to_string(v), kValInt, 0);
    m_pCurOp->m_value.i = v;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushuint() {
    const uint32_t v = m_pSegment->GetConstantPool().GetUInt(GetU30());
    m_pCurOp = NewNode(std::to_string(v), kValInt, 0);
    m_pCurOp->m_value.u = v;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushdouble() {
    const double d = m_pSegment->GetConstantPool().GetDouble(GetU30());
    m_pCurOp = NewNode(FormatDouble(d), kValDouble, 0);
    m_pCurOp->m_value.d = d;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushstring() {
    const std::string& s = m_pSegment->GetConstantPool().GetString(GetU30());
    // The pooled string is escaped with backslashes, passed through InsteadBrackets and colored
    // with tag 2.
    m_pCurOp = NewNode(Html()->AddColorTag(Html()->InsteadBrackets(GetBackslashStringUTF8(s, true)), 2),
                       kValString, 0);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_pushnamespace() {
    m_pCurOp = NewNode(m_pSegment->GetConstantPool().GetNamespaceName(GetU30()), kValComputed, 0);
    PushOp(m_pCurOp);
}

// ---------------------------------------------------------------- stack

void CAS3Decompiler::Parse_as3_pop() {
    CSWFOperand* x = PopTopOp();
    // A property read that is dropped at once is a statement of its own (it may run a getter).
    const bool read = m_curOffset == m_readEnd && !x->m_text.empty() && !x->IsScope();
    // Function calls and such reads become statements that own x, and any other dropped value is
    // deleted.
    if (x->IsFun() || read) {
        AppendStatement(kStPlain, kAS3_pop, x->m_text, m_pos)->m_operands.push_back(x);
        return;
    }
    delete x;
}

namespace {

// Conversions a compiler may put between the dup and the branch of a && b and
// a || b: they change the left value's type only.
bool IsConversion(uint8_t op) {
    switch (op) {
    case kAS3_convert_s: case kAS3_convert_i: case kAS3_convert_u: case kAS3_convert_d:
    case kAS3_convert_b: case kAS3_convert_o: case kAS3_coerce_b: case kAS3_coerce_a:
    case kAS3_coerce_i: case kAS3_coerce_d: case kAS3_coerce_s: case kAS3_coerce_u:
    case kAS3_coerce_o: case kAS3_coerce:
        return true;
    default:
        return false;
    }
}

}  // namespace

void CAS3Decompiler::Parse_as3_dup() {
    // dup, [conversions,] iffalse/iftrue, pop: the left side of a && b or a || b.
    size_t at = m_pos;
    // Conversions between dup and the branch are stepped over; coerce also carries a u30 type
    // name.
    while (at < m_length && IsConversion(m_codeBytes[at])) {
        ++at;
        if (m_codeBytes[at - 1] == kAS3_coerce) {
            uint32_t ignored = 0;
            AS3ReadU30(m_codeBytes, m_length, at, ignored);
        }
    }
    // A branch is one opcode byte plus three offset bytes, so the pop must sit at at + 4, inside
    // the code.
    if (at + 4 < m_length) {
        const uint8_t branch = m_codeBytes[at];
        if ((branch == kAS3_iffalse || branch == kAS3_iftrue) && m_codeBytes[at + 4] == kAS3_pop) {
            size_t offsetAt = at + 1;
            const int32_t s24 = AS3ReadS24(m_codeBytes, m_length, offsetAt);
            // iffalse keeps the left value when it is false, which is a && b, and iftrue is a ||
            // b. The end is the branch target counted from the byte after the offset: a branch at
            // 20 with its pop at 24 and offset 6 ends at 30.
            m_logicOpStack.push_back(branch == kAS3_iffalse ? kOpAnd : kOpOr);
            m_logicEndStack.push_back(static_cast<uint32_t>(at + 4 + static_cast<uint32_t>(s24)));
            // The skip covers the conversions, the branch and the pop. No copy is pushed, so the
            // left value stays on the stack only once.
            m_skipBytes = static_cast<uint32_t>(at + 5 - m_pos);
            return;
        }
    }
    // A dup that feeds an assignment kept in a register pushes no copy either.
    if (DiscardedAssignment()) return;
    CSWFOperand* x = PopTopOp();
    PushOp(x);
    // A real dup keeps the original and pushes a bounded clone, so the two stack entries are
    // separate nodes.
    PushOp(AS3CloneBounded(x));
}

namespace {

// A register operand of setlocal/getlocal (the short forms included) at pos;
// pos moves past the instruction. False when another instruction is there.
bool RegisterOperand(const uint8_t* code, size_t size, size_t& pos, uint8_t longForm, uint8_t shortForm,
                     uint32_t& reg) {
    if (pos >= size) return false;
    const uint8_t op = code[pos];
    // The short forms are four consecutive opcodes: setlocal2 gives register 2.
    if (op >= shortForm && op <= shortForm + 3) {
        reg = op - shortForm;
        ++pos;
        return true;
    }
    if (op != longForm) return false;
    ++pos;
    // The long form reads the register as a u30 after the opcode.
    return AS3ReadU30(code, size, pos, reg);
}

}  // namespace

// An assignment whose value the compiler keeps in a register, to drop it or
// to pass it on:
//   dup; setlocal T; [conversions, scope object and swap;] <store>; getlocal T; kill T; [pop]
// The value goes to the store alone; the register plays no part.
bool CAS3Decompiler::DiscardedAssignment() {
    size_t at = m_pos;
    uint32_t temp = 0;
    uint32_t again = 0;
    uint32_t killed = 0;
    // The dup must be followed at once by setlocal T.
    if (!RegisterOperand(m_codeBytes, m_length, at, kAS3_setlocal, kAS3_setlocal0, temp)) return false;
    const size_t resume = at;
    // Up to four conversions, scope-object loads or swaps may stand between setlocal T and the
    // store.
    for (int i = 0; i < 4 && at < m_length; ++i) {
        const uint8_t op = m_codeBytes[at];
        if (!IsConversion(op) && op != kAS3_getglobalscope && op != kAS3_getscopeobject && op != kAS3_swap) break;
        at = AS3InstructionEnd(m_codeBytes, m_length, at);
    }
    const size_t store = at;
    if (store >= m_length || !IsStore(m_codeBytes[store])) return false;
    size_t after = AS3InstructionEnd(m_codeBytes, m_length, store);
    // A setlocal back into T would make T more than a temporary, so it does not match.
    if (m_codeBytes[store] == kAS3_setlocal || (m_codeBytes[store] >= kAS3_setlocal0 && m_codeBytes[store] <= kAS3_setlocal3)) {
        size_t p = store;
        uint32_t target = 0;
        if (!RegisterOperand(m_codeBytes, m_length, p, kAS3_setlocal, kAS3_setlocal0, target) || target == temp)
            return false;
    }
    const size_t read = after;
    // After the store, T must be read back with getlocal T and then killed.
    if (!RegisterOperand(m_codeBytes, m_length, after, kAS3_getlocal, kAS3_getlocal0, again) || again != temp)
        return false;
    if (after >= m_length || m_codeBytes[after++] != kAS3_kill) return false;
    if (!AS3ReadU30(m_codeBytes, m_length, after, killed) || killed != temp) return false;
    // Without the pop the assignment is a value (f(x = 1), a = b = v): the store
    // prints inside whatever takes the value.
    m_dropValue = after >= m_length || m_codeBytes[after] != kAS3_pop;
    // When the pop is there, m_dropTo reaches past it too.
    if (!m_dropValue) ++after;
    // The m_drop fields record the statement count so far, the temporary register, and the byte
    // range from getlocal T to the end of the pattern. Only setlocal T is skipped, so the
    // conversions and the store still decode normally.
    m_dropStatements = m_statements.size();
    m_dropTemp = temp;
    m_dropFrom = static_cast<uint32_t>(read);
    m_dropTo = static_cast<uint32_t>(after);
    m_skipBytes = static_cast<uint32_t>(resume - m_pos);
    return true;
}

void CAS3Decompiler::Parse_as3_swap() {
    // swap exchanges the top two nodes without copying them.
    CSWFOperand* a = PopTopOp();
    CSWFOperand* b = PopTopOp();
    PushOp(a);
    PushOp(b);
}

// ---------------------------------------------------------------- conversions

void CAS3Decompiler::Coerce(uint8_t valueType, bool object) {
    // Conversions change the top node in place: its value type changes, and for the _o forms its
    // kind gains kKindObj. No node is pushed or popped.
    CSWFOperand* top = GetTopOp();
    top->m_valueType = valueType;
    if (object) top->m_kind |= kKindObj;
}

void CAS3Decompiler::Parse_as3_convert_s() { Coerce(kValString, false); }
void CAS3Decompiler::Parse_as3_coerce_s() { Coerce(kValString, false); }
void CAS3Decompiler::Parse_as3_convert_i() { Coerce(kValInt, false); }
void CAS3Decompiler::Parse_as3_coerce_i() { Coerce(kValInt, false); }
void CAS3Decompiler::Parse_as3_convert_u() { Coerce(kValUInt, false); }
void CAS3Decompiler::Parse_as3_coerce_u() { Coerce(kValUInt, false); }
void CAS3Decompiler::Parse_as3_convert_d() { Coerce(kValDouble, false); }
void CAS3Decompiler::Parse_as3_coerce_d() { Coerce(kValDouble, false); }
void CAS3Decompiler::Parse_as3_convert_b() { Coerce(kValBool, false); }
void CAS3Decompiler::Parse_as3_coerce_b() { Coerce(kValBool, false); }
void CAS3Decompiler::Parse_as3_coerce_a() { Coerce(kValAny, false); }
void CAS3Decompiler::Parse_as3_convert_o() { Coerce(kValComputed, true); }
void CAS3Decompiler::Parse_as3_coerce_o() { Coerce(kValComputed, true); }

void CAS3Decompiler::Parse_as3_coerce() {
    const AS3Multiname& mn = m_pSegment->GetConstantPool().MultiNameRef(GetU30());
    // A type name with a runtime part is ignored, and the top node stays as it was.
    if (mn.IsRuntime()) return;
    const std::string name = GetMultiNameStringInCurClass(mn);
    CSWFOperand* top = GetTopOp();
    top->m_valueType = kValTyped;
    top->m_typeName = name;
    // Inside a class, a private class named by the coercion is recorded on that class.
    if (m_env.m_pClass != nullptr) {
        if (AS3Class* c = m_pSegment->FindPrivateClass(name)) m_env.m_pClass->m_privateClasses.insert(c);
    }
}

void CAS3Decompiler::Parse_as3_astype() {
    // astype pushes the type name as an object node and combines it with the value below as value
    // as Type; astypelate finds both operands on the stack already.
    const std::string name = GetMultiNameStringInCurClass(GetU30());
    m_pCurOp = NewNode(name, kValComputed, kKindObj);
    PushOp(m_pCurOp);
    DoExp2Parse(kOpAs, false);
}

void CAS3Decompiler::Parse_as3_astypelate() { DoExp2Parse(kOpAs, false); }

void CAS3Decompiler::Parse_as3_istype() {
    const AS3Multiname& mn = m_pSegment->GetConstantPool().MultiNameRef(GetU30());
    if (mn.IsRuntime()) return;
    // istype does the same with is, and a runtime type name leaves the stack untouched.
    m_pCurOp = NewNode(GetMultiNameStringInCurClass(mn), kValNull, 0);
    PushOp(m_pCurOp);
    DoExp2Parse(kOpIs, false);
}

void CAS3Decompiler::Parse_as3_istypelate() { DoExp2Parse(kOpIs, false); }
void CAS3Decompiler::Parse_as3_instanceof() { DoExp2Parse(kOpInstanceOf, false); }
void CAS3Decompiler::Parse_as3_in() { DoExp2Parse(kOpIn, false); }

void CAS3Decompiler::Parse_as3_typeof() {
    DoExpFunParse("typeof", 1, true);
    // typeof is built as a one-argument call, and the node in m_pCurOp is then marked kOpTypeof.
    m_pCurOp->m_operator = kOpTypeof;
}

// ---------------------------------------------------------------- operators

void CAS3Decompiler::Parse_as3_not() { DoExp1Parse(kOpNot, true); }
void CAS3Decompiler::Parse_as3_bitnot() { DoExp1Parse(kOpBitNot, true); }
// negate uses kOpSub with a single operand, and the _i forms share the operators of the plain
// ones.
void CAS3Decompiler::Parse_as3_negate() { DoExp1Parse(kOpSub, true); }
void CAS3Decompiler::Parse_as3_negate_i() { DoExp1Parse(kOpSub, true); }
void CAS3Decompiler::Parse_as3_multiply() { DoExp2Parse(kOpMul, false); }
void CAS3Decompiler::Parse_as3_multiply_i() { DoExp2Parse(kOpMul, false); }
void CAS3Decompiler::Parse_as3_divide() { DoExp2Parse(kOpDiv, false); }
void CAS3Decompiler::Parse_as3_modulo() { DoExp2Parse(kOpMod, false); }
void CAS3Decompiler::Parse_as3_lshift() { DoExp2Parse(kOpShl, false); }
void CAS3Decompiler::Parse_as3_rshift() { DoExp2Parse(kOpShr, false); }
void CAS3Decompiler::Parse_as3_urshift() { DoExp2Parse(kOpUShr, false); }
void CAS3Decompiler::Parse_as3_bitand() { DoExp2Parse(kOpBitAnd, false); }
void CAS3Decompiler::Parse_as3_bitor() { DoExp2Parse(kOpBitOr, false); }
void CAS3Decompiler::Parse_as3_bitxor() { DoExp2Parse(kOpBitXor, false); }
void CAS3Decompiler::Parse_as3_equals() { DoExp2Parse(kOpEq, false); }
void CAS3Decompiler::Parse_as3_strictequals() { DoExp2Parse(kOpStrictEq, false); }
void CAS3Decompiler::Parse_as3_lessthan() { DoExp2Parse(kOpLt, false); }
void CAS3Decompiler::Parse_as3_lessequals() { DoExp2Parse(kOpLe, false); }
void CAS3Decompiler::Parse_as3_greaterthan() { DoExp2Parse(kOpGt, false); }
void CAS3Decompiler::Parse_as3_greaterequals() { DoExp2Parse(kOpGe, false); }

void CAS3Decompiler::AddSum(bool add) {
    CSWFOperand* right = GetTopOp();
    // x + 1 and x - 1 with an int or uint constant 1 become a step of x: the 1 is deleted and
    // IncDec builds on x.
    if ((right->m_valueType == kValInt || right->m_valueType == kValUInt) && right->GetIntValue() == 1 &&
        !m_opStack.empty()) {
        delete PopTopOp();
        IncDec(add);
        return;
    }
    DoExp2Parse(add ? kOpAdd : kOpSub, false);
}

void CAS3Decompiler::Parse_as3_add() { AddSum(true); }
void CAS3Decompiler::Parse_as3_add_d() { AddSum(true); }
void CAS3Decompiler::Parse_as3_add_i() { AddSum(true); }
void CAS3Decompiler::Parse_as3_subtract() { AddSum(false); }
void CAS3Decompiler::Parse_as3_subtract_i() { AddSum(false); }

void CAS3Decompiler::IncDec(bool increment) {
    CSWFOperand* top = GetTopOp();
    // An expression operand gets a plain binary node x + 1 or x - 1 over a newly pushed constant
    // 1.
    if (top->IsExp()) {
        auto* one = NewNode("1", kValInt, 0);
        one->m_value.i = 1;
        PushOp(one);
        DoExp2Parse(increment ? kOpAdd : kOpSub, false);
        return;
    }
    // Other operands get a kOpInc or kOpDec node whose text is then set to (x + 1) or (x - 1), so
    // the node keeps its step operator while printing as a sum. For param1 the text is (param1 +
    // 1).
    DoExp1Parse(increment ? kOpInc : kOpDec, false);
    CSWFOperand* node = m_opStack.back();
    const std::string operand = node->m_child1 ? node->m_child1->m_text : std::string();
    node->m_text = "(" + operand + (increment ? " + 1)" : " - 1)");
}

void CAS3Decompiler::Parse_as3_increment() { IncDec(true); }
void CAS3Decompiler::Parse_as3_increment_i() { IncDec(true); }
void CAS3Decompiler::Parse_as3_decrement() { IncDec(false); }
void CAS3Decompiler::Parse_as3_decrement_i() { IncDec(false); }

void CAS3Decompiler::IncLocal(bool increment, uint16_t code) {
    // inclocal and declocal change a register directly, so they become x++ or x-- statements with
    // the register node as operand; the _i forms share the statement codes of the plain ones.
    CSWFOperand* r = m_env.GetRegister(GetU30());
    AppendStatement(kStPlain, code, r->m_text + (increment ? "++" : "--"), m_pos)->m_operands.push_back(r);
}

void CAS3Decompiler::Parse_as3_inclocal() { IncLocal(true, kAS3_inclocal); }
void CAS3Decompiler::Parse_as3_inclocal_i() { IncLocal(true, kAS3_inclocal); }
void CAS3Decompiler::Parse_as3_declocal() { IncLocal(false, kAS3_declocal); }
void CAS3Decompiler::Parse_as3_declocal_i() { IncLocal(false, kAS3_declocal); }
