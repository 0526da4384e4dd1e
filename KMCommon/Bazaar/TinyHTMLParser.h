// Reads the HTML subset of dynamic text fields one segment at a time: a run of
// text (with &lt; &gt; &nbsp; &amp; decoded) or one tag with its upper-cased
// name and quoted attributes. No tree, no nesting checks.
#pragma once

#include <map>
#include <string>

class CTinyHTMLParser {
public:
    struct SEG {
        int type = 0;  // 1 text, 0 tag
        std::wstring text;  // decoded text, or the tag name in upper case ("/P" for a closing tag)
        std::map<std::wstring, std::wstring> attributes;  // upper-cased names, values as written
    };

    // The caller keeps the NUL-terminated text alive while parsing.
    explicit CTinyHTMLParser(const wchar_t* text);

    // 1 when a segment was filled, 0 at the end (or inside an unclosed tag).
    int GetSeg(SEG& seg);

    // Characters from p up to the first NUL, tab or space.
    static std::wstring GetTagName(const wchar_t* p);
    // Fills the map from a tag's text without its angle brackets; only quoted
    // values are stored and the first value of a name wins.
    static void ParseAttribute(const wchar_t* tag, std::map<std::wstring, std::wstring>& attributes);

    // Replaces every occurrence of `from` (not empty) left to right, going on
    // after each replacement; returns the string.
    static std::wstring& replace_all(std::wstring& s, const std::wstring& from, const std::wstring& to);
    static std::string& replace_all(std::string& s, const std::string& from, const std::string& to);

    // The number rewritten from one base to another (2 to 36; empty otherwise);
    // a fraction gets exactly ten digits.
    static std::wstring BaseConvert(int fromBase, const std::wstring& number, int toBase);
    // "#RRGGBB" to its value; 0 for any other text.
    static int StringToColor(const std::wstring& text);

private:
    const wchar_t* m_pos;
};
