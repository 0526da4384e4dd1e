/*
 * Tests the DOMDocument output. It checks the stage attributes for the defaults and for set
 * values, the palette rows computed for chosen indices, and the counts and sample entries of both
 * swatch blocks. Each document is built with no timeline and no library, which must still produce
 * "Scene 1" and well-formed XML.
 */
#include "FLAConvert/XFLLib/XFLDOMDocument.h"

#include <gtest/gtest.h>

#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "FLAConvert/XFLLib/XFLValues.h"

namespace {

// Counts occurrences, overlapping ones included, by resuming the search one past each hit.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(XFLDOMDocument, StageProperties)
{
    struct Case {
        bool set;
        unsigned long w, h;
        float rate;
        unsigned long bg;
        const char* expected;
    };
    // The expected fragments list attributes in alphabetical order, as the serialized text puts
    // them. The unset case checks the defaults: 550 by 400, 12 frames per second and white.
    const Case cases[] = {
        {false, 0, 0, 0, 0, "backgroundColor=\"#FFFFFF\" currentTimeline=\"1\" frameRate=\"12.00\" height=\"400\" "
                            "width=\"550\" xflVersion=\"2.0\""},
        {true, 640, 480, 30, 0, "backgroundColor=\"#000000\" currentTimeline=\"1\" frameRate=\"30.00\" height=\"480\" "
                                "width=\"640\""},
        {true, 1, 1, 23.976f, 0x123456, "frameRate=\"23.98\""},
        {true, 1, 1, 0.5f, 0x123456, "backgroundColor=\"#123456\" currentTimeline=\"1\" frameRate=\"0.50\""},
    };
    for (const Case& c : cases) {
        XFLDOMDocument dom;
        if (c.set)
            dom.SetMovieProperties(c.w, c.h, c.rate, c.bg);
        const std::string text = dom.BuildDocument(nullptr, nullptr);
        // The text must start with the root element, with no XML declaration before it.
        EXPECT_EQ(text.rfind("<DOMDocument ", 0), 0u) << text.substr(0, 80);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text.substr(0, 300);
        EXPECT_NE(text.find("<DOMTimeline name=\"Scene 1\">"), std::string::npos);
        // An empty text means the XML checker found no problem.
        EXPECT_EQ(xfltest::XmlLintProblem(text), "");
    }
}

TEST(XFLDOMDocument, Swatches)
{
    using Row = XFLDOMDocument::SwatchRow;
    // Index 0 (column 0) and index 3 (black in the cube) are empty. Index 127 is row 6, column 1,
    // the red of the fixed table; index 22 is a grey with only brightness.
    const std::pair<int, Row> rows[] = {
        {0, {"", "", "", ""}},           {3, {"", "", "", ""}},
        {4, {"#003300", "80", "239", "24"}}, {9, {"#330000", "", "239", "24"}},
        {22, {"#333333", "", "", "48"}},  {32, {"#336633", "80", "80", "72"}},
        {127, {"#FF0000", "", "239", "120"}}, {251, {"#FFFFFF", "", "", "240"}},
    };
    for (const auto& [k, row] : rows)
        EXPECT_EQ(XFLDOMDocument::SwatchRowAt(k), row) << k;
    const std::string text = XFLDOMDocument().BuildDocument(nullptr, nullptr);
    EXPECT_EQ(Count(text, "<SolidSwatchItem"), 252u);
    // The first four indices write bare items, and index 4 is the first with attributes,
    // brightness before color.
    EXPECT_EQ(text.find("<SolidSwatchItem/>\n\t\t\t\t<SolidSwatchItem/>\n\t\t\t\t<SolidSwatchItem/>\n\t\t\t\t"
                        "<SolidSwatchItem/>\n\t\t\t\t<SolidSwatchItem brightness=\"24\" color=\"#003300\""),
              text.find("<SolidSwatchItem"));
    // The extended block: seven gradients with 2, 2, 2, 2, 2, 6 and 7 entries.
    const std::string extended = text.substr(text.find("<extendedSwatchLists>"));
    EXPECT_EQ(Count(extended, "<LinearGradientSwatchItem>") + Count(extended, "<RadialGradientSwatchItem>"), 7u);
    EXPECT_EQ(Count(extended, "<GradientEntry"), 23u);
    EXPECT_NE(extended.find("<GradientEntry color=\"#FFFFFF\" ratio=\"0.47843137254902\"/>"), std::string::npos);
    EXPECT_NE(extended.find("<GradientEntry ratio=\"1\"/>"), std::string::npos);
}

}  // namespace
