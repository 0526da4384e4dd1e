/*
 * Keeps undo and redo stacks of commands and runs the edits of a text's embedded editor as
 * commands on them. The invoker owns every command it is given and deletes each one when it is
 * dropped from a stack or when the invoker is destroyed. Every text command records the cursor and
 * selection when it is built, and restores them before it applies its change. The replace and
 * format commands save a stream of the selection when they are built, and undo reinserts that
 * stream as raw data. The paragraph commands save per-line values and write them back on undo.
 */
#include "VAVIza/CSWFLib/kroTextCommands.h"

#include <algorithm>

#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextEdit.h"

// --- framework ---

CCommandGroup::~CCommandGroup()
{
    // A group owns its members and deletes them with itself.
    for (CCommand* c : m_vCommands) delete c;
}

void CCommandGroup::Execute()
{
    // Members run in list order, and null entries are skipped.
    for (CCommand* c : m_vCommands)
        if (c) c->Execute();
}

void CCommandGroup::UnExecute()
{
    // Reverse order, so the member that ran last is undone first.
    for (auto it = m_vCommands.rbegin(); it != m_vCommands.rend(); ++it)
        if (*it) (*it)->UnExecute();
}

CInvoker::~CInvoker()
{
    Free(m_undoStack);
    Free(m_redoStack);
}

void CInvoker::Free(std::deque<CCommand*>& stack)
{
    // Deletes from the back, so the newest command goes first.
    while (!stack.empty()) {
        CCommand* c = stack.back();
        stack.pop_back();
        delete c;
    }
}

void CInvoker::ExecCommand(CCommand* cmd)
{
    PushCommand(cmd);
    cmd->Execute();
}

void CInvoker::PushCommand(CCommand* cmd)
{
    // A new command makes the redo history invalid, so those commands are deleted, and the text
    // counts as modified.
    m_undoStack.push_back(cmd);
    Free(m_redoStack);
    m_bModified = true;
}

void CInvoker::ExecAndGroup(CCommand* cmd)
{
    // Merging happens only onto a top command of type 0 or 1. With an empty stack or any other
    // type, cmd becomes an ordinary entry.
    if (m_undoStack.empty() || (m_undoStack.back()->GetType() != 0 && m_undoStack.back()->GetType() != 1)) {
        ExecCommand(cmd);
        return;
    }
    CCommand* top = m_undoStack.back();
    if (top->GetType() == 1) {
        // The cast relies on type 1 being a CCommandGroup.
        auto* group = static_cast<CCommandGroup*>(top);
        // At the front, the group's reverse UnExecute undoes cmd after the older members, and a
        // redo runs it first. This path neither clears the redo stack nor sets the modified flag.
        group->m_vCommands.insert(group->m_vCommands.begin(), cmd);
    } else {
        // The group is on the stack before cmd runs, so commands that cmd
        // groups in turn join it.
        m_undoStack.pop_back();
        auto* group = new CCommandGroup();
        group->m_vCommands = {cmd, top};
        PushCommand(group);
    }
    cmd->Execute();
}

void CInvoker::ClearCommands()
{
    m_bModified = false;
    Free(m_undoStack);
    Free(m_redoStack);
}

bool CInvoker::Undo()
{
    if (m_undoStack.empty()) return false;
    CCommand* c = m_undoStack.back();
    m_undoStack.pop_back();
    // The command changes stacks before it runs, so a failed UnExecute still leaves it on the redo
    // stack.
    m_redoStack.push_back(c);
    c->UnExecute();
    return true;
}

bool CInvoker::Redo()
{
    if (m_redoStack.empty()) return false;
    CCommand* c = m_redoStack.back();
    m_redoStack.pop_back();
    m_undoStack.push_back(c);
    c->Execute();
    return true;
}

void CTEInvoker::DoChangeFormat(const CTextFormat& fmt, unsigned mask)
{
    // The static_cast requires that this invoker really is a CTextEditBase.
    ExecCommand(new CTECommand_ChangeFmt(static_cast<CTextEditBase*>(this), mask, fmt));
}

void CTEInvoker::DoReplace(const wchar_t* text)
{
    ExecCommand(new CTECommand_Replace(static_cast<CTextEditBase*>(this), text));
}

// --- text commands ---

CTECommand::CTECommand(CTextEditBase* edit) : m_pEdit(edit) { BackupPos(); }

void CTECommand::BackupPos()
{
    // This is called from the constructor, so these are the cursor and selection from before the
    // command first runs.
    m_ptSelStart = m_pEdit->m_ptSelStart;
    m_ptSelEnd = m_pEdit->m_ptSelEnd;
    m_nCol = m_pEdit->m_nCurCol;
    m_nRow = m_pEdit->m_nCurRow;
}

void CTECommand::RestorePos(signed char locked)
{
    // With a nonzero locked, the caller's own locking is used and no lock pair is taken here.
    if (!locked) {
        m_pEdit->LockUpdate();
        m_pEdit->LockSendUpdate();
    }
    m_pEdit->MoveCursor(m_nCol, m_nRow, false);
    m_pEdit->SetSel(m_ptSelStart, m_ptSelEnd, true);
    if (!locked) {
        m_pEdit->UnlockUpdate();
        m_pEdit->UnlockSendUpdate();
    }
}

void CTECommand::AffectedRows(const tagPOINT& start, const tagPOINT& end, int& first, int& last) const
{
    // first and last start as the rows of the two points, and GetParagraphs then sets them.
    first = start.y;
    last = end.y;
    m_pEdit->GetParagraphs(first, last);
}

void CTECommand_Return::Execute()
{
    RestorePos(false);
    m_pEdit->Return();
    m_pEdit->ReDraw(nullptr);
    // The row that Return made is kept for UnExecute.
    m_nNewRow = m_pEdit->m_nCurRow;
}

void CTECommand_Return::UnExecute()
{
    // Clearing the head flag and indent makes that line part of the paragraph above again. Row 0
    // has no line above and is left alone.
    if (CParagraph* line = m_pEdit->Line(m_nNewRow); line && m_nNewRow > 0) {
        line->m_bParaHead = 0;
        line->m_nIndent = 0;
        line->Arrange(nullptr);
    }
    m_pEdit->ReDraw(nullptr);
    RestorePos(true);
}

void CTECommand_ReverseReturn::Execute()
{
    const int row = m_pEdit->m_nCurRow;
    CParagraph* line = m_pEdit->Line(row);
    // This does nothing on the first row or when there is no line.
    if (!line || row == 0) return;
    line->m_bParaHead = 0;
    line->m_nIndent = 0;
    m_pEdit->Line(row - 1)->Arrange(nullptr);
    if (CParagraph* above = m_pEdit->Line(row - 1)) above->ReDrawDown(true);
    // The cursor after the join is stored so that UnExecute can split the paragraph again at the
    // same place.
    m_nNewCol = m_pEdit->m_nCurCol;
    m_nNewRow = m_pEdit->m_nCurRow;
}

void CTECommand_ReverseReturn::UnExecute()
{
    m_pEdit->MoveCursor(m_nNewCol, m_nNewRow, false);
    m_pEdit->Return();
}

CTECommand_Replace::CTECommand_Replace(CTextEditBase* edit, const wchar_t* text)
    : CTECommand(edit), m_strText(text ? text : L"")
{
    // This snapshot is taken before any Execute changes the text, so undo can put the replaced
    // content back.
    edit->CopyToStream(m_stream);
}

void CTECommand_Replace::Execute()
{
    // The format is read before RestorePos moves the cursor.
    const CTextFormat current = m_pEdit->m_curFormat;
    RestorePos(false);
    m_pEdit->LockUpdate();
    m_pEdit->LockSendUpdate();
    m_pEdit->Replace(m_strText.c_str(), true);
    m_nNewCol = m_pEdit->m_nCurCol;
    m_nNewRow = m_pEdit->m_nCurRow;
    // When the typing format differs from the default, the inserted span (old selection start to
    // new cursor) is selected and given the saved format with every field.
    if (!(m_pEdit->m_curFormat == m_pEdit->m_defFormat)) {
        m_pEdit->SetSel(m_ptSelStart, tagPOINT{m_nNewCol, m_nNewRow});
        m_pEdit->ChangeFormat(current, CTextFormat::maskAll);
    }
    m_pEdit->UnlockUpdate();
    m_pEdit->UnlockSendUpdate();
    m_pEdit->SelToCursor(true);
}

void CTECommand_Replace::UnExecute()
{
    m_pEdit->LockUpdate();
    m_pEdit->SetSel(m_ptSelStart, tagPOINT{m_nNewCol, m_nNewRow});
    // The inserted span is removed first. With a saved snapshot the removal uses false, and the
    // snapshot bytes are inserted in its place.
    if (m_stream.Size() > 0) {
        m_pEdit->Replace(L"", false);
        const std::vector<uint8_t> bytes = m_stream.ToBytes();
        m_pEdit->InsertRawData(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } else {
        m_pEdit->Replace(L"", true);
    }
    m_pEdit->UnlockUpdate();
    m_pEdit->SelToCursor(true);
    RestorePos(true);
}

CTECommand_ChangeFmt::CTECommand_ChangeFmt(CTextEditBase* edit, unsigned mask, const CTextFormat& format)
    : CTECommand(edit), m_nMask(mask), m_format(format)
{
    // This snapshot holds the content in its old formats, which UnExecute reinserts.
    edit->CopyToStream(m_stream);
}

void CTECommand_ChangeFmt::Execute()
{
    RestorePos(false);
    m_pEdit->ChangeFormat(m_format, m_nMask);
    m_ptNewSelStart = m_pEdit->m_ptSelStart;
    // The resulting selection is what UnExecute deletes before it reinserts the snapshot.
    m_ptNewSelEnd = m_pEdit->m_ptSelEnd;
}

void CTECommand_ChangeFmt::UnExecute()
{
    m_pEdit->LockUpdate();
    m_pEdit->SetSel(m_ptNewSelStart, m_ptNewSelEnd);
    m_pEdit->Replace(L"", false);
    const std::vector<uint8_t> bytes = m_stream.ToBytes();
    m_pEdit->InsertRawData(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    m_pEdit->UnlockUpdate();
    m_pEdit->ReDraw(nullptr);
    RestorePos(true);
}

// Only an indent may be negative. Any margin value below 0 becomes 0.
CTECommand_ParaSpacing::CTECommand_ParaSpacing(CTextEditBase* edit, Kind kind, int value)
    : CTECommand(edit), m_nValue(kind == kIndent ? value : std::max(value, 0)), m_kind(kind)
{
    int first = 0, last = 0;
    AffectedRows(m_ptSelStart, m_ptSelEnd, first, last);
    for (int r = first; r <= last; ++r) {
        CParagraph* line = edit->Line(r);
        // One entry is saved per paragraph head, and UnExecute indexes the entries by counting
        // heads.
        if (!line || !line->m_bParaHead) continue;
        m_vMarginLeft.push_back(line->m_nMarginLeft);
        m_vMarginRight.push_back(line->m_nMarginRight);
        m_vIndent.push_back(line->m_nIndent);
    }
}

void CTECommand_ParaSpacing::Execute()
{
    RestorePos(true);
    const tagRECT region = m_pEdit->GetRTRegion();
    // W is the usable width: the region width less 79.
    const long long W = static_cast<long long>(region.right) - region.left - 79;
    int first = 0, last = 0;
    AffectedRows(m_ptSelStart, m_ptSelEnd, first, last);
    for (int r = first; r <= last; ++r) {
        CParagraph* line = m_pEdit->Line(r);
        if (!line) break;
        const long long M = m_pEdit->GetAllMinWidth();
        const long long I = line->m_bParaHead ? line->m_nIndent : 0;
        const long long L = line->m_nMarginLeft, R = line->m_nMarginRight;
        switch (m_kind) {
        case kMarginLeft: {
            // The left margin is kept between -I and W-M-I. For example, with W=500, M=100, I=20,
            // R=30 and a value of 450, v=380. Since 480>470, the right margin becomes 20. The left
            // margin is then cut back further if the page width falls below M.
            const long long v = std::max(std::min(W - M - I, static_cast<long long>(m_nValue)), -I);
            if (v + M > W - R) line->m_nMarginRight = kroClampLength(W - M - v);
            line->m_nMarginLeft = kroClampLength(v);
            const long long page = line->GetPageWidth2();
            if (page < M) line->m_nMarginLeft = kroClampLength(line->m_nMarginLeft - M + page);
            break;
        }
        case kMarginRight: {
            // For example, with W=500, M=100, I=0, L=100 and a value of 350, v=350. Since 50<99,
            // the left margin is set to 51.
            const long long v = std::min(W - M + I, static_cast<long long>(m_nValue));
            if (W - v - M < L - 1) line->m_nMarginLeft = kroClampLength(W - v - M + 1);
            line->m_nMarginRight = kroClampLength(v);
            const long long page = line->GetPageWidth2();
            if (page < M) line->m_nMarginRight = kroClampLength(line->m_nMarginRight - M + page);
            break;
        }
        case kIndent:
            // Only head lines keep an indent. It is raised to at least -L and then capped at
            // W-M-L-R, and the cap wins if the two bounds cross.
            line->m_nIndent =
                line->m_bParaHead ? kroClampLength(std::min(std::max(static_cast<long long>(m_nValue), -L), W - M - L - R))
                                  : 0;
            break;
        }
    }
    int newLines = 0, nesting = 0;
    // Layout runs from the first affected row to the last line, because wrapping can move every
    // line below. The counters are shared across the lines.
    for (int r = first; r < m_pEdit->LineCount(); ++r) m_pEdit->Line(r)->Arrange(&newLines, nesting);
    // The selection after layout is the one UnExecute uses to find its rows.
    m_ptNewSelStart = m_pEdit->m_ptSelStart;
    m_ptNewSelEnd = m_pEdit->m_ptSelEnd;
    m_pEdit->ReDraw(nullptr);
    m_pEdit->MoveCursor(false);
    m_pEdit->OnFormatChange();
}

void CTECommand_ParaSpacing::UnExecute()
{
    int first = 0, last = 0;
    AffectedRows(m_ptNewSelStart, m_ptNewSelEnd, first, last);
    int paragraph = -1;
    for (int r = first; r <= last; ++r) {
        CParagraph* line = m_pEdit->Line(r);
        if (!line) break;
        if (line->m_bParaHead) ++paragraph;
        // Lines before the first head in the range have no saved entry and are skipped.
        // Continuation lines take their paragraph's margins but an indent of 0.
        if (paragraph < 0 || static_cast<size_t>(paragraph) >= m_vMarginLeft.size()) continue;
        const size_t i = static_cast<size_t>(paragraph);
        line->m_nMarginLeft = m_vMarginLeft[i];
        line->m_nMarginRight = m_vMarginRight[i];
        line->m_nIndent = line->m_bParaHead ? m_vIndent[i] : 0;
    }
    int newLines = 0, nesting = 0;
    for (int r = first; r < m_pEdit->LineCount(); ++r) m_pEdit->Line(r)->Arrange(&newLines, nesting);
    RestorePos(true);
    m_pEdit->ReDraw(nullptr);
    m_pEdit->OnFormatChange();
}

CTECommand_Align::CTECommand_Align(CTextEditBase* edit, unsigned align) : CTECommand(edit), m_nAlign(align)
{
    int first = 0, last = 0;
    AffectedRows(m_ptSelStart, m_ptSelEnd, first, last);
    // One value is saved per line, in row order, and Apply indexes them by the offset from first.
    for (int r = first; r <= last; ++r)
        if (CParagraph* line = edit->Line(r)) m_vAlign.push_back(line->m_nAlignType);
}

void CTECommand_Align::Apply(bool restore)
{
    RestorePos(true);
    int first = 0, last = 0;
    AffectedRows(m_ptSelStart, m_ptSelEnd, first, last);
    for (int r = first; r <= last; ++r) {
        CParagraph* line = m_pEdit->Line(r);
        const size_t i = static_cast<size_t>(r - first);
        // On restore the loop stops where the saved values run out.
        if (!line || (restore && i >= m_vAlign.size())) break;
        line->SetAlignTypeType(restore ? m_vAlign[i] : m_nAlign, true);
    }
    m_pEdit->ReDraw(nullptr);
    m_pEdit->MoveCursor(false);
    m_pEdit->OnFormatChange();
}

void CTECommand_Align::Execute() { Apply(false); }
void CTECommand_Align::UnExecute() { Apply(true); }

CTECommand_LineSpacing::CTECommand_LineSpacing(CTextEditBase* edit, int spacing) : CTECommand(edit), m_nLineSpacing(spacing)
{
    int first = 0, last = 0;
    AffectedRows(m_ptSelStart, m_ptSelEnd, first, last);
    for (int r = first; r <= last; ++r)
        if (CParagraph* line = edit->Line(r)) m_vLineSpacing.push_back(line->m_nLineSpacing);
}

void CTECommand_LineSpacing::Apply(bool restore)
{
    RestorePos(true);
    int first = 0, last = 0;
    AffectedRows(m_ptSelStart, m_ptSelEnd, first, last);
    for (int r = first; r <= last; ++r) {
        CParagraph* line = m_pEdit->Line(r);
        const size_t i = static_cast<size_t>(r - first);
        if (!line || (restore && i >= m_vLineSpacing.size())) break;
        line->m_nLineSpacing = restore ? m_vLineSpacing[i] : m_nLineSpacing;
        line->CalcHeight();
    }
    if (CParagraph* line = m_pEdit->Line(0)) line->CalcDownY();
    m_pEdit->ReDraw(nullptr);
    m_pEdit->MoveCursor(false);
    m_pEdit->OnFormatChange();
}

void CTECommand_LineSpacing::Execute() { Apply(false); }
void CTECommand_LineSpacing::UnExecute() { Apply(true); }

// The current region is captured when the command is built, for UnExecute.
CTECommand_ChangeRegion::CTECommand_ChangeRegion(CTextEditBase* edit, const tagRECT& newRegion)
    : CTECommand(edit), m_rtOld(edit->GetRTRegion()), m_rtNew(newRegion)
{
}

namespace {

void ApplyRegion(CTextEditBase* edit, const tagRECT& r)
{
    edit->LockUpdate();
    edit->SetRTRegion(r);
    // The layout depth is raised while the lines are arranged and the bounds are checked, and
    // lowered before unlocking.
    ++edit->m_nLayoutDepth;
    for (int row = 0; row < edit->LineCount(); ++row) {
        int newLines = 0, nesting = 0;
        // Each line is arranged with fresh counters.
        edit->Line(row)->Arrange(&newLines, nesting);
    }
    // The text's bounds follow the new region.
    if (edit->m_pText) edit->m_pText->m_bounds = kroRect(r.left, r.top, r.right, r.bottom);
    edit->CheckBounds();
    --edit->m_nLayoutDepth;
    edit->UnlockUpdate();
    edit->MoveCursor(true);
    edit->RepaintDesignWnd();
    edit->ReDraw(nullptr);
}

}  // namespace

void CTECommand_ChangeRegion::Execute() { ApplyRegion(m_pEdit, m_rtNew); }
void CTECommand_ChangeRegion::UnExecute() { ApplyRegion(m_pEdit, m_rtOld); }
