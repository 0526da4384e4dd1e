/*
 * Checks the point text format on fixed values, the segment walk on hand-built start and end
 * shapes, and the MorphShape of an imported movie against the authoring tool's own document.
 * Segments reduces the written XML to one line per MorphSegment or MorphCurves element with sorted
 * attributes, so each case compares a plain string.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLMorphShape.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "Platform/testsupport/Regex_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"

using namespace svgtest;
using xfltest::Doc;
using xfltest::SortedAttributes;
using xfltest::XmlLintProblem;

namespace {

TEST(XFLMorphShape, PointTexts)
{
    struct Case {
        int32_t x, y;
        const char* text;
    };
    // Negative inputs go through a uint32 cast, so -200 is formatted as FFFFFF38 and shown as
    // FFFFFF.38.
    const std::vector<Case> cases = {
        {4660, 100, "#12.34, #64"}, {0, 0, "#0, #0"},         {300, -200, "#1.2C, #FFFFFF.38"},
        {255, 256, "#FF, #1.00"},   {4096, -1, "#10.00, #FFFFFF.FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XFLMorphShape::GetPointMorphString(static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y)), c.text);
}

std::unique_ptr<kroMorphShape> Morph(const std::vector<Step>& start, const std::vector<Step>& end)
{
    auto morph = std::make_unique<kroMorphShape>();
    morph->m_startShape = MakeShape(start, 0, 0);
    morph->m_endShape = MakeShape(end, 0, 0);
    return morph;
}

// Each MorphSegment's attributes, then its MorphCurves', one per line.
std::string Segments(const kroMorphShape& morph)
{
    Doc d;
    XFLMorphShape(&morph).BuildMorphShape(d.root, d.doc);
    const std::string text = d.Text();
    // Every output must be well-formed, and the hints list must be present even when no segment is
    // filled.
    EXPECT_EQ(XmlLintProblem(text), "");
    EXPECT_NE(text.find("<morphHintsList/>"), std::string::npos) << text;
    // Matches start and self-closing tags of the two element kinds; closing tags begin with a
    // slash and do not match.
    static const std::regex element("<(MorphSegment|MorphCurves)([^>]*?)/?>");
    std::string out;
    for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it)
        out += (*it)[1].str().substr(5, 3) + ": " + SortedAttributes((*it)[2].str()) + "\n";
    return out;
}

TEST(XFLMorphShape, Segments)
{
    struct Case {
        const char* what;
        std::vector<Step> start, end;
        std::string segments;
    };
    // In the example, A starts at (100,100), shown as #64, and its 200-wide line puts the control
    // at (200,100) and the anchor at (300,100), where 300 is 0x12C and reads #1.2C; B's curve
    // gives control (100,50) and anchor (200,0). The odd-length case gets control 2 from 5/2. In
    // the two-contour case the third edge has no partner, so B's control and anchor both sit at
    // B's pen (1,7). In the saturating case 2147483647 plus 2147483647 clamps to 7FFFFFFF.
    const std::vector<Case> cases = {
        {"example", {Move(100, 100, 2, -1, 1), Line(200, 0)}, {Move(0, 0), Curve(100, 50, 100, -50)},
         "Seg: fillIndex1=\"2\" fillIndex2=\"0\" startPointA=\"#64, #64\" startPointB=\"#0, #0\" strokeIndex1=\"1\" "
         "strokeIndex2=\"0\"\n"
         "Cur: anchorPointA=\"#1.2C, #64\" anchorPointB=\"#C8, #0\" controlPointA=\"#C8, #64\" controlPointB=\"#64, #32\" "
         "isLine=\"\"\n"},
        {"curve paired with a line, odd length", {Move(0, 0, 1), Curve(10, 0, 0, 10)}, {Move(0, 0, 1), Line(5, 0)},
         "Seg: fillIndex1=\"1\" fillIndex2=\"1\" startPointA=\"#0, #0\" startPointB=\"#0, #0\" strokeIndex1=\"0\" "
         "strokeIndex2=\"0\"\n"
         "Cur: anchorPointA=\"#A, #A\" anchorPointB=\"#5, #0\" controlPointA=\"#A, #0\" controlPointB=\"#2, #0\"\n"},
        {"two contours, surplus start edge", {Move(0, 0, 1), Line(4, 0), Move(8, 8, -1, -1, 2), Line(0, 4), Line(-3, 0)},
         {Move(0, 0, 1), Line(6, 0), Move(1, 1), Line(0, 6)},
         "Seg: fillIndex1=\"1\" fillIndex2=\"1\" startPointA=\"#0, #0\" startPointB=\"#0, #0\" strokeIndex1=\"0\" "
         "strokeIndex2=\"0\"\n"
         "Cur: anchorPointA=\"#4, #0\" anchorPointB=\"#6, #0\" controlPointA=\"#2, #0\" controlPointB=\"#3, #0\" isLine=\"\"\n"
         "Seg: fillIndex1=\"1\" fillIndex2=\"1\" startPointA=\"#8, #8\" startPointB=\"#1, #1\" strokeIndex1=\"2\" "
         "strokeIndex2=\"0\"\n"
         "Cur: anchorPointA=\"#8, #C\" anchorPointB=\"#1, #7\" controlPointA=\"#8, #A\" controlPointB=\"#1, #4\" isLine=\"\"\n"
         "Cur: anchorPointA=\"#5, #C\" anchorPointB=\"#1, #7\" controlPointA=\"#7, #C\" controlPointB=\"#1, #7\" "
         "isLine=\"\"\n"},
        {"negative points", {Move(-220, -620, 1), Line(1180, 0)}, {Move(-220, -620, 1), Line(1180, 0)},
         "Seg: fillIndex1=\"1\" fillIndex2=\"1\" startPointA=\"#FFFFFF.24, #FFFFFD.94\" startPointB=\"#FFFFFF.24, "
         "#FFFFFD.94\" strokeIndex1=\"0\" strokeIndex2=\"0\"\n"
         "Cur: anchorPointA=\"#3.C0, #FFFFFD.94\" anchorPointB=\"#3.C0, #FFFFFD.94\" controlPointA=\"#1.72, #FFFFFD.94\" "
         "controlPointB=\"#1.72, #FFFFFD.94\" isLine=\"\"\n"},
        {"empty end shape", {Move(0, 0, 1), Line(4, 0)}, {}, "Seg: \n"},
        {"empty start shape", {}, {Move(0, 0, 1), Line(4, 0)}, "Seg: \n"},
        {"far points saturate", {Move(2147483647, 0, 1), Line(2147483647, 0)}, {Move(0, 0, 1), Line(1, 0)},
         "Seg: fillIndex1=\"1\" fillIndex2=\"1\" startPointA=\"#7FFFFF.FF, #0\" startPointB=\"#0, #0\" strokeIndex1=\"0\" "
         "strokeIndex2=\"0\"\n"
         "Cur: anchorPointA=\"#7FFFFF.FF, #0\" anchorPointB=\"#1, #0\" controlPointA=\"#7FFFFF.FF, #0\" "
         "controlPointB=\"#0, #0\" isLine=\"\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Segments(*Morph(c.start, c.end)), c.segments) << c.what;
    // A null morph takes the early return, so only the fixed elements and one empty MorphSegment
    // are written.
    Doc d;
    XFLMorphShape(nullptr).BuildMorphShape(d.root, d.doc);
    EXPECT_NE(d.Text().find("<MorphSegment/>"), std::string::npos);
}

// The tool's own MorphCurves points, read as numbers, are ours.
TEST(XFLMorphShape, AgainstTheToolsDocument)
{
    // Skipped when the fixture corpus is not available.
    VEX_REQUIRE_FIXTURES();
    const std::string folder = vex::test::Fixture("corpus/visual/cache_as_bitmap/morph/");
    Doc d;
    int morphs = 0;
    // The importer flag is cleared before import, and the test then requires exactly one
    // kroMorphShape among the library's objects.
    kroSWFImporter::m_convertMorphShapeToShapes = false;
    ASSERT_TRUE(kro_test::WithImportedMovie(folder + "test.swf", [&](CSWFParse&, kroLibrary& lib) {
        for (const auto& obj : lib.m_objList)
            if (auto* morph = dynamic_cast<kroMorphShape*>(obj.get())) {
                // Every morph found is built into the same document; the count check below keeps
                // the comparison to one.
                XFLMorphShape(morph).BuildMorphShape(d.root, d.doc);
                ++morphs;
            }
    }));
    ASSERT_EQ(morphs, 1);
    vex::test::ScratchDir dir;
    // Written in binary so the serialized text reaches the script unchanged.
    std::ofstream(dir.file("ours.xml"), std::ios::binary) << d.Text();
    const std::string script = vex::test::SourceDir() + "FLAConvert/XFLLib/xfl_edges.py";
    std::string tool, ours;
    // The script's morphs mode reads the MorphCurves points from the tool's document and from
    // ours; both runs must exit with status 0 and print identical text.
    ASSERT_EQ(vex::swfsdk::test::RunCapture({"/usr/bin/python3", script, "morphs", folder + "test.fla"}, &tool), 0);
    ASSERT_EQ(vex::swfsdk::test::RunCapture({"/usr/bin/python3", script, "morphs", dir.file("ours.xml")}, &ours), 0);
    // Rules out an empty tool report, which would make the equality below pass trivially.
    EXPECT_FALSE(tool.empty());
    EXPECT_EQ(ours, tool);
}

}  // namespace
