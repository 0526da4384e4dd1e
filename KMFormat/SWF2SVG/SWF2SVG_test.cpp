/*
 * Checks the SVG document head and end, and the group written for each shape with its own id and
 * transform. It checks that numbers keep a point as the decimal separator under any global locale.
 * It also checks the style key/value and substring helpers.
 */
#include "KMFormat/SWF2SVG/SWF2SVG.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <locale>

#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using namespace svgtest;

namespace {

TEST(SvgDocument, HeadLines)
{
    CSWF2SVG conv;
    // The stage size is written as whole pixels in the head: width="501px".
    conv.m_stageWidth = 501;
    conv.m_stageHeight = 20;
    conv.InitSVGFileHead();
    conv.InitSVGFileEnd();
    EXPECT_EQ(conv.Document(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<svg version=\"1.1\" id=\"Layer_1\"\n"
              "xmlns=\"http://www.w3.org/2000/svg\"\n"
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
              "xmlns:author=\"urn:vexorin:svg:author\"\n"
              "width=\"501px\" height=\"20px\"\n"
              "xml:space=\"preserve\">\n"
              "</svg>\n");
}

// A group per shape with its own id and transform; a whole document that
// another reader accepts.
TEST(SvgDocument, ShapeGroups)
{
    // A square of 200 twips, written as edges of 10 pixels.
    auto shape = MakeShape({Move(0, 0, 0, 1, 0), Line(200, 0), Line(0, 200), Line(-200, 0), Line(0, -200)});
    CSWF2SVG conv;
    conv.InitSVGFileHead();
    MATRIX m;
    m.translateX = 400;
    // 0x18000 in 16.16 fixed point is 1.5, the first matrix entry; a translateX of 400 twips
    // becomes 20 pixels.
    m.scaleX = 0x18000;
    conv.svg_draw_shape(shape.get(), m, nullptr);
    // The counter is read between the two drawings; the groups are expected to have ids first − 1
    // and first + 1.
    const int first = CSWF2SVG::GroupCounter();
    conv.svg_draw_shape(shape.get(), MATRIX(), nullptr);
    conv.InitSVGFileEnd();
    const std::string doc = conv.Document();
    const std::string group = "<g id=\"" + std::to_string(first - 1) +
                              "\" transform=\"matrix(1.5, 0, 0, 1, 20, 0)\">\n"
                              "<path style=\"fill:#FF0000;fill-opacity:1\" d=\"M0,0L10 0L10 10L0 10L0 0\" />\n"
                              "</g>\n";
    EXPECT_NE(doc.find(group), std::string::npos) << doc;
    EXPECT_NE(doc.find("<g id=\"" + std::to_string(first + 1) + "\" transform=\"matrix(1, 0, 0, 1, 0, 0)\">"),
              std::string::npos)
        << doc;

    using vex::swfsdk::test::HaveProgram;
    using vex::swfsdk::test::RunCapture;
    if (!HaveProgram("xmllint"))
        GTEST_SKIP() << "xmllint not installed";
    vex::test::ScratchDir dir;
    std::ofstream(dir.file("a.svg"), std::ios::binary) << doc;
    EXPECT_EQ(RunCapture({"xmllint", "--noout", dir.file("a.svg")}, nullptr), 0) << doc;
}

// Numbers do not follow the user's locale.
TEST(SvgDocument, ClassicNumbersWhateverTheLocale)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // Installs a global locale with a comma as decimal point and dots as grouping, which the
    // number writer must not follow.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // The move of 10 gives 0.5. The edge ends at 10 + 15 = 25 twips, which is 1.25, and at 10 +
    // 2469130 twips, which is 123457 pixels, written absolute and without grouping.
    auto shape = MakeShape({Move(10, 10, 0, 1, 0), Line(15, 2469130)});
    CSWF2SVG conv;
    conv.svg_draw_shape(shape.get(), MATRIX(), nullptr);
    // The old locale comes back before the check.
    std::locale::global(old);
    EXPECT_NE(conv.Document().find("M0.5,0.5L1.25 123457"), std::string::npos) << conv.Document();
}

}  // namespace

namespace {

TEST(SvgHelpers, KeyValuePairs)
{
    const std::string text = "fill:#FF0000;opacity:0.5;tail";
    int pos = 0;
    std::string key, value;
    // Each call reads one key:value pair and moves pos on, so the next call reads the next pair.
    ASSERT_TRUE(CSWF2SVG::GetKeyValuePair(text, pos, key, value));
    EXPECT_EQ(key + "=" + value, "fill=#FF0000");
    ASSERT_TRUE(CSWF2SVG::GetKeyValuePair(text, pos, key, value));
    EXPECT_EQ(key + "=" + value, "opacity=0.5");
    // "tail" has no colon, so it is not a pair.
    EXPECT_FALSE(CSWF2SVG::GetKeyValuePair(text, pos, key, value));
    int far = 99;
    // A start position past the end of the text finds nothing.
    EXPECT_FALSE(CSWF2SVG::FindSubStr(text, ";", far, key));
}

}  // namespace
