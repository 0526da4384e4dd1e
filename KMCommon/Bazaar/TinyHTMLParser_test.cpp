/*
 * Checks the parser through gtest: small inputs against expected segment lists, attribute and
 * replace_all edge cases, number and colour conversion, and a seeded random run showing that
 * parsing stops. Parse drains a parser into copies so whole segment lists can be compared.
 */
#include "KMCommon/Bazaar/TinyHTMLParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Attrs = std::map<std::wstring, std::wstring>;

// Mirrors SEG so that copies taken from the one reused SEG can be stored and compared.
struct Seg {
    int type;
    std::wstring text;
    Attrs attributes;
};

std::vector<Seg> Parse(const wchar_t* html)
{
    CTinyHTMLParser parser(html);
    CTinyHTMLParser::SEG seg;
    std::vector<Seg> out;
    // Stops at the first 0, which covers both the end of text and an unclosed tag.
    while (parser.GetSeg(seg) == 1)
        out.push_back({seg.type, seg.text, seg.attributes});
    return out;
}

void ExpectSegs(const wchar_t* html, const std::vector<Seg>& expected)
{
    // Names the input in each failure message, since one test body checks many inputs.
    SCOPED_TRACE(testing::PrintToString(std::wstring(html)));
    const std::vector<Seg> got = Parse(html);
    // ASSERT leaves the helper before the loop could index past the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, expected[i].type);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].attributes, expected[i].attributes);
    }
}

TEST(TinyHTMLParser, Segments)
{
    ExpectSegs(L"a&amp;b&lt;c", {{1, L"a&b<c", {}}});
    ExpectSegs(L"&amp;lt;&nbsp;&quot;", {{1, L"&lt; &quot;", {}}});
    ExpectSegs(L"<font face=\"Arial\" size='12'>Hi</font>",
               {{0, L"FONT", {{L"FACE", L"Arial"}, {L"SIZE", L"12"}}}, {1, L"Hi", {}}, {0, L"/FONT", {}}});
    // Unquoted values and the bare name are dropped, and a '>' outside a tag stays text.
    ExpectSegs(L"<p align=left size=12 bold>x>y", {{0, L"P", {}}, {1, L"x>y", {}}});
    ExpectSegs(L"<a HREF = \"u'v\" href=\"w\">", {{0, L"A", {{L"HREF", L"u"}}}});
    ExpectSegs(L"<b c=\"open", {});  // ends inside the tag
    ExpectSegs(L"x<b", {{1, L"x", {}}});
    ExpectSegs(L"", {});
    ExpectSegs(L"<", {});
    // An empty tag still yields a tag segment, with an empty name.
    ExpectSegs(L"<>", {{0, L"", {}}});
}

TEST(TinyHTMLParser, UnclosedValueKeepsWhatWasRead)
{
    Attrs attrs;
    CTinyHTMLParser::ParseAttribute(L"font face=\"Ari", attrs);
    EXPECT_EQ(attrs, (Attrs{{L"FACE", L"Ari"}}));
}

TEST(TinyHTMLParser, ReplaceAll)
{
    std::wstring w = L"aab";
    EXPECT_EQ(CTinyHTMLParser::replace_all(w, L"ab", L"b"), L"ab");
    std::string s = "xxx";
    EXPECT_EQ(CTinyHTMLParser::replace_all(s, "x", "xx"), "xxxxxx");
    EXPECT_EQ(CTinyHTMLParser::replace_all(s, "", "y"), "xxxxxx");
}

TEST(TinyHTMLParser, BaseConvertAndColors)
{
    EXPECT_EQ(CTinyHTMLParser::BaseConvert(16, L"1.8", 10), L"1.5000000000");
    EXPECT_EQ(CTinyHTMLParser::BaseConvert(16, L"0", 10), L"");
    EXPECT_EQ(CTinyHTMLParser::BaseConvert(10, L"255", 16), L"FF");
    EXPECT_EQ(CTinyHTMLParser::BaseConvert(10, L"0.5", 2), L".1000000000");
    EXPECT_EQ(CTinyHTMLParser::BaseConvert(10, L"99999999999999999999999999", 16).empty(), false);
    const struct {
        std::wstring text;
        int color;
    } cases[] = {
        {L"#FF0000", 16711680}, {L"#000000", 0}, {L"#00ff00", 65280}, {L"#ffffff", 16777215},
        {L"red", 0}, {L"#FFF", 0}, {L"", 0}, {L"#0000001", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTinyHTMLParser::StringToColor(c.text), c.color) << testing::PrintToString(c.text);
    // Not validated, but never undefined: any six characters give some value.
    CTinyHTMLParser::StringToColor(L"#\x10FFFF!!~~\x01");
}

TEST(TinyHTMLParser, RandomMarkupEnds)
{
    const std::wstring alphabet = L"<>=\"' \ta&;/Bb";
    // A fixed seed keeps the 2000 inputs, each 0 to 23 markup characters, the same on every run.
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::wstring text(rng() % 24, L' ');
        for (wchar_t& c : text)
            c = alphabet[rng() % alphabet.size()];
        CTinyHTMLParser parser(text.c_str());
        CTinyHTMLParser::SEG seg;
        size_t segs = 0;
        // Every segment consumes at least one character, so more segments than characters would
        // mean the cursor stalled.
        while (parser.GetSeg(seg) == 1)
            ASSERT_LE(++segs, text.size());
        // Once at the end, the parser keeps reporting 0.
        EXPECT_EQ(parser.GetSeg(seg), 0);
    }
}

}  // namespace
