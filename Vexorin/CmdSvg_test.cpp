// vexorin svg over movies made with the project's writer: the documents are
// read by xmllint, drawn by rsvg-convert, and their pixels looked at with Pillow.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "SWFBase/SWFSDK/SWFTypes.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/WriterMovies_test.h"

namespace {

using vex::swfsdk::test::HaveProgram;
using vex::swfsdk::test::RunCapture;

// SWF distances are in twips, 20 to a pixel: 4000 / 20 = 200.
const long kStage = 4000;  // 200 pixels

// Channels 0 to 255 as Pillow prints them, alpha last.
struct Rgba {
    int r, g, b, a;
};

// Writes a movie of 200 x 200 pixels: `add` puts the tags of its first frame.
std::string WriteMovie(const vex::test::ScratchDir& dir, const std::string& name,
                       const std::function<void(FObjCollection&)>& add)
{
    // Character ids start again, so the first character a movie defines gets id 1, which the
    // tests' Place(1, ...) calls rely on.
    FObjCollection::ResetCharacterID();
    FObjCollection movie;
    add(movie);
    // Ends the one frame after the tags that add put in.
    movie.AddFObj(new FCTShowFrame());
    const std::string path = dir.file(name + ".swf");
    SRECT frame{0, kStage, 0, kStage};
    // Only an expectation: on failure the path is still returned and Render fails on it.
    EXPECT_TRUE(movie.CreateMovie(path.c_str(), frame, 12.0f, 8, false));
    return path;
}

// The matrix carries only the translation x, y in twips; in RedSquare, Place(1, 1000, 1000) moves
// the 2000-twip box to 1000 to 3000 twips, pixels 50 to 150.
FCTPlaceObject2* Place(unsigned short id, long x, long y)
{
    return new FCTPlaceObject2(0, 0, 1, 0, 1, id, new FMatrix(0, 0, 0, 0, 0, 0, x, y), nullptr, 0, nullptr, 0);
}

// A rectangle of one fill style from (0, 0).
FDTDefineShape* Box(FDTDefineShape* shape, long w, long h)
{
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, 0, 0, 0, 1, 0, nullptr, nullptr));
    // Right, down, left and up, closing the path where it began.
    shape->AddShapeRec(new FShapeRecEdgeStraight(w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, h));
    shape->AddShapeRec(new FShapeRecEdgeStraight(-w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, -h));
    shape->AddShapeRec(new FShapeRecEnd());
    return shape;
}

FGradient* RedToBlue()
{
    auto* g = new FGradient();
    // Gradient ratios run 0 to 255: red at the start, blue at the end.
    g->Add(new FGradRecord(0, new FColor(255, 0, 0, 255)));
    g->Add(new FGradRecord(255, new FColor(0, 0, 255, 255)));
    return g;
}

// The gradient square (32768 twips) scaled onto the stage.
FMatrix* StageGradient()
{
    // A 16.16 scale: 4000 * 65536 / 32768 = 8000, and 32768 * 8000 / 65536 = 4000, the stage
    // width.
    const long scale = kStage * 65536 / 32768;
    // The gradient square is centred on its origin, so it is moved to the stage centre at 2000,
    // 2000.
    return new FMatrix(1, scale, scale, 0, 0, 0, kStage / 2, kStage / 2);
}

// Runs vexorin svg, checks the document with xmllint and draws it; the
// colours at the points given.
std::vector<Rgba> Render(const vex::test::ScratchDir& dir, const std::string& movie,
                         const std::vector<std::pair<int, int>>& points, std::string* document = nullptr)
{
    // The SVG and PNG go beside the movie, under its name.
    const std::string svg = movie + ".svg", png = movie + ".png";
    const auto r = vex::test::Cli({"svg", movie, "--out", svg});
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(svg, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (document)
        *document = text.str();
    // xmllint with --noout only checks that the document parses, and prints nothing on success.
    EXPECT_EQ(RunCapture({"xmllint", "--noout", svg}, nullptr), 0) << text.str();
    EXPECT_EQ(RunCapture({"rsvg-convert", svg, "-o", png}, nullptr), 0) << text.str();
    // Prints one line per point, R G B A, read from the RGBA-converted image.
    std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
        "for a in sys.argv[2:]:\n    x, y = map(int, a.split(','))\n    print(*im.getpixel((x, y)))\n";
    std::vector<std::string> args = {"/usr/bin/python3", "-c", script, png};
    for (const auto& [x, y] : points)
        args.push_back(std::to_string(x) + "," + std::to_string(y));
    std::string out;
    EXPECT_EQ(RunCapture(args, &out), 0);
    std::vector<Rgba> colours;
    std::istringstream lines(out);
    Rgba c{};
    while (lines >> c.r >> c.g >> c.b >> c.a)
        colours.push_back(c);
    // Resized so that callers can index every point even after Pillow printed fewer lines.
    EXPECT_EQ(colours.size(), points.size()) << out;
    colours.resize(points.size());
    return colours;
}

// Within a tolerance of antialiasing and gradient steps.
void ExpectNear(const Rgba& got, const Rgba& want, int tolerance, const std::string& what)
{
    // Each channel, alpha included, must lie within the tolerance.
    EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        << what << ": " << got.r << " " << got.g << " " << got.b << " " << got.a;
}

class SvgCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole fixture skips unless all three tools run.
        if (!HaveProgram("xmllint") || RunCapture({"rsvg-convert", "--version"}, nullptr) != 0 ||
            RunCapture({"/usr/bin/python3", "-c", "import PIL"}, nullptr) != 0)
            GTEST_SKIP() << "xmllint, rsvg-convert or python3-pil not installed";
    }
    vex::test::ScratchDir dir;
};

// kNone is fully transparent: the drawn document has no background.
const Rgba kNone{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

TEST_F(SvgCommand, RedSquare)
{
    const std::string movie = WriteMovie(dir, "square", [](FObjCollection& m) {
        auto* s = new FDTDefineShape(new FRect(0, 0, 2000, 2000));
        s->AddSolidFillStyle(new FColor(255, 0, 0));
        m.AddFObj(Box(s, 2000, 2000));
        m.AddFObj(Place(1, 1000, 1000));
    });
    std::string first, second;
    // The box covers 50 to 150 pixels: (100, 100) and (60, 140) lie inside, (20, 20) and (180,
    // 100) outside.
    const auto c = Render(dir, movie, {{100, 100}, {60, 140}, {20, 20}, {180, 100}}, &first);
    // Group ids go on from one conversion to the next in one process.
    Render(dir, movie, {}, &second);
    auto id = [](const std::string& doc) {
        // 7 is the length of `<g id="`, so atoi reads the number that follows; -1 when there is no
        // group.
        const size_t at = doc.find("<g id=\"");
        return at == std::string::npos ? -1 : std::atoi(doc.c_str() + at + 7);
    };
    EXPECT_GE(id(first), 0) << first;
    EXPECT_EQ(id(second), id(first) + 1) << second;
    ExpectNear(c[0], kRed, 0, "inside");
    ExpectNear(c[1], kRed, 0, "inside near a corner");
    ExpectNear(c[2], kNone, 0, "outside");
    ExpectNear(c[3], kNone, 0, "outside on the right");
}

TEST_F(SvgCommand, LinearAndRadialGradients)
{
    // The int is passed as the gradient's linear flag: 1 for linear, then 0 for radial.
    for (int linear : {1, 0}) {
        const std::string movie = WriteMovie(dir, linear ? "linear" : "radial", [&](FObjCollection& m) {
            auto* s = new FDTDefineShape3(new FRect(0, 0, kStage, kStage));
            s->AddFillStyle(new FFillStyleGradient(linear, StageGradient(), RedToBlue()));
            m.AddFObj(Box(s, kStage, kStage));
            m.AddFObj(Place(1, 0, 0));
        });
        std::string doc;
        if (linear) {
            // The ends of the stage give pure red and pure blue; the middle carries a mix of both.
            const auto c = Render(dir, movie, {{1, 100}, {198, 100}, {100, 100}}, &doc);
            ExpectNear(c[0], kRed, 8, "left end");
            ExpectNear(c[1], kBlue, 8, "right end");
            EXPECT_GT(c[2].r, 60);
            EXPECT_GT(c[2].b, 60);
            EXPECT_NE(doc.find("<linearGradient"), std::string::npos);
        } else {
            // The radial gradient's radius is half the stage, 100 pixels; the corner (1, 1) lies
            // about 140 pixels from the centre, past the end, so it takes the last colour.
            const auto c = Render(dir, movie, {{100, 100}, {1, 1}}, &doc);
            ExpectNear(c[0], kRed, 8, "centre");
            ExpectNear(c[1], kBlue, 8, "corner");
            EXPECT_NE(doc.find("<radialGradient"), std::string::npos);
        }
    }
}

TEST_F(SvgCommand, BitmapFill)
{
    const std::string movie = WriteMovie(dir, "bitmap", [](FObjCollection& m) {
        // 4 x 4 pixels: the left half green, the right half blue (ARGB rows).
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pixels.insert(pixels.end(), {0xFF, 0, static_cast<uint8_t>(x < 2 ? 200 : 0),
                                             static_cast<uint8_t>(x < 2 ? 0 : 200)});
        auto* bitmap = new FDTDefineBitsLossless(5, 4, 4, 0, nullptr, pixels.data());
        const unsigned short bitmapId = bitmap->ID();
        m.AddFObj(bitmap);
        // One image pixel is 40 pixels of the stage.
        auto* s = new FDTDefineShape(new FRect(0, 0, 3200, 3200));
        // A scale of 800 in 16.16: 800 twips are 40 pixels per image pixel, so the 4-pixel image
        // fills 160 pixels, matching the 3200-twip box.
        s->AddFillStyle(new FFillStyleBitmap(0, bitmapId, new FMatrix(1, 800 << 16, 800 << 16, 0, 0, 0, 0, 0)));
        m.AddFObj(Box(s, 3200, 3200));
        m.AddFObj(Place(s->ID(), 0, 0));
    });
    std::string doc;
    // (20, 20) falls in image column 0, (140, 100) in column 3, and (190, 190) beyond the
    // 160-pixel box.
    const auto c = Render(dir, movie, {{20, 20}, {140, 100}, {190, 190}}, &doc);
    ExpectNear(c[0], {0, 200, 0, 255}, 2, "left half of the bitmap");
    ExpectNear(c[1], {0, 0, 200, 255}, 2, "right half of the bitmap");
    ExpectNear(c[2], kNone, 0, "outside");
    // The image is embedded as base64 data.
    EXPECT_NE(doc.find(";base64,\n"), std::string::npos);
}

TEST_F(SvgCommand, RoundCapsAndTwoStyleGroups)
{
    const std::string movie = WriteMovie(dir, "strokes", [](FObjCollection& m) {
        auto* s = new FDTDefineShape4(new FRect(0, 0, kStage, kStage));
        s->SetEdgeBounds(new FRect(0, 0, kStage, kStage));
        s->AddSolidFillStyle(new FColor(255, 0, 0, 255));
        s->AddLineStyle(new FLineStyle2(400, 0, 0, false, false, false, false, 0, 3 << 8, new FColor(0, 0, 255, 255),
                                        nullptr));
        s->FinishStyleArrays();
        // A red box on the left, then a blue line of 20 pixels with round caps.
        s->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, 200, 200, 0, 1, 0, nullptr, nullptr));
        // The red box runs from 200 to 1200 twips, pixels 10 to 60, so (35, 35) lies inside it.
        s->AddShapeRec(new FShapeRecEdgeStraight(1000, 0));
        s->AddShapeRec(new FShapeRecEdgeStraight(0, 1000));
        s->AddShapeRec(new FShapeRecEdgeStraight(-1000, 0));
        s->AddShapeRec(new FShapeRecEdgeStraight(0, -1000));
        s->AddShapeRec(new FShapeRecChange(0, 1, 1, 0, 1, 1000, 3000, 0, 0, 1, nullptr, nullptr));
        // The line runs from (1000, 3000) to (3000, 3000) twips, pixels 50 to 150 at y 150; (45,
        // 150) lies 5 pixels before its start, within the round cap's radius of 10, and (100, 165)
        // lies 15 pixels off the line, outside it.
        s->AddShapeRec(new FShapeRecEdgeStraight(2000, 0));
        // New styles: a green box on the right in the second group.
        auto* fills = new FFillStyleArray();
        fills->Add(new FFillStyleSolid(new FColor(0, 255, 0, 255)));
        auto* lines = new FLineStyleArray();
        // New style arrays start the second style group; the green box covers pixels 130 to 180,
        // so (155, 35) lies inside it.
        s->AddShapeRec(new FShapeRecChange(1, 1, 1, 0, 1, 2600, 200, 0, 1, 0, fills, lines));
        s->AddShapeRec(new FShapeRecEdgeStraight(1000, 0));
        s->AddShapeRec(new FShapeRecEdgeStraight(0, 1000));
        s->AddShapeRec(new FShapeRecEdgeStraight(-1000, 0));
        s->AddShapeRec(new FShapeRecEdgeStraight(0, -1000));
        s->AddShapeRec(new FShapeRecEnd());
        m.AddFObj(s);
        m.AddFObj(Place(1, 0, 0));
    });
    std::string doc;
    const auto c = Render(dir, movie, {{35, 35}, {155, 35}, {45, 150}, {100, 150}, {100, 165}}, &doc);
    ExpectNear(c[0], kRed, 0, "first group");
    ExpectNear(c[1], {0, 255, 0, 255}, 0, "second group");
    ExpectNear(c[2], kBlue, 0, "round cap before the line's start");
    ExpectNear(c[3], kBlue, 0, "the line");
    ExpectNear(c[4], kNone, 0, "beside the line");
    EXPECT_NE(doc.find("stroke-linecap:round;"), std::string::npos);
}

// Without shapes: a static text placed with a blur becomes glyph groups
// inside a filter group.
TEST_F(SvgCommand, StaticTextWithBlur)
{
    const std::string movie = WriteMovie(dir, "text", [](FObjCollection& m) {
        // A font whose only glyphs are H and i, at indexes 0 and 1.
        FDTDefineFont2* font = vex::test::BoxFont({'H', 'i'});
        const unsigned short fontId = font->ID();
        m.AddFObj(font);
        auto* text = new FDTDefineText2(new FRect(0, 0, 4000, 2000), new FMatrix(), 1);
        // Glyphs of 1000 twips (50 pixels) in red, baseline at 1500 twips.
        text->AddTextRecord(new FTextChangeRecord(1, 1, 1, 1, fontId, 1000, new FColor(255, 0, 0, 255), 500, 1500,
                                                  true));
        auto* run = new FTextGlyphRecord();
        run->AddGlyphEntry(0, 1000);
        // Each glyph advances 1000 twips, 50 pixels; the run starts 500 twips, 25 pixels, from the
        // left.
        run->AddGlyphEntry(1, 1000);
        text->AddTextRecord(run);
        const unsigned short textId = text->ID();
        m.AddFObj(text);
        // PlaceObject3: character and matrix (identity), a filter list of one blur of 2 pixels.
        std::vector<uint8_t> body = {0x06, 0x01, 1, 0, static_cast<uint8_t>(textId), 0, 0x00, 1, 1};
        for (int i = 0; i < 2; ++i)
            body.insert(body.end(), {0, 0, 2, 0});
        body.push_back(1 << 3);
        auto* bytes = new unsigned char[body.size()];
        std::copy(body.begin(), body.end(), bytes);
        // Written as raw bytes, since the body is built by hand above.
        m.AddFObj(new FDTDefineBlockTag(70, body.size(), bytes, false, 0, false));
    });
    std::string doc;
    // Sample x values of 45 and 95 fall inside the first and second glyph's advance; y 53 lies
    // between the glyph tops at 25 pixels and the baseline at 75; (45, 180) lies below the text.
    const auto c = Render(dir, movie, {{45, 53}, {95, 53}, {45, 180}}, &doc);
    ExpectNear(c[0], kRed, 12, "the first glyph");
    ExpectNear(c[1], kRed, 12, "the second glyph");
    ExpectNear(c[2], kNone, 0, "below the text");
    const size_t filter = doc.find("<filter id=\"filter");
    const size_t group = doc.find("<g style=\"filter:url(#filter");
    ASSERT_NE(filter, std::string::npos) << doc;
    // The filter must be defined before the group that uses it.
    EXPECT_LT(filter, group) << doc;
    EXPECT_NE(doc.find("<feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"0.4 0.4\""), std::string::npos) << doc;
    // Glyphs are drawn as paths.
    EXPECT_NE(doc.find("PathID_"), std::string::npos) << doc;
}

// An edit text holding markup characters and control characters stays well formed.
TEST_F(SvgCommand, EditTextIsEscaped)
{
    const std::string movie = WriteMovie(dir, "edit", [](FObjCollection& m) {
        FDTDefineFont2* font = vex::test::BoxFont({'H', 'i'});
        const unsigned short fontId = font->ID();
        m.AddFObj(font);
        auto* text = new FDTDefineEditText(new FRect(0, 0, 4000, 1000), 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0,
                                           fontId, 400, new FColor(0, 0, 0, 255), 0, 0, 0, 0, 0, 0,
                                           new FString("v"), new FString("<&>\x01\x02\"Hi\""));
        m.AddFObj(text);
        m.AddFObj(Place(text->ID(), 0, 0));
    });
    std::string doc;
    Render(dir, movie, {}, &doc);
    // The markup characters and quotes are escaped, and the control characters are absent from the
    // text content.
    EXPECT_NE(doc.find(">&lt;&amp;&gt;&quot;Hi&quot;</text>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<font id=\"f1\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("fill=\"rgb(0,0,0)\"\n font-family=\"f1\""), std::string::npos) << doc;
}

TEST(SvgCommandLine, StatusesAndHead)
{
    vex::test::ScratchDir dir;
    // No movie, and then no --out, are usage errors, status 2.
    EXPECT_EQ(vex::test::Cli({"svg"}).status, 2);
    EXPECT_EQ(vex::test::Cli({"svg", "a.swf"}).status, 2);
    std::ofstream(dir.file("not.swf")) << "not a movie";
    auto r = vex::test::Cli({"svg", dir.file("not.swf"), "--out", dir.file("x.svg")});
    EXPECT_EQ(r.status, 1);
    // The error names the input movie, and no SVG is left behind.
    EXPECT_NE(r.err.find("not.swf"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(dir.file("x.svg")).good());

    // A stage of 0 to 10001 twips is 501 pixels; nothing in it but the head.
    FObjCollection::ResetCharacterID();
    FObjCollection movie;
    movie.AddFObj(new FCTShowFrame());
    SRECT frame{0, 10001, 0, 10001};
    ASSERT_TRUE(movie.CreateMovie(dir.file("empty.swf").c_str(), frame, 12.0f, 8, false));
    // When the output cannot be written, the error names the output path, not the movie.
    r = vex::test::Cli({"svg", dir.file("empty.swf"), "--out", dir.file("missing/dir/e.svg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("e.svg"), std::string::npos) << r.err;
    r = vex::test::Cli({"svg", dir.file("empty.swf"), "--out", dir.file("e.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir.file("e.svg"));
    std::stringstream text;
    text << in.rdbuf();
    // An empty movie yields only the document's head and closing tag.
    EXPECT_EQ(text.str(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<svg version=\"1.1\" id=\"Layer_1\"\n"
              "xmlns=\"http://www.w3.org/2000/svg\"\nxmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
              "xmlns:author=\"urn:vexorin:svg:author\"\nwidth=\"501px\" height=\"501px\"\n"
              "xml:space=\"preserve\">\n</svg>\n");
}

}  // namespace
