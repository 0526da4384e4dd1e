// ActionScript 2 classes: the compiler's idioms (existence tests under
// _global, constructor and prototype registers, methods stored into the
// prototype or the constructor, __get__/__set__ properties) are recognised
// while the member actions decode, and rebuilt into a class declaration
// after the structuring passes.
#include <algorithm>
#include <set>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// Real classes have far fewer members; the cap keeps the unique-name lists
// cheap however many names a damaged block throws at them.
constexpr size_t kMaxClassNames = 4096;

void AddName(std::vector<std::string>& list, const std::string& name)
{
    if (list.size() >= kMaxClassNames) return;
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

bool Holds(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

using NameSet = std::set<std::string>;

NameSet Names(const std::vector<std::string>& list) { return NameSet(list.begin(), list.end()); }

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "(a, b)" of a function head text; "()" when the head has no parameter list.
std::string ParamList(const std::string& head)
{
    size_t open = head.find('(');
    size_t close = head.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return "()";
    return head.substr(open, close - open + 1);
}

}  // namespace

bool CSWFActionDecompiler::IsRegisterOperand(const CSWFOperand* op, int32_t reg) const
{
    return op->m_valueType == kValRegister && op->m_value.i == reg;
}

bool CSWFActionDecompiler::OnlyBasesFollow() const
{
    // An interface is its constructor alone, then Pop and End; one that extends
    // others names them to Implements in between (their pushes and lookups).
    int64_t at = m_pos;
    for (int n = 0; n < 1024 && InBlock(at); ++n) {
        const uint8_t code = ByteAt(at);
        if (code == kActionPop) return InBlock(at + 1) && ByteAt(at + 1) == kActionEnd;
        if (code != kActionPush && code != kActionGetVariable && code != kActionGetMember && code != kActionImplements)
            return false;
        at += code >= kActionHasLength && InBlock(at + 2) ? 3 + (ByteAt(at + 1) | (ByteAt(at + 2) << 8)) : 1;
    }
    return false;
}

bool CSWFActionDecompiler::ClassIfFollows(uint32_t& testOffset) const
{
    // The existence test is followed by If, or by Not, Not and If.
    if (ByteAt(m_pos) == kActionIf && InBlock(m_pos)) {
        testOffset = m_pos;
        return true;
    }
    if (InBlock(static_cast<int64_t>(m_pos) + 2) && ByteAt(m_pos) == kActionNot && ByteAt(m_pos + 1) == kActionNot &&
        ByteAt(m_pos + 2) == kActionIf) {
        testOffset = m_pos + 2;
        return true;
    }
    return false;
}

void CSWFActionDecompiler::StartClass(const std::string& name, uint32_t testOffset)
{
    m_inClass = true;
    if (!m_className.empty()) m_className += ".";
    m_className += name;
    m_extends.clear();
    m_implements.clear();
    m_hasExtends = false;
    m_hasImplements = false;
    m_instanceMembers.clear();
    m_classRegister = 1;
    m_protoRegister = 2;
    m_classTestOffset = testOffset;
}

void CSWFActionDecompiler::NoteClassCandidate()
{
    // Some compilers test the class as a plain variable (Name, not
    // _global.Name). That alone is too weak to call it a class: it is only
    // remembered, and confirmed when the constructor is stored into _global.
    if (m_inClass || m_actionCount != 2 || OperandsAboveBase() == 0) return;
    const CSWFOperand* top = m_opStack.back();
    uint32_t testOffset = 0;
    if (!top->IsString() || !ClassIfFollows(testOffset)) return;
    m_classCandidate = top->StringToVal();
    m_classCandidateOffset = testOffset;
}

bool CSWFActionDecompiler::ClassGetMember(CSWFOperand* name, CSWFOperand* object)
{
    std::string objectText = object->IsExp() ? "(" + object->m_text + ")" : object->m_text;
    if (m_actionCount == 4 || m_inClass) {
        std::string expected = m_inClass ? "_global." + m_className : "_global";
        uint32_t testOffset = 0;
        if (objectText == expected && ClassIfFollows(testOffset)) StartClass(name->StringToVal(), testOffset);
    }
    if (!m_inClass) return false;

    std::string member = name->StringToVal();
    if (m_classFuncDepth == 0 && member == "prototype" && InBlock(static_cast<int64_t>(m_pos) + 3) &&
        ByteAt(m_pos) == kActionStoreRegister && ByteAt(m_pos + 1) == 0x01 && ByteAt(m_pos + 2) == 0x00)
        m_protoRegister = ByteAt(m_pos + 3);

    bool isClass = IsRegisterOperand(object, m_classRegister);
    if (isClass || IsRegisterOperand(object, m_protoRegister)) {
        // Members reached through the constructor or the prototype register are
        // named bare, as inside the class body.
        if (!name->IsString()) {
            object->m_text = "this[" + name->m_text + "]";
        } else {
            if (member != "prototype") AddName(isClass ? m_staticMembers : m_instanceMembers, member);
            object->m_text = Holds(m_localNames, member) ? "this." + member : member;
        }
        object->DeleteChildren();
        object->m_operator = kOpNone;
        object->m_kind = kKindVar;
        object->m_valueType = kValComputed;
        object->m_depth = 1;
        delete name;
        Limit(object);
        return true;
    }
    if (name->IsString() && member != "prototype") {
        if (objectText == "this") AddName(m_instanceMembers, member);
        if (objectText == m_className) AddName(m_staticMembers, member);
    }
    return false;
}

CSWFOperand* CSWFActionDecompiler::MemberTarget(CSWFOperand* object, CSWFOperand* name, bool dotted)
{
    std::string objectText = object->StringToVal();
    if (object->IsExp()) objectText = "(" + objectText + ")";
    auto* target = new CSWFOperand();
    target->m_text = dotted ? objectText + "." + name->StringToVal() : objectText + "[" + name->m_text + "]";
    target->m_child1 = object;
    target->m_child2 = name;
    target->m_valueType = kValComputed;
    target->m_kind = kKindVar | kKindMember;
    target->UpdateDepth();
    return target;
}

bool CSWFActionDecompiler::ClassSetMember()
{
    if (!m_inClass) {
        // A remembered plain-variable test becomes a class when its constructor
        // is stored: _global.Name = function ... outside any function body.
        if (m_classCandidate.empty() || !m_funcEndStack.empty() || OperandsAboveBase() < 3) return false;
        const CSWFOperand* value = m_opStack[m_opStack.size() - 1];
        const CSWFOperand* name = m_opStack[m_opStack.size() - 2];
        const CSWFOperand* object = m_opStack[m_opStack.size() - 3];
        if (value->m_kind != kKindDefFun || object->m_text != "_global" ||
            name->StringToVal() != m_classCandidate)
            return false;
        m_className.clear();
        StartClass(m_classCandidate, m_classCandidateOffset);
    }

    CSWFOperand* value = PopTopOp();
    CSWFOperand* name = PopTopOp();
    CSWFOperand* object = PopTopOp();
    std::string member = name->StringToVal();
    std::string objectPlain = object->StringToVal();
    auto discard = [&]() {
        delete value;
        delete name;
        delete object;
    };

    // Inheritance: Name.prototype = new Base(); at class level. The test is made
    // on the uncoloured text so that HTML mode finds the same class.
    std::string valuePlain = Plain(value->m_text);
    if (member == "prototype" && objectPlain.find(m_className) != std::string::npos &&
        StartsWith(valuePlain, "new") && m_funcEndStack.empty()) {
        size_t paren = valuePlain.find('(');
        std::string base = paren != std::string::npos && paren > 4 ? valuePlain.substr(4, paren - 4)
                           : valuePlain.size() > 4                  ? valuePlain.substr(4)
                                                                    : std::string();
        m_hasExtends = true;
        m_extends.push_back(base);
        if (!m_statements.empty() && m_statements.back()->m_code == kActionStoreRegister) {
            m_protoRegister = ByteAt(static_cast<int64_t>(m_pos) - 2);
            m_statements.back()->m_text = "// " + m_statements.back()->m_text;
            m_statements.back()->m_type = kStHidden;
        }
        discard();
        return true;
    }

    // Constructor: _global.Name = function ..., pkg.Name = function ..., or
    // _global.pkg.Name = function ..., the form the compiler uses for packages.
    bool isFunction = value->m_kind == kKindDefFun;
    std::string path = object->m_text + "." + member;
    if (isFunction && ((object->m_text == "_global" && member == m_className) || path == m_className ||
                       path == "_global." + m_className)) {
        if (OnlyBasesFollow()) {
            m_isInterface = true;  // an empty constructor is the whole declaration
        } else {
            if (CSWFStatement* head = value->m_funcStatement) {
                head->m_text = Colour("function", 0) + " " + member + ParamList(head->m_text);
                head->m_type = kStFunction;
            }
            int64_t store = static_cast<int64_t>(m_pos) - 5;
            if (InBlock(store) && ByteAt(store) == kActionStoreRegister && ByteAt(store + 1) == 0x01 && ByteAt(store + 2) == 0x00)
                m_classRegister = ByteAt(static_cast<int64_t>(m_pos) - 2);
        }
        discard();
        return true;
    }

    bool viaClass = IsRegisterOperand(object, m_classRegister);
    bool viaProto = IsRegisterOperand(object, m_protoRegister);
    if (name->m_valueType != kValRegister && (viaClass || viaProto || object->m_text == m_className)) {
        bool isStatic = viaClass || object->m_text == m_className;
        if (value->m_kind == kKindDefFun) {
            // Method; __get__x and __set__x are the accessors of property x.
            std::string property;
            for (const char* prefix : {"__get__", "__set__"}) {
                if (!StartsWith(member, prefix)) continue;
                property = member.substr(7);
                member = std::string(prefix[2] == 'g' ? "get " : "set ") + property;
                AddName(m_properties, property);
            }
            if (CSWFStatement* head = value->m_funcStatement) {
                head->m_text = (isStatic ? "static " : "") + Colour("function", 0) + " " + member +
                               ParamList(head->m_text);
                head->m_type = kStFunction;
            }
            AddName(m_methods, member);
            if (!property.empty())
                m_instanceMembers.erase(std::remove(m_instanceMembers.begin(), m_instanceMembers.end(), property),
                                        m_instanceMembers.end());
            discard();
            return true;
        }
        if (!name->IsExp() && !name->IsMember() && member != "prototype") {
            bool classLevel = m_classFuncDepth == 0;
            AddName(isStatic ? (classLevel ? m_staticVars : m_staticMembers)
                             : (classLevel ? m_instanceVars : m_instanceMembers),
                    member);
        }
        // A parameter of the same name hides the member: keep the object then.
        bool hidden = false;
        for (const CSWFOperand& reg : m_registers) {
            if (reg.IsParam() && reg.m_text == member) {
                hidden = true;
                break;
            }
        }
        if (hidden) {
            PushOp(MemberTarget(object, name, name->IsString()));
        } else {
            delete object;
            PushOp(name);
        }
        PushOp(value);
        ParseActionSetVariable();
        return true;
    }

    if (member != "prototype") {
        if (objectPlain == "this") AddName(m_instanceMembers, member);
        if (objectPlain == m_className) AddName(m_staticMembers, member);
    }
    // A member named default is written in brackets.
    PushOp(MemberTarget(object, name, name->IsString() && member != "default"));
    PushOp(value);
    ParseActionSetVariable();
    return true;
}

void CSWFActionDecompiler::ProcAS20()
{
    if (!m_inClass || m_statements.empty()) return;

    StatementIt start = m_statements.begin();
    while (start != m_statements.end() && (*start)->m_offset < m_classTestOffset) {
        (*start)->m_type = kStHidden;  // package tests and package creation
        ++start;
    }
    if (start == m_statements.end()) return;

    CSWFStatement* header = *start;
    std::string text = Colour(m_isInterface ? "interface" : "class", 0) + " " + m_className;
    auto appendNames = [&](const char* keyword, const std::vector<std::string>& names) {
        text += " " + Colour(keyword, 0) + " ";
        for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    };
    if (m_hasExtends) appendNames("extends", m_extends);
    // The bases an interface names to Implements are the interfaces it extends.
    if (m_hasImplements) appendNames(m_isInterface ? "extends" : "implements", m_implements);
    header->m_text = text;
    header->m_type = kStClass;

    const NameSet staticVars = Names(m_staticVars), instanceVars = Names(m_instanceVars);
    const NameSet methods = Names(m_methods), properties = Names(m_properties);

    // Assignments at class level become data members.
    int depth = 0;
    for (StatementIt it = start; it != m_statements.end(); ++it) {
        CSWFStatement* s = *it;
        if (s->m_type == kStFunction || s->m_type == kStFunctionLit) ++depth;
        if (s->m_type == kStFunctionEnd) --depth;
        if (depth != 0 || s->m_code != kActionSetVariable || s->m_operands.empty() || !s->m_operands[0]) continue;
        const std::string& name = s->m_operands[0]->m_text;
        if (staticVars.count(name)) s->m_text = Colour("static", 0) + " " + Colour("var", 0) + " " + s->m_text;
        if (instanceVars.count(name)) s->m_text = Colour("var", 0) + " " + s->m_text;
    }

    // Members only used inside methods are declared after the header.
    auto undeclared = [&](const std::vector<std::string>& used, const NameSet& assigned) {
        std::string names;
        for (const std::string& n : used) {
            if (assigned.count(n) || methods.count(n) || properties.count(n)) continue;
            names += (names.empty() ? "" : ", ") + n;
        }
        return names;
    };
    StatementIt insertAt = std::next(start);
    std::string instanceNames = undeclared(m_instanceMembers, instanceVars);
    if (!instanceNames.empty())
        m_statements.insert(insertAt, new CSWFStatement(kStPlain, kActionVar, 0, Colour("var", 0) + " " + instanceNames + ";", 0));
    std::string staticNames = undeclared(m_staticMembers, staticVars);
    if (!staticNames.empty())
        m_statements.insert(insertAt, new CSWFStatement(kStPlain, kActionVar, 0,
                                                        Colour("static", 0) + " " + Colour("var", 0) + " " +
                                                            staticNames + ";",
                                                        0));

    if (m_statements.size() < 3) return;
    auto last = m_statements.end();
    CSWFStatement* second = *std::prev(last, 2);
    CSWFStatement* third = *std::prev(last, 3);
    auto closingCall = [](const CSWFStatement* s) {
        std::string plain = Plain(s->m_text);
        return plain == "null;" || StartsWith(plain, "ASSetPropFlags");
    };
    auto closeClass = [&](CSWFStatement* s) {
        s->m_text = Colour("// End of Class", 1);
        s->m_type = kStClassEnd;
    };
    if (closingCall(second)) second->m_type = kStHidden;
    if (third->m_type == kStIfEnd) {
        closeClass(third);
    } else if (second->m_type == kStIfEnd) {
        // Compilers whose class test jumps straight to the end of the block put
        // the closing call inside the test's block: it ends one statement later.
        closeClass(second);
        if (closingCall(third)) third->m_type = kStHidden;
    }
}
