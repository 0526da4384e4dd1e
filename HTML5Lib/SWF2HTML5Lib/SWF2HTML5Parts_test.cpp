// The JSON pieces on their own: style objects, matrices, filters, actions,
// number printing, escaping and page paths.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <fstream>
#include <iterator>
#include <sstream>

#include "HTML5Lib/SWF2HTML5Lib/JsonText.h"
#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "KMFormat/SWF2SVG/Base64.h"
#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroStyles.h"

namespace {

// Builds a solid fill style of the given colour and hands ownership to the caller, so each case
// can pass a raw pointer with get() while the fill lives to the end of the scope.
std::unique_ptr<kroFillStyle> Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    auto f = std::make_unique<kroFillStyle>(fillSolid);
    f->m_color = kroColor(r, g, b, a);
    return f;
}

TEST(Html5Json, FillStyles)
{
    CSWF2HTML5 conv;
    auto red = Solid(255, 0, 0, 255);
    Json::Value v = conv.get_json_fill_style(red.get());
    // Alpha 255 counts as opaque, so no opacity key is written at all.
    EXPECT_EQ(v["tp"].asInt(), 1);
    EXPECT_EQ(v["c"].asString(), "rgb(255,0,0)");
    EXPECT_FALSE(v.isMember("fill-opacity"));

    auto half = Solid(0, 0, 255, 128);
    // Alpha 128 gives 128 / 255 = 0.50196078..., which JsonText prints with six significant digits
    // as 0.501961; the search is on the printed text because the stored double has more digits.
    EXPECT_NE(CSWF2HTML5::JsonText(conv.get_json_fill_style(half.get())).find("\"fill-opacity\" : 0.501961"),
              std::string::npos);

    // Spread modes: 3 and anything unknown are "pad".
    for (auto [mode, name] : std::vector<std::pair<int, const char*>>{{0, "pad"}, {1, "reflect"}, {2, "repeat"},
                                                                       {3, "pad"}, {15, "pad"}}) {
        // A linear gradient with one stop at ratio 255 and colour alpha 51: the offset becomes 255
        // / 255 = 1.0 and the stop opacity 51 / 255 = 0.2.
        auto g = std::make_unique<kroFillStyle>(fillLinearGradient);
        g->m_gradient = std::make_unique<kroGradient>();
        g->m_gradient->m_spreadMode = static_cast<uint8_t>(mode);
        g->m_gradient->m_records.push_back(std::make_unique<kroGradientRecord>(255, kroColor(1, 2, 3, 51)));
        Json::Value gv = conv.get_json_fill_style(g.get());
        EXPECT_EQ(gv["spreadMethod"].asString(), name) << mode;
        // x1 is minus half the gradient square, and the untouched gradient matrix prints as the
        // identity in the SVG writer's matrix form.
        EXPECT_EQ(gv["x1"].asDouble(), -819.2);
        EXPECT_EQ(gv["gradientTransform"].asString(), "matrix(1, 0, 0, 1, 0, 0)");
        EXPECT_EQ(gv["sp"][0]["stop-color"].asString(), "rgb(1,2,3)");
        EXPECT_DOUBLE_EQ(gv["sp"][0]["stop-opacity"].asDouble(), 0.2);
        EXPECT_DOUBLE_EQ(gv["sp"][0]["offset"].asDouble(), 1.0);
    }

    // A PNG bitmap: its stored bytes as a data URI; the shape is marked.
    kroImage image;
    // A 3 x 2 PNG whose stored bytes are the PNG signature followed by filler; the data URI must
    // carry these exact bytes in base64, and the width and height give the viewBox.
    image.m_gimgType = gimagePNG;
    image.m_width = 3;
    image.m_height = 2;
    const std::string png = "\x89PNG\r\n\x1a\nrest";
    image.m_imageData.assign(png.begin(), png.end());
    auto bitmap = std::make_unique<kroFillStyle>(fillClippedBitmap);
    bitmap->m_image = &image;
    // The flag is cleared first so the check afterwards shows that the bitmap fill call is what
    // sets it.
    conv.m_shapeHasBitmap = false;
    Json::Value bv = conv.get_json_fill_style(bitmap.get());
    EXPECT_EQ(bv["tp"].asInt(), fillClippedBitmap);
    EXPECT_EQ(bv["image"]["xlink:href"].asString(), "data:image/png;base64," + CBase64::Encode(png));
    EXPECT_EQ(bv["viewBox"].asString(), "0 0 3 2");
    EXPECT_EQ(bv["width"].asInt(), 3);
    EXPECT_TRUE(conv.m_shapeHasBitmap);
}

TEST(Html5Json, LineStyles)
{
    CSWF2HTML5 conv;
    // Each case builds a black opaque line, so every printed object must also lack stroke-opacity.
    struct Case {
        uint32_t width;
        uint8_t cap, join;
        const char* text;  // expected part of the printed object
    };
    // Width 0 twips is raised to the 0.7 pixel floor, 17 twips gives 17 / 20 = 0.85; cap 1 is
    // "butt", join 2 is "miter"; the miter limit printed is the style's stored value divided by
    // 256.
    const Case cases[] = {
        {0, 0, 0, "\"stroke-width\" : 0.7"},
        {17, 0, 0, "\"stroke-width\" : 0.85"},
        {40, 1, 2, "\"stroke-linecap\" : \"butt\""},
        {40, 1, 2, "\"stroke-linejoin\" : \"miter\""},
        {40, 2, 1, "\"stroke-miterlimit\" : 3"},
    };
    for (const Case& c : cases) {
        kroLineStyle line;
        line.m_width = c.width;
        line.m_cap = c.cap;
        line.m_join = c.join;
        line.m_color = kroColor(0, 0, 0, 255);
        const std::string text = CSWF2HTML5::JsonText(conv.get_json_line_style(&line));
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(text.find("stroke-opacity"), std::string::npos) << text;
    }
    // Cap 7 and join 9 lie past the three known names, so both keys are left out; a line with its
    // own fill style gets a nested "fi" object holding the fill type instead of a "stroke" colour.
    kroLineStyle odd;
    odd.m_cap = 7;
    odd.m_join = 9;
    odd.m_fillStyle = std::make_unique<kroFillStyle>(fillRadialGradient);
    Json::Value v = conv.get_json_line_style(&odd);
    EXPECT_FALSE(v.isMember("stroke-linecap"));
    EXPECT_FALSE(v.isMember("stroke-linejoin"));
    EXPECT_FALSE(v.isMember("stroke"));
    EXPECT_EQ(v["fi"]["tp"].asInt(), 3);
}

TEST(Html5Json, MatricesAndColours)
{
    // A default MATRIX prints as the identity.
    EXPECT_EQ(CSWF2HTML5::get_json_matrix(MATRIX()), "1,0,0,1,0,0");
    MATRIX m;
    // 0x18000 is 1.5 and -0x8000 is -0.5 in 16.16 fixed point; the translation is in twips, so 31
    // / 20 = 1.55 and -400 / 20 = -20.
    m.scaleX = 0x18000;
    m.rotateSkew0 = -0x8000;
    m.translateX = 31;
    m.translateY = -400;
    EXPECT_EQ(CSWF2HTML5::get_json_matrix(m), "1.5,-0.5,0,1,1.55,-20");
    // 171 is 0xAB; hex digits are upper case and padded to two per channel.
    EXPECT_EQ(CSWF2HTML5::get_json_kroColor(kroColor(1, 171, 255), true), "#01ABFF");
    // The bare number is printed as at least six hex digits, so 0x12AB becomes #0012AB.
    EXPECT_EQ(CSWF2HTML5::get_json_kroColor(0x12ABu), "#0012AB");
    // Red sits in the lowest byte and alpha in the top byte: 0x33 red, 0x00 green, 0xFF blue, 0x80
    // = 128 alpha, each divided by 255.
    Json::Value c = CSWF2HTML5::get_json_kroColor2(0x80FF0033u);
    EXPECT_DOUBLE_EQ(c["r"].asDouble(), 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(c["g"].asDouble(), 0.0);
    EXPECT_DOUBLE_EQ(c["b"].asDouble(), 1.0);
    EXPECT_DOUBLE_EQ(c["a"].asDouble(), 128 / 255.0);
}

TEST(Html5Json, Filters)
{
    CSWF2HTML5 conv;
    const SRECT box{0, 2000, 0, 1000};  // 100 x 50 pixels
    const double kPi = std::acos(-1.0);

    // A drop shadow at 135 degrees without blur.
    CSWFFilterShadow shadow;
    shadow.m_blurX = shadow.m_blurY = 0;
    // The angle is given in radians as 16.16 fixed point, and the distance 4 << 16 is 4.0 pixels.
    shadow.m_angle = static_cast<uint32_t>(std::lround(135 * kPi / 180 * 65536));
    shadow.m_distance = 4 << 16;
    std::vector<CSWFFilter*> one = {&shadow};
    Json::Value out;
    conv.json_add_filter(&one, out, &box);
    const Json::Value& f = out["fl"]["rc"][0];
    EXPECT_EQ(f["tp"].asInt(), 0);
    // At 135 degrees dx = 4 cos = -2.83 and dy = 4 sin = 2.83.
    EXPECT_LT(f["dx"].asDouble(), 0);
    EXPECT_GT(f["dy"].asDouble(), 0);
    // The largest offsets start at 0 and only grow, so the negative dx leaves the x offset at 0: x
    // = -0.01 - 0 - 0.5 = -0.51 and w = 0 + 0 / 100 + 2.2; h adds dy over the 50 pixel height.
    EXPECT_NEAR(out["fl"]["rt"]["x"].asDouble(), -0.51, 1e-12);
    EXPECT_NEAR(out["fl"]["rt"]["w"].asDouble(), 2.2, 1e-12);
    EXPECT_NEAR(out["fl"]["rt"]["h"].asDouble(), 2.2 + f["dy"].asDouble() / 50, 1e-9);

    // Blur 10 and glow 4: the region follows the larger blur.
    CSWFFilterBlur blur;
    // Blur 10 << 16 gives bx = 10 / 5 = 2.0; the region uses the raw value divided by 255 twice,
    // about 10.08, and then by 255 again.
    blur.m_blurX = blur.m_blurY = 10 << 16;
    CSWFFilterGlow glow;
    glow.m_blurX = glow.m_blurY = 4 << 16;
    // The glow comes first, so the blur record is the second entry in "rc".
    std::vector<CSWFFilter*> two = {&glow, &blur};
    Json::Value both;
    conv.json_add_filter(&two, both, &box);
    const double largest = (10 << 16) / 255.0 / 255.0;
    EXPECT_DOUBLE_EQ(both["fl"]["rt"]["x"].asDouble(), -0.01 - largest / 255.0 - 0.5);
    EXPECT_DOUBLE_EQ(both["fl"]["rc"][1]["bx"].asDouble(), 2.0);
    EXPECT_EQ(both["fl"]["rc"].size(), 2u);

    // No rectangle or no filters: no keys; a zero-sized object: finite numbers.
    Json::Value none;
    // A null rectangle and then an empty filter list each return before writing, so "fl" never
    // appears.
    conv.json_add_filter(&two, none, nullptr);
    std::vector<CSWFFilter*> empty;
    conv.json_add_filter(&empty, none, &box);
    EXPECT_FALSE(none.isMember("fl"));
    // A zero-sized box is treated as 1 x 1 pixels; with angle 0 the shadow gives dx = 4, so w = 4
    // / 1 + 2.2 = 6.2 and nothing divides by zero.
    const SRECT zero{100, 100, 7, 7};
    shadow.m_angle = 0;
    Json::Value flat;
    conv.json_add_filter(&one, flat, &zero);
    EXPECT_TRUE(std::isfinite(flat["fl"]["rt"]["w"].asDouble()));
    EXPECT_EQ(CSWF2HTML5::JsonText(flat).find("inf"), std::string::npos);
}

TEST(Html5Json, Actions)
{
    CSWF2HTML5 conv;
    struct Case {
        std::vector<uint8_t> bytes;
        int code;
        const char* key;  // operand key, or null
        const char* value;
        const char* sm;
    };
    // Each byte list follows the SWF action layout: code, then for codes of 0x80 and up a 16-bit
    // little-endian length and payload, then a closing 0 byte; the GetURL case holds two
    // zero-terminated strings, "u" and "t", and only the first is kept.
    const Case cases[] = {
        {{0x81, 2, 0, 4, 0, 0}, 0x81, "frame", nullptr, "gotoAndStop(4)"},
        {{0x06, 0}, 0x06, nullptr, nullptr, "play()"},
        {{0x07, 0}, 0x07, nullptr, nullptr, "stop()"},
        {{0x8C, 3, 0, 'a', 'b', 0, 0}, 0x8C, "labelname", "ab", ""},
        {{0x8B, 3, 0, 'm', 'c', 0, 0}, 0x8B, "targetname", "mc", ""},
        {{0x83, 5, 0, 'u', 0, 't', 0, 0, 0}, 0x83, "u", "u", ""},
    };
    for (const Case& c : cases) {
        Json::Value out;
        // Every case decodes as SWF version 6 and must yield at least one statement.
        ASSERT_TRUE(conv.json_add_action(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 6, out));
        EXPECT_EQ(out["tp"].asInt(), 12);
        const Json::Value& s = out["as"][0];
        EXPECT_EQ(s["code"].asInt(), c.code);
        EXPECT_EQ(s["sm"].asString(), c.sm);
        // A key with a text value is checked as a string; a key with no value is the frame case,
        // checked as the integer 4.
        if (c.key && c.value) {
            EXPECT_EQ(s[c.key].asString(), c.value) << c.key;
        } else if (c.key) {
            EXPECT_EQ(s[c.key].asInt(), 4);
        }
    }
    Json::Value nothing;
    const uint8_t end[] = {0};
    // A lone end byte gives no statements, so the call reports false; a null buffer is refused
    // before decoding.
    EXPECT_FALSE(conv.json_add_action(end, 1, 6, nothing));
    EXPECT_FALSE(conv.json_add_action(nullptr, 0, 6, nothing));
}

TEST(Html5Json, PrintedText)
{
    Json::Value v(Json::objectValue);
    // 17 / 20 prints as 0.85, 128 / 255 as 0.501961 and 1 / 3 as 0.333333; 123456789 has nine
    // digits and so must be printed in exponent form to pass the digit check below.
    v["a"] = 17 / 20.0;
    v["b"] = 128 / 255.0;
    v["c"] = 1.0 / 3;
    v["d"] = 123456789.0;
    // The string holds a closing script tag and a comment opener; the printed text must contain
    // neither "</" nor "<!--", and the slash must be escaped as "<\/".
    v["s"] = "</script><script>alert(1)</script><!-- x";
    const std::string text = CSWF2HTML5::JsonText(v);
    EXPECT_NE(text.find("\"a\" : 0.85"), std::string::npos) << text;
    EXPECT_NE(text.find("\"b\" : 0.501961"), std::string::npos) << text;
    EXPECT_NE(text.find("\"c\" : 0.333333"), std::string::npos) << text;
    EXPECT_EQ(text.find("</"), std::string::npos) << text;
    EXPECT_EQ(text.find("<!--"), std::string::npos) << text;
    EXPECT_NE(text.find("<\\/script>"), std::string::npos) << text;
    // Keys in byte order, indented by three.
    EXPECT_EQ(text.find("{\n   \"a\""), 0u) << text;
    // No number with more than six significant digits.
    const std::regex number(R"(: (-?[0-9.e+]+))");
    // For each number after a key, only the digits before any 'e' are counted, with leading and
    // trailing zeros removed: "0.501961" counts as 501961, six digits.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
        std::string digits;
        bool exponent = false;
        for (char ch : (*it)[1].str()) {
            exponent = exponent || ch == 'e';
            if (!exponent && ch >= '0' && ch <= '9')
                digits += ch;
        }
        digits.erase(0, digits.find_first_not_of('0'));
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        EXPECT_LE(digits.size(), 6u) << (*it)[1];
    }
}

TEST(Html5Json, PagePaths)
{
    // A trailing ".swf" in any letter case is replaced by ".html"; any other ending, including
    // "swf" without a dot or ".swfz", keeps its name and gets ".html" appended.
    const std::pair<const char*, const char*> cases[] = {
        {"a.swf", "a.html"},       {"a.SWF", "a.html"},         {"dir/b.Swf", "dir/b.html"},
        {"movie", "movie.html"},   {"x.swfz", "x.swfz.html"},   {"swf", "swf.html"},
        {".swf", ".html"},         {"/t/m.sw", "/t/m.sw.html"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CExportHtml5::DefaultPagePath(in), out) << in;
}

TEST(Html5Json, ValidText)
{
    // Each malformed sequence becomes one U+FFFD (EF BF BD): a stray byte, a cut-off lead byte, an
    // overlong encoding and an encoded surrogate; a valid four-byte character passes through.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xFF" "a", "\xEF\xBF\xBD" "a"},
        {"\xC3", "\xEF\xBF\xBD"},
        {"\xC0\x80", "\xEF\xBF\xBD"},              // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},          // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // past the basic plane
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(html5::ValidUtf8(in), out);
    // A surrogate pair in the wide string is joined into one four-byte UTF-8 character, and a lone
    // surrogate code point gives U+FFFD.
    EXPECT_EQ(html5::Utf8Of(L"A\xD83D\xDE00"), "A\xF0\x9F\x98\x80");
    EXPECT_EQ(html5::Utf8Char(0xD800), "\xEF\xBF\xBD");
}

}  // namespace

namespace {

// A one-frame sprite showing character 5 at depth 1.
std::unique_ptr<CSWFSpriteTag> OneEntrySprite(const MATRIX& m, unsigned short clipDepth, bool secondFrame = false)
{
    auto sprite = std::make_unique<CSWFSpriteTag>(9, 39, 0, 0, 0);
    auto* frame = new CSWFFrame();
    auto* value = new CSWFCharacterVal(1, 5, 0, clipDepth);
    // The clip-depth flag is set only for a nonzero depth, so a zero depth makes a plain
    // placement.
    value->m_bHasClipDepth = clipDepth != 0;
    value->SetMatrix(&m);
    frame->AddCharacter(new CSWFCharacter(value, true, false));
    sprite->AddFrame(frame);
    if (secondFrame)
        sprite->AddFrame(new CSWFFrame());
    return sprite;
}

TEST(Html5Json, SpriteAlias)
{
    MATRIX moved;
    moved.translateX = 20;
    MATRIX scaled;
    scaled.scaleX = 0x20000;
    struct Case {
        MATRIX m;
        unsigned short clip;
        bool twoFrames;
        bool alias;
    };
    // Only the untouched matrix, no clip depth and a single frame make the sprite an alias of
    // character 5; a 20 twip move, a 2x scale, clip depth 2 or a second empty frame each prevent
    // it.
    const Case cases[] = {
        {MATRIX(), 0, false, true}, {moved, 0, false, false}, {scaled, 0, false, false},
        {MATRIX(), 2, false, false}, {MATRIX(), 0, true, false},
    };
    for (const Case& c : cases) {
        // A new converter per case keeps aliases recorded by an earlier case out of the count
        // check.
        CSWF2HTML5 conv;
        auto sprite = OneEntrySprite(c.m, c.clip, c.twoFrames);
        EXPECT_EQ(conv.sprite_to_shape(9, sprite.get()), c.alias);
        EXPECT_EQ(conv.m_aliasIds.count(9), c.alias ? 1u : 0u);
        if (c.alias) {
            EXPECT_EQ(conv.m_aliasIds[9], 5);
        }
    }
}

// A sprite that lists itself among what it uses: the clip walk ends.
TEST(Html5Json, SelfListingSprite)
{
    // Clip depth 3 makes the placed character 5 a clip, and the sprite then adds itself to its own
    // child list.
    auto sprite = OneEntrySprite(MATRIX(), 3);
    sprite->m_childList.push_back(sprite.get());
    CSWF2HTML5 conv;
    conv.json_get_clip_shape_id(sprite.get());
    // The walk must finish and record character 5 exactly once.
    EXPECT_EQ(conv.m_clipIds, std::set<int>{5});
}

TEST(Html5Json, RefusedEntries)
{
    CSWF2HTML5 conv;
    CSWFTag shape(1, 2, 0, 0, 0);
    // A null parse object is refused for a single tag, both on the converter and through the
    // export entry point.
    EXPECT_FALSE(conv.ConvertTagToJson(nullptr, &shape, "x.html", "sprite.js"));
    EXPECT_FALSE(CExportHtml5::ExportTag(nullptr, &shape, ""));
    std::ostringstream console;
    Html5Result result;
    // With an empty page path the result still names the page derived from the movie path, the
    // error text is filled in, and the console receives exactly "0".
    EXPECT_FALSE(CExportHtml5::Export("/nonexistent/movie.swf", "", nullptr, console, &result));
    EXPECT_EQ(console.str(), "0");
    EXPECT_EQ(result.page, "/nonexistent/movie.html");
    EXPECT_FALSE(result.error.empty());
}

}  // namespace

namespace {

// Filled by Record; it is global because the hook is handed over as a bare function pointer with
// no user data.
std::vector<std::pair<int, int>> g_progress;

long* Record(ExportProgressFlags flag, int value)
{
    // Each call is stored as a (flag, value) pair; the hook returns nullptr.
    g_progress.emplace_back(static_cast<int>(flag), value);
    return nullptr;
}

// The progress hook: start, steps, end; the page beside a given path.
TEST(Html5Json, Progress)
{
    const std::string movie = vex::test::SourceDir() + "/samples/sample.swf";
    vex::test::ScratchDir dir;
    g_progress.clear();
    std::ostringstream console;
    Html5Result result;
    ASSERT_TRUE(CExportHtml5::Export(movie, dir.file("p.html"), reinterpret_cast<void*>(&Record), console, &result));
    ASSERT_GE(g_progress.size(), 3u);
    // The first call carries flag 0 with 100, the last flag 2 with 0, and every call between them
    // flag 1 with a value of at most 100.
    EXPECT_EQ(g_progress.front(), std::make_pair(0, 100));
    EXPECT_EQ(g_progress.back(), std::make_pair(2, 0));
    for (size_t i = 1; i + 1 < g_progress.size(); ++i) {
        EXPECT_EQ(g_progress[i].first, 1);
        EXPECT_LE(g_progress[i].second, 100);
    }
    EXPECT_FALSE(result.scriptCopied);
    // The console output starts with the JSON object and its "h" key.
    EXPECT_EQ(console.str().find("{    \"h\" : "), 0u) << console.str();
}

}  // namespace

namespace {

// The player script is copied beside the page when a resource folder holds
// it; a configured source is used as it stands.
TEST(Html5Json, PlayerScript)
{
    const std::string movie = vex::test::SourceDir() + "/samples/sample.swf";
    vex::test::ScratchDir res, out;
    // The resource folder holds a one-line player script; its path is a static setting, so it is
    // cleared right after the export to keep it from later tests.
    std::ofstream(res.file("sprite.js")) << "player();";
    CExportHtml5::m_sJSFilePath = res.path();
    std::ostringstream console;
    Html5Result result;
    EXPECT_TRUE(CExportHtml5::Export(movie, out.file("page.html"), nullptr, console, &result));
    CExportHtml5::m_sJSFilePath.clear();
    EXPECT_TRUE(result.scriptCopied);
    std::ifstream copied(out.file("sprite.js"));
    std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    // The copied file beside the page must match the source byte for byte.
    EXPECT_EQ(text, "player();");

    // A configured script source is written into the page as given, as the last element before the
    // closing body and html tags, and cleared afterwards for the same reason.
    CExportHtml5::m_sHtmlJsConfig = "https://example.invalid/p.js";
    EXPECT_TRUE(CExportHtml5::Export(movie, out.file("page2.html"), nullptr, console, &result));
    CExportHtml5::m_sHtmlJsConfig.clear();
    std::ifstream page(out.file("page2.html"));
    std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("<script src=\"https://example.invalid/p.js\"></script></body></html>"), std::string::npos);
}

}  // namespace

namespace {

// Past the budget of interpolated shapes a placement at a morph and ratio
// already written shares that entry; a new ratio places the morph's own id.
TEST(Html5Json, MorphBudget)
{
    const std::string movie = vex::test::Fixture("corpus/from_shumway/acid/acid-morph/test.swf");
    // The test is skipped when the fixture corpus is absent.
    if (movie.empty())
        GTEST_SKIP() << "fixtures not present";
    vex::test::ScratchDir dir;
    CSWF2HTML5 conv;
    std::ostringstream console;
    conv.m_console = &console;
    // A budget of 0 is spent from the start, so every placement past it must reuse an interpolated
    // entry already written or fall back to the morph's own id.
    conv.m_morphBudget = 0;
    ASSERT_TRUE(conv.ConvertToJson(movie, dir.file("m.html"), "sprite.js", nullptr));
    std::ifstream in(dir.file("m.html"));
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Interpolated ids, whether defined or placed.
    std::set<std::string> ids;
    // Interpolated ids have the form "number-number"; collecting the matched text in a set counts
    // each one once whether it appears in a definition or a placement.
    const std::regex made("\"id\" : \"[0-9]+-[0-9]+\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), made); it != std::sregex_iterator(); ++it)
        ids.insert(it->str());
    const size_t entries = ids.size();
    // One interpolated entry per morph shape, at most.
    EXPECT_GE(entries, 1u);
    EXPECT_LE(entries, 3u);
}

}  // namespace
