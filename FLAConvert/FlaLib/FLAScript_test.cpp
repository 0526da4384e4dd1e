/*
 * Tests check the bytes that FLAWriteFilters, FLAWriteAction and FLAComponentParams write against
 * hex strings, which Norm puts into the same form as Hex output. Each test picks the format
 * version with a VersionScope, writes into a fresh oFLABinStream and reads the bytes back with
 * Written. The filter tests go through Filters and One, which wrap a list or a single filter. The
 * action tests cover inline texts, a long script that goes to a side file, and folders where that
 * file cannot be made. The component test feeds hand-assembled action bytes.
 */
#include "FLAConvert/FlaLib/FLAScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "FLAConvert/FlaLib/FLALibRecords.h"
#include "FLAConvert/FlaLib/FLAPageStorage.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroAction.h"

using namespace fla_test;

namespace {

// Used to turn the test's degrees into the radians that the filter angle and the written float are
// built from.
constexpr double kPi = 3.14159265358979323846;

// Writes at version 8 through a page storage over a fresh stream and returns everything written,
// so an empty list gives just the little-endian count 00000000.
std::vector<uint8_t> Filters(std::vector<std::unique_ptr<CSWFFilter>> filters)
{
    VersionScope v(8);
    oFLABinStream os;
    CFLAPageStorage st(&os);
    FLAWriteFilters(st, filters);
    return Written(os);
}

// Takes ownership of a filter made with new by placing it in a one-element list.
template <class F>
std::vector<uint8_t> One(F* filter)
{
    std::vector<std::unique_ptr<CSWFFilter>> list;
    list.emplace_back(filter);
    return Filters(std::move(list));
}

// Reads the four bytes at the offset as a u32 and copies its bits into a float, so the written
// IEEE value can be compared with a computed one.
float FloatAt(const std::vector<uint8_t>& b, size_t at)
{
    const uint32_t bits = U32At(b, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(FLAFilters, DropShadowDefaults)
{
    EXPECT_EQ(Hex(Filters({})), Norm("00000000"));
    EXPECT_EQ(Hex(One(new CSWFFilterShadow)),
              Norm("01000000 00 04 01 01000000 000000FF 0000A040 0000A040 0000A040 DB0F493F"
                   "00000000 00000000 01000000 64000000 00000000"));
}

TEST(FLAFilters, AnglesRoundToWholeDegrees)
{
    const struct {
        double degrees;
        double written;
    } cases[] = {{45.0, 45}, {44.5, 44}, {44.996, 45}, {-44.5, -44}, {0, 0}};
    for (const auto& c : cases) {
        auto* s = new CSWFFilterShadow;
        // The angle is 16.16 fixed-point radians, for example 45° gives 0.785398 × 65536 =
        // 51471.85, rounded to 51472. The detour through int32 makes a negative angle wrap into
        // the unsigned field.
        s->m_angle = static_cast<uint32_t>(static_cast<int32_t>(std::lround(c.degrees * kPi / 180 * 65536)));
        const auto b = One(s);
        // The angle float sits 22 bytes into the filter, after the 4-byte count and the 1-byte
        // kind. The cases show that it is rounded to whole degrees: 44.5 gives 44, −44.5 gives −44
        // and 44.996 gives 45.
        EXPECT_EQ(FloatAt(b, 4 + 1 + 22), static_cast<float>(c.written * kPi / 180)) << c.degrees;
    }
}

TEST(FLAFilters, StrengthsAndQuality)
{
    const struct {
        uint16_t strength;
        uint32_t percent;
    } cases[] = {{256, 100}, {640, 250}, {0, 0}, {65535, 25600}};
    for (const auto& c : cases) {
        auto* g = new CSWFFilterGlow;
        g->m_strength = c.strength;
        g->m_flags = 0xC2;  // inner, knockout, quality 2
        const auto b = One(g);
        // type, 3 4 1, 1, colour, 5.0, blur x, blur y, 0.7854, inner, knockout, quality, strength, 0
        ASSERT_EQ(b.size(), 4 + 1 + 3 + 4 * 11u);
        EXPECT_EQ(Hex(b, 4, 4), Norm("02 03 04 01"));
        EXPECT_EQ(U32At(b, 8 + 20), 0x3F490FF9u);
        EXPECT_EQ(U32At(b, 8 + 24), 1u);
        EXPECT_EQ(U32At(b, 8 + 28), 1u);
        EXPECT_EQ(U32At(b, 8 + 32), 2u);
        // Strength is 8.8 fixed-point and is written as a percent: 256 gives 100, 640 gives 250,
        // and 65535 × 100 / 256 = 25599.6 gives 25600.
        EXPECT_EQ(U32At(b, 8 + 36), c.percent) << c.strength;
    }
    auto* blur = new CSWFFilterBlur;
    // In the expected bytes this passes value appears as quality 3, the 03000000 before the
    // strength of 100 (64000000).
    blur->m_passes = 0x18;
    const auto b = One(blur);
    EXPECT_EQ(Hex(b, 4), Norm("01 03 04 01 01000000 FFFFFFFF 0000A040 0000A040 0000A040 F90F493F"
                              "00000000 00000000 03000000 64000000 00000000"));
}

TEST(FLAFilters, BevelGradientsColourMatrixAndTheRest)
{
    auto* bevel = new CSWFFilterBevel;
    bevel->m_flags = 0x10;  // on top
    const auto b = One(bevel);
    EXPECT_EQ(Hex(b, 4, 12), Norm("03 03 04 01 01000000 000000FF"));
    EXPECT_EQ(Hex(b, b.size() - 12), Norm("00000000 FFFFFFFF 01000000"));

    auto* glow = new CSWFFilterGradientGlow;
    glow->m_numColors = 3;  // more than the arrays hold: two are written
    glow->m_colors = {0xFF0000FF, 0xFFFF0000};
    glow->m_ratios = {0, 255};
    const auto g = One(glow);
    EXPECT_EQ(Hex(g, 4, 12), Norm("04 01 04 01 01000000 000000FF"));
    EXPECT_EQ(Hex(g, g.size() - 32),
              Norm("00000000 02000000 00000000 00000000 00000000 FF0000FF FF000000 0000FFFF"));

    auto* bevel2 = new CSWFFilterGradientBevel;
    bevel2->m_numColors = 0;
    const auto gb = One(bevel2);
    EXPECT_EQ(Hex(gb, 4, 13), Norm("07 01 01 04 01 01000000 000000FF"));

    const auto cm = One(new CSWFFilterAdjustColor);  // identity: no adjustment
    EXPECT_EQ(Hex(cm, 4), Norm("06 01 01 01000000 00000000 00000000 00000000 00000000"));

    // Neither the convolution filter nor an unknown kind (9) writes anything after the count but
    // its kind byte.
    EXPECT_EQ(Hex(One(new CSWFConvolutionFilter)), Norm("01000000 05"));
    EXPECT_EQ(Hex(One(new CSWFFilter(9))), Norm("01000000 09"));
}

// Gives an action that has source text only and no code blocks.
std::unique_ptr<kroAction> Action(const std::string& text)
{
    auto a = std::make_unique<kroAction>();
    a->m_sourceCode = text;
    return a;
}

TEST(FLAAction, InlineTexts)
{
    const auto ten = Action("stop();//x");
    const auto frame = Action("a();");
    const auto init = Action("#initclip 1\r\n");
    const struct {
        int version;
        const kroAction* action;
        const kroAction* extra;
        const char* bytes;
    } cases[] = {
        {8, ten.get(), nullptr, "04000000 01000000 FFFF000000000000 FFFEFF 0A 7300 7400 6F00 7000 2800 2900 3B00 2F00 2F00 7800"},
        {6, ten.get(), nullptr, "01000000 01000000 FFFF000000000000 FFFEFF 0A 7300 7400 6F00 7000 2800 2900 3B00 2F00 2F00 7800"},
        {7, nullptr, nullptr, "04000000 01000000 FFFF000000000000 FFFEFF 00"},
        {6, nullptr, nullptr, "01000000 01000000 FFFF000000000000 00"},
        {8, frame.get(), init.get(), "04000000 01000000 FFFF000000000000 FFFEFF 11 6100 2800 2900 3B00 2300 6900 6E00 6900 7400 6300 6C00 6900 7000 2000 3100 0D00 0A00"},
        {8, nullptr, frame.get(), "04000000 01000000 FFFF000000000000 FFFEFF 04 6100 2800 2900 3B00"},
    };
    for (const auto& c : cases) {
        VersionScope v(c.version);
        oFLABinStream os;
        EXPECT_EQ(FLAWriteAction(c.action, os, c.extra), 0);
        EXPECT_EQ(Hex(Written(os)), Norm(c.bytes)) << c.version;
    }
}

TEST(FLAAction, LongScriptGoesToASideFile)
{
    vex::test::ScratchDir dir;
    // 70000 units is long enough for the text to be moved into a side file. Its first six
    // characters are overwritten so that it starts with "trace(".
    std::string text(70000, 'x');
    text.replace(0, 6, "trace(");
    const auto a = Action(text);
    VersionScope v(8);
    oFLABinStream os;
    os.m_outputFolder = dir.path();
    ASSERT_EQ(FLAWriteAction(a.get(), os, nullptr), 0);
    const auto b = Written(os);
    // "#include \"fla_tmp_as_XXXX.as\"\r\n" is 31 units.
    ASSERT_EQ(b.size(), 16 + 3 + 1 + 31 * 2u);
    EXPECT_EQ(Hex(b, 16, 4), Norm("FFFEFF 1F"));
    std::string line;
    // The include line is ASCII, so the low byte of each UTF-16 unit is its character.
    for (size_t i = 20; i < b.size(); i += 2) line += static_cast<char>(b[i]);
    ASSERT_EQ(line.substr(0, 21), "#include \"fla_tmp_as_");
    EXPECT_EQ(line.substr(25), ".as\"\r\n");
    // Skips `#include "` (10 characters) and keeps the 18-character file name: "fla_tmp_as_" (11),
    // four characters, then ".as".
    const std::string name = line.substr(10, 18);
    const auto file = vex::test::ReadFile(dir.path() + name);
    // The side file holds a UTF-8 byte-order mark followed by the text, unchanged.
    ASSERT_EQ(file.size(), 3 + text.size());
    EXPECT_EQ(Hex(file, 0, 3), "EF BB BF");
    EXPECT_EQ(std::string(file.begin() + 3, file.end()), text);
}

TEST(FLAAction, UnwritableFolderLeavesAnEmptyText)
{
    vex::test::ScratchDir dir;
    const auto a = Action(std::string(70000, 'y'));
    const std::string locked = dir.path() + "locked/";
    // Mode 0500 gives the owner read and search rights but no write right, so no file can be
    // created in the folder.
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    // Three ways the side file cannot be made: a read-only folder, a folder that does not exist,
    // and no folder at all. In each case the result is −1 and an empty text with a length of 00.
    for (const std::string& folder : {locked, dir.path() + "missing/", std::string()}) {
        if (folder == locked && ::geteuid() == 0) continue;  // root writes anyway
        VersionScope v(7);
        oFLABinStream os;
        os.m_outputFolder = folder;
        EXPECT_EQ(FLAWriteAction(a.get(), os, nullptr), -1) << folder;
        EXPECT_EQ(Hex(Written(os), 16), Norm("FFFEFF 00")) << folder;
    }
    // The failed attempt must not leave any file behind in the locked folder.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(FLAComponentParams, FromInitialisationBlocks)
{
    // push "label", "Button"; setVariable; end
    const std::vector<uint8_t> block = Bytes("96 0F00 00 6C6162656C00 00 427574746F6E00 1D 00");
    kroAction a;
    // The blocks tagged 0x200 and 0x40000 are read as initialisation and construction code. The
    // one tagged 0x1 is not, so two identical parameters come back.
    a.m_codeBlocks.push_back({block, 0x200});
    a.m_codeBlocks.push_back({block, 0x1});  // a press handler: not read
    a.m_codeBlocks.push_back({block, 0x40000});
    const auto params = FLAComponentParams(&a);
    ASSERT_EQ(params.size(), 2u);
    for (const auto& p : params) {
        EXPECT_EQ(p->m_valueType, 5);
        EXPECT_EQ(p->m_name, "label");
        EXPECT_EQ(p->m_valueCount, 1u);
        EXPECT_EQ(p->m_values, std::vector<std::string>{"Button"});
    }
    // A block tagged 0x4 alone gives no parameters, and neither does a null action.
    kroAction none;
    none.m_codeBlocks.push_back({block, 0x4});
    EXPECT_TRUE(FLAComponentParams(&none).empty());
    EXPECT_TRUE(FLAComponentParams(nullptr).empty());
}

}  // namespace
