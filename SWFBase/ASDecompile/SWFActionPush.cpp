// Push, registers and function definitions.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KMCommon/common/NumberText.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

namespace {

// Matches the exact high and low 32-bit words against the named constants, so only those bit
// patterns print by name; any other value, including a NaN with other payload bits, falls back to
// ShortestDoubleText.
std::string DoubleText(uint32_t high, uint32_t low, double value)
{
    static const struct { uint32_t high, low; const char* text; } kNamed[] = {
        {0x7FEFFFFF, 0xFFFFFFFF, "Number.MAX_VALUE"},  {0xFFEFFFFF, 0xFFFFFFFF, "-Number.MAX_VALUE"},
        {0x00000000, 0x00000001, "Number.MIN_VALUE"},  {0x80000000, 0x00000001, "-Number.MIN_VALUE"},
        {0x7FF80000, 0x00000000, "Number.NaN"},        {0xFFF80000, 0x00000000, "-Number.NaN"},
        {0xFFF00000, 0x00000000, "Number.NEGATIVE_INFINITY"},
        {0x7FF00000, 0x00000000, "Number.POSITIVE_INFINITY"},
    };
    for (const auto& n : kNamed)
        if (n.high == high && n.low == low) return n.text;
    return ShortestDoubleText(value);
}

// The text is a 32-bit integer written the way it prints ("7", "-12"; not
// "010", "+1" or " 5", which stay strings).
bool WholeInteger(const std::string& text, long& value)
{
    // Eleven characters is the longest a 32-bit integer prints ("-2147483648"). errno catches
    // strtol overflow, *end rejects trailing text, and the closing round trip rejects leading
    // zeros, signs and spaces, e.g. "010" reads as 10 but prints "10".
    if (text.empty() || text.size() > 11) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    return std::to_string(value) == text;
}

// A movie string must not pose as a function placeholder: its "@%@" is written
// with an escape that reads back as the same string.
void GuardPlaceholderMarks(std::string& literal)
{
    // The third character of each match becomes the four-character escape, so the mark grows from
    // three characters to six and the search resumes just past it.
    size_t at = 0;
    while ((at = literal.find(kFuncMark, at)) != std::string::npos) {
        literal.replace(at + 2, 1, "\\x40");
        at += 6;
    }
}

}  // namespace

std::string CSWFActionDecompiler::LiteralOf(const std::string& text) const
{
    // Backslash escaping runs first, then the placeholder guard on the escaped text, then HTML
    // escaping, so the guard's own backslash is not doubled by GetBackslashString.
    std::string literal = GetBackslashString(text, true);
    GuardPlaceholderMarks(literal);
    return Escaped(literal);
}

void CSWFActionDecompiler::ParseActionPush()
{
    // Bytes each value type needs after its type byte: strings (0) are checked by the terminator
    // search below, null (2) and undefined (3) need none, and types above 9 get no size check.
    static const uint8_t kValueSize[10] = {0, 4, 0, 0, 1, 1, 8, 4, 1, 2};
    // Reads values until the body ends, one operand per value, e.g. a body of {5, 1, 2} pushes
    // true and then null.
    while (m_pos < m_bodyEnd) {
        uint8_t type = ReadU8();
        // A value cut by the end of the action ends the Push.
        if (type <= 9 && !BodyLeft(kValueSize[type])) break;
        // A string needs its terminating zero inside the body; without one the Push ends here.
        if (type == 0 && !memchr(m_actionBytes.data() + m_pos, 0, m_bodyEnd - m_pos)) break;
        auto* op = new CSWFOperand();
        op->m_valueType = type;
        switch (type) {
        case 0: {
            std::string s = GetString();
            long n = 0;
            // In SWF 4 a string that prints as a 32-bit integer becomes an integer operand, e.g.
            // "7" but not "07".
            if (m_version == 4 && WholeInteger(s, n)) {
                op->m_valueType = kValInt;
                op->m_value.i = static_cast<int32_t>(n);
                op->m_text = s;
            } else {
                op->m_text = LiteralOf(s);
            }
            break;
        }
        case 1: {
            uint32_t bits = ReadU32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            op->m_value.f = f;
            op->m_text = ShortestFloatText(f);
            break;
        }
        case 2: op->m_text = Colour("null", 0); break;
        case 3: op->m_text = Colour("undefined", 0); break;
        case 4: {
            uint8_t r = ReadU8();
            delete op;
            // The operand is built from register r's current contents, then retyped as a register
            // reference that holds r in m_value.i.
            op = CloneCharged(&m_registers[r]);
            // A register read before any store gets the name a store would give it.
            if (op->m_text.empty()) op->m_text = "_loc" + std::to_string(r);
            op->m_valueType = kValRegister;
            op->m_value = {};
            op->m_value.i = r;
            break;
        }
        case 5: {
            bool b = ReadU8() != 0;
            op->m_value.b = b;
            op->m_text = Colour(b ? "true" : "false", 0);
            break;
        }
        case 6: {
            uint32_t high = ReadU32();
            uint32_t low = ReadU32();
            uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            op->m_value.d = d;
            op->m_text = DoubleText(high, low, d);
            break;
        }
        case 7: {
            op->m_value.i = static_cast<int32_t>(ReadU32());
            op->m_text = std::to_string(op->m_value.i);
            break;
        }
        case 8:
        case 9: {
            // Type 8 is a one-byte pool index and type 9 a two-byte one; an index past the pool
            // prints NULL and is still typed as a string.
            uint32_t index = type == 8 ? ReadU8() : ReadU16();
            op->m_text = index < m_constantPool.size()
                             ? LiteralOf(m_constantPool[index])
                             : std::string("NULL");
            op->m_valueType = kValString;
            break;
        }
        default: break;
        }
        PushOp(op);
    }
}

void CSWFActionDecompiler::ParseActionStoreRegister()
{
    // The stored value is read from the top of the operand stack and stays there; this method only
    // changes its text and type, or prints a statement.
    CSWFOperand* v = GetTopOp();
    uint8_t r = ReadU8();
    CSWFOperand& s = Reg(r);
    // The enumeration value of a for...in head (`store; push null; equals`)
    // is the loop's own; a store of it is no statement of the source.
    auto u8At = [this](int64_t at) { return InBlock(at) ? ByteAt(at) : 0; };
    bool loopHead = v->IsObj() && u8At(m_pos) == kActionPush && u8At(m_pos + 1) == 1 && u8At(m_pos + 2) == 0 &&
                    u8At(m_pos + 3) == 2 && (u8At(m_pos + 4) == kActionEquals2 || u8At(m_pos + 4) == kActionEquals);
    // A store to register 0 or of the loop-head value copies the value into the register and
    // prints no statement.
    if (r == 0 || loopHead) {
        if (&s != v) {
            CSWFOperand* copy = CloneCharged(v);
            s.Swap(*copy);
            delete copy;
        }
        return;
    }
    // In a class, a store to the prototype register of text ending in "prototype" keeps that text,
    // and a function literal stored in register 1 at class top level prints nothing.
    if (m_inClass) {
        std::string plain = Plain(v->m_text);
        if (r == m_protoRegister && plain.size() >= 9 && plain.compare(plain.size() - 9, 9, "prototype") == 0) {
            // Later reads of the register name the prototype.
            s.m_text = v->m_text;
            return;
        }
        if (r == 1 && m_classFuncDepth == 0 && v->m_funcStatement) return;
    }
    bool first = false;
    // The first store into a register that is neither parameter nor local names it _locN and adds
    // "var ", e.g. storing 5 into register 3 prints "var _loc3 = 5;".
    if (!s.IsParam() && !s.IsLocalVar()) {
        s.m_kind = kKindLocalVar;
        s.m_text = "_loc" + std::to_string(r);
        first = true;
    }
    // Attaches a copy of the register and of the value to the statement as its operands.
    auto copies = [&](CSWFStatement* st) {
        CSWFOperand* sc = new CSWFOperand();
        sc->m_kind = s.m_kind;
        sc->m_text = s.m_text;
        sc->m_valueType = s.m_valueType;
        st->m_operands = {sc, CloneCharged(v)};
    };
    // Storing undefined prints "var _loc3;" on the first store and "_loc3 = undefined;" after it.
    if (Plain(v->m_text) == "undefined") {
        if (first) {
            AppendPlain(kActionStoreRegister, "var " + s.m_text + ";");
        } else {
            copies(AppendPlain(kActionStoreRegister, s.m_text + " = " + v->m_text + ";"));
        }
        v->m_valueType = kValRegister;
        return;
    }
    bool increment = false;
    bool emit = false;
    uint8_t incOp = v->m_operator;
    // An increment or decrement of the very variable being stored: it is printed only when a Pop
    // follows. When the operand under it names the same variable, DoExp1Parse is run with the
    // value lifted off the stack and nothing is printed.
    if (v->IsExp() && (incOp == kOpInc || incOp == kOpDec) && v->m_child1 &&
        (v->m_child1->IsLocalVar() || v->m_child1->IsParam()) && v->m_child1->m_text == s.m_text) {
        emit = m_pos < m_length && ByteAt(m_pos) == kActionPop;
        if (m_opStack.size() > 1 && OperandsAboveBase() > 0 && m_opStack.back() == v) {
            m_opStack.pop_back();
            if (OperandsAboveBase() > 0 && m_opStack.back()->m_text == v->m_child1->m_text) {
                DoExp1Parse(incOp, false);
                v->m_valueType = kValRegister;
                emit = false;
            }
            m_opStack.push_back(v);
        }
        increment = true;
    }
    // With another StoreRegister next and more than 4 bytes left, the value becomes the prefix
    // form, e.g. "++_loc1", and nothing is printed.
    if (increment && static_cast<int64_t>(m_pos) < static_cast<int64_t>(m_length) - 4 && ByteAt(m_pos) == kActionStoreRegister) {
        v->m_text = OperatorText(incOp) + s.m_text;
        return;
    }
    if (!increment || emit) {
        // An increment prints its own text, e.g. "_loc1++;"; any other value prints as an
        // assignment, each with "var " on a first store.
        std::string text = first ? "var " : "";
        text += increment ? v->m_text + ";" : s.m_text + " = " + v->m_text + ";";
        copies(AppendPlain(kActionStoreRegister, text));
        bool refersToItself = v->ContainRegisterVar(r);  // looked at before the value is marked
        v->m_valueType = kValRegister;
        // A stored value that stays in use is read from the register: printed
        // again, its calls and increments would run twice.
        // (The class set-up idiom reads its prototype store back by its text.)
        bool used = (!m_inClass || m_classFuncDepth > 0) && (!InBlock(m_pos) || ByteAt(m_pos) != kActionPop);
        // A value that refers to its own register, or that is used again and holds a call or
        // ++/--, is renamed to the register, e.g. "f()" stored into _loc2 and passed on reads
        // "_loc2".
        if (refersToItself || (used && HasSideEffects(Plain(v->m_text)))) v->m_text = s.m_text;
    }
}

bool CSWFActionDecompiler::HasSideEffects(const std::string& text)
{
    // Any "++" or "--" counts, wherever it stands.
    if (text.find("++") != std::string::npos || text.find("--") != std::string::npos) return true;
    // A call: an opening parenthesis right after a name, a subscript or a call.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '(') continue;
        char c = text[i - 1];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == ']' || c == ')') return true;
    }
    return false;
}

void CSWFActionDecompiler::DefineFunctionCommon(bool version2)
{
    // The file controls the nesting; beyond the cap the definition is passed over.
    if (m_funcEndStack.size() >= kMaxFunctionNesting) return;

    // The registers move aside and come back when the body ends.
    SavedRegisters saved;
    saved.live = m_liveRegisters;
    saved.values.reserve(m_liveRegisters.count());
    // Each live register is swapped with a fresh operand, so the outer values sit unchanged in
    // m_savedRegisters while the body starts with empty registers.
    for (int i = 0; i < kRegisterCount; ++i) {
        if (!m_liveRegisters.test(i)) continue;
        saved.values.emplace_back(static_cast<uint8_t>(i), std::make_unique<CSWFOperand>());
        saved.values.back().second->Swap(m_registers[i]);
    }
    m_liveRegisters.reset();
    m_savedRegisters.push_back(std::move(saved));

    std::string name = IdentifierOf(GetString());
    uint16_t paramCount = ReadU16();
    uint8_t flags1 = 0, flags2 = 0;
    if (version2) {
        ReadU8();  // register count, not used
        flags1 = ReadU8();
        flags2 = ReadU8();
    }
    std::string head = Colour("function", 0) + " " + name + "(";
    int added = 0;
    // The loop also stops at the body end, so added counts only the parameters read. Version-2
    // parameters are bound to their registers; version-1 ones only enter m_localNames and the
    // head.
    for (uint32_t i = 0; i < paramCount && m_pos < m_bodyEnd; ++i) {
        uint8_t reg = version2 ? ReadU8() : 0;
        std::string param = IdentifierOf(GetString());
        m_localNames.push_back(param);
        ++added;
        if (version2) {
            Reg(reg).m_text = param;
            Reg(reg).m_kind |= kKindParam;
        }
        if (i) head += ", ";
        head += param;
    }
    m_paramCountStack.push_back(added);
    head += ")";
    uint32_t bodySize = ReadU16();
    uint32_t bodyStart = m_pos;
    // The body size follows the parameters, e.g. a body starting at 20 with size 30 ends at 50.
    uint32_t funcEnd = bodyStart + bodySize;

    // A named function becomes a kStFunction statement. An anonymous one becomes a placeholder
    // operand numbered by m_funcCount, with its statement in m_funcHeads and its end in
    // m_funcEnds; the segment finds both by that number when it prints the placeholder.
    if (!name.empty()) {
        Append(kStFunction, kActionDefineFunction, m_actionOffset, head, bodyStart);
    } else {
        auto* op = new CSWFOperand();
        op->m_kind = kKindDefFun;
        size_t n = m_funcCount++;
        op->m_text = MakeFuncPlaceholder(head, n);
        CSWFStatement* s = Append(kStFunctionLit, kActionDefineFunction, m_actionOffset, op->m_text, bodyStart);
        op->m_funcStatement = s;
        m_funcHeads.push_back(s);
        m_funcEnds.push_back(funcEnd);
        PushOp(op);
    }
    // The outer prototype and class registers, tellTarget depth and operand-stack size are pushed,
    // so the body's operands sit above this base and its register roles start at 0.
    m_funcEndStack.push_back(funcEnd);
    m_protoRegStack.push_back(m_protoRegister);
    m_classRegStack.push_back(m_classRegister);
    m_protoRegister = m_classRegister = 0;
    m_tellTargetStack.push_back(m_tellTargetDepth);
    m_opBaseStack.push_back(static_cast<int32_t>(m_opStack.size()));

    if (version2) {
        // Preloads take consecutive registers from 1 in the order below, e.g. flags1 0x05 gives
        // register 1 "this" and register 2 "arguments"; only "this" sets the prototype register.
        int next = 1;
        auto preload = [&](const char* text) {
            CSWFOperand& reg = Reg(static_cast<uint8_t>(next++));
            reg.m_valueType = kValRegister;
            reg.m_kind |= kKindParam;
            reg.m_text = text;
        };
        if (flags1 & 0x01) {
            preload("this");
            m_protoRegister = 1;
        }
        if (flags1 & 0x04) preload("arguments");
        if (flags1 & 0x10) preload("super");
        if (flags1 & 0x40) preload("_root");
        if (flags1 & 0x80) preload("_parent");
        if (flags2 & 0x01) preload("_global");
    }
    if (m_inClass) ++m_classFuncDepth;
    // Only version-1 bodies are rewritten.
    if (!version2) RewriteFunctionBody(bodyStart, bodySize);
}

void CSWFActionDecompiler::ParseActionDefineFunction2() { DefineFunctionCommon(true); }

void CSWFActionDecompiler::ParseActionDefineFunction() { DefineFunctionCommon(false); }

void CSWFActionDecompiler::RewriteFunctionBody(uint32_t b, uint32_t size)
{
    // Compiled functions save and restore registers around the body; blank those
    // actions out. Every byte touched lies inside the body, which lies inside the block.
    if (size < 5 || static_cast<uint64_t>(b) + size >= m_length) return;
    uint8_t* body = m_actionBytes.data() + b;
    if (body[0] != kActionPush || body[3] != 4) return;
    uint32_t pushLength = body[1] | (body[2] << 8);
    if (3 + static_cast<uint64_t>(pushLength) > size) return;
    uint32_t k = 0;
    while (k + 2 <= pushLength && body[3 + k] == 4) k += 2;
    if (k == 0) return;
    uint32_t rest = pushLength - k;
    body[1] = static_cast<uint8_t>(rest & 0xFF);
    body[2] = static_cast<uint8_t>(rest >> 8);
    std::memmove(body + 3, body + 3 + k, rest);
    std::memset(body + 3 + rest, kActionNop, k);

    static const uint8_t kTail[6] = {kActionPush, 0x02, 0x00, 0x04, 0x00, kActionReturn};
    // A trailing push of register 0 and Return stays, and the restores are looked for just before
    // it.
    bool tail = size >= 6 && std::memcmp(body + size - 6, kTail, 6) == 0;
    uint32_t e = tail ? size - 6 : size;
    // Each removed register has a 5-byte restore before that point, e.g. k = 4 (two registers)
    // blanks 10 bytes; the check keeps the blanked range clear of the shortened push.
    uint32_t groups = 5 * (k / 2);
    if (e > 0 && groups <= e && e - groups >= 3 + rest) {
        std::memset(body + e - groups, kActionNop, groups);
        e -= groups;
    } else {
        return;  // body too short for its restores: leave it as it is
    }
    static const uint8_t kReturnUndefined[9] = {kActionPush, 0x01, 0x00, 0x03, kActionStoreRegister, 0x01, 0x00, 0x00, kActionPop};
    // If the 9 bytes before are push undefined, store register 0, pop, then the push (first 4
    // bytes) and the pop become Nop and the store stays.
    if (tail && e >= 9 && std::memcmp(body + e - 9, kReturnUndefined, 9) == 0) {
        std::memset(body + e - 9, kActionNop, 4);
        body[e - 1] = kActionNop;
    }
}
