/*
 * Exercises kroShape and kroShapeParser on the ModelTest fixture: shape-type selection, stream
 * round trips of styles and records, style equality and copying, used-object listing, and parsing
 * hand-built shape tags and glyph shapes. Parser tests build tag bytes with swftest helpers, with
 * ShapeTag wrapping the styles and record bits behind an id and bounds, and then compare the
 * parsed fields with the values written. Tests that resolve bitmap ids first add a kroImage to
 * Lib(), because the parser looks images up there unless m_idMap names the id.
 */
#include "VAVIza/CSWFLib/kroShape.h"

#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

using kro_test::ModelTest;
using swftest::BitWriter;
using swftest::Bytes;

// Adds nothing to ModelTest; Lib() and the kro_test helpers come from that fixture.
class ShapeTest : public ModelTest {};

// Returns a raw owning pointer that callers pass straight to a unique_ptr container such as
// m_fillStyles, or to reset(). The color is fixed at (1, 2, 3), so only alpha varies between
// tests.
kroFillStyle* Solid(uint8_t alpha)
{
    auto* f = new kroFillStyle(fillSolid);
    f->m_color = kroColor(1, 2, 3, alpha);
    return f;
}

// Builds a linear gradient whose records have ratios 0, 1, 2 and so on, all with default colors.
// Ownership passes to the caller, as with Solid.
kroFillStyle* Gradient(int records)
{
    auto* f = new kroFillStyle(fillLinearGradient);
    f->m_gradient = std::make_unique<kroGradient>();
    for (int i = 0; i < records; ++i) f->m_gradient->AddGradRecord(new kroGradientRecord(static_cast<uint8_t>(i), kroColor()));
    return f;
}

// Each case sets only the feature under test on an empty shape. For example, a 9-record gradient
// lifts the type to 4 while an 8-record one leaves it at 1, and a single solid fill with alpha 254
// already gives 3.
TEST_F(ShapeTest, ShapeTypeFollowsWhatTheShapeNeeds)
{
    struct Case {
        const char* name;
        void (*fill)(kroShape&);
        int type;
    };
    const Case cases[] = {
        {"empty", [](kroShape&) {}, 1},
        {"parsed from DefineShape3", [](kroShape& s) { s.m_tagCode = 32; s.m_fillStyles.emplace_back(Solid(255)); }, 3},
        {"solid with alpha 254", [](kroShape& s) { s.m_fillStyles.emplace_back(Solid(254)); }, 3},
        {"gradient with 9 records", [](kroShape& s) { s.m_fillStyles.emplace_back(Gradient(9)); }, 4},
        {"gradient with 8 records", [](kroShape& s) { s.m_fillStyles.emplace_back(Gradient(8)); }, 1},
        {"255 opaque fills",
         [](kroShape& s) {
             // All 255 fills are opaque, so the fill count alone moves the type to 2 here.
             for (int i = 0; i < 255; ++i) s.m_fillStyles.emplace_back(Solid(255));
         },
         2},
        {"default line style (cap and join 1)", [](kroShape& s) { s.m_lineStyles.emplace_back(new kroLineStyle()); }, 4},
        {"morph part", [](kroShape& s) { s.m_bMorphPart = true; s.m_tagCode = 2; }, 3},
    };
    // The case name goes with each failure, so one loop still reports which case broke.
    for (const Case& c : cases) {
        kroShape shape;
        c.fill(shape);
        EXPECT_EQ(shape.GetShapeType(), c.type) << c.name;
    }
}

// The constructor takes the control pair first, but the stream holds anchor dx, anchor dy, control
// dx, control dy. The read-back checks that both pairs land in the right fields.
TEST_F(ShapeTest, CurvedEdgeStreamsAnchorFirst)
{
    kroShapeRecordEdgeCurved curve(10, 20, 30, 40);
    oBinStream out;
    curve.WriteToBinStream(out);
    oBinStream expected;
    expected << 30 << 40 << 10 << 20;
    EXPECT_EQ(out.ToBytes(), expected.ToBytes());
    kroShapeRecordEdgeCurved back;
    ASSERT_TRUE(kro_test::ReadWhole(back, out));
    EXPECT_EQ(back.m_controlDX, 10);
    EXPECT_EQ(back.m_anchorDY, 40);
}

// Three straight edges are streamed with the morph flag set. The third record's type is then
// overwritten with 7 and its body removed. Reading must stop at the unknown type, keep the first
// two records and still pick up the morph flag that follows.
TEST_F(ShapeTest, UnknownRecordTypeEndsTheRecords)
{
    kroShape shape;
    shape.m_records.emplace_back(new kroShapeRecordEdgeStraight(1, 2));
    shape.m_records.emplace_back(new kroShapeRecordEdgeStraight(3, 4));
    shape.m_records.emplace_back(new kroShapeRecordEdgeStraight(5, 6));
    shape.m_bMorphPart = true;
    oBinStream out;
    shape.WriteToBinStream(out);
    std::vector<uint8_t> bytes = out.ToBytes();
    // The third record's type word sits 13 bytes before the end (type, two ints, flag).
    bytes[bytes.size() - 13] = 7;
    // Drop the third record's body so the flag follows the bad type.
    bytes.erase(bytes.end() - 9, bytes.end() - 1);
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    kroShape back;
    EXPECT_TRUE(back.ReadFromBinStream(in));
    EXPECT_EQ(back.m_records.size(), 2u);
    EXPECT_TRUE(back.m_bMorphPart);
}

// Round-trip rules shown here: solid alpha is kept; gradient records and matrix are kept, but
// spread and focal point are not; a bitmap fill comes back pointing at its library image; cap and
// join reset to 1; a change record keeps its own new fill styles.
TEST_F(ShapeTest, StylesRoundTripTheirStreamedFields)
{
    auto* image = new kroImage();
    image->m_id = 7;
    // Registers image id 7 so the reader can resolve the stored id back to this object.
    Lib().AddObj(image, true);
    kroShape shape;
    shape.m_fillStyles.emplace_back(Solid(128));
    kroFillStyle* g = Gradient(3);
    g->m_gradient->m_spreadMode = 2;
    g->m_gradient->m_focalPoint = 0x80;
    g->m_gradientMatrix = kroMatrix(2, 2, 0, 0, 5, 6);
    shape.m_fillStyles.emplace_back(g);
    auto* bitmap = new kroFillStyle(fillClippedBitmap);
    bitmap->m_image = image;
    bitmap->m_bitmapMatrix = kroMatrix(20, 20, 0, 0, 0, 0);
    shape.m_fillStyles.emplace_back(bitmap);
    auto* lost = new kroFillStyle(fillRepeatBitmap);  // its image is not in the library
    kroImage stranger;
    stranger.m_id = 99;
    lost->m_image = &stranger;
    shape.m_fillStyles.emplace_back(lost);
    auto* line = new kroLineStyle();
    line->m_width = 40;
    line->m_cap = 2;
    line->m_join = 2;
    shape.m_lineStyles.emplace_back(line);
    auto* change = new kroShapeRecordChange();
    change->m_hasMove = 1;
    change->m_moveX = -100;
    change->m_newStyles = 1;
    change->m_fillStyles.emplace_back(Solid(255));
    shape.m_records.emplace_back(change);

    oBinStream out;
    shape.WriteToBinStream(out);
    kroShape back;
    ASSERT_TRUE(kro_test::ReadWhole(back, out));
    ASSERT_EQ(back.GetFillStyleCount(), 4);
    EXPECT_EQ(back.GetFillStyle(0)->m_color, kroColor(1, 2, 3, 128));
    const kroFillStyle& g2 = *back.GetFillStyle(1);
    ASSERT_TRUE(g2.m_gradient);
    EXPECT_EQ(g2.m_gradient->m_records.size(), 3u);
    EXPECT_EQ(g2.m_gradientMatrix, g->m_gradientMatrix);
    EXPECT_EQ(g2.m_gradient->m_spreadMode, 0);  // not streamed
    EXPECT_EQ(g2.m_gradient->m_focalPoint, 0u);
    // The stored image id resolves back to the same library object.
    EXPECT_EQ(back.GetFillStyle(2)->m_image, image);
    // Image 99 was never added to the library, so the read fill falls back to solid.
    EXPECT_EQ(back.GetFillStyle(3)->m_type, fillSolid);
    EXPECT_EQ(back.GetLineStyle(0)->m_width, 40u);
    EXPECT_EQ(back.GetLineStyle(0)->m_cap, 1);  // defaults come back
    EXPECT_EQ(back.GetLineStyle(0)->m_join, 1);
    ASSERT_EQ(back.m_records.size(), 1u);
    const auto& c2 = static_cast<const kroShapeRecordChange&>(*back.m_records[0]);
    EXPECT_EQ(c2.m_moveX, -100);
    EXPECT_EQ(c2.m_fillStyles.size(), 1u);
}

// Checks several rules: miter limits are compared only once both joins are 2, a line with a solid
// fill equals a plain line of the same color, bitmap fills report no alpha, and a copied fill
// holds a gradient of its own.
TEST_F(ShapeTest, StyleEquality)
{
    kroLineStyle a, b;
    b.m_miterLimit = 100;
    // With the default join, the differing miter limit is not compared.
    EXPECT_TRUE(a == b);
    a.m_join = b.m_join = 2;
    EXPECT_FALSE(a == b);
    kroLineStyle filled;
    filled.m_fillStyle.reset(Solid(255));
    kroLineStyle plain;
    plain.m_color = kroColor(1, 2, 3, 255);
    // Solid(255) carries color (1, 2, 3, 255), the same as plain's m_color.
    EXPECT_TRUE(filled == plain);

    kroFillStyle bitmap(fillRepeatBitmap);
    EXPECT_FALSE(bitmap.HasAlpha());

    // Copies own their gradient.
    std::unique_ptr<kroFillStyle> g(Gradient(2));
    // m_gradient is a unique_ptr, so the copy must allocate its own gradient; the address check
    // confirms it.
    kroFillStyle copy(*g);
    ASSERT_TRUE(copy.m_gradient);
    EXPECT_NE(copy.m_gradient.get(), g->m_gradient.get());
    std::unique_ptr<kroFillStyle> clone(g->Clone());
    EXPECT_FALSE(*clone == *g);  // gradients compare their record objects
    EXPECT_TRUE(*g == *g);
}

// Two fills naming the same image give one entry from GetUsedObjs, and Clone keeps both fills.
TEST_F(ShapeTest, UsedImagesListedOnce)
{
    kroImage image;
    kroShape shape;
    for (int i = 0; i < 2; ++i) {
        auto* f = new kroFillStyle(fillRepeatBitmap);
        f->m_image = &image;
        shape.m_fillStyles.emplace_back(f);
    }
    std::list<kroObj*> used;
    shape.GetUsedObjs(used);
    EXPECT_EQ(used, std::list<kroObj*>{&image});
    std::unique_ptr<kroObj> clone(shape.Clone());
    auto* copy = dynamic_cast<kroShape*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFillStyleCount(), 2);
}

// --- parser ---

// A DefineShape record of the given code: id, bounds, styles and records.
Bytes ShapeTag(int code, const Bytes& styles, const Bytes& records)
{
    // Body layout: character id 1, then a 0..200 bounds rect, then for code 83 a second rect and a
    // zero byte, then the styles and the record bits. swftest::Tag adds a header carrying the body
    // length.
    Bytes body;
    swftest::U16(body, 1);
    swftest::Append(body, swftest::Rect(0, 200, 0, 200));
    if (code == 83) {
        swftest::Append(body, swftest::Rect(0, 200, 0, 200));
        swftest::U8(body, 0);
    }
    swftest::Append(body, styles);
    swftest::Append(body, records);
    return swftest::Tag(code, body);
}

// Index bits 1 and 1; move to (10, 20) with fill 1 and line 1; a straight
// edge (100, 0); a curve; the end record.
Bytes SimpleRecords()
{
    BitWriter w;
    w.Bits(1, 4);
    w.Bits(1, 4);
    w.Bits(0, 1);
    w.Bits(0x0F, 5);  // line, fill1, fill0, move
    // The move bit count is 6, so moveX 10 and moveY 20 each take 6 signed bits.
    w.Bits(6, 5);
    w.Bits(10, 6);
    w.Bits(20, 6);
    w.Bits(1, 1);  // fill 0
    w.Bits(0, 1);  // fill 1
    w.Bits(1, 1);  // line
    // Edge bit widths are stored as the count minus 2, so 7 gives 9 bits per delta and the curve's
    // 4 gives 6.
    w.Bits(1, 1);  // edge
    w.Bits(1, 1);  // straight
    w.Bits(7, 4);  // 9 bits
    w.Bits(1, 1);  // general
    w.Bits(100, 9);
    w.Bits(0, 9);
    w.Bits(1, 1);  // edge
    w.Bits(0, 1);  // curved
    w.Bits(4, 4);  // 6 bits
    for (int v : {5, 6, 7, -8}) w.Bits(static_cast<uint32_t>(v), 6);
    // Six zero bits form the end record: a non-edge flag followed by five clear change flags.
    w.Bits(0, 6);  // end
    return w.Finish();
}

// Style bytes for one solid fill and one line. The fill is count 1, type 0 and RGB 255, 0, 0; the
// line is count 1, width 20 and color 0, 0, 255. From version 3 each color also carries an alpha
// byte: 0x80 for the fill and 0xFF for the line.
Bytes OneSolidOneLine(int version)
{
    Bytes b{1, 0x00, 0xFF, 0x00, 0x00};
    if (version >= 3) b.push_back(0x80);
    swftest::U8(b, 1);
    swftest::U16(b, 20);
    b.insert(b.end(), {0, 0, 0xFF});
    if (version >= 3) b.push_back(0xFF);
    return b;
}

TEST_F(ShapeTest, ParsesEachDefineShape)
{
    for (int code : {2, 22, 32}) {
        // Codes 2, 22 and 32 parse as versions 1, 2 and 3, which decides whether the style colors
        // carry alpha.
        const int version = code == 2 ? 1 : code == 22 ? 2 : 3;
        const Bytes tag = ShapeTag(code, OneSolidOneLine(version), SimpleRecords());
        kroShapeParser parser;
        kroShape shape;
        ASSERT_EQ(parser.Parse(tag.data(), tag.size(), &shape), kroShapeParser::kParsed) << code;
        EXPECT_EQ(shape.m_tagCode, code);
        EXPECT_EQ(shape.m_bounds, kroRect(0, 0, 200, 200));
        ASSERT_EQ(shape.GetFillStyleCount(), 1);
        EXPECT_EQ(shape.GetFillStyle(0)->m_color.red, 255);
        // Versions 1 and 2 read no alpha byte, so the fill comes out opaque.
        EXPECT_EQ(shape.GetFillStyle(0)->m_color.alpha, version >= 3 ? 0x80 : 255);
        ASSERT_EQ(shape.GetLineStyleCount(), 1);
        EXPECT_EQ(shape.GetLineStyle(0)->m_width, 20u);
        // A parsed plain line style leaves cap at 0, while a default-constructed kroLineStyle has
        // cap 1.
        EXPECT_EQ(shape.GetLineStyle(0)->m_cap, 0);
        ASSERT_EQ(shape.m_records.size(), 3u);
        const auto& move = static_cast<const kroShapeRecordChange&>(*shape.m_records[0]);
        EXPECT_EQ(move.m_moveX, 10);
        EXPECT_EQ(move.m_moveY, 20);
        EXPECT_EQ(move.m_fillStyle0, 1u);
        EXPECT_EQ(move.m_lineStyle, 1u);
        EXPECT_EQ(static_cast<const kroShapeRecordEdgeStraight&>(*shape.m_records[1]).m_dx, 100);
        const auto& curve = static_cast<const kroShapeRecordEdgeCurved&>(*shape.m_records[2]);
        EXPECT_EQ(curve.m_controlDX, 5);
        EXPECT_EQ(curve.m_anchorDY, -8);
    }
}

TEST_F(ShapeTest, ParserResultCodes)
{
    kroShapeParser parser;
    kroShape shape;
    // Null data is rejected before any header is read, whatever length is passed.
    EXPECT_EQ(parser.Parse(nullptr, 10, &shape), kroShapeParser::kBadData);
    const Bytes place = swftest::Tag(4, Bytes{1, 0, 1, 0});
    EXPECT_EQ(parser.Parse(place.data(), place.size(), &shape), kroShapeParser::kNotAShape);
    // Tag code 4 is rejected, but the code is still stored in m_tagCode.
    EXPECT_EQ(shape.m_tagCode, 4);
    // The stated length runs past the bytes given.
    Bytes tag = ShapeTag(2, OneSolidOneLine(1), SimpleRecords());
    // Passes one byte fewer than the length the header claims.
    EXPECT_EQ(parser.Parse(tag.data(), tag.size() - 1, &shape), kroShapeParser::kBadData);
    // A long header parses.
    Bytes body(tag.begin() + 2, tag.end());
    // The body skips the two short-header bytes of tag; passing true makes swftest::Tag write the
    // long header form around the same body.
    const Bytes longTag = swftest::Tag(2, body, true);
    kroShape viaLong;
    EXPECT_EQ(parser.Parse(longTag.data(), longTag.size(), &viaLong), kroShapeParser::kParsed);
    EXPECT_EQ(viaLong.m_records.size(), 3u);
    // Every cut of the body ends with 0 or -2, never past the bytes.
    for (size_t cut = 0; cut < tag.size(); ++cut) {
        // Each pass keeps the first cut body bytes, clamped to the body size, and rewraps them so
        // the header length matches what is present. The parser therefore only ever sees a
        // truncated body, never a header claiming more than is there.
        Bytes shortBody(tag.begin() + 2, tag.begin() + 2 + std::min(cut, tag.size() - 2));
        const Bytes cutTag = swftest::Tag(2, shortBody);
        kroShape part;
        const int r = parser.Parse(cutTag.data(), cutTag.size(), &part);
        // cut and r are printed on failure to show which truncation misbehaved.
        EXPECT_TRUE(r == kroShapeParser::kRanOut || r == kroShapeParser::kParsed) << cut << " " << r;
    }
}

TEST_F(ShapeTest, FillCountEscapeAndGradients)
{
    // 0xFF escapes to a u16 count: two solid fills.
    Bytes styles{0xFF, 2, 0, 0x00, 1, 2, 3, 4, 0x00, 5, 6, 7, 8, 0};
    // Records: zero fill and line index widths, then the 6-bit end record.
    BitWriter w;
    w.Bits(0, 4);
    w.Bits(0, 4);
    w.Bits(0, 6);
    const Bytes records = w.Finish();
    // Code 32 parses as version 3, so each solid color reads four bytes, RGBA.
    const Bytes tag = ShapeTag(32, styles, records);
    kroShapeParser parser;
    kroShape shape;
    ASSERT_EQ(parser.Parse(tag.data(), tag.size(), &shape), kroShapeParser::kParsed);
    EXPECT_EQ(shape.GetFillStyleCount(), 2);
    EXPECT_EQ(shape.GetFillStyle(1)->m_color, kroColor(5, 6, 7, 8));

    // A focal gradient cut inside its records keeps the records read.
    Bytes grad{1, 0x13};
    // Gradient style: one fill of type 0x13, followed by a default matrix.
    swftest::Append(grad, swftest::Matrix());
    grad.push_back(0x43);  // spread 1, interpolation 0, 3 records
    // Only two records (ratio plus RGBA) are given against the three declared, and no records
    // follow the tag, so the parse runs out inside the third.
    grad.insert(grad.end(), {0, 1, 2, 3, 4, 255, 5, 6, 7, 8});
    const Bytes cut = ShapeTag(32, grad, {});
    kroShape partial;
    // Running out still keeps the fill and its two completed records.
    EXPECT_EQ(parser.Parse(cut.data(), cut.size(), &partial), kroShapeParser::kRanOut);
    ASSERT_EQ(partial.GetFillStyleCount(), 1);
    const kroFillStyle& g = *partial.GetFillStyle(0);
    EXPECT_EQ(g.m_type, fillRadialGradient);
    ASSERT_TRUE(g.m_gradient);
    EXPECT_EQ(g.m_gradient->m_records.size(), 2u);
    EXPECT_EQ(g.m_gradient->m_spreadMode, 1);
}

TEST_F(ShapeTest, LineStyle2AndBitmapFills)
{
    auto* image = new kroImage();
    image->m_id = 7;
    image->m_matrix = kroMatrix(2, 4, 0, 0, 0, 0);
    Lib().AddObj(image, true);
    kroImage mapped;
    kroShapeParser parser;
    // Fills: bitmap 7, bitmap 9 (unknown); lines: one LINESTYLE2 with miter join and a fill.
    Bytes styles{2, 0x41, 7, 0};
    // Fill 0 has type 0x41 and names image 7 with a matrix. Fill 1 has type 0x40 and names image
    // 9, which is in neither the library nor the id map.
    swftest::Append(styles, swftest::Matrix(0, 0, 0x10000, 0x10000));
    styles.insert(styles.end(), {0x40, 9, 0});
    swftest::Append(styles, swftest::Matrix());
    // One line style: width 60, two flag bytes giving cap 2 and join 2, and miter-limit bytes 0x00
    // 0x03 read as 0x0300 = 768 = 3 * 256. These are followed by a solid fill with RGBA 10, 20,
    // 30, 40.
    styles.push_back(1);
    swftest::U16(styles, 60);
    styles.insert(styles.end(), {0x28, 0x02, 0x00, 0x03, 0x00, 10, 20, 30, 40});
    BitWriter w;
    // Records: 8 zero bits for both index widths, then the end record.
    w.Bits(0, 8);
    w.Bits(0, 6);
    swftest::Append(styles, w.Finish());
    // Code 83 places the second rect and the zero byte before the styles (see ShapeTag).
    const Bytes tag = ShapeTag(83, styles, {});
    kroShape shape;
    ASSERT_EQ(parser.Parse(tag.data(), tag.size(), &shape), kroShapeParser::kParsed);
    ASSERT_EQ(shape.GetFillStyleCount(), 2);
    EXPECT_EQ(shape.GetFillStyle(0)->m_type, fillClippedBitmap);
    EXPECT_EQ(shape.GetFillStyle(0)->m_image, image);
    EXPECT_EQ(shape.GetFillStyle(0)->m_bitmapMatrix.m_e22, 4.0f);
    EXPECT_EQ(shape.GetFillStyle(1)->m_type, fillSolid);
    // Image 9 resolves to nothing, so that fill becomes opaque black solid.
    EXPECT_EQ(shape.GetFillStyle(1)->m_color, kroColor(0, 0, 0, 255));
    ASSERT_EQ(shape.GetLineStyleCount(), 1);
    const kroLineStyle& line = *shape.GetLineStyle(0);
    EXPECT_EQ(line.m_join, 2);
    EXPECT_EQ(line.m_miterLimit, 3 * 256);
    EXPECT_EQ(line.m_cap, 2);
    ASSERT_TRUE(line.m_fillStyle);
    // The solid fill's color is also copied into the line's m_color.
    EXPECT_EQ(line.m_color, kroColor(10, 20, 30, 40));

    // The id map wins over the library.
    parser.m_idMap[7] = &mapped;
    kroShape viaMap;
    ASSERT_EQ(parser.Parse(tag.data(), tag.size(), &viaMap), kroShapeParser::kParsed);
    EXPECT_EQ(viaMap.GetFillStyle(0)->m_image, &mapped);
}

TEST_F(ShapeTest, GlyphShapes)
{
    BitWriter w;
    w.Bits(1, 4);
    w.Bits(0, 4);
    // Fill index width 1, line width 0, then the end record; the result has no records at all.
    w.Bits(0, 6);
    const Bytes glyph = w.Finish();
    kroShapeParser parser;
    kroShape shape;
    EXPECT_EQ(parser.ParseFontShape(glyph.data(), glyph.size(), &shape), kroShapeParser::kParsed);
    EXPECT_TRUE(shape.m_records.empty());
    // Null data with zero length is rejected as kBadData.
    EXPECT_EQ(parser.ParseFontShape(nullptr, 0, &shape), kroShapeParser::kBadData);
}

}  // namespace
