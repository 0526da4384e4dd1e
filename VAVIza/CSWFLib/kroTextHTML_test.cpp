/*
 * Tests the HTML reader and writer of text fields. CPasteHTML splits HTML into text and tag
 * segments, decoding entities and upper-casing attribute names, and CGenHTML writes escaped text
 * and nested tags. Several cases write with CGenHTML and read the result back through Segments, so
 * any change to escaping on one side must be matched on the other. Colours, base conversion and
 * replace_all are checked against fixed values.
 */
#include "VAVIza/CSWFLib/kroTextHTML.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects segments until GetSeg returns false. The reader holds the text of html, which outlives
// it because the parameter lives until the function returns. One SEG is reused, and each result is
// copied into the vector.
std::vector<CPasteHTML::SEG> Segments(const std::wstring& html)
{
    std::vector<CPasteHTML::SEG> out;
    CPasteHTML reader(html.c_str());
    CPasteHTML::SEG seg;
    while (reader.GetSeg(seg)) out.push_back(seg);
    return out;
}

TEST(PasteHTML, Segments)
{
    // Entities decode once, so &amp;lt; gives &lt;. FACE is repeated, COLOR is unquoted, and the
    // trailing "<p" is never closed, so exactly four segments come out.
    const auto segs = Segments(L"a &amp;lt; b<font face='Arial' size=\"14\" face=\"Other\" color=red>x&lt;&gt;&nbsp;y</FONT><p");
    ASSERT_EQ(segs.size(), 4u);  // the unfinished tag is dropped
    EXPECT_EQ(segs[0].m_nSegType, CPasteHTML::SEG::segText);
    EXPECT_EQ(segs[0].m_strSeg, L"a &lt; b");
    EXPECT_EQ(segs[1].m_nSegType, CPasteHTML::SEG::segTag);
    EXPECT_EQ(segs[1].m_strSeg, L"FONT");
    EXPECT_EQ(segs[1].GetAttribute(L"FACE"), L"Arial");  // the first of a name wins
    EXPECT_EQ(segs[1].GetAttribute(L"SIZE"), L"14");
    EXPECT_EQ(segs[1].GetAttribute(L"COLOR"), L"");      // unquoted: ignored
    EXPECT_EQ(segs[1].GetAttribute(L"face"), L"");       // names are upper case
    EXPECT_EQ(segs[2].m_strSeg, L"x<> y");
    EXPECT_EQ(segs[3].m_strSeg, L"/FONT");
}

TEST(PasteHTML, Colors)
{
    struct Case {
        const wchar_t* text;
        uint32_t value;
    };
    // "#RRGGBB" is reversed into 0x00BBGGRR, so "#123456" gives 0x563412. Short forms, names and
    // the empty string all give 0.
    const Case cases[] = {{L"#FF0000", 0x0000FF}, {L"#00ff00", 0x00FF00}, {L"#123456", 0x563412},
                          {L"#F00", 0},           {L"red", 0},          {L"", 0}};
    for (const Case& c : cases) EXPECT_EQ(CPasteHTML::StringToColor(c.text), c.value) << c.text;
    EXPECT_EQ(CPasteHTML::BaseConvert(16, L"ff", 10), L"255");
    // Decimal 0.5 is binary .1, written with ten fraction digits and no leading zero.
    EXPECT_EQ(CPasteHTML::BaseConvert(10, L"0.5", 2), L".1000000000");
    std::string s = "aaa";
    // Matching goes on after each inserted "ba", so its "a" is not replaced again, and "aaa"
    // becomes "bababa".
    EXPECT_EQ(replace_all(s, "a", "ba"), "bababa");
}

TEST(GenHTML, TextSpacesAndEntities)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* html;
    };
    // Only the second and later spaces of a run become &nbsp;, so two spaces give " &nbsp;".
    // Double quotes and apostrophes in text are not escaped.
    const Case cases[] = {
        {L"a  b", L"a &nbsp;b"},
        {L"a   b", L"a &nbsp;&nbsp;b"},
        {L" x ", L" x "},
        {L"<&>\"'", L"&lt;&amp;&gt;\"'"},
    };
    for (const Case& c : cases) {
        CGenHTML g;
        g.Text(c.text);
        EXPECT_EQ(g.m_strHTML, c.html) << c.text;
        // Text segments read back unchanged.
        const auto segs = Segments(g.m_strHTML);
        ASSERT_EQ(segs.size(), 1u);
        // The reader turns &nbsp; back into a space, so the original text is returned.
        EXPECT_EQ(segs[0].m_strSeg, c.text);
    }
}

TEST(GenHTML, NestedTags)
{
    CGenHTML g;
    g.Para(L"LEFT");
    g.Font(L"Arial", 12, 0x000000);
    g.Text(L"a");
    // Face and size match the open font, so this tag carries only COLOR.
    g.Font(L"Arial", 12, 0xFF0000);
    g.Bold();
    g.Bold();  // already open: nothing written
    g.Text(L"b");
    g.BoldEnd();
    g.BoldEnd();
    // This font adds no tag. The expected HTML has two FONT tags and two closes, and the closes
    // all come from the FontEnd calls while m_stackFontOpened is not empty.
    g.Font(L"Arial", 12, 0xFF0000);  // nothing differs
    g.FontEnd();
    while (!g.m_stackFontOpened.empty()) g.FontEnd();
    g.ParaEnd();
    // Attributes come in name order: COLOR, FACE, SIZE. The writer takes colours as 0x00RRGGBB, so
    // 0xFF0000 is printed as #FF0000.
    EXPECT_EQ(g.m_strHTML,
              L"<P ALIGN=\"LEFT\"><FONT COLOR=\"#000000\" FACE=\"Arial\" SIZE=\"12\">a<FONT COLOR=\"#FF0000\"><B>b</B>"
              L"</FONT></FONT></P>");
    EXPECT_TRUE(g.style_stack_Font.empty());
    EXPECT_EQ(g.m_nBoldDepth, 0);
}

// Values from a movie may hold quotes, ampersands and angle brackets.
TEST(GenHTML, AttributeValuesRoundTrip)
{
    // Each value holds characters that must be escaped inside double-quoted attributes. A literal
    // "&amp;" must come back as itself and not collapse to "&".
    const std::wstring values[] = {L"a\"b", L"x&y", L"<b>", L"it's", L"&amp;", L"\"'<>&;"};
    for (const std::wstring& v : values) {
        CGenHTML g;
        g.Anchor(v.c_str(), L"_t\"");
        g.Font(v.c_str(), 10, 0x123456);
        g.Text(L"z");
        g.FontEnd();
        g.AnchorEnd();
        const auto segs = Segments(g.m_strHTML);
        // The five segments are A, FONT, the text "z", /FONT and /A.
        ASSERT_EQ(segs.size(), 5u) << g.m_strHTML.size();
        EXPECT_EQ(segs[0].GetAttribute(L"HREF"), v);
        EXPECT_EQ(segs[0].GetAttribute(L"TARGET"), L"_t\"");
        EXPECT_EQ(segs[1].GetAttribute(L"FACE"), v);
        // 0x123456 is written as #123456, and the reader returns it as 0x00BBGGRR, which is
        // 0x563412.
        EXPECT_EQ(CPasteHTML::StringToColor(segs[1].GetAttribute(L"COLOR")), 0x563412u);
        EXPECT_EQ(segs[2].m_strSeg, L"z");
    }
    std::map<std::wstring, std::wstring> attrs;
    // Decoding is a single pass, so &amp;quot; leaves the literal text &quot;, not a quote
    // character.
    CPasteHTML::PasteAttribute(L"A href=\"&lt;&quot;&amp;quot;&gt;\"", attrs);
    EXPECT_EQ(attrs[L"HREF"], L"<\"&quot;>");
}

}  // namespace
