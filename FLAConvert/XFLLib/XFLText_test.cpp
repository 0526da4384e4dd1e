/*
 * Unit tests of the text and font writers. Each test builds model objects in memory and runs
 * BuildText, BuildLibraryObject or AddDescription on a scratch document. It then checks the
 * serialized XML by sorted attributes or by substring search, with xmllint judging well-formedness
 * where it is installed. The symbol test also writes into a scratch library folder and afterwards
 * resets the global library folders, which other tests read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLFont.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "FLAConvert/XFLLib/XFLText.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/UTF8.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroText.h"

using xfltest::Attributes;
using xfltest::Doc;
using xfltest::XmlLintProblem;

namespace {

struct TextRun {
    std::wstring text;
    // The format arguments are face, size in twips, color with red in the low byte, bold, italic,
    // letter spacing, position, link and target; the default is plain 12 px Arial.
    CTextFormat format{L"Arial", 240, 0, 0, 0, 0, CTextFormat::locNormal, nullptr, nullptr};
};

// A text of the given kind with one line per entry of `lines`; each line
// starts a paragraph unless `continued` names it.
std::unique_ptr<kroText> MakeText(int32_t kind, const std::vector<std::vector<TextRun>>& lines,
                                  std::vector<size_t> continued = {}, uint32_t align = 0)
{
    auto text = std::make_unique<kroText>();
    // Id 4 names the item "text 4".
    text->m_id = 4;
    text->m_textType = kind;
    // In twips, this gives left 10, top 5, width 100 and height 20 pixels.
    text->m_bounds.SetRect(200, 100, 2200, 500);
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool head = std::find(continued.begin(), continued.end(), i) == continued.end();
        // The four numbers come out as lineSpacing 40, leftMargin 3.00, rightMargin 4.00 and
        // indent 100.
        auto para = std::make_unique<CParagraph>(nullptr, head, align, 40, 60, 80, 100);
        for (const TextRun& r : lines[i])
            para->m_TextBlockList.push_back(std::make_unique<CTextBlock>(r.format, r.text));
        text->m_lines.push_back(std::move(para));
    }
    return text;
}

std::string Built(const kroText& text, const std::string& name = "", const kroMatrix* matrix = nullptr)
{
    Doc d;
    // The const_cast only satisfies the constructor; BuildText reads the text through a const
    // pointer.
    XFLText(const_cast<kroText*>(&text)).BuildText(d.root, d.doc, name, matrix);
    return d.Text();
}

// The "characters" texts in order, joined by "|".
std::string Characters(const std::string& xml)
{
    std::string out;
    for (size_t at = 0; (at = xml.find("<characters>", at)) != std::string::npos;) {
        // Skips the 12 characters of "<characters>"; a missing closing tag would take the rest of
        // the text.
        at += 12;
        out += (out.empty() ? "" : "|") + xml.substr(at, xml.find("</characters>", at) - at);
    }
    return out;
}

TEST(XFLText, StaticBox)
{
    auto text = MakeText(gtextStatic, {});
    Doc d;
    // A name is passed to show that a static text ignores it.
    XFLText(text.get()).BuildText(d.root, d.doc, "ignored", nullptr);
    EXPECT_EQ(Attributes(d.root, "DOMStaticText"),
              "height=\"20.00\" isSelectable=\"false\" left=\"10.00\" top=\"5.00\" width=\"100.00\"");
    // Even with no lines, an empty textRuns element is written.
    EXPECT_NE(d.Text().find("<textRuns/>"), std::string::npos) << d.Text();
    EXPECT_EQ(d.Text().find("matrix"), std::string::npos);
    // Reversed corners are put in order for the size.
    text->m_bounds.SetRect(2200, 100, 200, 500);
    EXPECT_NE(Built(*text).find("width=\"100.00\""), std::string::npos);
}

TEST(XFLText, EditFieldKindsAndFlags)
{
    using K = kroDynaTextInfo;
    struct Case {
        uint16_t flags;
        std::wstring variable;
        const char* element;
        const char* attributes;  // of the element, sorted
    };
    // The box that every edit field shares; none of them has top.
    const char* box = "height=\"20.00\" left=\"10.00\"";
    // Flags 0 give an input field, and word wrap without multiline adds no lineType. No-select,
    // border and HTML each add one attribute.
    const std::vector<Case> cases = {
        {0, L"", "DOMInputText", "selected=\"true\" width=\"100.00\""},
        {K::flagReadOnly, L"", "DOMDynamicText", "selected=\"true\" width=\"100.00\""},
        {K::flagReadOnly | K::flagMultiline | K::flagWordWrap, L"", "DOMDynamicText",
         "lineType=\"multiline\" selected=\"true\" width=\"100.00\""},
        {K::flagMultiline, L"", "DOMInputText", "lineType=\"multiline no wrap\" selected=\"true\" width=\"100.00\""},
        {K::flagWordWrap, L"", "DOMInputText", "selected=\"true\" width=\"100.00\""},
        {K::flagHTML | K::flagNoSelect | K::flagBorder, L"_root.score", "DOMInputText",
         "border=\"true\" isSelectable=\"false\" renderAsHTML=\"true\" selected=\"true\" variableName=\"_root.score\" "
         "width=\"100.00\""},
    };
    for (const Case& c : cases) {
        auto text = MakeText(gtextDynamic, {});
        text->m_dynaInfo.m_wFlags = c.flags;
        text->m_dynaInfo.m_strVariableName = c.variable;
        Doc d;
        XFLText(text.get()).BuildText(d.root, d.doc, "", nullptr);
        const std::string attrs = Attributes(d.root, c.element);
        // Both sides are sorted, so the order of attributes in the case table does not matter.
        EXPECT_EQ(attrs, xfltest::SortedAttributes(std::string(box) + " " + c.attributes)) << c.flags;
        EXPECT_EQ(attrs.find("top="), std::string::npos);
    }
}

TEST(XFLText, InstanceNameAndMatrix)
{
    auto text = MakeText(gtextDynamic, {});
    // The own translation of 20,40 twips is 1.00,2.00 pixels.
    text->m_textMatrix = kroMatrix(1, 1, 0, 0, 20, 40);
    const kroMatrix placed(2, 2, 0, 0, 200, 400);
    // The control character is dropped from the name and the angle brackets are escaped.
    const std::string own = Built(*text, "field\x01<1>");
    EXPECT_NE(own.find("name=\"field&lt;1&gt;\""), std::string::npos) << own;
    EXPECT_NE(own.find("tx=\"1.00\" ty=\"2.00\""), std::string::npos) << own;
    // The placement replaces the own matrix, giving scale 2 and translation 10,20 pixels; the
    // empty name writes no name attribute.
    const std::string moved = Built(*text, "", &placed);
    EXPECT_EQ(moved.find("name="), std::string::npos);
    EXPECT_NE(moved.find("a=\"2.00000000\""), std::string::npos) << moved;
    EXPECT_NE(moved.find("tx=\"10.00\" ty=\"20.00\""), std::string::npos) << moved;
}

TEST(XFLText, RunAttributes)
{
    // Verdana at 12 px, bold and italic with letter spacing -3; its color 0x0000FF has red in the
    // low byte, so it comes out as #FF0000.
    TextRun red{L"Hi", {L"Verdana", 240, 0x0000FF, 1, 1, -3, CTextFormat::locNormal, nullptr, nullptr}};
    TextRun sup{L"2", {L"Arial", 180, 0x123456, 0, 0, 0, CTextFormat::locSuperscript, L"http://a.example/?x=1&y=2",
                   L"_blank"}};
    // Italic only, with a target but no link.
    TextRun sub{L"x", {L"Arial", 250, 0, 0, 1, 0, CTextFormat::locSubscript, nullptr, L"_self"}};
    auto text = MakeText(gtextStatic, {{red, sup, sub}});
    Doc d;
    XFLText(text.get()).BuildText(d.root, d.doc, "", nullptr);
    const std::string xml = d.Text();
    const std::string common =
        "aliasText=\"false\" alignment=\"left\" autoKern=\"false\" indent=\"100\" leftMargin=\"3.00\" "
        "lineSpacing=\"40\" rightMargin=\"4.00\"";
    // Attributes reads the first DOMTextAttrs, which belongs to the first run.
    EXPECT_EQ(Attributes(d.root, "DOMTextAttrs"),
              xfltest::SortedAttributes(common + " face=\"Verdana Bold Italic\" fillColor=\"#FF0000\" "
                                                 "letterSpacing=\"-3\" size=\"12\""));
    // Each run in turn: the second has a link and a target, the third a
    // target without link (neither is written).
    const size_t second = xml.find("<DOMTextAttrs", xml.find("<DOMTextAttrs") + 1);
    // Each later run starts at the next DOMTextAttrs, and the third run's slice reaches the end of
    // the text.
    const size_t third = xml.find("<DOMTextAttrs", second + 1);
    const std::string secondRun = xml.substr(second, third - second);
    const std::string thirdRun = xml.substr(third);
    EXPECT_NE(secondRun.find("characterPosition=\"superscript\""), std::string::npos);
    // The ampersand in the link must come out escaped.
    EXPECT_NE(secondRun.find("url=\"http://a.example/?x=1&amp;y=2\""), std::string::npos) << secondRun;
    EXPECT_NE(secondRun.find("target=\"_blank\""), std::string::npos);
    EXPECT_NE(secondRun.find("fillColor=\"#563412\""), std::string::npos);
    EXPECT_NE(secondRun.find("size=\"9\""), std::string::npos) << "180 twips are 9 px";
    EXPECT_NE(thirdRun.find("characterPosition=\"subscript\""), std::string::npos);
    EXPECT_NE(thirdRun.find("face=\"Arial Italic\""), std::string::npos);
    EXPECT_EQ(thirdRun.find("url="), std::string::npos);
    EXPECT_EQ(thirdRun.find("target="), std::string::npos);
    EXPECT_EQ(XmlLintProblem(xml), "");
}

TEST(XFLText, AlignmentCodes)
{
    // 3 lies just past the table and 0xFFFFFFFF is the top of the range; both write an empty
    // alignment.
    const std::vector<std::pair<uint32_t, const char*>> cases = {
        {0, "left"}, {1, "center"}, {2, "right"}, {3, ""}, {0xFFFFFFFF, ""}};
    for (const auto& [code, name] : cases) {
        auto text = MakeText(gtextStatic, {{{L"a"}}}, {}, code);
        EXPECT_NE(Built(*text).find("alignment=\"" + std::string(name) + "\""), std::string::npos) << code;
    }
}

// A paragraph's last run gets a carriage return when the next line starts a
// paragraph; a wrapped line (continued) and the text's last line do not.
// Characters XML cannot carry are dropped, the run and a tab stay.
TEST(XFLText, RunCharacters)
{
    auto text = MakeText(gtextStatic,
                         {{{L"one "}, {L"two"}}, {{L"wrapped"}}, {{L"a\tb\x01" L"c\xFFFE"}}, {{L"last"}}}, {1});
    Doc d;
    XFLText(text.get()).BuildText(d.root, d.doc, "", nullptr);
    const std::string xml = d.Text();
    // \x01 and \xFFFE are gone while the tab stays.
    EXPECT_EQ(Characters(xml), "one |two|wrapped\r|a\tbc\r|last");
    EXPECT_EQ(XmlLintProblem(xml), "");
}

TEST(XFLText, HostileRunsStayWellFormed)
{
    // Markup and a CDATA end, a NUL, a lone surrogate, noncharacters, an escape sequence and a
    // long run of brackets.
    const std::vector<std::wstring> hostile = {
        L"]]><x>&amp;\"'", std::wstring(1, L'\0') + L"nul", L"\xD800 lone surrogate", L"\x10FFFF\xFFFF", L"\x1B[0m",
        std::wstring(5000, L'<')};
    for (const std::wstring& h : hostile) {
        // The same string feeds the face, link, target, variable and instance name, so every
        // attribute path meets it.
        TextRun run{h, {h.c_str(), 240, 0, 1, 0, 0, CTextFormat::locNormal, h.c_str(), h.c_str()}};
        auto text = MakeText(gtextDynamic, {{run}});
        text->m_dynaInfo.m_strVariableName = h;
        const std::string xml = Built(*text, CUTF8::WSTR2UTF(h));
        // The run must still be there even when its characters are dropped or escaped.
        EXPECT_NE(xml.find("<DOMTextRun>"), std::string::npos);
        EXPECT_EQ(XmlLintProblem(xml), "");
    }
}

TEST(XFLText, SymbolItemAndEntry)
{
    // Both folder settings are tried, since the entry name and the href depend on CREATEFOLDER.
    for (const bool folders : {true, false}) {
        XFLLibrary::folders().CREATEFOLDER = folders;
        auto text = MakeText(gtextStatic, {{{L"Hello"}}});
        // Constructed with null, so BuildLibraryObject must supply the object.
        XFLText item(nullptr);
        item.BuildLibraryObject(text.get());
        EXPECT_EQ(item.m_itemName, "text 4");
        const std::string entryName = folders ? "Text/text 4" : "text 4";
        const std::string content = item.GetContent();
        // rfind at position 0 checks that the content starts with the symbol element.
        EXPECT_EQ(content.rfind("<DOMSymbolItem", 0), 0u) << content;
        EXPECT_NE(content.find("name=\"" + entryName + "\""), std::string::npos);
        EXPECT_NE(content.find("sourceLibraryItemHRef=\"text 4\""), std::string::npos);
        EXPECT_NE(content.find("symbolType=\"graphic\""), std::string::npos);
        EXPECT_NE(content.find("<DOMTimeline name=\"text 4\">"), std::string::npos);
        EXPECT_NE(content.find("<DOMFrame index=\"0\" keyMode=\"8192\" motionTweenScale=\"false\">"), std::string::npos);
        EXPECT_NE(content.find("name=\"Layer 1\""), std::string::npos);
        // The newline after elements shows it has children.
        EXPECT_NE(content.find("<elements>\n"), std::string::npos);
        EXPECT_NE(content.find("<DOMStaticText"), std::string::npos);
        EXPECT_EQ(XmlLintProblem(content), "");

        Doc d;
        item.AddDescription(d.root, d.doc);
        // Two calls must still share one symbols list.
        item.AddDescription(d.root, d.doc);
        EXPECT_EQ(Attributes(d.root, "Include"),
                  "href=\"" + entryName + ".xml\" itemIcon=\"1\" loadImmediate=\"false\"");
        EXPECT_EQ(d.Text().find("<symbols>"), d.Text().rfind("<symbols>")) << "one symbols list";

        vex::test::ScratchDir dir;
        // Points the library at a scratch folder, where the file is expected at LIBRARY/ plus the
        // entry name plus ".xml".
        XFLLibrary::folders().LIBRARY_FOLDER = dir.path() + "LIBRARY/";
        UA_CreateDirectory(XFLLibrary::folders().LIBRARY_FOLDER);
        EXPECT_TRUE(item.WriteToFile(""));
        const auto written = vex::test::ReadFile(dir.path() + "LIBRARY/" + entryName + ".xml");
        EXPECT_EQ(std::string(written.begin(), written.end()), content);
        // A folder that cannot be made: a file stands in its way.
        std::ofstream(dir.file("file")) << "x";
        XFLLibrary::folders().LIBRARY_FOLDER = dir.path() + "file/";
        EXPECT_FALSE(item.WriteToFile(""));
        // Restores the default folders so the next loop pass and later tests start from them.
        XFLLibrary::folders() = XFLLibrary::Folders();
    }
}

TEST(XFLText, TransferString)
{
    // Each case is text, from, to and the expected result, covering growing replacements, empty
    // text, an empty `from`, replacement by nothing and no match.
    const std::vector<std::vector<std::string>> cases = {
        {"a-b-c", "-", "--", "a--b--c"}, {"aaa", "a", "aa", "aaaaaa"}, {"", "a", "b", ""},
        {"abc", "", "x", "abc"},        {"abab", "ab", "", ""},        {"xyz", "q", "r", "xyz"}};
    for (const auto& c : cases)
        EXPECT_EQ(XFLText::TransferString(c[0], c[1], c[2]), c[3]) << c[0];
}

std::string FontEntry(kroFont& font, uint8_t linkage = 0, const std::string& identifier = "")
{
    XFLFont item(&font);
    // Linkage type and identifier are set on the item directly before the entry is written.
    item.m_linkageType = linkage;
    item.m_linkageIdentifier = identifier;
    Doc d;
    item.AddDescription(d.root, d.doc);
    // Every entry must be well-formed XML on its own.
    EXPECT_EQ(XmlLintProblem(d.Text()), "");
    return Attributes(d.root, "DOMFontItem");
}

TEST(XFLFont, Entries)
{
    struct Case {
        const char* name;
        bool bold, italic;
        std::vector<uint16_t> codes;
        uint8_t linkage;
        std::string attributes;
    };
    // The cases show that 114 codes keep "1|2|3|4" while 115 give "9999".
    std::vector<uint16_t> codes114(114, 'A'), codes115(115, 'A');
    // From the cases: duplicates stay in embeddedCharacters, control codes are dropped, and an
    // empty name writes Arial. Linkage 1 adds the export flag and the identifier, while linkage 2
    // adds neither. U+3042 is written as its UTF-8 bytes and a lone surrogate as U+FFFD.
    const std::vector<Case> cases = {
        {"Verdana", true, false, {'c', 'a', 'b', 'a'}, 0,
         "embedRanges=\"1|2|3|4\" embeddedCharacters=\"caba\" font=\"Verdana Bold\" id=\"3\" name=\"font 3\""},
        {"", true, true, {0x09, 0x0A, 0x1F}, 0,
         "embedRanges=\"1|2|3|4\" embeddedCharacters=\"\" font=\"Arial Bold Italic\" id=\"3\" name=\"font 3\""},
        {"Gothic", false, true, codes114, 1,
         "embedRanges=\"1|2|3|4\" embeddedCharacters=\"" + std::string(114, 'A') +
             "\" font=\"Gothic Italic\" id=\"3\" linkageExportForAS=\"true\" linkageIdentifier=\"Font1\" "
             "name=\"font 3\""},
        {"Gothic", false, false, codes115, 2,
         "embedRanges=\"9999\" embeddedCharacters=\"" + std::string(115, 'A') +
             "\" font=\"Gothic\" id=\"3\" name=\"font 3\""},
        {"A<&\"", false, false, {0x3042, '<', 0xD800}, 0,
         "embedRanges=\"1|2|3|4\" embeddedCharacters=\"\xE3\x81\x82&lt;\xEF\xBF\xBD\" font=\"A&lt;&amp;&quot;\" "
         "id=\"3\" name=\"font 3\""},
    };
    for (const Case& c : cases) {
        // Bold and italic become suffixes of the font attribute.
        kroFont font(c.name, c.bold, c.italic);
        font.m_id = 3;
        font.m_glyphCodes = c.codes;
        // The identifier "Font1" is passed in every case, but only linkage 1 writes it.
        EXPECT_EQ(FontEntry(font, c.linkage, "Font1"), c.attributes) << c.name;
    }
}

TEST(XFLFont, OneFontsListAndNoFile)
{
    kroFont a("A", false, false), b("B", false, false);
    a.m_glyphCodes = b.m_glyphCodes = {'x'};
    Doc d;
    // Two separate entries go into the same root.
    XFLFont(&a).AddDescription(d.root, d.doc);
    XFLFont(&b).AddDescription(d.root, d.doc);
    const std::string xml = d.Text();
    // One fonts list holds both entries, in call order.
    EXPECT_EQ(xml.find("<fonts>"), xml.rfind("<fonts>"));
    EXPECT_LT(xml.find("font=\"A\""), xml.find("font=\"B\""));
    EXPECT_EQ(xml.find("href"), std::string::npos);
    // Fonts write no file, so even a missing folder reports success.
    EXPECT_TRUE(XFLFont(&a).WriteToFile("/nonexistent"));
}

}  // namespace
