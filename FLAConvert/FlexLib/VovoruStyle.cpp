// Bindings back into attributes of their target elements, and the StylesInit
// function back into style sheet rules.
#include <string_view>
#include <vector>

#include "FLAConvert/FlexLib/VovoruParse.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

constexpr uint16_t kSetSlot = 0x6D;
// ParseStyle looks for this text in a statement and cuts the quoted selector from the text that
// follows it.
constexpr std::string_view kStyleDeclaration = "StyleManager.getStyleDeclaration(\"";

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string Unquote(const std::string& s) { return CFlexParseStrategy::StrRemoveQuotation(s); }

}  // namespace

CVovoruParse::MemberFunction* CVovoruParse::FunctionWithFlag(int flag)
{
    // Returns the first function carrying the flag, or null when none does.
    for (MemberFunction& mf : m_listMemberFunc)
        if (mf.m_nFlag == flag)
            return &mf;
    return nullptr;
}

void CVovoruParse::ParseBindingSetup()
{
    // Only the first function with flag 24 is read as the binding setup.
    MemberFunction* setup = FunctionWithFlag(24);
    if (setup == nullptr || setup->m_pTrait == nullptr)
        return;
    std::unique_ptr<FlexMethodCode> code = Decode(setup->m_pTrait->m_methodIndex, setup->m_szName);
    if (!code)
        return;
    for (const CSWFStatement* st : code->statements) {
        // Only plain slot-setting statements whose text contains "new Binding" make records. The
        // first operand with that text is taken as the binding.
        if (st == nullptr || st->m_type != kStPlain || st->m_code != kSetSlot || !Contains(st->m_text, "new Binding"))
            continue;
        const CSWFOperand* binding = nullptr;
        for (const CSWFOperand* op : st->m_operands)
            if (binding == nullptr && op != nullptr && Contains(op->m_text, "new Binding"))
                binding = op;
        if (binding == nullptr)
            continue;
        // A record is added before its arguments are checked. A binding with too few arguments
        // still leaves a record with an empty ID, which AddBindingStylesByID then skips.
        auto* record = new FlexElementStyle();
        m_listElementStyle.push_back(record);
        // new Binding(host, source function, destination function, "id.property")
        const std::vector<CSWFOperand*>& args = binding->m_args;
        if (args.size() > 3 && args[3] != nullptr) {
            const std::string destination = Unquote(args[3]->m_text);
            // The destination is split at the first dot. "title.text" gives ID "title" and
            // property "text", and "a.b.c" gives "a" and "b.c". With no dot, both stay empty.
            const size_t dot = destination.find('.');
            if (dot != std::string::npos) {
                record->m_szID = destination.substr(0, dot);
                record->m_szProperty = destination.substr(dot + 1);
            }
        }
        uint32_t method = 0;
        // The second argument marks the source function. When its method index can be read, that
        // function is decoded into the record just pushed, which is m_listElementStyle.back().
        if (args.size() > 1 && args[1] != nullptr && MethodFromMarker(args[1]->m_text, method))
            ParseBind2ndFunction(method, FactoryName(method), m_listElementStyle.back());
    }
    // Elements are updated only after every binding has been read, in statement order.
    for (FlexElementStyle* record : m_listElementStyle)
        AddBindingStylesByID(m_pFlexRoot, record);
}

void CVovoruParse::ParseBind2ndFunction(uint32_t method, const std::string& name, FlexElementStyle*& record)
{
    std::unique_ptr<FlexMethodCode> code = Decode(method, name);
    if (!code || code->statements.empty() || record == nullptr)
        return;
    const CSWFStatement* first = code->statements.front();
    if (first == nullptr)
        return;
    // A one-statement function with one operand takes that operand as the value. A longer function
    // whose first statement has two operands takes the second one. Any other shape leaves the
    // value empty.
    if (code->statements.size() == 1 && first->m_operands.size() == 1 && first->m_operands[0] != nullptr)
        record->m_szValue = Unquote(first->m_operands[0]->m_text);
    else if (code->statements.size() >= 2 && first->m_operands.size() == 2 && first->m_operands[1] != nullptr)
        record->m_szValue = Unquote(first->m_operands[1]->m_text);
}

CFlexIObject* CVovoruParse::AddBindingStylesByID(CFlexIObject* element, FlexElementStyle* record)
{
    // A destination without "id." names no element.
    if (element == nullptr || record == nullptr || record->m_szID.empty())
        return nullptr;
    // The target is the element FindItemByProperty finds for the ID. Without one, nothing is
    // added.
    CFlexIObject* target = CFlexIObject::FindItemByProperty(element, record->m_szID, false);
    if (target == nullptr)
        return nullptr;
    std::string value = record->m_szValue;
    // Dotted values and any value of a source property are wrapped as binding expressions. For
    // example, "model.name" becomes "{model.name}", while "5" for width stays "5".
    if (Contains(value, ".") || record->m_szProperty == "source")
        value = "{" + value + "}";
    target->AddProperty(record->m_szProperty, value);
    return target;
}

void CVovoruParse::ParseStyle()
{
    MemberFunction* init = FunctionWithFlag(23);
    // The segment is required because the factory search below asks it for method indexes.
    if (init == nullptr || init->m_pTrait == nullptr || m_pABCSegment == nullptr)
        return;
    std::unique_ptr<FlexMethodCode> code = Decode(init->m_pTrait->m_methodIndex, init->m_szName);
    if (!code)
        return;
    const std::vector<CSWFStatement*>& list = code->statements;
    for (size_t i = 0; i < list.size(); ++i) {
        const CSWFStatement* st = list[i];
        if (st == nullptr || st->m_code != kSetSlot)
            continue;
        const size_t p = st->m_text.find(kStyleDeclaration);
        // The selector lies between the quote and the closing quote and parenthesis.
        if (p == std::string::npos || p + kStyleDeclaration.size() + 2 > st->m_text.size())
            continue;
        FlexStyleFunction rule;
        const size_t from = p + kStyleDeclaration.size();
        rule.m_szSelector = st->m_text.substr(from, st->m_text.size() - 2 - from);

        // The factory: this or the first later statement that holds a function.
        int index = -1;
        // The search advances the outer index, so statements scanned here are not read again as
        // selectors. The loop's ++i then steps past the factory statement.
        for (; i < list.size(); ++i) {
            index = list[i] != nullptr ? m_pABCSegment->GetMethodIndex(list[i]->m_text, 0) : -1;
            if (index >= 0)
                break;
        }
        // When no later statement holds a method, i is clamped so list[i] stays in range. index is
        // then -1 and the rule is dropped.
        if (i == list.size())
            i = list.size() - 1;
        uint32_t method = 0;
        if (index < 0 || list[i] == nullptr || !MethodFromMarker(list[i]->m_text, method))
            continue;
        if (std::unique_ptr<FlexMethodCode> factory = Decode(method, FactoryName(method))) {
            for (const CSWFStatement* s : factory->statements) {
                if (s == nullptr)
                    continue;
                // Reading stops at the first statement that contains "return". Before that, each
                // statement with two operands becomes one property.
                if (Contains(s->m_text, "return"))
                    break;
                if (s->m_operands.size() != 2 || s->m_operands[0] == nullptr || s->m_operands[1] == nullptr)
                    continue;
                std::string name = Unquote(s->m_operands[0]->m_text);
                if (Contains(name, "this."))
                    name.erase(0, 5);
                std::string value = Unquote(s->m_operands[1]->m_text);
                // A null value is stored as ClassReference(null), which GetFlexStyle prints
                // unchanged.
                if (value == "null")
                    value = "ClassReference(null)";
                rule.AddProperty(name, RemoveOnePairSquareBrackets(value));
            }
        }
        m_listStyleFunction.push_back(std::move(rule));
    }
}

std::string CVovoruParse::GetFlexStyle()
{
    if (m_listStyleFunction.empty())
        return {};
    // Selectors and braces get two indent steps and properties get three, with CRLF after each
    // line.
    const std::string indent = m_szScriptStep + m_szScriptStep;
    const std::string inner = indent + m_szScriptStep;
    std::string out;
    for (const FlexStyleFunction& rule : m_listStyleFunction) {
        out += "\r\n" + indent + rule.m_szSelector + "\r\n" + indent + "{" + "\r\n";
        auto value = rule.m_listValues.begin();
        for (const std::string& name : rule.m_listNames) {
            // Names and values are paired by position. A name with no value left prints an empty
            // value.
            std::string v = value != rule.m_listValues.end() ? *value++ : std::string();
            // A value is replaced with ClassReference of the asset class only when a resource's
            // reference name equals it exactly. Other values stay as they are.
            if (v != "ClassReference(null)" && Contains(v, "_embed")) {
                for (const EmbededResource& res : m_listEmbedRes) {
                    if (res.m_szRefName == v) {
                        v = "ClassReference(\"" + res.m_szResClassName + "\")";
                        break;
                    }
                }
            }
            out += inner + name + " : " + v + ";" + "\r\n";
        }
        // Each rule ends with a single indent step after its closing brace line.
        out += indent + "}" + "\r\n" + m_szScriptStep;
    }
    return out;
}
