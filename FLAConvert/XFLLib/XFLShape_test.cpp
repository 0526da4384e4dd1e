/*
 * Unit tests for shape output. They cover edge texts traced through BuildAtomShape for small step
 * lists, fill and stroke elements from XFLFillStyle and XFLLineStyle, and the order of the lists
 * inside a DOMShape. A whole library item with several style sets is also checked, along with its
 * include entry and its written file. Steps and style lists come from shared test helpers.
 * XFLLibrary::folders().CREATEFOLDER is changed per case and set back to true afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLShape.h"
#include "FLAConvert/XFLLib/XFLStyles.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "Platform/testsupport/Regex_test.h"
#include "VAVIza/CSWFLib/kroImage.h"

using namespace svgtest;
using xfltest::Attributes;
using xfltest::Doc;
using xfltest::SortedAttributes;
using xfltest::XmlLintProblem;

namespace {

// The "edges" texts of the Edge elements with their style attributes, one
// per line: "fillStyle1=1 strokeStyle=2: !0 0|..."
std::string Edges(const std::string& text)
{
    // The lazy group before edges and the group after it keep style attributes from either side,
    // whatever order the serializer writes them in.
    static const std::regex edge("<Edge([^>]*?)edges=\"([^\"]*)\"([^>]*)/>");
    std::string out;
    for (std::sregex_iterator it(text.begin(), text.end(), edge), end; it != end; ++it) {
        // Quotes are removed and surrounding spaces trimmed, leaving e.g. "fillStyle0=1". An Edge
        // with no styles gives an empty prefix, hence lines starting ": ".
        std::string styles = std::regex_replace((*it)[1].str() + (*it)[3].str(), std::regex("\""), "");
        const size_t first = styles.find_first_not_of(' '), last = styles.find_last_not_of(' ');
        styles = first == std::string::npos ? "" : styles.substr(first, last + 1 - first);
        out += styles + ": " + (*it)[2].str() + "\n";
    }
    return out;
}

std::string AtomShape(const std::vector<Step>& steps)
{
    // No fill or line lists, so only the Edge texts matter. The iterator must reach the end
    // because these steps hold no new-styles record.
    auto shape = MakeShape(steps, 0, 0);
    Doc d;
    auto it = shape->m_records.cbegin();
    XFLShape::BuildAtomShape(d.root, d.doc, it, shape->m_records.cend(), shape->m_fillStyles, shape->m_lineStyles);
    EXPECT_TRUE(it == shape->m_records.cend());
    return Edges(d.Text());
}

TEST(XFLShape, EdgeTexts)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* edges;
    };
    // In "square", the Move sets pen (100, 200) and fill1; each line appends "|end!end", and the
    // final "!100 200" is cut on writing. In "starts with an edge", a style-less Edge from (0, 0)
    // is written before the Move's style change. In "left-out edges", the zero line and the closed
    // curve are dropped, leaving the first Edge empty. For modulo: 65537 gives 1, 65536 gives 0
    // (left out) and 70000 gives 4464. The far pen doubles each extreme: 4294967294 and
    // -4294967296.
    const std::vector<Case> cases = {
        {"square", {Move(100, 200, -1, 1), Line(50, 0), Line(0, 50), Line(-50, -50)},
         "fillStyle1=1: !100 200|150 200!150 200|150 250!150 250|100 200\n"},
        {"curve", {Move(0, 0, 1), Curve(10, 0, 0, 10)}, "fillStyle0=1: !0 0[10 0 10 10\n"},
        {"move in one style set", {Move(100, 200, -1, -1, 1), Line(50, 50), Move(300, 300), Line(10, 0)},
         "strokeStyle=1: !100 200|150 250!300 300|310 300\n"},
        {"negative", {Move(-100, -20, 2), Line(100, 0)}, "fillStyle0=2: !-100 -20|0 -20\n"},
        {"empty range", {}, ": \n"},
        {"left-out edges", {Move(5, 5, 1), Line(0, 0), Curve(10, 10, -10, -10), Styles(2, -1, -1), Line(1, 0)},
         "fillStyle0=1: \nfillStyle0=2: !5 5|6 5\n"},
        {"style change ends two sets", {Move(0, 0, 1), Line(10, 0), Styles(0, 3, 2), Line(0, 10)},
         "fillStyle0=1: !0 0|10 0\nfillStyle1=3 strokeStyle=2: !10 0|10 10\n"},
        {"starts with an edge", {Line(30, 40), Move(0, 0, 1), Line(5, 0)},
         ": !0 0|30 40\nfillStyle0=1: !0 0|5 0\n"},
        {"indexes modulo 65536", {Move(0, 0, 65537, 65536, 70000), Line(1, 1)},
         "fillStyle0=1 strokeStyle=4464: !0 0|1 1\n"},
        {"far pen", {Move(2147483647, -2147483647 - 1, 1), Line(2147483647, -2147483647 - 1)},
         "fillStyle0=1: !2147483647 -2147483648|4294967294 -4294967296\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtomShape(c.steps), c.edges) << c.what;
    // Cuts only at the last "!"; a text without one comes back unchanged.
    EXPECT_EQ(XFLShape::RemoveLastPoint("!1 2|3 4!3 4"), "!1 2|3 4");
    EXPECT_EQ(XFLShape::RemoveLastPoint("|3 4"), "|3 4");
}

std::unique_ptr<kroFillStyle> Gradient(FILLSTYLETYPE type, uint8_t spread, uint8_t interpolation)
{
    // Two entries: opaque red at ratio 0 and fully transparent blue at ratio 128. The Fills test
    // expects the second as 128/255 = 0.50196081.
    auto f = std::make_unique<kroFillStyle>(type);
    f->m_gradient = std::make_unique<kroGradient>();
    f->m_gradient->m_spreadMode = spread;
    f->m_gradient->m_interpolationMode = interpolation;
    f->m_gradient->AddGradRecord(new kroGradientRecord(0, kroColor(255, 0, 0)));
    f->m_gradient->AddGradRecord(new kroGradientRecord(128, kroColor(0, 0, 255, 0)));
    return f;
}

TEST(XFLShape, Fills)
{
    kroImage image;
    image.m_id = 12;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<kroFillStyle>()> make;
        bool folders;
        const char* element;
        const char* attributes;
    };
    // For linear gradients, pad spread and normal interpolation write no attribute, while spreads
    // 1 and 2 give reflect and repeat. The bitmap path carries the "Image/" folder only when
    // folders are on.
    const std::vector<Case> cases = {
        {"solid", [] { return Solid(1, 2, 3, 0); }, true, "SolidColor", "color=\"#010203\" alpha=\"0.00000000\""},
        {"linear pad", [] { return Gradient(fillLinearGradient, 0, 0); }, true, "LinearGradient", ""},
        {"linear reflect", [] { return Gradient(fillLinearGradient, 1, 1); }, true, "LinearGradient",
         "spreadMethod=\"reflect\" interpolationMethod=\"linearRGB\""},
        {"linear repeat", [] { return Gradient(fillLinearGradient, 2, 0); }, true, "LinearGradient",
         "spreadMethod=\"repeat\""},
        {"radial reflect", [] { return Gradient(fillRadialGradient, 1, 1); }, true, "RadialGradient", ""},
        {"bitmap", [&] { auto f = std::make_unique<kroFillStyle>(fillClippedBitmap); f->m_image = &image; return f; },
         true, "BitmapFill", "bitmapPath=\"Image/image 12\" bitmapIsClipped=\"true\""},
        {"bitmap without folders", [&] { auto f = std::make_unique<kroFillStyle>(fillRepeatBitmapHard); f->m_image = &image; return f; },
         false, "BitmapFill", "bitmapPath=\"image 12\" bitmapIsClipped=\"false\""},
        {"none", [] { return std::make_unique<kroFillStyle>(fillNone); }, true, "FillStyle", "index=\"1\""},
    };
    for (const Case& c : cases) {
        // Set per case and restored to true after the loop, so later tests see folders on.
        XFLLibrary::folders().CREATEFOLDER = c.folders;
        auto fill = c.make();
        Doc d;
        XFLFillStyle(fill.get()).BuildAppend(d.root, d.doc, 1);
        EXPECT_EQ(Attributes(d.root, c.element), SortedAttributes(c.attributes)) << c.what << "\n" << d.Text();
        EXPECT_EQ(XmlLintProblem(d.Text()), "") << c.what;
    }
    XFLLibrary::folders().CREATEFOLDER = true;
    // Gradient entries: colour, alpha when translucent, ratio.
    auto fill = Gradient(fillLinearGradient, 0, 0);
    Doc d;
    XFLFillStyle(fill.get()).BuildAppend(d.root, d.doc);
    const std::string text = d.Text();
    // The opaque entry carries no alpha attribute; the transparent one does.
    EXPECT_NE(text.find("<GradientEntry color=\"#FF0000\" ratio=\"0.00000000\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<GradientEntry alpha=\"0.00000000\" color=\"#0000FF\" ratio=\"0.50196081\"/>"), std::string::npos)
        << text;
    EXPECT_LT(text.find("<matrix>"), text.find("<GradientEntry"));
}

TEST(XFLShape, Strokes)
{
    struct Case {
        uint32_t width;
        uint8_t cap, join;
        uint16_t miter;
        const char* attributes;
    };
    // Width is in twentieths, so 25 gives weight 1.25. Widths 0 and 1 are also marked hairline; 2
    // is not. Miter limits read as value/256: 768 is 3.000 and 0x180 is 1.500. Cap code 7 writes
    // no caps attribute.
    const std::vector<Case> cases = {
        {0, 0, 0, 768, "scaleMode=\"normal\" solidStyle=\"hairline\" weight=\"0.00\""},
        {1, 0, 0, 768, "scaleMode=\"normal\" solidStyle=\"hairline\" weight=\"0.05\""},
        {2, 0, 0, 768, "scaleMode=\"normal\" weight=\"0.10\""},
        {25, 1, 1, 768, "scaleMode=\"normal\" weight=\"1.25\" caps=\"none\" joints=\"bevel\""},
        {20, 2, 2, 768, "scaleMode=\"normal\" weight=\"1.00\" caps=\"square\" joints=\"miter\" miterLimit=\"3.000\""},
        {20, 7, 2, 0x180, "scaleMode=\"normal\" weight=\"1.00\" joints=\"miter\" miterLimit=\"1.500\""},
    };
    for (const Case& c : cases) {
        // The half-transparent green reads back as alpha 128/255 = 0.50196081 in every case.
        auto line = Stroke(c.width, kroColor(0, 128, 0, 128), c.cap, c.join);
        line->m_miterLimit = c.miter;
        Doc d;
        XFLLineStyle(line.get()).BuildAppend(d.root, d.doc, 2);
        EXPECT_EQ(Attributes(d.root, "SolidStroke"), SortedAttributes(c.attributes)) << c.width;
        EXPECT_EQ(Attributes(d.root, "StrokeStyle"), "index=\"2\"");
        EXPECT_EQ(Attributes(d.root, "SolidColor"), SortedAttributes("color=\"#008000\" alpha=\"0.50196081\""));
    }
    // A stroke with a fill of its own writes that fill.
    auto line = Stroke(20, kroColor(0, 0, 0));
    line->m_fillStyle = Gradient(fillRadialGradient, 0, 0);
    Doc d;
    XFLLineStyle(line.get()).BuildAppend(d.root, d.doc, 1);
    // The stroke's own gradient is written in place of its solid colour.
    EXPECT_NE(d.Text().find("<fill>\n\t\t\t\t\t<RadialGradient>"), std::string::npos) << d.Text();
    EXPECT_EQ(d.Text().find("SolidColor"), std::string::npos);
}

TEST(XFLShape, DOMShapeLists)
{
    // Two fills and three line styles. The test expects one "<strokes>" per line style, fill
    // indexes counting from 1, and all strokes before the edges.
    auto shape = MakeShape({Move(0, 0, 1), Line(10, 0)}, 2, 3);
    Doc d;
    auto it = shape->m_records.cbegin();
    XFLShape::BuildAtomShape(d.root, d.doc, it, shape->m_records.cend(), shape->m_fillStyles, shape->m_lineStyles);
    const std::string text = d.Text();
    EXPECT_EQ(std::regex_search(text, std::regex("<DOMShape>\\s*<fills>")), true) << text;
    const std::regex strokes("<strokes>");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), strokes), std::sregex_iterator()), 3);
    EXPECT_NE(text.find("<FillStyle index=\"2\">"), std::string::npos);
    EXPECT_LT(text.rfind("</strokes>"), text.find("<edges>"));
    // No styles: an empty fill list, no strokes.
    auto bare = MakeShape({}, 0, 0);
    Doc e;
    auto at = bare->m_records.cbegin();
    XFLShape::BuildAtomShape(e.root, e.doc, at, bare->m_records.cend(), bare->m_fillStyles, bare->m_lineStyles);
    EXPECT_NE(e.Text().find("<fills/>"), std::string::npos) << e.Text();
    EXPECT_EQ(e.Text().find("strokes"), std::string::npos);
}

// A style change that brings new styles (one solid fill and one line).
std::unique_ptr<kroShapeRecord> NewStyles(int fill0, uint8_t red)
{
    // Flags new styles and selects fillStyle0 from its own one-fill list. After it, the shape's
    // earlier style lists no longer apply.
    auto r = std::make_unique<kroShapeRecordChange>();
    r->m_newStyles = 1;
    r->m_hasFillStyle0 = 1;
    r->m_fillStyle0 = static_cast<uint32_t>(fill0);
    r->m_fillStyles.push_back(Solid(red, 0, 0));
    r->m_lineStyles.push_back(Stroke(40, kroColor(0, 0, 0)));
    return r;
}

TEST(XFLShape, LibraryItem)
{
    // One fill and no lines for the first set, then two new-styles records: the first is followed
    // by a line, the last by nothing. That gives three layers.
    auto shape = MakeShape({Move(0, 0, 1), Line(10, 0)}, 1, 0);
    shape->m_id = 7;
    shape->m_records.push_back(NewStyles(1, 0x20));
    shape->m_records.push_back(Record(Line(0, 10)));
    shape->m_records.push_back(NewStyles(1, 0x30));
    for (bool folders : {true, false}) {
        XFLLibrary::folders().CREATEFOLDER = folders;
        // Reset so both passes expect the same layer colours.
        XFLLayerColor::Reset();
        XFLShape item;
        item.BuildLibraryObject(shape.get());
        const std::string text = item.GetContent();
        EXPECT_EQ(XmlLintProblem(text), "");
        EXPECT_EQ(item.m_itemName, "shape 7");
        EXPECT_EQ(text.rfind("<DOMSymbolItem ", 0), 0u) << text;
        const std::string name = folders ? "Shape/shape 7" : "shape 7";
        EXPECT_NE(text.find(" name=\"" + name + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("sourceLibraryItemHRef=\"shape 7\""), std::string::npos);
        EXPECT_NE(text.find("symbolType=\"graphic\""), std::string::npos);
        EXPECT_NE(text.find("<DOMTimeline name=\"shape 7\">"), std::string::npos);
        EXPECT_NE(text.find(std::string("xmlns=\"") + kXFLNamespace + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos);
        // Last built first; only the first built is selected.
        const std::regex layer("<DOMLayer ([^>]*)>");
        std::vector<std::string> layers;
        for (std::sregex_iterator it(text.begin(), text.end(), layer), end; it != end; ++it)
            layers.push_back(SortedAttributes((*it)[1].str()));
        const std::vector<std::string> expected = {
            SortedAttributes("name=\"Layer 3\" color=\"#FF4F4F\" current=\"true\" isSelected=\"false\""),
            SortedAttributes("name=\"Layer 2\" color=\"#4FFF4F\" current=\"true\" isSelected=\"false\""),
            SortedAttributes("name=\"Layer 1\" color=\"#9933CC\" current=\"true\" isSelected=\"true\""),
        };
        EXPECT_EQ(layers, expected);
        // Each atom shape gets its own writer, so Layer 2's pen starts at (0, 0): "!0 0|0 10".
        // Layer 3 has only the opening selection and an empty text.
        EXPECT_EQ(Edges(text), "fillStyle0=1: \nfillStyle0=1: !0 0|0 10\nfillStyle0=1: !0 0|10 0\n");
        EXPECT_NE(text.find("<DOMFrame index=\"0\" keyMode=\"8192\" motionTweenScale=\"false\">"), std::string::npos);
        // The solid fill from the last new-styles record, red 0x30.
        EXPECT_NE(text.find("<SolidColor color=\"#300000\"/>"), std::string::npos);

        // Entries go into the one "symbols" element.
        Doc d;
        // Called twice; both Include entries must land under a single symbols element.
        item.AddDescription(d.root, d.doc);
        item.AddDescription(d.root, d.doc);
        const std::string entries = d.Text();
        EXPECT_EQ(entries.find("<symbols>"), entries.rfind("<symbols>")) << entries;
        EXPECT_EQ(Attributes(d.root, "Include"),
                  SortedAttributes("href=\"" + name + ".xml\" itemIcon=\"1\" loadImmediate=\"false\""));

        vex::test::ScratchDir dir;
        XFLLibrary::folders().LIBRARY_FOLDER = dir.path() + "LIBRARY/";
        CreateDirectory(dir.path() + "LIBRARY/");
        EXPECT_TRUE(item.WriteToFile(dir.path()));
        // The file goes under the library folder at the folder-qualified name and must match
        // GetContent byte for byte.
        const auto bytes = vex::test::ReadFile(dir.path() + "LIBRARY/" + name + ".xml");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
        // Clears library state so the second pass starts fresh.
        XFLLibrary(nullptr).Reset();
    }
    XFLLibrary::folders().CREATEFOLDER = true;
    // Without records: no layers.
    kroShape empty;
    XFLShape item;
    // With no records, the layer loop never runs.
    item.BuildLibraryObject(&empty);
    EXPECT_NE(item.GetContent().find("<layers/>"), std::string::npos) << item.GetContent();
}

}  // namespace
