/*
 * Walks a NUL-terminated wide string with one cursor, so each GetSeg call hands out the next text
 * run or tag. GetTagName and ParseAttribute split the inside of a tag, and replace_all decodes
 * four entities in text. Names are upper-cased with towupper, so they follow the current C locale.
 * BaseConvert and StringToColor work apart from the cursor and turn "#RRGGBB" into an integer by
 * going from base 16 to base 10 text.
 */
#include "KMCommon/Bazaar/TinyHTMLParser.h"

#include <cstdint>
#include <cwctype>

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

std::wstring Upper(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}

template <typename S>
S& ReplaceAll(S& s, const S& from, const S& to)
{
    if (from.empty())
        return s;
    // The next search starts just past the inserted text, so a replacement that contains `from` is
    // not scanned again: "xxx" with x→xx gives "xxxxxx" instead of looping, and "aab" with ab→b
    // gives "ab" in one pass.
    for (size_t pos = s.find(from); pos != S::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
    return s;
}

// Digit value by the simple rule: c - '0' below 'A', c - 'A' + 10 from 'A' up.
int64_t DigitValue(wchar_t c)
{
    return c < L'A' ? static_cast<int64_t>(c) - L'0' : static_cast<int64_t>(c) - L'A' + 10;
}

wchar_t DigitChar(unsigned d)
{
    return d < 10 ? static_cast<wchar_t>(L'0' + d) : static_cast<wchar_t>(L'A' + d - 10);
}

}  // namespace

CTinyHTMLParser::CTinyHTMLParser(const wchar_t* text) : m_pos(text ? text : L"") {}

int CTinyHTMLParser::GetSeg(SEG& seg)
{
    // Both fields are cleared before any early return, so a 0 result leaves an empty segment; type
    // keeps its old value then.
    seg.text.clear();
    seg.attributes.clear();
    if (*m_pos == 0)
        return 0;
    if (*m_pos != L'<') {
        const wchar_t* start = m_pos;
        while (*m_pos && *m_pos != L'<')
            ++m_pos;
        seg.type = 1;
        seg.text.assign(start, m_pos);
        // &amp; is decoded last so that a written "&amp;lt;" ends as the literal "&lt;" instead of
        // being decoded twice into "<".
        replace_all(seg.text, L"&lt;", L"<");
        replace_all(seg.text, L"&gt;", L">");
        replace_all(seg.text, L"&nbsp;", L" ");
        replace_all(seg.text, L"&amp;", L"&");
        return 1;
    }
    const wchar_t* start = ++m_pos;
    while (*m_pos && *m_pos != L'>')
        ++m_pos;
    if (*m_pos == 0)
        return 0;  // the text ends inside the tag: drop it
    const std::wstring tag(start, m_pos);
    // Stepping past '>' means a tag consumes at least two characters and a text run at least one,
    // so a loop over GetSeg always reaches the end.
    ++m_pos;
    seg.type = 0;
    seg.text = Upper(GetTagName(tag.c_str()));
    ParseAttribute(tag.c_str(), seg.attributes);
    return 1;
}

std::wstring CTinyHTMLParser::GetTagName(const wchar_t* p)
{
    const wchar_t* start = p;
    while (*p && !IsBlank(*p))
        ++p;
    return std::wstring(start, p);
}

void CTinyHTMLParser::ParseAttribute(const wchar_t* tag, std::map<std::wstring, std::wstring>& attributes)
{
    const wchar_t* p = tag;
    while (*p && !IsBlank(*p))
        ++p;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        const wchar_t* nameStart = p;
        while (*p && !IsBlank(*p) && *p != L'=')
            ++p;
        const std::wstring name(nameStart, p);
        while (IsBlank(*p))
            ++p;
        // A bare name such as "bold" is dropped; p already sits on the next name, so the loop goes
        // on from there.
        if (*p != L'=')
            continue;
        ++p;
        while (IsBlank(*p))
            ++p;
        if (*p != L'"' && *p != L'\'')
            continue;  // unquoted values are read as further names
        const wchar_t* valueStart = ++p;
        // Either quote character closes the value, whatever opened it: for href="u'v" the stored
        // value is "u".
        while (*p && *p != L'"' && *p != L'\'')
            ++p;
        // emplace leaves an existing key untouched, so the first value of a repeated name stays.
        attributes.emplace(Upper(name), std::wstring(valueStart, p));
        if (*p)
            ++p;
    }
}

std::wstring& CTinyHTMLParser::replace_all(std::wstring& s, const std::wstring& from, const std::wstring& to)
{
    return ReplaceAll(s, from, to);
}

std::string& CTinyHTMLParser::replace_all(std::string& s, const std::string& from, const std::string& to)
{
    return ReplaceAll(s, from, to);
}

std::wstring CTinyHTMLParser::BaseConvert(int fromBase, const std::wstring& number, int toBase)
{
    if (fromBase < 2 || fromBase > 36 || toBase < 2 || toBase > 36)
        return std::wstring();
    const std::wstring n = Upper(number);
    const size_t point = n.find(L'.');
    const size_t intEnd = point == std::wstring::npos ? n.size() : point;
    // Unsigned arithmetic: digits are not validated, so huge values wrap
    // instead of overflowing.
    uint64_t value = 0;
    for (size_t i = 0; i < intEnd; ++i)
        value = value * static_cast<uint64_t>(fromBase) + static_cast<uint64_t>(DigitValue(n[i]));
    std::wstring out;
    for (; value > 0; value /= static_cast<uint64_t>(toBase))
        out.insert(out.begin(), DigitChar(static_cast<unsigned>(value % static_cast<uint64_t>(toBase))));
    if (point == std::wstring::npos)
        return out;
    double fraction = 0;
    // Horner's rule run from the last digit back to the point: for hex "1.8" the fraction is (0 +
    // 8) / 16 = 0.5.
    for (size_t i = n.size(); i > point + 1; --i)
        fraction = (fraction + static_cast<double>(DigitValue(n[i - 1]))) / fromBase;
    out += L'.';
    for (int k = 0; k < 10; ++k) {
        fraction *= toBase;
        // Clamping keeps each digit within 0 to toBase - 1 when unvalidated digits make the
        // fraction negative or too large; for 0.5 into base 10 the first step gives 5 and leaves
        // 0.
        double whole = fraction < 0 ? 0 : fraction;
        unsigned d = whole >= toBase ? static_cast<unsigned>(toBase - 1) : static_cast<unsigned>(whole);
        out += DigitChar(d);
        fraction -= d;
    }
    return out;
}

int CTinyHTMLParser::StringToColor(const std::wstring& text)
{
    if (text.size() != 7 || text[0] != L'#')
        return 0;
    // For "#FF0000" the hex digits become the decimal text "16711680", which the loop reads back;
    // "#000000" converts to an empty string and so gives 0.
    const std::wstring decimal = BaseConvert(16, text.substr(1), 10);
    uint64_t v = 0;
    for (wchar_t c : decimal)
        v = v * 10 + static_cast<uint64_t>(c - L'0');
    return static_cast<int>(static_cast<uint32_t>(v));
}
