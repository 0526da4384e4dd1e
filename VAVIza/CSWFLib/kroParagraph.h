// One display line of a text: a paragraph's head line or one of the
// continuation lines that line breaking made. A line owns its runs, carries
// the paragraph format values and lays out its paragraph (line breaking with
// word wrap and region widening). Positions are twips relative to the text
// region's top-left corner.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "VAVIza/CSWFLib/kroTextFormat.h"

class CTextEditBase;
class CCharIterator;

class CParagraph {
public:
    using BlockList = std::list<std::unique_ptr<CTextBlock>>;
    using BlockIt = BlockList::iterator;

    CParagraph(CTextEditBase* edit, signed char head, uint32_t align, int lineSpacing, int marginLeft,
               int marginRight, int indent);
    virtual ~CParagraph() = default;
    CParagraph(const CParagraph&) = delete;
    CParagraph& operator=(const CParagraph&) = delete;

    // --- measurements ---
    void CalcHeight();
    // Sets the top (40 plus the heights above); returns the row.
    int CalcDrawY();
    void CalcDownY();
    int GetWidth() const;
    int GetLength() const;
    int GetTextBlockCount() const { return static_cast<int>(m_TextBlockList.size()); }
    std::wstring GetText() const;
    int GetAdjustMaxWidth() const;
    int GetPageWidth() const;
    // Width available to the runs (the indent counts on a head line).
    int GetPageWidth2() const;
    int GetPageWidth3() const;
    // Region right edge at which a character of width w just fits.
    int GenMinRight(int w) const;
    int GetDrawX() const;
    int GetDrawX(const CTextBlock* b) const;
    int GetDrawX(int column);
    int ColumnFromPixelX(int x) const;
    void GetParaFormat(CParaFormat& out) const;
    void SetAlignTypeType(uint32_t align, signed char);

    // --- run positions ---
    CTextBlock* BlockFromIndex(int column, int* offset, int* clamped);
    CTextBlock* BlockFromIndex2(int column, int* offset, int* clamped);
    int ColumnFromTextBlockPtr(const CTextBlock* b) const;
    // Break character (space or hyphen) from pos in b; dir 1 forward, else
    // backward within this line.
    CTextBlock* FindRetChar(CTextBlock* b, int& pos, int dir);
    CTextBlock* FindChar(CTextBlock* b, int& pos, wchar_t ch, int dir);
    static bool IsRetChar(wchar_t c) { return c == 32 || c == 45; }
    bool IsFirstTextBlock(const CTextBlock* b) const;
    bool IsLastTextBlock(const CTextBlock* b) const;
    CTextBlock* GetFirstTextBlock() const { return m_TextBlockList.front().get(); }
    CTextBlock* GetLastTextBlock() const { return m_TextBlockList.back().get(); }
    CCharIterator Begin();
    CCharIterator End();
    BlockIt Find(const CTextBlock* b);

    // --- editing ---
    // Take the run.
    void Append(CTextBlock* b);
    void InsertToFirst(CTextBlock* b);
    // Copy src's format and text into the line at column.
    void Insert(int column, const CTextBlock* src, bool redraw);
    void Insert(int column, const wchar_t* text, bool redraw);
    void Insert2(int column, const CTextBlock* src);
    void Insert2(int column, const wchar_t* text);
    // Drops empty runs (one stays), joins neighbours of equal format.
    void Optimiz();
    // Remove this line from its text and delete it (this is gone afterwards).
    void DeleteNoDraw();
    void Delete(bool redraw);
    void AutoUpdate(bool redraw);
    void ReDraw(bool redraw);
    void ReDrawDown(bool redraw);
    std::unique_ptr<CParagraph> Clone(CTextEditBase* edit) const;
    bool Read(iBinStream& s);
    void Write(oBinStream& s) const;

    // --- layout ---
    // Lays out this line's paragraph; the counter (when given) receives the
    // number of lines inserted. True when something changed.
    bool Arrange(int* newLines);
    // One line's step: break it when too wide, else pull up from the next
    // continuation line. `nesting` counts the steps of one layout pass.
    bool Arrange(int* newLines, int& nesting);
    void DebugShowWidths() {}

    int Row() const;

    CTextEditBase* m_pEdit;
    signed char m_bParaHead;
    int m_nHeight = 0;
    int m_nAscent = 0;
    int m_nDrawY = 0;
    uint32_t m_nAlignType;
    int m_nLineSpacing;
    int m_nMarginLeft;
    int m_nMarginRight;
    int m_nIndent;
    BlockList m_TextBlockList;

private:
    tagRECT Region() const;
    CParagraph* NextLine() const;
    // Step 1 of the single-line step: moves the overflow to the next line, or
    // widens the region (counted in `widenings`).
    bool BreakLine(int* newLines, int& widenings);
    bool PullUp();
    void InsertRun(int column, const CTextBlock* src, bool arrange, bool redraw);
};

// Walks the characters of one paragraph across its lines.
class CCharIterator {
public:
    CCharIterator(CParagraph* line, int column);
    virtual ~CCharIterator() = default;
    bool IsError() const;
    wchar_t operator*() const;
    void operator++(int);
    void operator--(int);
    // (column of the run + index + 1, row)
    tagPOINT GetXY() const;
    bool operator==(const CCharIterator& o) const
    {
        return m_pLine == o.m_pLine && m_itBlock == o.m_itBlock && m_nIndex == o.m_nIndex;
    }
    bool operator!=(const CCharIterator& o) const { return !(*this == o); }

    CParagraph* m_pLine;
    CParagraph::BlockIt m_itBlock;
    int m_nIndex = 0;
};
