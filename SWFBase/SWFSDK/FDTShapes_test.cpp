// Golden bytes of shape records, styles, shape and morph-shape tags and colour
// transforms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using vex::swfsdk::test::Hex;
using vex::swfsdk::test::Written;

namespace {

// One parameterized case: a label printed on failure, a callback that writes into the stream, and
// the expected bytes as hex.
struct ShapeCase {
    const char* name;
    std::function<void(FSWFStream*)> write;
    const char* hex;
};

// Returns a heap shape that the caller must delete. Styles are finished before any shape record is
// added, the same order every case here follows.
FDTDefineShape* OneSolidFill() {
    auto* shape = new FDTDefineShape(new FRect(0, 0, 0, 0));
    shape->AddSolidFillStyle(new FColor(255, 0, 0, 77));  // alpha dropped for DefineShape
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecEnd);
    return shape;
}

// n identical solid fills in a new array, which the caller owns or hands on to a record.
FFillStyleArray* SolidFills(int n) {
    auto* fills = new FFillStyleArray;
    for (int i = 0; i < n; ++i)
        fills->Add(new FFillStyleSolid(new FColor(1, 2, 3)));
    return fills;
}

}  // namespace

// Resets the character ID counter before each case, so any tag that takes an ID writes the same ID
// on every run.
class ShapeGolden : public ::testing::TestWithParam<ShapeCase> {
protected:
    void SetUp() override { FObjCollection::ResetCharacterID(); }
};

// The label is streamed with the failure, so a mismatch shows which case broke.
TEST_P(ShapeGolden, WritesExpectedBytes) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(Hex(Written(c.write)), c.hex) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Records, ShapeGolden,
    ::testing::Values(
        ShapeCase{"zero straight edge is vertical, width 2",
                  [](FSWFStream* s) { FShapeRecEdgeStraight(0, 0).WriteToSWFStream(s); }, "c100"},
        ShapeCase{"horizontal edge of 100",
                  [](FSWFStream* s) { FShapeRecEdgeStraight(100, 0).WriteToSWFStream(s); }, "d864"},
        ShapeCase{"general edge",
                  [](FSWFStream* s) { FShapeRecEdgeStraight(1, -1).WriteToSWFStream(s); }, "c2e0"},
        ShapeCase{"curved edge",
                  [](FSWFStream* s) { FShapeRecEdgeCurved(1, 1, -1, -1).WriteToSWFStream(s); }, "817c"},
        ShapeCase{"end record", [](FSWFStream* s) { FShapeRecEnd().WriteToSWFStream(s); }, "00"},
        ShapeCase{"focal gradient fill",
                  [](FSWFStream* s) { auto* g = new FGradient(0, 0, 256); g->Add(new FGradRecord(0, new FColor(255, 0, 0)));
                                      // Uses the three-argument FGradient; the case at 69 uses the
                                      // two-argument one with the same record, and their bytes
                                      // differ.
                                      FFillStyleGradient(0, new FMatrix, g).WriteToSWFStream(s); },
                  "130001" "00ff0000" "0001"},
        ShapeCase{"radial gradient fill without focal point",
                  [](FSWFStream* s) { auto* g = new FGradient(0, 0); g->Add(new FGradRecord(0, new FColor(255, 0, 0)));
                                      FFillStyleGradient(0, new FMatrix, g).WriteToSWFStream(s); },
                  "120001" "00ff0000"},
        ShapeCase{"clipped bitmap fill", [](FSWFStream* s) { FFillStyleBitmap(0, 7, new FMatrix).WriteToSWFStream(s); },
                  "41070000"},
        ShapeCase{"LINESTYLE2 with miter join",
                  [](FSWFStream* s) { FLineStyle2(20, 1, 2, false, false, false, true, 2, 3 << 8, new FColor(1, 2, 3, 4),
                                                  nullptr).WriteToSWFStream(s); },
                  "1400" "6006" "0003" "01020304"},
        ShapeCase{"one solid fill shape",
                  [](FSWFStream* s) { std::unique_ptr<FDTDefineShape> t(OneSolidFill()); t->WriteToSWFStream(s); },
                  "8c00" "0100" "0800" "0100ff0000" "00" "10" "00"},
        ShapeCase{"new styles change the index widths",
                  [](FSWFStream* s) {
                      // No styles exist when the arrays are finished. The first change record
                      // brings three fills and one line style, and the second record is written
                      // with the index widths those new styles set.
                      FDTDefineShape t(new FRect(0, 0, 0, 0));
                      t.FinishStyleArrays();
                      auto* lines = new FLineStyleArray;
                      lines->Add(new FLineStyle(20, new FColor(0, 0, 0)));
                      t.AddShapeRec(new FShapeRecChange(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, SolidFills(3), lines));
                      t.AddShapeRec(new FShapeRecChange(0, 1, 0, 1, 0, 0, 0, 3, 0, 1, nullptr, nullptr));
                      t.AddShapeRec(new FShapeRecEnd);
                      t.WriteToSWFStream(s); },
                  "9e000100" "0800" "000000" "40" "03" "00010203" "00010203" "00010203" "01" "1400" "000000" "21" "2b" "80"},
        ShapeCase{"DefineShape4 without stroke flags",
                  [](FSWFStream* s) { FDTDefineShape4 t(new FRect(0, 0, 0, 0)); t.SetEdgeBounds(new FRect(0, 0, 0, 0));
                                      // Edge bounds and stroke flags are set before the style
                                      // arrays are finished, and the end record is added after.
                                      t.SetScalingStrokeFlags(false, false); t.FinishStyleArrays();
                                      t.AddShapeRec(new FShapeRecEnd); t.WriteToSWFStream(s); },
                  "cb14" "0100" "0800" "0800" "00" "00" "00" "00" "00"},
        ShapeCase{"CXFORM with mult terms",
                  [](FSWFStream* s) { FCXForm(0, 1, 256, 128, 0, 0, 0, 0).WriteToSWFStream(s); },
                  "6900200000"}));

// The array writes 254 fills with a one-byte count and 255 with the escaped form. Only the count
// prefix is compared.
TEST(FDTShapes, LargeStyleArrayUsesEscapedCount) {
    std::unique_ptr<FFillStyleArray> big(SolidFills(255));
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { big->WriteToSWFStream(s); })).substr(0, 6), "ffff00");
    std::unique_ptr<FFillStyleArray> small(SolidFills(254));
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { small->WriteToSWFStream(s); })).substr(0, 4), "fe00");
}

// Bits() includes terms that are not used: the alpha transform expects 10, and the transform whose
// only nonzero term is -1 expects 1.
TEST(FDTShapes, CXFormWidthCountsUnusedTerms) {
    EXPECT_EQ(FCXFormWAlpha(1, 0, 256, 256, 256, 256, 10, 20, 30, 40).Bits(), 10u);
    EXPECT_EQ(FCXForm(1, 0, 0, 0, 0, -1, 0, 0).Bits(), 1u);
}

// Not part of the fixture, so it resets the ID counter itself. The expected ID of 1 below depends
// on that reset.
TEST(FDTShapes, MorphOffsetCoversStylesAndStartEdges) {
    FObjCollection::ResetCharacterID();
    FDTDefineMorphShape m(new FRect(0, 0, 0, 0), new FRect(0, 0, 0, 0));
    m.AddFillStyle(new FMorphFillStyleSolid(new FColor(1, 2, 3, 4), new FColor(5, 6, 7, 8)));
    m.FinishStyleArrays();
    m.AddShapeRec_1(new FShapeRecEnd);
    m.AddEdgeRec_2(new FShapeRecEnd);
    const std::string hex = Hex(Written([&](FSWFStream* s) { m.WriteToSWFStream(s); }));
    // header, id, two empty rects, Offset 13 = fills (10) + lines (1) + start edges (2)
    EXPECT_EQ(hex, "990b" "0100" "0800" "0800" "0d000000" "01" "00" "01020304" "05060708" "00" "10" "00" "00" "00");
    EXPECT_EQ(m.ID(), 1);
}
