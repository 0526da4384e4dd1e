/*
 * Tests the publish-settings and colour-definition blocks by writing them and reading bytes back
 * at fixed offsets. It covers property order, version-dependent fields, swatch block sizes and
 * reference counts, and chosen cells. It also compares the generated swatch block with the one
 * found after the CColorDef header in sample documents.
 */
#include "FLAConvert/FlaLib/FLAPublishSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

using namespace fla_test;

namespace {

// Answers a copy of the property names for whole-vector comparison.
std::vector<std::string> Names(const CFLAPublishSetting& p) { return p.m_propertyNames; }

// The order is the constructor's two paths, then the script properties, then the player ones.
// Script version 2 adds only one property, giving three.
TEST(FLAPublishSetting, PropertyOrder)
{
    CFLAPublishSetting p;
    p.SetLinkageName("Main");
    p.SetVersionInfo(9, 0);
    p.SetPublishASVersion(3);
    p.SetLinkageName("Later");
    p.SetPublishPlayerVersion(10);
    const std::vector<std::string> names = {"Vector::Package Paths", "Vector::AS3 Package Paths",
                                            "Vector::ActionScriptVersion", "Vector::DocumentClass",
                                            "Vector::UseAS3Namespace", "Vector::Version", "Vector::External Player"};
    EXPECT_EQ(Names(p), names);
    EXPECT_EQ(p.m_propertyValues[2], "3");
    EXPECT_EQ(p.m_propertyValues[3], "Main");  // copied when the call was made
    EXPECT_EQ(p.m_propertyValues[5], "10");
    EXPECT_EQ(p.m_propertyValues[6], "Flash Player 10");

    CFLAPublishSetting two;
    two.SetPublishASVersion(2);
    EXPECT_EQ(two.m_propertyNames.size(), 3u);
}

// Stage colour at 56 and the default second colour at 60 read back little-endian. After word C,
// version 7 adds six bytes before the count 02 00 and the first name length 0x15, 21 for
// "Vector::Package Paths". The last 14 bytes are the end word and closing run.
TEST(FLAPublishSetting, VersionFieldsAndStageColour)
{
    struct Case {
        int version;
        const char* afterWordC;  // bytes after word C up to the first name
    };
    const Case cases[] = {{6, "02 00  15"}, {7, "00 00 01 00 00 00  02 00  15"}};
    for (const Case& c : cases) {
        VersionScope v(6);  // names in the narrow form
        CFLAPublishSetting p;
        p.SetVersionInfo(c.version, 0);
        p.m_stageColor = 0xFF996633;
        oFLABinStream s;
        p.WriteToStream(s);
        const auto b = Written(s);
        EXPECT_EQ(Hex(b, 56, 4), "33 66 99 FF");
        EXPECT_EQ(Hex(b, 60, 4), "C0 C0 C0 FF");
        const std::string tail = Norm(c.afterWordC);
        EXPECT_EQ(Hex(b, 75, Bytes(tail).size()), tail) << c.version;
        EXPECT_EQ(Hex(b, b.size() - 14), Norm("FF FF FF FF  00 00 01 00 00 00 00 00 FC 00"));
    }
}

// Start of the colour bytes of solid cell `i` inside a swatch block.
size_t CellAt(size_t i) { return i == 0 ? 0 : 13 + (i - 1) * 15 + 2; }

// Each non-empty block holds 251 solid plus 7 gradient references, 258. Removing the byte at
// offset 3778, just after the solids, turns version 10's block into version 9's.
TEST(FLAColorDef, BlockSizesAndReferences)
{
    struct Case {
        int version;
        size_t size;
    };
    const Case cases[] = {{6, 4167}, {7, 4167}, {8, 4223}, {9, 4223}, {10, 4224}, {5, 0}, {11, 0}};
    for (const Case& c : cases) {
        std::vector<unsigned char> block = CFLAColorDef::SwatchTemplate(c.version);
        EXPECT_EQ(block.size(), c.size) << c.version;
        if (block.empty()) continue;
        EXPECT_EQ(CFLAColorDef::PatchReferences(block, 0x8007), 258) << c.version;
        EXPECT_EQ(CFLAColorDef::PatchReferences(block, 0x8007), 0) << c.version;
    }
    EXPECT_EQ(CFLAColorDef::SwatchTemplate(8), CFLAColorDef::SwatchTemplate(9));
    std::vector<unsigned char> ten = CFLAColorDef::SwatchTemplate(10);
    ten.erase(ten.begin() + CellAt(252) - 2);  // the byte 01 after the solid swatches
    EXPECT_EQ(ten, CFLAColorDef::SwatchTemplate(9));
}

// Cell 148 in version 8 is row 7's key colour, 00FF00: hue 80, saturation 239, luminance 120. In
// version 7 the same colour sits at 147 after the shift and carries the override hue 0.
TEST(FLAColorDef, CellsOfTheRule)
{
    struct Case {
        int version;
        size_t cell;
        const char* bytes;  // schema, colour, kind, hue, saturation, luminance
    };
    const Case cases[] = {
        {8, 0, "04 00 00 00 FF 00 00 00 00 00 00 00 00"},
        {8, 4, "04 00 33 00 FF 00 00 50 00 EF 00 18 00"},    // 003300
        {8, 148, "04 00 FF 00 FF 00 00 50 00 EF 00 78 00"},  // 00FF00 by the rule
        {8, 251, "04 FF FF FF FF 00 00 00 00 00 00 F0 00"},
        {7, 0, "03 00 00 00 FF 00 00 00 00 00 00 00 00"},    // the first black is left out
        {7, 2, "03 00 00 00 FF 00 00 50 00 EF 00 00 00"},    // one of the nine cells
        {7, 147, "03 00 FF 00 FF 00 00 00 00 EF 00 78 00"},
        {7, 214, "03 99 66 CC FF 00 00 E4 00 78 00 90 00"},
        {7, 251, "03 00 00 00 FF 00 00 00 00 00 00 00 00"},  // the added black
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> block = CFLAColorDef::SwatchTemplate(c.version);
        EXPECT_EQ(Hex(block, CellAt(c.cell), 13), Norm(c.bytes)) << c.version << " cell " << c.cell;
    }
}

// Fifteen header bytes then the 4223-byte block; the first reference, after the 13-byte first
// cell, is patched to 0A 80.
TEST(FLAColorDef, ClassHeaderThenPatchedBlock)
{
    oFLABinStream s;
    CFLAColorDef def(8, 0x800A);
    def.WriteToStream(s);
    const auto b = Written(s);
    ASSERT_EQ(b.size(), 15u + 4223u);
    EXPECT_EQ(Hex(b, 0, 15), Norm("FF FF 00 00 09 00 43 43 6F 6C 6F 72 44 65 66"));
    EXPECT_EQ(Hex(b, 15 + 13, 2), "0A 80");
}

// The swatch block in the authoring tool's own documents, one scene each.
TEST(FLAColorDef, AgreesWithTheToolsDocuments)
{
    // Needs the sample documents and python3: the script extracts each Contents stream, then the
    // bytes after the CColorDef header are compared with SwatchTemplate.
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    struct Case {
        const char* document;
        int version;
    };
    const Case cases[] = {{"corpus/avm1/lessthan_swf4/test.fla", 7},
                          {"corpus/avm1/loadmovie/target.fla", 8},
                          {"corpus/avm1/form_loader_encoding_2/test.fla", 10}};
    const std::string script = std::string(FLA_TESTDATA_DIR) + "/fla_streams.py";
    vex::test::ScratchDir dir;
    for (const Case& c : cases) {
        const std::string out = dir.file("contents.bin");
        ASSERT_TRUE(vex::test::RunTool({"/usr/bin/python3", script, "extract", vex::test::Fixture(c.document),
                                        "Contents", out}))
            << c.document;
        const std::vector<uint8_t> contents = vex::test::ReadFile(out);
        ASSERT_GE(contents.size(), 2u);
        EXPECT_EQ(contents[0], c.version == 7 ? 0x38 : c.version == 8 ? 0x3F : 0x47) << c.document;
        const std::vector<uint8_t> head = Bytes("FF FF 00 00 09 00 43 43 6F 6C 6F 72 44 65 66");
        const auto at = std::search(contents.begin(), contents.end(), head.begin(), head.end());
        ASSERT_NE(at, contents.end()) << c.document;
        const std::vector<unsigned char> ours = CFLAColorDef::SwatchTemplate(c.version);
        const size_t start = (at - contents.begin()) + head.size();
        ASSERT_GE(contents.size(), start + ours.size());
        std::set<size_t> differing;
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != contents[start + i]) differing.insert(i);
        // Versions 8 and 10 must match byte for byte.
        if (c.version != 7) {
            EXPECT_TRUE(differing.empty()) << c.document << ": " << differing.size() << " bytes differ";
            continue;
        }
        // Version 7: only inside the hue, saturation and luminance of the nine cells.
        std::set<size_t> allowed;
        // Version 7 may differ only in bytes 7 to 12 of the nine overridden cells, and must differ
        // somewhere.
        for (size_t cell : {2, 119, 120, 122, 123, 124, 147, 168, 214})
            for (size_t k = 7; k < 13; ++k) allowed.insert(CellAt(cell) + k);
        for (size_t i : differing) EXPECT_TRUE(allowed.count(i)) << c.document << " differs at " << i;
        EXPECT_FALSE(differing.empty());
    }
}

}  // namespace
