/*
 * Tests the conversions between a text's SWF form and its lines, with a fixture whose library
 * supplies fonts. Helpers build static records or measured lines directly. Each test then runs
 * BuildEditInfo, ConvertFromKroText, BuildRecord or ConvertToKroText and checks lines, runs,
 * regions, glyph records or edit-field settings. The last test feeds oversized texts and checks
 * that the line and run caps hold.
 */
#include <algorithm>

#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroText_test.h"

namespace {

class TextConvertTest : public kro_test::PinnedFontTest {
protected:
    // Arial from the fixture's library, the font the records and fields here use.
    kroFont* Arial() { return Lib().GetFont("Arial", false, false); }

    // A static text of one character per (x, y).
    void Records(kroText& t, std::initializer_list<std::pair<int, int>> xy)
    {
        // Each record is an 'a' of height 240 with the default colour.
        for (const auto& [x, y] : xy) t.AppendChar('a', Arial(), kroColor(), x, y, 240, 0);
    }

    static CTextFormat Format(int size = 240, CTextFormat::emCharLocate locate = CTextFormat::locNormal)
    {
        // Colour 0x0000FF holds red in its low byte, so records and fields built from it read as
        // red 255.
        return CTextFormat(L"Arial", size, 0x0000FF, 0, 0, 0, locate, L"", L"");
    }

    // A line of runs, measured.
    static CParagraph* AddLine(kroText& t, signed char head, std::initializer_list<std::pair<CTextFormat, std::wstring>> runs)
    {
        // The line is pushed directly, bypassing AddLine's cap and default run. head is the
        // paragraph-head flag.
        t.m_lines.push_back(std::make_unique<CParagraph>(&t.m_edit, head, 0, 0, 0, 0, 0));
        CParagraph* line = t.m_lines.back().get();
        for (const auto& [fmt, text] : runs) {
            auto* run = new CTextBlock(fmt, text);
            line->Append(run);
            // Runs and the line are measured here because BuildRecord reads widths and heights
            // without measuring them.
            run->CalcWidth();
            run->CalcHeight();
        }
        line->CalcHeight();
        return line;
    }

    static std::vector<std::wstring> LineTexts(const kroText& t)
    {
        std::vector<std::wstring> out;
        for (const auto& l : t.m_lines) out.push_back(l->GetText());
        return out;
    }
};

TEST_F(TextConvertTest, StaticLinesFollowTheBaselines)
{
    struct Case {
        std::initializer_list<std::pair<int, int>> records;
        size_t lines;
    };
    // The first y change on an empty line is no break, so y 300 alone gives one line. y 0 matches
    // the starting y. No records still give one line with the default run.
    const Case cases[] = {
        {{{0, 100}, {10, 100}, {0, 200}, {10, 100}}, 3},  // a return to an earlier y is a new line
        {{{0, 0}, {10, 0}}, 1},
        {{{0, 300}, {10, 300}}, 1},
        {{}, 1},
    };
    for (const Case& c : cases) {
        kroText t;
        Records(t, c.records);
        t.BuildEditInfo();
        EXPECT_EQ(t.m_lines.size(), c.lines);
        EXPECT_GE(t.m_lines[0]->GetTextBlockCount(), 1);
    }
}

TEST_F(TextConvertTest, SimpleDynamicTextLines)
{
    kroText t;
    t.m_textType = gtextDynamic;
    t.m_dynaInfo.m_font = Arial();
    t.m_dynaInfo.m_nFontHeight = 240;
    // SWF alignment 1 is right, which is line alignment 2.
    t.m_dynaInfo.m_nAlign = 1;
    // The 0xFFFF margin is copied unchanged to every line, the last included.
    t.m_dynaInfo.m_nLeftMargin = 0xFFFF;
    // The double CR gives an empty middle line, and the LF stays inside the third line.
    t.m_dynaInfo.m_strInitialText = L"A\r\rB\nC";
    t.BuildEditInfo();
    EXPECT_EQ(LineTexts(t), (std::vector<std::wstring>{L"A", L"", L"B\nC"}));
    EXPECT_EQ(t.m_lines[0]->m_nAlignType, 2u);
    EXPECT_EQ(t.m_lines[2]->m_nMarginLeft, 0xFFFF);
}

TEST_F(TextConvertTest, FirstPlacementOfAStaticText)
{
    kroText t;
    Records(t, {{500, 700}, {600, 700}});
    t.ConvertFromKroText();
    ASSERT_FALSE(t.m_lines.empty());
    // Lines start 40 in, so the glyph at x 500 puts bounds.left at 460 and the top at 700 minus
    // the inset and the ascent.
    EXPECT_EQ(t.m_lines[0]->GetDrawX(), 40);
    EXPECT_GT(t.m_lines[0]->m_nAscent, 0);
    EXPECT_EQ(t.m_bounds.left, 460);
    EXPECT_EQ(t.m_bounds.top, 700 - 40 - t.m_lines[0]->m_nAscent);
    EXPECT_FALSE(t.m_bFirstLayout);
    EXPECT_EQ(t.m_rcRegion.left, 460);
    // The static region adds 80 to the line's width and height.
    EXPECT_EQ(t.m_rcRegion.right - t.m_rcRegion.left, t.m_lines[0]->GetWidth() + 80);
    EXPECT_EQ(t.m_rcRegion.bottom - t.m_rcRegion.top, t.m_lines[0]->m_nHeight + 80);

    // With a matrix the first glyph lands where the matrix puts it.
    kroText m;
    // The glyph's x of 500 lands at 2000, so bounds.left is 40 less.
    m.m_textMatrix = kroMatrix(2.0f, 2.0f, 0, 0, 1000, 10);
    Records(m, {{500, 700}});
    m.ConvertFromKroText();
    EXPECT_EQ(m.m_bounds.left, 2000 - 40);
}

TEST_F(TextConvertTest, DynamicRegionGrowsToItsLines)
{
    kroText t;
    t.m_textType = gtextDynamic;
    t.m_dynaInfo.m_font = Arial();
    t.m_dynaInfo.m_nFontHeight = 240;
    t.m_dynaInfo.m_strInitialText = L"one\rtwo\rthree";
    // Bounds 100 tall cannot hold three lines, so the first layout grows the region to their
    // height plus 81.
    t.m_bounds = kroRect{0, 0, 4000, 100};
    t.ConvertFromKroText();
    int height = 0;
    for (const auto& l : t.m_lines) height += l->m_nHeight;
    EXPECT_GT(height, 100);
    EXPECT_EQ(t.m_rcRegion.bottom - t.m_rcRegion.top, height + 81);
    // Later layouts take the bounds as they are.
    t.ConvertFromKroText();
    // The first layout changed only the region, not the bounds, so the region ends at 100 again.
    EXPECT_EQ(t.m_rcRegion.bottom, 100);
}

TEST_F(TextConvertTest, RecordsFromLines)
{
    kroText t;
    // Records are placed from the region's corner plus the 40 inset.
    t.m_rcRegion = tagRECT{1000, 2000, 90000, 90000};
    // The first line has a tab between a and b, then superscript c and subscript d. The second
    // line holds a character above U+FFFF between e and f.
    CParagraph* line = AddLine(t, 1, {{Format(), L"a\tb"}, {Format(240, CTextFormat::locSuperscript), L"c"},
                                      {Format(240, CTextFormat::locSubscript), L"d"}});
    AddLine(t, 1, {{Format(), L"e\U0001F600f"}});
    t.BuildRecord();
    std::vector<kroTextGlyphRecord*> r;
    for (const auto& g : t.m_glyphRecords) r.push_back(g.get());
    ASSERT_EQ(r.size(), 6u);  // no record for the tab or the character above U+FFFF
    const CTextBlock& run = *line->GetFirstTextBlock();
    const int baseline = 2000 + 40 + line->m_nAscent;
    EXPECT_EQ(r[0]->m_x, 1000 + 40);
    EXPECT_EQ(r[0]->m_y, baseline);
    EXPECT_EQ(r[1]->m_nCode, 'b');
    // b sits after the widths of both a and the tab, which has no record.
    EXPECT_EQ(r[1]->m_x, 1040 + run.GetCharWidth(0) + run.GetCharWidth(1));
    EXPECT_EQ(r[2]->m_nCode, 'c');
    // Superscript at size 240: half height, raised by 120.
    EXPECT_EQ(r[2]->m_nHeight, 120);
    EXPECT_EQ(r[2]->m_y, baseline - 120);
    // Subscript: half height on the baseline.
    EXPECT_EQ(r[3]->m_nHeight, 120);
    EXPECT_EQ(r[3]->m_y, baseline);
    EXPECT_EQ(r[0]->m_color, kroColor(255, 0, 0, 255));
    // The second line's baseline is one line height lower.
    EXPECT_EQ(r[4]->m_y, 2000 + 40 + line->m_nHeight + t.m_lines[1]->m_nAscent);
    EXPECT_EQ(r[5]->m_nCode, 'f');
    for (const auto* g : r) EXPECT_EQ(g->m_nAdvance, 0);
}

TEST_F(TextConvertTest, EditSettingsFromLines)
{
    kroText t;
    t.m_textType = gtextDynamic;
    // Flags already set stay set alongside those BuildRecord adds.
    t.m_dynaInfo.m_wFlags = kroDynaTextInfo::flagReadOnly | kroDynaTextInfo::flagBorder;
    t.m_dynaInfo.m_nMaxLength = 5;
    // A first run of size 300 sets the field's font height and becomes SIZE 15 in HTML.
    CParagraph* first = AddLine(t, 1, {{Format(300), L"ab"}});
    // Line alignment 2, right, is written back as SWF 1.
    first->m_nAlignType = 2;
    // An indent of -1 is stored in 16 bits as 0xFFFF.
    first->m_nIndent = -1;
    // Lines with head 0 continue the previous paragraph and join it without a CR.
    AddLine(t, 0, {{Format(), L"cd"}});
    AddLine(t, 1, {{Format(), L"ef"}});
    AddLine(t, 0, {{Format(), L"gh"}});
    t.ConvertToKroText();
    const kroDynaTextInfo& d = t.m_dynaInfo;
    EXPECT_EQ(d.m_strInitialText, L"abcd\refgh");
    EXPECT_EQ(d.m_nFontHeight, 300);
    EXPECT_EQ(d.m_color, kroColor(255, 0, 0, 255));
    EXPECT_EQ(d.m_nAlign, 1);
    EXPECT_EQ(d.m_nIndent, 0xFFFF);
    EXPECT_EQ(d.m_font, Arial());
    EXPECT_EQ(d.m_wFlags, kroDynaTextInfo::flagReadOnly | kroDynaTextInfo::flagBorder | kroDynaTextInfo::flagHasFont |
                              kroDynaTextInfo::flagHasTextColor | kroDynaTextInfo::flagHasMaxLength |
                              kroDynaTextInfo::flagHasText | kroDynaTextInfo::flagHasLayout);
    EXPECT_FALSE(t.m_bFirstLayout);

    // In HTML mode the same lines become P and FONT tags, one P per paragraph.
    t.m_dynaInfo.SetIsHTMLFlag(true);
    t.BuildRecord();
    // rfind at position 0 checks that the HTML starts with this first paragraph.
    EXPECT_EQ(d.m_strInitialText.rfind(L"<P ALIGN=\"RIGHT\"><FONT COLOR=\"#FF0000\" FACE=\"Arial\" SIZE=\"15\">ab</FONT>"
                                       L"<FONT COLOR=\"#FF0000\" FACE=\"Arial\" SIZE=\"12\">cd</FONT></P>", 0),
              0u);
    EXPECT_TRUE(d.IsHTML());
    // Colours live in the tags, so the field colour flag is cleared.
    EXPECT_FALSE(d.HasTextColor());
}

TEST_F(TextConvertTest, LinesFromHTML)
{
    struct Run {
        std::wstring text, face;
        int size;
        uint32_t color;
        bool bold, italic;
        std::wstring link;
    };
    kroText t;
    t.m_textType = gtextDynamic;
    t.m_dynaInfo.SetIsHTMLFlag(true);
    t.m_dynaInfo.SetHasFontFlag(true);
    // A bold Verdana at 200 twips makes the base font Verdana at 10 points. Its bold does not
    // reach the runs, which take bold only from B tags.
    t.m_dynaInfo.m_font = Lib().GetFont("Verdana", true, false);
    t.m_dynaInfo.m_nFontHeight = 200;
    t.m_dynaInfo.m_nLeftMargin = 7;
    t.m_dynaInfo.m_strInitialText =
        L"<p align=\"CENTER\">x<font size=\"14\" color=\"#FF0000\">y<b>z</b></font></p><p>w<font size=\"010\">"
        L"<a href=\"u&amp;v\" target=\"_t\"><i>q</i></a></font></FONT></a><SBR>s<p align=\"left\">l<p align=\"x\">m";
    t.BuildEditInfo();
    ASSERT_EQ(t.m_lines.size(), 5u);
    // The lines are the centred P, the P without ALIGN (taking centre), the SBR (also centre), the
    // left P, and the P with an unknown ALIGN (left).
    const uint32_t aligns[] = {1, 1, 1, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.m_lines[i]->m_nAlignType, aligns[i]) << i;
        EXPECT_EQ(t.m_lines[i]->m_nMarginLeft, 7);
    }
    std::vector<Run> runs;
    for (const auto& l : t.m_lines)
        for (const auto& b : l->m_TextBlockList)
            if (!b->m_strText.empty())
                runs.push_back({b->m_strText, b->m_strFontFace, b->m_nFontSize, b->m_clrFont, b->m_bBold != 0,
                                b->m_bItalic != 0, b->m_strLink});
    // Size 14 gives 280 twips, and #FF0000 is stored as 0xFF. "010" is octal 8, so 160. The extra
    // closing FONT and A leave the base entries.
    const Run expected[] = {
        {L"x", L"Verdana", 200, 0, false, false, L""},    {L"y", L"Verdana", 280, 0xFF, false, false, L""},
        {L"z", L"Verdana", 280, 0xFF, true, false, L""},  {L"w", L"Verdana", 200, 0, false, false, L""},
        {L"q", L"Verdana", 160, 0, false, true, L"u&v"},  {L"s", L"Verdana", 200, 0, false, false, L""},
        {L"l", L"Verdana", 200, 0, false, false, L""},    {L"m", L"Verdana", 200, 0, false, false, L""},
    };
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, expected[i].text) << i;
        EXPECT_EQ(runs[i].face, expected[i].face) << i;
        EXPECT_EQ(runs[i].size, expected[i].size) << i;
        EXPECT_EQ(runs[i].color, expected[i].color) << i;
        EXPECT_EQ(runs[i].bold, expected[i].bold) << i;
        EXPECT_EQ(runs[i].italic, expected[i].italic) << i;
        EXPECT_EQ(runs[i].link, expected[i].link) << i;
    }

    // No text at all: one line with one empty run.
    kroText empty;
    empty.m_textType = gtextDynamic;
    empty.m_dynaInfo.SetIsHTMLFlag(true);
    // P makes the line with a default run, and BR is not a break.
    empty.m_dynaInfo.m_strInitialText = L"<p><br>";
    empty.BuildEditInfo();
    ASSERT_EQ(empty.m_lines.size(), 1u);
    EXPECT_EQ(empty.m_lines[0]->GetTextBlockCount(), 1);
}

// Hostile sizes, margins and line counts end.
TEST_F(TextConvertTest, HostileTextsEnd)
{
    std::wstring many;
    // 20000 paragraphs pass the line cap, so later text joins the last allowed line.
    for (int i = 0; i < 20000; ++i) many += L"<p>x";
    std::wstring returns(20000, L'\r');
    // Sizes far beyond the clamp in both directions.
    const std::wstring cases[] = {many, returns, L"<font size=\"99999999999999\">big</font>",
                                  L"<font size=\"-99999\">neg</font>"};
    for (const std::wstring& text : cases) {
        kroText t;
        t.m_textType = gtextDynamic;
        t.m_dynaInfo.m_font = Arial();
        // Field values at their 16-bit maximum.
        t.m_dynaInfo.m_nFontHeight = 0xFFFF;
        t.m_dynaInfo.m_nLeftMargin = t.m_dynaInfo.m_nRightMargin = t.m_dynaInfo.m_nIndent = 0xFFFF;
        t.m_dynaInfo.SetIsHTMLFlag(text[0] == L'<');
        t.m_dynaInfo.m_strInitialText = text;
        t.m_bounds = kroRect{0, 0, 100, 100};
        t.ConvertFromKroText();
        // The bound allows some lines beyond kMaxLines, as line breaking in Arrange adds lines
        // outside AddLine.
        EXPECT_LE(t.m_lines.size(), kroText::kMaxLines + 1024);
        t.ConvertToKroText();
    }
    // Static texts of many records: alternating formats on one line, and a
    // new line for every record.
    for (int step : {0, 1}) {
        kroText t;
        for (int i = 0; i < 65536; ++i)
            t.AppendChar('a', Arial(), kroColor(static_cast<uint8_t>(i & 1), 0, 0), i, 100 + step * (i & 1), 240, 0);
        t.ConvertFromKroText();
        EXPECT_LE(t.m_lines.size(), kroText::kMaxLines + 1024);
        size_t runs = 0;
        for (const auto& l : t.m_lines) runs += l->m_TextBlockList.size();
        // A new line opens its first run even past the run cap, since there is nothing to join. So
        // the bound allows two runs per line on top of kMaxRuns.
        EXPECT_LE(runs, kroText::kMaxRuns + 2 * kroText::kMaxLines + 1024);
    }
}

}  // namespace
