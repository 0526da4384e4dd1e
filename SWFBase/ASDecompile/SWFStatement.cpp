#include "SWFBase/ASDecompile/SWFStatement.h"

#include "SWFBase/ASDecompile/AS3Opcodes.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionCodes.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

const char* const optrStr[kOperatorCount] = {
    "",    "++",  "--",  "!",   "*",   "/",   "%",  "+",  "-",          "<<",
    ">>",  ">>>", "<",   "<=",  ">",   ">=",  "==", "!=", "&",          "^",
    "|",   "&&",  "||",  "?:",  "===", "!==", "instanceof", "=", "add", "eq",
    "ne",  "gt",  "ge",  "lt",  "le",  "is",  "in", "~",  "as",         "typeof",
};

// Parallel to optrStr: entry n is the precedence of the operator whose text is optrStr[n]. For
// example '*' at index 4 has 3 and '+' at index 7 has 4, so '*' binds tighter. Assignment (27) has
// 255, which falls outside every GenString branch, and ProcessPrec always brackets it.
const uint8_t optrLevel[kOperatorCount] = {
    0, 1, 1, 2, 3, 3, 3, 4, 4, 5,
    5, 5, 6, 6, 6, 6, 8, 8, 9, 10,
    11, 12, 13, 14, 8, 8, 7, 255, 4, 8,
    8, 6, 6, 6, 6, 7, 7, 2, 7, 7,
};

// An index outside the table gets level 0, the tightest binding, so such a node is never bracketed
// as a child.
uint8_t OperatorLevel(unsigned op) { return op < kOperatorCount ? optrLevel[op] : 0; }

// Unknown indexes render as no text at all.
std::string OperatorText(unsigned op) { return op < kOperatorCount ? optrStr[op] : ""; }

// ---- CSWFOperand -------------------------------------------------------

CSWFOperand::CSWFOperand() = default;

// The destructor frees the whole subtree without deep recursion, because DeleteChildren unlinks
// every child before deleting it.
CSWFOperand::~CSWFOperand() { DeleteChildren(); }

void CSWFOperand::DeleteChildren()
{
    // Trees built from file data can be deep; free them without recursion.
    std::vector<CSWFOperand*> pending;
    // Moves the node's children and arguments onto the stack and nulls the links. When `delete
    // node` then runs, that node's own DeleteChildren finds nothing, so destructor nesting stays
    // one level deep.
    auto detach = [&pending](CSWFOperand* node) {
        for (CSWFOperand** c : {&node->m_child1, &node->m_child2, &node->m_child3}) {
            if (*c) pending.push_back(*c);
            *c = nullptr;
        }
        for (CSWFOperand* a : node->m_args)
            if (a) pending.push_back(a);
        node->m_args.clear();
    };
    // Only the subtree is freed; `this` itself stays alive, so the destructor can call this
    // safely.
    detach(this);
    while (!pending.empty()) {
        CSWFOperand* node = pending.back();
        pending.pop_back();
        // Unlinking must happen before the delete. Otherwise the child's destructor would walk its
        // subtree, and nodes already on the stack would be freed twice.
        detach(node);
        delete node;
    }
}

// Only the three child links count toward the height; m_args are ignored. A leaf gets 1, and
// children of depth 2 and 5 give 6.
void CSWFOperand::UpdateDepth()
{
    uint32_t d = 0;
    for (const CSWFOperand* c : {m_child1, m_child2, m_child3})
        if (c && c->m_depth > d) d = c->m_depth;
    m_depth = d + 1;
}

// Exchanges ownership of children and arguments along with every value field, so neither node
// keeps a link into the other's tree.
void CSWFOperand::Swap(CSWFOperand& o)
{
    std::swap(m_valueType, o.m_valueType);
    std::swap(m_kind, o.m_kind);
    std::swap(m_prefix, o.m_prefix);
    std::swap(m_value, o.m_value);
    m_text.swap(o.m_text);
    std::swap(m_child1, o.m_child1);
    std::swap(m_child2, o.m_child2);
    std::swap(m_child3, o.m_child3);
    std::swap(m_operator, o.m_operator);
    std::swap(m_funcStatement, o.m_funcStatement);
    std::swap(m_untouched, o.m_untouched);
    m_typeName.swap(o.m_typeName);
    m_args.swap(o.m_args);
    std::swap(m_depth, o.m_depth);
    std::swap(m_weight, o.m_weight);
}

// Only the first character is checked: "1a" fails, but "a-b" passes here. IsString checks the
// remaining bytes.
bool CSWFOperand::IsIdentifierStr(const std::string& text)
{
    if (text.empty()) return false;
    char c = text[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}

// Exact, case-sensitive linear match, so "True" or "IF" are not reserved.
bool IsReservedWord(const std::string& text)
{
    // Words of either language that a compiler rejects after a dot or as a name.
    static const char* const kWords[] = {
        "as",        "break",      "case",     "catch",    "class",     "const",    "continue", "default",
        "delete",    "do",         "dynamic",  "else",     "extends",   "false",    "finally",  "for",
        "function",  "if",         "implements", "import", "in",        "include",  "instanceof", "interface",
        "internal",  "intrinsic",  "is",       "namespace", "native",   "new",      "null",     "override",
        "package",   "private",    "protected", "public",  "return",    "static",   "super",    "switch",
        "this",      "throw",      "true",     "try",      "typeof",    "use",      "var",      "void",
        "while",     "with",
    };
    for (const char* w : kWords)
        if (text == w) return true;
    return false;
}

// True only for a plain string literal whose unquoted content can be written after a dot.
bool CSWFOperand::IsString() const
{
    if (m_kind != 0 || m_valueType != kValString) return false;
    // Every byte must belong to an identifier, so that the name can follow a
    // dot: a.b, but a["xmlns:n1"] and a["true"]. Bytes of non-ASCII letters pass.
    const std::string name = StringToVal();
    // The size test requires StringToVal to have stripped exactly two characters. A colour-tagged
    // text is returned whole, and a text of two characters or fewer is not stripped, so both fail
    // here. For example "\"myVar\"" has size 7 and name size 5, so it passes.
    if (!IsIdentifierStr(name) || name.size() + 2 != m_text.size() || IsReservedWord(name)) return false;
    // Any '.', ' ', ':' or '-' rejects the name; for example "\"a.b\"" fails on the dot.
    for (unsigned char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
              c >= 0x80))
            return false;
    return true;
}

// Only expression nodes are descended into, and only through their three children, not m_args. A
// non-expression node matches when it holds a register value with that number.
bool CSWFOperand::ContainRegisterVar(int reg) const
{
    // Iterative walk: expression trees may be deep.
    std::vector<const CSWFOperand*> pending{this};
    while (!pending.empty()) {
        const CSWFOperand* n = pending.back();
        pending.pop_back();
        if (n->IsExp()) {
            for (const CSWFOperand* c : {n->m_child1, n->m_child2, n->m_child3})
                if (c) pending.push_back(c);
        } else if (n->m_valueType == kValRegister && n->m_value.i == reg) {
            return true;
        }
    }
    return false;
}

// A string literal longer than two characters loses its first and last character, its quotes. A
// text of two characters or fewer, such as "\"\"", is returned unchanged.
std::string CSWFOperand::StringToVal() const
{
    if (m_kind == 0 && m_valueType == kValString && m_text.size() > 2) {
        // A text holding "span", "class" and "/span" is kept whole rather than cut, so its markup
        // is not damaged.
        if (m_text.find("span") != std::string::npos && m_text.find("class") != std::string::npos &&
            m_text.find("/span") != std::string::npos)
            return m_text;
        return m_text.substr(1, m_text.size() - 2);
    }
    return m_text;
}

// A variable or expression is read indirectly: the expression "a + b" yields "eval(a + b)", while
// the literal "\"myVar\"" yields myVar.
std::string CSWFOperand::GetVariable() const
{
    std::string r = StringToVal();
    if (m_kind & (kKindExp | kKindVar)) return "eval(" + r + ")";
    return r;
}

// Replaces every kind flag with kKindVar alone, so flags such as kKindExp are dropped while the
// children stay attached.
void CSWFOperand::ChangeToVar()
{
    m_text = GetVariable();
    m_kind = kKindVar;
}

// Only plain values (m_kind 0) get a concrete type. Null maps to String, undefined to Number, and
// every other non-plain node maps to "*".
std::string CSWFOperand::GetVarTypeString() const
{
    if (m_kind != 0) return "*";
    switch (m_valueType) {
    case kValString:
    case kValNull: return "String";
    case kValUndefined:
    case kValDouble: return "Number";
    case kValBool: return "Boolean";
    case kValInt: return "int";
    case kValUInt: return "uint";
    case kValArray: return "Array";
    case kValTyped: return m_typeName;
    default: return "*";
    }
}

// Truncates toward zero for values strictly between -2147483649 and 2147483648: 2.9 gives 2 and
// -2.9 gives -2. A value like 1e300 or NaN fails the range test and gives 0.
static int TruncateToInt(double v)
{
    // Out-of-range or NaN values would be undefined behaviour when converted.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

int CSWFOperand::GetIntValue() const
{
    // Non-plain nodes and value types 8 and above (uint, array, typed and others) give 0.
    // Register, null and undefined reach the default case.
    if (m_kind != 0 || m_valueType >= 8) return 0;
    switch (m_valueType) {
    // atoi stops at the first non-digit, so "12abc" gives 12.
    case kValString: return std::atoi(StringToVal().c_str());
    case kValFloat: return TruncateToInt(m_value.f);
    // Reads the first byte of the union, which holds the bool member.
    case kValBool: return m_value.bytes[0] ? 1 : 0;
    case kValDouble: return TruncateToInt(m_value.d);
    case kValInt: return m_value.i;
    default: return 0;
    }
}

// Returns this node's text as a child of an operator at `level`, bracketed unless it binds
// tighter. A tie is left bare only on the left, which gives left-to-right grouping. For example,
// with a '-' parent (level 4), a right child "b - c" becomes "(b - c)" but a left child "a - b"
// stays bare. Plain values are never bracketed.
std::string CSWFOperand::ProcessPrec(int level, bool isRight) const
{
    if (m_kind == 0) return m_text;
    int own = OperatorLevel(m_operator);
    if (own < level || (own == level && !isRight)) return m_text;
    return "(" + m_text + ")";
}

// Rebuilds m_text from the children's current texts, and leaves non-expressions untouched. A
// missing child renders as "null".
void CSWFOperand::GenString()
{
    if (!IsExp()) return;
    UpdateDepth();
    int level = OperatorLevel(m_operator);
    std::string op = OperatorText(m_operator);
    static const std::string kNull = "null";
    // Levels 0 to 2 are unary, so kOpNone (level 0) just passes its child's text through.
    if (level < 3) {
        std::string t = m_child1 ? m_child1->ProcessPrec(level, false) : kNull;
        // m_prefix chooses the side of the operator: kOpInc on "i" with m_prefix false gives
        // "i++".
        m_text = m_prefix ? op + t : t + op;
    } else if (level <= 13) {
        // m_child2 is the left operand and m_child1 the right one. Only the right side passes
        // isRight, so equal levels are bracketed there.
        std::string left = m_child2 ? m_child2->ProcessPrec(level, false) : kNull;
        std::string right = m_child1 ? m_child1->ProcessPrec(level, true) : kNull;
        m_text = left + " " + op + " " + right;
    } else if (level == 14) {
        // The three parts of ?: are joined without precedence brackets. Levels above 14, such as
        // assignment, leave m_text as it was.
        m_text = (m_child1 ? m_child1->m_text : kNull) + " ? " + (m_child2 ? m_child2->m_text : kNull) +
                 " : " + (m_child3 ? m_child3->m_text : kNull);
    }
}

// Gives the operator that keeps the result when the operands are swapped, so a < b equals b > a.
// Symmetric and other operators come back unchanged.
uint8_t CSWFOperand::GetReverseOperator() const
{
    switch (m_operator) {
    case kOpLt: return kOpGt;
    case kOpLe: return kOpGe;
    case kOpGt: return kOpLt;
    case kOpGe: return kOpLe;
    case kOpStrGt: return kOpStrLt;
    case kOpStrGe: return kOpStrLe;
    case kOpStrLt: return kOpStrGt;
    case kOpStrLe: return kOpStrGe;
    default: return m_operator;
    }
}

// Gives the logical complement, so !(a < b) becomes a >= b. An operator without an entry comes
// back unchanged, so the caller must only use this for comparisons.
uint8_t CSWFOperand::GetNotOperator() const
{
    switch (m_operator) {
    case kOpLt: return kOpGe;
    case kOpLe: return kOpGt;
    case kOpGt: return kOpLe;
    case kOpGe: return kOpLt;
    case kOpEq: return kOpNe;
    case kOpNe: return kOpEq;
    case kOpStrictEq: return kOpStrictNe;
    case kOpStrictNe: return kOpStrictEq;
    case kOpStrEq: return kOpStrNe;
    case kOpStrNe: return kOpStrEq;
    case kOpStrGt: return kOpStrLe;
    case kOpStrGe: return kOpStrLt;
    case kOpStrLt: return kOpStrGe;
    case kOpStrLe: return kOpStrGt;
    default: return m_operator;
    }
}

CSWFOperand* CSWFOperand::GetNotExp()
{
    // A "!x" node unwraps to x. The link is nulled first so deleting this node does not free x.
    if (m_child1 && m_operator == kOpNot) {
        CSWFOperand* inner = m_child1;
        m_child1 = nullptr;
        delete this;
        return inner;
    }
    if (m_valueType == kValBool && m_kind == 0) {
        // Compared without colour spans, so the coloured and the plain view agree.
        CHTMLTag* tag = CHTMLTag::Instance();
        std::string plain = tag->RemoveHTMLTags(m_text);
        // The text must agree with the stored value. A bool whose plain text is not "true" or
        // "false" falls through and gets wrapped.
        if (m_value.bytes[0] && plain == "true") {
            m_value.bytes[0] = 0;
            m_text = tag->AddColorTag("false", 0);
            return this;
        }
        if (!m_value.bytes[0] && plain == "false") {
            m_value.bytes[0] = 1;
            m_text = tag->AddColorTag("true", 0);
            return this;
        }
    }
    // Any other operand is wrapped in a new '!' node, which takes ownership of this one.
    CSWFOperand* n = new CSWFOperand();
    n->m_operator = kOpNot;
    n->m_kind = kKindExp;
    n->m_child1 = this;
    // Level 2 brackets anything looser than '!': "a + b" gives "!(a + b)", while the variable "v"
    // gives "!v".
    n->m_text = "!" + ProcessPrec(2, false);
    n->UpdateDepth();
    return n;
}

static bool IsComparisonLevel(uint8_t op)
{
    // Level 6 holds <, <=, >, >= and their string forms; level 8 holds ==, !=, ===, !== and eq,
    // ne. Every one of them has a GetNotOperator complement.
    uint8_t l = OperatorLevel(op);
    return l == 6 || l == 8;
}

// Simplifies a condition and consumes the node, which the caller replaces by the result. "!!x"
// becomes x, "!(a cmp b)" becomes the complementary comparison, and a comparison with a plain left
// value and a non-plain right side is mirrored.
CSWFOperand* CSWFOperand::GetBeautyExp()
{
    if (m_operator == kOpNot) {
        CSWFOperand* inner = m_child1;
        if (!inner) return this;
        if (inner->m_operator == kOpNot && inner->m_child1) {
            CSWFOperand* core = inner->m_child1;
            // Unlinking core first means deleting this frees both '!' nodes while core survives.
            inner->m_child1 = nullptr;
            // For a plain leaf GenString does nothing; for an expression it re-renders from its
            // children.
            core->GenString();
            delete this;  // deletes inner with it
            core->m_untouched = false;
            return core;
        }
        if (IsComparisonLevel(inner->m_operator) && inner->IsExp()) {
            inner->m_operator = inner->GetNotOperator();
            // Detaches inner so it survives the delete. From here on only inner is used.
            m_child1 = nullptr;
            delete this;
            // The complemented comparison is simplified again, which can also move a plain left
            // value to the right.
            inner = inner->GetBeautyExp();
            inner->GenString();
            inner->m_untouched = false;
            return inner;
        }
        return this;
    }
    // The reversed operator and the swapped children keep the meaning, and put the plain value on
    // the right: "5 < x + 1" becomes "x + 1 > 5".
    if (IsComparisonLevel(m_operator) && m_child1 && m_child2 && m_child1->m_kind != 0 &&
        m_child2->m_kind == 0) {
        m_operator = GetReverseOperator();
        std::swap(m_child1, m_child2);
        GenString();
        // Marks the node as rewritten. IsCaseBranch accepts only untouched conditions.
        m_untouched = false;
    }
    return this;
}

// Copies every value field but no child or argument links. The non-owned m_funcStatement is
// shared, and m_depth stays correct once Clone attaches children of the same shape.
CSWFOperand* CSWFOperand::CloneNode() const
{
    auto* to = new CSWFOperand();
    to->m_kind = m_kind;
    to->m_text = m_text;
    to->m_valueType = m_valueType;
    to->m_value = m_value;
    to->m_prefix = m_prefix;
    to->m_typeName = m_typeName;
    to->m_operator = m_operator;
    to->m_funcStatement = m_funcStatement;
    to->m_untouched = m_untouched;
    to->m_depth = m_depth;
    to->m_weight = m_weight;
    return to;
}

// Each copy is linked into its parent before its own children are visited, so the stack only holds
// pairs that are already attached. Argument order is kept, null arguments are skipped, and the
// caller owns the returned tree.
CSWFOperand* CSWFOperand::Clone() const
{
    // Iterative deep copy: file-driven trees may be deep.
    auto copyOne = [](const CSWFOperand* from) { return from->CloneNode(); };
    CSWFOperand* root = copyOne(this);
    std::vector<std::pair<const CSWFOperand*, CSWFOperand*>> pending{{this, root}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        const CSWFOperand* fromKids[3] = {from->m_child1, from->m_child2, from->m_child3};
        CSWFOperand** toKids[3] = {&to->m_child1, &to->m_child2, &to->m_child3};
        for (int i = 0; i < 3; ++i) {
            if (!fromKids[i]) continue;
            *toKids[i] = copyOne(fromKids[i]);
            pending.push_back({fromKids[i], *toKids[i]});
        }
        for (const CSWFOperand* a : from->m_args) {
            if (!a) continue;
            CSWFOperand* c = copyOne(a);
            to->m_args.push_back(c);
            pending.push_back({a, c});
        }
    }
    return root;
}

CSWFOperand& CSWFOperand::operator=(const CSWFOperand& other)
{
    if (this == &other) return *this;
    // Copy first: other may live inside this tree.
    CSWFOperand* copy = other.Clone();
    // After the swap, the clone's content is in this node and this node's old tree is in copy, so
    // deleting copy frees the old content.
    Swap(*copy);
    delete copy;
    return *this;
}

bool CSWFOperand::IsNumber() const
{
    // Unsigned ints and numeric strings do not count as numbers here.
    return m_kind == 0 && (m_valueType == kValFloat || m_valueType == kValDouble || m_valueType == kValInt);
}

bool CSWFOperand::IsIncDec() const
{
    // Matches only a '+' or '-' whose right operand's text is exactly "1", as in "i + 1".
    return (m_operator == kOpAdd || m_operator == kOpSub) && m_child1 && m_child2 && m_child1->m_text == "1";
}

// Compares node fields and the shape of the three child links, without recursion. m_args,
// m_typeName, m_depth and m_weight are not compared.
bool CSWFOperand::operator==(const CSWFOperand& other) const
{
    std::vector<std::pair<const CSWFOperand*, const CSWFOperand*>> pending{{this, &other}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        // The value union is compared as the 8 raw bytes of the double. Two equal ints that differ
        // in unused upper bytes therefore compare unequal.
        if (a->m_kind != b->m_kind || a->m_text != b->m_text || a->m_valueType != b->m_valueType ||
            std::memcmp(&a->m_value.d, &b->m_value.d, sizeof(double)) != 0 || a->m_prefix != b->m_prefix ||
            a->m_operator != b->m_operator || a->m_funcStatement != b->m_funcStatement ||
            a->m_untouched != b->m_untouched)
            return false;
        const CSWFOperand* ak[3] = {a->m_child1, a->m_child2, a->m_child3};
        const CSWFOperand* bk[3] = {b->m_child1, b->m_child2, b->m_child3};
        for (int i = 0; i < 3; ++i) {
            // A child present on one side only is a mismatch.
            if (!ak[i] != !bk[i]) return false;
            if (ak[i]) pending.push_back({ak[i], bk[i]});
        }
    }
    return true;
}

// ---- CSWFStatement -----------------------------------------------------

CSWFStatement::CSWFStatement(uint16_t type, uint16_t code, uint32_t offset, std::string text, uint32_t target)
    : m_type(type), m_code(code), m_offset(offset), m_text(std::move(text)), m_target(target)
{
}

// Statements built without a type are plain lines.
CSWFStatement::CSWFStatement(uint16_t code, uint32_t offset, std::string text, uint32_t target)
    : CSWFStatement(kStPlain, code, offset, std::move(text), target)
{
}

// Operands are owned and freed here; m_endStatement is not owned and is left alone.
CSWFStatement::~CSWFStatement()
{
    for (CSWFOperand* o : m_operands) delete o;
}

// Opening types. Else (140) and else-if (141) count as ends, and break (137) and continue (138)
// are neither.
bool CSWFStatement::IsBlockStart() const
{
    switch (m_type) {
    case 128: case 130: case 132: case 134: case 135: case 139: case 143: case 144: case 146:
    case 147: case 148: case 152: case 154: case 156: case 158: case 160: case 162: case 164:
        return true;
    default: return false;
    }
}

bool CSWFStatement::IsBlockEnd() const
{
    switch (m_type) {
    case 129: case 131: case 133: case 136: case 140: case 141: case 142: case 145: case 149:
    case 150: case 151: case 153: case 155: case 157: case 159: case 161: case 163: case 165:
        return true;
    default: return false;
    }
}

// Maps a statement type to the type that closes its block. For and for-in share for-end, and if,
// else and else-if all close with if-end. Every other type, such as break (137), gives 0.
uint16_t CSWFStatement::GetMatchedEndType(uint16_t type)
{
    switch (type) {
    case 128: return 129;
    case 130: return 131;
    case 132: return 133;
    case 134: case 135: return 136;
    case 139: case 140: case 141: return 142;
    case 143: case 144: return 145;
    case 146: return 149;
    case 147: return 150;
    case 148: return 151;
    case 152: return 153;
    case 154: return 155;
    case 156: return 157;
    case 158: return 159;
    case 160: return 161;
    case 162: return 163;
    case 164: return 165;
    default: return 0;
    }
}

// An If action whose first operand is an untouched == or === expression. A condition already
// rewritten by GetBeautyExp or GetNotExp no longer qualifies.
bool CSWFStatement::IsCaseBranch() const
{
    if (m_code != kActionIf || m_operands.empty() || !m_operands[0]) return false;
    const CSWFOperand* c = m_operands[0];
    return c->IsExp() && c->m_untouched && (c->m_operator == kOpEq || c->m_operator == kOpStrictEq);
}

bool CSWFStatement::IsAS3IfJump() const
{
    // Decided by the action code alone, not by m_type or the operands.
    return IsAS3ConditionalBranch(m_code);
}

std::string MakeFuncPlaceholder(const std::string& head, size_t number)
{
    // The mark surrounds the head and the number: head "f" with number 3 gives "@%@f@%@3@%@".
    return std::string(kFuncMark) + head + kFuncMark + std::to_string(number) + kFuncMark;
}
