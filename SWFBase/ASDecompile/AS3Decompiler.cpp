#include "SWFBase/ASDecompile/AS3Decompiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "KMCommon/common/NumberText.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/OperandBuild.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// Names registers that have no parameter name; also used for registers past the allocated ones and
// for registers that are reset.
const std::string kLocalPrefix = "_loc_";

// Allocates a leaf with the given text and kind, leaving its value type at the default; the caller
// owns it.
CSWFOperand* NewNamed(const std::string& text, uint16_t kind) {
    auto* op = new CSWFOperand();
    op->m_text = text;
    op->m_kind = kind;
    return op;
}

// Operand printed as null, given back where a pop or lookup finds nothing, so callers always get
// an operand they own and may delete.
CSWFOperand* NewNull() {
    auto* op = new CSWFOperand();
    op->m_valueType = kValNull;
    op->m_text = "null";
    return op;
}

}  // namespace

// ---------------------------------------------------------------- limits

CSWFOperand* AS3NewNode(const std::string& text, uint8_t valueType, uint16_t kind) {
    // A new leaf with no children; the caller owns it.
    auto* op = new CSWFOperand();
    op->m_text = text;
    op->m_valueType = valueType;
    op->m_kind = kind;
    return op;
}

// Links the operator and both children into a new expression node; UpdateDepth then sets its depth
// from the children, the depth that PushOp and AS3CloneBounded compare with their caps.
CSWFOperand* AS3ExpNode(uint8_t op, CSWFOperand* child1, CSWFOperand* child2, const std::string& text) {
    auto* node = new CSWFOperand();
    node->m_operator = op;
    node->m_child1 = child1;
    node->m_child2 = child2;
    node->m_kind = kKindExp;
    node->m_text = text;
    node->UpdateDepth();
    return node;
}

// Copies an operand for a second owner; null input gives a new null operand. A tree within
// kAS3MaxCloneDepth and kAS3MaxCloneText is copied whole. Otherwise only the node is copied and
// made a leaf: depth 1, the expression flag and operator cleared, and text over the cap cut to
// kAS3MaxCloneText characters plus " ...".
CSWFOperand* AS3CloneBounded(const CSWFOperand* op) {
    if (op == nullptr) return NewNull();
    if (op->m_depth <= kAS3MaxCloneDepth && op->m_text.size() <= kAS3MaxCloneText)
        return op->Clone();
    // A copy of a large tree keeps its text only, so repeated copies stay linear.
    CSWFOperand* flat = op->CloneNode();
    flat->m_depth = 1;
    flat->m_text = op->m_text.size() <= kAS3MaxCloneText
                       ? op->m_text
                       : op->m_text.substr(0, kAS3MaxCloneText) + " ...";
    flat->m_kind = static_cast<uint16_t>(flat->m_kind & ~kKindExp);
    flat->m_operator = kOpNone;
    return flat;
}

// ---------------------------------------------------------------- environment

AS3AVMEnv::~AS3AVMEnv() {
    // Registers and scopes own their operands, so both lists are freed here.
    ClearRegs();
    ClearScopes();
}

void AS3AVMEnv::ClearRegs() {
    for (CSWFOperand* op : m_regs) delete op;
    m_regs.clear();
}

void AS3AVMEnv::ClearScopes() {
    for (CSWFOperand* op : m_scopes) delete op;
    m_scopes.clear();
}

// Resets the environment for a new method: earlier registers, scopes and defined slots are
// discarded first, so a reused environment carries nothing across methods. With no body or no
// locals no registers are made, and every register read then falls back to a fresh _loc_n name.
void AS3AVMEnv::InitEnv(AS3Class* cls, AS3Method* method, const std::string& name) {
    m_pClass = cls;
    m_pMethod = method;
    m_name = name;
    ClearRegs();
    ClearScopes();
    m_definedSlots.clear();
    const AS3MethodBody* body = method ? method->GetMethodBody() : nullptr;
    if (body == nullptr || body->m_localCount == 0) return;
    // The count comes from the file: registers past the cap read as "_loc_n".
    // A body can touch hardly more registers than it has code bytes, so a huge
    // count in many small bodies cannot multiply into millions of operands.
    std::vector<std::string> params;
    method->GetParamName(params);
    // Example: 2 parameters and a 10-byte body give 2 + 1 + max(10, 256) = 259, so a declared
    // count of 100000 yields min(100000, kAS3MaxRegisters, 259) registers.
    const uint64_t reachable =
        uint64_t(params.size()) + 1 + std::max<uint64_t>(body->m_code.size(), 256);
    const uint32_t count = static_cast<uint32_t>(
        std::min<uint64_t>({body->m_localCount, kAS3MaxRegisters, reachable}));
    m_regs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) m_regs.push_back(new CSWFOperand());
    // Register 0 is the receiver: the class's qualified name in a static method of a named class,
    // this otherwise.
    if (method->IsStatic() && cls != nullptr && !cls->GetClassQName().empty())
        m_regs[0]->m_text = cls->GetClassQName();
    else
        m_regs[0]->m_text = "this";
    // Registers 1 up to the parameter count take the parameter names in order; the rest start
    // undefined, so the first store to each prints a var declaration in _setlocal.
    for (uint32_t i = 1; i < count; ++i) {
        if (i - 1 < params.size()) {
            m_regs[i]->m_text = params[i - 1];
            m_regs[i]->m_kind = kKindParam;
        } else {
            m_regs[i]->m_text = kLocalPrefix + std::to_string(i);
            m_regs[i]->m_kind = kKindLocalVar | kKindUndefReg;
        }
    }
}

// Hands out a bounded copy, so the stored register keeps its own operand. A register past the
// allocated ones gets a fresh _loc_n name without the undefined flag.
CSWFOperand* AS3AVMEnv::GetRegister(uint32_t n) const {
    if (n < m_regs.size()) return AS3CloneBounded(m_regs[n]);
    return NewNamed(kLocalPrefix + std::to_string(n), kKindLocalVar);
}

// Takes ownership of op: it replaces and frees the old operand, or is freed at once when n is out
// of range, so callers must not use op afterwards. An expression stored here records its register
// in m_value.u, which PopTopOp reads to restore the register's name.
void AS3AVMEnv::SetRegister(uint32_t n, CSWFOperand* op) {
    if (n >= m_regs.size()) {
        delete op;
        return;
    }
    delete m_regs[n];
    m_regs[n] = op;
    op->m_kind |= kKindLocalVar;
    if (op->IsExp()) op->m_value.u = n;
}

void AS3AVMEnv::SetRegisterType(uint32_t n, uint8_t valueType, const std::string& typeName) {
    if (n >= m_regs.size()) return;
    m_regs[n]->m_valueType = valueType;
    m_regs[n]->m_typeName = typeName;
}

// Clears the undefined flag, so later stores print plain assignments instead of var declarations.
void AS3AVMEnv::SetRegisterDefined(uint32_t n) {
    if (n < m_regs.size()) m_regs[n]->m_kind &= static_cast<uint16_t>(~kKindUndefReg);
}

// Resets the register to its _loc_n name and marks it undefined, so the next store declares it
// anew.
void AS3AVMEnv::KillRegister(uint32_t n) {
    if (n >= m_regs.size()) return;
    m_regs[n]->m_text = kLocalPrefix + std::to_string(n);
    m_regs[n]->m_kind = kKindLocalVar | kKindUndefReg;
}

// Renames a defined register back to _loc_n and keeps it defined; undefined registers are left as
// they are. PopTopOp calls this when an expression stored in register n leaves the stack, so later
// reads print the variable name instead of the expression.
void AS3AVMEnv::RestoreReg(uint32_t n) {
    if (n >= m_regs.size() || m_regs[n]->IsUndefReg()) return;
    m_regs[n]->m_text = kLocalPrefix + std::to_string(n);
    m_regs[n]->m_kind = kKindLocalVar;
}

// The scope stack takes ownership of op.
void AS3AVMEnv::PushScope(CSWFOperand* op) { m_scopes.push_back(op); }

// The caller owns the popped operand; an empty stack yields a new null operand.
CSWFOperand* AS3AVMEnv::PopScope() {
    if (m_scopes.empty()) return NewNull();
    CSWFOperand* op = m_scopes.back();
    m_scopes.pop_back();
    return op;
}

// Index 0 is the bottom of the scope stack, the first pushed; the result is a bounded copy the
// caller owns.
CSWFOperand* AS3AVMEnv::GetScope(uint32_t n) const {
    if (n < m_scopes.size()) return AS3CloneBounded(m_scopes[n]);
    return NewNull();
}

// Compares pointers, not text: true only when this exact operand is on the scope stack.
bool AS3AVMEnv::HoldsScope(const CSWFOperand* op) const {
    return std::find(m_scopes.begin(), m_scopes.end(), op) != m_scopes.end();
}

// Finds the first trait of the method body with the given slot id, or null when there is no body
// or no match; the pointer refers into the body's trait list.
const AS3Trait* AS3AVMEnv::GetTrait(uint32_t slot) const {
    const AS3MethodBody* body = m_pMethod ? m_pMethod->GetMethodBody() : nullptr;
    if (body == nullptr) return nullptr;
    for (const AS3Trait& t : body->m_traits)
        if (t.m_slotId == slot) return &t;
    return nullptr;
}

// ---------------------------------------------------------------- frame

CAS3Decompiler::CAS3Decompiler(AS3abcCodeSegment* segment, std::ostream* out, unsigned char* code,
                               uint32_t length)
    : m_pSegment(segment), m_pOutStream(out), m_codeBytes(code), m_length(code ? length : 0) {}

// Owns the code bytes (freed with delete[]), every operand on the stack and in m_orphans, and
// every statement in both statement lists.
CAS3Decompiler::~CAS3Decompiler() {
    delete[] m_codeBytes;
    for (CSWFOperand* op : m_opStack) delete op;
    m_opStack.clear();
    for (CSWFOperand* op : m_orphans) delete op;
    for (CSWFStatement* st : m_statements) delete st;
    m_statements.clear();
    for (CSWFStatement* st : m_pcodeLines) delete st;
    m_pcodeTargets.clear();
}

// A read past the end gives 0 and does not advance, so handlers never read outside the code.
uint8_t CAS3Decompiler::GetByte() {
    if (m_pos >= m_length) return 0;
    return m_codeBytes[m_pos++];
}

// Reads through a local position, and m_pos then takes whatever position AS3ReadU30 leaves, also
// on a short read.
uint32_t CAS3Decompiler::GetU30() {
    size_t pos = m_pos;
    uint32_t value = 0;
    AS3ReadU30(m_codeBytes, m_length, pos, value);
    m_pos = static_cast<uint32_t>(pos);
    return value;
}

int32_t CAS3Decompiler::GetS24() {
    size_t pos = m_pos;
    const int32_t value = AS3ReadS24(m_codeBytes, m_length, pos);
    m_pos = static_cast<uint32_t>(pos);
    return value;
}

// Takes ownership of op.
void CAS3Decompiler::PushOp(CSWFOperand* op) {
    // Keep trees shallow and texts short: such nodes keep their text only.
    const bool tooLong = op->m_text.size() > kMaxOperandText;
    if (op->m_depth > kMaxOperandDepth || tooLong) {
        op->DeleteChildren();
        op->m_depth = 1;
        op->m_kind = static_cast<uint16_t>(op->m_kind & ~kKindExp);
        op->m_operator = kOpNone;
    }
    if (tooLong) {
        op->m_text.resize(kMaxOperandText);
        op->m_text += " ...";
    }
    // The budget grows with every push and never shrinks on pop, so it bounds all the text a body
    // produces; DumpASCode stops decoding once it passes kMaxBlockText.
    m_textBudget += op->m_text.size();
    m_opStack.push_back(op);
}

// Unlike PopTopOp, the stack keeps ownership of the operand returned. On an empty stack a fresh
// operand is made and kept in m_orphans for the destructor, so callers may change it but must not
// delete it.
CSWFOperand* CAS3Decompiler::GetTopOp() {
    if (!m_opStack.empty()) return m_opStack.back();
    auto* op = new CSWFOperand();
    m_orphans.push_back(op);
    return op;
}

// The caller owns the result; an empty stack yields a new null operand. Popping an expression held
// by a register renames that register back to _loc_n through RestoreReg.
CSWFOperand* CAS3Decompiler::PopTopOp() {
    if (m_opStack.empty()) return NewNull();
    CSWFOperand* op = m_opStack.back();
    m_opStack.pop_back();
    if (op->IsLocalVar() && op->IsExp()) m_env.RestoreReg(op->m_value.u);
    return op;
}

// Stamps the statement with the current instruction's offset and counts its text toward
// m_textBudget; the list owns the statement.
CSWFStatement* CAS3Decompiler::AppendStatement(uint16_t type, uint16_t code, const std::string& text,
                                               uint32_t target) {
    auto* st = new CSWFStatement(type, code, m_curOffset, text, target);
    m_textBudget += text.size();
    m_statements.push_back(st);
    return st;
}

// An index past the end appends. Unlike AppendStatement, the text is not added to m_textBudget.
CSWFStatement* CAS3Decompiler::InsertBefore(size_t index, CSWFStatement* st) {
    index = std::min(index, m_statements.size());
    m_statements.insert(m_statements.begin() + static_cast<std::ptrdiff_t>(index), st);
    return st;
}

// Decodes the body from m_pos to the end, one opcode per turn, and always returns true. Before
// each instruction it closes conditional expressions and logical operators ending at this offset
// and applies a pending jump over dropped code; after it, a handler's m_skipBytes moves past extra
// bytes. The structuring passes run in this fixed order once decoding ends.
bool CAS3Decompiler::DumpASCode() {
    FindTries();
    while (true) {
        if (m_pos >= m_length || m_textBudget > kMaxBlockText) {
            if (m_pos < m_length) {
                // A body whose text would grow without bound stops here.
                m_curOffset = m_pos;
                AppendStatement(kStPlain, kAS3_nop, "// decompilation stopped: body too large", m_pos);
                m_pos = m_length;
            }
            // Very large bodies stay flat: the passes insert and move statements.
            if (m_statements.size() <= kAS3MaxStructuredStatements) {
                ProcTryCatch();
                ProcLoop();
                ProcForIn();
                ProcSwitch();
                ProcJump();
                ProcBranch();
                ProcElse();
                ProcSkips();
            }
            return true;
        }
        while (!m_ternaryEndStack.empty() && m_ternaryEndStack.back() == m_pos) BuildConditional();
        while (!m_logicEndStack.empty() && m_logicEndStack.back() == m_pos) {
            // With no operator recorded the pending operands join as a logical and; the end and
            // operator stacks are popped independently.
            const uint8_t op = m_logicOpStack.empty() ? static_cast<uint8_t>(kOpAnd) : m_logicOpStack.back();
            DoExp2Parse(op, false);
            m_logicEndStack.pop_back();
            if (!m_logicOpStack.empty()) m_logicOpStack.pop_back();
        }
        // Reaching m_dropFrom jumps to m_dropTo without decoding the code between; with
        // m_dropValue the store made there becomes a value on the stack. UINT32_MAX means no drop
        // is pending.
        if (m_pos == m_dropFrom) {
            m_pos = m_dropTo;
            m_dropFrom = UINT32_MAX;
            if (m_dropValue) AssignmentAsValue();
            continue;
        }
        m_curOffset = m_pos;
        // m_pos < m_length is checked above, so this read stays in range.
        const uint8_t opcode = m_codeBytes[m_pos++];
        (this->*m_as3PCodeTable[opcode].handler)();
        // Example: a handler at offset 10 that sets m_skipBytes to 3 makes decoding resume at 14,
        // or at m_length if the code is shorter.
        if (m_skipBytes != 0) m_pos = std::min<uint32_t>(m_curOffset + 1 + m_skipBytes, m_length);
        m_skipBytes = 0;
    }
}

// Turns the code between a conditional's start, else and end offsets into one cond ? a : b
// expression. FindFrom locates the statements at each offset; the statements made inside each arm
// are hidden and their texts joined with commas. The test is the first operand of the branch
// statement that NoteBranch recorded, negated; missing offsets count as 0 and a missing test as
// null.
void CAS3Decompiler::BuildConditional() {
    const uint32_t start = m_ternaryStartStack.empty() ? 0 : m_ternaryStartStack.back();
    const uint32_t els = m_ternaryElseStack.empty() ? 0 : m_ternaryElseStack.back();
    const uint32_t end = m_ternaryEndStack.back();
    const size_t first = FindFrom(0, start);
    const size_t second = FindFrom(first, els);
    const size_t third = FindFrom(second, end);
    auto collect = [this](size_t from, size_t to) {
        std::string list;
        for (size_t i = from; i < to && i < m_statements.size(); ++i) {
            CSWFStatement* st = m_statements[i];
            if (st->m_type == kStHidden) continue;
            std::string t = st->m_text;
            // Outer parentheses are dropped from each item, e.g. "(a = 1)" is listed as "a = 1".
            if (t.size() >= 3 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
            list += t + ", ";
            st->m_type = kStHidden;
        }
        // Drops the trailing ", ".
        if (!list.empty()) list.resize(list.size() - 2);
        return list;
    };
    const std::string listA = collect(first + 1, second);
    const std::string listB = collect(second, third);
    CSWFOperand* cond = nullptr;
    if (!m_branchStatStack.empty()) {
        CSWFStatement* br = m_branchStatStack.back();
        m_branchStatStack.pop_back();
        if (br != nullptr && !br->m_operands.empty()) cond = AS3CloneBounded(br->m_operands[0]);
    }
    if (cond == nullptr) cond = NewNull();
    // The else value was pushed last, so it is popped first.
    CSWFOperand* b = PopTopOp();
    CSWFOperand* a = PopTopOp();
    m_pCurOp = BuildConditionalExp(cond->GetNotExp()->GetBeautyExp(), a, listA, b, listB);
    PushOp(m_pCurOp);
    if (!m_ternaryStartStack.empty()) m_ternaryStartStack.pop_back();
    if (!m_ternaryElseStack.empty()) m_ternaryElseStack.pop_back();
    m_ternaryEndStack.pop_back();
}

// ---------------------------------------------------------------- builders

std::string CAS3Decompiler::GetMultiNameStringInCurClass(const AS3Multiname& mn) {
    // Inside a class, names resolve through the class; elsewhere the constant pool's full name is
    // used.
    if (m_env.m_pClass != nullptr) return m_env.m_pClass->GetMultiNameStringInClass(mn);
    return mn.GetFullNameString(&m_pSegment->GetConstantPool());
}

std::string CAS3Decompiler::GetMultiNameStringInCurClass(uint32_t index) {
    if (m_env.m_pClass != nullptr) return m_env.m_pClass->GetMultiNameStringInClass(index);
    return m_pSegment->GetConstantPool().GetMNFulNameString(index);
}

// Builds the text of a property reference, popping what the multiname needs at run time: the name
// first, then the namespace, then the receiver when popObject is set, the reverse of the order
// they were pushed in. Every operand popped here is freed before returning.
std::string CAS3Decompiler::InitMultiname(const AS3Multiname& mn, bool popObject,
                                          bool superForThis) {
    std::string name = GetMultiNameStringInCurClass(mn);
    CSWFOperand* n = nullptr;
    CSWFOperand* s = nullptr;
    if (mn.HasRuntimeName()) {
        n = PopTopOp();
        if (mn.HasRuntimeNamespace()) s = PopTopOp();
    } else if (mn.HasRuntimeNamespace()) {
        s = PopTopOp();
    }
    std::string receiver;
    bool wasThis = false;
    if (popObject) {
        CSWFOperand* r = PopTopOp();
        // A scope object as receiver prints nothing, so the name stands alone.
        if (!r->IsScope()) {
            receiver = r->m_text;
            if (receiver == "this") {
                wasThis = true;
                if (superForThis) receiver = CHTMLTag::Instance()->AddColorTag("super", 0);
            }
            // A number before a dot would read as its decimal point: (0).toString().
            const char first = receiver.empty() ? ' ' : receiver[0];
            const bool number = r->m_kind == 0 && (std::isdigit(static_cast<unsigned char>(first)) || first == '-' ||
                                                   first == '.');
            if (r->IsExp() || number) receiver = "(" + receiver + ")";
        }
        delete r;
    }
    // With this as receiver the plain qualified name replaces the class-relative one.
    if (wasThis) name = mn.GetQNameString(&m_pSegment->GetConstantPool());
    std::string result;
    // A run-time name takes the place of a namespace: with both, the namespace is popped and freed
    // but not printed. Example: receiver a with run-time name i gives a[i], or a.@[i] for an
    // attribute.
    if (n != nullptr) {
        // An attribute named at run time: x.@[name].
        result = receiver + (mn.IsAttribute() && !receiver.empty() ? ".@[" : "[") + n->m_text + "]";
    } else if (s != nullptr) {
        result = s->m_text + "::" + name;
    } else if (!receiver.empty()) {
        // An empty name prints as a wildcard, a.*, and an attribute wildcard a.@ becomes a.@*.
        if (name.empty()) name = "*";
        if (mn.IsAttribute() && name == "@") name = "@*";
        result = receiver + "." + name;
    } else {
        result = name;
    }
    delete n;
    delete s;
    return result;
}

// Pops count arguments and returns them as a parenthesized list; zero or less gives "()" and pops
// nothing. The top of the stack is the last argument unless popOrder is set. Example: stack x, y
// (y on top) with count 2 gives (x, y), or (y, x) with popOrder. With keep the popped operands are
// handed over in printed order; without it they are freed.
std::string CAS3Decompiler::DoParamsParse(int count, bool popOrder, std::vector<CSWFOperand*>* keep) {
    if (count <= 0) return "()";
    // Counts come from the file: never pop more than the stack holds.
    count = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), m_opStack.size()));
    std::vector<std::string> parts(static_cast<size_t>(count));
    std::vector<CSWFOperand*> popped;
    for (int i = 0; i < count; ++i) {
        CSWFOperand* op = PopTopOp();
        parts[popOrder ? static_cast<size_t>(i) : static_cast<size_t>(count - 1 - i)] = op->m_text;
        popped.push_back(op);
    }
    std::string list = "(";
    for (int i = 0; i < count; ++i) {
        if (i > 0) list += ", ";
        list += parts[static_cast<size_t>(i)];
    }
    list += ")";
    if (keep != nullptr) {
        if (popOrder)
            keep->insert(keep->end(), popped.begin(), popped.end());
        else
            keep->insert(keep->begin(), popped.rbegin(), popped.rend());
    } else {
        for (CSWFOperand* op : popped) delete op;
    }
    return list;
}

// The new call node keeps its argument operands in m_args and becomes m_pCurOp as well as the
// stack top.
void CAS3Decompiler::DoExpFunParse(const std::string& name, int count, bool popOrder) {
    auto* op = new CSWFOperand();
    op->m_text = name + DoParamsParse(count, popOrder, &op->m_args);
    op->m_kind = kKindFun;
    m_pCurOp = op;
    PushOp(op);
}

// Arguments are popped before the multiname's run-time parts and receiver, as they lie above them
// on the stack. Index 0 gives no name, only the argument list.
void CAS3Decompiler::DoExpFunParseMultiname(int count, uint32_t index, bool popOrder,
                                            bool superForThis) {
    auto* op = new CSWFOperand();
    const std::string args = DoParamsParse(count, popOrder, &op->m_args);
    std::string name;
    if (index != 0)
        name = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(index), true, superForThis);
    op->m_text = name + args;
    op->m_kind = kKindFun;
    m_pCurOp = op;
    PushOp(op);
}

namespace {

// Tidies a call statement's text: an empty or undefined return prints as return;, and a return
// holding __get__ or __set__ loses the first such marker and is commented out.
std::string ReturnRewrite(std::string text) {
    if (text == "return ();" || text == "return (undefined);") return "return;";
    if (text.rfind("return", 0) == 0) {
        size_t at = text.find("__get__");
        if (at != std::string::npos) return "//" + text.erase(at, 7);
        at = text.find("__set__");
        if (at != std::string::npos) return "//" + text.erase(at, 7);
    }
    return text;
}

}  // namespace

// Builds the call as an expression, then moves it off the stack into a plain statement that keeps
// the operand.
void CAS3Decompiler::DoStatFunParse(uint8_t opcode, const std::string& name, int count) {
    DoExpFunParse(name, count, false);
    CSWFOperand* op = PopTopOp();
    CSWFStatement* st = AppendStatement(kStPlain, opcode, ReturnRewrite(op->m_text), m_pos);
    st->m_operands.push_back(op);
}

void CAS3Decompiler::DoStatFunParseMultiname(uint8_t opcode, int count, uint32_t index,
                                             bool superForThis) {
    DoExpFunParseMultiname(count, index, false, superForThis);
    CSWFOperand* op = PopTopOp();
    CSWFStatement* st = AppendStatement(kStPlain, opcode, ReturnRewrite(op->m_text), m_pos);
    st->m_operands.push_back(op);
}

// A jump opcode at target - 4 with its three offset bytes ends exactly at target. Example: a
// branch to 20 with a jump opcode at 16 records the current stack depth, 15 and the statement on
// the three branch stacks.
void CAS3Decompiler::NoteBranch(CSWFStatement* st, uint32_t target) {
    // A jump right before the destination: an if-else or a conditional expression.
    if (target >= 4 && target - 4 < m_length && m_codeBytes[target - 4] == kAS3_jump) {
        m_branchDepthStack.push_back(static_cast<uint32_t>(m_opStack.size()));
        m_branchJumpStack.push_back(target - 5);
        m_branchStatStack.push_back(st);
    }
}

// Pops right then left and prints left op right, with parentheses where OperatorLevel requires;
// negate wraps the test in !( ). ConditionalBranch then takes the test and the branch offset.
void CAS3Decompiler::DoBranchExpParse(uint8_t op, bool negate, uint8_t opcode, int32_t offset) {
    CSWFOperand* right = PopTopOp();
    CSWFOperand* left = PopTopOp();
    const int level = OperatorLevel(op);
    const std::string text =
        left->ProcessPrec(level, false) + " " + OperatorText(op) + " " + right->ProcessPrec(level, true);
    CSWFOperand* cond = AS3ExpNode(op, right, left, text);
    if (negate) cond = AS3ExpNode(kOpNot, cond, nullptr, "!(" + text + ")");
    ConditionalBranch(opcode, cond, offset);
}

void CAS3Decompiler::DoExp1Parse(uint8_t op, bool prefix) {
    m_pCurOp = BuildUnaryExp(op, PopTopOp(), prefix);
    PushOp(m_pCurOp);
}

// The right operand is on top, so it is popped first.
void CAS3Decompiler::DoExp2Parse(uint8_t op, bool stringToValue) {
    CSWFOperand* right = PopTopOp();
    CSWFOperand* left = PopTopOp();
    m_pCurOp = BuildBinaryExp(op, left, right, stringToValue, false);
    PushOp(m_pCurOp);
}

// Stores the popped value in register reg and decides how the store reads. A scope object is kept
// with no statement. A pending increment or decrement becomes a prefix step, a postfix step or an
// explicit add or subtract of 1. The first store into an undefined register prints a var
// declaration unless it repeats the register's name, keeps a postfix value or names a kept object;
// other stores print plain assignments.
void CAS3Decompiler::_setlocal(uint32_t reg) {
    CSWFOperand* v = PopTopOp();
    if (v->IsScope()) {
        m_env.SetRegister(reg, v);
        return;
    }
    // An increment still to be stored (not the value of a postfix x++ already built).
    if (v->IsExp() && (v->m_operator == kOpInc || v->m_operator == kOpDec) && v->m_child1 != nullptr &&
        !v->IsFun()) {
        const uint8_t op = v->m_operator;
        CSWFOperand* t = m_opStack.empty() ? nullptr : m_opStack.back();
        // The stack top already shows the same step, so the value stored is the one after it and
        // both read as a prefix step, e.g. ++i.
        if (t != nullptr && t->m_text == v->m_text) {
            const std::string prefixText = OperatorText(op) + v->m_child1->m_text;
            t->m_text = prefixText;
            v->m_text = prefixText;
            m_env.SetRegister(reg, v);
            return;
        }
        // The top holds the variable's old value: this is a postfix step like i++, whose node is
        // marked as held in reg.
        if (t != nullptr && t->m_text == v->m_child1->m_text) {
            DoExp1Parse(op, false);
            CSWFOperand* top = m_opStack.back();
            top->m_kind |= kKindLocalVar | kKindFun;
            top->m_value.u = reg;
            m_env.SetRegister(reg, AS3CloneBounded(top));
            delete v;
            return;
        }
        // Otherwise the step is rewritten as a binary add or subtract of 1, e.g. i becomes i + 1;
        // v is freed with its child detached, so the child lives on.
        CSWFOperand* child = v->m_child1;
        v->m_child1 = nullptr;
        delete v;
        PushOp(child);
        auto* one = new CSWFOperand();
        one->m_text = "1";
        one->m_valueType = kValInt;
        one->m_value.i = 1;
        PushOp(one);
        DoExp2Parse(op == kOpInc ? kOpAdd : kOpSub, false);
        v = PopTopOp();
    }
    CSWFOperand* r = m_env.GetRegister(reg);
    if (r->IsLocalVar() && r->IsUndefReg()) {
        // Storing a register's own name into it prints nothing.
        if (v->m_text == r->m_text) {
            delete r;
            delete v;
            return;
        }
        if (TemporaryPostfix(reg, v)) {
            delete r;
            return;
        }
        m_env.SetRegisterDefined(reg);
        // The instruction before this store was dup and the stack top still shows the value, so a
        // copy of it stays in use after the store.
        const bool dupped = !m_opStack.empty() && m_opStack.back()->m_text == v->m_text && m_curOffset > 0 &&
                            CodeAt(m_curOffset - 1) == kAS3_dup;
        if (dupped && (v->m_text == "this" || v->IsLocalVar() || v->IsParam()) && TemporaryRegister(reg, m_pos)) {
            // The compiler keeps an object it reads and writes again (o.x++) in a
            // register of its own until it kills it: the register names the object.
            m_env.SetRegister(reg, v);
            delete r;
            return;
        }
        if (dupped && !IsPlainValue(*v) && (IsStore(CodeAt(m_pos)) || OnlyPlainValuesBelowTop())) {
            // `a = b = v`, or a new object kept in a register and used at once:
            // the copy left on the stack reads the register, so v is computed once.
            delete PopTopOp();
            PushOp(AS3CloneBounded(r));
        }
        CSWFStatement* st = AppendStatement(
            kStPlain, kAS3_setlocal,
            CHTMLTag::Instance()->AddColorTag("var", 0) + " " + r->m_text + ":*" + " = " + v->m_text, m_pos);
        // An activation object prints no statement; its register name is kept in m_activationName.
        if (v->m_text == "new activation") {
            st->m_type = kStHidden;
            m_activationName = r->m_text;
        }
        st->m_operands.push_back(r);
        st->m_operands.push_back(v);
        return;
    }
    // A dup copy of the value is left above a store into a defined register: that copy is replaced
    // below.
    if (!m_opStack.empty() && m_opStack.back()->m_text == v->m_text && m_curOffset > 0 &&
        CodeAt(m_curOffset - 1) == kAS3_dup) {
        delete PopTopOp();
        if (!m_opStack.empty()) {
            // The assignment is part of an expression whose earlier operands are
            // still pending: it stays in place, so they are evaluated first.
            m_env.SetRegisterType(reg, v->m_valueType, v->m_typeName);
            PushOp(AS3NewNode("(" + r->m_text + " = " + v->m_text + ")", v->m_valueType, 0));
            delete r;
            delete v;
            return;
        }
        // With nothing else pending the assignment becomes a statement and the stack copy reads
        // the register.
        PushOp(AS3CloneBounded(r));
    }
    m_env.SetRegisterType(reg, v->m_valueType, v->m_typeName);
    CSWFStatement* st = AppendStatement(kStPlain, kAS3_setlocal, r->m_text + " = " + v->m_text, m_pos);
    st->m_operands.push_back(r);
    st->m_operands.push_back(v);
}

// Turns the store made inside a dropped span into a value, taking the single statement appended
// since m_dropStatements. A plain store with target and value is hidden and pushed again as
// (target = value), or as a prefix step when the value steps the target; otherwise its value, or
// else register m_dropTemp, is pushed.
void CAS3Decompiler::AssignmentAsValue() {
    CSWFStatement* st = m_statements.size() == m_dropStatements + 1 ? m_statements.back() : nullptr;
    if (st == nullptr || st->m_type != kStPlain || !IsStore(static_cast<uint8_t>(st->m_code)) ||
        st->m_operands.size() != 2) {
        // The store printed no assignment of its own: its value is what it stored.
        CSWFOperand* v = st != nullptr && st->m_operands.size() == 2 ? st->m_operands[1] : nullptr;
        PushOp(v != nullptr ? AS3CloneBounded(v) : m_env.GetRegister(m_dropTemp));
        return;
    }
    st->m_type = kStHidden;
    const CSWFOperand* target = st->m_operands[0];
    const CSWFOperand* v = st->m_operands[1];
    if (target != nullptr && v != nullptr && v->IsExp() && (v->m_operator == kOpInc || v->m_operator == kOpDec) &&
        v->m_child1 != nullptr && v->m_child1->m_text == target->m_text) {
        // The stored value is the one after the step: --x, not x--.
        PushOp(AS3NewNode(OperatorText(v->m_operator) + target->m_text, v->m_valueType, kKindFun));
        return;
    }
    PushOp(AS3NewNode("(" + st->m_text + ")", st->m_operands[1]->m_valueType, kKindFun));
}

// Scope objects below the top are ignored, and the top itself is not checked.
bool CAS3Decompiler::OnlyPlainValuesBelowTop() const {
    // Values still pending under the top would be computed after a statement made now.
    for (size_t i = 0; i + 1 < m_opStack.size(); ++i)
        if (!m_opStack[i]->IsScope() && !IsPlainValue(*m_opStack[i])) return false;
    return true;
}

// Opcodes that write a value: property, slot, super, global slot and local stores.
bool CAS3Decompiler::IsStore(uint8_t op) {
    return op == kAS3_setproperty || op == kAS3_initproperty || op == kAS3_setslot || op == kAS3_setsuper ||
           op == kAS3_setglobalslot || op == kAS3_setlocal || (op >= kAS3_setlocal0 && op <= kAS3_setlocal3);
}

// HTML tags are removed before testing, so a coloured this or identifier still counts as plain.
bool CAS3Decompiler::IsPlainValue(const CSWFOperand& v) {
    if (v.IsExp() || v.IsFun()) return false;
    const std::string text = CHTMLTag::Instance()->RemoveHTMLTags(v.m_text);
    return CSWFOperand::IsIdentifierStr(text) || v.IsNumber() || v.IsString() || text == "null" ||
           text == "undefined" || text == "true" || text == "false" || text == "this";
}

// `a[i++]`: the compiler keeps the value of i++ in a register of its own
// (setlocal T; getlocal T) that nothing else reads. The value stays in place.
bool CAS3Decompiler::TemporaryPostfix(uint32_t reg, CSWFOperand* v) {
    // Only a postfix step qualifies, and only when the next instruction reads reg and nothing
    // reads it later; v is then pushed as it is and m_skipBytes skips that read. Example: a
    // setlocal at 10 ending at 12, then getlocal_2 at 12, gives at = 13 and m_skipBytes = 2, so
    // decoding resumes at 13.
    if (!v->IsFun() || !v->IsExp() || (v->m_operator != kOpInc && v->m_operator != kOpDec)) return false;
    size_t at = m_pos;
    uint32_t read = 0;
    const uint8_t op = CodeAt(m_pos);
    if (op >= kAS3_getlocal0 && op <= kAS3_getlocal3) {
        read = op - kAS3_getlocal0;
        ++at;
    } else if (op == kAS3_getlocal) {
        ++at;
        if (!AS3ReadU30(m_codeBytes, m_length, at, read)) return false;
    } else {
        return false;
    }
    if (read != reg || RegisterReadLater(reg, static_cast<uint32_t>(at))) return false;
    PushOp(v);
    m_skipBytes = static_cast<uint32_t>(at - (m_curOffset + 1));
    return true;
}

// Scans forward from at to the next instruction touching reg, reports whether it reads, sets or
// kills it, and leaves at past that instruction; inclocal, declocal and hasnext2 count as reads.
// branched is set once a branch, jump, switch, label, return or throw is passed. None means the
// code ended with no use; Unknown means the 65536-byte window of this call ended first, or the
// body's count of 4194304 instructions looked at was used up.
CAS3Decompiler::RegisterUse CAS3Decompiler::NextRegisterUse(uint32_t reg, size_t& at, bool& branched) const {
    // A compiler's temporary is used right after it is set: a bounded look is enough.
    // All looks of one body together stay bounded too.
    constexpr size_t kLookAhead = 1 << 16;
    constexpr uint64_t kBodyLookAhead = 1 << 22;
    const size_t end = std::min<size_t>(m_length, at + kLookAhead);
    while (at < end) {
        if (++m_lookedAhead > kBodyLookAhead) return RegisterUse::Unknown;
        const uint8_t op = m_codeBytes[at];
        size_t operand = at + 1;
        uint32_t n = UINT32_MAX;
        uint32_t second = UINT32_MAX;
        if (op == kAS3_getlocal || op == kAS3_setlocal || op == kAS3_kill || op == kAS3_inclocal ||
            op == kAS3_declocal || op == kAS3_inclocal_i || op == kAS3_declocal_i || op == kAS3_hasnext2) {
            AS3ReadU30(m_codeBytes, m_length, operand, n);
            if (op == kAS3_hasnext2) AS3ReadU30(m_codeBytes, m_length, operand, second);
        } else if (op >= kAS3_getlocal0 && op <= kAS3_getlocal3) {
            n = op - kAS3_getlocal0;
        } else if (op >= kAS3_setlocal0 && op <= kAS3_setlocal3) {
            n = op - kAS3_setlocal0;
        }
        const size_t next = AS3InstructionEnd(m_codeBytes, m_length, at);
        if (n == reg || second == reg) {
            at = next;
            if (op == kAS3_kill) return RegisterUse::Kill;
            if (op == kAS3_setlocal || (op >= kAS3_setlocal0 && op <= kAS3_setlocal3)) return RegisterUse::Set;
            return RegisterUse::Read;
        }
        if (IsAS3ConditionalBranch(op) || op == kAS3_jump || op == kAS3_lookupswitch || op == kAS3_label ||
            op == kAS3_returnvalue || op == kAS3_returnvoid || op == kAS3_throw)
            branched = true;
        at = next;
    }
    return at >= m_length ? RegisterUse::None : RegisterUse::Unknown;
}

// True when reg may be read before it is overwritten: a read or an unknown answer counts as a
// read, a kill or the end does not. A set on a straight path ends the search, but a set after any
// branch does not, since a read may come by another path.
bool CAS3Decompiler::RegisterReadLater(uint32_t reg, uint32_t from) const {
    size_t at = from;
    bool branched = false;
    while (true) {
        switch (NextRegisterUse(reg, at, branched)) {
        case RegisterUse::Read: case RegisterUse::Unknown: return true;
        case RegisterUse::Kill: case RegisterUse::None: return false;
        case RegisterUse::Set:
            if (!branched) return false;
            break;
        }
    }
}

// True when any reads of reg are followed by a kill with no branch on the way; a set, the end or
// an unknown answer coming first gives false.
bool CAS3Decompiler::TemporaryRegister(uint32_t reg, uint32_t from) const {
    size_t at = from;
    bool branched = false;
    RegisterUse use = RegisterUse::Read;
    while (use == RegisterUse::Read) use = NextRegisterUse(reg, at, branched);
    return use == RegisterUse::Kill && !branched;
}

std::string CAS3Decompiler::GetConstString(uint32_t index) {
    // Movie text shown as HTML is escaped like every other literal.
    return "\"" + CHTMLTag::Instance()->InsteadBrackets(m_pSegment->GetConstantPool().GetString(index)) + "\"";
}

// Strips one pair of double quotes; strings shorter than 3 characters, such as "", stay as they
// are.
std::string CAS3Decompiler::StrRemoveQuotation(std::string s) {
    if (s.size() >= 3 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Strips one pair of outer parentheses; "()" and shorter strings stay as they are.
std::string CAS3Decompiler::StrRemoveBracket(std::string s) {
    if (s.size() >= 3 && s.front() == '(' && s.back() == ')') return s.substr(1, s.size() - 2);
    return s;
}

std::string CAS3Decompiler::FormatDouble(double d) { return ShortestDoubleText(d); }
