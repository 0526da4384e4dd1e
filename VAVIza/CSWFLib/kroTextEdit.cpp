/*
 * Implements the text editor that sits over a paragraph list owned by m_pText: it measures
 * characters through the library fonts, maps caret, selection and pixel positions onto rows and
 * columns, and edits runs (CTextBlock) inside paragraph lines (CParagraph). Each row is one
 * laid-out line, and a paragraph is a head row (m_bParaHead set) plus the continuation rows after
 * it. Edits change the runs, then re-arrange from the paragraph head and move the caret, which
 * also reloads m_curFormat. Drawing and notification calls are forwarded to every editor in
 * m_lstViews. StartEdit must run before editing so the cursor is installed and at least one line
 * exists.
 */
#include "VAVIza/CSWFLib/kroTextEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "KMCommon/common/CodePage.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

// Returns null when the data keeper has no library; bold and italic are passed to GetFont on every
// call, and only the narrow face name is cached.
kroFont* FontOf(const CTextFormat& fmt)
{
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    if (!lib) return nullptr;
    // Layout asks for the same face character after character.
    thread_local std::wstring lastFace;
    thread_local std::string lastName;
    // The conversion reruns only when the face changes or the cached name is empty, so a face that
    // converts to an empty string is converted on every call.
    if (lastName.empty() || lastFace != fmt.m_strFontFace) {
        lastFace = fmt.m_strFontFace;
        lastName = _MY_W2A_V2(fmt.m_strFontFace);
    }
    return lib->GetFont(lastName.c_str(), fmt.m_bBold == 1, fmt.m_bItalic == 1);
}

// The clamp to plus or minus 1e12 keeps the double inside the range of long long before the cast,
// and kroClampLength then bounds the result to a valid length.
int Scaled(double v) { return kroClampLength(static_cast<long long>(std::clamp(v, -1e12, 1e12))); }

using RunCopies = std::vector<std::unique_ptr<CTextBlock>>;

}  // namespace

// The default format uses Times New Roman at size 480 with normal character placement; every other
// field is zero or empty.
CTextEditBase::CTextEditBase()
    : m_defFormat(L"Times New Roman", 480, 0, 0, 0, 0, CTextFormat::locNormal, L"", L"")
{
}

// Commands are cleared before the cursor is uninstalled and the view list emptied.
CTextEditBase::~CTextEditBase()
{
    ClearCommands();
    m_cursor.Uninstall();
    m_lstViews.clear();
}

// --- start and end ---

int CTextEditBase::StartEdit()
{
    // All three lock counters restart at zero, so an edit session never inherits a lock left over
    // from an earlier session.
    m_nUpdateLock = m_nDrawLock = m_nSendUpdateLock = 0;
    m_ptSelStart = m_ptSelEnd = tagPOINT{};
    m_cursor.Install(this, 0, 0, 2, 0);
    // This runs only when m_pText exists but holds no lines; the new line is a paragraph head with
    // one empty run in the current format, so the caret always has a block to sit in.
    if (Lines() && Lines()->empty()) {
        auto line = std::make_unique<CParagraph>(this, 1, m_curParaFormat.m_nAlignType, m_curParaFormat.m_nLineSpacing,
                                                 0, 0, 0);
        CParagraph* first = line.get();
        Lines()->push_back(std::move(line));
        first->Append(new CTextBlock(m_curFormat, L""));
        first->CalcDrawY();
        // These setters go through ExecCommand, and ClearCommands runs after them, so the setup
        // commands are not left in the command list.
        SetIndent(m_curParaFormat.m_nIndent);
        SetMarginLeft(m_curParaFormat.m_nMarginLeft);
        SetMarginRight(m_curParaFormat.m_nMarginRight);
    }
    ClearCommands();
    ReDraw(nullptr);
    MoveCursor(0, 0, false);
    return 0;
}

void CTextEditBase::EndEdit()
{
    ClearCommands();
    m_cursor.Uninstall();
}

// --- the owner's data ---

std::vector<std::unique_ptr<CParagraph>>* CTextEditBase::Lines() const { return m_pText ? &m_pText->m_lines : nullptr; }

// Without m_pText the editor reports zero lines, and every query below treats that as an empty
// document.
int CTextEditBase::LineCount() const { return m_pText ? static_cast<int>(m_pText->m_lines.size()) : 0; }

// Returns null for any row outside 0 to LineCount()-1, and callers such as GetLastIndex rely on
// that to probe the row after the caret.
CParagraph* CTextEditBase::Line(int row) const
{
    return row >= 0 && row < LineCount() ? m_pText->m_lines[static_cast<size_t>(row)].get() : nullptr;
}

// Linear search by pointer identity; returns -1 when the paragraph is not in the list.
int CTextEditBase::RowFromParagraphPtr(const CParagraph* line) const
{
    for (int r = 0; r < LineCount(); ++r)
        if (m_pText->m_lines[static_cast<size_t>(r)].get() == line) return r;
    return -1;
}

tagRECT CTextEditBase::GetRTRegion() const { return m_pText ? m_pText->m_rcRegion : tagRECT{}; }

void CTextEditBase::SetRTRegion(const tagRECT& r)
{
    if (m_pText) m_pText->m_rcRegion = r;
}

// --- metrics ---

int CTextEditBase::GetCharWidth(wchar_t c, wchar_t next, const CTextFormat& fmt) const
{
    // The width is the font's advance for c, kerned against next, scaled by font size over 1020.
    // For example, an advance of 1020 at size 480 gives 480, and any placement other than
    // locNormal halves it to 240.
    kroFont* font = FontOf(fmt);
    if (!font) return 0;
    const int advance = font->GetAdvance(static_cast<uint32_t>(c), static_cast<uint32_t>(next));
    int width = Scaled(advance * (fmt.m_nFontSize / 1020.0));
    if (fmt.m_eCharLocate != CTextFormat::locNormal) width /= 2;
    return width;
}

// Both outputs stay zero when the font is missing or GetSizeMetrics fails.
void CTextEditBase::GetFontHeight(const CTextFormat& fmt, int& height, int& ascent) const
{
    height = ascent = 0;
    kroFont* font = FontOf(fmt);
    long h = 0, a = 0;
    if (!font || !font->GetSizeMetrics(h, a)) return;
    // Each metric is multiplied by 0.3125 and truncated, then multiplied by size/1024 and
    // truncated again. For example, h = 1000 gives 312, and at size 1024 the height stays 312.
    const double scale = fmt.m_nFontSize * 0.0009765625;
    height = Scaled(std::trunc(std::trunc(h * 0.3125) * scale));
    ascent = Scaled(std::trunc(std::trunc(a * 0.3125) * scale));
}

// --- queries ---

int CTextEditBase::GetLastIndex() const
{
    // Gives the caret's end column for the current row; 0 when the row does not exist.
    CParagraph* line = Line(m_nCurRow);
    if (!line) return 0;
    CParagraph* next = Line(m_nCurRow + 1);
    // When the next row continues the same paragraph, it depends on the next row's first
    // character. A leading space (32) keeps the full length; otherwise the column stops one short
    // of the end.
    if (next && !next->m_bParaHead) {
        const std::wstring text = next->GetText();
        return !text.empty() && text[0] == 32 ? line->GetLength() : line->GetLength() - 1;
    }
    return line->GetLength();
}

void CTextEditBase::GetSel(tagPOINT& start, tagPOINT& end) const
{
    start = m_ptSelStart;
    end = m_ptSelEnd;
}

// The test is half-open on each row: the start column is inside and the end column is not. Middle
// rows run from 0 to their full length.
bool CTextEditBase::InSel(int x, int y) const
{
    if (y < m_ptSelStart.y || y > m_ptSelEnd.y) return false;
    const int from = y == m_ptSelStart.y ? m_ptSelStart.x : 0;
    CParagraph* line = Line(y);
    const int to = y == m_ptSelEnd.y ? m_ptSelEnd.x : (line ? line->GetLength() : 0);
    return x >= from && x < to;
}

int CTextEditBase::GetHeight() const
{
    // The heights are summed in long long and clamped, so many tall rows cannot overflow int.
    long long h = 0;
    for (int r = 0; r < LineCount(); ++r) h += Line(r)->m_nHeight;
    return kroClampLength(h);
}

CParagraph* CTextEditBase::GetHeadLine(int row) const
{
    // The row is clamped into range first. The walk back stops at row 0 even when that row is not
    // marked as a head.
    row = std::clamp(row, 0, std::max(LineCount() - 1, 0));
    while (row > 0 && !Line(row)->m_bParaHead) --row;
    return Line(row);
}

// Widens [first, last] outward to whole paragraphs. first moves back to its head, and last moves
// forward until the next row is a head. Returns the line count, or 0 with both set to 0 when
// empty.
int CTextEditBase::GetParagraphs(int& first, int& last) const
{
    const int count = LineCount();
    if (count == 0) {
        first = last = 0;
        return 0;
    }
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);
    while (first > 0 && !Line(first)->m_bParaHead) --first;
    while (last + 1 < count && !Line(last + 1)->m_bParaHead) ++last;
    return count;
}

// Starts from the first paragraph's format and folds each later paragraph head's format into the
// mask with Compare. The mask starts all ones, which is also what an empty document returns.
unsigned CTextEditBase::GetParaFormat(CParaFormat& out) const
{
    int first = m_ptSelStart.y, last = m_ptSelEnd.y;
    if (GetParagraphs(first, last) == 0) return 0xFFFFFFFF;
    Line(first)->GetParaFormat(out);
    unsigned mask = 0xFFFFFFFF;
    for (int r = first + 1; r <= last; ++r) {
        CParagraph* line = Line(r);
        if (!line->m_bParaHead) continue;
        CParaFormat f;
        line->GetParaFormat(f);
        mask = f.Compare(out, 0xFFFFFFFF, mask);
    }
    return mask;
}

// With no selection, the current caret format is returned with a full mask. Otherwise out becomes
// the format of the run holding the selection end, and each run from the start up to but not
// including that run is folded in with Compare.
unsigned CTextEditBase::GetFormat(CTextFormat& out)
{
    if (SelectIsEmpty() || LineCount() == 0) {
        out = m_curFormat;
        return 0xFFFFFFFF;
    }
    AdjustLocate(m_ptSelStart.x, m_ptSelStart.y);
    AdjustLocate(m_ptSelEnd.x, m_ptSelEnd.y);
    CParagraph* startLine = Line(m_ptSelStart.y);
    CParagraph* endLine = Line(m_ptSelEnd.y);
    int so = 0, eo = 0;
    CTextBlock* sb = startLine->BlockFromIndex(m_ptSelStart.x, &so, nullptr);
    CTextBlock* eb = endLine->BlockFromIndex(m_ptSelEnd.x, &eo, nullptr);
    if (!sb || !eb) return 0xFFFFFFFF;
    out = *eb;
    if (sb == eb) return 0xFFFFFFFF;
    auto it = startLine->Find(sb);
    // When the start offset sits at the very end of its run, that run holds no selected
    // characters, so comparison begins at the next run.
    if (so == sb->GetLength()) ++it;
    unsigned mask = 0xFFFFFFFF;
    if (startLine == endLine) {
        for (; it != startLine->m_TextBlockList.end() && it->get() != eb; ++it) mask = (*it)->Compare(out, mask);
        return mask;
    }
    for (; it != startLine->m_TextBlockList.end(); ++it) mask = (*it)->Compare(out, mask);
    for (int r = m_ptSelStart.y + 1; r < m_ptSelEnd.y; ++r)
        for (auto& b : Line(r)->m_TextBlockList) mask = b->Compare(out, mask);
    for (auto& b : endLine->m_TextBlockList) {
        if (b.get() == eb) break;
        mask = b->Compare(out, mask);
    }
    return mask;
}

int CTextEditBase::GetAllMinWidth() const
{
    // Returns one more than the widest adjusted line width, so the result is never below 0 when
    // lines exist, and 1 for an empty document.
    if (LineCount() == 0) return 1;
    int widest = -1;
    for (int r = 0; r < LineCount(); ++r) widest = std::max(widest, Line(r)->GetAdjustMaxWidth());
    return kroClampLength(1LL + widest);
}

bool CTextEditBase::IsEmpty() const
{
    for (int r = 0; r < LineCount(); ++r)
        if (Line(r)->GetLength() > 0) return false;
    return true;
}

std::wstring CTextEditBase::GetText() const
{
    std::wstring text;
    for (int r = 0; r < LineCount(); ++r) {
        // Rows are joined with a single L'\n', continuation rows included. No separator follows
        // the last row.
        if (r > 0) text += L'\n';
        text += Line(r)->GetText();
    }
    return text;
}

// Out-of-range coordinates are clamped to the nearest row and column. The rectangle is as wide as
// the character at that column and as tall as the whole line; the width is 0 at the end of the
// line, where no block is found.
void CTextEditBase::GetCharRect(int x, int y, tagRECT& r)
{
    r = tagRECT{};
    if (LineCount() == 0) return;
    CParagraph* line = Line(std::clamp(y, 0, LineCount() - 1));
    const int column = std::clamp(x, 0, line->GetLength());
    r.left = line->GetDrawX(column);
    r.top = line->m_nDrawY;
    int offset = 0;
    CTextBlock* b = line->BlockFromIndex(column, &offset, nullptr);
    r.right = kroClampLength(static_cast<long long>(r.left) + (b ? b->GetCharWidth(offset) : 0));
    r.bottom = kroClampLength(static_cast<long long>(r.top) + line->m_nHeight);
}

// Finds the row by adding up row heights from the top. A y above 0 maps to row 0, and a y past the
// last row maps to the last row.
void CTextEditBase::PixelToTextCrood(const tagPOINT& p, int& col, int& row) const
{
    col = row = 0;
    if (LineCount() == 0) return;
    row = LineCount() - 1;
    if (p.y < 0) {
        row = 0;
    } else {
        long long top = 0;
        for (int r = 0; r < LineCount(); ++r) {
            const long long bottom = top + Line(r)->m_nHeight;
            if (p.y >= top && p.y < bottom) {
                row = r;
                break;
            }
            top = bottom;
        }
    }
    CParagraph* line = Line(row);
    long long x = line->GetDrawX();
    // A point left of the line's drawing start gives column 0. A point right of every character
    // gives the line length, which puts the caret after the last character.
    if (p.x < x) return;
    int column = 0;
    for (const auto& b : line->m_TextBlockList)
        for (int i = 0; i < b->GetLength(); ++i, ++column) {
            const int w = b->GetCharWidth(i);
            if (p.x >= x && p.x < x + w) {
                col = column;
                return;
            }
            x += w;
        }
    col = line->GetLength();
}

void CTextEditBase::UnlockSendUpdate()
{
    // The caret position is sent to the views only when the last nested lock is released; the four
    // output values are scratch.
    if (--m_nSendUpdateLock == 0) {
        int a = 0, b = 0, c = 0, d = 0;
        OnReposCursor(m_cursor.m_x, m_cursor.m_y, a, b, c, d, true);
    }
}

// --- caret and selection ---

void CTextEditBase::AdjustLocate(int& x, int& y) const
{
    const int count = LineCount();
    if (count == 0) {
        x = y = 0;
        return;
    }
    // A row past the end snaps to the end of the last line rather than just clamping the column.
    // Rows inside the range clamp the column to 0 through the line length.
    if (y < 0) y = 0;
    if (y >= count) {
        y = count - 1;
        x = Line(y)->GetLength();
        return;
    }
    x = std::clamp(x, 0, Line(y)->GetLength());
}

void CTextEditBase::AdjustLocate(long& x, long& y) const
{
    // Each value is clamped to plus or minus kroTextMaxLength before narrowing to int, so large
    // long coordinates cannot wrap.
    int ix = static_cast<int>(std::clamp<long>(x, -kroTextMaxLength, kroTextMaxLength));
    int iy = static_cast<int>(std::clamp<long>(y, -kroTextMaxLength, kroTextMaxLength));
    AdjustLocate(ix, iy);
    x = ix;
    y = iy;
}

// Updates the caret row, line, block, offset and column, and copies the block's format into
// m_curFormat. It then places and sizes the cursor widget; a non-zero quiet uses Move2 instead of
// Move.
void CTextEditBase::MoveCursor(int x, int y, signed char quiet)
{
    if (LineCount() == 0) return;
    const int row = std::clamp(y, 0, LineCount() - 1);
    m_nCurRow = row;
    m_pCurLine = Line(row);
    int offset = 0, column = 0;
    m_pCurBlock = m_pCurLine->BlockFromIndex(x, &offset, &column);
    m_nCurOffset = offset;
    m_nCurCol = column;
    if (!m_pCurBlock) return;
    m_curFormat = *m_pCurBlock;
    // At column 0 of a continuation row, the caret picks up the previous row's last run format, so
    // typing there continues the paragraph's style rather than the next run's.
    if (column == 0 && !m_pCurLine->m_bParaHead && row > 0 && m_pCurLine->IsFirstTextBlock(m_pCurBlock) &&
        !Line(row - 1)->m_TextBlockList.empty())
        m_curFormat = *Line(row - 1)->GetLastTextBlock();
    tagRECT r;
    GetCharRect(m_nCurCol, row, r);
    if (quiet)
        m_cursor.Move2(r.left, r.top);
    else
        m_cursor.Move(r.left, r.top);
    // The cursor height leaves out the line's spacing. The width is 2 in insert mode or at a
    // zero-width position; otherwise it is the character width plus one, divided by 20. For
    // example, a 199-wide character gives 10.
    m_cursor.SetHeight(r.bottom + 1 - r.top - m_pCurLine->m_nLineSpacing);
    m_cursor.SetWidth(m_bInsertMode || r.right == r.left ? 2 : (r.right + 1 - r.left) / 20);
}

void CTextEditBase::MoveToLast()
{
    if (CParagraph* line = Line(m_nCurRow)) MoveCursor(line->GetLength(), m_nCurRow, false);
}

// Both points are brought into range and ordered, so m_ptSelStart never follows m_ptSelEnd. The
// views are told before and after the change.
void CTextEditBase::SetSel(tagPOINT a, tagPOINT b, signed char)
{
    OnBeforeSelChange();
    AdjustLocate(a.x, a.y);
    AdjustLocate(b.x, b.y);
    if (a.y > b.y || (a.y == b.y && a.x > b.x)) std::swap(a, b);
    m_ptSelStart = a;
    m_ptSelEnd = b;
    UpdateAll();
    OnSelChanged();
}

void CTextEditBase::SelToCursor(signed char)
{
    const tagPOINT caret{m_nCurCol, m_nCurRow};
    SetSel(caret, caret);
}

// The selection collapses to its start. All rows the old selection covered are repainted, so no
// highlight is left behind.
void CTextEditBase::ClearSelect(signed char redraw)
{
    if (SelectIsEmpty()) return;
    const int oldEnd = m_ptSelEnd.y;
    m_ptSelEnd = m_ptSelStart;
    UpdateLine(m_ptSelStart.y, oldEnd, redraw);
    OnSelChanged();
}

void CTextEditBase::UpdateSelectRange(signed char redraw) { UpdateLine(m_ptSelStart.y, m_ptSelEnd.y, redraw); }

// Grows a selection outward from (x, y) to the nearest tab or space (9 or 32) on each side, then
// puts the caret at the word's end.
void CTextEditBase::SelectWord(int x, int y)
{
    CParagraph* line = Line(y);
    if (!line) return;
    CCharIterator a(line, x), b(line, x);
    const CCharIterator begin = line->Begin(), end = line->End();
    if (a.IsError()) return;
    auto blank = [](wchar_t c) { return c == 9 || c == 32; };
    while (a != end) {
        if (blank(*a)) {
            a--;
            break;
        }
        a++;
    }
    if (blank(*end)) a--;
    while (b != begin) {
        if (blank(*b)) {
            b++;
            break;
        }
        b--;
    }
    if (blank(*begin)) b++;
    const tagPOINT pa = a.GetXY(), pb = b.GetXY();
    SetSel(tagPOINT{pb.x - 1, pb.y}, pa);
    MoveCursor(pa.x, pa.y, false);
}

// --- drawing protocol ---

void CTextEditBase::UpdateLine(CParagraph* line, signed char all)
{
    // Nothing is drawn while the draw lock is held. The row is first filled white across the full
    // region width, then each character is sent to the views with its run's and line's height and
    // ascent metrics.
    if (m_nDrawLock != 0 || !line) return;
    const tagRECT region = GetRTRegion();
    FillSolidRect(0, line->m_nDrawY, std::abs(region.right - region.left) + 1, line->m_nHeight, 0xFFFFFF, false);
    if (!m_lstViews.empty()) {
        long long x = line->GetDrawX();
        int column = 0;
        const int row = RowFromParagraphPtr(line);
        for (const auto& b : line->m_TextBlockList)
            for (int i = 0; i < b->GetLength(); ++i, ++column) {
                tagPOINT pos{column, row};
                DrawChar(kroClampLength(x), line->m_nDrawY, b->GetCharWidth(i), b->m_nHeight, b->m_nAscent,
                         line->m_nAscent, line->m_nHeight, b->m_strText[static_cast<size_t>(i)], *b, &pos, false);
                // x is kept in long long and clamped only when passed on, so a long line cannot
                // overflow the running position.
                x += b->GetCharWidth(i);
            }
    }
    if (all) UpdateAll();
}

void CTextEditBase::UpdateLine(int first, int last, signed char all)
{
    // Both ends are clamped to existing rows. When first is past last, nothing is repainted.
    const int top = std::max(LineCount() - 1, 0);
    first = std::clamp(first, 0, top);
    last = std::clamp(last, 0, top);
    for (int r = first; r <= last; ++r) UpdateLine(Line(r), false);
    if (all) UpdateAll();
}

// --- notifications ---

void CTextEditBase::DrawChar(int x, int y, int width, int runHeight, int runAscent, int lineAscent, int lineHeight,
                             wchar_t c, const CTextFormat& fmt, tagPOINT* pos, signed char f)
{
    // Each notification method below forwards the same call, unchanged, to every editor in
    // m_lstViews.
    for (CTextEditBase* v : m_lstViews) v->DrawChar(x, y, width, runHeight, runAscent, lineAscent, lineHeight, c, fmt, pos, f);
}
void CTextEditBase::FillSolidRect(int x, int y, int width, int height, unsigned long colour, signed char f)
{
    for (CTextEditBase* v : m_lstViews) v->FillSolidRect(x, y, width, height, colour, f);
}
void CTextEditBase::UpdateAll()
{
    for (CTextEditBase* v : m_lstViews) v->UpdateAll();
}
void CTextEditBase::ReDraw(tagRECT* r)
{
    for (CTextEditBase* v : m_lstViews) v->ReDraw(r);
}
void CTextEditBase::RepaintDesignWnd()
{
    for (CTextEditBase* v : m_lstViews) v->RepaintDesignWnd();
}
void CTextEditBase::RestoreBackground(tagRECT& r)
{
    for (CTextEditBase* v : m_lstViews) v->RestoreBackground(r);
}
void CTextEditBase::OnSelChanged()
{
    for (CTextEditBase* v : m_lstViews) v->OnSelChanged();
}
void CTextEditBase::OnFormatChange()
{
    for (CTextEditBase* v : m_lstViews) v->OnFormatChange();
}
void CTextEditBase::OnBeforeSelChange()
{
    for (CTextEditBase* v : m_lstViews) v->OnBeforeSelChange();
}
void CTextEditBase::OnReposCursor(int x, int y, int& a, int& b, int& c, int& d, signed char send)
{
    for (CTextEditBase* v : m_lstViews) v->OnReposCursor(x, y, a, b, c, d, send);
}

// --- editing primitives ---

int CTextEditBase::Return()
{
    CParagraph* line = Line(m_nCurRow);
    if (!line) return 0;
    const int row = m_nCurRow;
    // At column 0 of a continuation row, Enter only marks that row as a paragraph head; no new
    // line is created and the same row is returned.
    if (m_nCurCol == 0 && !line->m_bParaHead) {
        line->m_bParaHead = 1;
        return row;
    }
    int offset = 0;
    CTextBlock* run = line->BlockFromIndex(m_nCurCol, &offset, nullptr);
    if (!run) return row;
    // The run under the caret is cut at the caret offset. The front stays in this line, and the
    // tail becomes the first run of the new line.
    CTextBlock* right = run->GetSub(offset, run->GetLength());
    run->KeepFront(offset);
    run->CalcWidth();
    CParagraph* head = GetHeadLine(row);
    // The new row is a paragraph head that copies this line's alignment, spacing and margins, but
    // takes its indent from the paragraph's head row.
    auto fresh = std::make_unique<CParagraph>(this, 1, line->m_nAlignType, line->m_nLineSpacing, line->m_nMarginLeft,
                                              line->m_nMarginRight, head->m_nIndent);
    CParagraph* next = fresh.get();
    Lines()->insert(Lines()->begin() + row + 1, std::move(fresh));
    // An empty run in the cut run's format goes in first, so the new line has a block even when
    // nothing follows the caret.
    next->Append(new CTextBlock(*run, L""));
    auto it = line->Find(run);
    // Every run after the cut run moves to the new line, and MoveTo re-parents each one.
    next->m_TextBlockList.splice(next->m_TextBlockList.end(), line->m_TextBlockList, std::next(it),
                                 line->m_TextBlockList.end());
    for (auto& b : next->m_TextBlockList) b->MoveTo(next);
    if (right) next->InsertToFirst(right);
    line->CalcHeight();
    next->CalcHeight();
    next->CalcDownY();
    next->Arrange(nullptr);
    MoveCursor(0, row + 1, false);
    SelToCursor(false);
    return row + 1;
}

// Replaces the selection with text, or with an empty string when text is null, then collapses the
// selection to the caret after the inserted text.
void CTextEditBase::Replace(const wchar_t* text, signed char redraw)
{
    if (LineCount() == 0) return;
    const std::wstring inserted = text ? text : L"";
    AdjustLocate(m_ptSelStart.x, m_ptSelStart.y);
    AdjustLocate(m_ptSelEnd.x, m_ptSelEnd.y);

    // A character wider than the narrowest line widens the region first.
    int widest = -1;
    for (wchar_t c : inserted) widest = std::max(widest, GetCharWidth(c, 0, m_curFormat) + m_curFormat.m_nCharSpacing);
    CParagraph* narrowest = nullptr;
    for (int r = m_ptSelStart.y; r <= m_ptSelEnd.y; ++r)
        if (!narrowest || Line(r)->GetPageWidth2() < narrowest->GetPageWidth2()) narrowest = Line(r);
    // When the widest new character is wider than the narrowest selected line, a region change is
    // grouped into the command list first. m_nLayoutDepth against kMaxLayoutNesting bounds how
    // deeply this can recurse through layout.
    if (narrowest && narrowest->GetPageWidth2() < widest && m_nLayoutDepth < kMaxLayoutNesting) {
        const tagRECT region = GetRTRegion();
        ExecAndGroup(new CTECommand_ChangeRegion(
            this, tagRECT{region.left, region.top, narrowest->GenMinRight(widest), region.bottom}));
    }

    const int sy = m_ptSelStart.y, ey = m_ptSelEnd.y;
    CParagraph* startLine = Line(sy);
    CParagraph* endLine = Line(ey);
    int so = 0, eo = 0;
    CTextBlock* sb = startLine->BlockFromIndex(m_ptSelStart.x, &so, nullptr);
    CTextBlock* eb = endLine->BlockFromIndex(m_ptSelEnd.x, &eo, nullptr);
    if (!sb || !eb) return;
    so = std::clamp(so, 0, sb->GetLength());
    eo = std::clamp(eo, 0, eb->GetLength());
    // When the selection lies in one run, the text is spliced in place. The tail starts at max(eo,
    // so), so the run is never cut backwards.
    if (sb == eb) {
        sb->SetText(sb->m_strText.substr(0, static_cast<size_t>(so)) + inserted +
                    sb->m_strText.substr(static_cast<size_t>(std::max(eo, so))));
        sb->CalcWidth();
        MoveCursor(startLine->ColumnFromTextBlockPtr(sb) + so + static_cast<int>(inserted.size()), sy, true);
        startLine->Optimiz();
    } else if (sy == ey) {
        sb->SetText(sb->m_strText.substr(0, static_cast<size_t>(so)) + inserted);
        eb->SetText(eb->m_strText.substr(static_cast<size_t>(eo)));
        auto it = std::next(startLine->Find(sb));
        while (it != startLine->m_TextBlockList.end() && it->get() != eb) it = startLine->m_TextBlockList.erase(it);
        sb->CalcWidth();
        eb->CalcWidth();
        MoveCursor(startLine->ColumnFromTextBlockPtr(sb) + sb->GetLength(), sy, true);
        startLine->Optimiz();
    } else {
        sb->SetText(sb->m_strText.substr(0, static_cast<size_t>(so)) + inserted);
        startLine->m_TextBlockList.erase(std::next(startLine->Find(sb)), startLine->m_TextBlockList.end());
        eb->SetText(eb->m_strText.substr(static_cast<size_t>(eo)));
        endLine->m_TextBlockList.erase(endLine->m_TextBlockList.begin(), endLine->Find(eb));
        // Each middle row is removed by calling DeleteNoDraw on the row after the start, ey - sy -
        // 1 times.
        for (int n = ey - sy - 1; n > 0; --n) Line(sy + 1)->DeleteNoDraw();
        sb->CalcWidth();
        for (auto& b : endLine->m_TextBlockList) b->MoveTo(endLine);
        startLine->CalcDownY();
        // The end row becomes a continuation with no indent, so its remaining text joins the start
        // row's paragraph when the head is re-arranged.
        endLine->m_bParaHead = 0;
        endLine->m_nIndent = 0;
        MoveCursor(startLine->ColumnFromTextBlockPtr(sb) + sb->GetLength(), sy, true);
    }
    // Layout restarts at the paragraph head, because the edit can change how every row of that
    // paragraph wraps.
    CParagraph* head = GetHeadLine(sy);
    head->Arrange(nullptr);
    head->ReDrawDown(false);
    MoveCursor(m_nCurCol, m_nCurRow, false);
    SelToCursor(false);
    if (redraw) UpdateAll();
}

// Applies the fields chosen by mask to the selected characters. It first widens the region when a
// changed character would no longer fit, then splits the runs at the selection ends and
// re-arranges the lines. All of this happens inside an update lock.
void CTextEditBase::ChangeFormat(const CTextFormat& fmt, unsigned mask)
{
    if (LineCount() == 0) return;
    // The height before the change decides at the end whether repainting the selected rows is
    // enough, or a full redraw is needed.
    const int h0 = GetHeight();
    LockUpdate();
    AdjustLocate(m_ptSelStart.x, m_ptSelStart.y);
    AdjustLocate(m_ptSelEnd.x, m_ptSelEnd.y);
    const int sy = m_ptSelStart.y, ey = m_ptSelEnd.y;
    auto runsAt = [&](CTextBlock*& sb, int& so, CTextBlock*& eb, int& eo) {
        sb = Line(sy)->BlockFromIndex(m_ptSelStart.x, &so, nullptr);
        eb = Line(ey)->BlockFromIndex(m_ptSelEnd.x, &eo, nullptr);
        return sb && eb;
    };
    CTextBlock *sb = nullptr, *eb = nullptr;
    int so = 0, eo = 0;
    if (!runsAt(sb, so, eb, eo)) {
        UnlockUpdate();
        return;
    }

    // Fit check: the widest changed character must fit every line it is on.
    int newRight = -1;
    CParagraph* startLine = Line(sy);
    // TryChangeFormat gives the width a run would have after the change, and the largest width
    // wins. The line argument is unused.
    auto widestOf = [&](CParagraph* line, CParagraph::BlockIt from, CParagraph::BlockIt to, int w) {
        for (auto it = from; it != to; ++it) w = std::max(w, (*it)->TryChangeFormat(fmt, mask));
        (void)line;
        return w;
    };
    if (sy == ey) {
        const int w = widestOf(startLine, startLine->Find(sb), std::next(startLine->Find(eb)), -1);
        if (w > startLine->GetPageWidth2()) newRight = std::max(startLine->GenMinRight(w), -1);
    } else {
        if (startLine->GetPageWidth2() < 0 && startLine->GenMinRight(0) >= 0) newRight = startLine->GenMinRight(0);
        int w = widestOf(startLine, startLine->Find(sb), startLine->m_TextBlockList.end(), -1);
        CParagraph* endLine = Line(ey);
        if (endLine->GetPageWidth2() < w) newRight = std::max(newRight, startLine->GenMinRight(w));
        w = widestOf(endLine, endLine->m_TextBlockList.begin(), std::next(endLine->Find(eb)), w);
        for (int r = sy + 1; r < ey; ++r) {
            CParagraph* line = Line(r);
            if (line->GetPageWidth2() < w) newRight = std::max(newRight, startLine->GenMinRight(w));
            w = widestOf(line, line->m_TextBlockList.begin(), line->m_TextBlockList.end(), w);
        }
    }
    if (newRight != -1 && m_nLayoutDepth < kMaxLayoutNesting) {
        const tagRECT region = GetRTRegion();
        ExecAndGroup(new CTECommand_ChangeRegion(this, tagRECT{region.left, region.top, newRight, region.bottom}));
        // The region change can re-wrap lines, so the selection is brought back into range and its
        // runs are looked up again.
        AdjustLocate(m_ptSelStart.x, m_ptSelStart.y);
        AdjustLocate(m_ptSelEnd.x, m_ptSelEnd.y);
    }

    if (!SelectIsEmpty() && runsAt(sb, so, eb, eo)) {
        const int sy2 = m_ptSelStart.y, ey2 = m_ptSelEnd.y;
        startLine = Line(sy2);
        CParagraph* endLine = Line(ey2);
        if (sb == eb) {
            const int column = startLine->ColumnFromTextBlockPtr(sb) + so;
            // For a selection inside one run, the selected text is copied into a temporary run
            // with the new format. That text is removed from the original run, and the temporary
            // run is inserted at the selection's column.
            CTextBlock selected(*sb, sb->m_strText.substr(static_cast<size_t>(so), static_cast<size_t>(eo - so)));
            selected.CTextFormat::ChangeFormat(fmt, mask);
            sb->SetText(sb->m_strText.substr(0, static_cast<size_t>(so)) + sb->m_strText.substr(static_cast<size_t>(eo)));
            sb->CalcWidth();
            startLine->Insert(column, &selected, true);
            if (CParagraph* line = Line(sy2)) {
                line->Optimiz();
                line->CalcHeight();
            }
        } else {
            // Split the end runs so that only the selected characters change.
            auto split = [&](CParagraph* line, CTextBlock* b, int at, bool changeFront) {
                CTextBlock* front = b->GetSub(0, at);
                CTextBlock* back = b->GetSub(at, b->GetLength());
                auto it = line->Find(b);
                CTextBlock* changed = changeFront ? front : back;
                CTextBlock* kept = changeFront ? back : front;
                if (!changed) {
                    delete kept;
                    return static_cast<CTextBlock*>(nullptr);
                }
                b->SetText(kept ? kept->m_strText : std::wstring());
                delete kept;
                line->m_TextBlockList.emplace(changeFront ? it : std::next(it), changed);
                changed->SetParent(line);
                b->CalcWidth();
                changed->ChangeFormat(fmt, mask);
                return changed;
            };
            CTextBlock* firstChanged = split(startLine, sb, so, false);
            CTextBlock* lastChanged = split(endLine, eb, eo, true);
            auto change = [&](CTextBlock* b) { b->ChangeFormat(fmt, mask); };
            if (sy2 == ey2) {
                auto it = startLine->Find(firstChanged ? firstChanged : sb);
                for (++it; it != startLine->m_TextBlockList.end() && it->get() != (lastChanged ? lastChanged : eb); ++it)
                    change(it->get());
                startLine->CalcHeight();
                startLine->CalcDownY();
                int newLines = 0;
                const bool moved = startLine->Arrange(&newLines);
                if (CParagraph* line = Line(sy2)) {
                    moved ? line->ReDrawDown(true) : line->ReDraw(true);
                    line->Optimiz();
                    line->CalcHeight();
                }
            } else {
                // An empty start or end line still gets its first run changed, so typing there
                // later uses the new format.
                if (startLine->GetLength() == 0) change(startLine->GetFirstTextBlock());
                auto it = startLine->Find(firstChanged ? firstChanged : sb);
                for (++it; it != startLine->m_TextBlockList.end(); ++it) change(it->get());
                for (int r = sy2 + 1; r < ey2; ++r)
                    for (auto& b : Line(r)->m_TextBlockList) change(b.get());
                if (endLine->GetLength() == 0) change(endLine->GetFirstTextBlock());
                for (auto& b : endLine->m_TextBlockList) {
                    if (b.get() == (lastChanged ? lastChanged : eb)) break;
                    change(b.get());
                }
                int newLines = 0, nesting = 0;
                // Every row from the selection start to the end of the document is tidied,
                // measured and re-arranged, because heights and wrapping can shift all later rows.
                for (int r = sy2; r < LineCount(); ++r) {
                    CParagraph* line = Line(r);
                    line->Optimiz();
                    line->CalcHeight();
                    line->Arrange(&newLines, nesting);
                }
            }
        }
    }
    UnlockUpdate();
    Line(0)->CalcDownY();
    if (GetHeight() == h0)
        UpdateLine(m_ptSelStart.y, m_ptSelEnd.y, true);
    else
        ReDraw(nullptr);
    MoveCursor(m_nCurCol, m_nCurRow, false);
    // The caret format also takes the change, so text typed next uses it even when nothing was
    // selected.
    m_curFormat.ChangeFormat(fmt, mask);
    OnFormatChange();
}

void CTextEditBase::ArrangeAll()
{
    for (int r = 0; r < LineCount(); ++r) {
        int newLines = 0, nesting = 0;
        Line(r)->Arrange(&newLines, nesting);
    }
}

int CTextEditBase::InsertUnicodeText(const wchar_t* s)
{
    if (!s || LineCount() == 0) return 0;
    // Splits the input at line feeds (10) and drops carriage returns (13). For example, "a\r\nb\n"
    // becomes "a" and "b", because a trailing empty piece is dropped when there is more than one
    // piece.
    std::vector<std::wstring> pieces(1);
    for (const wchar_t* p = s; *p; ++p) {
        if (*p == 13) continue;
        if (*p == 10)
            pieces.emplace_back();
        else
            pieces.back() += *p;
    }
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Each piece after the first starts with Return, which splits the line at the caret and
        // moves the caret to column 0 of the new row.
        if (i > 0) Return();
        Line(m_nCurRow)->Insert2(m_nCurCol, pieces[i].c_str());
        m_nCurCol = kroClampLength(static_cast<long long>(m_nCurCol) + static_cast<long long>(pieces[i].size()));
    }
    ArrangeAll();
    MoveCursor(m_nCurCol, m_nCurRow, false);
    ReDraw(nullptr);
    OnFormatChange();
    return 0;
}

int CTextEditBase::InsertText(const char* s)
{
    if (!s) return 0;
    // Lines are cut before the conversion, as the local code page may
    // use the bytes 10 and 13 only for them.
    std::wstring wide;
    std::string piece;
    // The input is converted piece by piece, and each byte 10 becomes a wide L'\n', so
    // InsertUnicodeText sees the same line breaks.
    for (const char* p = s;; ++p) {
        if (*p == 0 || *p == 10) {
            wide += _MY_A2W_V2(piece);
            piece.clear();
            if (*p == 0) break;
            wide += L'\n';
        } else if (*p != 13) {
            piece += *p;
        }
    }
    return InsertUnicodeText(wide.c_str());
}

void CTextEditBase::InsertParagraphs(std::vector<RunCopies>& paragraphs)
{
    // Paragraphs are separated with Return, just as in InsertUnicodeText. The runs of each
    // paragraph are inserted in order at the advancing column.
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) Return();
        for (auto& run : paragraphs[i]) {
            Line(m_nCurRow)->Insert2(m_nCurCol, run.get());
            m_nCurCol = kroClampLength(static_cast<long long>(m_nCurCol) + run->GetLength());
        }
    }
}

// Reads the layout that CopyToStream writes: an int paragraph count, then for each paragraph an
// int run count followed by that many runs. Returns the number of characters read.
unsigned long CTextEditBase::InsertRawData(const char* data, unsigned long size)
{
    if (!data || size == 0 || LineCount() == 0) return 0;
    LockUpdate();
    SelToCursor(false);
    iBinStream in;
    in.ReadFromMemory(size, reinterpret_cast<const uint8_t*>(data));
    int count = 0;
    in >> count;
    std::vector<RunCopies> paragraphs;
    unsigned long characters = 0;
    // CheckCount gates the paragraph count and each run count before the loops use them. A
    // negative or rejected run count stops reading the remaining paragraphs.
    if (count > 0 && in.CheckCount(static_cast<uint32_t>(count), 4)) {
        for (int p = 0; p < count && !in.Failed(); ++p) {
            int runs = 0;
            in >> runs;
            if (runs < 0 || !in.CheckCount(static_cast<uint32_t>(runs), 4)) break;
            RunCopies list;
            for (int r = 0; r < runs; ++r) {
                auto run = std::make_unique<CTextBlock>(CTextFormat(), L"");
                // A run that fails to read ends that paragraph. The runs already read are still
                // kept and inserted.
                if (!run->Read(in)) break;
                characters += static_cast<unsigned long>(run->GetLength());
                list.push_back(std::move(run));
            }
            paragraphs.push_back(std::move(list));
        }
    }
    InsertParagraphs(paragraphs);
    ArrangeAll();
    UnlockUpdate();
    MoveCursor(m_nCurCol, m_nCurRow, false);
    ReDraw(nullptr);
    OnFormatChange();
    return characters;
}

bool CTextEditBase::CheckBounds()
{
    const tagRECT region = GetRTRegion();
    const long long total = GetHeight();
    // The usable room is the region height minus 40, taken as an absolute value. For example, with
    // top 0 and bottom 500 the room is 460; a total height of 600 fails and asks for a bottom of
    // 680.
    const long long room = std::llabs(static_cast<long long>(region.bottom) - region.top - 40);
    if (total <= room) return true;
    if (m_nLayoutDepth < kMaxLayoutNesting)
        ExecAndGroup(new CTECommand_ChangeRegion(
            this, tagRECT{region.left, region.top, region.right, kroClampLength(region.top + total + 80)}));
    return false;
}

void CTextEditBase::ChangeRegion(const tagRECT& r) { ExecCommand(new CTECommand_ChangeRegion(this, r)); }

// Like the one-argument form, but the command's stored old rectangle is replaced by old before it
// runs.
void CTextEditBase::ChangeRegion(const tagRECT& r, const tagRECT& old)
{
    auto* cmd = new CTECommand_ChangeRegion(this, r);
    cmd->m_rtOld = old;
    ExecCommand(cmd);
}

// --- copies of the selection ---

namespace {

// The selected runs, one list per paragraph (copies).
std::vector<RunCopies> SelectedRuns(const CTextEditBase& edit)
{
    // Copies the selected runs into new lists, one list per paragraph, and leaves the document
    // untouched. The partial runs at the two ends come from GetSub, and whole runs in between are
    // copied with their text.
    std::vector<RunCopies> out;
    if (edit.SelectIsEmpty() || edit.LineCount() == 0) return out;
    int sx = edit.m_ptSelStart.x, sy = edit.m_ptSelStart.y, ex = edit.m_ptSelEnd.x, ey = edit.m_ptSelEnd.y;
    edit.AdjustLocate(sx, sy);
    edit.AdjustLocate(ex, ey);
    CParagraph* startLine = edit.Line(sy);
    CParagraph* endLine = edit.Line(ey);
    int so = 0, eo = 0;
    CTextBlock* sb = startLine->BlockFromIndex(sx, &so, nullptr);
    CTextBlock* eb = endLine->BlockFromIndex(ex, &eo, nullptr);
    if (!sb || !eb) return out;
    auto copy = [](const CTextBlock& b) { return std::make_unique<CTextBlock>(b, b.m_strText); };
    auto add = [&](CTextBlock* b) {
        if (b) out.back().emplace_back(b);
    };
    out.emplace_back();
    if (sb == eb) {
        add(sb->GetSub(so, eo));
        // A selection inside one run that yields no sub-run gives an empty result rather than one
        // empty paragraph.
        if (out.back().empty()) out.clear();
        return out;
    }
    add(sb->GetSub(so, sb->GetLength()));
    auto it = std::next(startLine->Find(sb));
    if (sy == ey) {
        for (; it != startLine->m_TextBlockList.end() && it->get() != eb; ++it) out.back().push_back(copy(**it));
        add(eb->GetSub(0, eo));
        return out;
    }
    for (; it != startLine->m_TextBlockList.end(); ++it) out.back().push_back(copy(**it));
    for (int r = sy + 1; r <= ey; ++r) {
        CParagraph* line = edit.Line(r);
        // A later row starts a new list only when it is a paragraph head. Continuation rows add to
        // the current paragraph's list.
        if (line->m_bParaHead) out.emplace_back();
        for (auto& b : line->m_TextBlockList) {
            if (r == ey && b.get() == eb) break;
            out.back().push_back(copy(*b));
        }
    }
    add(eb->GetSub(0, eo));
    return out;
}

}  // namespace

void CTextEditBase::CopyToStream(oBinStream& s)
{
    const std::vector<RunCopies> paragraphs = SelectedRuns(*this);
    if (paragraphs.empty()) return;
    // An empty selection writes nothing at all, not even a zero count.
    s << static_cast<int>(paragraphs.size());
    for (const RunCopies& runs : paragraphs) {
        s << static_cast<int>(runs.size());
        for (const auto& run : runs) run->Write(s);
    }
}

// Paragraphs are joined with "\r\n" and appended to out, which is not cleared first.
void CTextEditBase::CopyTextToWideString(std::wstring& out)
{
    const std::vector<RunCopies> paragraphs = SelectedRuns(*this);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) out += L"\r\n";
        for (const auto& run : paragraphs[p]) out += run->m_strText;
    }
}

// Each run's text is converted to the narrow code page on its own, and paragraphs are joined with
// "\r\n".
void CTextEditBase::CopyTextToAnsiString(std::string& out)
{
    const std::vector<RunCopies> paragraphs = SelectedRuns(*this);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) out += "\r\n";
        for (const auto& run : paragraphs[p]) WriteAnsiCharToBinStream(out, run->m_strText);
    }
}

void CTextEditBase::WriteAnsiCharToBinStream(std::string& out, const std::wstring& text) { out += _MY_W2A_V2(text); }

// --- undoable operations ---

void CTextEditBase::Delete() { DoReplace(L""); }


// Each font setter below fills one field of a default format and passes the matching mask, so
// DoChangeFormat changes only that attribute.
void CTextEditBase::SetFontFace(const wchar_t* face)
{
    CTextFormat f;
    f.m_strFontFace = face ? face : L"";
    DoChangeFormat(f, CTextFormat::maskFace);
}
void CTextEditBase::SetFontSize(int size)
{
    CTextFormat f;
    f.m_nFontSize = size;
    DoChangeFormat(f, CTextFormat::maskSize);
}
void CTextEditBase::SetFontColor(unsigned long color)
{
    CTextFormat f;
    f.m_clrFont = static_cast<uint32_t>(color);
    DoChangeFormat(f, CTextFormat::maskColor);
}
void CTextEditBase::SetFontBold(signed char bold)
{
    CTextFormat f;
    f.m_bBold = bold;
    DoChangeFormat(f, CTextFormat::maskBold);
}
void CTextEditBase::SetFontItalic(signed char italic)
{
    CTextFormat f;
    f.m_bItalic = italic;
    DoChangeFormat(f, CTextFormat::maskItalic);
}
void CTextEditBase::SetCharSpacing(int spacing)
{
    CTextFormat f;
    f.m_nCharSpacing = spacing;
    DoChangeFormat(f, CTextFormat::maskSpacing);
}
void CTextEditBase::SetCharLocate(CTextFormat::emCharLocate locate)
{
    CTextFormat f;
    f.m_eCharLocate = locate;
    DoChangeFormat(f, CTextFormat::maskLocate);
}
void CTextEditBase::SetLink(const std::wstring& link)
{
    CTextFormat f;
    f.m_strLink = link;
    DoChangeFormat(f, CTextFormat::maskLink);
}
void CTextEditBase::SetTarget(const std::wstring& target)
{
    CTextFormat f;
    f.m_strTarget = target;
    DoChangeFormat(f, CTextFormat::maskTarget);
}
// The paragraph setters each run one command through ExecCommand.
void CTextEditBase::SetAlignType(unsigned align) { ExecCommand(new CTECommand_Align(this, align)); }
void CTextEditBase::SetLineSpacing(int spacing) { ExecCommand(new CTECommand_LineSpacing(this, spacing)); }
void CTextEditBase::SetIndent(int indent) { ExecCommand(new CTECommand_Indent(this, indent)); }
void CTextEditBase::SetMarginLeft(int margin) { ExecCommand(new CTECommand_MarginLeft(this, margin)); }
void CTextEditBase::SetMarginRight(int margin) { ExecCommand(new CTECommand_MarginRight(this, margin)); }
