/*
 * Turns indexes into the constant pool's tables into values and printable names. Every getter
 * checks its index with InRange. Out-of-range indexes answer entry 0, a static empty object, or an
 * empty or zero value, so bad indexes from a movie never read outside a table. Multiname texts are
 * built recursively through QNameText, FullNameText and NameSpaceText with a depth counter. Type
 * names recurse into base and parameter, anything deeper than kMaxTypeNameDepth reads as "*", and
 * only depth 0 applies HTML escaping. GetValueString picks the table by value kind and colours
 * keywords through CHTMLTag.
 */
#include "SWFBase/ASDecompile/AS3ConstantPool.h"

#include <cmath>
#include <sstream>

#include "KMCommon/common/NumberText.h"
#include "KMCommon/common/ScriptString.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// TypeName records may nest (or refer to themselves); deeper names read as "*".
constexpr int kMaxTypeNameDepth = 10;

// Static empties let getters that return references answer out-of-range indexes with objects that
// outlive the call.
const std::string kEmpty;
const AS3Namespace kNoNamespace;
const AS3Multiname kNoMultiname;

// The index is unsigned, so only the upper bound needs checking.
template <typename T>
bool InRange(const std::vector<T>& v, uint32_t index) {
    return index < v.size();
}

}  // namespace

// Indexed by trait kind. Kinds 1 and 5 both give "function", and kind 7 gives no keyword.
const char* const AS3TraitKindNames[8] = {
    "var", "function", "function get", "function set", "class", "function", "const", "",
};

// ---------------------------------------------------------------- multiname

void AS3Multiname::SetKind(uint8_t kind) {
    // Kinds missing from the switch, among them AS3_Multiname and AS3_TypeName, get no flags. So
    // IsQualified is false for a type name, and the name getters below answer empty for it.
    m_kind = kind;
    switch (kind) {
    case AS3_QName: m_flags = kQualified; break;
    case AS3_QNameA: m_flags = kQualified | kAttribute; break;
    case AS3_RTQName: m_flags = kQualified | kRuntimeNamespace; break;
    case AS3_RTQNameA: m_flags = kQualified | kRuntimeNamespace | kAttribute; break;
    case AS3_RTQNameL: m_flags = kQualified | kRuntimeNamespace | kRuntimeName; break;
    case AS3_RTQNameLA:
        m_flags = kQualified | kRuntimeNamespace | kRuntimeName | kAttribute;
        break;
    case AS3_MultinameA: m_flags = kAttribute; break;
    case AS3_MultinameL: m_flags = kRuntimeName; break;
    case AS3_MultinameLA: m_flags = kRuntimeName | kAttribute; break;
    default: m_flags = 0; break;
    }
}

namespace {
// Names come from the movie: in the HTML view the whole name is escaped once,
// at the outermost level, so Vector.<int> or a hostile name never becomes markup.
std::string ForView(int depth, std::string text) {
    return depth == 0 ? CHTMLTag::Instance()->InsteadBrackets(text) : text;
}
}  // namespace

// Bytes above 0x20 are kept, including all bytes of 0x80 and up. Each other byte becomes its hex
// digits, with a "_" first only at position 0. Example: "a b" gives "a20b" and "\tx" gives "_9x".
std::string AS3Multiname::GetValidName(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c > 0x20) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (i == 0) out.push_back('_');
        char digits[34];
        out += itoa(c, digits, 16);
    }
    return out;
}

// A parameter name that prints empty also reads as "*".
std::string AS3Multiname::TypeParameterText(const AS3ConstantPool& pool, int depth, bool full) const {
    // Index 0 is the any type: Vector.<*>.
    if (m_typeParam == 0) return "*";
    const AS3Multiname& p = pool.MultiNameRef(m_typeParam);
    const std::string text = full ? p.FullNameText(pool, depth + 1) : p.QNameText(pool, depth + 1);
    return text.empty() ? "*" : text;
}

std::string AS3Multiname::QNameText(const AS3ConstantPool& pool, int depth) const {
    // Self-referring or deeply nested type names stop here instead of recursing without end.
    if (depth > kMaxTypeNameDepth) return "*";
    std::string text;
    // Base and parameter are read at depth + 1, so they are not escaped on their own. At depth 0
    // the finished text, such as "Vector.<int>", is escaped once as a whole.
    if (IsTypeName()) {
        text = pool.MultiNameRef(m_typeBase).QNameText(pool, depth + 1) + ".<" +
               TypeParameterText(pool, depth, false) + ">";
    } else {
        text = pool.GetString(m_name);
        if (IsAttribute()) text = "@" + text;
    }
    return ForView(depth, GetValidName(text));
}

std::string AS3Multiname::FullNameText(const AS3ConstantPool& pool, int depth) const {
    if (depth > kMaxTypeNameDepth) return "*";
    std::string text;
    const std::string at = IsAttribute() ? "@" : "";
    switch (m_kind) {
    case AS3_QName:
    case AS3_QNameA: {
        const std::string& ns = pool.GetNamespaceName(m_namespace);
        // Example: namespace "flash.display" and name "Sprite" give "flash.display::Sprite". An
        // empty namespace gives just the name.
        text = ns.empty() ? at + pool.GetString(m_name) : ns + "::" + at + pool.GetString(m_name);
        break;
    }
    case AS3_Multiname:
    case AS3_MultinameA: {
        // The set's namespace names are joined by ", ": namespaces "a" and "b" with name "x" give
        // "{a, b}::x".
        const std::string set = pool.GetNamespaceSetName(m_namespaceSet);
        text = set.empty() ? at + pool.GetString(m_name)
                           : "{" + set + "}::" + at + pool.GetString(m_name);
        break;
    }
    // The namespace is known only at run time, so only the name is shown.
    case AS3_RTQName:
    case AS3_RTQNameA:
        text = at + pool.GetString(m_name);
        break;
    // The name is known only at run time, so only the namespace set is shown.
    case AS3_MultinameL:
    case AS3_MultinameLA:
        text = "{" + pool.GetNamespaceSetName(m_namespaceSet) + "}";
        break;
    case AS3_TypeName:
        text = pool.MultiNameRef(m_typeBase).FullNameText(pool, depth + 1) + ".<" +
               TypeParameterText(pool, depth, true) + ">";
        break;
    default:
        break;
    }
    return ForView(depth, GetValidName(text));
}

std::string AS3Multiname::NameSpaceText(const AS3ConstantPool& pool, int depth) const {
    if (depth > kMaxTypeNameDepth) return std::string();
    std::string text;
    switch (m_kind) {
    case AS3_QName:
    case AS3_QNameA:
        text = pool.GetNamespaceName(m_namespace);
        break;
    case AS3_Multiname:
    case AS3_MultinameA:
    case AS3_MultinameL:
    case AS3_MultinameLA:
        text = pool.GetNamespaceSetName(m_namespaceSet);
        break;
    case AS3_TypeName:
        // A type name's namespace is its base's namespace. This path skips GetValidName.
        return ForView(depth, pool.MultiNameRef(m_typeBase).NameSpaceText(pool, depth + 1));
    default:
        break;
    }
    return ForView(depth, GetValidName(text));
}

// With no pool there is nothing to resolve, so an empty string is returned.
std::string AS3Multiname::GetQNameString(const AS3ConstantPool* pool) const {
    return pool ? QNameText(*pool, 0) : std::string();
}

std::string AS3Multiname::GetFullNameString(const AS3ConstantPool* pool) const {
    return pool ? FullNameText(*pool, 0) : std::string();
}

std::string AS3Multiname::GetNameSpaceString(const AS3ConstantPool* pool) const {
    return pool ? NameSpaceText(*pool, 0) : std::string();
}

// ---------------------------------------------------------------- pool

AS3ConstantPool::AS3ConstantPool() { Reset(); }

AS3ConstantPool::~AS3ConstantPool() = default;

// Each table gets one default entry 0, so index 0 always resolves to a neutral value after
// construction or Reset.
void AS3ConstantPool::Reset() {
    m_ints.assign(1, 0);
    m_uints.assign(1, 0);
    m_doubles.assign(1, 0.0);
    m_strings.assign(1, std::string());
    m_namespaces.assign(1, AS3Namespace());
    m_namespaceSets.assign(1, std::vector<uint32_t>());
    m_multinames.assign(1, AS3Multiname());
}

int32_t AS3ConstantPool::GetInt(uint32_t index) const {
    return InRange(m_ints, index) ? m_ints[index] : 0;
}

uint32_t AS3ConstantPool::GetUInt(uint32_t index) const {
    return InRange(m_uints, index) ? m_uints[index] : 0;
}

double AS3ConstantPool::GetDouble(uint32_t index) const {
    return InRange(m_doubles, index) ? m_doubles[index] : 0.0;
}

const std::string& AS3ConstantPool::GetString(uint32_t index) const {
    return InRange(m_strings, index) ? m_strings[index] : kEmpty;
}

const AS3Namespace& AS3ConstantPool::GetNamespace(uint32_t index) const {
    if (InRange(m_namespaces, index)) return m_namespaces[index];
    // Falls back to entry 0, or to the static empty namespace if the table has been emptied.
    return m_namespaces.empty() ? kNoNamespace : m_namespaces[0];
}

const std::string& AS3ConstantPool::GetNamespaceName(uint32_t index) const {
    return GetString(GetNamespace(index).m_name);
}

std::vector<uint32_t> AS3ConstantPool::GetNamespaceSet(uint32_t index) const {
    // Returns a copy of the set; an unknown index gives an empty set.
    if (InRange(m_namespaceSets, index)) return m_namespaceSets[index];
    return std::vector<uint32_t>();
}

// An unknown index or an empty set both give an empty string.
std::string AS3ConstantPool::GetNamespaceSetName(uint32_t index) const {
    if (!InRange(m_namespaceSets, index)) return std::string();
    std::string out;
    const std::vector<uint32_t>& set = m_namespaceSets[index];
    for (size_t i = 0; i < set.size(); ++i) {
        if (i > 0) out += ", ";
        out += GetNamespaceName(set[i]);
    }
    return out;
}

const AS3Multiname& AS3ConstantPool::MultiNameRef(uint32_t index) const {
    if (InRange(m_multinames, index)) return m_multinames[index];
    return m_multinames.empty() ? kNoMultiname : m_multinames[0];
}

AS3Multiname AS3ConstantPool::GetMultiName(uint32_t index) const { return MultiNameRef(index); }

uint8_t AS3ConstantPool::GetQNameNSType(uint32_t index) const {
    const AS3Multiname& mn = MultiNameRef(index);
    // Only qualified multinames carry a single namespace; the others answer kind 0.
    if (!mn.IsQualified()) return 0;
    return GetNamespace(mn.m_namespace).m_kind;
}

std::string AS3ConstantPool::GetMNQNameString(uint32_t index) const {
    return MultiNameRef(index).QNameText(*this, 0);
}

std::string AS3ConstantPool::GetMNFulNameString(uint32_t index) const {
    return MultiNameRef(index).FullNameText(*this, 0);
}

std::string AS3ConstantPool::GetMultiNameString(uint32_t index) const {
    return GetMNFulNameString(index);
}

std::string AS3ConstantPool::GetMNNameSpaceString(uint32_t index) const {
    return MultiNameRef(index).NameSpaceText(*this, 0);
}

std::string AS3ConstantPool::GetQNameTypeString(uint32_t index) const {
    const AS3Multiname& mn = MultiNameRef(index);
    // Only private, protected and package namespaces give a keyword, coloured and followed by a
    // space. Other kinds, such as package internal, give an empty string.
    if (!mn.IsQualified()) return std::string();
    const char* keyword = nullptr;
    switch (GetNamespace(mn.m_namespace).m_kind) {
    case AS3NsPrivate: keyword = "private"; break;
    case AS3NsProtected: keyword = "protected"; break;
    case AS3NsPackage: keyword = "public"; break;
    default: return std::string();
    }
    return CHTMLTag::Instance()->AddColorTag(keyword, 0) + " ";
}

// kind chooses the table that index reads from. Example: with m_ints {0, 5}, index 1 with kind
// 0x03 gives "5". Unknown kinds give an empty string.
std::string AS3ConstantPool::GetValueString(uint32_t index, uint8_t kind) const {
    CHTMLTag* html = CHTMLTag::Instance();
    switch (kind) {
    case 0x00:
        return html->AddColorTag("undefined", 2);
    case 0x01:
        // Strings are backslash-escaped first, then their brackets are escaped for the HTML view,
        // then coloured.
        return html->AddColorTag(
            html->InsteadBrackets(GetBackslashStringUTF8(GetString(index), true)), 2);
    case 0x03:
        return std::to_string(GetInt(index));
    case 0x04:
        return std::to_string(GetUInt(index));
    case 0x06: {
        return ShortestDoubleText(GetDouble(index));
    }
    // This group of kinds reads the namespace table, and the next group reads the multiname's full
    // name.
    case 0x05: case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
        return GetNamespaceName(index);
    case 0x07: case 0x09: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11:
    case 0x12: case 0x13: case 0x14: case 0x1B: case 0x1C: case 0x1D:
        return GetMultiNameString(index);
    case 0x0A:
        return html->AddColorTag("false", 0);
    case 0x0B:
        return html->AddColorTag("true", 0);
    case 0x0C:
        return html->AddColorTag("null", 0);
    case 0x15:
        return GetNamespaceSetName(index);
    default:
        return std::string();
    }
}
