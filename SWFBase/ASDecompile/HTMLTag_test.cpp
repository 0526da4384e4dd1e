/*
 * Checks CHTMLTag and itoa against fixed inputs: with the switch off every operation hands its
 * input back, and with it on the results are the colour spans, escapes, link tests, tag removal
 * and page wrapping. Each test sets the switch through its own CHTMLScope, so the tests give the
 * same results in any order.
 */
#include "SWFBase/ASDecompile/HTMLTag.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The shared instance is never released here, so every test uses the same object.
CHTMLTag& Tag() { return *CHTMLTag::Instance(); }

TEST(HTMLTag, OffHandsInputBack)
{
    CHTMLScope off(false);
    const std::string spans = "<span class=\"blue\">var</span> a&b";
    EXPECT_EQ(Tag().AddColorTag("var", 0), "var");
    EXPECT_EQ(Tag().InsteadBrackets("a<b>&c"), "a<b>&c");
    EXPECT_EQ(Tag().RemoveHTMLTags(spans), spans);
    EXPECT_EQ(Tag().AddHTMLTopHead("x"), "x");
    // With the switch off, even text that holds a link tag answers false.
    EXPECT_FALSE(Tag().HaveHerf("< a  href"));
}

TEST(HTMLTag, ColourKinds)
{
    CHTMLScope on(true);
    struct Case { int kind; const char* want; } cases[] = {
        {0, "<span class=\"blue\">var</span>"},
        {7, "<span class=\"blue\">var</span>"},
        {1, "<span class=\"grey\">var</span>"},
        {2, "<span class=\"brown\">var</span>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tag().AddColorTag("var", c.kind), c.want) << c.kind;
    EXPECT_EQ(Tag().AddColorTag("", 0), "");
}

TEST(HTMLTag, EscapesMovieText)
{
    CHTMLScope on(true);
    struct Case { const char* in; const char* want; } cases[] = {
        {"a<b>c", "a&lt;b&gt;c"},
        {"plain", "plain"},
        {"a&lt;", "a&amp;lt;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tag().InsteadBrackets(c.in), c.want);
        EXPECT_EQ(Tag().InsteadHerfBrackets(c.in), c.want);
        EXPECT_EQ(Tag().ContraryHTMLBrackets(c.want), c.in);
    }
}

TEST(HTMLTag, HaveHerf)
{
    CHTMLScope on(true);
    struct Case { const char* text; bool want; } cases[] = {
        {"< a  href=\"x\">", true},
        {"<a href=\"x\">", true},
        {"< A  href=\"x\">", false},
        {"<b>x</b><a href=\"y\">", false},
        {"xx<a hre", false},
        {"no tag at all", false},
        {"<      ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Tag().HaveHerf(c.text), c.want) << c.text;
}

TEST(HTMLTag, RemoveTagsInAnyOrder)
{
    CHTMLScope on(true);
    std::string text = Tag().AddColorTag("a", 2) + " " + Tag().AddColorTag("b", 1) + " " +
                       Tag().AddColorTag("c", 0);
    EXPECT_EQ(Tag().RemoveHTMLTags(text), "a b c");
}

TEST(HTMLTag, PageWrapsEvenEmptyText)
{
    CHTMLScope on(true);
    std::string page = Tag().AddHTMLTopHead("");
    EXPECT_EQ(page, "<html>\n" + Tag().PageHead() + "<body>\n<pre>\n</pre>\n</body>\n</html>\n");
    EXPECT_NE(page.find(".brown{color:rgb(0,128,128);}"), std::string::npos);
}

TEST(HTMLTag, SwitchIsPerThread)
{
    CHTMLScope on(true);
    // Starts true, so a false result shows the worker read its own thread's switch rather than the
    // main thread's.
    bool workerSaw = true;
    std::thread worker([&] { workerSaw = CHTMLTag::UseHTML(); });
    worker.join();
    EXPECT_FALSE(workerSaw);
    EXPECT_TRUE(CHTMLTag::UseHTML());
}

TEST(HTMLTag, Itoa)
{
    struct Case { int value; int base; const char* want; } cases[] = {
        {26, 16, "1A"}, {10, 16, "A"}, {-5, 10, "-5"}, {0, 16, "0"},
        {-2147483647 - 1, 10, "-2147483648"}, {255, 2, "11111111"},
    };
    for (const auto& c : cases) {
        char buf[40];
        EXPECT_STREQ(itoa(c.value, buf, c.base), c.want);
    }
}

}  // namespace
