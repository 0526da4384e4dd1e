// Member classification of a Flex class: generated members dropped, declaration
// creators turned back into variables, XMLList blocks and validator elements,
// and event handlers inlined.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "FLAConvert/FlexLib/VovoruParse.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

// Code of the assignment statements searched for in the static initialiser. Such a statement
// carries its target as operand 0 and its value as operand 1.
constexpr uint16_t kSetProperty = 0x61;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Returns operand i of a statement, or null when the statement is null or has no operand i.
const CSWFOperand* Operand(const CSWFStatement* st, size_t i)
{
    return st != nullptr && i < st->m_operands.size() ? st->m_operands[i] : nullptr;
}

// Returns the text of one operand of one statement in a decoded list. It is null when either index
// is out of range or the operand is null, and the pointer lives only as long as the list's
// statements.
const std::string* OperandText(const std::vector<CSWFStatement*>& list, size_t statement, size_t operand)
{
    if (statement >= list.size())
        return nullptr;
    const CSWFOperand* op = Operand(list[statement], operand);
    return op != nullptr ? &op->m_text : nullptr;
}

// The decimal value at the start of a text as atoi reads it (three characters at most here).
int LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int v = 0;
    // Accumulation stops once v reaches 100000, so a long digit run cannot overflow an int. A text
    // with no digit after the blanks and sign gives 0: "ab1" gives 0 and "150" gives 150.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 100000; ++i)
        v = v * 10 + (text[i] - '0');
    return negative ? -v : v;
}

}  // namespace

// Fills m_listMemberVar and m_listMemberFunc from the class. Instance variables and functions come
// first, in trait order, then class-level variables, whose missing defaults are read from the
// decoded static initialiser. Creator functions met in the instance loop push their variables at
// that point, so those sit between the instance variables and the class variables.
void CVovoruParse::ClassifyVarFun(AS3Class* cls)
{
    if (cls == nullptr || m_pABCSegment == nullptr)
        return;
    const AS3ConstantPool& pool = m_pABCSegment->GetConstantPool();
    // A variable that is not generated, with its type and default value;
    // `decl` ends in the keyword ("var " or "const ") and is put after the access.
    auto variable = [&](const AS3Trait& t, MemberVariable& mv, const char* staticWord) {
        mv.m_szName = TraitName(t);
        CheckMemberVarFlag(mv);
        // CheckMemberVarFlag sets the flag to 0 for generated names; the lambda then reports false
        // so the caller drops the variable.
        if (mv.m_nFlag == 0)
            return false;
        // The access word the block gives for the name comes first ("public " in the tests), then
        // the static word, then the keyword chosen by the trait kind.
        mv.m_szDecl = m_pABCSegment->GetQNameTypeString(t.m_name) + staticWord +
                      (t.Kind() == AS3Trait::Const ? "const " : "var ");
        if (t.m_typeName != 0)
            mv.m_szType = cls->GetMultiNameStringInClass(t.m_typeName);
        // Type and default stay empty when their index is 0. Class variables without a default get
        // one from the initialiser below.
        if (t.m_valueIndex != 0)
            mv.m_szValue = pool.GetValueString(t.m_valueIndex, t.m_valueKind);
        return true;
    };

    for (AS3Trait& t : cls->m_instance.m_traits) {
        if (t.IsVariable()) {
            MemberVariable mv;
            if (variable(t, mv, ""))
                m_listMemberVar.push_back(std::move(mv));
        } else if (t.IsFunction()) {
            MemberFunction mf;
            mf.m_szName = TraitName(t);
            // Points into cls->m_instance.m_traits, so it stays valid only while that vector is
            // not resized.
            mf.m_pTrait = &t;
            CheckMemberFuncFlag(mf);
            // Flag 21 marks status, initialize and the binding-expression function, which are left
            // out of the list.
            if (mf.m_nFlag != 21)
                m_listMemberFunc.push_back(std::move(mf));
        }
    }

    std::unique_ptr<FlexMethodCode> init;
    if (AS3Method* cinit = m_pABCSegment->GetMethod(cls->m_class.m_cinit)) {
        cinit->SetStatic(true);
        // Decoded once for all class variables. init stays null when the method is absent or the
        // budget is spent.
        init = Decode(cls->m_class.m_cinit, std::string());
    }
    for (AS3Trait& t : cls->m_class.m_traits) {
        if (!t.IsVariable())
            continue;
        MemberVariable mv;
        if (!variable(t, mv, t.IsStatic() ? "static " : ""))
            continue;
        // Replaces the flag left by CheckMemberVarFlag: 2 for static traits, and 1 for a class
        // trait not marked static (MAX in the tests).
        mv.m_nFlag = t.IsStatic() ? 2 : 1;
        // Only variables without a constant default are searched. The first setproperty with
        // exactly two operands whose target equals the name wins, so count = 1; count = 2 gives 1.
        if (t.m_valueIndex == 0 && init) {
            for (const CSWFStatement* st : init->statements) {
                if (st != nullptr && st->m_code == kSetProperty && st->m_operands.size() == 2 &&
                    st->m_operands[0] != nullptr && st->m_operands[1] != nullptr &&
                    st->m_operands[0]->m_text == mv.m_szName) {
                    mv.m_szValue = st->m_operands[1]->m_text;
                    break;
                }
            }
        }
        m_listMemberVar.push_back(std::move(mv));
    }
}

// Sets the flag to 0 when the name matches any generated pattern; otherwise the flag keeps its
// value, 1 by default.
void CVovoruParse::CheckMemberVarFlag(MemberVariable& mv)
{
    const std::string& n = mv.m_szName;
    const std::string& c = m_szClassName;
    const std::string p = "_" + c + "_";
    // The digit rule below reads at most three characters after the underscore. "_1504counter"
    // reads 150 and is generated; "_000x" reads 0 and "_12" is too short, so both stay.
    bool generated = false;
    // Backing fields of bindable properties: an underscore and digits.
    if (n.size() > 4 && n[0] == '_' && LeadingNumber(n.substr(1, 3)) != 0)
        generated = true;
    for (const char* part : {"_embed_mxml_", "_documentDescriptor_", "_bindings", "_watchers"})
        generated = generated || Contains(n, part);
    // Catches names whose characters between the first one and the next underscore equal the class
    // name. With class Main, "xMain_a" and "_Main_Label1" match, while "_Mainly_a" and "_Main" do
    // not.
    const size_t underscore = n.size() > 1 ? n.find('_', 1) : std::string::npos;
    if (underscore != std::string::npos && underscore >= 2 && n.compare(1, underscore - 1, c) == 0)
        generated = true;
    if (Contains(n, p) && Contains(n, "Validator"))
        generated = true;
    if (n == p + "StylesInit_done" || n == "_watcherSetupUtil")
        generated = true;
    if (generated)
        mv.m_nFlag = 0;
}

// The first matching test decides, so order matters. A name holding both "Array" and "XMLList" is
// read as a variable creator, and the getter and setter flags apply only when no name pattern
// matched. A function matching nothing keeps 20.
void CVovoruParse::CheckMemberFuncFlag(MemberFunction& mf)
{
    const std::string& n = mf.m_szName;
    const std::string& c = m_szClassName;
    const std::string p = "_" + c + "_";
    if (n == "status" || n == "initialize" || n == p + "bindingExprs") {
        mf.m_nFlag = 21;
    } else if (n == p + "StylesInit") {
        mf.m_nFlag = 23;
    } else if (n == c) {
        mf.m_nFlag = 22;
    } else if (n == p + "bindingsSetup") {
        mf.m_nFlag = 24;
    } else if ((Contains(n, "String") || Contains(n, "Array")) && !Contains(n, "Validator")) {
        ParseMemberVarInFuntion(m_pCurClass, mf);
        mf.m_nFlag = 25;
    } else if (Contains(n, "XMLList")) {
        mf.m_nFlag = 25;
        ParseXMLList(m_pCurClass, mf);
    } else if (Contains(n, p) && Contains(n, "Validator")) {
        mf.m_nFlag = 30;
        ParseValidators(m_pCurClass, mf, m_pFlexRoot);
    } else if (mf.m_pTrait != nullptr && mf.m_pTrait->Kind() == AS3Trait::Getter) {
        mf.m_nFlag = 27;
    } else if (mf.m_pTrait != nullptr && mf.m_pTrait->Kind() == AS3Trait::Setter) {
        mf.m_nFlag = 28;
    }
}

// Reads a creator of the shape _loc_1 = value; target = _loc_1; and so on. The value is operand 1
// of the first statement and the name is operand 0 of the second, which must also have a value
// operand. Fewer than three statements, or an empty value or name, adds nothing.
void CVovoruParse::ParseMemberVarInFuntion(AS3Class*, MemberFunction& mf)
{
    if (mf.m_pTrait == nullptr)
        return;
    std::unique_ptr<FlexMethodCode> code = Decode(mf.m_pTrait->m_methodIndex, mf.m_szName);
    if (!code || code->statements.size() < 3)
        return;
    const std::string* value = OperandText(code->statements, 0, 1);
    const std::string* name = nullptr;
    if (value != nullptr && Operand(code->statements[1], 1) != nullptr)
        name = OperandText(code->statements, 1, 0);
    if (value == nullptr || name == nullptr || value->empty() || name->empty())
        return;
    MemberVariable mv;
    mv.m_szName = *name;
    // Array wins when the function name holds both words; a name with neither gives an empty type.
    mv.m_szType = Contains(mf.m_szName, "Array") ? "Array" : Contains(mf.m_szName, "String") ? "String" : "";
    mv.m_szDecl = "public var ";
    mv.m_szValue = *value;
    mv.m_nFlag = 1;
    m_listMemberVar.push_back(std::move(mv));
}

// Looks for the XMLList text in operand 1 of the first statement, else in operand 1 of the second.
// The id is operand 0 of the statement after the one chosen, and no id means no entry.
void CVovoruParse::ParseXMLList(AS3Class*, MemberFunction& mf)
{
    if (mf.m_pTrait == nullptr)
        return;
    std::unique_ptr<FlexMethodCode> code = Decode(mf.m_pTrait->m_methodIndex, mf.m_szName);
    if (!code)
        return;
    size_t chosen = 0;
    const std::string* text = OperandText(code->statements, 0, 1);
    if (text == nullptr || !Contains(*text, "XMLList")) {
        chosen = 1;
        text = OperandText(code->statements, 1, 1);
        if (text == nullptr || !Contains(*text, "XMLList"))
            return;
    }
    // new XMLList("...") : the XML lies after the parenthesis and quote and
    // before the closing pair; a text too short for both holds none.
    const size_t p = text->find("XMLList");
    // Nine characters cover the word plus the opening parenthesis and quote; two cover the closing
    // quote and parenthesis. For new XMLList("<a/>"), p is 4, the XML starts at 13 and takes
    // 19-2-13 = 4 characters, giving <a/>.
    if (p + 9 + 2 > text->size())
        return;
    const std::string xml = text->substr(p + 9, text->size() - 2 - (p + 9));
    const std::string* id = OperandText(code->statements, chosen + 1, 0);
    if (id == nullptr)
        return;
    m_listXMLList.emplace_back(*id, xml);
}

// Builds one validator element under parent from a creator with at least six statements. The first
// two statements are passed over, and the stores that follow become properties.
void CVovoruParse::ParseValidators(AS3Class*, MemberFunction& mf, CFlexIObject* parent)
{
    if (mf.m_pTrait == nullptr || parent == nullptr)
        return;
    std::unique_ptr<FlexMethodCode> code = Decode(mf.m_pTrait->m_methodIndex, mf.m_szName);
    if (!code || code->statements.size() < 6)
        return;
    const std::string& n = mf.m_szName;
    const size_t word = n.rfind("Validator");
    // The type runs up to and including "Validator" and starts after the last underscore before
    // it. "_Main_NumberValidator1_i" gives NumberValidator, and the id drops the last two
    // characters, giving "_Main_NumberValidator1".
    std::string type = word == std::string::npos ? n : n.substr(0, word + 9);
    const size_t underscore = type.rfind('_');
    if (underscore != std::string::npos)
        type.erase(0, underscore + 1);
    auto* element = new CFlexIObject();
    element->m_szName = type;
    element->m_szPrefix = "mx";
    // The element joins the parent's children before any property is read, so it stays in the tree
    // even when no property follows.
    parent->m_listChildren.push_back(element);
    element->AddProperty("id", n.size() >= 2 ? n.substr(0, n.size() - 2) : std::string());
    // Properties are read until the first statement whose text lacks "_loc_1." or that has fewer
    // than two operands. The name is the target text after its first dot, so "_loc_1.p0" gives p0.
    for (size_t i = 2; i < code->statements.size(); ++i) {
        const CSWFStatement* st = code->statements[i];
        if (st == nullptr || !Contains(st->m_text, "_loc_1.") || st->m_operands.size() < 2)
            break;
        const CSWFOperand* target = st->m_operands[0];
        const CSWFOperand* value = st->m_operands[1];
        if (target == nullptr || value == nullptr)
            break;
        const size_t dot = target->m_text.find('.');
        const std::string name = dot == std::string::npos ? std::string() : target->m_text.substr(dot + 1);
        element->AddProperty(name, StrRemoveQuotation(value->m_text));
    }
}

// Joins every statement text of the decoded method, quotes removed, with a semicolon after each;
// only a bare "return" is skipped. The braces always appear, so a null trait or a failed decode
// gives {}. Remaining double quotes become single ones, as in click="{trace('a');this.x = 'b';}"
// in the tests.
std::string CVovoruParse::InlineHandler(const AS3Trait* trait, const std::string& name)
{
    std::unique_ptr<FlexMethodCode> code = trait != nullptr ? Decode(trait->m_methodIndex, name) : nullptr;
    std::string body;
    if (code) {
        for (const CSWFStatement* st : code->statements) {
            if (st == nullptr)
                continue;
            const std::string text = StrRemoveQuotation(st->m_text);
            if (text != "return")
                body += text + ";";
        }
    }
    std::string out = "{" + body + "}";
    std::replace(out.begin(), out.end(), '"', '\'');
    return out;
}

// Inlines the first member named handler whose trait is a function, and returns "" when there is
// none. Flag 33 then goes to the first entry of that name, whichever trait it holds.
std::string CVovoruParse::GetEventsFunc(const std::string& handler)
{
    auto it = std::find_if(m_listMemberFunc.begin(), m_listMemberFunc.end(), [&](const MemberFunction& mf) {
        return mf.m_szName == handler && mf.m_pTrait != nullptr && mf.m_pTrait->IsFunction();
    });
    if (it == m_listMemberFunc.end())
        return {};
    const std::string out = InlineHandler(it->m_pTrait, it->m_szName);
    auto first = std::find_if(m_listMemberFunc.begin(), m_listMemberFunc.end(),
                              [&](const MemberFunction& mf) { return mf.m_szName == handler; });
    first->m_nFlag = 33;
    return out;
}

// Inlines the first entry of that name in the given list without checking its trait kind; a null
// trait gives {}. The entry is flagged 32. A name not in the list gives "" and changes nothing.
std::string CVovoruParse::GetEventsFunction(std::list<MemberFunction>& list, const std::string& handler)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const MemberFunction& mf) { return mf.m_szName == handler; });
    if (it == list.end())
        return {};
    const std::string out = InlineHandler(it->m_pTrait, handler);
    it->m_nFlag = 32;
    return out;
}
