/*
 * Unit tests for FlexXMLWriter. Most tests build their output through Write, which wraps a
 * callback between StartDocument and EndDocument and returns the text, so a test that leaves an
 * element open fails by throwing. The tests cover attribute order and duplicates, the exact
 * pretty-printed layout, CDATA splitting, each kind of refused input, accepted names and texts,
 * and structure errors. A final test makes a round trip through xmllint when that program is
 * installed.
 */
#include "FLAConvert/FlexLib/FlexXMLWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

namespace {

using vex::swfsdk::test::HaveProgram;
using vex::swfsdk::test::RunCapture;

std::string Write(const std::function<void(FlexXMLWriter&)>& build)
{
    std::ostringstream out;
    FlexXMLWriter w(out);
    w.StartDocument();
    build(w);
    w.EndDocument();
    return out.str();
}

TEST(FlexXMLWriter, AttributesKeepTheirOrderAndANameOnce)
{
    const std::string text = Write([](FlexXMLWriter& w) {
        w.StartElement("mx:Button", {{"z", "1"}, {"a", "2"}, {"m", "3"}, {"a", "4"}});
        w.EndElement();
    });
    // The repeated a keeps its first place but takes its last value, 4.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mx:Button z=\"1\" a=\"4\" m=\"3\"/>\n");
}

TEST(FlexXMLWriter, PrettyPrintedLikeTheProjectFiles)
{
    const std::string text = Write([](FlexXMLWriter& w) {
        w.StartElement("r");
        w.StartElement("s");
        w.CData("x");
        w.EndElement();
        w.StartElement("e");
        w.DataElement("d", "t<&>\"'");
        w.DataElement("empty", "");
        w.EndElement();
        w.EndElement();
    });
    // <s> and <d> keep their end tags on their own line because they hold content. <empty> gets no
    // Characters call and closes as an empty tag.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<r>\n"
                    "\t<s><![CDATA[x]]></s>\n"
                    "\t<e>\n"
                    "\t\t<d>t&lt;&amp;&gt;\"'</d>\n"
                    "\t\t<empty/>\n"
                    "\t</e>\n"
                    "</r>\n");
}

TEST(FlexXMLWriter, CDataSplitsItsEnd)
{
    const std::string text = Write([](FlexXMLWriter& w) {
        w.StartElement("r");
        w.CData("a]]>b]]>");
        w.EndElement();
    });
    // Each "]]>" is split so that "]]" ends one section and ">" opens the next.
    EXPECT_NE(text.find("<r><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]></r>"), std::string::npos) << text;
}

// What the writer refuses, checked before anything of the element is written.
TEST(FlexXMLWriter, RefusesWhatXMLCannotCarry)
{
    struct Case {
        const char* what;
        std::string name, attribute, value, text;
    };
    // Cases with text fail in Characters after StartElement has already written <r a="">. All
    // other cases must fail in StartElement itself. The NUL case builds its string with length 3
    // so the NUL stays inside it.
    const Case cases[] = {
        {"control character in a value", "r", "a", std::string("x\x01y"), ""},
        {"NUL in text", "r", "a", "", std::string("x\0y", 3)},
        {"bytes that are not UTF-8", "r", "a", "\xC3\x28", ""},
        {"overlong form", "r", "a", "\xC0\xAF", ""},
        {"surrogate", "r", "a", "\xED\xA0\x80", ""},
        {"U+FFFE", "r", "a", "", "\xEF\xBF\xBE"},
        {"cut-off sequence", "r", "a", "\xE2\x82", ""},
        {"quote in an attribute name", "r", "a=\"1\" b", "x", ""},
        {"attribute name with a blank", "r", "on load", "x", ""},
        {"empty attribute name", "r", "", "x", ""},
        {"element name with a slash", "../r", "a", "x", ""},
        {"element name starting with a digit", "1r", "a", "x", ""},
        {"two colons", "a:b:c", "a", "x", ""},
        {"colon at the end", "mx:", "a", "x", ""},
        {"empty element name", "", "a", "x", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        FlexXMLWriter w(out);
        w.StartDocument();
        const std::string before = out.str();
        EXPECT_THROW(
            {
                w.StartElement(c.name, {{c.attribute, c.value}});
                w.Characters(c.text);
            },
            FlexXMLError)
            << c.what;
        // Only a failure inside StartElement guarantees that nothing was written, so the
        // unchanged-output check applies only to cases without text.
        if (c.text.empty()) {
            EXPECT_EQ(out.str(), before) << c.what;
        }
    }
}

TEST(FlexXMLWriter, AcceptsWhatItShould)
{
    for (const char* name : {"mx:Button", "_a", "a.b-c9", "\xC3\xA9t\xC3\xA9", "ns1:\xE4\xB8\xAD"})
        EXPECT_TRUE(FlexXMLWriter::IsXMLName(name)) << name;
    for (const char* text : {"", "tab\tlf\ncr\r", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"})
        EXPECT_TRUE(FlexXMLWriter::IsXMLText(text)) << text;
}

TEST(FlexXMLWriter, StructureErrors)
{
    std::ostringstream out;
    FlexXMLWriter w(out);
    // No StartDocument is needed for these checks. Nothing is open yet, so both calls are refused.
    EXPECT_THROW(w.EndElement(), FlexXMLError);
    EXPECT_THROW(w.Characters("x"), FlexXMLError);
    w.StartElement("r");
    EXPECT_THROW(w.EndDocument(), FlexXMLError);
    w.EndElement();
    // The root has closed, so another element at depth zero counts as a second root.
    EXPECT_THROW(w.StartElement("second"), FlexXMLError);
    // Every element is closed, so the end check passes even after the refused start.
    EXPECT_NO_THROW(w.EndDocument());
}

// xmllint reads every awkward value back as it was given.
TEST(FlexXMLWriter, ValuesSurviveAnotherReader)
{
    if (!HaveProgram("xmllint"))
        GTEST_SKIP() << "xmllint not installed";
    const std::vector<std::string> values = {
        "a<b>&c", "\"double\" 'single'", "tab\tline\nreturn\r.", "&amp; &#10; ]]>", "\xC3\xA9\xF0\x9F\x98\x80",
    };
    vex::test::ScratchDir dir;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string text = Write([&](FlexXMLWriter& w) {
            w.StartElement("r", {{"v", values[i]}});
            w.DataElement("t", values[i]);
            w.EndElement();
        });
        const std::string file = dir.file("v" + std::to_string(i) + ".xml");
        // Binary mode writes the LF line ends unchanged.
        std::ofstream(file, std::ios::binary) << text;
        std::string attribute, element;
        ASSERT_EQ(RunCapture({"xmllint", "--xpath", "string(/r/@v)", file}, &attribute), 0) << text;
        ASSERT_EQ(RunCapture({"xmllint", "--xpath", "string(/r/t)", file}, &element), 0) << text;
        // xmllint ends what it prints with a line feed.
        for (std::string* got : {&attribute, &element})
            if (!got->empty() && got->back() == '\n')
                got->pop_back();
        // Attribute values round trip exactly because tab, LF and CR go out as character
        // references.
        EXPECT_EQ(attribute, values[i]) << text;
        // Element text: a reader turns CR LF and lone CR into LF.
        std::string expected = values[i];
        for (char& c : expected)
            if (c == '\r')
                c = '\n';
        EXPECT_EQ(element, expected) << text;
    }
}

}  // namespace
