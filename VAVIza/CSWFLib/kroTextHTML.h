// The HTML of text fields: a reader that gives one segment (text or tag) at a
// time, and a writer that nests FONT, B, I, U and A tags as runs open them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "KMCommon/Bazaar/TinyHTMLParser.h"

// A font of an open FONT tag. Colours are 0x00RRGGBB in the writer and
// 0x00BBGGRR in the reader.
struct FONT_TAG {
    std::wstring face;  // at most 255 characters
    int size = 0;       // points
    uint32_t color = 0;
};

struct ANCHOR_TAG {
    std::wstring href;    // at most 255 characters
    std::wstring target;  // at most 255 characters
};

// Faces, links and targets are cut to this many characters.
inline constexpr size_t kHTMLAttributeMax = 255;

class CPasteHTML {
public:
    struct SEG {
        enum : int { segTag = 0, segText = 1 };
        int m_nSegType = segText;
        std::wstring m_strSeg;  // the tag name in upper case, or the decoded text
        std::map<std::wstring, std::wstring> m_mapAttributes;  // upper-case names, decoded values
        // The value of the attribute of exactly that name; empty when absent.
        std::wstring GetAttribute(const wchar_t* name) const;
    };

    // The NUL-terminated text must outlive the reader.
    explicit CPasteHTML(const wchar_t* text) : m_parser(text) {}

    // The next segment; false at the end (an unfinished tag is dropped).
    bool GetSeg(SEG& seg);
    static std::wstring GetTagName(const wchar_t* tag) { return CTinyHTMLParser::GetTagName(tag); }
    // Quoted attributes of a tag text; the first of a name wins; &amp; &lt;
    // &gt; &quot; and &apos; in values are decoded.
    static void PasteAttribute(const wchar_t* tag, std::map<std::wstring, std::wstring>& attributes);
    // "#RRGGBB" as 0x00BBGGRR; 0 for any other text.
    static uint32_t StringToColor(const std::wstring& s);
    static std::wstring BaseConvert(int from, const std::wstring& s, int to)
    {
        return CTinyHTMLParser::BaseConvert(from, s, to);
    }

private:
    CTinyHTMLParser m_parser;
};

class CGenHTML {
public:
    class CHTMLTag {
    public:
        explicit CHTMLTag(const wchar_t* name) : m_strName(name) {}
        // The name is upper-cased.
        void SetAttribute(const wchar_t* name, const wchar_t* value);
        // <NAME A="v" ...>, attributes in name order, values escaped.
        operator std::wstring() const;

        std::wstring m_strName;
        std::map<std::wstring, std::wstring> m_mapAttributes;
    };

    // & < > as entities; the second and later spaces of a run as &nbsp;.
    void Text(const wchar_t* text);
    void Para(const wchar_t* align);
    void ParaEnd();
    void Font(const wchar_t* face, int size, unsigned long color);
    void FontEnd();
    void Bold();
    void BoldEnd();
    void Italic();
    void ItalicEnd();
    void Underline();
    void UnderlineEnd();
    void Anchor(const wchar_t* href, const wchar_t* target);
    void AnchorEnd();
    FONT_TAG TopFont() const { return style_stack_Font.empty() ? FONT_TAG() : style_stack_Font.back(); }
    ANCHOR_TAG TopAnchor() const { return style_stack_Anchor.empty() ? ANCHOR_TAG() : style_stack_Anchor.back(); }

    std::wstring m_strHTML;
    int m_nBoldDepth = 0;
    int m_nItalicDepth = 0;
    int m_nUnderlineDepth = 0;
    std::deque<FONT_TAG> style_stack_Font;
    std::deque<ANCHOR_TAG> style_stack_Anchor;
    std::deque<signed char> m_stackBold;
    std::deque<signed char> m_stackItalic;
    std::deque<signed char> m_stackUnderline;
    std::deque<signed char> m_stackFontOpened;
    std::deque<signed char> m_stackAnchorOpened;

private:
    void Open(const wchar_t* tag, int& depth, std::deque<signed char>& stack);
    void Close(const wchar_t* tag, int& depth, std::deque<signed char>& stack);
};

// Replaces every occurrence of `from`, left to right, going on after each
// inserted `to`.
inline std::string& replace_all(std::string& s, const std::string& from, const std::string& to)
{
    return CTinyHTMLParser::replace_all(s, from, to);
}
