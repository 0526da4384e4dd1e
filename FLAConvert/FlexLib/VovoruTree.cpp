// Component tree of a Flex class from the descriptor code of its constructor.
#include <string_view>

#include "FLAConvert/FlexLib/VovoruParse.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

// Descriptors nest this deep at most; deeper code is left unread.
constexpr int kMaxDepth = 64;

constexpr uint16_t kReturnValue = 0x48;
constexpr uint16_t kCallPropVoid = 0x4F;
constexpr uint16_t kSetProperty = 0x61;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
bool StartsWith(const std::string& text, std::string_view part) { return text.compare(0, part.size(), part) == 0; }

std::string Unquote(const std::string& s) { return CFlexParseStrategy::StrRemoveQuotation(s); }

const CSWFOperand* Operand(const CSWFStatement* st, size_t i)
{
    // Gives null for a null statement or a missing operand, so callers need no bounds check of
    // their own.
    return st != nullptr && i < st->m_operands.size() ? st->m_operands[i] : nullptr;
}

const CSWFOperand* Arg(const CSWFOperand* op, size_t i)
{
    // Gives null for a null operand or a missing argument.
    return op != nullptr && i < op->m_args.size() ? op->m_args[i] : nullptr;
}

// Calls fn(key without quotes, value) for each pair of an object literal,
// whose arguments alternate keys and values; an odd last key has no value.
template <typename Fn>
void ForEachPair(const CSWFOperand* literal, Fn fn)
{
    if (literal == nullptr)
        return;
    // Stopping at i + 1 < size drops an unpaired last key. With five arguments, pairs (0,1) and
    // (2,3) are visited and argument 4 is dropped. Pairs with a null key or value are skipped.
    for (size_t i = 0; i + 1 < literal->m_args.size(); i += 2) {
        const CSWFOperand* k = literal->m_args[i];
        const CSWFOperand* v = literal->m_args[i + 1];
        if (k != nullptr && v != nullptr)
            fn(Unquote(k->m_text), v);
    }
}

// Counts one level of nesting for the life of the object.
class DepthGuard {
public:
    // m_depth refers to the counter shared by all nested calls. The constructor raises it and the
    // destructor lowers it, so the count stays balanced on every return path.
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    // The check comes after the increment. Starting from 0, 64 nested levels proceed and the 65th
    // returns at once.
    bool Deep() const { return m_depth > kMaxDepth; }

private:
    int& m_depth;
};

}  // namespace

void CVovoruParse::BuildFlexObjectTree()
{
    // A new root is allocated on each call with the name root and prefix mx.
    // ParseUIComponentDescriptor recognizes this placeholder by the element name mx:root.
    m_pFlexRoot = new CFlexIObject();
    m_pFlexRoot->m_szName = "root";
    m_pFlexRoot->m_szPrefix = "mx";
    m_pFlexRoot->AddProperty("xmlns:mx", kMxmlNamespace);
}

void CVovoruParse::ParseConstruction(AS3Class* cls)
{
    if (cls == nullptr)
        return;
    // The instance constructor is decoded under the class name. When decoding fails, no tree is
    // built.
    std::unique_ptr<FlexMethodCode> code = Decode(cls->m_instance.m_iinit, m_szClassName);
    if (code)
        ParseConstructionStatmentList(code->statements, m_pFlexRoot);
}

void CVovoruParse::ParseConstructionStatmentList(const std::vector<CSWFStatement*>& statements, CFlexIObject* root)
{
    // A statement that contains any of these words anywhere in its text is ignored.
    static const char* const kSkipped[] = {"return", "_bindings", "_watchers", "_bindingsByDestination",
                                           "_bindingsBeginWithWord", "mx_internal"};
    for (const CSWFStatement* st : statements) {
        if (st == nullptr || st->m_type != kStPlain)
            continue;
        // A void call only matters when it is this.addEventListener with two arguments. The first
        // becomes an attribute name on root, and the second is resolved to a handler through
        // GetEventsFunction.
        if (st->m_code == kCallPropVoid) {
            const CSWFOperand* call = Operand(st, 0);
            if (root != nullptr && Contains(st->m_text, "this.addEventListener") && call != nullptr &&
                call->m_args.size() == 2) {
                const std::string event = Unquote(call->m_args[0]->m_text);
                root->AddProperty(event, GetEventsFunction(m_listMemberFunc, call->m_args[1]->m_text));
            }
            continue;
        }
        if (st->m_code != kReturnValue && st->m_code != kSetProperty)
            continue;
        const std::string& text = st->m_text;
        bool skip = false;
        for (const char* word : kSkipped)
            skip = skip || Contains(text, word);
        if (skip)
            continue;
        if (Contains(text, "UIComponentDescriptor")) {
            // Each operand whose text mentions a descriptor is searched for descriptors.
            for (const CSWFOperand* op : st->m_operands)
                if (op != nullptr && Contains(op->m_text, "UIComponentDescriptor"))
                    ParseStatment(op, root);
        } else if (Contains(text, "layout") || Contains(text, "name") || Contains(text, "viewSourceURL")) {
            // An assignment to this.<name>; a shorter target names nothing.
            const CSWFOperand* target = Operand(st, 0);
            const CSWFOperand* value = Operand(st, 1);
            // Five characters are dropped from the target, so this.layout = "vertical" gives
            // layout="vertical" on root.
            if (root != nullptr && target != nullptr && value != nullptr && target->m_text.size() > 5)
                root->AddProperty(target->m_text.substr(5), Unquote(value->m_text));
        } else {
            // Other statements, except the one setting a style declaration's default factory, set
            // the assignment target as the reference name of each asset whose class name appears
            // in the text. A later statement overwrites an earlier one. MergeEmbedClassId and
            // GetFlexStyle read these names.
            if (!Contains(text, "styleDeclaration.defaultFactory")) {
                const CSWFOperand* target = Operand(st, 0);
                for (EmbededResource& res : m_listEmbedRes)
                    if (!res.m_szResClassName.empty() && Contains(text, res.m_szResClassName) && target != nullptr)
                        res.m_szRefName = Unquote(target->m_text);
            }
            // Every such statement is also tried as an application style function.
            ParseApplicationStyle(text, root);
        }
    }
}

void CVovoruParse::ParseStatment(const CSWFOperand* op, CFlexIObject* parent)
{
    // ParseStatment and ParseUIComponentDescriptor share m_depth. This bounds the recursion that
    // runs from a descriptor through ParsePropertyFactory and ParseChildDescriptors back to a
    // descriptor.
    DepthGuard guard(m_depth);
    if (op == nullptr || guard.Deep())
        return;
    // An operand that is itself a descriptor is parsed directly. Otherwise its arguments are
    // searched recursively for nested descriptors.
    if (StartsWith(op->m_text, "new UIComponentDescriptor")) {
        ParseUIComponentDescriptor(op, parent);
        return;
    }
    for (const CSWFOperand* arg : op->m_args)
        if (arg != nullptr && Contains(arg->m_text, "new UIComponentDescriptor"))
            ParseStatment(arg, parent);
}

void CVovoruParse::ParseChildDescriptors(const CSWFOperand* op, CFlexIObject* parent)
{
    if (op == nullptr)
        return;
    for (const CSWFOperand* item : op->m_args)
        if (item != nullptr && StartsWith(item->m_text, "new UIComponentDescriptor"))
            ParseUIComponentDescriptor(item, parent);
}

void CVovoruParse::ParseUIComponentDescriptor(const CSWFOperand* op, CFlexIObject* parent)
{
    DepthGuard guard(m_depth);
    if (guard.Deep() || parent == nullptr)
        return;
    std::string type, properties, styles, id, events;
    // The first argument is the descriptor's object literal. Only these five keys are read, and a
    // repeated key keeps its last value.
    ForEachPair(Arg(op, 0), [&](const std::string& key, const CSWFOperand* v) {
        const std::string value = Unquote(v->m_text);
        if (key == "type")
            type = value;
        else if (key == "propertiesFactory")
            properties = value;
        else if (key == "stylesFactory")
            styles = value;
        else if (key == "id")
            id = value;
        else if (key == "events")
            events = value;
    });

    CFlexIObject* current = nullptr;
    // Under the mx:root placeholder, the descriptor fills the root itself and no id is added.
    // Otherwise a new child with an optional id is appended to the parent's children.
    if (parent->GetElementName() != "mx:root") {
        current = new CFlexIObject();
        current->m_szName = type;
        current->m_szPrefix = "mx";
        if (!id.empty())
            current->AddProperty("id", id);
        parent->m_listChildren.push_back(current);
    } else {
        current = m_pFlexRoot;
        if (current == nullptr)
            return;
        current->m_szName = type;
        current->m_szPrefix = "mx";
    }

    uint32_t method = 0;
    // m_factoryPath holds the factories being decoded at the moment. A method already on the path
    // is not entered again, which stops a factory that leads back to itself. The method is removed
    // afterwards so sibling descriptors can use it.
    if (MethodFromMarker(properties, method) && m_factoryPath.insert(method).second) {
        ParsePropertyFactory(method, FactoryName(method), current);
        m_factoryPath.erase(method);
    }
    if (MethodFromMarker(styles, method) && m_factoryPath.insert(method).second) {
        ParseStylesFactory(method, FactoryName(method), current);
        m_factoryPath.erase(method);
    }

    if (!events.empty()) {
        // With its braces removed by StrRemoveBrace, the events text is split on ", ". Each piece
        // with a colon adds an attribute named by the text before the colon, with the handler
        // resolved from the text after it.
        std::string list = StrRemoveBrace(events);
        size_t from = 0;
        // Using <= lets an empty last piece be tried. The loop ends when no separator is left.
        while (from <= list.size()) {
            size_t end = list.find(", ", from);
            const std::string pair = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
            // A pair without a colon names no event.
            const size_t colon = pair.find(':');
            if (colon != std::string::npos)
                current->AddProperty(pair.substr(0, colon), GetEventsFunc(Unquote(pair.substr(colon + 1))));
            if (end == std::string::npos)
                break;
            from = end + 2;
        }
    }
}

void CVovoruParse::ParsePropertyFactory(uint32_t method, const std::string& name, CFlexIObject* element)
{
    std::unique_ptr<FlexMethodCode> code = Decode(method, name);
    if (!code || element == nullptr)
        return;
    for (const CSWFStatement* st : code->statements) {
        // Only value-returning statements are read. Keys of the returned literal become
        // attributes, except childDescriptors, whose descriptor items become children of this
        // element.
        if (st == nullptr || st->m_code != kReturnValue)
            continue;
        ForEachPair(Operand(st, 0), [&](const std::string& key, const CSWFOperand* v) {
            if (key == "childDescriptors")
                ParseChildDescriptors(v, element);
            else
                element->AddProperty(key, Unquote(v->m_text));
        });
    }
}

void CVovoruParse::ParseStylesFactory(uint32_t method, const std::string& name, CFlexIObject* element)
{
    std::unique_ptr<FlexMethodCode> code = Decode(method, name);
    if (!code || element == nullptr)
        return;
    for (const CSWFStatement* st : code->statements) {
        if (st == nullptr)
            continue;
        // Reading stops at a statement that is just return. Earlier statements that have both a
        // target and a value become style attributes.
        if (Unquote(st->m_text) == "return")
            break;
        // A statement that is no assignment sets no style.
        const CSWFOperand* target = Operand(st, 0);
        const CSWFOperand* value = Operand(st, 1);
        if (target == nullptr || value == nullptr)
            continue;
        std::string key = Unquote(target->m_text);
        if (StartsWith(key, "this."))
            key.erase(0, 5);
        element->AddProperty(key, Unquote(value->m_text));
    }
}

void CVovoruParse::ParseApplicationStyle(const std::string& text, CFlexIObject* element)
{
    uint32_t method = 0;
    // The text must carry a method marker. The decoded function is scanned for only two style
    // names.
    if (element == nullptr || !MethodFromMarker(text, method))
        return;
    std::unique_ptr<FlexMethodCode> code = Decode(method, FactoryName(method));
    if (!code)
        return;
    for (const CSWFStatement* st : code->statements) {
        if (st == nullptr)
            continue;
        const std::string plain = Unquote(st->m_text);
        const CSWFOperand* value = Operand(st, 1);
        // verticalAlign and backgroundColor are taken from the second operand. The return check
        // comes after these tests, so the return line itself is still examined.
        if (Contains(plain, "verticalAlign")) {
            if (value != nullptr)
                element->AddProperty("verticalAlign", Unquote(value->m_text));
        } else if (Contains(plain, "backgroundColor")) {
            if (value != nullptr)
                element->AddProperty("backgroundColor", Unquote(value->m_text));
        }
        if (plain == "return")
            break;
    }
}
