/*
 * Implements FlexXMLWriter. The validation helpers decode UTF-8 one code point at a time and test
 * each against the XML character and name ranges, and every writer method runs its checks before
 * writing any part of its call. The writer streams straight to m_out and tracks the stack of open
 * names plus three flags: whether a start tag still lacks its '>', whether the innermost element
 * holds text, and whether a root has been written. Holding text keeps an element's end tag on the
 * same line. CloseStartTag runs before any content, so an element that stays empty can still close
 * as "/>".
 */
#include "FLAConvert/FlexLib/FlexXMLWriter.h"

#include <unordered_map>

namespace {

// This lies above U+10FFFF, so it can never be mistaken for a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point starting at text[i] (strict UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF); kInvalid otherwise. Advances i.
char32_t NextCodePoint(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    size_t len = 0;
    char32_t c = 0;
    char32_t least = 0;
    // Lead bytes C0 and C1 are left out because they could only start overlong two-byte forms, and
    // F5 and up would go beyond U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, c = b & 0x07, least = 0x10000;
    } else {
        return kInvalid;
    }
    // Callers keep i below text.size(), so this catches a sequence cut off at the end, such as E2
    // 82.
    if (text.size() - i < len)
        return kInvalid;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return kInvalid;
        // For example, with E2 82 AC, c starts at 0x2, becomes (0x2<<6)|0x02 = 0x82, then
        // (0x82<<6)|0x2C = 0x20AC.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // c < least rejects overlong forms that the lead byte let through. For example, E0 80 AF
    // decodes to 0x2F, which is below 0x800.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kInvalid;
    i += len;
    return c;
}

bool IsXMLChar(char32_t c)
{
    // Excludes C0 controls other than tab, LF and CR, as well as the surrogates and U+FFFE and
    // U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

struct Range {
    char32_t from, to;
};

// Name characters beyond ASCII.
const Range kNameStart[] = {{0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
                            {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
                            {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
const Range kNameMore[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

bool InRanges(char32_t c, const Range* begin, const Range* end)
{
    for (const Range* r = begin; r != end; ++r)
        if (c >= r->from && c <= r->to)
            return true;
    return false;
}

bool IsNameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           InRanges(c, std::begin(kNameStart), std::end(kNameStart));
}

bool IsNameChar(char32_t c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           InRanges(c, std::begin(kNameMore), std::end(kNameMore));
}

void CheckText(const std::string& text)
{
    if (!FlexXMLWriter::IsXMLText(text))
        throw FlexXMLError("text XML cannot carry");
}

void CheckName(const std::string& name)
{
    if (!FlexXMLWriter::IsXMLName(name))
        throw FlexXMLError("not an XML name: " + name);
}

void WriteEscaped(std::ostream& out, const std::string& text, bool attribute)
{
    // Apostrophes pass unescaped because every attribute value is written between double quotes.
    for (char c : text) {
        switch (c) {
        case '&': out << "&amp;"; break;
        case '<': out << "&lt;"; break;
        case '>': out << "&gt;"; break;
        // Quotes are escaped only inside attributes. In element text they are written as they are.
        case '"': attribute ? out << "&quot;" : out << c; break;
        // Attribute values keep their white space only as references.
        case '\t': attribute ? out << "&#9;" : out << c; break;
        case '\n': attribute ? out << "&#10;" : out << c; break;
        case '\r': attribute ? out << "&#13;" : out << c; break;
        default: out << c;
        }
    }
}

}  // namespace

bool FlexXMLWriter::IsXMLText(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (c == kInvalid || !IsXMLChar(c))
            return false;
    }
    return true;
}

// A qualified name: a name without colons, or prefix ":" local name.
bool FlexXMLWriter::IsXMLName(const std::string& name)
{
    // atStart is true at the beginning of the name and right after its colon, so each part must
    // begin with a start character. Ending with it still true rejects both an empty name and a
    // trailing colon such as "mx:".
    bool atStart = true;
    int colons = 0;
    for (size_t i = 0; i < name.size();) {
        const char32_t c = NextCodePoint(name, i);
        if (c == ':') {
            if (atStart || ++colons > 1)
                return false;
            atStart = true;
            continue;
        }
        if (c == kInvalid || !(atStart ? IsNameStart(c) : IsNameChar(c)))
            return false;
        atStart = false;
    }
    return !atStart;
}

void FlexXMLWriter::StartDocument() { m_out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }

void FlexXMLWriter::NewLine()
{
    // When the innermost element holds text or CDATA, its end tag stays on the same line, so no
    // break is written.
    if (m_contentWritten)
        return;
    m_out << '\n';
    // Writes one tab per open element, so the root starts at column zero on the line after the
    // declaration.
    for (size_t i = 0; i < m_open.size(); ++i)
        m_out << '\t';
}

void FlexXMLWriter::CloseStartTag()
{
    if (m_startTagOpen)
        m_out << '>';
    m_startTagOpen = false;
}

void FlexXMLWriter::StartElement(const std::string& name, const Attributes& attributes)
{
    CheckName(name);
    // m_rootWritten stays true after the root closes, so any start at depth zero after that is a
    // second root.
    if (m_open.empty() && m_rootWritten)
        throw FlexXMLError("second root element: " + name);
    // Checked before anything is written; a name given twice keeps its first place.
    Attributes unique;
    unique.reserve(attributes.size());
    std::unordered_map<std::string, size_t> at;
    for (const auto& [n, v] : attributes) {
        CheckName(n);
        CheckText(v);
        // emplace keeps the first index seen for a name, and a repeat only overwrites the value
        // there. For example, z, a, m, a is written as z, a, m with a's last value.
        const auto [it, added] = at.emplace(n, unique.size());
        if (added)
            unique.emplace_back(n, v);
        else
            unique[it->second].second = v;
    }
    // All checks are complete at this point, so a refused name or value leaves the stream
    // untouched.
    CloseStartTag();
    NewLine();
    m_out << '<' << name;
    for (const auto& [n, v] : unique) {
        m_out << ' ' << n << "=\"";
        WriteEscaped(m_out, v, true);
        m_out << '"';
    }
    m_open.push_back(name);
    m_rootWritten = true;
    m_startTagOpen = true;
    m_contentWritten = false;
}

void FlexXMLWriter::EndElement()
{
    if (m_open.empty())
        throw FlexXMLError("no open element");
    const std::string name = std::move(m_open.back());
    m_open.pop_back();
    // Nothing has been written since the start tag, so the element closes as an empty tag.
    if (m_startTagOpen) {
        m_out << "/>";
        m_startTagOpen = false;
    } else {
        NewLine();
        m_out << "</" << name << '>';
    }
    m_contentWritten = false;
    // Ends the document with a line feed once the root closes.
    if (m_open.empty())
        m_out << '\n';
}

void FlexXMLWriter::Characters(const std::string& text)
{
    CheckText(text);
    if (m_open.empty())
        throw FlexXMLError("text outside the root element");
    CloseStartTag();
    // Empty text still closes the start tag, so the element gets a separate end tag. Because the
    // flag stays false, that end tag goes on its own line.
    if (!text.empty())
        m_contentWritten = true;
    WriteEscaped(m_out, text, false);
}

void FlexXMLWriter::CData(const std::string& text)
{
    CheckText(text);
    if (m_open.empty())
        throw FlexXMLError("text outside the root element");
    CloseStartTag();
    m_contentWritten = true;
    size_t from = 0;
    while (true) {
        const size_t end = text.find("]]>", from);
        // "]]" ends one section, ">" starts the next.
        const size_t stop = end == std::string::npos ? text.size() : end + 2;
        m_out << "<![CDATA[";
        m_out.write(text.data() + from, static_cast<std::streamsize>(stop - from));
        m_out << "]]>";
        if (end == std::string::npos)
            break;
        from = stop;
    }
}

void FlexXMLWriter::DataElement(const std::string& name, const std::string& text, const Attributes& attributes)
{
    StartElement(name, attributes);
    if (!text.empty())
        Characters(text);
    EndElement();
}

void FlexXMLWriter::EndDocument()
{
    if (!m_open.empty())
        throw FlexXMLError("element left open: " + m_open.back());
}
