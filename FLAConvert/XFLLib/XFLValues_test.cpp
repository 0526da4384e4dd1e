/*
 * Checks the XFL value helpers against expected texts and runs XmlLintProblem on each built
 * document to check that it is well-formed. Covered are number and colour formatting, the layer
 * colour cycle and its Reset, the attributes of the colour, matrix and colour-transform builders,
 * sanitising of movie texts, and script output. Scripts are also read back through the external
 * xmllint when it is installed. The long-script test sets the thread's AS2ROOT to a scratch folder
 * and clears it at the end, since the value would otherwise carry into later tests on the same
 * thread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "Platform/testsupport/Regex_test.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroValues.h"

using xfltest::Attributes;
using xfltest::Doc;
using xfltest::XmlLintProblem;

namespace {

TEST(XFLValues, Numbers)
{
    EXPECT_EQ(GetString(0), "0");
    EXPECT_EQ(GetString(-15), "-15");
    // The most negative int keeps all its digits.
    EXPECT_EQ(GetString(std::numeric_limits<int>::min()), "-2147483648");
    struct Case {
        float x;
        int decimals;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 1e38f shows the float's exact decimal expansion rather than a rounded form, and -0.001 keeps
    // its sign at 2 decimals.
    const std::vector<Case> cases = {
        {12.0f, 2, "12.00"},       {-0.001f, 2, "-0.00"},  {0.5019608f, 8, "0.50196081"},
        {-3.5f, 2, "-3.50"},       {0.0f, 8, "0.00000000"}, {inf, 2, "0.00"},
        {-inf, 8, "0.00000000"},   {std::nanf(""), 2, "0.00"},
        {1e38f, 2, "99999996802856924650656260769173209088.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetString(c.x, c.decimals), c.text) << c.x;
    for (const auto& [rgb, text] : std::vector<std::pair<unsigned long, const char*>>{
             {0xFF, "#0000FF"}, {0, "#000000"}, {0xFFFFFF, "#FFFFFF"}, {0x12AB3C, "#12AB3C"}})
        EXPECT_EQ(GetColorString(rgb), text);
}

TEST(XFLValues, LayerColours)
{
    const std::vector<std::string> table = {
        "#FF800A", "#9933CC", "#4FFF4F", "#FF4F4F", "#4F80FF", "#808080", "#4FFFFF",
        "#FF4FFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF",
        "#000000", "#0066CC", "#663399", "#33CCFF", "#CC33CC", "#CCCCCC",
    };
    XFLLayerColor::Reset();
    // 21 calls cover the whole table and the wrap back to its first colour.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(XFLLayerColor::GetLayerColor(), table[static_cast<size_t>(i % 20)]) << i;
    // A fixed index does not move the cycle: 23 wraps to entry 3, and the cycle resets right
    // after.
    EXPECT_EQ(XFLLayerColor::GetLayerColor(23), "#FF4F4F");
    // A second export starts the cycle again.
    XFLLayerColor::Reset();
    EXPECT_EQ(XFLLayerColor::GetLayerColor(), "#FF800A");
    EXPECT_EQ(XFLLayerColor::GetLayerColor(), "#9933CC");
}

TEST(XFLValues, Elements)
{
    struct Case {
        const char* what;
        std::function<void(Doc&)> build;
        const char* element;
        const char* attributes;
    };
    // Each case builds into a fresh Doc. Attributes and SortedAttributes both sort, so the
    // comparison ignores the order in which the builders set attributes.
    const std::vector<Case> cases = {
        {"opaque colour", [](Doc& d) { kroColor c(255, 0, 0); XFLSolidColor(&c).BuildColor(d.root, d.doc); },
         "SolidColor", "color=\"#FF0000\""},
        {"translucent colour", [](Doc& d) { kroColor c(1, 2, 3, 128); XFLSolidColor(&c).BuildColor(d.root, d.doc); },
         "SolidColor", "color=\"#010203\" alpha=\"0.50196081\""},
        {"colour attribute", [](Doc& d) { XFLSolidColor::AppendColorAttribute(d.root, "shadowColor", 0x800000FF); },
         "r", "shadowColor=\"#FF0000\" alpha=\"0.50196081\""},
        {"identity matrix", [](Doc& d) { kroMatrix m; XFLMatrix(&m).BuildMatrix(d.root, d.doc); },
         "Matrix", "a=\"1.00000000\" d=\"1.00000000\" b=\"0.00000000\" c=\"0.00000000\" tx=\"0.00\" ty=\"0.00\""},
        {"translated matrix", [](Doc& d) { kroMatrix m(0.5f, -2, 0.25f, -0.125f, 30, -7); XFLMatrix(&m).BuildMatrix(d.root, d.doc); },
         "Matrix", "a=\"0.50000000\" d=\"-2.00000000\" b=\"0.25000000\" c=\"-0.12500000\" tx=\"1.50\" ty=\"-0.35\""},
        {"identity colour transform", [](Doc& d) { kroCxform c; XFLCxForm(&c).BuildMatrix(d.root, d.doc); },
         "Color", "alphaMultiplier=\"1.00000000\" redMultiplier=\"1.00000000\" blueMultiplier=\"1.00000000\" "
                  "greenMultiplier=\"1.00000000\" alphaOffset=\"0\" redOffset=\"0\" blueOffset=\"0\" greenOffset=\"0\""},
        {"colour transform", [](Doc& d) {
             kroCxform c;
             // The NaN blue multiplier is expected as 0, and the offsets include both ends of
             // -255..255.
             c.aa = 0.5f; c.ab = -10; c.ra = 2; c.rb = 255; c.ga = 0; c.gb = 3; c.ba = NAN; c.bb = -255;
             XFLCxForm(&c).BuildMatrix(d.root, d.doc); },
         "Color", "alphaMultiplier=\"0.50000000\" redMultiplier=\"2.00000000\" blueMultiplier=\"0.00000000\" "
                  "greenMultiplier=\"0.00000000\" alphaOffset=\"-10\" redOffset=\"255\" blueOffset=\"-255\" greenOffset=\"3\""},
    };
    for (const Case& c : cases) {
        Doc d;
        c.build(d);
        EXPECT_EQ(Attributes(d.root, c.element), xfltest::SortedAttributes(c.attributes)) << c.what << "\n" << d.Text();
        // An empty problem text means xmllint found the document well-formed.
        EXPECT_EQ(XmlLintProblem(d.Text()), "") << c.what;
    }
    Doc d;
    kroMatrix m;
    XFLMatrix(&m).BuildMatrix(d.root, d.doc);
    // The lowercase holder element must wrap the Matrix element.
    EXPECT_NE(d.Text().find("<matrix>"), std::string::npos) << d.Text();
}

// Names and other texts from the movie survive as well-formed attributes.
TEST(XFLValues, MovieTexts)
{
    // Control bytes, bytes XML text may not carry, markup characters and an embedded NUL. The
    // explicit lengths keep the NUL, where a plain literal would end at it.
    const std::vector<std::string> hostile = {
        std::string("a\x01\x1F" "b", 4), "x\xEF\xBF\xBEy", "\xFF\xC3", "]]>&<\"'", std::string("\0z", 2),
    };
    for (const std::string& text : hostile) {
        Doc d;
        XFLSetMovieText(d.root, "name", text);
        EXPECT_EQ(XmlLintProblem(d.Text()), "") << text;
    }
}

// The script read back by xmllint, CDATA sections joined.
std::string ScriptBack(const std::string& text)
{
    using vex::swfsdk::test::RunCapture;
    // The document is written in binary so its line ends stay as built. xmllint is asked for the
    // string value of the script element, which joins split CDATA sections into one text.
    vex::test::ScratchDir dir;
    const std::string file = dir.file("s.xml");
    std::ofstream(file, std::ios::binary) << text;
    std::string out;
    // A failed run returns a marker no case expects, so that comparison fails.
    if (RunCapture({"xmllint", "--xpath", "string(//script)", file}, &out) != 0)
        return "<unreadable>";
    // One trailing newline from the tool's output is dropped before comparing.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(XFLValues, Scripts)
{
    struct Case {
        const char* what;
        std::string action, init;
        std::string expected;  // as read back; "-" for no Actionscript element
    };
    // CRLF in a script reads back as LF because XML parsers normalise line ends. The init text
    // must come before the action's, and the "]]>" in the cdata-end case must survive the CDATA
    // split.
    const std::vector<Case> cases = {
        {"none", "", "", "-"},
        {"plain", "stop();\r\n", "", "stop();\n"},
        {"init first", "play();", "#initclip 1\r\nx=1;\r\n#endinitclip\r\n", "#initclip 1\nx=1;\n#endinitclip\nplay();"},
        {"cdata end", "if (a[b[i]]>0) f();", "", "if (a[b[i]]>0) f();"},
        {"hostile", std::string("a\x01\x02" "b\xEF\xBF\xBE\xFF]]>c", 12), "", "ab\xEF\xBF\xBD]]>c"},
        {"inline at the limit", std::string(65535, 'x'), "", std::string(65535, 'x')},
    };
    for (const Case& c : cases) {
        kroAction action, init;
        action.m_sourceCode = c.action;
        init.m_sourceCode = c.init;
        Doc d;
        // An empty init string is passed as a null pointer, covering the null branch of
        // ScriptText.
        XFLAction(&action, c.init.empty() ? nullptr : &init).BuildAction(d.root, d.doc);
        const std::string text = d.Text();
        if (c.expected == "-") {
            EXPECT_EQ(text.find("Actionscript"), std::string::npos) << c.what;
            continue;
        }
        EXPECT_EQ(XmlLintProblem(text), "") << c.what;
        // The read-back is compared only where xmllint is installed; the well-formedness check
        // runs everywhere.
        if (vex::swfsdk::test::HaveProgram("xmllint")) {
            EXPECT_EQ(ScriptBack(text), c.expected) << c.what;
        }
    }
    Doc d;
    // Both actions null must add no element.
    XFLAction(nullptr, nullptr).BuildAction(d.root, d.doc);
    EXPECT_EQ(d.Text().find("Actionscript"), std::string::npos);
}

// Scripts beyond 65535 bytes go into a new side file in the export root,
// unless none can be made there.
TEST(XFLValues, LongScripts)
{
    vex::test::ScratchDir dir;
    kroAction action;
    // One byte over kMaxInlineScript, so a side file is expected.
    action.m_sourceCode = std::string(65536, 'y');
    XFLAction::AS2ROOT() = dir.path();
    Doc d;
    XFLAction(&action, nullptr).BuildAction(d.root, d.doc);
    const std::string text = d.Text();
    EXPECT_EQ(XmlLintProblem(text), "");
    std::smatch m;
    // The include line must sit directly before the end of the CDATA section, naming a file with
    // four alphanumeric characters after the prefix.
    ASSERT_TRUE(std::regex_search(text, m, std::regex("#include \"(xfl_tmp_as_[A-Za-z0-9]{4}\\.as)\"\r\n\\]\\]>")))
        << text.substr(0, 300);
    const auto bytes = vex::test::ReadFile(dir.file(m[1].str()));
    // The file holds the three header bytes plus every script byte.
    ASSERT_EQ(bytes.size(), 3u + 65536u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "\xEF\xBB\xBF");
    // None of the script may remain inline.
    EXPECT_EQ(text.find("yyyy"), std::string::npos);

    // A second long script gets a file of its own.
    Doc again;
    XFLAction(&action, nullptr).BuildAction(again.root, again.doc);
    // The second document must not name the first side file.
    EXPECT_EQ(again.Text().find(m[1].str()), std::string::npos);

    // An unwritable or unset root keeps the script inline.
    action.m_sourceCode = std::string(70000, 'z');
    // A folder that cannot be written and an empty root both keep the whole 70000-byte script
    // inline, with no include line.
    for (const char* root : {"/proc/nonexistent/", ""}) {
        XFLAction::AS2ROOT() = root;
        Doc e;
        XFLAction(&action, nullptr).BuildAction(e.root, e.doc);
        EXPECT_NE(e.Text().find(std::string(70000, 'z')), std::string::npos) << root;
        EXPECT_EQ(e.Text().find("#include"), std::string::npos);
    }
    // Clears the thread's root so later tests on this thread see none.
    XFLAction::AS2ROOT().clear();
}

}  // namespace
