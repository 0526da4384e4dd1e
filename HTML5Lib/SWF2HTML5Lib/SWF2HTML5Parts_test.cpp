// The JSON pieces on their own: style objects, matrices, filters, actions,
// number printing, escaping and page paths.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "HTML5Lib/SWF2HTML5Lib/JsonText.h"
#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "KMFormat/SWF2SVG/Base64.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroStyles.h"

namespace {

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
    EXPECT_EQ(v["tp"].asInt(), 1);
    EXPECT_EQ(v["c"].asString(), "rgb(255,0,0)");
    EXPECT_FALSE(v.isMember("fill-opacity"));

    auto half = Solid(0, 0, 255, 128);
    EXPECT_NE(CSWF2HTML5::JsonText(conv.get_json_fill_style(half.get())).find("\"fill-opacity\" : 0.501961"),
              std::string::npos);

    // Spread modes: 3 and anything unknown are "pad".
    for (auto [mode, name] : std::vector<std::pair<int, const char*>>{{0, "pad"}, {1, "reflect"}, {2, "repeat"},
                                                                       {3, "pad"}, {15, "pad"}}) {
        auto g = std::make_unique<kroFillStyle>(fillLinearGradient);
        g->m_gradient = std::make_unique<kroGradient>();
        g->m_gradient->m_spreadMode = static_cast<uint8_t>(mode);
        g->m_gradient->m_records.push_back(std::make_unique<kroGradientRecord>(255, kroColor(1, 2, 3, 51)));
        Json::Value gv = conv.get_json_fill_style(g.get());
        EXPECT_EQ(gv["spreadMethod"].asString(), name) << mode;
        EXPECT_EQ(gv["x1"].asDouble(), -819.2);
        EXPECT_EQ(gv["gradientTransform"].asString(), "matrix(1, 0, 0, 1, 0, 0)");
        EXPECT_EQ(gv["sp"][0]["stop-color"].asString(), "rgb(1,2,3)");
        EXPECT_DOUBLE_EQ(gv["sp"][0]["stop-opacity"].asDouble(), 0.2);
        EXPECT_DOUBLE_EQ(gv["sp"][0]["offset"].asDouble(), 1.0);
    }

    // A PNG bitmap: its stored bytes as a data URI; the shape is marked.
    kroImage image;
    image.m_gimgType = gimagePNG;
    image.m_width = 3;
    image.m_height = 2;
    const std::string png = "\x89PNG\r\n\x1a\nrest";
    image.m_imageData.assign(png.begin(), png.end());
    auto bitmap = std::make_unique<kroFillStyle>(fillClippedBitmap);
    bitmap->m_image = &image;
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
    struct Case {
        uint32_t width;
        uint8_t cap, join;
        const char* text;  // expected part of the printed object
    };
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
    EXPECT_EQ(CSWF2HTML5::get_json_matrix(MATRIX()), "1,0,0,1,0,0");
    MATRIX m;
    m.scaleX = 0x18000;
    m.rotateSkew0 = -0x8000;
    m.translateX = 31;
    m.translateY = -400;
    EXPECT_EQ(CSWF2HTML5::get_json_matrix(m), "1.5,-0.5,0,1,1.55,-20");
    EXPECT_EQ(CSWF2HTML5::get_json_kroColor(kroColor(1, 171, 255), true), "#01ABFF");
    EXPECT_EQ(CSWF2HTML5::get_json_kroColor(0x12ABu), "#0012AB");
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
    shadow.m_angle = static_cast<uint32_t>(std::lround(135 * kPi / 180 * 65536));
    shadow.m_distance = 4 << 16;
    std::vector<CSWFFilter*> one = {&shadow};
    Json::Value out;
    conv.json_add_filter(&one, out, &box);
    const Json::Value& f = out["fl"]["rc"][0];
    EXPECT_EQ(f["tp"].asInt(), 0);
    EXPECT_LT(f["dx"].asDouble(), 0);
    EXPECT_GT(f["dy"].asDouble(), 0);
    EXPECT_NEAR(out["fl"]["rt"]["x"].asDouble(), -0.51, 1e-12);
    EXPECT_NEAR(out["fl"]["rt"]["w"].asDouble(), 2.2, 1e-12);
    EXPECT_NEAR(out["fl"]["rt"]["h"].asDouble(), 2.2 + f["dy"].asDouble() / 50, 1e-9);

    // Blur 10 and glow 4: the region follows the larger blur.
    CSWFFilterBlur blur;
    blur.m_blurX = blur.m_blurY = 10 << 16;
    CSWFFilterGlow glow;
    glow.m_blurX = glow.m_blurY = 4 << 16;
    std::vector<CSWFFilter*> two = {&glow, &blur};
    Json::Value both;
    conv.json_add_filter(&two, both, &box);
    const double largest = (10 << 16) / 255.0 / 255.0;
    EXPECT_DOUBLE_EQ(both["fl"]["rt"]["x"].asDouble(), -0.01 - largest / 255.0 - 0.5);
    EXPECT_DOUBLE_EQ(both["fl"]["rc"][1]["bx"].asDouble(), 2.0);
    EXPECT_EQ(both["fl"]["rc"].size(), 2u);

    // No rectangle or no filters: no keys; a zero-sized object: finite numbers.
    Json::Value none;
    conv.json_add_filter(&two, none, nullptr);
    std::vector<CSWFFilter*> empty;
    conv.json_add_filter(&empty, none, &box);
    EXPECT_FALSE(none.isMember("fl"));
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
        ASSERT_TRUE(conv.json_add_action(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 6, out));
        EXPECT_EQ(out["tp"].asInt(), 12);
        const Json::Value& s = out["as"][0];
        EXPECT_EQ(s["code"].asInt(), c.code);
        EXPECT_EQ(s["sm"].asString(), c.sm);
        if (c.key && c.value)
            EXPECT_EQ(s[c.key].asString(), c.value) << c.key;
        else if (c.key)
            EXPECT_EQ(s[c.key].asInt(), 4);
    }
    Json::Value nothing;
    const uint8_t end[] = {0};
    EXPECT_FALSE(conv.json_add_action(end, 1, 6, nothing));
    EXPECT_FALSE(conv.json_add_action(nullptr, 0, 6, nothing));
}

TEST(Html5Json, PrintedText)
{
    Json::Value v(Json::objectValue);
    v["a"] = 17 / 20.0;
    v["b"] = 128 / 255.0;
    v["c"] = 1.0 / 3;
    v["d"] = 123456789.0;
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
    EXPECT_EQ(html5::Utf8Of(L"A\xD83D\xDE00"), "A\xF0\x9F\x98\x80");
    EXPECT_EQ(html5::Utf8Char(0xD800), "\xEF\xBF\xBD");
}

}  // namespace
