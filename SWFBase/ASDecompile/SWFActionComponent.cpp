// Parameter values of a compiled component: a small stack machine over the
// component's initialisation actions that turns every variable store into
// one ComponentInitValue record.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "KMCommon/common/NumberText.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

namespace {

using Operand = std::unique_ptr<CSWFOperand>;

std::string DoubleText(double d)
{
    if (d == DBL_MAX) return "Number.MAX_VALUE";
    if (d == -DBL_MAX) return "-Number.MAX_VALUE";
    return ShortestDoubleText(d);
}

Operand Pop(std::deque<Operand>& stack)
{
    Operand op = std::move(stack.back());
    stack.pop_back();
    return op;
}

uint8_t ParameterType(const CSWFOperand& value, uint8_t previous)
{
    switch (value.m_valueType) {
    case kValString:
    case 8:
    case 9: return 5;
    case kValFloat:
    case kValDouble:
    case kValInt: return 6;
    case kValBool: return 7;
    case kValComputed: return value.m_text == "{}" ? 3 : 2;
    default: return previous;
    }
}

}  // namespace

void CSWFActionDecompiler::DumpComponentInitValue(std::vector<ComponentInitValue>& out)
{
    std::deque<Operand> stack;
    std::vector<std::string> pool;
    ComponentInitValue record;
    bool pending = false;

    m_pos = 0;
    while (m_pos < m_length) {
        m_actionOffset = m_pos;
        uint8_t code = m_actionBytes[m_pos++];
        uint32_t declared = 0;
        if (code >= kActionHasLength) {
            declared = ByteAt(m_pos) | (ByteAt(static_cast<int64_t>(m_pos) + 1) << 8);
            m_pos += 2;
        }
        if (m_pos > m_length) break;  // the length field is cut by the block end
        uint32_t bodyStart = m_pos;
        m_actionLength = declared;
        m_landing = -1;
        if (!CheckActionLength()) {
            uint64_t resume = m_landing >= 0 ? static_cast<uint64_t>(m_landing) : bodyStart + m_actionLength;
            if (resume <= m_actionOffset) resume = m_actionOffset + 1;
            m_pos = static_cast<uint32_t>(std::min<uint64_t>(resume, m_length));
            continue;
        }
        uint64_t next = static_cast<uint64_t>(bodyStart) + declared;
        m_bodyEnd = bodyStart + m_actionLength;

        switch (code) {
        case kActionPush:
            while (m_pos < m_bodyEnd) stack.push_back(Operand(ComponentPushValue(pool)));
            break;
        case kActionConstantPool:
            pool.clear();
            ReadU16();  // the count is not trusted: strings run to the end of the body
            while (m_pos < m_bodyEnd) pool.push_back(GetString());
            break;
        case kActionSetVariable: {
            if (pending && !AppendRecord(record, out)) return;
            record.m_memberNames.clear();
            record.m_memberValues.clear();
            if (stack.size() >= 2) {
                Operand value = Pop(stack);
                Operand name = Pop(stack);
                record.m_type = ParameterType(*value, record.m_type);
                name->ChangeToVar();
                value->ChangeToVar();
                record.m_name = name->m_text;
                record.m_value = value->m_text;
            }
            pending = true;
            break;
        }
        case kActionGetMember: {
            if (stack.size() < 2) break;
            Operand member = Pop(stack);
            CSWFOperand& object = *stack.back();
            std::string path = member->IsString() ? object.StringToVal() + "." + member->StringToVal()
                                                  : object.StringToVal() + "[" + member->m_text + "]";
            // Repeated member fetches grow one text: charge each new one.
            object.m_text = ChargeText(path.size()) ? std::move(path) : std::string(kTooLargeMarker);
            object.m_valueType = kValComputed;
            object.m_kind = kKindVar | kKindMember;
            break;
        }
        case kActionSetMember: {
            if (stack.size() < 3) break;
            Operand value = Pop(stack);
            Operand name = Pop(stack);
            Operand object = Pop(stack);
            object->ChangeToVar();
            name->ChangeToVar();
            value->ChangeToVar();
            if (object->m_text == record.m_name) {
                record.m_memberNames.push_back(name->m_text);
                record.m_memberValues.push_back(value->m_text);
            }
            break;
        }
        case kActionInitArray:
        case kActionInitObject:
            // The element count becomes the marker of the new array or object.
            if (stack.empty()) break;
            stack.back()->m_text = code == kActionInitArray ? "[]" : "{}";
            stack.back()->m_valueType = kValComputed;
            break;
        default: break;  // other actions leave the stack alone
        }
        m_pos = static_cast<uint32_t>(std::min<uint64_t>(next, m_length));
    }
    if (pending) AppendRecord(record, out);
}

bool CSWFActionDecompiler::AppendRecord(const ComponentInitValue& record, std::vector<ComponentInitValue>& out)
{
    // A store without operands repeats the record before it: every copy is
    // charged, and evaluation stops once the block's budget is spent.
    size_t size = record.m_name.size() + record.m_value.size() + 16;
    for (const std::string& n : record.m_memberNames) size += n.size() + 16;
    for (const std::string& v : record.m_memberValues) size += v.size() + 16;
    if (!ChargeText(size)) return false;
    out.push_back(record);
    return true;
}

CSWFOperand* CSWFActionDecompiler::ComponentPushValue(const std::vector<std::string>& pool)
{
    auto* op = new CSWFOperand();
    uint8_t type = ReadU8();
    op->m_valueType = type;
    switch (type) {
    case 0: op->m_text = GetBackslashString(GetString(), true); break;
    case 1: {
        uint32_t bits = ReadU32();
        std::memcpy(&op->m_value.f, &bits, sizeof bits);
        op->m_text = ShortestFloatText(op->m_value.f);
        break;
    }
    case 2: op->m_text = "null"; break;
    case 3: op->m_text = "undefined"; break;
    case 4: {
        uint8_t r = ReadU8();
        *op = m_registers[r];
        op->m_valueType = kValRegister;
        op->m_value.i = r;
        break;
    }
    case 5:
        op->m_value.b = ReadU8() != 0;
        op->m_text = op->m_value.b ? "true" : "false";
        break;
    case 6: {
        uint64_t high = ReadU32();
        uint64_t low = ReadU32();
        uint64_t bits = (high << 32) | low;
        std::memcpy(&op->m_value.d, &bits, sizeof bits);
        op->m_text = DoubleText(op->m_value.d);
        break;
    }
    case 7:
        op->m_value.i = static_cast<int32_t>(ReadU32());
        op->m_text = std::to_string(op->m_value.i);
        break;
    case 8:
    case 9: {
        size_t index = type == 8 ? ReadU8() : ReadU16();
        // An index outside the pool reads as the string NULL; an unquoted text
        // would lose its first and last letters when the store unquotes it.
        op->m_text = GetBackslashString(index < pool.size() ? pool[index] : std::string("NULL"), true);
        // Two bytes can repeat a long pool entry: the copies are charged to the block.
        if (!ChargeText(op->m_text.size())) op->m_text = GetBackslashString(kTooLargeMarker, true);
        op->m_valueType = kValString;
        break;
    }
    default: break;  // unknown type: only its type byte is taken
    }
    return op;
}
