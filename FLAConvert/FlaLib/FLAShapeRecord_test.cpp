/*
 * Tests write shapes through a CFLAShape that borrows the shape, and split the output after the
 * class tag into the head, the edge count and the rest for hex comparison. The shapes come from
 * the M, S, L and C record helpers or are built by hand. The tests cover the head per version, the
 * edge-record encoding, the size-code ranges, every fill kind, the 255-stop cap on gradients, and
 * line styles per version.
 */
#include "FLAConvert/FlaLib/FLAShapeRecord.h"

#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FlaModel_test.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "VAVIza/CSWFLib/kroImage.h"

using namespace fla_test;

namespace {

constexpr size_t kTag = 16;  // new-class tag of "CPicShape"

// The shape record's body: head (up to the edge count), styles, edges, tail.
struct Parts {
    std::string head, count, rest;
};

Parts WriteShape(kroShape& shape, int version)
{
    VersionScope v(version);
    oFLABinStream os;
    CFLAPageStorage st(&os);
    CFLAShape rec(&shape, true);
    // The shape entry is expected to be numbered 2.
    EXPECT_EQ(st.WriteEntry(rec), 2);
    const auto b = Written(os);
    // The head is 37 bytes at version 7 and 39 from version 8, where the container part before the
    // version byte is two bytes longer.
    const size_t head = 29 + (version >= 8 ? 10 : 8);
    return {Hex(b, kTag, head), Hex(b, kTag + head, 4), Hex(b, kTag + head + 4)};
}

TEST(FLAShapeRecord, HeadAndEmptyShape)
{
    kroShape empty;
    const Parts v7 = WriteShape(empty, 7);
    EXPECT_EQ(v7.head, Norm("03 0000 00000080 00000080 02 0000 01000000 00000000 00000000 0100 00000000 00000000 05"));
    EXPECT_EQ(v7.count, Norm("00000000"));
    EXPECT_EQ(v7.rest, Norm("0000 0000 00 00000000"));  // no styles, no edges, tail
    const Parts v8 = WriteShape(empty, 8);
    const std::string v8Start = Norm("03 0000 00000080 00000080 0000 03");
    EXPECT_EQ(v8.head.substr(0, v8Start.size()), v8Start);
}

TEST(FLAShapeRecord, EdgeRecords)
{
    // Worked example for the second case: the move (100, 100) is small (code 1), so 100 × 256 is
    // written as 0064. The anchor (200, −3) is medium (0x30), giving 400 = 9001 and −6 = FAFF.
    // Flags 0xC0 | 0x30 | 0x01 = F1.
    const struct {
        const char* what;
        std::vector<Rec> recs;
        const char* count;
        const char* edges;
    } cases[] = {
        {"a style change without edge writes nothing", {M(10, 10), S(1, 0, 0)}, "00000000", ""},
        {"move, fill 1 and a medium anchor", {M(100, 100), S(-1, 2, -1), L(200, -3)}, "01000000",
         "F1 00 00 02 0064 0064 9001 FAFF"},
        {"a large move takes 32-bit values", {M(20000, 0), L(1, 0)}, "01000000",
         "D2 00 00 00 00204E00 00000000 0001 0000"},
        {"style indices of 300 take 16 bits", {S(300, 0, 0), L(1, 1)}, "01000000",
         "51 0000 2C01 0000 0000 0000 0001 0001"},
        {"zero edges are skipped; the move waits", {M(5, 5), L(0, 0), C(0, 0, 0, 0), C(3, 3, -3, -3), L(1, 0)},
         "01000000", "D1 00 00 00 0005 0005 0001 0000"},
        {"a curve: control from the start, anchor from the start", {C(10, 0, 10, 20)}, "01000000",
         "14 000A 0000 0014 0014"},
        {"moves are relative to the pen", {L(100, 0), M(100, 50), L(1, 0)}, "02000000",
         "10 0064 0000 D1 00 00 00 0000 0032 0001 0000"},
    };
    for (const auto& c : cases) {
        auto shape = ShapeOf(c.recs);
        const Parts p = WriteShape(*shape, 7);
        EXPECT_EQ(p.count, Norm(c.count)) << c.what;
        // No fill and no line styles (0000 0000), the edges, then the tail.
        EXPECT_EQ(p.rest, Norm(std::string("0000 0000 ") + c.edges + " 00 00000000")) << c.what;
    }
}

TEST(FLAShapeRecord, SizeCodes)
{
    const struct {
        int64_t x, y;
        uint8_t move, control, anchor;
    } cases[] = {
        {0, 0, 1, 4, 16}, {127, -127, 1, 4, 16}, {128, 0, 3, 12, 48}, {0, -16383, 3, 12, 48},
        {16384, 0, 2, 8, 32}, {0, -20000, 2, 8, 32},
    };
    for (const auto& c : cases) {
        // The bounds are inclusive and are checked on both coordinates, so −16383 is still medium
        // and 16384 is large.
        EXPECT_EQ(FLAMoveSize(c.x, c.y), c.move) << c.x << "," << c.y;
        EXPECT_EQ(FLAControlSize(c.x, c.y), c.control) << c.x << "," << c.y;
        EXPECT_EQ(FLAAnchorSize(c.x, c.y), c.anchor) << c.x << "," << c.y;
    }
}

TEST(FLAShapeRecord, FillKinds)
{
    kroImage image;
    image.m_id = 7;
    const struct {
        FILLSTYLETYPE type;
        int version;
        const char* bytes;  // after the colour
    } cases[] = {
        {fillSolid, 7, "0000"},
        {fillRepeatBitmap, 7, "4000 00000100 00000000 00000000 00000100 00000000 00000000 0700"},
        {fillClippedBitmap, 7, "4100 00000100 00000000 00000000 00000100 00000000 00000000 0700"},
        {fillRepeatBitmapHard, 7, "4100 00000100 00000000 00000000 00000100 00000000 00000000 0700"},
        {fillClippedBitmapHard, 7, "4100 00000100 00000000 00000000 00000100 00000000 00000000 0700"},
        {fillLinearGradient, 7, "1000 00000100 00000000 00000000 00000100 00000000 00000000 02 00 11223344 FF 55667788"},
        {fillRadialGradient, 8,
         "1200 00000100 00000000 00000000 00000100 00000000 00000000 02 00010000 03000000 00 11223344 FF 55667788"},
        {fillNone, 7, ""},
    };
    // Each fill has the colour 01020304 and image 7. The gradient kinds get two stops, spread 2,
    // interpolation 1 and focal point 0x100, which version 8 writes as 00010000 and 03000000. The
    // expected rest is: fill count 1, colour, the kind's bytes, no lines, tail.
    for (const auto& c : cases) {
        kroShape shape;
        auto fill = std::make_unique<kroFillStyle>(c.type);
        fill->m_color = kroColor(1, 2, 3, 4);
        fill->m_image = &image;
        if (fill->IsGradient()) {
            fill->m_gradient = std::make_unique<kroGradient>();
            fill->m_gradient->AddGradRecord(new kroGradientRecord(0, kroColor(0x11, 0x22, 0x33, 0x44)));
            fill->m_gradient->AddGradRecord(new kroGradientRecord(255, kroColor(0x55, 0x66, 0x77, 0x88)));
            fill->m_gradient->m_spreadMode = 2;
            fill->m_gradient->m_interpolationMode = 1;
            fill->m_gradient->m_focalPoint = 0x100;
        }
        shape.m_fillStyles.push_back(std::move(fill));
        const Parts p = WriteShape(shape, c.version);
        EXPECT_EQ(p.rest, Norm(std::string("0100 01020304 ") + c.bytes + " 0000 00 00000000")) << c.type;
    }
}

TEST(FLAShapeRecord, GradientOf300StopsKeeps255)
{
    kroShape shape;
    auto fill = std::make_unique<kroFillStyle>(fillLinearGradient);
    fill->m_gradient = std::make_unique<kroGradient>();
    for (int i = 0; i < 300; ++i) fill->m_gradient->AddGradRecord(new kroGradientRecord(uint8_t(i), kroColor()));
    shape.m_fillStyles.push_back(std::move(fill));
    const auto rest = Bytes(WriteShape(shape, 7).rest);
    // count, colour, kind, matrix, stop count, 255 stops of 5 bytes, no lines, tail
    ASSERT_EQ(rest.size(), 2 + 4 + 2 + 24 + 1 + 255 * 5 + 2 + 5u);
    // The stop count byte comes after the fill count (2), colour (4), kind (2) and matrix (24), at
    // offset 32.
    EXPECT_EQ(rest[32], 255);
}

TEST(FLAShapeRecord, LineStylesPerVersion)
{
    kroShape shape;
    auto line = std::make_unique<kroLineStyle>();
    line->m_width = 40;
    line->m_color = kroColor(9, 8, 7, 255);
    line->m_cap = 2;
    line->m_join = 1;
    line->m_pixelHinting = 1;
    line->m_scaleFlags = 3;
    shape.m_lineStyles.push_back(std::move(line));
    // Width 40 is written as 28000000. Version 8 adds hinting, scale flags, cap, join, the miter
    // limit, the colour again and a fill kind.
    EXPECT_EQ(WriteShape(shape, 7).rest, Norm("0000 0100 090807FF 28000000 0000 00 00000000"));
    EXPECT_EQ(WriteShape(shape, 8).rest,
              Norm("0000 0100 090807FF 28000000 0000 01 03 02 01 0003 090807FF 0000 00 00000000"));
    shape.m_lineStyles[0]->m_fillStyle = std::make_unique<kroFillStyle>(fillSolid);
    // A solid fill style on a line writes 0000, the same as no fill.
    EXPECT_EQ(WriteShape(shape, 9).rest,
              Norm("0000 0100 090807FF 28000000 0000 01 03 02 01 0003 090807FF 0000 00 00000000"));
}

}  // namespace
