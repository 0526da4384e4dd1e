// The value types of a laid-out text: character format with its change mask,
// paragraph format, the run (text in one character format with its measured
// character widths) and the caret of an edit container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class oBinStream;
class iBinStream;
class CParagraph;
class CTextEditBase;

// A text position: x = column, y = row.
struct tagPOINT {
    int x = 0;
    int y = 0;
    bool operator==(const tagPOINT&) const = default;
};

struct tagRECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const tagRECT&) const = default;
};

// Lengths of a layout are clamped to this size so that sums of hostile
// values (huge fonts, long words) never overflow an int.
inline constexpr int kroTextMaxLength = 1 << 30;
int kroClampLength(long long v);

class CTextFormat {
public:
    enum emCharLocate : int { locNormal = 0, locSuperscript = 1, locSubscript = 2 };
    enum : unsigned {
        maskFace = 0x001,
        maskSize = 0x002,
        maskColor = 0x004,
        maskBold = 0x008,
        maskItalic = 0x010,
        maskSpacing = 0x020,
        maskLocate = 0x040,
        maskLink = 0x080,
        maskTarget = 0x100,
        maskAll = 0xFFFFFFFF,
    };

    CTextFormat() = default;
    CTextFormat(const wchar_t* face, int size, uint32_t color, signed char bold, signed char italic, int spacing,
                emCharLocate locate, const wchar_t* link, const wchar_t* target);

    // Face, size, bold, italic and location equal: runs that kern together.
    bool IsSame(const CTextFormat& o) const;
    bool operator==(const CTextFormat& o) const;
    void ChangeFormat(const CTextFormat& src, unsigned mask);
    // mask with the bits of differing fields cleared.
    unsigned Compare(const CTextFormat& other, unsigned mask) const;
    unsigned Compare(const CTextFormat& other, unsigned valid, unsigned mask) const;
    bool Read(iBinStream& s);
    void Write(oBinStream& s) const;

    std::wstring m_strFontFace;
    int m_nFontSize = 0;      // twips
    uint32_t m_clrFont = 0;   // 0x00BBGGRR
    signed char m_bBold = 0;
    signed char m_bItalic = 0;
    int m_nCharSpacing = 0;   // twips, may be negative
    emCharLocate m_eCharLocate = locNormal;
    std::wstring m_strLink;
    std::wstring m_strTarget;
};

class CParaFormat {
public:
    enum : unsigned { maskAlign = 0x01, maskLineSpacing = 0x02, maskMarginLeft = 0x04, maskMarginRight = 0x08, maskIndent = 0x10 };

    CParaFormat() = default;
    CParaFormat(uint32_t align, int lineSpacing, int marginLeft, int marginRight, int indent)
        : m_nAlignType(align), m_nLineSpacing(lineSpacing), m_nMarginLeft(marginLeft), m_nMarginRight(marginRight),
          m_nIndent(indent)
    {
    }
    unsigned Compare(const CParaFormat& other, unsigned valid, unsigned mask) const;

    uint32_t m_nAlignType = 0;  // 0 left, 1 centre, 2 right
    int m_nLineSpacing = 0;
    int m_nMarginLeft = 0;
    int m_nMarginRight = 0;
    int m_nIndent = 0;
};

// One run; a line owns its runs.
class CTextBlock : public CTextFormat {
public:
    CTextBlock(const CTextFormat& format, const wchar_t* text);
    CTextBlock(const CTextFormat& format, std::wstring text);
    virtual ~CTextBlock() = default;
    CTextBlock(const CTextBlock&) = delete;
    CTextBlock& operator=(const CTextBlock&) = delete;

    int GetLength() const { return static_cast<int>(m_strText.size()); }
    int GetCharWidth(int i) const;
    // Measures every character (kerning toward the next one, and across
    // runs of the same face, size and style); nothing without a line and
    // its edit container.
    void CalcWidth();
    void CalcWidth2();
    void CalcHeight();
    void ChangeFormat(const CTextFormat& fmt, unsigned mask);
    // Widest character under the changed format; -1 for an empty run.
    int TryChangeFormat(const CTextFormat& fmt, unsigned mask) const;
    void SetParent(CParagraph* line);
    // A new run of the characters [from, to); null when empty.
    CTextBlock* GetSub(int from, int to) const;
    void Break(int at, CTextBlock** left, CTextBlock** right) const;
    // Changes the text; the measurements are redone by CalcWidth.
    void SetText(std::wstring text);
    // Keeps the characters before `at` (and their widths).
    void KeepFront(int at);
    // Drops the characters before `at` (the widths of the rest stay).
    void DropFront(int at);
    // Appends the text of a run of the same format (and its widths).
    void Join(const CTextBlock& next);
    // Moves the run into a line (or measures it again in its own): only the
    // characters at its ends are measured anew.
    void MoveTo(CParagraph* line);
    // Format record, then the text in the stream's wide form. Read also
    // takes a text written as bytes of the local code page.
    bool Read(iBinStream& s);
    void Write(oBinStream& s) const;

    std::wstring m_strText;
    int m_nWidth = 0;
    int m_nAscent = 0;
    int m_nHeight = 0;
    std::vector<int> m_vWidths;
    CParagraph* m_pParagraph = nullptr;  // not owned

private:
    CTextEditBase* Edit() const;
    // Widths carried from the run this one was cut from (same format, same
    // container): only the last character needs measuring again.
    bool m_bCarriedWidths = false;
};

class CTECursor {
public:
    CTECursor() = default;
    virtual ~CTECursor() = default;
    void Install(CTextEditBase* edit, int x, int y, int width, int height);
    void Uninstall() { m_bInstalled = false; }
    void Move(int x, int y);
    void Move2(int x, int y);
    void SetWidth(int w) { m_nWidth = w; }
    void SetHeight(int h) { m_nHeight = h; }

    int m_x = 0;
    int m_y = 0;
    int m_nWidth = 0;   // pixels
    int m_nHeight = 0;  // twips
    bool m_bInstalled = false;
    bool m_bShown = false;
    CTextEditBase* m_pEdit = nullptr;
};
