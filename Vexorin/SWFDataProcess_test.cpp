/*
 * Tests for CSWFDataProcess and its page helpers: text escaping, the life of the two temporary
 * files, the byte-order mark on code pages, and tree items that give nothing to show. Each test
 * builds its own instance, so no state passes between them.
 */
#include "Vexorin/SWFDataProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "Vexorin/ResourceTree.h"

namespace {

std::string FileText(const std::string& path)
{
    // Reads the raw bytes, so the comparisons below see the byte-order mark exactly as it was
    // written.
    std::vector<uint8_t> b = vex::test::ReadFile(path);
    return std::string(b.begin(), b.end());
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size check comes first so the subtraction cannot wrap; "a.swf" ends with ".swf" and "f"
    // does not.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(DataProcess, EscapesPageText)
{
    // The textarea case checks that escaped text cannot close the read-only area that
    // SaveMXMLScript puts around it.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&#39;s"},
        {"</textarea><script>", "&lt;/textarea&gt;&lt;script&gt;"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeHTML(c.in), c.out) << c.in;
    std::string page = PlainTextPage("if (a<b) x = \"<b>\";");
    // PlainTextPage puts a newline after "<pre>" and escapes the body, so "<b>" shows as text.
    EXPECT_NE(page.find("<pre>\nif (a&lt;b) x = &quot;&lt;b&gt;&quot;;</pre>"), std::string::npos) << page;
}

TEST(DataProcess, TemporaryFiles)
{
    std::string swf, html;
    {
        CSWFDataProcess p;
        swf = p.m_strSwfFile;
        html = p.m_strHtmlFile;
        ASSERT_FALSE(swf.empty());
        ASSERT_FALSE(html.empty());
        EXPECT_TRUE(EndsWith(swf, ".swf")) << swf;
        EXPECT_TRUE(EndsWith(html, ".html")) << html;
        EXPECT_NE(swf, html);
        EXPECT_EQ(p.m_nCodeType, 0);
        EXPECT_TRUE(p.m_bGenComment);
        EXPECT_EQ(p.m_nBraces, 0);
        EXPECT_EQ(p.m_nIdent, 4);
    }
    // Gone with the object.
    EXPECT_TRUE(vex::test::ReadFile(swf).empty());
    // A lazy instance makes no files, so both paths stay empty until first use.
    CSWFDataProcess lazy(false);
    EXPECT_TRUE(lazy.m_strSwfFile.empty());
    EXPECT_TRUE(lazy.m_strHtmlFile.empty());
}

TEST(DataProcess, CodePagesStartWithAByteOrderMark)
{
    CSWFDataProcess p;
    std::string first = p.SaveActionScript("trace(1);");
    ASSERT_EQ(first, p.m_strHtmlFile);
    EXPECT_EQ(FileText(first), "\xEF\xBB\xBFtrace(1);");
    // The next page replaces the first at the same path.
    EXPECT_EQ(p.SaveActionScript("x"), first);
    EXPECT_EQ(FileText(first), "\xEF\xBB\xBFx");

    std::string mxml = p.SaveMXMLScript("<mx:Button label=\"a&b\"/>");
    ASSERT_EQ(mxml, first);
    std::string text = FileText(mxml);
    // rfind with position 0 only matches at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF<textarea wrap=\"off\"", 0), 0u) << text;
    EXPECT_NE(text.find("readonly>&lt;mx:Button label=&quot;a&amp;b&quot;/&gt;</textarea>"),
              std::string::npos)
        << text;

    vex::test::ScratchDir dir;
    // The folder does not exist, so the write fails and the answer is "".
    p.m_strHtmlFile = dir.file("no/such/folder/") + "page.html";
    EXPECT_EQ(p.SaveActionScript("x"), "");
}

TEST(DataProcess, ItemsWithNothingToShow)
{
    CSWFDataProcess p;
    TREENAMES folder("com", nullptr, nullptr);
    folder.item.kind = kItemFolder;
    TREENAMES flex("App", nullptr, nullptr);
    flex.item.kind = kItemFlexApp;
    TREENAMES group("Shape", nullptr, nullptr);  // kind 1 without a tag
    // A folder, a Flex application and a tagless group node each give "" for both the view and the
    // code text.
    for (TREENAMES* node : {&folder, &flex, &group}) {
        EXPECT_EQ(p.ProcessSelectedItem(node), "") << node->name;
        EXPECT_EQ(p.ProcessActionItem(node), "") << node->name;
    }
    EXPECT_EQ(p.ProcessSelectedItem(nullptr), "");
    EXPECT_EQ(p.ProcessFrame(&folder), "");
    // Nothing was written to the page, so it reads back empty.
    EXPECT_TRUE(vex::test::ReadFile(p.m_strHtmlFile).empty());
    std::string reason;
    // A node without a tag is refused, and a reason is given.
    EXPECT_FALSE(p.SaveItemMovie(&group, p.m_strSwfFile, reason));
    EXPECT_FALSE(reason.empty());
}
