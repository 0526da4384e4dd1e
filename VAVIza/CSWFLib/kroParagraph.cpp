/*
 * A CParagraph is one display line of a text edit; a paragraph is a head line (m_bParaHead set)
 * followed by continuation lines, and each line owns a list of formatted runs. Measuring methods
 * sum run widths and heights in long long and clamp the result, and drawing positions are offset
 * by 40. Insertions split or extend runs and Optimiz then merges neighbours of equal format;
 * Arrange reflows a paragraph by breaking lines wider than the page into the next continuation
 * line and pulling text back up from it, shifting the caret and selection with the moved text. A
 * line asks the edit for its row each time, since rows change as lines are inserted and erased,
 * and CCharIterator walks a paragraph's characters across runs and continuation lines.
 */
#include "VAVIza/CSWFLib/kroParagraph.h"

#include <algorithm>
#include <cstdlib>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroTextEdit.h"

namespace {

// Layout of hostile values must end: one pass over a paragraph takes at most
// this many single-line steps, and line breaking makes no more lines than
// kMaxLines in one text (the rest stays on the last line).
constexpr int kMaxLayoutSteps = 8192;
constexpr int kMaxLines = 1024;
// Widenings of the region for one line in one step.
constexpr int kMaxWidenings = 2;

// Added as long long so the sum cannot overflow int before kroClampLength bounds it.
int Sum(long long a, long long b) { return kroClampLength(a + b); }

enum class Step { kNone, kBroke, kPulled, kNoRoom, kWidened };

// The caret and the selection ends of the container, as positions.
template <class F>
void ForEachStoredPosition(CTextEditBase* edit, F f)
{
    tagPOINT caret{edit->m_nCurCol, edit->m_nCurRow};
    f(caret);
    edit->m_nCurCol = caret.x;
    edit->m_nCurRow = caret.y;
    f(edit->m_ptSelStart);
    f(edit->m_ptSelEnd);
}

}  // namespace

// Only a head line keeps the indent; continuation lines get 0, so the indent GetDrawX adds is 0 on
// them.
CParagraph::CParagraph(CTextEditBase* edit, signed char head, uint32_t align, int lineSpacing, int marginLeft,
                       int marginRight, int indent)
    : m_pEdit(edit), m_bParaHead(head), m_nAlignType(align), m_nLineSpacing(lineSpacing), m_nMarginLeft(marginLeft),
      m_nMarginRight(marginRight), m_nIndent(head ? indent : 0)
{
}

tagRECT CParagraph::Region() const { return m_pEdit ? m_pEdit->GetRTRegion() : tagRECT{}; }

// -1 without an edit; callers check this before using m_pEdit.
int CParagraph::Row() const { return m_pEdit ? m_pEdit->RowFromParagraphPtr(this) : -1; }

CParagraph* CParagraph::NextLine() const
{
    const int row = Row();
    return row < 0 ? nullptr : m_pEdit->Line(row + 1);
}

CParagraph::BlockIt CParagraph::Find(const CTextBlock* b)
{
    return std::find_if(m_TextBlockList.begin(), m_TextBlockList.end(), [b](const auto& p) { return p.get() == b; });
}

// --- measurements ---

void CParagraph::CalcHeight()
{
    // An empty line measures 0; otherwise height is the largest line spacing plus run height and
    // ascent the largest run ascent, seeded by the first run. Example: spacing 2 with runs of
    // height 10 and 14 gives 16.
    if (m_TextBlockList.empty()) {
        m_nHeight = m_nAscent = 0;
        return;
    }
    bool first = true;
    for (const auto& b : m_TextBlockList) {
        const int h = Sum(m_nLineSpacing, b->m_nHeight);
        if (first || h > m_nHeight) m_nHeight = h;
        if (first || b->m_nAscent > m_nAscent) m_nAscent = b->m_nAscent;
        first = false;
    }
}

int CParagraph::CalcDrawY()
{
    const int row = Row();
    // Lines start at 40 and each line above adds its height; the row is returned for callers, and
    // an unknown row leaves y at 40.
    long long y = 40;
    for (int r = 0; r < row; ++r) y += m_pEdit->Line(r)->m_nHeight;
    m_nDrawY = kroClampLength(y);
    return row;
}

void CParagraph::CalcDownY()
{
    // The rows below are placed from this line's y, each after the height of the one before.
    const int row = CalcDrawY();
    if (row < 0) return;
    long long y = m_nDrawY + static_cast<long long>(m_nHeight);
    for (int r = row + 1; r < m_pEdit->LineCount(); ++r) {
        CParagraph* line = m_pEdit->Line(r);
        line->m_nDrawY = kroClampLength(y);
        y += line->m_nHeight;
    }
}

int CParagraph::GetWidth() const
{
    long long w = 0;
    for (const auto& b : m_TextBlockList) w += b->m_nWidth;
    return kroClampLength(w);
}

int CParagraph::GetLength() const
{
    long long n = 0;
    for (const auto& b : m_TextBlockList) n += b->GetLength();
    return kroClampLength(n);
}

std::wstring CParagraph::GetText() const
{
    std::wstring text;
    for (const auto& b : m_TextBlockList) text += b->m_strText;
    return text;
}

int CParagraph::GetAdjustMaxWidth() const
{
    // The widest single character over all runs; -1 when the line has no characters.
    int widest = -1;
    for (const auto& b : m_TextBlockList)
        for (int w : b->m_vWidths) widest = std::max(widest, w);
    return widest;
}

int CParagraph::GetPageWidth() const
{
    const tagRECT r = Region();
    // Example: region left 0 and right 500, margins 10 and 10, indent 0: |20 - 500| + 1 = 481.
    return kroClampLength(std::llabs(static_cast<long long>(m_nMarginLeft) + r.left + m_nIndent + m_nMarginRight - r.right) + 1);
}

int CParagraph::GetPageWidth2() const
{
    return kroClampLength(static_cast<long long>(GetPageWidth3()) - (m_bParaHead ? m_nIndent : 0));
}

int CParagraph::GetPageWidth3() const
{
    const tagRECT r = Region();
    // Example: the same region and margins give 500 - 0 - 79 - 20 = 401.
    return kroClampLength(static_cast<long long>(r.right) - r.left - 79 - m_nMarginLeft - m_nMarginRight);
}

int CParagraph::GenMinRight(int w) const
{
    const tagRECT r = Region();
    // The right edge at which a character of width w fits: with it GetPageWidth2 becomes w + 2 on
    // any line, since a head's indent is added here too. Example: w 450, left 0, margins 10 and 10
    // give right 551 and width 452.
    return kroClampLength(static_cast<long long>(w) + r.left + m_nMarginLeft + m_nMarginRight + 81 +
                          (m_bParaHead ? m_nIndent : 0));
}

int CParagraph::GetDrawX() const
{
    const long long width = GetWidth();
    switch (m_nAlignType) {
    // Align 1 centres the runs' total width in GetPageWidth, 2 ends it marginRight before the
    // region width less 79, and any other value starts at the left margin plus indent; each adds
    // 40.
    case 1: return kroClampLength(m_nMarginLeft + (GetPageWidth() / 2 - width / 2) + m_nIndent + 40);
    case 2: {
        const tagRECT r = Region();
        return kroClampLength(std::llabs(static_cast<long long>(r.right) - r.left) - 79 - width - m_nMarginRight + 40);
    }
    default: return kroClampLength(static_cast<long long>(m_nIndent) + m_nMarginLeft + 40);
    }
}

int CParagraph::GetDrawX(const CTextBlock* b) const
{
    // The line's x plus the widths of the runs before b; a run not in the line gives the x past
    // all runs.
    long long x = GetDrawX();
    for (const auto& run : m_TextBlockList) {
        if (run.get() == b) break;
        x += run->m_nWidth;
    }
    return kroClampLength(x);
}

int CParagraph::GetDrawX(int column)
{
    int offset = 0;
    // The column becomes a run and an offset, and the widths of that run's characters before the
    // offset are added; a line without runs gives the line's x.
    CTextBlock* b = BlockFromIndex(column, &offset, nullptr);
    if (!b) return GetDrawX();
    long long x = GetDrawX(b);
    for (int i = 0; i < offset; ++i) x += b->GetCharWidth(i);
    return kroClampLength(x);
}

int CParagraph::ColumnFromPixelX(int x) const
{
    // x counts from the line's first run, not from GetDrawX, and the result is one past the
    // character whose right edge reaches x: with characters 5 wide, x 0 and x 3 give 1 and x 7
    // gives 2; past the end it is the length.
    long long left = 0;
    int column = 0;
    for (const auto& b : m_TextBlockList) {
        if (left + b->m_nWidth >= x) {
            long long right = left;
            for (int i = 0; i < b->GetLength(); ++i) {
                right += b->GetCharWidth(i);
                if (right >= x) return column + i + 1;
            }
            return GetLength();
        }
        left += b->m_nWidth;
        column += b->GetLength();
    }
    return GetLength();
}

void CParagraph::GetParaFormat(CParaFormat& out) const
{
    out = CParaFormat(m_nAlignType, m_nLineSpacing, m_nMarginLeft, m_nMarginRight, m_nIndent);
}

// The second argument is ignored.
void CParagraph::SetAlignTypeType(uint32_t align, signed char) { m_nAlignType = align; }

// --- run positions ---

CTextBlock* CParagraph::BlockFromIndex(int column, int* offset, int* clamped)
{
    // A column on a boundary belongs to the run ending there, then moves past any empty runs that
    // follow: with runs "ab" and "cd", column 2 gives "ab" at 2 and column 3 gives "cd" at 1.
    // Negative columns count as 0; columns past the end give the last run at its length, with
    // clamped set to the line length.
    if (m_TextBlockList.empty()) return nullptr;
    column = std::max(column, 0);
    int start = 0;
    for (auto it = m_TextBlockList.begin(); it != m_TextBlockList.end(); ++it) {
        const int end = start + (*it)->GetLength();
        if (end >= column) {
            CTextBlock* found = it->get();
            int off = column - start;
            if (column == end) {
                for (auto j = std::next(it); j != m_TextBlockList.end() && (*j)->m_strText.empty(); ++j) {
                    found = j->get();
                    off = 0;
                }
            }
            if (offset) *offset = off;
            if (clamped) *clamped = column;
            return found;
        }
        start = end;
    }
    if (offset) *offset = m_TextBlockList.back()->GetLength();
    if (clamped) *clamped = start;
    return m_TextBlockList.back().get();
}

CTextBlock* CParagraph::BlockFromIndex2(int column, int* offset, int* clamped)
{
    // Unlike BlockFromIndex, a boundary belongs to the run starting there: with "ab" and "cd",
    // column 2 gives "cd" at 0.
    if (m_TextBlockList.empty()) return nullptr;
    column = std::max(column, 0);
    int start = 0;
    for (auto& b : m_TextBlockList) {
        const int end = start + b->GetLength();
        if (end > column) {
            if (offset) *offset = column - start;
            if (clamped) *clamped = column;
            return b.get();
        }
        start = end;
    }
    if (offset) *offset = m_TextBlockList.back()->GetLength();
    if (clamped) *clamped = start;
    return m_TextBlockList.back().get();
}

int CParagraph::ColumnFromTextBlockPtr(const CTextBlock* b) const
{
    // A run not in the line gives the line's length.
    int column = 0;
    for (const auto& run : m_TextBlockList) {
        if (run.get() == b) return column;
        column += run->GetLength();
    }
    return column;
}

CTextBlock* CParagraph::FindChar(CTextBlock* b, int& pos, wchar_t ch, int dir)
{
    auto it = Find(b);
    if (it == m_TextBlockList.end()) return nullptr;
    // A ch of 0 means any character IsRetChar accepts.
    auto matches = [ch](wchar_t c) { return ch == 0 ? IsRetChar(c) : c == ch; };
    // dir 1 searches forward from pos in b and then the later runs; any other dir searches
    // backward from pos, clamped to b's last index, toward the line's start. pos is set to the
    // index in the run returned; null means no match.
    if (dir == 1) {
        for (int i = std::max(pos, 0); it != m_TextBlockList.end(); ++it, i = 0) {
            const std::wstring& t = (*it)->m_strText;
            for (; i < static_cast<int>(t.size()); ++i)
                if (matches(t[static_cast<size_t>(i)])) {
                    pos = i;
                    return it->get();
                }
        }
        return nullptr;
    }
    for (int i = std::min(pos, (*it)->GetLength() - 1);; ) {
        const std::wstring& t = (*it)->m_strText;
        for (; i >= 0; --i)
            if (matches(t[static_cast<size_t>(i)])) {
                pos = i;
                return it->get();
            }
        if (it == m_TextBlockList.begin()) return nullptr;
        --it;
        i = (*it)->GetLength() - 1;
    }
}

CTextBlock* CParagraph::FindRetChar(CTextBlock* b, int& pos, int dir) { return FindChar(b, pos, 0, dir); }

bool CParagraph::IsFirstTextBlock(const CTextBlock* b) const
{
    return !m_TextBlockList.empty() && m_TextBlockList.front().get() == b;
}

bool CParagraph::IsLastTextBlock(const CTextBlock* b) const
{
    return !m_TextBlockList.empty() && m_TextBlockList.back().get() == b;
}

CCharIterator CParagraph::Begin()
{
    const int row = Row();
    // The paragraph's head line at column 0; a line without a row starts at itself.
    CParagraph* head = row >= 0 ? m_pEdit->GetHeadLine(row) : this;
    return CCharIterator(head, 0);
}

CCharIterator CParagraph::End()
{
    CParagraph* last = this;
    // The loop stops before the next head line or after the last row; r starts at 0 when the row
    // is unknown, and the column is the last character, -1 on a line with no runs.
    for (int r = Row() + 1; r > 0 && r < m_pEdit->LineCount() && !m_pEdit->Line(r)->m_bParaHead; ++r)
        last = m_pEdit->Line(r);
    return CCharIterator(last, last->m_TextBlockList.empty() ? -1 : last->GetLength() - 1);
}

// --- editing ---

void CParagraph::Append(CTextBlock* b)
{
    // The line takes ownership of b, and its height is measured again.
    m_TextBlockList.emplace_back(b);
    b->SetParent(this);
    CalcHeight();
}

void CParagraph::InsertToFirst(CTextBlock* b)
{
    m_TextBlockList.emplace_front(b);
    b->SetParent(this);
    CalcHeight();
}

void CParagraph::InsertRun(int column, const CTextBlock* src, bool arrange, bool redraw)
{
    int offset = 0;
    // Three cases: on a line with no runs src's text is appended; with an equal format the text
    // goes into the run at the offset; otherwise the run is broken at the offset, its pieces go
    // before and after it, and the run itself becomes the inserted text in src's format.
    CTextBlock* run = BlockFromIndex(column, &offset, nullptr);
    if (!run) {
        Append(new CTextBlock(*src, src->m_strText));
    } else if (static_cast<const CTextFormat&>(*run) == *src) {
        std::wstring text = run->m_strText;
        text.insert(static_cast<size_t>(std::clamp(offset, 0, run->GetLength())), src->m_strText);
        run->SetText(std::move(text));
        run->CalcWidth();
    } else {
        CTextBlock *left = nullptr, *right = nullptr;
        run->Break(offset, &left, &right);
        auto it = Find(run);
        if (left) {
            m_TextBlockList.emplace(it, left);
            left->SetParent(this);
        }
        if (right) {
            m_TextBlockList.emplace(std::next(it), right);
            right->SetParent(this);
        }
        static_cast<CTextFormat&>(*run) = *src;
        run->SetText(src->m_strText);
        run->CalcWidth();
        run->CalcHeight();
    }
    // Optimiz merges the new run with equal neighbours and drops empty pieces.
    Optimiz();
    CalcHeight();
    // Arrange redraws the edit itself when the layout changed; otherwise only this line is
    // updated.
    if (arrange && !Arrange(nullptr) && m_pEdit) m_pEdit->UpdateLine(this, redraw);
}

void CParagraph::Insert(int column, const CTextBlock* src, bool redraw) { InsertRun(column, src, true, redraw); }

void CParagraph::Insert(int column, const wchar_t* text, bool redraw)
{
    CTextBlock* at = BlockFromIndex(column, nullptr, nullptr);
    // The new text takes the format of the run at the column, or the default on a line without
    // runs.
    const CTextBlock run(at ? static_cast<const CTextFormat&>(*at) : CTextFormat(), text);
    InsertRun(column, &run, true, redraw);
}

// No reflow and no redraw.
void CParagraph::Insert2(int column, const CTextBlock* src) { InsertRun(column, src, false, false); }

void CParagraph::Insert2(int column, const wchar_t* text)
{
    CTextBlock* at = BlockFromIndex(column, nullptr, nullptr);
    const CTextBlock run(at ? static_cast<const CTextFormat&>(*at) : CTextFormat(), text);
    InsertRun(column, &run, false, false);
}

void CParagraph::Optimiz()
{
    CTextFormat removed;
    bool haveRemoved = false;
    for (auto it = m_TextBlockList.begin(); it != m_TextBlockList.end();) {
        // The last run is never dropped, so a line keeps at least one run.
        if ((*it)->m_strText.empty() && m_TextBlockList.size() >= 2) {
            removed = **it;
            haveRemoved = true;
            it = m_TextBlockList.erase(it);
            // The runs on both sides are neighbours now.
            if (it != m_TextBlockList.begin()) --it;
            continue;
        }
        bool joined = false;
        // next is taken again after each erase, so a chain of equal runs all merge into it; bold
        // "a", empty, bold "b" become "ab" once the empty run is dropped and the loop steps back.
        for (auto next = std::next(it);
             next != m_TextBlockList.end() && static_cast<const CTextFormat&>(**next) == **it;
             next = std::next(it)) {
            std::unique_ptr<CTextBlock> gone = std::move(*next);
            m_TextBlockList.erase(next);
            (*it)->Join(*gone);
            joined = true;
        }
        // Width measured once after all the joins.
        if (joined) (*it)->CalcWidth();
        ++it;
    }
    // A line that starts with no runs gets one empty run, so callers may use front and back.
    if (m_TextBlockList.empty()) InsertToFirst(new CTextBlock(haveRemoved ? removed : CTextFormat(), L""));
}

void CParagraph::DeleteNoDraw()
{
    CTextEditBase* edit = m_pEdit;
    const int row = Row();
    if (!edit || row < 0) return;
    auto& lines = *edit->Lines();
    // The owner is moved into a local first, so this object stays alive until the function returns
    // even after its slot is erased.
    std::unique_ptr<CParagraph> self = std::move(lines[static_cast<size_t>(row)]);
    lines.erase(lines.begin() + row);
    // The lines below move up one row and are placed from there.
    if (row < edit->LineCount()) edit->Line(row)->CalcDownY();
    if (edit->m_pCurLine == this) edit->m_pCurLine = nullptr;
    // The cursor is moved only when it stood on this row.
    if (edit->m_nCurRow == row) edit->MoveCursor(false);
}

void CParagraph::Delete(bool redraw)
{
    CTextEditBase* edit = m_pEdit;
    // The edit, row and height are saved first, since DeleteNoDraw destroys this object.
    const int row = Row();
    if (!edit || row < 0) return;
    const int height = m_nHeight;
    DeleteNoDraw();  // this is gone
    if (row < edit->LineCount()) edit->Line(row)->ReDrawDown(redraw);
    const tagRECT r = edit->GetRTRegion();
    // Paints white a strip as tall as the removed line at y GetHeight(), across the region's
    // width.
    edit->FillSolidRect(0, edit->GetHeight(), std::abs(r.right - r.left) + 1, height, 0xFFFFFF, false);
}

void CParagraph::AutoUpdate(bool redraw)
{
    const int oldHeight = m_nHeight;
    CalcDrawY();
    CalcHeight();
    const int row = Row();
    // Lines below are moved and updated only when the height changed; a shrink also paints the
    // freed strip white.
    if (row >= 0 && m_nHeight != oldHeight) {
        CalcDownY();
        for (int r = row + 1; r < m_pEdit->LineCount(); ++r) m_pEdit->UpdateLine(m_pEdit->Line(r), false);
        if (m_nHeight < oldHeight) {
            const tagRECT region = m_pEdit->GetRTRegion();
            m_pEdit->FillSolidRect(0, m_pEdit->GetHeight(), std::abs(region.right - region.left) + 1,
                                   oldHeight - m_nHeight, 0xFFFFFF, false);
        }
    }
    ReDraw(redraw);
}

void CParagraph::ReDraw(bool redraw)
{
    if (m_pEdit) m_pEdit->UpdateLine(this, redraw);
}

void CParagraph::ReDrawDown(bool redraw)
{
    const int row = Row();
    if (row < 0) return;
    for (int r = row; r < m_pEdit->LineCount(); ++r) m_pEdit->UpdateLine(m_pEdit->Line(r), redraw);
}

std::unique_ptr<CParagraph> CParagraph::Clone(CTextEditBase* edit) const
{
    oBinStream out;
    // The copy goes through a Write and Read round trip, then widths and heights are measured
    // again for the new edit; Read replaces the constructor's format values.
    Write(out);
    const std::vector<uint8_t> bytes = out.ToBytes();
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    auto line = std::make_unique<CParagraph>(edit, 1, 0, 0, 0, 0, 0);
    line->Read(in);
    for (auto& b : line->m_TextBlockList) {
        b->CalcWidth();
        b->CalcHeight();
    }
    line->CalcHeight();
    return line;
}

bool CParagraph::Read(iBinStream& s)
{
    int head = 0, count = 0;
    // Same order as Write.
    s >> head >> m_nHeight >> m_nAscent >> m_nDrawY >> m_nAlignType >> m_nLineSpacing >> m_nMarginLeft >>
        m_nMarginRight >> m_nIndent >> count;
    m_bParaHead = static_cast<signed char>(head);
    // A negative count fails, and CheckCount vets the count against the stream before any run is
    // made.
    if (count < 0 || !s.CheckCount(static_cast<uint32_t>(count), 4)) return false;
    for (int i = 0; i < count; ++i) {
        auto run = std::make_unique<CTextBlock>(CTextFormat(), L"");
        if (!run->Read(s)) return false;
        // Append measures the height again on each run, so the stored height and ascent survive
        // only with no runs; runs read before a failing one stay in the line.
        Append(run.release());
    }
    return !s.Failed();
}

void CParagraph::Write(oBinStream& s) const
{
    s << static_cast<int>(m_bParaHead) << m_nHeight << m_nAscent << m_nDrawY << m_nAlignType << m_nLineSpacing
      << m_nMarginLeft << m_nMarginRight << m_nIndent << static_cast<int>(m_TextBlockList.size());
    for (const auto& b : m_TextBlockList) b->Write(s);
}

// --- layout ---

bool CParagraph::Arrange(int* newLines)
{
    CTextEditBase* edit = m_pEdit;
    const int row = Row();
    if (!edit || row < 0) return false;
    // Layout starts at the paragraph's head line and goes by row index, not pointer, because a
    // step may erase lines; the nesting count is shared by all lines, so the whole pass takes at
    // most kMaxLayoutSteps steps.
    int r = edit->RowFromParagraphPtr(edit->GetHeadLine(row));
    bool changed = false;
    int nesting = 0;
    // By row: a step may delete the lines it pulls up (this one included).
    for (bool head = true; r < edit->LineCount() && nesting < kMaxLayoutSteps; ++r, head = false) {
        CParagraph* line = edit->Line(r);
        if (!head && line->m_bParaHead) break;
        if (line->Arrange(newLines, nesting)) changed = true;
    }
    // The edit is redrawn once for the whole paragraph, and the cursor is moved even when nothing
    // changed.
    if (changed) edit->ReDraw(nullptr);
    edit->MoveCursor(false);
    return changed;
}

bool CParagraph::Arrange(int* newLines, int& nesting)
{
    bool changed = false, broke = false;
    for (;;) {
        if (++nesting > kMaxLayoutSteps) return changed;
        Optimiz();
        const int width = GetPageWidth2();
        // A negative width leaves nothing to lay out and counts as changed.
        if (width < 0) return true;
        Step step = Step::kNone;
        if (GetWidth() > width) {
            int widenings = 0;
            step = BreakLine(newLines, widenings) ? Step::kBroke : Step::kNone;
            if (widenings > 0) return true;  // the region change laid out every line again
        } else {
            step = PullUp() ? Step::kPulled : Step::kNone;
        }
        if (step == Step::kNone) break;
        changed = true;
        // A pull with no break before it ends this line's work at once; after a break, breaks and
        // pulls alternate until a step changes nothing or the budget runs out.
        if (step == Step::kPulled && !broke) return true;
        if (step == Step::kBroke) broke = true;
    }
    if (broke) {
        // The cursor is moved once, after all the breaks.
        Optimiz();
        if (m_pEdit) m_pEdit->MoveCursor(true);
    }
    return changed;
}

bool CParagraph::BreakLine(int* newLines, int& widenings)
{
    CTextEditBase* edit = m_pEdit;
    const int r = Row();
    if (!edit || r < 0) return false;
    const int len0 = GetLength();
    const int width = GetPageWidth2();

    // The first character past the available width.
    auto breakRun = m_TextBlockList.end();
    int breakIndex = 0;
    long long x = 0;
    // Runs that fit whole are passed; inside the first that does not, characters are measured one
    // by one.
    for (auto it = m_TextBlockList.begin(); it != m_TextBlockList.end() && breakRun == m_TextBlockList.end(); ++it) {
        if (x + (*it)->m_nWidth <= width) {
            x += (*it)->m_nWidth;
            continue;
        }
        for (int i = 0; i < (*it)->GetLength(); ++i) {
            const int cw = (*it)->GetCharWidth(i);
            // Widening happens at most kMaxWidenings times per step and only below the edit's
            // layout nesting limit; GenMinRight gives a right edge at which the character fits.
            if (cw > GetPageWidth3() && widenings < kMaxWidenings && edit->m_nLayoutDepth < CTextEditBase::kMaxLayoutNesting) {
                // A character wider than any line: widen the region so it fits.
                ++widenings;
                const tagRECT region = edit->GetRTRegion();
                edit->ExecAndGroup(new CTECommand_ChangeRegion(
                    edit, tagRECT{region.left, region.top, GenMinRight(cw), region.bottom}));
                return true;
            }
            x += cw;
            if (x > width) {
                breakRun = it;
                breakIndex = i;
                break;
            }
        }
        // When every character fits singly though the run's width did not, the break falls at the
        // run's end.
        if (breakRun == m_TextBlockList.end()) x = 0, breakRun = it, breakIndex = (*it)->GetLength();
    }
    if (breakRun == m_TextBlockList.end()) return false;

    // Word break: after the last space or hyphen before the break point.
    int p = breakIndex;
    // Direction 0 searches backward from the break index, so the split goes after the last break
    // character before the overflow.
    if (CTextBlock* f = FindRetChar(breakRun->get(), p, 0)) {
        const int before = ColumnFromTextBlockPtr(f);
        if (before + p != 0) {
            const int t = before + p + 1;
            // When that character is the line's last, the split falls just before it so that some
            // text still moves.
            if (t == len0) {
                breakRun = Find(f);
                breakIndex = p;
            } else {
                int offset = 0;
                CTextBlock* b = BlockFromIndex(t, &offset, nullptr);
                breakRun = Find(b);
                breakIndex = offset;
            }
        }
    }
    int k = ColumnFromTextBlockPtr(breakRun->get()) + breakIndex;
    if (k == 0 && !m_bParaHead) {
        // Not even one character fits a line of the whole width: keep one,
        // so every step makes progress.
        if (len0 <= 1) return false;
        int offset = 0;
        CTextBlock* b = BlockFromIndex2(1, &offset, nullptr);
        breakRun = Find(b);
        breakIndex = offset;
        k = 1;
    }
    // Nothing lies past the split, so nothing moves.
    if (k >= len0) return false;

    // The line that receives the rest.
    CParagraph* next = NextLine();
    // A new continuation line is needed when this is the last row or the next row starts another
    // paragraph; none is made once the edit holds kMaxLines lines.
    const bool needLine = !next || next->m_bParaHead;
    if (needLine && edit->LineCount() >= kMaxLines) return false;
    if (needLine) {
        // The new line copies this line's format but has no indent.
        auto line = std::make_unique<CParagraph>(edit, 0, m_nAlignType, m_nLineSpacing, m_nMarginLeft, m_nMarginRight, 0);
        next = line.get();
        auto& lines = *edit->Lines();
        lines.insert(lines.begin() + r + 1, std::move(line));
        next->CalcDrawY();
        if (newLines) ++*newLines;
        // Positions on later rows move down with the inserted line.
        ForEachStoredPosition(edit, [r](tagPOINT& pos) {
            if (pos.y > r) ++pos.y;
        });
    }

    // Move the runs after the break run, then the break run's characters
    // from the break: the run itself moves on (a long run is not copied) and
    // its characters before the break stay here as a new run.
    const auto firstMoved = std::next(breakRun);
    next->m_TextBlockList.splice(next->m_TextBlockList.begin(), m_TextBlockList, firstMoved, m_TextBlockList.end());
    CTextBlock* b = breakRun->get();
    if (breakIndex < b->GetLength()) {
        // A split at 0 leaves an empty run of the same format here, so this line keeps a run.
        CTextBlock* left = breakIndex > 0 ? b->GetSub(0, breakIndex) : new CTextBlock(*b, L"");
        b->DropFront(breakIndex);
        next->m_TextBlockList.push_front(std::move(*breakRun));
        breakRun->reset(left);
        b = left;
    }
    for (auto& run : next->m_TextBlockList) run->MoveTo(next);
    b->MoveTo(this);

    // Example with len0 10 and k 6: a caret at (7, r) goes to (1, r+1), and one already at (2,
    // r+1) to (6, r+1) since the moved text lands in front of it. A fresh line holds no positions,
    // as the shift above moved them to r+2.
    ForEachStoredPosition(edit, [r, k, len0](tagPOINT& pos) {
        if (pos.y == r + 1)
            pos.x += len0 - k;
        else if (pos.y == r && pos.x >= k)
            pos.y = r + 1, pos.x -= k;
    });

    Optimiz();
    CalcDownY();
    CalcHeight();
    next->Optimiz();
    next->CalcHeight();
    if (needLine) {
        if (CParagraph* after = edit->Line(r + 1)) {
            after->CalcHeight();
            after->CalcDrawY();
        }
    }
    return true;
}

bool CParagraph::PullUp()
{
    CTextEditBase* edit = m_pEdit;
    const int r = Row();
    CParagraph* next = edit && r >= 0 ? edit->Line(r + 1) : nullptr;
    // Only a continuation line of the same paragraph is pulled from, and this line needs a run to
    // measure against.
    if (!next || next->m_bParaHead || m_TextBlockList.empty()) return false;
    const int len0 = GetLength();
    const int width = GetPageWidth2();

    // How much of the next line fits after this one.
    long long x = GetWidth();
    const CTextBlock* prevRun = m_TextBlockList.back().get();
    auto stopRun = next->m_TextBlockList.end();
    int count = 0;
    for (auto it = next->m_TextBlockList.begin(); it != next->m_TextBlockList.end() && stopRun == next->m_TextBlockList.end();
         prevRun = it->get(), ++it) {
        const CTextBlock& run = **it;
        wchar_t prev = 0;
        for (int i = 0; i < run.GetLength(); ++i) {
            const wchar_t c = run.m_strText[static_cast<size_t>(i)];
            if (i == 0) {
                // Pair adjustment: the width of two characters together less the first alone; at a
                // run seam it applies only when the earlier run IsSame as this one.
                if (!prevRun->m_strText.empty() && prevRun->IsSame(run)) {
                    const wchar_t last = prevRun->m_strText.back();
                    x += edit->GetCharWidth(last, c, *prevRun) - edit->GetCharWidth(last, 0, *prevRun);
                }
            } else {
                x += edit->GetCharWidth(prev, c, run) - edit->GetCharWidth(prev, 0, run);
            }
            prev = c;
            // Each character adds its width and the run's character spacing; the first to pass the
            // width stops the scan.
            x += edit->GetCharWidth(c, 0, run) + run.m_nCharSpacing;
            if (x > width) {
                stopRun = it;
                count = i;
                break;
            }
        }
    }

    if (stopRun == next->m_TextBlockList.end()) {
        // All of it fits: the next line joins this one.
        m_TextBlockList.splice(m_TextBlockList.end(), next->m_TextBlockList);
        for (auto& run : m_TextBlockList) run->MoveTo(this);
        if (edit->m_pCurLine == next) edit->m_pCurLine = nullptr;
        auto& lines = *edit->Lines();
        lines.erase(lines.begin() + r + 1);
        // Example with len0 8: (3, r+1) becomes (11, r), and positions further down move up a row.
        ForEachStoredPosition(edit, [r, len0](tagPOINT& pos) {
            if (pos.y == r + 1)
                pos.y = r, pos.x += len0;
            else if (pos.y > r + 1)
                --pos.y;
        });
    } else {
        // Not even the first character fits.
        if (count == 0 && stopRun == next->m_TextBlockList.begin()) return false;
        auto pullRun = stopRun;
        int pullIndex = count;
        int p = std::min(count, (*stopRun)->GetLength() - 1);
        // Text is pulled up to and including the last break character before the overflow; a break
        // character at column 0 alone leaves nothing to pull.
        if (CTextBlock* f = next->FindRetChar(stopRun->get(), p, 0)) {
            if (next->IsFirstTextBlock(f) && p == 0) return false;
            int offset = 0;
            CTextBlock* b = next->BlockFromIndex(next->ColumnFromTextBlockPtr(f) + p + 1, &offset, nullptr);
            pullRun = next->Find(b);
            pullIndex = offset;
        } else if (IsRetChar(m_TextBlockList.back()->m_strText.empty() ? 0 : m_TextBlockList.back()->m_strText.back())) {
            return false;
        }
        const int m = next->ColumnFromTextBlockPtr(pullRun->get()) + pullIndex;
        if (m <= 0) return false;
        CTextBlock* b = pullRun->get();
        // Whole runs before the pull run move here; a split run has its head copied here and keeps
        // the rest.
        m_TextBlockList.splice(m_TextBlockList.end(), next->m_TextBlockList, next->m_TextBlockList.begin(), pullRun);
        if (pullIndex > 0) {
            m_TextBlockList.emplace_back(b->GetSub(0, pullIndex));
            std::wstring rest = b->m_strText.substr(static_cast<size_t>(std::min(pullIndex, b->GetLength())));
            // When the per-character widths match the text they are kept for the rest instead of
            // measured again.
            if (b->m_vWidths.size() == b->m_strText.size()) {
                std::vector<int> widths(b->m_vWidths.begin() + std::min(pullIndex, b->GetLength()), b->m_vWidths.end());
                b->SetText(std::move(rest));
                b->m_vWidths = std::move(widths);
                b->CalcWidth2();
            } else {
                b->SetText(std::move(rest));
            }
        }
        for (auto& run : m_TextBlockList) run->MoveTo(this);
        for (auto& run : next->m_TextBlockList) run->MoveTo(next);
        next->Optimiz();
        next->CalcHeight();
        // Example with len0 8 and m 3: (1, r+1) goes to (9, r) and (5, r+1) to (2, r+1).
        ForEachStoredPosition(edit, [r, len0, m](tagPOINT& pos) {
            if (pos.y != r + 1) return;
            if (pos.x < m)
                pos.y = r, pos.x += len0;
            else
                pos.x -= m;
        });
    }
    Optimiz();
    CalcDownY();
    CalcHeight();
    // The cursor moves only when a line still follows this one.
    if (edit->Line(r + 1)) {
        Optimiz();
        edit->MoveCursor(true);
    }
    return true;
}

// --- CCharIterator ---

CCharIterator::CCharIterator(CParagraph* line, int column) : m_pLine(line), m_itBlock(line->m_TextBlockList.end())
{
    int offset = 0;
    // A column at the end of a run moves to the start of the next run; at the end of the last run
    // ++ moves on, possibly into the next continuation line. A line without runs leaves the
    // iterator at end().
    CTextBlock* b = line->BlockFromIndex(column, &offset, nullptr);
    if (!b) return;
    m_itBlock = line->Find(b);
    m_nIndex = offset;
    if (m_nIndex == b->GetLength()) {
        auto next = std::next(m_itBlock);
        if (next != line->m_TextBlockList.end()) {
            m_itBlock = next;
            m_nIndex = 0;
        } else {
            (*this)++;
        }
    }
}

bool CCharIterator::IsError() const
{
    // Past the end, or at an index equal to its run's length.
    return m_itBlock == m_pLine->m_TextBlockList.end() || m_nIndex == (*m_itBlock)->GetLength();
}

wchar_t CCharIterator::operator*() const
{
    // 0 at the end or outside the run.
    if (m_itBlock == m_pLine->m_TextBlockList.end()) return 0;
    const std::wstring& t = (*m_itBlock)->m_strText;
    return m_nIndex >= 0 && m_nIndex < static_cast<int>(t.size()) ? t[static_cast<size_t>(m_nIndex)] : 0;
}

void CCharIterator::operator++(int)
{
    if (m_itBlock == m_pLine->m_TextBlockList.end()) return;
    if (m_nIndex + 1 < (*m_itBlock)->GetLength()) {
        ++m_nIndex;
        return;
    }
    // Empty runs are skipped; from the last run it goes into the next line only if that is a
    // continuation, else it stays at end() with index 0.
    for (auto it = std::next(m_itBlock); it != m_pLine->m_TextBlockList.end(); ++it)
        if (!(*it)->m_strText.empty()) {
            m_itBlock = it;
            m_nIndex = 0;
            return;
        }
    CTextEditBase* edit = m_pLine->m_pEdit;
    const int row = m_pLine->Row();
    CParagraph* next = edit && row >= 0 ? edit->Line(row + 1) : nullptr;
    if (next && !next->m_bParaHead) {
        for (auto it = next->m_TextBlockList.begin(); it != next->m_TextBlockList.end(); ++it)
            if (!(*it)->m_strText.empty()) {
                m_pLine = next;
                m_itBlock = it;
                m_nIndex = 0;
                return;
            }
    }
    m_itBlock = m_pLine->m_TextBlockList.end();
    m_nIndex = 0;
}

void CCharIterator::operator--(int)
{
    if (m_itBlock != m_pLine->m_TextBlockList.end() && m_nIndex > 0) {
        --m_nIndex;
        return;
    }
    // The previous non-empty run is searched in this line, then in lines above while the line
    // searched is a continuation; at the paragraph's start nothing changes.
    CParagraph* line = m_pLine;
    auto it = m_itBlock;
    for (;;) {
        while (it != line->m_TextBlockList.begin()) {
            --it;
            if (!(*it)->m_strText.empty()) {
                m_pLine = line;
                m_itBlock = it;
                m_nIndex = (*it)->GetLength() - 1;
                return;
            }
        }
        // Into the line above only from a continuation line.
        CTextEditBase* edit = line->m_pEdit;
        const int row = line->Row();
        if (line->m_bParaHead || !edit || row <= 0) return;
        line = edit->Line(row - 1);
        it = line->m_TextBlockList.end();
    }
}

tagPOINT CCharIterator::GetXY() const
{
    // x counts the character under the iterator, so the first character gives 1, as
    // ColumnFromPixelX counts; at end() it is the line length plus index plus 1.
    const int run = m_itBlock == m_pLine->m_TextBlockList.end() ? m_pLine->GetLength()
                                                                 : m_pLine->ColumnFromTextBlockPtr(m_itBlock->get());
    return tagPOINT{run + m_nIndex + 1, m_pLine->Row()};
}
