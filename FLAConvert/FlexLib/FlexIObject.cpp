/*
 * Builds and edits an MXML element tree. Each CFlexIObject holds a prefix, a name, attributes as
 * two parallel lists of names and values kept in step by index, and the children it owns.
 * AddProperty normalises known attributes on the way in, the Modify and Delete methods act on the
 * first match, and FindItemByProperty searches in document order. The free helpers strip brackets
 * or double quotes and resolve backslash escapes for the MXML writer.
 */
#include "FLAConvert/FlexLib/FlexIObject.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

const char* const _flag_dataProvider = "@d@";

CFlexIObject::~CFlexIObject()
{
    // Deep documents are torn down with an explicit stack, not by recursion.
    std::vector<CFlexIObject*> pending(m_listChildren.begin(), m_listChildren.end());
    m_listChildren.clear();
    while (!pending.empty()) {
        CFlexIObject* e = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), e->m_listChildren.begin(), e->m_listChildren.end());
        // Emptying the child's list after queuing its children means its own destructor finds
        // none, so tree depth never turns into call depth; a 200000-level chain is freed in this
        // one loop.
        e->m_listChildren.clear();
        delete e;
    }
}

std::string CFlexIObject::GetElementName() const { return m_szPrefix + ":" + m_szName; }

namespace {

// False for an empty text, so an empty percent value gets no % sign.
bool EndsWithDigit(const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s.back())); }

// Reads a signed decimal as strtol does: out-of-range values stick at the
// 64-bit limits; the colour word is their low 32 bits.
int64_t ReadDecimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr uint64_t kLimit = static_cast<uint64_t>(INT64_MAX);
    uint64_t v = 0;
    // Saturates at 2^63: once v exceeds 2^63/10 any further digit would pass the limit; otherwise
    // v*10+digit fits in 64 bits before min clamps it. Reading stops at the first non-digit, so
    // "12abc" reads 12.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = v > (kLimit + 1) / 10 ? kLimit + 1 : std::min<uint64_t>(v * 10 + static_cast<unsigned>(text[i] - '0'), kLimit + 1);
    if (negative)
        return v > kLimit ? INT64_MIN : -static_cast<int64_t>(v);
    return v > kLimit ? INT64_MAX : static_cast<int64_t>(v);
}

}  // namespace

void CFlexIObject::AddProperty(std::string name, std::string value)
{
    // For example "16711680" becomes "#00ff0000", and unreadable text such as "red" becomes
    // "#00000000".
    if (name == "color" || name == "selectedColor" || name == "backgroundColor") {
        // GCC 12 false positive (-Wrestrict) inside std::string: a literal put before a temporary string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        value = "#" + dwToColorString(value);
#pragma GCC diagnostic pop
    } else if (name == "percentHeight" || name == "percentWidth") {
        name = name == "percentHeight" ? "height" : "width";
        // Only a value ending in a digit gets the sign: "50" becomes "50%", while "50%" and an
        // empty value are kept.
        if (EndsWithDigit(value))
            value += "%";
    } else if (name == "columns") {
        value = "{" + value + "}";
    } else if (name == "fillColors") {
        value = RemoveAllSemicolon(value);
    } else if (name == "dataProvider") {
        value = std::string(_flag_dataProvider) + value + _flag_dataProvider;
    }
    m_listPropNames.push_back(std::move(name));
    m_listPropValues.push_back(std::move(value));
}

std::string CFlexIObject::dwToColorString(const std::string& text)
{
    const uint32_t word = static_cast<uint32_t>(ReadDecimal(text));
    char buffer[16];
    // "%8x" right-aligns the number in eight places padded with spaces, and a 32-bit word never
    // needs more, so the first eight characters hold the whole number.
    std::snprintf(buffer, sizeof buffer, "%8x", static_cast<unsigned>(word));
    std::string out(buffer, 8);
    // Every character below '1' is either a padding space or a '0', so this turns the padding into
    // zeros: 255 gives "      ff" and then "000000ff".
    for (char& c : out)
        if (c < '1')
            c = '0';
    return out;
}

bool CFlexIObject::ModifiyPropertyByVal(const std::string& oldValue, const std::string& newValue)
{
    auto it = std::find(m_listPropValues.begin(), m_listPropValues.end(), oldValue);
    if (it == m_listPropValues.end())
        return false;
    *it = newValue;
    return true;
}

bool CFlexIObject::ModifiyPropertyByName(const std::string& name, const std::string& value)
{
    auto n = m_listPropNames.begin();
    auto v = m_listPropValues.begin();
    for (; n != m_listPropNames.end() && v != m_listPropValues.end(); ++n, ++v) {
        if (*n == name) {
            *v = value;
            return true;
        }
    }
    return false;
}

bool CFlexIObject::DeletePropertyByName(const std::string& name)
{
    if (m_listPropNames.size() != m_listPropValues.size())
        return false;
    auto n = std::find(m_listPropNames.begin(), m_listPropNames.end(), name);
    if (n == m_listPropNames.end())
        return false;
    // The value sits at the same index as the first matching name; later entries with that name
    // stay.
    auto v = std::next(m_listPropValues.begin(), std::distance(m_listPropNames.begin(), n));
    m_listPropNames.erase(n);
    m_listPropValues.erase(v);
    return m_listPropNames.size() == m_listPropValues.size();
}

CFlexIObject* CFlexIObject::FindItemByProperty(CFlexIObject* root, const std::string& text, bool byName)
{
    if (root == nullptr || text.empty())
        return nullptr;
    // Document order with an explicit stack: children pushed in reverse.
    std::vector<CFlexIObject*> pending{root};
    while (!pending.empty()) {
        CFlexIObject* e = pending.back();
        pending.pop_back();
        const std::list<std::string>& list = byName ? e->m_listPropNames : e->m_listPropValues;
        if (std::find(list.begin(), list.end(), text) != list.end())
            return e;
        // Pushed in reverse so the first child is popped next: root, HBox, its Button, then the
        // root's second Button.
        pending.insert(pending.end(), e->m_listChildren.rbegin(), e->m_listChildren.rend());
    }
    return nullptr;
}

std::string RemoveOnePairSquareBrackets(std::string text)
{
    if (text.find('[') == std::string::npos || text.find(']') == std::string::npos)
        return text;
    // The ']' is searched after the '[' is gone, so "]a[" becomes "a" and "[[a]]" becomes "[a]".
    text.erase(text.find('['), 1);
    text.erase(text.find(']'), 1);
    return text;
}

std::string RemoveAllSemicolon(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

std::string TransferToHtml(std::string text)
{
    size_t p = text.find('\\');
    while (p != std::string::npos && p + 1 < text.size()) {
        char replacement = 0;
        switch (text[p + 1]) {
        case '"': replacement = '"'; break;
        case '\'': replacement = '\''; break;
        case 'n': replacement = '\n'; break;
        case 't': replacement = '\t'; break;
        default: break;
        }
        if (replacement != 0) {
            text.replace(p, 2, 1, replacement);
            p = text.find('\\', p + 1);
        } else {
            // An unknown escape keeps its backslash and the search resumes right after it, so in
            // backslash, backslash, n the second backslash still forms a newline escape.
            p = text.find('\\', p + 1);
        }
    }
    return text;
}
