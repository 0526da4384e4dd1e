// vexorin html5 over movies made with the project's writer (and a few raw
// records): the pages are read back with Python's json module and the
// timelines, definitions and numbers looked at.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FCT.h"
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

const char kChecker[] = "/HTML5Lib/SWF2HTML5Lib/page_check.py";

std::string WriteMovie(const vex::test::ScratchDir& dir, const std::string& name,
                       const std::function<void(FObjCollection&)>& add, SRECT frame = {0, 4000, 0, 4000},
                       int version = 8)
{
    FObjCollection::ResetCharacterID();
    FObjCollection movie;
    add(movie);
    const std::string path = dir.file(name + ".swf");
    EXPECT_TRUE(movie.CreateMovie(path.c_str(), frame, 12.0f, version, false));
    return path;
}

FObj* Raw(unsigned short code, const std::vector<uint8_t>& body)
{
    auto* bytes = new unsigned char[body.size() + 1];
    std::copy(body.begin(), body.end(), bytes);
    return new FDTDefineBlockTag(code, body.size(), bytes, false, 0, false);
}

FCTPlaceObject2* Place(unsigned short depth, unsigned short id, long x, long y, const char* name = nullptr)
{
    return new FCTPlaceObject2(0, 0, 1, 0, depth, id, new FMatrix(0, 0, 0, 0, 0, 0, x, y), nullptr, 0,
                               name ? new FString(name) : nullptr, 0);
}

// A square with one solid fill and one line style.
FDTDefineShape3* Square(FColor* fill, unsigned long lineWidth)
{
    auto* s = new FDTDefineShape3(new FRect(0, 0, 400, 400));
    s->AddSolidFillStyle(fill);
    s->AddLineStyle(lineWidth, new FColor(0, 0, 0, 255));
    s->FinishStyleArrays();
    s->AddShapeRec(new FShapeRecChange(0, 1, 1, 0, 1, 0, 0, 0, 1, 1, nullptr, nullptr));
    s->AddShapeRec(new FShapeRecEdgeStraight(400, 0));
    s->AddShapeRec(new FShapeRecEdgeStraight(0, 400));
    s->AddShapeRec(new FShapeRecEdgeStraight(-400, 0));
    s->AddShapeRec(new FShapeRecEdgeStraight(0, -400));
    s->AddShapeRec(new FShapeRecEnd());
    return s;
}

struct Page {
    int status = -1;
    std::string out, err, text;
    Json::Value data;
};

// Runs vexorin html5, checks the page with the Python reader and answers
// its JSON.
Page Export(const std::string& movie, std::vector<std::string> extra = {})
{
    const std::string html = movie + ".html";
    std::vector<std::string> args = {"html5", movie, "--out", html};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = vex::test::Cli(args);
    Page p;
    p.status = r.status;
    p.out = r.out;
    p.err = r.err;
    if (r.status != 0)
        return p;
    std::string line = r.out;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    std::string check;
    EXPECT_EQ(RunCapture({"/usr/bin/python3", vex::test::SourceDir() + kChecker, html, line}, &check), 0) << check;
    std::ifstream in(html, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    p.text = s.str();
    const size_t from = p.text.find("var data =");
    const size_t to = p.text.find("</script>", from);
    EXPECT_NE(to, std::string::npos);
    if (to == std::string::npos)
        return p;
    const std::string json = p.text.substr(from + 10, to - from - 10);
    Json::CharReaderBuilder b;
    std::string errors;
    std::istringstream is(json);
    EXPECT_TRUE(Json::parseFromStream(b, is, &p.data, &errors)) << errors;
    return p;
}

// The tree path of a resource, from the group line above it.
std::string ItemPath(const std::string& movie, const std::string& name)
{
    std::istringstream lines(vex::test::Cli({"tree", movie}).out);
    std::string line, group;
    while (std::getline(lines, line)) {
        if (line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0)
            group = line.substr(2);
        else if (line == "    " + name)
            return group + "/" + name;
    }
    return name;
}

class Html5Command : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (RunCapture({"/usr/bin/python3", "-c", "import json"}, nullptr) != 0)
            GTEST_SKIP() << "python3 not installed";
    }
    vex::test::ScratchDir dir;
};

// Numbers keep six significant digits: a line 17 twips wide and a fill of
// alpha 128.
TEST_F(Html5Command, Numbers)
{
    const std::string movie = WriteMovie(dir, "numbers", [](FObjCollection& m) {
        m.AddFObj(Square(new FColor(0, 128, 255, 128), 17));
        m.AddFObj(Place(1, 1, 0, 0));
        m.AddFObj(new FCTShowFrame());
    });
    const Page p = Export(movie);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.text.find("\"stroke-width\" : 0.85\n"), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("\"fill-opacity\" : 0.501961,"), std::string::npos) << p.text;
    const Json::Value& shape = p.data["tg"][0];
    EXPECT_EQ(shape["tp"].asInt(), 2);
    EXPECT_EQ(shape["Fs"][0]["c"].asString(), "rgb(0,128,255)");
    EXPECT_EQ(shape["pt"][0]["da"].asString(), "M0,0L20 0L20 20L0 20L0 0");
    EXPECT_EQ(shape["pt"][1]["da"].asString(), "M0,0L20 0L20 20L0 20L0 0z");
    EXPECT_EQ(p.data["Mf"]["Sf"][0]["ma"].asString(), "1,0,0,1,0,0");
    EXPECT_EQ(p.out, "{    \"h\" : 200,    \"notsupport\" : \"\",    \"width\" : 200 }\n");
    EXPECT_NE(p.err.find("\"sprite.js\""), std::string::npos) << p.err;
}

// The stage offset, removals before a timeline starts again, labels after
// placements, sounds (a cut StartSound is left out), and records that have
// no definition.
TEST_F(Html5Command, Timelines)
{
    const std::string movie = WriteMovie(
        dir, "timeline",
        [](FObjCollection& m) {
            m.AddFObj(Square(new FColor(255, 0, 0, 255), 20));  // 1
            auto* sprite = new FDTSprite(0);  // 2
            sprite->AddFObj(new FCTShowFrame());
            sprite->AddFObj(Place(3, 1, 100, 0));
            sprite->AddFObj(new FCTShowFrame());
            m.AddFObj(sprite);
            // A JPEG record (id 3): not a definition of the page.
            m.AddFObj(Raw(21, {3, 0, 0xFF, 0xD8, 0xFF, 0xD9}));
            m.AddFObj(Place(1, 1, 0, 0, "box"));
            m.AddFObj(Place(2, 2, 40, 60));
            m.AddFObj(Place(5, 3, 0, 0));
            m.AddFObj(new FCTFrameLabel(new FString("start")));
            m.AddFObj(Raw(15, {7, 0, 0x20}));  // stop sound 7
            m.AddFObj(Raw(15, {9, 0}));        // cut short
            m.AddFObj(Raw(82, {0, 0, 0, 0, 0}));
            m.AddFObj(new FCTShowFrame());
        },
        SRECT{-100, 3900, -50, 3950});
    const Page p = Export(movie);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.data["Ft"]["xi"].asInt(), -5);
    EXPECT_EQ(p.data["Ft"]["yi"].asInt(), -2);
    EXPECT_EQ(p.data["Fw"].asString(), "200");
    const Json::Value& steps = p.data["Mf"]["Sf"];
    ASSERT_EQ(steps.size(), 5u) << p.text;
    // The translations as the records store them: the reader's stage offset taken back.
    EXPECT_EQ(steps[0]["ma"].asString(), "1,0,0,1,0,0");
    EXPECT_EQ(steps[0]["na"].asString(), "box");
    EXPECT_EQ(steps[1]["id"].asString(), "2");
    EXPECT_EQ(steps[1]["ma"].asString(), "1,0,0,1,2,3");
    EXPECT_EQ(steps[2]["labelname"].asString(), "start");
    EXPECT_EQ(steps[3]["tp"].asInt(), 14);
    EXPECT_EQ(steps[3]["id"].asInt(), 7);
    EXPECT_TRUE(steps[3]["sp"].asBool());
    EXPECT_EQ(steps[4]["tp"].asInt(), 1);
    // No definition for the JPEG record, and the DoABC record is reported.
    for (const Json::Value& e : p.data["tg"])
        EXPECT_NE(e["id"].asInt(), 3) << p.text;
    EXPECT_NE(p.out.find("\"notsupport\" : \"7\""), std::string::npos) << p.out;

    // The sprite's steps start with the removal of what its last frame shows.
    const Json::Value& sprite = p.data["tg"][1];
    ASSERT_EQ(sprite["tp"].asInt(), 39);
    EXPECT_EQ(sprite["Fc"].asInt(), 2);
    EXPECT_EQ(sprite["Sf"][0]["d"].asInt(), 3);
    EXPECT_TRUE(sprite["Sf"][0]["remove"].asBool());
    // Inside a sprite no stage offset.
    EXPECT_EQ(sprite["Sf"][2]["ma"].asString(), "1,0,0,1,5,0");

    // The sprite alone: its rectangle, its own timeline, no stage offset.
    const Page item = Export(movie, {"--item", ItemPath(movie, "sprite 2")});
    ASSERT_EQ(item.status, 0) << item.err << vex::test::Cli({"tree", movie}).out;
    const Json::Value& ft = item.data["Ft"];
    // The reader's rectangle of a sprite reaches from its origin.
    EXPECT_EQ(ft["xi"].asInt(), 0) << item.text;
    EXPECT_EQ(ft["xm"].asInt(), 25);
    EXPECT_EQ(ft["ym"].asInt(), 20);
    EXPECT_EQ(item.data["Fw"].asString(), "25");
    EXPECT_EQ(item.data["Mf"]["Sf"][2]["ma"].asString(), "1,0,0,1,5,0");
    EXPECT_EQ(item.data["tg"].size(), 1u);
    EXPECT_EQ(Export(movie, {"--item", ItemPath(movie, "shape 1")}).status, 1);
    EXPECT_EQ(Export(movie, {"--item", "no/such item"}).status, 1);
}

// Texts, fonts and buttons.
TEST_F(Html5Command, TextsFontsButtons)
{
    const std::string movie = WriteMovie(dir, "texts", [](FObjCollection& m) {
        FDTDefineFont2* font = vex::test::BoxFont({'A', 'B'});
        const unsigned short fontId = font->ID();
        m.AddFObj(font);
        auto* text = new FDTDefineText2(new FRect(0, 0, 4000, 2000), new FMatrix(), 1);
        text->AddTextRecord(new FTextChangeRecord(1, 1, 1, 1, fontId, 1000, new FColor(255, 0, 0, 255), 500, 1500,
                                                  true));
        auto* run = new FTextGlyphRecord();
        run->AddGlyphEntry(0, 1000);
        run->AddGlyphEntry(1, 1000);
        text->AddTextRecord(run);
        m.AddFObj(text);
        m.AddFObj(Square(new FColor(0, 0, 255, 255), 20));  // 3
        // A button whose one record shows the square, with two condition
        // actions: word 3 (two bits) and word 1.
        std::vector<uint8_t> b = {4, 0, 0, 0, 0, 0x0F, 3, 0, 1, 0, 0x00, 0x00, 0};
        const uint16_t actions = static_cast<uint16_t>(b.size() - 3);
        b[3] = actions & 0xFF;
        b[4] = actions >> 8;
        b.insert(b.end(), {6, 0, 3, 0, 0x07, 0, 0, 0, 1, 0, 0x06, 0});
        m.AddFObj(Raw(34, b));
        m.AddFObj(Place(1, 2, 0, 0));
        m.AddFObj(Place(2, 4, 0, 0));
        m.AddFObj(new FCTShowFrame());
    });
    const Page p = Export(movie);
    ASSERT_EQ(p.status, 0) << p.err;
    Json::Value font, text, button;
    for (const Json::Value& e : p.data["tg"]) {
        (e["tp"].asInt() == 10 ? font : e["tp"].asInt() == 11 ? text : e["tp"].asInt() == 7 ? button : font) =
            e["tp"].asInt() == 2 ? font : e;
    }
    EXPECT_EQ(font["nm"].asString(), "BoxSans");
    EXPECT_EQ(font["us"].asInt(), 1024);
    ASSERT_EQ(font["fo"].size(), 2u);
    EXPECT_EQ(font["fo"][1]["co"].asString(), "B");
    // Glyph space grows upwards: y is turned over (0 becomes -0).
    EXPECT_EQ(font["fo"][0]["da"].asString(), "M0 45l40 -0l0 -45l-40 -0l0 45") << p.text;
    ASSERT_EQ(text["rs"].size(), 2u) << p.text;
    EXPECT_EQ(text["rs"][0]["tx"].asString(), "A");
    EXPECT_EQ(text["rs"][1]["tx"].asString(), "B");
    EXPECT_LT(text["rs"][0]["x"].asDouble(), text["rs"][1]["x"].asDouble());
    EXPECT_EQ(text["rs"][0]["c"].asString(), "rgb(255,0,0)");
    EXPECT_EQ(text["rs"][0]["h"].asDouble(), 50);
    EXPECT_EQ(text["rs"][0]["fd"].asInt(), 1);
    ASSERT_EQ(button["rc"].size(), 4u) << p.text;
    EXPECT_EQ(button["rc"][0]["s"].asString(), "up");
    EXPECT_EQ(button["rc"][3]["s"].asString(), "hit");
    EXPECT_EQ(button["rc"][0]["id"].asInt(), 3);
    ASSERT_EQ(button["ac"].size(), 2u) << p.text;
    EXPECT_FALSE(button["ac"][0].isMember("cd"));
    EXPECT_EQ(button["ac"][0]["as"][0]["sm"].asString(), "stop()");
    EXPECT_EQ(button["ac"][1]["cd"].asString(), "IdleToOverUp");
}

// A movie text and a frame label that would end the script element stay
// inside it: the browser sees the page's two script elements, and the data
// holds both texts unchanged.
TEST_F(Html5Command, ScriptEndInTexts)
{
    const std::string chromium = HaveProgram("chromium") ? "chromium" : "";
    const std::string hostile = "</script><script>alert(1)</script>";
    const std::string movie = WriteMovie(dir, "hostile", [&](FObjCollection& m) {
        FDTDefineFont2* font = vex::test::BoxFont({'A', 'B'});
        const unsigned short fontId = font->ID();
        m.AddFObj(font);
        auto* text = new FDTDefineEditText(new FRect(0, 0, 4000, 1000), 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0,
                                           fontId, 400, new FColor(0, 0, 0, 255), 0, 0, 0, 0, 0, 0,
                                           new FString("v"), new FString(hostile.c_str()));
        m.AddFObj(text);
        m.AddFObj(Place(1, 2, 0, 0));
        m.AddFObj(new FCTFrameLabel(new FString("</script>")));
        m.AddFObj(new FCTShowFrame());
    });
    const Page p = Export(movie);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.text.find("</script><script>alert"), std::string::npos);
    bool seenText = false;
    for (const Json::Value& e : p.data["tg"])
        if (e["tp"].asInt() == 11) {
            EXPECT_EQ(e["rs"][0]["tx"].asString(), hostile);
            seenText = true;
        }
    EXPECT_TRUE(seenText) << p.text;
    EXPECT_EQ(p.data["Mf"]["Sf"][1]["labelname"].asString(), "</script>");
    if (chromium.empty())
        GTEST_SKIP() << "chromium not installed: the page was not shown to a browser";
    std::string dom;
    ASSERT_EQ(RunCapture({chromium, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom",
                          "file://" + movie + ".html"},
                         &dom),
              0);
    // A script's text cannot hold its end tag: one end tag per element.
    size_t count = 0;
    for (size_t at = dom.find("</script>"); at != std::string::npos; at = dom.find("</script>", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << dom;
    EXPECT_NE(dom.find("<script src=\"sprite.js\"></script>"), std::string::npos) << dom;
}

TEST_F(Html5Command, Failures)
{
    const std::string bad = dir.file("bad.swf");
    std::ofstream(bad) << "not a movie";
    auto r = vex::test::Cli({"html5", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.swf"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(vex::test::Cli({"html5"}).status, 2);
    EXPECT_EQ(vex::test::Cli({"html5", bad, "--out", ""}).status, 2);
    // A page that cannot be written.
    const std::string movie = WriteMovie(dir, "ok", [](FObjCollection& m) { m.AddFObj(new FCTShowFrame()); });
    r = vex::test::Cli({"html5", movie, "--out", dir.file("missing/dir/page.html")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    // The default page path.
    r = vex::test::Cli({"html5", movie});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::ifstream(dir.file("ok.html")).good());
}

// A fixture movie whose morph shapes are placed with ratios: one shape entry
// per placement, its counter above every character id of the movie.
TEST_F(Html5Command, MorphPlacements)
{
    const std::string fixture = vex::test::Fixture("corpus/from_shumway/acid/acid-morph/test.swf");
    if (fixture.empty())
        GTEST_SKIP() << "fixtures not present";
    const std::string movie = dir.file("morph.swf");
    std::ofstream(movie, std::ios::binary) << std::ifstream(fixture, std::ios::binary).rdbuf();
    const Page p = Export(movie);
    ASSERT_EQ(p.status, 0) << p.err;
    int largest = 0;
    std::vector<std::string> morphIds;
    for (const Json::Value& e : p.data["tg"]) {
        if (e["id"].isInt())
            largest = std::max(largest, e["id"].asInt());
        else
            morphIds.push_back(e["id"].asString());
    }
    ASSERT_GT(morphIds.size(), 2u);
    int last = largest;
    for (const std::string& id : morphIds) {
        const int counter = std::stoi(id.substr(id.find('-') + 1));
        EXPECT_GT(counter, last) << id;
        last = counter;
    }
    // Every interpolated id placed is defined.
    std::set<std::string> defined(morphIds.begin(), morphIds.end());
    for (const Json::Value& s : p.data["Mf"]["Sf"])
        if (s["tp"].asInt() == 26 && s["id"].asString().find('-') != std::string::npos) {
            EXPECT_TRUE(defined.count(s["id"].asString())) << s["id"].asString();
        }
}

}  // namespace
