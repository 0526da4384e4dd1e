// The edit container, its undo history and text commands, the editing
// primitives and the clipboard stream.
#include <cwchar>
#include <string>

#include "VAVIza/CSWFLib/kroTextLayout_test.h"

namespace {

using namespace kro_test;

class TextEdit : public TextTest {
protected:
    // A text of head lines, one run each, in a region wide enough for all.
    kroText& Lines(const std::vector<std::wstring>& lines)
    {
        // NewText comes from the base fixture; each call builds a separate text, so the tests
        // below that need several texts simply call it again.
        kroText& t = NewText(1000000);
        for (const auto& l : lines) AddLine(t, true, {{l, Fmt()}});
        // The caret format is set to the same format as the runs, as the other tests do before
        // StartEdit or inserting text.
        t.m_edit.m_curFormat = Fmt();
        return t;
    }
};

TEST_F(TextEdit, SetSelOrdersAndClamps)
{
    kroText& t = Lines({L"aaaaaaaa", L"bbbbbbbb", L"cccc"});
    // Each case gives two points in either order and the expected start and end. Example: {5,2}
    // and {1,0} gives start {1,0}, and the end's column 5 becomes 4 because row 2, "cccc", holds
    // only four characters.
    const struct {
        tagPOINT a, b, start, end;
    } cases[] = {
        {{5, 2}, {1, 0}, {1, 0}, {4, 2}},  // the column is clamped to the line
        {{7, 1}, {3, 1}, {3, 1}, {7, 1}},
        {{1, 0}, {3, 9}, {1, 0}, {4, 2}},  // a row past the text: its last row, at the end
        {{-4, -1}, {2, 0}, {0, 0}, {2, 0}},
    };
    // Each SetSel replaces the previous selection, so the cases need no reset between them.
    for (const auto& c : cases) {
        t.m_edit.SetSel(c.a, c.b);
        EXPECT_EQ(t.m_edit.m_ptSelStart, c.start);
        EXPECT_EQ(t.m_edit.m_ptSelEnd, c.end);
    }
}

TEST_F(TextEdit, FormatAndParagraphFormatOfTheSelection)
{
    kroText& t = NewText(1000000);
    // One line with two runs: "ab" in Fmt(240, 0xFF) and "cd" in Fmt().
    AddLine(t, true, {{L"ab", Fmt(240, 0xFF)}, {L"cd", Fmt()}});
    // GetFormat returns a mask of the fields on which every selected run agrees; bit 0x004 is the
    // one that drops when the red and default runs are both selected.
    const struct {
        tagPOINT a, b;
        unsigned mask;
    } cases[] = {
        {{2, 0}, {4, 0}, 0xFFFFFFFF},             // starts at the very end of the red run
        {{1, 0}, {4, 0}, 0xFFFFFFFF & ~0x004u},   // the red run is selected in part
        {{0, 0}, {1, 0}, 0xFFFFFFFF},             // inside one run
    };
    for (const auto& c : cases) {
        t.m_edit.SetSel(c.a, c.b);
        CTextFormat out;
        EXPECT_EQ(t.m_edit.GetFormat(out), c.mask) << c.a.x;
        // In the mixed case the colour written out is 0 even though the selection starts in the
        // red run; only the case inside "ab" reports 0xFF.
        EXPECT_EQ(out.m_clrFont, c.b.x == 4 ? 0u : 0xFFu);
    }

    kroText& p = NewText(1000000);
    AddLine(p, true, {{L"one", Fmt()}});
    // The third CParaFormat argument is the left margin (compare the StartEdit test), so the two
    // paragraphs differ only there.
    AddLine(p, true, {{L"two", Fmt()}}, CParaFormat(0, 0, 100, 0, 0));
    p.m_edit.SetSel({0, 0}, {1, 1});
    CParaFormat pf;
    // Selecting from row 0 into row 1 covers both paragraphs; bit 0x04 drops because their left
    // margins are 0 and 100, and the value written out is the first paragraph's 0.
    EXPECT_EQ(p.m_edit.GetParaFormat(pf), 0xFFFFFFFFu & ~0x04u);
    EXPECT_EQ(pf.m_nMarginLeft, 0);
}

// In insert mode the caret has a fixed width of 2. In overwrite mode it takes the width of the
// character under it.
TEST_F(TextEdit, CaretWidth)
{
    kroText& t = Lines({L"WW"});
    t.m_edit.MoveCursor(0, 0, false);
    EXPECT_EQ(t.m_edit.m_cursor.m_nWidth, 2);
    t.m_edit.m_bInsertMode = false;
    // The stored width is written directly, so the expected caret does not depend on font metrics:
    // a width of 200 here gives a caret 10 wide.
    t.m_lines[0]->GetFirstTextBlock()->m_vWidths[0] = 200;
    t.m_edit.MoveCursor(0, 0, false);
    EXPECT_EQ(t.m_edit.m_cursor.m_nWidth, 10);
    // Column 2 is past the last character of "WW", so overwrite mode falls back to the insert
    // width.
    t.m_edit.MoveCursor(2, 0, false);  // at the end: nothing under the caret
    EXPECT_EQ(t.m_edit.m_cursor.m_nWidth, 2);
}

// A command that logs what it does and may group further commands while it
// runs; the live count shows every command freed exactly once.
struct Probe : CCommand {
    // Counts Probes alive across all tests; the ownership checks compare it with zero after the
    // history is freed.
    static int live;
    Probe(std::string name, std::vector<std::string>* log, CInvoker* inv = nullptr, Probe* inner = nullptr)
        : m_name(std::move(name)), m_log(log), m_inv(inv), m_inner(inner)
    {
        ++live;
    }
    ~Probe() override
    {
        --live;
        delete m_inner;  // only when it never ran
    }
    void Execute() override
    {
        m_log->push_back("do " + m_name);
        if (m_inner && m_inv) {
            // m_inner is cleared before the hand-off so that this Probe's destructor does not
            // delete a command the invoker now owns.
            Probe* inner = m_inner;
            m_inner = nullptr;
            m_inv->ExecAndGroup(inner);
        }
    }
    void UnExecute() override { m_log->push_back("undo " + m_name); }
    std::string m_name;
    std::vector<std::string>* m_log;
    CInvoker* m_inv;
    Probe* m_inner;
};
int Probe::live = 0;

// Checks how ExecAndGroup merges commands into one history entry, how the redo stack is cleared
// and that every command is freed once.
TEST(CommandHistory, GroupingAndOwnership)
{
    std::vector<std::string> log;
    {
        CInvoker inv;
        inv.ExecAndGroup(new Probe("A", &log));  // empty history: as ExecCommand
        ASSERT_EQ(inv.m_undoStack.size(), 1u);
        // The first command goes onto the empty history as a plain command (type 0), not as a
        // group.
        EXPECT_EQ(inv.m_undoStack.back()->GetType(), 0);
        inv.ExecAndGroup(new Probe("B", &log));
        inv.ExecAndGroup(new Probe("C", &log));
        ASSERT_EQ(inv.m_undoStack.size(), 1u);
        // B and C were merged with A into a single group that replaced the top entry.
        auto* group = dynamic_cast<CCommandGroup*>(inv.m_undoStack.back());
        ASSERT_NE(group, nullptr);
        std::vector<std::string> order;
        for (CCommand* c : group->m_vCommands) order.push_back(static_cast<Probe*>(c)->m_name);
        // The group stores the newest command first, and UnExecute walks the vector from the back,
        // so the undo log runs A, B, C.
        EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
        log.clear();
        group->UnExecute();
        EXPECT_EQ(log, (std::vector<std::string>{"undo A", "undo B", "undo C"}));

        // A newer command empties the redo stack; so does a pushed one.
        inv.m_redoStack.push_back(new Probe("R", &log));
        inv.ExecCommand(new Probe("D", &log));
        EXPECT_TRUE(inv.m_redoStack.empty());
        inv.m_redoStack.push_back(new Probe("S", &log));
        inv.PushCommand(new Probe("E", &log));
        EXPECT_TRUE(inv.m_redoStack.empty());
        // PushCommand records E without executing it, yet still marks the history modified.
        EXPECT_TRUE(inv.m_bModified);

        // Playback moves commands between the stacks.
        log.clear();
        // Undo moves E onto the redo stack and Redo executes it again, which gives the two log
        // entries below.
        EXPECT_TRUE(inv.Undo());
        EXPECT_TRUE(inv.Redo());
        EXPECT_EQ(log, (std::vector<std::string>{"undo E", "do E"}));

        // ClearCommands frees both stacks and resets the modified flag; the live count of 0 proves
        // D, E and the group were all deleted.
        inv.ClearCommands();
        EXPECT_FALSE(inv.m_bModified);
        EXPECT_TRUE(inv.m_undoStack.empty());
        EXPECT_EQ(Probe::live, 0);
        EXPECT_FALSE(inv.Undo());
    }
    // Destroying the invoker after ClearCommands frees nothing twice, so the count stays at 0.
    EXPECT_EQ(Probe::live, 0);
}

// Commands that group further commands while they run: each one ends up in
// the history exactly once, whatever is on top.
TEST(CommandHistory, NestedGrouping)
{
    // outer's Execute groups inner1, whose Execute groups inner2. Each is added while the previous
    // one is still running, and all three must land in one group, newest first.
    const struct {
        const char* what;
        bool plainOnTop;
        std::vector<std::string> order;
    } cases[] = {
        {"empty history", false, {"inner2", "inner1", "outer"}},
        {"plain command on top", true, {"inner2", "inner1", "outer", "A"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        {
            CInvoker inv;
            if (c.plainOnTop) inv.ExecCommand(new Probe("A", &log));
            auto* inner2 = new Probe("inner2", &log);
            auto* inner1 = new Probe("inner1", &log, &inv, inner2);
            inv.ExecAndGroup(new Probe("outer", &log, &inv, inner1));
            ASSERT_EQ(inv.m_undoStack.size(), 1u) << c.what;
            auto* group = dynamic_cast<CCommandGroup*>(inv.m_undoStack.back());
            ASSERT_NE(group, nullptr) << c.what;
            std::vector<std::string> order;
            for (CCommand* cmd : group->m_vCommands) order.push_back(static_cast<Probe*>(cmd)->m_name);
            EXPECT_EQ(order, c.order) << c.what;
            // A live count equal to the group size shows that no command was duplicated in the
            // history or leaked outside it.
            EXPECT_EQ(Probe::live, static_cast<int>(c.order.size())) << c.what;
        }
        EXPECT_EQ(Probe::live, 0) << c.what;
    }
}

TEST_F(TextEdit, ReplaceCommandOnAnEmptySelection)
{
    kroText& t = Lines({L"abc"});
    t.m_edit.MoveCursor(1, 0, false);
    // Collapsing the selection onto the caret at column 1 turns the replace into a pure insertion.
    t.m_edit.SelToCursor(false);
    t.m_edit.DoReplace(L"XY");
    EXPECT_EQ(t.m_edit.GetText(), L"aXYbc");
    auto* cmd = dynamic_cast<CTECommand_Replace*>(t.m_edit.m_undoStack.back());
    ASSERT_NE(cmd, nullptr);
    // The command records the replaced text in its stream; with nothing selected that stream is
    // empty, and undo still removes "XY".
    EXPECT_EQ(cmd->m_stream.Size(), 0u);
    EXPECT_TRUE(t.m_edit.Undo());
    EXPECT_EQ(t.m_edit.GetText(), L"abc");
    EXPECT_TRUE(t.m_edit.Redo());
    EXPECT_EQ(t.m_edit.GetText(), L"aXYbc");
}

TEST_F(TextEdit, ReplaceAndFormatCommandsUndo)
{
    kroText& t = Lines({L"hello world"});
    t.m_edit.SetSel({0, 0}, {5, 0});
    t.m_edit.DoReplace(L"howdy");
    EXPECT_EQ(t.m_edit.GetText(), L"howdy world");
    t.m_edit.Undo();
    EXPECT_EQ(t.m_edit.GetText(), L"hello world");

    t.m_edit.SetSel({6, 0}, {11, 0});
    // Colouring part of the run splits "hello world" into two runs, "hello " and the red "world".
    t.m_edit.SetFontColor(0xFF);
    ASSERT_EQ(t.m_lines[0]->GetTextBlockCount(), 2);
    EXPECT_EQ(t.m_lines[0]->GetLastTextBlock()->m_strText, L"world");
    EXPECT_EQ(t.m_lines[0]->GetLastTextBlock()->m_clrFont, 0xFFu);
    t.m_edit.Undo();
    EXPECT_EQ(t.m_edit.GetText(), L"hello world");
    // Undo restores one run, not two runs with equal formats.
    EXPECT_EQ(t.m_lines[0]->GetTextBlockCount(), 1);
}

TEST_F(TextEdit, ParagraphCommands)
{
    kroText& t = Lines({L"one", L"two"});
    t.m_edit.SetSel({0, 0}, {1, 1});
    // A negative margin is stored as 0, and the command records the old margin of each selected
    // paragraph, here two.
    CTECommand_MarginLeft negative(&t.m_edit, -50);
    EXPECT_EQ(negative.m_nValue, 0);
    EXPECT_EQ(negative.m_vMarginLeft.size(), 2u);

    t.m_edit.SetMarginLeft(300);
    EXPECT_EQ(t.m_lines[0]->m_nMarginLeft, 300);
    EXPECT_EQ(t.m_lines[1]->m_nMarginLeft, 300);
    t.m_edit.SetAlignType(2);
    EXPECT_EQ(t.m_lines[1]->m_nAlignType, 2u);
    t.m_edit.SetLineSpacing(40);
    EXPECT_EQ(t.m_lines[0]->m_nLineSpacing, 40);
    // The three commands are undone newest first: line spacing, alignment, then margin.
    t.m_edit.Undo();
    t.m_edit.Undo();
    t.m_edit.Undo();
    EXPECT_EQ(t.m_lines[0]->m_nMarginLeft, 0);
    EXPECT_EQ(t.m_lines[1]->m_nAlignType, 0u);
    EXPECT_EQ(t.m_lines[0]->m_nLineSpacing, 0);
}

TEST_F(TextEdit, RegionCommandRestoresTheRecordedRegion)
{
    kroText& t = Lines({L"abc"});
    const tagRECT before = t.m_rcRegion;
    auto* cmd = new CTECommand_ChangeRegion(&t.m_edit, tagRECT{0, 0, 2000000, 100000});
    t.m_edit.ExecCommand(cmd);
    EXPECT_EQ(t.m_rcRegion.right, 2000000);
    // m_bounds follows the new region.
    EXPECT_EQ(t.m_bounds, kroRect(0, 0, 2000000, 100000));
    t.m_edit.ChangeRegion(tagRECT{0, 0, 3000000, 100000});
    // UnExecute restores the region recorded when the command was built, not the one set by the
    // later ChangeRegion call.
    cmd->UnExecute();
    EXPECT_EQ(t.m_rcRegion, before);

    // With an explicit old rectangle, ChangeRegion pushes a command that records that rectangle
    // rather than the current region.
    t.m_edit.ChangeRegion(tagRECT{0, 0, 1000000, 100000}, tagRECT{5, 5, 50, 50});
    auto* recorded = dynamic_cast<CTECommand_ChangeRegion*>(t.m_edit.m_undoStack.back());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->m_rtOld, (tagRECT{5, 5, 50, 50}));
}

TEST_F(TextEdit, CopiesOfTheSelectionAsText)
{
    kroText& t = NewText(1000000);
    AddLine(t, true, {{L"hello ", Fmt()}});
    // false adds a continuation line, so "hello " and "world" form a single wrapped paragraph.
    AddLine(t, false, {{L"world", Fmt()}});
    AddLine(t, true, {{L"next", Fmt()}});
    const struct {
        tagPOINT a, b;
        const wchar_t* text;
    } cases[] = {
        {{0, 0}, {5, 1}, L"hello world"},          // a wrapped paragraph has no break
        {{0, 0}, {2, 2}, L"hello world\r\nne"},    // one break between paragraphs
        {{2, 0}, {2, 0}, L""},
    };
    for (const auto& c : cases) {
        t.m_edit.SetSel(c.a, c.b);
        std::wstring wide;
        t.m_edit.CopyTextToWideString(wide);
        EXPECT_EQ(wide, c.text);
        std::string narrow;
        t.m_edit.CopyTextToAnsiString(narrow);
        // The narrow copy is widened byte by byte; for these ASCII texts it must match the wide
        // copy.
        EXPECT_EQ(std::wstring(narrow.begin(), narrow.end()), c.text);
    }
}

// A copy through the clipboard stream keeps characters the local code page
// lacks (also above U+FFFF), the formats and the paragraph breaks.
TEST_F(TextEdit, ClipboardStreamRoundTrip)
{
    kroText& src = NewText(1000000);
    AddLine(src, true, {{L"ab", Fmt(240, 0xFF)}, {L"c\u4E2D", Fmt(300)}});
    AddLine(src, true, {{L"\U0001F600x", Fmt()}});
    AddLine(src, true, {{L"yz", Fmt(400)}});
    // The selection runs from the "b" of row 0 to column 1 of row 2, so it covers part of the
    // first run, the whole second row and the "y".
    src.m_edit.SetSel({1, 0}, {1, 2});
    oBinStream clip;
    src.m_edit.CopyToStream(clip);

    kroText& dst = NewText(1000000);
    dst.m_edit.m_curFormat = Fmt();
    dst.m_edit.StartEdit();
    const std::vector<uint8_t> bytes = clip.ToBytes();
    // The 6 is InsertRawData's count of characters read from this stream.
    EXPECT_EQ(dst.m_edit.InsertRawData(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 6u);
    EXPECT_EQ(LineTexts(dst), (std::vector<std::wstring>{L"bc\u4E2D", L"\U0001F600x", L"y"}));
    ASSERT_EQ(dst.m_lines[0]->GetTextBlockCount(), 2);
    EXPECT_EQ(dst.m_lines[0]->GetFirstTextBlock()->m_clrFont, 0xFFu);
    EXPECT_EQ(dst.m_lines[0]->GetLastTextBlock()->m_nFontSize, 300);
    EXPECT_EQ(dst.m_lines[2]->GetFirstTextBlock()->m_nFontSize, 400);
    // Every source line was a paragraph head, and each one arrives as a head.
    for (const auto& l : dst.m_lines) EXPECT_EQ(l->m_bParaHead, 1);

    // A paragraph clone keeps them too.
    std::unique_ptr<CParagraph> clone = src.m_lines[0]->Clone(&dst.m_edit);
    EXPECT_EQ(clone->GetText(), L"abc\u4E2D");
    EXPECT_EQ(RunTexts(*clone), RunTexts(*src.m_lines[0]));
    EXPECT_EQ(clone->GetFirstTextBlock()->m_nWidth, src.m_lines[0]->GetFirstTextBlock()->m_nWidth);
    std::unique_ptr<CParagraph> emoji = src.m_lines[1]->Clone(&dst.m_edit);
    EXPECT_EQ(emoji->GetText(), L"\U0001F600x");

    // Nothing selected, nothing written; a short stream inserts what it holds.
    src.m_edit.SetSel({1, 1}, {1, 1});
    oBinStream none;
    src.m_edit.CopyToStream(none);
    EXPECT_EQ(none.Size(), 0u);
    // Nine bytes of the stream yield zero characters read.
    EXPECT_EQ(dst.m_edit.InsertRawData(reinterpret_cast<const char*>(bytes.data()), 9), 0u);
}

TEST_F(TextEdit, ReturnBreaksParagraphs)
{
    kroText& t = NewText(1000000);
    AddLine(t, true, {{L"hello ", Fmt()}});
    AddLine(t, false, {{L"world", Fmt(240, 0xFF)}});
    t.m_edit.MoveCursor(0, 1, false);
    // No line is added here: the continuation line only becomes a paragraph head, so the texts
    // stay the same.
    t.m_edit.Return();  // column 0 of a continuation line: it starts a paragraph
    EXPECT_EQ(LineTexts(t), (std::vector<std::wstring>{L"hello ", L"world"}));
    EXPECT_EQ(t.m_lines[1]->m_bParaHead, 1);

    t.m_edit.MoveCursor(5, 1, false);
    t.m_edit.Return();  // at the end: a new head line with an empty run
    ASSERT_EQ(t.m_lines.size(), 3u);
    EXPECT_EQ(t.m_lines[2]->m_bParaHead, 1);
    ASSERT_EQ(t.m_lines[2]->GetTextBlockCount(), 1);
    EXPECT_TRUE(t.m_lines[2]->GetFirstTextBlock()->m_strText.empty());
    // The new empty run takes the red format of the run at the caret, and the caret moves onto the
    // new row.
    EXPECT_EQ(t.m_lines[2]->GetFirstTextBlock()->m_clrFont, 0xFFu);
    EXPECT_EQ(t.m_edit.m_nCurRow, 2);

    // The return command is undone by joining the lines again.
    kroText& u = Lines({L"abcd"});
    u.m_edit.MoveCursor(2, 0, false);
    // Undoing a Return command joins the two lines back into "abcd".
    u.m_edit.ExecCommand(new CTECommand_Return(&u.m_edit));
    EXPECT_EQ(LineTexts(u), (std::vector<std::wstring>{L"ab", L"cd"}));
    u.m_edit.Undo();
    EXPECT_EQ(LineTexts(u), (std::vector<std::wstring>{L"abcd"}));
}

TEST_F(TextEdit, ReplaceAcrossLines)
{
    kroText& t = Lines({L"abc", L"def", L"ghi"});
    t.m_edit.SetSel({1, 0}, {2, 2});
    // Deleting from column 1 of row 0 to column 2 of row 2 keeps "a" and "i" and joins them into
    // one line; the caret stays at column 1 with no selection.
    t.m_edit.Replace(L"", true);
    EXPECT_EQ(LineTexts(t), (std::vector<std::wstring>{L"ai"}));
    EXPECT_EQ(t.m_edit.m_nCurCol, 1);
    EXPECT_TRUE(t.m_edit.SelectIsEmpty());
}

TEST_F(TextEdit, CheckBoundsGrowsTheRegionDown)
{
    const struct {
        int lineHeight;
        bool fits;
        int bottom;
    } cases[] = {{150, true, 400}, {250, false, 580}};
    for (const auto& c : cases) {
        kroText& t = Lines({L"a", L"b"});
        t.m_rcRegion = tagRECT{0, 0, 1000000, 400};
        for (auto& l : t.m_lines) l->m_nHeight = c.lineHeight;
        EXPECT_EQ(t.m_edit.CheckBounds(), c.fits);
        EXPECT_EQ(t.m_rcRegion.bottom, c.bottom);
        EXPECT_EQ(t.m_rcRegion.right, 1000000);
    }
}

// Both "\r\n" and "\n" break lines, and a trailing break adds no empty line. Empty text leaves the
// single empty line that StartEdit made.
TEST_F(TextEdit, InsertTextAtTheCaret)
{
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"a\r\nb\n", {L"a", L"b"}},
        {L"one\ntwo\nthree", {L"one", L"two", L"three"}},
        {L"", {L""}},
    };
    for (const auto& c : cases) {
        kroText& t = NewText(1000000);
        t.m_edit.m_curFormat = Fmt();
        t.m_edit.StartEdit();
        t.m_edit.InsertUnicodeText(c.text);
        EXPECT_EQ(LineTexts(t), c.lines) << std::string(c.text, c.text + wcslen(c.text));
    }
    kroText& t = NewText(1000000);
    t.m_edit.m_curFormat = Fmt();
    t.m_edit.StartEdit();
    t.m_edit.InsertText("ab\ncd");
    EXPECT_EQ(LineTexts(t), (std::vector<std::wstring>{L"ab", L"cd"}));
    // A null string inserts nothing and returns 0.
    EXPECT_EQ(t.m_edit.InsertUnicodeText(nullptr), 0);
}

TEST_F(TextEdit, StartEditAndWordSelection)
{
    kroText& t = NewText(1000000);
    t.m_edit.m_curFormat = Fmt();
    t.m_edit.m_curParaFormat = CParaFormat(1, 0, 20, 30, 40);
    // On an empty text, StartEdit creates one line from the caret's paragraph format, leaves the
    // undo history empty and installs the caret.
    EXPECT_EQ(t.m_edit.StartEdit(), 0);
    ASSERT_EQ(t.m_lines.size(), 1u);
    EXPECT_EQ(t.m_lines[0]->m_nAlignType, 1u);
    EXPECT_EQ(t.m_lines[0]->m_nMarginLeft, 20);
    EXPECT_EQ(t.m_lines[0]->m_nMarginRight, 30);
    EXPECT_EQ(t.m_lines[0]->m_nIndent, 40);
    EXPECT_TRUE(t.m_edit.m_undoStack.empty());
    EXPECT_TRUE(t.m_edit.m_cursor.m_bInstalled);

    t.m_edit.InsertUnicodeText(L"one two three");
    // Column 5 lies inside "two" in "one two three", so the selection covers columns 4 to 7.
    t.m_edit.SelectWord(5, 0);
    EXPECT_EQ(t.m_edit.m_ptSelStart, (tagPOINT{4, 0}));
    EXPECT_EQ(t.m_edit.m_ptSelEnd, (tagPOINT{7, 0}));
    t.m_edit.EndEdit();
    // EndEdit removes the caret that StartEdit installed.
    EXPECT_FALSE(t.m_edit.m_cursor.m_bInstalled);
}

}  // namespace
