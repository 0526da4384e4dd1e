/*
 * Tests kroMorphShape by assembling tag bodies bit by bit and byte by byte, parsing them with
 * ParseMorphShape, and checking the two shapes, their styles and records, the merged bounds, the
 * bitmap-id rewrite, truncated and out-of-range input, and the clone, stream and library paths.
 * MorphBody lays out start and end bounds, the end-edges offset, the styles and both edge lists in
 * tag order. Parsed sets the version and the raw bytes before parsing, because the header layout
 * depends on the version. Images are registered in the fixture's library by id so that bitmap
 * fills can resolve them.
 */
#include "VAVIza/CSWFLib/kroMorphShape.h"

#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

using kro_test::ModelTest;
using swftest::BitWriter;
using swftest::Bytes;

class MorphTest : public ModelTest {
protected:
    kroImage* AddImage(uint16_t id)
    {
        // Tests that delete an image first remove it from the library with RemoveObj.
        auto* image = new kroImage();
        image->m_id = id;
        Lib().AddObj(image, false);
        return image;
    }
};

// Start edges: move to (10, 20) with fill 0 = 1 and line 1, a straight edge, the end.
Bytes StartEdges()
{
    // Fill and line index widths are one bit each (4-bit count fields), so the change record's
    // fill0 and line indices take one bit apiece.
    BitWriter w;
    w.Bits(1, 4);
    w.Bits(1, 4);
    // Type flag 0: a non-edge (change) record.
    w.Bits(0, 1);
    w.Bits(0x0B, 5);  // line, fill0, move
    // A 5-bit count of 6 gives 6-bit signed move coordinates, wide enough for 10 and 20.
    w.Bits(6, 5);
    w.Bits(10, 6);
    w.Bits(20, 6);
    // fill0 index 1, then line index 1, each in the one bit set above.
    w.Bits(1, 1);
    w.Bits(1, 1);
    w.Bits(1, 1);  // edge
    w.Bits(1, 1);  // straight
    // Field 7 means 7 + 2 = 9 bits per delta; signed 9 bits hold 100.
    w.Bits(7, 4);
    // General-line flag set, so both dx (100) and dy (0) follow.
    w.Bits(1, 1);
    w.Bits(100, 9);
    w.Bits(0, 9);
    // Six zero bits form the end record.
    w.Bits(0, 6);
    return w.Finish();
}

// End edges: a vertical edge of 30, the end.
Bytes EndEdges()
{
    BitWriter w;
    // Zero-width fill and line indices, since the end shape's change records carry no style
    // indices.
    w.Bits(0, 4);
    w.Bits(0, 4);
    w.Bits(3, 2);  // edge, straight
    w.Bits(5, 4);  // 7 bits
    // General-line flag clear, then the vertical flag set, so only dy is stored.
    w.Bits(0, 1);
    w.Bits(1, 1);  // vertical
    // dy = 30 fits the 7-bit signed field, whose maximum is 63.
    w.Bits(30, 7);
    w.Bits(0, 6);
    return w.Finish();
}

// A morph body (after the id): bounds, offset, the given styles, both edges.
Bytes MorphBody(int version, const Bytes& fills, const Bytes& lines)
{
    Bytes body = swftest::Rect(0, 100, 0, 100);
    swftest::Append(body, swftest::Rect(-50, 60, 10, 300));
    // DefineMorphShape2 adds start and end edge bounds and a flags byte before the offset.
    if (version == 2) {
        swftest::Append(body, swftest::Rect(0, 100, 0, 100));
        swftest::Append(body, swftest::Rect(0, 100, 0, 100));
        swftest::U8(body, 0);
    }
    const Bytes start = StartEdges();
    // The offset spans the fill styles, line styles and start edges (each style list including its
    // count byte), so it lands on the first byte of the end edges.
    swftest::U32(body, static_cast<uint32_t>(fills.size() + lines.size() + start.size()));
    swftest::Append(body, fills);
    swftest::Append(body, lines);
    swftest::Append(body, start);
    swftest::Append(body, EndEdges());
    return body;
}

// Count 1, type 0x00 (solid), then the start colour 1,2,3,4 and the end colour 5,6,7,8.
Bytes SolidFill() { return {1, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}; }

// Count byte, fill type, little-endian image id, start matrix, end matrix. Callers drop the count
// byte with begin() + 1 when adding the fill to a longer list.
Bytes BitmapFill(uint8_t type, uint16_t id)
{
    Bytes b{1, type};
    swftest::U16(b, id);
    swftest::Append(b, swftest::Matrix(20, 0));
    swftest::Append(b, swftest::Matrix(0, 40));
    return b;
}

// One LINESTYLE (v1) or MORPHLINESTYLE2 with the given flags and solid colours.
Bytes OneLine(int version, uint8_t f1 = 0, uint8_t f2 = 0)
{
    // Count 1, start width 20, end width 40; version 2 adds two flag bytes and, when f1 has 0x20,
    // a miter limit; then the start colour red and the end colour blue.
    Bytes b{1};
    swftest::U16(b, 20);
    swftest::U16(b, 40);
    if (version == 2) {
        b.insert(b.end(), {f1, f2});
        if (f1 & 0x20) swftest::U16(b, 0x0300);
    }
    b.insert(b.end(), {255, 0, 0, 255, 0, 0, 255, 255});
    return b;
}

// The EXPECT lets a test go on after a wrong return value, so later checks still report.
std::unique_ptr<kroMorphShape> Parsed(int version, const Bytes& body, int expected = 1)
{
    auto morph = std::make_unique<kroMorphShape>();
    morph->m_version = static_cast<uint8_t>(version);
    morph->SetData(body.data(), static_cast<uint32_t>(body.size()));
    EXPECT_EQ(morph->ParseMorphShape(), expected);
    return morph;
}

TEST_F(MorphTest, ParsesBothShapesAndTheirBounds)
{
    for (int version : {1, 2}) {
        auto morph = Parsed(version, MorphBody(version, SolidFill(), OneLine(version)));
        const kroShape& start = *morph->m_startShape;
        const kroShape& end = *morph->m_endShape;
        EXPECT_EQ(start.m_bounds, kroRect(0, 0, 100, 100));
        EXPECT_EQ(end.m_bounds, kroRect(-50, 10, 60, 300));
        // The morph bounds are the union of both: x from -50 to 100 and y from 0 to 300 give
        // kroRect(-50, 0, 100, 300).
        EXPECT_EQ(morph->m_bounds, kroRect(-50, 0, 100, 300));
        ASSERT_EQ(start.GetFillStyleCount(), 1);
        ASSERT_EQ(end.GetFillStyleCount(), 1);
        EXPECT_EQ(start.GetFillStyle(0)->m_color, kroColor(1, 2, 3, 4));
        EXPECT_EQ(end.GetFillStyle(0)->m_color, kroColor(5, 6, 7, 8));
        ASSERT_EQ(start.GetLineStyleCount(), 1);
        EXPECT_EQ(start.GetLineStyle(0)->m_width, 20u);
        EXPECT_EQ(end.GetLineStyle(0)->m_width, 40u);
        EXPECT_EQ(end.GetLineStyle(0)->m_color, kroColor(0, 0, 255, 255));
        // The start holds a change record and a straight edge; the end edges hold one straight
        // edge, and end records are not stored.
        ASSERT_EQ(start.m_records.size(), 2u);
        EXPECT_EQ(static_cast<const kroShapeRecordChange&>(*start.m_records[0]).m_moveY, 20);
        ASSERT_EQ(end.m_records.size(), 1u);
        EXPECT_EQ(static_cast<const kroShapeRecordEdgeStraight&>(*end.m_records[0]).m_dy, 30);
        EXPECT_TRUE(start.m_bMorphPart && end.m_bMorphPart);
    }
}

TEST_F(MorphTest, LineStyle2CapsAndJoinsInTheMorphCoding)
{
    struct Case {
        uint8_t f1, f2;
        uint8_t cap, join;
        uint16_t miter;
    } cases[] = {
        {0x00, 0, 1, 1, 768},       // round cap, round join
        {0x20, 0, 1, 0, 0x0300},    // miter join with its limit
        {0x10, 1, 0, 2, 768},       // bevel join, no cap
        {0x00, 2, 2, 1, 768},       // square cap
        {0x30, 3, 1, 1, 768},       // out of range
    };
    // Each case is checked in both shapes, since the parser gives a line style's start and end
    // halves the same cap, join and miter. Cases without the 0x20 flag write no limit yet still
    // expect 768.
    for (const Case& c : cases) {
        auto morph = Parsed(2, MorphBody(2, SolidFill(), OneLine(2, c.f1, c.f2)));
        for (const kroShape* s : {morph->m_startShape.get(), morph->m_endShape.get()}) {
            ASSERT_EQ(s->GetLineStyleCount(), 1);
            EXPECT_EQ(s->GetLineStyle(0)->m_cap, c.cap) << int(c.f1) << " " << int(c.f2);
            EXPECT_EQ(s->GetLineStyle(0)->m_join, c.join) << int(c.f1);
            EXPECT_EQ(s->GetLineStyle(0)->m_miterLimit, c.miter);
        }
    }
}

TEST_F(MorphTest, GradientPairsAndBitmapFills)
{
    // Linear gradient, one record pair: (10, red) to (200, blue); the mode
    // byte's high nibble keeps the morph coding of the spread.
    Bytes fills{2, 0x10};
    swftest::Append(fills, swftest::Matrix());
    swftest::Append(fills, swftest::Matrix(100, 0));
    fills.insert(fills.end(), {0x41, 10, 255, 0, 0, 255, 200, 0, 0, 255, 255});
    Bytes bitmap = BitmapFill(0x42, 5);
    // The bitmap becomes the second fill style, so its count byte is skipped.
    fills.insert(fills.end(), bitmap.begin() + 1, bitmap.end());
    kroImage* image = AddImage(5);
    // Line styles {0}: a count of zero line styles.
    auto morph = Parsed(1, MorphBody(1, fills, {0}));
    const kroFillStyle& gs = *morph->m_startShape->GetFillStyle(0);
    const kroFillStyle& ge = *morph->m_endShape->GetFillStyle(0);
    ASSERT_EQ(gs.m_type, fillLinearGradient);
    ASSERT_EQ(gs.m_gradient->m_records.size(), 1u);
    ASSERT_EQ(ge.m_gradient->m_records.size(), 1u);
    EXPECT_EQ(gs.m_gradient->m_records[0]->m_ratio, 10);
    EXPECT_EQ(gs.m_gradient->m_records[0]->m_color, kroColor(255, 0, 0, 255));
    EXPECT_EQ(ge.m_gradient->m_records[0]->m_ratio, 200);
    EXPECT_EQ(ge.m_gradient->m_records[0]->m_color, kroColor(0, 0, 255, 255));
    // The spread mode is the mode byte's high nibble (4 from 0x41); the low nibble is the record
    // count 1.
    EXPECT_EQ(gs.m_gradient->m_spreadMode, 4);
    EXPECT_EQ(ge.m_gradientMatrix.m_x, 100);
    const kroFillStyle& bs = *morph->m_startShape->GetFillStyle(1);
    EXPECT_EQ(bs.m_type, fillRepeatBitmap);
    EXPECT_EQ(morph->m_endShape->GetFillStyle(1)->m_type, fillRepeatBitmap);
    EXPECT_EQ(bs.m_image, image);
    EXPECT_EQ(morph->m_endShape->GetFillStyle(1)->m_bitmapMatrix.m_y, 40);
    std::list<kroObj*> used;
    morph->GetUsedObjs(used);
    // Only the start shape's bitmap fills are reported, so the one image appears once.
    EXPECT_EQ(used, std::list<kroObj*>{image});

    // A missing bitmap becomes opaque red in both shapes.
    auto missing = Parsed(1, MorphBody(1, BitmapFill(0x40, 77), {0}));
    EXPECT_EQ(missing->m_endShape->GetFillStyle(0)->m_type, fillSolid);
    EXPECT_EQ(missing->m_endShape->GetFillStyle(0)->m_color, kroColor(255, 0, 0, 255));
}

TEST_F(MorphTest, UpdateRewritesOnlyTheBitmapIds)
{
    for (int version : {1, 2}) {
        // Three fill styles: a focal gradient, a solid fill and a bitmap fill.
        Bytes fills{3, 0x13};
        swftest::Append(fills, swftest::Matrix());
        swftest::Append(fills, swftest::Matrix());
        fills.insert(fills.end(), {0x01, 0, 1, 2, 3, 4, 255, 5, 6, 7, 8, 0x10, 0x00, 0x20, 0x00});  // focal points
        fills.insert(fills.end(), {0x00, 1, 2, 3, 4, 5, 6, 7, 8});
        Bytes bitmap = BitmapFill(0x41, 5);
        fills.insert(fills.end(), bitmap.begin() + 1, bitmap.end());
        const Bytes body = MorphBody(version, fills, OneLine(version));
        kroImage* image = AddImage(5);
        auto morph = Parsed(version, body);
        ASSERT_EQ(morph->m_startShape->GetFillStyle(2)->m_image, image);
        // After parsing, the image's id changes; the rewrite must store the new id in the raw
        // bytes.
        image->m_id = 9;
        ASSERT_TRUE(morph->UpdateMorphShapeData());
        Bytes expected = body;
        // The search finds the bitmap fill in the body; +1 skips the type byte to the id's low
        // byte (5 stored as 05 00), which becomes 9 while the high byte stays 0.
        const size_t at = std::search(body.begin(), body.end(), bitmap.begin() + 1, bitmap.end()) - body.begin() + 1;
        expected[at] = 9;
        EXPECT_EQ(Bytes(morph->m_pData, morph->m_pData + morph->m_nDataLen), expected) << version;
        // Removing and deleting the image each pass leaves one image with id 5 for the next pass.
        Lib().RemoveObj(image);
        delete image;
    }
    // Without bitmap fills nothing changes.
    const Bytes plain = MorphBody(1, SolidFill(), OneLine(1));
    auto morph = Parsed(1, plain);
    EXPECT_TRUE(morph->UpdateMorphShapeData());
    EXPECT_EQ(Bytes(morph->m_pData, morph->m_pData + morph->m_nDataLen), plain);
}

TEST_F(MorphTest, HostileBytesEndTheParse)
{
    const Bytes body = MorphBody(2, BitmapFill(0x40, 5), OneLine(2, 0x08));
    // Every cut ends with 0 or 1 and never reads outside the bytes.
    for (size_t cut = 0; cut < body.size(); ++cut) {
        kroMorphShape morph;
        morph.m_version = 2;
        morph.SetData(body.data(), static_cast<uint32_t>(cut));
        EXPECT_EQ(morph.ParseMorphShape(), 0) << cut;
        // Even a cut inside a style must leave both shapes with the same number of fill styles.
        EXPECT_EQ(morph.m_startShape->GetFillStyleCount(), morph.m_endShape->GetFillStyleCount());
    }
    // An end-edges offset past the bytes: 0; the id walk then refuses and
    // leaves the bytes as they are.
    Bytes bad = MorphBody(1, BitmapFill(0x40, 5), {0});
    AddImage(5);
    // Byte offset of the 32-bit end-edges offset in a version 1 body; +3 is its most significant
    // byte, so 0x7F pushes it far past the bytes.
    const size_t offsetAt = swftest::Rect(0, 100, 0, 100).size() + swftest::Rect(-50, 60, 10, 300).size();
    bad[offsetAt + 3] = 0x7F;
    // With the offset outside the bytes no fill styles are kept.
    EXPECT_EQ(Parsed(1, bad, 0)->m_startShape->GetFillStyleCount(), 0);
    auto morph = Parsed(1, MorphBody(1, BitmapFill(0x40, 5), {0}));
    // Here the bytes are corrupted only after a good parse, so UpdateMorphShapeData sees the bad
    // offset on its own walk.
    morph->m_pData[offsetAt + 3] = 0x7F;
    const Bytes before(morph->m_pData, morph->m_pData + morph->m_nDataLen);
    EXPECT_FALSE(morph->UpdateMorphShapeData());
    EXPECT_EQ(Bytes(morph->m_pData, morph->m_pData + morph->m_nDataLen), before);
}

TEST_F(MorphTest, StreamsCopiesAndTheLibraryRow)
{
    auto morph = Parsed(2, MorphBody(2, SolidFill(), OneLine(2, 0x20)));
    morph->m_id = 3;
    std::unique_ptr<kroObj> clone(morph->Clone());
    ASSERT_TRUE(clone);
    auto& copy = static_cast<kroMorphShape&>(*clone);
    EXPECT_EQ(copy.m_version, 2);
    EXPECT_EQ(copy.m_endShape->m_records.size(), 1u);
    // Flag 0x20 is a miter join, which the model codes as 0.
    EXPECT_EQ(copy.m_startShape->GetLineStyle(0)->m_join, 0);

    oBinStream out;
    morph->WriteToBinStream(out);
    kroMorphShape back;
    // The version is not streamed, so the read-back object keeps its default version.
    ASSERT_TRUE(kro_test::ReadWhole(back, out));
    EXPECT_EQ(back.m_startShape->m_records.size(), 2u);
    EXPECT_EQ(*back.m_endShape->GetFillStyle(0), *morph->m_endShape->GetFillStyle(0));
    EXPECT_TRUE(back.m_endShape->m_bMorphPart);

    // The library must map the morph-shape type to a kroMorphShape.
    std::unique_ptr<kroObj> made(Lib().CreateObjByType(kroTypeMorphShape));
    EXPECT_TRUE(dynamic_cast<kroMorphShape*>(made.get()));
}

}  // namespace
