/*
 * Tests the Flex project writer: the property tables each version sets, the project files written
 * from them, and the MXML text built from hand-made class trees. Document tests go through Doc, a
 * facade whose strategy holds the tree. They check fragments of the generated text rather than
 * whole documents.
 */
#include "FLAConvert/FlexLib/FlexExport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FLAConvert/FlexLib/FlexParse.h"
#include "FLAConvert/FlexLib/VovoruParse.h"
#include "Platform/testsupport/TestSupport.h"

namespace {

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The UTF-8 byte order mark that .project is expected to start with.
const std::string kBom = "\xEF\xBB\xBF";

// ---------------------------------------------------------------- project files

TEST(FlexProject, VersionsSetTheirPairsOnce)
{
    // Setting version 3 twice adds its pairs once and puts its values last; version 4 changes
    // those values, and version 5 leaves one pair fewer in each table.
    CFlexProject p;
    p.AddItemASFile("lost", "1");
    p.SetProjectVersion(3);
    p.SetProjectVersion(3);
    EXPECT_EQ(p.m_flexPropNames.size(), 4u);
    EXPECT_EQ(p.m_asPropNames.size(), 15u);
    EXPECT_EQ(p.m_flexPropValues.back(), "1");
    EXPECT_EQ(p.m_asPropValues.back(), "9.0.28");
    p.SetProjectVersion(4);
    EXPECT_EQ(p.m_flexPropValues.back(), "2");
    EXPECT_EQ(p.m_asPropValues.back(), "0.0.0");
    p.SetProjectVersion(5);
    EXPECT_EQ(p.m_flexPropNames.size(), 3u);
    EXPECT_EQ(p.m_asPropNames.size(), 14u);
}

TEST(FlexProject, FilesMatchTheirTables)
{
    // Both versions write the same files; .flexProperties carries version 1 for 3 and 2 for 4, and
    // the player version in .actionScriptProperties follows the version too.
    for (int version : {3, 4}) {
        vex::test::ScratchDir dir;
        CFlexProject p;
        p.SetProjectVersion(version);
        p.AddItemASFile("extra", "x");
        p.AddItemProject("unused", "y");
        p.m_szOutputPath = dir.path();  // ends with '/'
        // The '&' checks that the project name is escaped inside .project, while the folder on
        // disk keeps the name as it is.
        p.m_szProjectName = "A&B";
        p.m_szAppName = "Main";
        ASSERT_TRUE(p.CreateProjectFrame());
        ASSERT_EQ(p.CreateASPropertiesFile(), 1);
        const std::string root = dir.path() + "A&B/";
        EXPECT_TRUE(std::filesystem::is_directory(root + "src"));

        const std::string v = version == 3 ? "1" : "2";
        EXPECT_EQ(ReadText(root + ".flexProperties"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<flexProperties flexServerType=\"0\" toolCompile=\"true\" useServerFlexSDK=\"false\" version=\"" +
                      v + "\"/>\n");
        const std::string project = ReadText(root + ".project");
        EXPECT_EQ(project.substr(0, 3), kBom);
        EXPECT_NE(project.find("<name>A&amp;B</name>"), std::string::npos) << project;
        EXPECT_LT(project.find("com.adobe.flexbuilder.project.flexnature"),
                  project.find("com.adobe.flexbuilder.project.actionscriptnature"));
        const std::string as = ReadText(root + ".actionScriptProperties");
        EXPECT_EQ(as.rfind("<?xml", 0), 0u);
        EXPECT_NE(as.find("<actionScriptProperties mainApplicationPath=\"Main.mxml\" version=\"3\">"), std::string::npos)
            << as;
        EXPECT_NE(as.find(std::string("htmlPlayerVersion=\"") + (version == 3 ? "9.0.28" : "0.0.0") + "\" extra=\"x\""),
                  std::string::npos)
            << as;
        EXPECT_NE(as.find("<libraryPathEntry kind=\"4\" path=\"\"/>"), std::string::npos) << as;
        EXPECT_NE(as.find("<application path=\"Main.mxml\"/>"), std::string::npos) << as;
        // A pair added to the project table must not reach .actionScriptProperties.
        EXPECT_EQ(as.find("unused"), std::string::npos);
    }
}

TEST(FlexProject, FrameNeedsNames)
{
    CFlexProject p;
    p.SetProjectVersion(3);
    // Neither an empty output path nor a missing project name yields a frame.
    EXPECT_FALSE(p.CreateProjectFrame());
    p.m_szOutputPath = "/tmp";
    EXPECT_FALSE(p.CreateProjectFrame());
}

TEST(FlexProject, ReplaceAllNeverSearchesWhatItInserted)
{
    // Each inserted "aa" is skipped by the search, so three a's become six instead of looping; an
    // empty text or an empty pattern comes back unchanged.
    EXPECT_EQ(CFlexProject::ReplaceAllTranferSymbol("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(CFlexProject::ReplaceAllTranferSymbol("&quot;x&quot;", "&quot;", "\""), "\"x\"");
    EXPECT_EQ(CFlexExport::TransferString("", "a", "b"), "");
    EXPECT_EQ(CFlexExport::TransferString("abc", "", "b"), "abc");
}

// ---------------------------------------------------------------- documents

// A facade whose strategy holds a hand-made class.
struct Doc {
    CFlexParse flex;
    // A reference into the strategy the facade holds, so tests edit the same tree and lists that
    // GenMXMLContent reads.
    CVovoruParse& s = *flex.Strategy();
    CFlexExport writer;

    Doc()
    {
        // Builds the root element, named Application, which every document test starts from.
        s.BuildFlexObjectTree();
        s.m_pFlexRoot->m_szName = "Application";
    }
    CFlexIObject* Child(CFlexIObject* parent, const std::string& name)
    {
        // Allocated with new and appended to the parent's children, with the mx prefix.
        auto* e = new CFlexIObject();
        e->m_szName = name;
        e->m_szPrefix = "mx";
        parent->m_listChildren.push_back(e);
        return e;
    }
    std::string Text(bool styleFile = false, std::string* style = nullptr)
    {
        std::ostringstream out, styleOut;
        // "Main" is the style name, so a style file is named as Main.css.
        EXPECT_TRUE(writer.GenMXMLContent(out, &flex, styleOut, styleFile, "Main"));
        if (style)
            *style = styleOut.str();
        return out.str();
    }
};

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mx:Application xmlns:mx=\"http://www.adobe.com/2006/mxml\">";

TEST(FlexDocument, EmptyClass)
{
    Doc d;
    const std::string text = d.Text();
    EXPECT_EQ(text.rfind(kHead, 0), 0u) << text;
    // Even an empty class gets a Script element and the root's end tag.
    EXPECT_NE(text.find("<mx:Script><![CDATA[\r\n    ]]></mx:Script>"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("</mx:Application>"), std::string::npos) << text;
}

TEST(FlexDocument, ChildrenAttributesHtmlTextAndDataProvider)
{
    Doc d;
    CFlexIObject* label = d.Child(d.s.m_pFlexRoot, "Text");
    label->AddProperty("label", "a<b \"q\" it's");
    // Of two htmlText values only the last is written, as an element: its backslash-n becomes a
    // line break and its "]]>" is split over two CDATA sections. Two widths give one attribute
    // with the last value.
    label->AddProperty("htmlText", "first");
    label->AddProperty("htmlText", "line\\nnext ]]> end");
    label->AddProperty("width", "10");
    label->AddProperty("width", "20");
    CFlexIObject* list = d.Child(d.s.m_pFlexRoot, "List");
    // Expected out as a single-quoted brace binding that holds plain quotes.
    list->AddProperty("dataProvider", "[\"a\", \"b\"]");
    d.Child(list, "Button");
    const std::string text = d.Text();
    // Quotes stay escaped inside double-quoted attributes; a name is written once, its last value.
    EXPECT_NE(text.find("<mx:Text label=\"a&lt;b &quot;q&quot; it's\" width=\"20\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("htmlText="), std::string::npos) << text;
    EXPECT_NE(text.find("<mx:htmlText><![CDATA[line\nnext ]]]]><![CDATA[> end]]></mx:htmlText>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("dataProvider='{[\"a\", \"b\"]}'"), std::string::npos) << text;
    EXPECT_NE(text.find("<mx:Button/>"), std::string::npos) << text;
}

TEST(FlexDocument, StylesInsideOrInAFile)
{
    Doc d;
    CFlexParseStrategy::FlexStyleFunction rule;
    rule.m_szSelector = ".box";
    // One rule checks both modes. Inline, it sits inside mx:Style and styleOut stays empty; with a
    // style file, a source attribute names Main.css and the rule goes to styleOut.
    rule.AddProperty("fontFamily", "\"Arial\"");
    d.s.m_listStyleFunction.push_back(rule);
    std::string style;
    const std::string inside = d.Text(false, &style);
    EXPECT_NE(inside.find("<mx:Style>"), std::string::npos) << inside;
    EXPECT_NE(inside.find("fontFamily : \"Arial\";"), std::string::npos) << inside;
    EXPECT_EQ(style, "");
    const std::string outside = d.Text(true, &style);
    EXPECT_NE(outside.find("<mx:Style source=\"Main.css\"/>"), std::string::npos) << outside;
    EXPECT_NE(style.find("fontFamily : \"Arial\";"), std::string::npos);
}

TEST(FlexDocument, XMLListsFollowTheRootStartTag)
{
    Doc d;
    // The id's quote is escaped in the attribute, the XML's backslash-quotes become plain quotes,
    // and the block lands between the root start tag and the Script element.
    d.s.m_listXMLList.emplace_back("menu\"x", "<item a=\\\"1\\\">one</item>");
    const std::string text = d.Text();
    const size_t root = text.find("<mx:Application");
    const size_t list = text.find("<mx:XMLList id=\"menu&quot;x\">\r\n        <item a=\"1\">one</item>\r\n");
    const size_t script = text.find("<mx:Script>");
    EXPECT_NE(list, std::string::npos) << text;
    EXPECT_LT(root, list);
    EXPECT_LT(list, script);
}

TEST(FlexDocument, ControlCharactersSkipTheClass)
{
    Doc d;
    // The control character makes the writer refuse the text, so the call fails and out stays
    // empty.
    d.Child(d.s.m_pFlexRoot, "Label")->AddProperty("text", std::string("a\x01z"));
    std::ostringstream out, style;
    EXPECT_FALSE(d.writer.GenMXMLContent(out, &d.flex, style, false, "Main"));
    EXPECT_EQ(out.str(), "");
}

TEST(FlexDocument, AttributesInPropertyOrder)
{
    Doc d;
    d.s.m_pFlexRoot->AddProperty("xmlns:mx", "http://www.adobe.com/2006/mxml");
    d.s.m_pFlexRoot->AddProperty("layout", "absolute");
    CFlexIObject* button = d.Child(d.s.m_pFlexRoot, "Button");
    // Added in y, x, label, id order to show that attributes are written in property order, not
    // sorted.
    for (const char* name : {"y", "x", "label", "id"})
        button->AddProperty(name, name);
    const std::string text = d.Text();
    EXPECT_NE(text.find("<mx:Application xmlns:mx=\"http://www.adobe.com/2006/mxml\" layout=\"absolute\">"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<mx:Button y=\"y\" x=\"x\" label=\"label\" id=\"id\"/>"), std::string::npos) << text;
}

// Names come from the movie: one that is no XML name would let a value
// escape its attribute.
TEST(FlexDocument, NamesThatAreNoXMLNamesSkipTheClass)
{
    // Each name is tried as a property name and, through a second facade e, as an element name;
    // both must fail.
    for (const std::string& name : {std::string("a=\"1\" onload"), std::string("../x"), std::string("x y")}) {
        Doc d;
        d.Child(d.s.m_pFlexRoot, "Label")->AddProperty(name, "v");
        std::ostringstream out, style;
        EXPECT_FALSE(d.writer.GenMXMLContent(out, &d.flex, style, false, "Main")) << name;
        Doc e;
        d.Child(e.s.m_pFlexRoot, name);
        EXPECT_FALSE(e.writer.GenMXMLContent(out, &e.flex, style, false, "Main")) << name;
    }
}

TEST(FlexDocument, PreviewNeedsAMovieAndAClass)
{
    CFlexParse flex;
    CFlexExport writer;
    std::string text = "kept";
    // A null class or a null parse gives false and leaves text untouched.
    EXPECT_FALSE(writer.PreviewMXML(&flex, nullptr, text));
    EXPECT_FALSE(writer.PreviewMXML(nullptr, nullptr, text));
    EXPECT_EQ(text, "kept");
}

TEST(FlexDocument, DataProviderFixUps)
{
    // Each fix-up alone: a marker pair becomes a single-quoted binding, entities inside a pair are
    // decoded except &lt;, and unescaping leaves attribute values and CDATA as they are.
    EXPECT_EQ(CFlexExport::BEPDataProvider("a dataProvider=\"@d@x@d@\" b"), "a dataProvider='{x}' b");
    EXPECT_EQ(CFlexExport::BEPTranferDataProviderData("\"@d@&quot;a&gt;&lt;'@d@\""), "\"@d@\"a>&lt;&apos;@d@\"");
    // A marker without a partner stops both.
    EXPECT_EQ(CFlexExport::BEPTranferDataProviderData("\"@d@&gt;"), "\"@d@&gt;");
    EXPECT_EQ(CFlexExport::BEPDataProvider("x=\"@d@y"), "x='{y");
    EXPECT_EQ(CFlexExport::UnescapeElementText("<a b=\"&quot;\">&quot;&apos;<![CDATA[&quot;]]></a>"),
              "<a b=\"&quot;\">\"'<![CDATA[&quot;]]></a>");
}

}  // namespace
