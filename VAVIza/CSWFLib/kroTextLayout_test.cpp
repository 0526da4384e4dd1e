// Formats, runs and line layout of texts, measured with the pinned face.
#include <fstream>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "VAVIza/CSWFLib/kroFont_test.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextLayout_test.h"

namespace {

using namespace kro_test;

// Runs on TextTest, which owns every kroText made by NewText and releases them before the pinned
// font's teardown.
class TextLayout : public TextTest {};

TEST(TextFormat, CompareChangeAndSameness)
{
    const CTextFormat a = Fmt(240, 0x0000FF);
    CTextFormat b = a;
    b.m_clrFont = 0x00FF00;
    // Compare sets one bit for each equal field. Only the colour differs here, so bit 0x004 drops
    // out of 0x1FF, giving 0x1FB.
    EXPECT_EQ(a.Compare(b, 0x1FF), 0x1FBu);
    // A known mask of 0x0FF also drops bit 0x100, giving 0x0FB.
    EXPECT_EQ(a.Compare(b, 0x1FF, 0x0FF), 0x0FBu);  // fields not known are not equal either
    // IsSame holds while only the colour differs and fails once the size differs, whereas == needs
    // every field equal.
    EXPECT_TRUE(a.IsSame(b));
    EXPECT_FALSE(a == b);
    // ChangeFormat copies the colour field from a, after which b equals a.
    b.ChangeFormat(a, CTextFormat::maskColor);
    EXPECT_TRUE(a == b);
    b.m_nFontSize = 480;
    EXPECT_FALSE(a.IsSame(b));

    const CParaFormat p(0, 0, 100, 0, 0), q(0, 0, 0, 0, 0);
    // p differs from q only in its left margin of 100, so bit 0x04 drops out of 0x1F, giving 0x1B.
    EXPECT_EQ(p.Compare(q, 0xFFFFFFFF, 0x1F), 0x1Bu);
    // Against itself, every bit that is both requested (0x1D) and known (0x1F) is set, so the
    // result equals the request.
    EXPECT_EQ(p.Compare(p, 0x1D, 0x1F), 0x1Du);
}

// Face, link and target keep every character through the record, also
// characters above U+FFFF; the run's text is written in the wide form.
TEST(TextFormat, RecordsReadBack)
{
    CTextFormat f(L"F\u00e4ce \u4E2D", 480, 0x112233, 1, 0, -20, CTextFormat::locSubscript, L"http://x/\U0001F600",
                  L"_blank");
    CTextBlock run(f, L"caf\u00e9 \u4E2D\U0001F600");
    oBinStream out;
    run.Write(out);
    CTextBlock back(CTextFormat(), L"");
    iBinStream in;
    // Load hands the written bytes to the input stream. The AtEnd check then shows that Read
    // consumed exactly what Write produced.
    Load(in, out);
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(static_cast<const CTextFormat&>(back) == f);
    EXPECT_EQ(back.m_strText, run.m_strText);

    // A run text written as bytes (older streams) is read too.
    oBinStream narrow;
    // The format is followed by a narrow std::string, and Read must still take that as the run
    // text.
    f.Write(narrow);
    narrow << std::string("plain");
    CTextBlock old(CTextFormat(), L"");
    iBinStream in2;
    Load(in2, narrow);
    ASSERT_TRUE(old.Read(in2));
    EXPECT_EQ(old.m_strText, L"plain");
}

TEST(TextBlock, SubAndBreak)
{
    const CTextBlock run(Fmt(), L"abcde");
    // GetSub(2, 2) returns nullptr. Bounds of -3 and 99 still give a copy of the whole text.
    EXPECT_EQ(run.GetSub(2, 2), nullptr);
    std::unique_ptr<CTextBlock> all(run.GetSub(-3, 99));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->m_strText, L"abcde");
    const struct {
        int at;
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {{0, nullptr, L"abcde"}, {2, L"ab", L"cde"}, {5, L"abcde", nullptr}};
    for (const auto& c : cases) {
        CTextBlock *l = nullptr, *r = nullptr;
        run.Break(c.at, &l, &r);
        std::unique_ptr<CTextBlock> left(l), right(r);
        if (c.left) {
            ASSERT_NE(left, nullptr) << c.at;
            EXPECT_EQ(left->m_strText, c.left);
        } else {
            EXPECT_EQ(left, nullptr) << c.at;
        }
        if (c.right) {
            ASSERT_NE(right, nullptr) << c.at;
            EXPECT_EQ(right->m_strText, c.right);
        } else {
            EXPECT_EQ(right, nullptr) << c.at;
        }
    }
}

TEST_F(TextLayout, RunMeasurement)
{
    kroText& t = NewText(4000);
    // An empty run has no widths; trying a format on it answers -1.
    CParagraph* empty = AddLine(t, true, {{L"", Fmt()}});
    EXPECT_EQ(empty->GetFirstTextBlock()->m_nWidth, 0);
    EXPECT_TRUE(empty->GetFirstTextBlock()->m_vWidths.empty());
    EXPECT_EQ(empty->GetFirstTextBlock()->TryChangeFormat(Fmt(480), CTextFormat::maskSize), -1);

    // Kerning across runs of the same face, size and style only.
    CParagraph* oneRun = AddLine(t, true, {{L"AV", Fmt()}});
    // A colour change between the runs keeps the A–V kerning, but a one-twip size change (240
    // against 241) drops it, leaving the plain advance.
    CParagraph* colours = AddLine(t, true, {{L"A", Fmt(240, 0xFF)}, {L"V", Fmt(240, 0xFF00)}});
    CParagraph* sizes = AddLine(t, true, {{L"A", Fmt(240)}, {L"V", Fmt(241)}});
    // The width of A in "AV" is less than its plain advance, so it includes the kerning against V.
    const int kerned = oneRun->GetFirstTextBlock()->GetCharWidth(0);
    const int plain = t.m_edit.GetCharWidth(L'A', 0, Fmt());
    EXPECT_LT(kerned, plain);
    EXPECT_EQ(colours->GetFirstTextBlock()->GetCharWidth(0), kerned);
    EXPECT_EQ(sizes->GetFirstTextBlock()->GetCharWidth(0), plain);

    // Negative spacing larger than an advance stores 0.
    CTextFormat tight = Fmt();
    tight.m_nCharSpacing = -5000;
    CParagraph* squeezed = AddLine(t, true, {{L"abc", tight}});
    // Spacing of -5000 twips outweighs every advance, so each stored width becomes 0 and the line
    // width is 0.
    EXPECT_EQ(squeezed->GetFirstTextBlock()->m_vWidths, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(squeezed->GetWidth(), 0);

    // Superscript and subscript characters measure half, rounded toward zero.
    CTextFormat super = Fmt(480);
    super.m_eCharLocate = CTextFormat::locSuperscript;
    // The expected value uses integer division by 2, which is the rounding toward zero stated
    // above.
    for (wchar_t c : std::wstring(L"Wai")) EXPECT_EQ(t.m_edit.GetCharWidth(c, 0, super), t.m_edit.GetCharWidth(c, 0, Fmt(480)) / 2);

    // A free run is not measured.
    CTextBlock free(Fmt(), L"abc");
    // A run outside any paragraph gets no widths from CalcWidth.
    free.CalcWidth();
    EXPECT_TRUE(free.m_vWidths.empty());
}

// Run widths of ASCII text at 51 pixels per em agree with Pillow's
// measurement of the same face within a pixel per character.
TEST_F(TextLayout, RunWidthsAgreeWithPillow)
{
    // The script prints one "width <pixels>" pair per text, in the order given on the command
    // line.
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    const std::vector<std::string> texts{"Hello World", "AVATAR Type", "The quick brown fox jumps", "ffi 0123 @#%"};
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/font_reference.py",
                                  "width", PinnedFontPath()};
    args.insert(args.end(), texts.begin(), texts.end());
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("widths.txt");
    ASSERT_TRUE(vex::test::RunTool(args, listing)) << "Pillow (python3-pil) missing?";
    std::ifstream in(listing);
    // The region is 100000 twips wide, so no text wraps and GetWidth is the width of the whole
    // run.
    kroText& t = NewText(100000);
    for (const std::string& text : texts) {
        std::string word;
        int pixels = 0;
        in >> word >> pixels;
        ASSERT_EQ(word, "width");
        // 1020 twips = 51 points: one em is 51 pixels at 20 twips a pixel.
        CParagraph* line = AddLine(t, true, {{std::wstring(text.begin(), text.end()), Fmt(1020)}});
        // GetWidth is in twips, so dividing by 20 gives pixels. The tolerance is one pixel per
        // character.
        EXPECT_NEAR(line->GetWidth() / 20.0, pixels, static_cast<double>(text.size())) << text;
    }
}

TEST_F(TextLayout, PageWidthsAndDrawPositions)
{
    kroText& t = NewText(2000);
    CParagraph* head = AddLine(t, true, {{L"x", Fmt()}}, CParaFormat(0, 0, 0, 0, 200));
    CParagraph* cont = AddLine(t, false, {{L"x", Fmt()}}, CParaFormat(0, 0, 0, 0, 200));
    // The region is 2000 wide and the indent is 200, so the head line gets 2000 - 79 - 200 = 1721.
    // The continuation line ignores the indent and gets 1921.
    EXPECT_EQ(head->GetPageWidth2(), 1721);
    EXPECT_EQ(cont->GetPageWidth2(), 1921);
    // A continuation line stores an indent of 0 even though 200 was passed.
    EXPECT_EQ(cont->m_nIndent, 0);
    // GenMinRight adds 81 plus the indent of 200 to the given 100.
    EXPECT_EQ(head->GenMinRight(100), 100 + 81 + 200);

    struct Case {
        uint32_t align;
        int regionWidth, marginLeft, marginRight, indent, lineWidth, x;
    };
    const Case cases[] = {
        {0, 2000, 100, 0, 50, 400, 190},  // left: indent + margin + 40
        {1, 1000, 0, 0, 0, 400, 340},     // centre: (1001 / 2 - 400 / 2) + 40
        {2, 1000, 0, 0, 0, 300, 661},     // right: 1000 - 79 - 300 + 40
    };
    for (const Case& c : cases) {
        kroText& u = NewText(c.regionWidth);
        CParagraph* line = AddLine(u, true, {{L"a", Fmt()}},
                                   CParaFormat(c.align, 0, c.marginLeft, c.marginRight, c.indent));
        // The run's widths are forced to one value and CalcWidth2 recomputes the run width from
        // them, so GetDrawX depends only on alignment, region, margins and indent.
        line->GetFirstTextBlock()->m_vWidths = {c.lineWidth};
        line->GetFirstTextBlock()->CalcWidth2();
        EXPECT_EQ(line->GetDrawX(), c.x) << "align " << c.align;
    }
}

TEST_F(TextLayout, OptimizAndLineRecords)
{
    kroText& t = NewText(2000);
    CParagraph* twoEmpty = AddLine(t, true, {{L"", Fmt()}, {L"", Fmt(480)}});
    // Two empty runs collapse into one.
    twoEmpty->Optimiz();
    EXPECT_EQ(twoEmpty->GetTextBlockCount(), 1);
    CParagraph* none = AddLine(t, true, {});
    // A line with no runs gains a single empty run.
    none->Optimiz();
    ASSERT_EQ(none->GetTextBlockCount(), 1);
    EXPECT_TRUE(none->GetFirstTextBlock()->m_strText.empty());
    // The empty run between "ab" and "cd" is dropped, so the two runs with the same format merge
    // into "abcd". "ef" has another size and stays separate.
    CParagraph* joined = AddLine(t, true, {{L"ab", Fmt()}, {L"", Fmt(480)}, {L"cd", Fmt()}, {L"ef", Fmt(300)}});
    joined->Optimiz();
    EXPECT_EQ(RunTexts(*joined), (std::vector<std::wstring>{L"abcd", L"ef"}));
    // The merged run's width equals that of a fresh "abcd" run, so it is recomputed after the
    // merge.
    EXPECT_EQ(joined->GetFirstTextBlock()->m_nWidth, AddLine(t, true, {{L"abcd", Fmt()}})->GetFirstTextBlock()->m_nWidth);

    CParagraph* cont = AddLine(t, false, {{L"one", Fmt()}, {L"\u4E2D", Fmt(480)}}, CParaFormat(2, 30, 10, 20, 0));
    // The value is set by hand, so the check after reading shows it came from the record.
    cont->m_nDrawY = 77;
    oBinStream out;
    cont->Write(out);
    // The reader starts as a head line with different paragraph values, which Read must replace.
    CParagraph back(&t.m_edit, 1, 0, 0, 0, 0, 0);
    iBinStream in;
    Load(in, out);
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.m_bParaHead, 0);
    EXPECT_EQ(back.m_nAlignType, 2u);
    EXPECT_EQ(back.m_nLineSpacing, 30);
    EXPECT_EQ(back.m_nMarginLeft, 10);
    EXPECT_EQ(back.m_nMarginRight, 20);
    EXPECT_EQ(back.m_nDrawY, 77);
    EXPECT_EQ(back.m_nHeight, cont->m_nHeight);
    EXPECT_EQ(RunTexts(back), RunTexts(*cont));
}

// Line breaking: where a line that is too wide breaks.
TEST_F(TextLayout, LineBreaking)
{
    struct Case {
        const char* what;
        std::wstring text;
        int fitting;  // characters whose widths make the available width
        bool nextIsHead;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"word wrap after the space", L"hello world", 8, false, {L"hello ", L"world"}},
        {"word wrap into a new continuation line", L"hello world", 8, true, {L"hello ", L"world", L"next"}},
        {"a long word breaks between characters", L"aaaaaaaaaa", 4, false, {L"aaaa", L"aaaa", L"aa"}},
        {"a space ending the line moves down", L"abcd ", 4, false, {L"abcd", L" "}},
        // The break comes after the space; the line, still too wide, then
        // breaks before it as before a space that ends a line.
        {"a space inside the line", L"abcd efg", 4, false, {L"abcd", L" efg"}},
    };
    for (const Case& c : cases) {
        kroText& t = NewText(100000);
        CParagraph* line = AddLine(t, true, {{c.text, Fmt()}});
        int width = 0;
        // The available width is the sum of the first `fitting` character widths. Adding 79 for
        // the region leaves exactly that width, as 2000 - 79 = 1921 above shows.
        for (int i = 0; i < c.fitting; ++i) width += line->GetFirstTextBlock()->GetCharWidth(i);
        if (c.nextIsHead) AddLine(t, true, {{L"next", Fmt()}});
        SetRegionWidth(t, width + 79);
        line->Arrange(nullptr);
        EXPECT_EQ(LineTexts(t), c.lines) << c.what;
        // Text broken off a line forms a continuation line. When a head line follows, the broken
        // text gets its own continuation line before it instead of joining the head line.
        EXPECT_EQ(t.m_lines[1]->m_bParaHead, 0) << c.what;
        if (c.nextIsHead) {
            EXPECT_EQ(t.m_lines[2]->m_bParaHead, 1) << c.what;
        }
        // No line is wider than the available width, unless GetAdjustMaxWidth allows more.
        for (const auto& l : t.m_lines) EXPECT_LE(l->GetWidth(), std::max(width, l->GetAdjustMaxWidth())) << c.what;
        // Breaking lines never changes the region width in these cases.
        EXPECT_EQ(t.m_rcRegion.right, width + 79) << c.what;
    }
}

// A character wider than any line widens the region through an undoable
// region command, just enough for it.
TEST_F(TextLayout, WideCharacterWidensTheRegion)
{
    kroText& t = NewText(500);
    CParagraph* line = AddLine(t, true, {{L"W", Fmt(4800)}});
    // At 4800 twips a single W is wider than the 500-twip region.
    const int cw = line->GetFirstTextBlock()->GetCharWidth(0);
    ASSERT_GT(cw, 500);
    line->Arrange(nullptr);
    // The new right edge is the character width plus 81, the same allowance GenMinRight adds.
    EXPECT_EQ(t.m_rcRegion.right, cw + 81);
    EXPECT_EQ(t.m_lines.size(), 1u);
    // The widening is recorded as exactly one undo command that holds the old and new rectangles.
    ASSERT_EQ(t.m_edit.m_undoStack.size(), 1u);
    auto* region = dynamic_cast<CTECommand_ChangeRegion*>(t.m_edit.m_undoStack.back());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->m_rtOld.right, 500);
    EXPECT_EQ(region->m_rtNew.right, cw + 81);
}

// Pull-up takes part of a word only when the line before does not end with a
// break character.
TEST_F(TextLayout, PullUp)
{
    struct Case {
        const char* what;
        std::wstring first, second;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"all of the next line fits", L"ab ", L"cd", {L"ab cd"}},
        {"no part of a word after a space", L"ab ", L"cdefghijkl", {L"ab ", L"cdefghijkl"}},
        {"a word part continues a broken word", L"ab", L"cdefghijkl", {L"abcdefghij", L"kl"}},
        {"up to the last space that fits", L"ab ", L"cd efghijkl", {L"ab cd ", L"efghijkl"}},
    };
    for (const Case& c : cases) {
        kroText& t = NewText(100000);
        // Room for ten characters of this text.
        CParagraph* probe = AddLine(t, true, {{L"abcdefghij", Fmt()}});
        const int width = probe->GetWidth();
        t.m_lines.clear();
        CParagraph* first = AddLine(t, true, {{c.first, Fmt()}});
        // The second line is a continuation, so arranging the first line may pull text up from it.
        AddLine(t, false, {{c.second, Fmt()}});
        SetRegionWidth(t, width + 79);
        first->Arrange(nullptr);
        EXPECT_EQ(LineTexts(t), c.lines) << c.what;
    }
}

// Stored positions follow the characters that move to another line.
TEST_F(TextLayout, CaretFollowsBrokenText)
{
    kroText& t = NewText(100000);
    CParagraph* line = AddLine(t, true, {{L"hello world", Fmt()}});
    int width = 0;
    for (int i = 0; i < 8; ++i) width += line->GetFirstTextBlock()->GetCharWidth(i);
    // Positions are {column, row}. In "hello world", column 9 is the second "l".
    t.m_edit.m_nCurCol = 9;  // in "world"
    t.m_edit.m_ptSelStart = {2, 0};
    t.m_edit.m_ptSelEnd = {10, 0};
    SetRegionWidth(t, width + 79);
    line->Arrange(nullptr);
    ASSERT_EQ(LineTexts(t), (std::vector<std::wstring>{L"hello ", L"world"}));
    EXPECT_EQ(t.m_edit.m_nCurRow, 1);
    // The break falls before column 6, so column 9 becomes 9 - 6 = 3 on row 1 and the selection
    // end 10 becomes 4. The selection start at 2 stays on row 0.
    EXPECT_EQ(t.m_edit.m_nCurCol, 3);
    EXPECT_EQ(t.m_edit.m_ptSelStart, (tagPOINT{2, 0}));
    EXPECT_EQ(t.m_edit.m_ptSelEnd, (tagPOINT{4, 1}));
}

// Layouts of hostile values end; the text is kept, and lines are bounded.
TEST_F(TextLayout, HostileLayoutsEnd)
{
    // Each case must end with every character kept across its lines, at most 1024 lines and a
    // height of at least 0.
    const std::wstring longWord(100000, L'm');
    struct Case {
        const char* what;
        std::wstring text;
        int size, regionWidth, marginLeft, marginRight, indent, spacing;
    };
    const Case cases[] = {
        {"font size 65535 twips", L"mm mmm mmmm m", 65535, 2000, 0, 0, 0, 0},
        {"margins wider than the region", L"abc def", 240, 1000, 5000, 6000, 0, 0},
        {"negative spacing", L"abc def", 240, 200, 0, 0, 0, -100000},
        {"negative indent", L"abc def ghi", 240, 300, 0, 0, -1000000, 0},
        {"a word of 100,000 characters", longWord, 240, 2000, 0, 0, 0, 0},
        {"a huge word in a huge font", longWord, 65535, 2000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        kroText& t = NewText(c.regionWidth);
        CTextFormat f = Fmt(c.size);
        f.m_nCharSpacing = c.spacing;
        CParagraph* line =
            AddLine(t, true, {{c.text, f}}, CParaFormat(0, 0, c.marginLeft, c.marginRight, c.indent));
        line->Arrange(nullptr);
        // Every line is arranged once more with fresh counters, so repeated passes over hostile
        // lines must also end.
        for (int r = 0; r < t.m_edit.LineCount(); ++r) {
            int newLines = 0, nesting = 0;
            t.m_edit.Line(r)->Arrange(&newLines, nesting);
        }
        std::wstring joined;
        for (const auto& l : t.m_lines) joined += l->GetText();
        EXPECT_EQ(joined, c.text) << c.what;
        EXPECT_LE(t.m_lines.size(), 1024u) << c.what;
        EXPECT_GE(t.m_edit.GetHeight(), 0) << c.what;
    }
}

TEST_F(TextLayout, CharIteratorWalksOneParagraph)
{
    kroText& t = NewText(100000);
    AddLine(t, true, {{L"ab", Fmt()}, {L"", Fmt(480)}, {L"c", Fmt(300)}});
    AddLine(t, false, {{L"de", Fmt()}});
    AddLine(t, true, {{L"xy", Fmt()}});
    CCharIterator it(t.m_lines[0].get(), 0);
    std::wstring walked;
    // End of paragraph 0 lies at column 2 of row 1. The walk includes the character read at End,
    // crosses the empty run and the continuation line, and stops before the next head line.
    const CCharIterator end = t.m_lines[0]->End();
    for (int guard = 0; guard < 10; ++guard) {
        walked += *it;
        if (it == end) break;
        it++;
    }
    EXPECT_EQ(walked, L"abcde");
    EXPECT_EQ(end.GetXY(), (tagPOINT{2, 1}));
    CCharIterator back = end;
    std::wstring reversed;
    // Stepping back ends when -- leaves the iterator where it was, at the paragraph's start. Both
    // loops are capped at ten steps.
    for (int guard = 0; guard < 10; ++guard) {
        reversed += *back;
        const CCharIterator before = back;
        back--;
        if (back == before) break;
    }
    EXPECT_EQ(reversed, L"edcba");
}

}  // namespace
