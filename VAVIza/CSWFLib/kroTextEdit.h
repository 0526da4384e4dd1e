// The editing engine of one text: caret and selection over the text's lines,
// the format at the caret, character metrics through the library's fonts,
// the editing primitives, the clipboard stream and the undo history.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroTextCommands.h"
#include "VAVIza/CSWFLib/kroTextFormat.h"

class kroText;
class CParagraph;

class CTextEditBase : public CTEInvoker {
public:
    CTextEditBase();
    ~CTextEditBase() override;

    // --- start and end ---
    int StartEdit();
    void EndEdit();

    // --- the owner's data ---
    std::vector<std::unique_ptr<CParagraph>>* Lines() const;
    int LineCount() const;
    // Null past the lines.
    CParagraph* Line(int row) const;
    int RowFromParagraphPtr(const CParagraph* line) const;
    tagRECT GetRTRegion() const;
    void SetRTRegion(const tagRECT& r);

    // --- metrics (twips) ---
    int GetCharWidth(wchar_t c, wchar_t next, const CTextFormat& fmt) const;
    void GetFontHeight(const CTextFormat& fmt, int& height, int& ascent) const;

    // --- queries ---
    int GetFirstIndex() const { return 0; }
    bool CursorAtFirst() const { return m_nCurCol == 0; }
    int GetLastIndex() const;
    bool CursorAtLast() const { return m_nCurCol == GetLastIndex(); }
    bool CanInsertChar(wchar_t c) const { return c != 9; }
    void GetSel(tagPOINT& start, tagPOINT& end) const;
    bool SelectIsEmpty() const { return m_ptSelStart == m_ptSelEnd; }
    bool InSel(int x, int y) const;
    int GetHeight() const;
    CParagraph* GetHeadLine(int row) const;
    int GetParagraphs(int& first, int& last) const;
    unsigned GetParaFormat(CParaFormat& out) const;
    unsigned GetFormat(CTextFormat& out);
    int GetAllMinWidth() const;
    bool IsEmpty() const;
    std::wstring GetText() const;
    void GetCharRect(int x, int y, tagRECT& r);
    void PixelToTextCrood(const tagPOINT& p, int& col, int& row) const;

    // --- locks ---
    void LockUpdate() { ++m_nUpdateLock; }
    void UnlockUpdate() { --m_nUpdateLock; }
    void LockDraw() { ++m_nDrawLock; }
    void UnlockDraw() { --m_nDrawLock; }
    void LockSendUpdate() { ++m_nSendUpdateLock; }
    void UnlockSendUpdate();

    // --- caret and selection ---
    void AdjustLocate(long& x, long& y) const;
    void AdjustLocate(int& x, int& y) const;
    void MoveCursor(int x, int y, signed char quiet);
    void MoveCursor(signed char quiet) { MoveCursor(m_nCurCol, m_nCurRow, quiet); }
    void MoveToFirst() { MoveCursor(0, m_nCurRow, false); }
    void MoveToLast();
    void SetSel(tagPOINT a, tagPOINT b, signed char = true);
    void SelToCursor(signed char redraw);
    void ClearSelect(signed char redraw);
    void UpdateSelectRange(signed char redraw);
    void SelectWord(int x, int y);

    // --- drawing protocol ---
    void UpdateLine(CParagraph* line, signed char all);
    void UpdateLine(int first, int last, signed char all);

    // --- editing primitives ---
    int Return();
    void Replace(const wchar_t* text, signed char redraw);
    void ChangeFormat(const CTextFormat& fmt, unsigned mask);
    int InsertUnicodeText(const wchar_t* s);
    int InsertText(const char* s);
    // The number of characters read from a clipboard stream.
    unsigned long InsertRawData(const char* data, unsigned long size);
    bool CheckBounds();
    void ChangeRegion(const tagRECT& r);
    void ChangeRegion(const tagRECT& r, const tagRECT& old);

    // --- copies of the selection ---
    void CopyToStream(oBinStream& s);
    void CopyTextToWideString(std::wstring& out);
    void CopyTextToAnsiString(std::string& out);
    static void WriteAnsiCharToBinStream(std::string& out, const std::wstring& text);

    // --- undoable operations ---
    void Delete();
    void SetFontFace(const wchar_t* face);
    void SetFontSize(int size);
    void SetFontColor(unsigned long color);
    void SetFontBold(signed char bold);
    void SetFontItalic(signed char italic);
    void SetCharSpacing(int spacing);
    void SetCharLocate(CTextFormat::emCharLocate locate);
    void SetLink(const std::wstring& link);
    void SetTarget(const std::wstring& target);
    void SetAlignType(unsigned align);
    void SetLineSpacing(int spacing);
    void SetIndent(int indent);
    void SetMarginLeft(int margin);
    void SetMarginRight(int margin);

    // --- notifications (forwarded to the views) ---
    virtual void DrawChar(int x, int y, int width, int runHeight, int runAscent, int lineAscent, int lineHeight,
                          wchar_t c, const CTextFormat& fmt, tagPOINT* pos, signed char);
    virtual void FillSolidRect(int x, int y, int width, int height, unsigned long colour, signed char);
    virtual void UpdateAll();
    virtual void ReDraw(tagRECT* r);
    virtual void RepaintDesignWnd();
    virtual void RestoreBackground(tagRECT& r);
    virtual void OnSelChanged();
    virtual void OnFormatChange();
    virtual void OnBeforeSelChange();
    virtual void OnReposCursor(int x, int y, int& a, int& b, int& c, int& d, signed char send);

    // Layout passes (line breaking, region changes) nest through region
    // commands; past this depth a line is not widened again.
    static constexpr int kMaxLayoutNesting = 4;

    kroText* m_pText = nullptr;  // owner, not owned
    CTextBlock* m_pCurBlock = nullptr;
    int m_nCurCol = 0;
    int m_nCurOffset = 0;
    CParagraph* m_pCurLine = nullptr;
    int m_nCurRow = 0;
    CTextFormat m_curFormat;
    CParaFormat m_curParaFormat;
    CTextFormat m_defFormat;
    CParaFormat m_defParaFormat;
    tagPOINT m_ptSelStart;
    tagPOINT m_ptSelEnd;
    bool m_bInsertMode = true;
    CTECursor m_cursor;
    int m_nUpdateLock = 0;
    int m_nDrawLock = 0;
    int m_nSendUpdateLock = 0;
    std::list<CTextEditBase*> m_lstViews;  // not owned
    int m_nLayoutDepth = 0;

private:
    // The runs of a clipboard stream, one list per paragraph.
    void InsertParagraphs(std::vector<std::vector<std::unique_ptr<CTextBlock>>>& paragraphs);
    void ArrangeAll();
};
