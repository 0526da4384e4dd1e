/*
 * Carries HTML both ways for text fields. CPasteHTML reads through CTinyHTMLParser and decodes the
 * entities in attribute values, while CGenHTML appends to m_strHTML the tags, escaped attributes
 * and text it is given. Each opening call of the writer (Font, Bold, Italic, Underline, Anchor)
 * pushes a marker saying whether it wrote a tag, and the matching End call pops it and writes a
 * closing tag only if one was opened. Callers must therefore pair every opening call with its End
 * call, and a nested call that writes nothing still needs its End. Colours swap their outer bytes
 * between the parser's value and the one the reader returns.
 */
#include "VAVIza/CSWFLib/kroTextHTML.h"

#include <cwctype>

namespace {

// Attribute values: the entities the writer puts in, decoded with &amp; last.
void DecodeValue(std::wstring& v)
{
    CTinyHTMLParser::replace_all(v, L"&lt;", L"<");
    CTinyHTMLParser::replace_all(v, L"&gt;", L">");
    CTinyHTMLParser::replace_all(v, L"&quot;", L"\"");
    CTinyHTMLParser::replace_all(v, L"&apos;", L"'");
    CTinyHTMLParser::replace_all(v, L"&amp;", L"&");
}

std::wstring EscapeValue(const std::wstring& v)
{
    // The inverse of DecodeValue, used for every attribute the writer emits.
    std::wstring out;
    out.reserve(v.size());
    for (wchar_t c : v) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;  // the reader ends a tag at any '>'
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;  // either quote ends a value
        default: out += c;
        }
    }
    return out;
}

std::wstring Cut(const wchar_t* s)
{
    // Null reads as empty; longer values are cut to kHTMLAttributeMax characters.
    std::wstring v = s ? s : L"";
    if (v.size() > kHTMLAttributeMax) v.resize(kHTMLAttributeMax);
    return v;
}

}  // namespace

// --- reader ---

std::wstring CPasteHTML::SEG::GetAttribute(const wchar_t* name) const
{
    // An exact-match lookup; a missing name gives an empty string.
    auto it = m_mapAttributes.find(name ? name : L"");
    return it == m_mapAttributes.end() ? std::wstring() : it->second;
}

bool CPasteHTML::GetSeg(SEG& seg)
{
    CTinyHTMLParser::SEG s;
    const bool got = m_parser.GetSeg(s) != 0;
    // Text and attributes are cleared even when no segment is left; the type keeps its old value
    // in that case.
    seg.m_strSeg.clear();
    seg.m_mapAttributes.clear();
    if (!got) return false;
    seg.m_nSegType = s.type;
    seg.m_strSeg = std::move(s.text);
    seg.m_mapAttributes = std::move(s.attributes);
    for (auto& [name, value] : seg.m_mapAttributes) DecodeValue(value);
    return true;
}

void CPasteHTML::PasteAttribute(const wchar_t* tag, std::map<std::wstring, std::wstring>& attributes)
{
    std::map<std::wstring, std::wstring> parsed;
    CTinyHTMLParser::ParseAttribute(tag ? tag : L"", parsed);
    for (auto& [name, value] : parsed) {
        DecodeValue(value);
        // emplace leaves an attribute already in the map untouched, so earlier values win over
        // parsed ones.
        attributes.emplace(name, std::move(value));
    }
}

uint32_t CPasteHTML::StringToColor(const std::wstring& s)
{
    const auto rgb = static_cast<uint32_t>(CTinyHTMLParser::StringToColor(s));
    // Swaps the low and high bytes of the parser's value: 0x112233 becomes 0x332211.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// --- writer ---

void CGenHTML::CHTMLTag::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    std::wstring n = name ? name : L"";
    // Names are upper-cased, so "align" and "ALIGN" set one entry; the map then writes attributes
    // in name order.
    for (wchar_t& c : n) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    m_mapAttributes[n] = value ? value : L"";
}

CGenHTML::CHTMLTag::operator std::wstring() const
{
    std::wstring out = L"<" + m_strName;
    // Each value is escaped and double-quoted.
    for (const auto& [name, value] : m_mapAttributes) out += L" " + name + L"=\"" + EscapeValue(value) + L"\"";
    return out + L">";
}

void CGenHTML::Text(const wchar_t* text)
{
    if (!text) return;
    bool afterSpace = false;
    for (const wchar_t* p = text; *p; ++p) {
        const wchar_t c = *p;
        switch (c) {
        case L'&': m_strHTML += L"&amp;"; break;
        case L'<': m_strHTML += L"&lt;"; break;
        case L'>': m_strHTML += L"&gt;"; break;
        // The first space of a run is written plain and each later one as &nbsp;, so "a   b"
        // becomes "a &nbsp;&nbsp;b". Quotes are not escaped in text.
        case L' ': m_strHTML += afterSpace ? L"&nbsp;" : L" "; break;
        default: m_strHTML += c;
        }
        afterSpace = c == L' ';
    }
}

void CGenHTML::Para(const wchar_t* align)
{
    CHTMLTag tag(L"P");
    // ALIGN is always written, as ALIGN="" when align is null.
    tag.SetAttribute(L"ALIGN", align);
    m_strHTML += static_cast<std::wstring>(tag);
}

void CGenHTML::ParaEnd() { m_strHTML += L"</P>"; }

void CGenHTML::Font(const wchar_t* face, int size, unsigned long color)
{
    FONT_TAG font;
    font.face = Cut(face);
    font.size = size;
    font.color = static_cast<uint32_t>(color & 0xFFFFFF);
    CHTMLTag tag(L"FONT");
    wchar_t colour[8];
    // Writes the high byte first: 0x123456 becomes "#123456"; 8 characters hold '#', six digits
    // and the terminator.
    swprintf(colour, 8, L"#%.2X%.2X%.2X", (font.color >> 16) & 255, (font.color >> 8) & 255, font.color & 255);
    const std::wstring sizeText = std::to_wstring(size);
    // A nested FONT names only what differs from the enclosing open FONT; when nothing differs, no
    // tag is written and 0 is pushed so that FontEnd writes nothing.
    if (style_stack_Font.empty()) {
        tag.SetAttribute(L"FACE", font.face.c_str());
        tag.SetAttribute(L"SIZE", sizeText.c_str());
        tag.SetAttribute(L"COLOR", colour);
    } else {
        const FONT_TAG& top = style_stack_Font.back();
        if (top.face != font.face) tag.SetAttribute(L"FACE", font.face.c_str());
        if (top.size != font.size) tag.SetAttribute(L"SIZE", sizeText.c_str());
        if (top.color != font.color) tag.SetAttribute(L"COLOR", colour);
        if (tag.m_mapAttributes.empty()) {
            m_stackFontOpened.push_back(0);
            return;
        }
    }
    m_strHTML += static_cast<std::wstring>(tag);
    style_stack_Font.push_back(std::move(font));
    m_stackFontOpened.push_back(1);
}

void CGenHTML::FontEnd()
{
    // A FontEnd with no open Font is ignored.
    if (m_stackFontOpened.empty()) return;
    if (m_stackFontOpened.back() == 1) {
        m_strHTML += L"</FONT>";
        if (!style_stack_Font.empty()) style_stack_Font.pop_back();
    }
    m_stackFontOpened.pop_back();
}

void CGenHTML::Open(const wchar_t* tag, int& depth, std::deque<signed char>& stack)
{
    // Only the outermost call writes a tag: Bold, Bold, BoldEnd, BoldEnd writes one <B> and one
    // </B>, and depth only counts tags written.
    if (depth == 0) {
        m_strHTML += tag;
        ++depth;
        stack.push_back(1);
    } else {
        stack.push_back(0);
    }
}

void CGenHTML::Close(const wchar_t* tag, int& depth, std::deque<signed char>& stack)
{
    if (stack.empty()) return;
    if (stack.back() == 1) {
        m_strHTML += tag;
        --depth;
    }
    stack.pop_back();
}

void CGenHTML::Bold() { Open(L"<B>", m_nBoldDepth, m_stackBold); }
void CGenHTML::BoldEnd() { Close(L"</B>", m_nBoldDepth, m_stackBold); }
void CGenHTML::Italic() { Open(L"<I>", m_nItalicDepth, m_stackItalic); }
void CGenHTML::ItalicEnd() { Close(L"</I>", m_nItalicDepth, m_stackItalic); }
void CGenHTML::Underline() { Open(L"<U>", m_nUnderlineDepth, m_stackUnderline); }
void CGenHTML::UnderlineEnd() { Close(L"</U>", m_nUnderlineDepth, m_stackUnderline); }

void CGenHTML::Anchor(const wchar_t* href, const wchar_t* target)
{
    // Unlike Font, every anchor writes its tag, nested or not, with both HREF and TARGET present,
    // even when empty.
    ANCHOR_TAG a{Cut(href), Cut(target)};
    CHTMLTag tag(L"A");
    tag.SetAttribute(L"HREF", a.href.c_str());
    tag.SetAttribute(L"TARGET", a.target.c_str());
    m_strHTML += static_cast<std::wstring>(tag);
    m_stackAnchorOpened.push_back(1);
    style_stack_Anchor.push_back(std::move(a));
}

void CGenHTML::AnchorEnd()
{
    // Extra AnchorEnd calls are ignored.
    if (m_stackAnchorOpened.empty()) return;
    if (m_stackAnchorOpened.back() == 1) {
        m_strHTML += L"</A>";
        if (!style_stack_Anchor.empty()) style_stack_Anchor.pop_back();
    }
    m_stackAnchorOpened.pop_back();
}
