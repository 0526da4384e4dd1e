// Expression and operator actions.
#include <algorithm>

#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/OperandBuild.h"

void CSWFActionDecompiler::DoExp2Parse(uint8_t op)
{
    // The right operand was pushed last, so it pops first. Pops on an empty stack still give
    // operands, which the tests show printing as null.
    CSWFOperand* right = PopTopOp();
    CSWFOperand* left = PopTopOp();
    PushOp(BuildBinaryExp(op, left, right, false, true));
}

void CSWFActionDecompiler::DoExp1Parse(uint8_t op, bool prefix) { PushOp(BuildUnaryExp(op, PopTopOp(), prefix)); }

// Each pop yields the last argument first, so unless inOrder is set the list is reversed back to
// source order. For example, substring pushes s, 2, 3; the pops give 3, 2, s, and the reversal
// restores s, 2, 3. String operands get colour style 2.
void CSWFActionDecompiler::DoExpFunParse(const std::string& name, int argc, bool inOrder)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        CSWFOperand* a = PopTopOp();
        args.push_back(a->m_valueType == kValString ? Colour(a->m_text, 2) : a->m_text);
        delete a;
    }
    if (!inOrder) std::reverse(args.begin(), args.end());
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += args[i];
    }
    text += ")";
    auto* node = new CSWFOperand();
    node->m_text = std::move(text);
    node->m_kind = kKindFun;
    PushOp(node);
}

void CSWFActionDecompiler::ParseActionCast()
{
    // The constructor lies below the object on the stack, so the object pops first; the result
    // prints as (Foo)(o).
    CSWFOperand* object = PopTopOp();
    CSWFOperand* ctor = PopTopOp();
    auto* node = new CSWFOperand();
    node->m_text = "(" + ctor->m_text + ")(" + object->m_text + ")";
    node->m_valueType = kValComputed;
    node->m_kind = kKindVar;
    delete object;
    delete ctor;
    PushOp(node);
}

void CSWFActionDecompiler::ParseActionDelete2()
{
    CSWFOperand* name = PopTopOp();
    auto* node = new CSWFOperand();
    node->m_text = Colour("delete", 0) + " " + name->StringToVal();
    node->m_kind = kKindFun;
    delete name;
    PushOp(node);
}

static void AddUnique(std::vector<std::string>& list, const std::string& name)
{
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

void CSWFActionDecompiler::ParseActionDelete()
{
    std::string text = Colour("delete", 0) + " ";
    CSWFOperand* name = PopTopOp();
    CSWFOperand* object = PopTopOp();
    // When IsString accepts the name, it prints as object.member; otherwise it prints as
    // object[name]. The tests show a name containing a space taking the bracket form.
    if (name->IsString()) {
        std::string member = name->StringToVal();
        // Inside a class, deleting this.x or ClassName.x records x once in the instance or static
        // member list.
        if (m_inClass) {
            if (object->m_text == "this") AddUnique(m_instanceMembers, member);
            if (object->m_text == m_className) AddUnique(m_staticMembers, member);
        }
        text += object->m_text + "." + member;
    } else {
        text += object->m_text + "[" + name->m_text + "]";
    }
    delete name;
    delete object;
    auto* node = new CSWFOperand();
    node->m_text = std::move(text);
    node->m_kind = kKindFun;
    PushOp(node);
}

void CSWFActionDecompiler::ParseActionEnumerate()
{
    // Leaves the top operand on the stack, turned into an object-kind variable and passed through
    // Limit.
    CSWFOperand* top = GetTopOp();
    top->ChangeToVar();
    top->m_kind = kKindObj;
    Limit(top);
}

// Looks ahead for the compiled || form (Dup, If, Pop) and the && form (Dup, Not, If, Pop). On a
// match it records the operator and the If's target, taken as the byte after the If plus its
// offset read as an unsigned 16 bits. It then skips the 6 or 7 absorbed bytes and counts the 2 or
// 3 absorbed actions. Without a match, it pushes a copy of the top operand.
void CSWFActionDecompiler::ParseActionDup()
{
    // m_pos is the offset of the next action.
    auto u16At = [this](int64_t at) { return static_cast<uint32_t>(ByteAt(at) | (ByteAt(at + 1) << 8)); };
    // The InBlock check guarantees that the Pop byte five ahead exists before any of the pattern
    // bytes are compared.
    if (InBlock(static_cast<int64_t>(m_pos) + 5) && ByteAt(m_pos) == kActionIf && ByteAt(m_pos + 5) == kActionPop) {
        m_logicOps.push_back(kOpOr);
        m_logicEnds.push_back(m_pos + 5 + u16At(m_pos + 3));
        m_skipBytes = 6;
        m_actionCount += 2;
        return;
    }
    if (InBlock(static_cast<int64_t>(m_pos) + 6) && ByteAt(m_pos) == kActionNot && ByteAt(m_pos + 1) == kActionIf &&
        ByteAt(m_pos + 6) == kActionPop) {
        m_logicOps.push_back(kOpAnd);
        m_logicEnds.push_back(m_pos + 6 + u16At(m_pos + 4));
        m_skipBytes = 7;
        m_actionCount += 3;
        return;
    }
    PushOp(CloneCharged(GetTopOp()));
}
