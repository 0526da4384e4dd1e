// Movies written by the writer classes, read back by the reader: the same
// tags, IDs, bounds and properties; and real movies rebuilt tag by tag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

namespace {

// Reordered to the SWF RECT order xmin, xmax, ymin, ymax so rectangles compare as plain vectors.
std::vector<int32_t> Rect(const SRECT& r) { return {r.xmin, r.xmax, r.ymin, r.ymax}; }

// Closed outline: right by size, up by size, then one curve whose control and anchor deltas sum to
// (-size, -size), returning to the origin.
FShape* Square(long size) {
    auto* g = new FShape;
    g->AddShapeRec(new FShapeRecChange(0, 0, 0, 1, 1, 0, 0, 1, 0, 0, nullptr, nullptr));
    g->AddShapeRec(new FShapeRecEdgeStraight(size, 0));
    g->AddShapeRec(new FShapeRecEdgeStraight(0, size));
    g->AddShapeRec(new FShapeRecEdgeCurved(-size / 2, 0, -size / 2, -size));
    g->AddShapeRec(new FShapeRecEnd);
    return g;
}

// Definitions and placements of most kinds; IDs follow construction order.
void FillMovie(FObjCollection& m) {
    // File attributes and the background come first, ahead of every definition.
    m.AddFObj(new FCTFileAttributes(false, false, false));
    // Read back by the parser as the single value 0x336699.
    m.AddFObj(new FCTSetBackgroundColor(new FColor(0x33, 0x66, 0x99)));

    auto* shape = new FDTDefineShape3(new FRect(-100, -50, 300, 250));  // ID 1
    auto* gradient = new FGradient(0, 0);
    gradient->Add(new FGradRecord(0, new FColor(255, 0, 0, 255)));
    gradient->Add(new FGradRecord(255, new FColor(0, 0, 255, 128)));
    // A two-record gradient from opaque red at ratio 0 to blue with alpha 128 at ratio 255.
    shape->AddFillStyle(new FFillStyleGradient(1, new FMatrix(1, 0x10000, 0x10000, 0, 0, 0, 100, 100), gradient));
    shape->AddLineStyle(40, new FColor(0, 0, 0, 255));
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 1, 0, 1, 1, -100, -50, 1, 0, 1, nullptr, nullptr));
    shape->AddShapeRec(new FShapeRecEdgeStraight(400, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, 300));
    // The straight edges go right 400 and up 300; the curve's deltas sum to (-400, -300), closing
    // the outline at its start point.
    shape->AddShapeRec(new FShapeRecEdgeCurved(-200, 0, -200, -300));
    shape->AddShapeRec(new FShapeRecEnd);
    m.AddFObj(shape);

    auto* shape4 = new FDTDefineShape4(new FRect(0, 0, 200, 100));  // ID 2
    // The edge bounds sit inside the shape bounds; the reader is checked only against the outer
    // bounds 0..200 by 0..100.
    shape4->SetEdgeBounds(new FRect(10, 10, 190, 90));
    shape4->SetScalingStrokeFlags(false, true);
    shape4->AddSolidFillStyle(new FColor(1, 2, 3, 4));
    shape4->AddLineStyle(new FLineStyle2(20, 0, 2, false, false, true, false, 1, 3 << 8, new FColor(9, 9, 9, 255), nullptr));
    shape4->FinishStyleArrays();
    shape4->AddShapeRec(new FShapeRecChange(0, 1, 0, 1, 1, 10, 10, 1, 0, 1, nullptr, nullptr));
    shape4->AddShapeRec(new FShapeRecEdgeStraight(180, 80));
    shape4->AddShapeRec(new FShapeRecEnd);
    m.AddFObj(shape4);

    // Start and end edges are given in separate lists, each ending with its own end record.
    auto* morph = new FDTDefineMorphShape(new FRect(0, 0, 100, 100), new FRect(0, 0, 200, 200));  // ID 3
    morph->AddFillStyle(new FMorphFillStyleSolid(new FColor(255, 0, 0, 255), new FColor(0, 255, 0, 255)));
    morph->AddLineStyle(20, new FColor(0, 0, 0), 40, new FColor(0, 0, 0));
    morph->FinishStyleArrays();
    morph->AddShapeRec_1(new FShapeRecChange(0, 1, 0, 1, 1, 0, 0, 1, 0, 1, nullptr, nullptr));
    // The start list holds one straight edge of (100, 100); the end list below mirrors it with
    // (200, 200).
    morph->AddShapeRec_1(new FShapeRecEdgeStraight(100, 100));
    morph->AddShapeRec_1(new FShapeRecEnd);
    morph->AddEdgeRec_2(new FShapeRecChange(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, nullptr, nullptr));
    morph->AddEdgeRec_2(new FShapeRecEdgeStraight(200, 200));
    morph->AddEdgeRec_2(new FShapeRecEnd);
    m.AddFObj(morph);

    auto* font = new FDTDefineFont2("Vex Sans", 3, 0, 1, 900, 200, 0, 1);  // ID 4
    font->AddShapeGlyph(Square(1024), 'A', 1100, new FRect(0, 0, 1024, 1024));
    font->AddShapeGlyph(Square(512), 'b', 600, new FRect(0, 0, 512, 512));
    // Kerning pair 'A' then 'b' with an adjustment of -40.
    font->AddKerningRec(new FKerningRec('A', 'b', -40));
    m.AddFObj(font);

    auto* text = new FDTDefineText2(new FRect(0, 0, 2000, 400), new FMatrix, 0);  // ID 5
    // The style record refers to the font by the ID it received at construction.
    text->AddTextRecord(new FTextChangeRecord(1, 1, 1, 1, font->ID(), 240, new FColor(0, 0, 0, 255), 0, 300, true));
    auto* run = new FTextGlyphRecord;
    run->AddGlyphEntry(0, 264);
    run->AddGlyphEntry(1, 144);
    text->AddTextRecord(run);
    m.AddFObj(text);

    m.AddFObj(new FDTDefineEditText(new FRect(0, 0, 3000, 600), 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0,  // ID 6
                                    font->ID(), 240, new FColor(10, 20, 30), 50, 1, 0, 0, 0, 40,
                                    new FString("field"), new FString("hello")));

    // 48 bytes, all 0xAA.
    std::vector<uint8_t> pixels(4 * 4 * 3, 0xAA);
    m.AddFObj(new FDTDefineBitsLossless2(5, 4, 3, 0, nullptr, pixels.data()));  // ID 7

    // Two frames: the first shape is placed, a frame is shown, a second placement carries a
    // translate-only matrix of (40, 0), and a second frame is shown; the reader reports Frame
    // Count 2.
    auto* sprite = new FDTSprite(0);  // ID 8
    sprite->AddFObj(new FCTPlaceObject2(0, 0, 1, 0, 1, shape->ID(), new FMatrix, nullptr, 0, nullptr, 0));
    sprite->AddFObj(new FCTShowFrame);
    sprite->AddFObj(new FCTPlaceObject2(0, 0, 0, 1, 1, 0, new FMatrix(0, 0, 0, 0, 0, 0, 40, 0), nullptr, 0, nullptr, 0));
    sprite->AddFObj(new FCTShowFrame);
    // Read before the collection takes ownership; the export and the top-level placement both use
    // it.
    const unsigned short spriteId = sprite->ID();
    m.AddFObj(sprite);
    std::string exportName = "clip";
    m.AddFObj(new FDTDefineExportAssets(spriteId, exportName));

    // Scale 0x8000 on both axes (0.5 in 16.16 fixed point) and translate (200, 200), with a color
    // transform and the instance name inst.
    m.AddFObj(new FCTPlaceObject2(0, 0, 1, 0, 1, spriteId, new FMatrix(1, 0x8000, 0x8000, 0, 0, 0, 200, 200),
                                  new FCXFormWAlpha(1, 1, 256, 256, 256, 128, 0, 0, 0, 0), 0, new FString("inst"), 0));
    m.AddFObj(new FCTPlaceObject2(0, 0, 1, 0, 2, text->ID(), nullptr, nullptr, 0, nullptr, 0));
    // The label and a DoAction that pushes "x" and traces it belong to the first top-level frame.
    m.AddFObj(new FCTFrameLabel(new FString("start")));
    auto* action = new FCTDoAction;
    action->AddAction(new FActionPush(new FString("x")));
    action->AddAction(new FActionSimple(0x26));  // trace
    m.AddFObj(action);
    // Only these two ShowFrames are in the top-level list, matching the frame count of 2 checked
    // later.
    m.AddFObj(new FCTShowFrame);
    m.AddFObj(new FCTRemoveObject2(2));
    m.AddFObj(new FCTShowFrame);
}

}  // namespace

TEST(WriterRoundTrip, ReaderSeesTheSameTagsAndBounds) {
    vex::test::ScratchDir dir;
    const std::string path = dir.file("all.swf");
    // Reset so FillMovie's definitions take IDs 1 to 8 in construction order, as the table below
    // expects.
    FObjCollection::ResetCharacterID();
    {
        FObjCollection movie;
        FillMovie(movie);
        SRECT frame;
        frame.xmax = 11000;
        frame.ymax = 8000;
        // Version 10 with compression gives a CWS file; 24.5 is stored as fraction 128 and whole
        // part 24.
        ASSERT_TRUE(movie.CreateMovie(path.c_str(), frame, 24.5f, 10, true));
    }
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(path.c_str(), false)) << p.GetLastError();
    EXPECT_EQ(p.m_nVersion, 10);
    EXPECT_TRUE(p.m_bCompressed);
    EXPECT_EQ(p.m_nFrameCount, 2);
    EXPECT_FLOAT_EQ(p.m_fFrameRate, 24.5f);
    EXPECT_EQ(Rect(p.m_rcFrame), (std::vector<int32_t>{0, 11000, 0, 8000}));
    EXPECT_EQ(p.m_nBackColor, 0x336699u);

    struct Row { unsigned short id, code; std::vector<int32_t> rect; };
    // Each row gives a definition ID, its expected tag code and its bounds; an empty rect skips
    // the bounds check.
    for (const Row& r : {Row{1, 32, {-100, 300, -50, 250}}, Row{2, 83, {0, 200, 0, 100}}, Row{3, 46, {}},
                         Row{4, 48, {}}, Row{5, 33, {0, 2000, 0, 400}}, Row{6, 37, {0, 3000, 0, 600}},
                         Row{7, 36, {}}, Row{8, 39, {}}}) {
        // Looks up the parsed node by character ID.
        CSWFTag* node = p.m_pRootTag->FindTag(r.id, false);
        ASSERT_NE(node, nullptr) << r.id;
        EXPECT_EQ(node->Code(), r.code) << r.id;
        if (!r.rect.empty()) {
            EXPECT_EQ(Rect(node->m_tagPair.rect), r.rect) << r.id;
        }
    }
    // Font properties come back as the reader's strings, e.g. a count of 2 from the two added
    // glyphs and an ascent of 900 from the constructor.
    CSWFTag* font = p.m_pRootTag->FindTag(4, false);
    EXPECT_EQ(font->GetProperty("Font Name"), "Vex Sans");
    EXPECT_EQ(font->GetProperty("Glyphs Count"), "2");
    EXPECT_EQ(font->GetProperty("Has Layout"), "yes");
    EXPECT_EQ(font->GetProperty("Is Bold"), "yes");
    EXPECT_EQ(font->GetProperty("Font Ascent"), "900");
    EXPECT_EQ(p.m_pRootTag->FindTag(7, false)->GetProperty("Byte Per Pixel"), "4");
    EXPECT_EQ(p.m_pRootTag->FindTag(8, false)->GetProperty("Frame Count"), "2");
}

// Every tag of a real movie copied through the writer: the reader builds the
// same tree from the copy.
TEST(WriterRoundTrip, RealMoviesRebuiltTagByTag) {
    VEX_REQUIRE_FIXTURES();
    size_t nodesCompared = 0;
    for (const char* name : {"real/expressInstall.swf", "real/soundmanager2.swf", "corpus/visual/blend_modes/invert/test.swf",
                             "corpus/visual/edittext/edittext_border_basic/test.swf",
                             "corpus/fonts/device_font_kerning/test.swf"}) {
        CSWFParse original;
        ASSERT_TRUE(original.ParseFileStructure(vex::test::Fixture(name).c_str(), false)) << name;

        FObjCollection copy;
        // Walks the raw tag headers of the original from its first tag; a truncated walk fails the
        // case.
        const vex::test::TagWalk walk =
            vex::test::WalkTags(original.m_pData, original.m_nTagsStart, original.m_nDataLength);
        ASSERT_FALSE(walk.truncated) << name;
        for (const vex::test::TagRef& tag : walk.tags) {
            // The original's End tag stops the copy; CreateMovie appends its own.
            if (tag.code == 0)
                break;
            // ShowFrame is rebuilt as FCTShowFrame so that AddFObj counts it toward the frame
            // count compared below.
            if (tag.code == 1)
                copy.AddFObj(new FCTShowFrame);
            else
                copy.AddFObj(new FDTDefineBlockTag(tag.code, static_cast<uint32_t>(tag.length),
                                                   original.m_pData + tag.body, false, 0, true));
        }
        vex::test::ScratchDir dir;
        const std::string path = dir.file("copy.swf");
        // Same frame, rate, version and compression as the original, so the header fields can be
        // compared.
        ASSERT_TRUE(copy.CreateMovie(path.c_str(), original.m_rcFrame, original.m_fFrameRate, original.m_nVersion,
                                     original.m_bCompressed != 0)) << name;
        CSWFParse reread;
        ASSERT_TRUE(reread.ParseFileStructure(path.c_str(), false)) << name;
        EXPECT_EQ(reread.m_nFrameCount, original.m_nFrameCount) << name;
        EXPECT_EQ(Rect(reread.m_rcFrame), Rect(original.m_rcFrame)) << name;
        // Top-level nodes are compared in order by code, ID, bounds and property values.
        const auto& a = original.m_pRootTag->m_childList;
        const auto& b = reread.m_pRootTag->m_childList;
        EXPECT_EQ(reread.m_nTagCount, original.m_nTagCount) << name;
        ASSERT_EQ(a.size(), b.size()) << name;
        nodesCompared += a.size();
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->Code(), b[i]->Code()) << name << " #" << i;
            EXPECT_EQ(a[i]->ID(), b[i]->ID()) << name << " #" << i;
            EXPECT_EQ(Rect(a[i]->m_tagPair.rect), Rect(b[i]->m_tagPair.rect)) << name << " #" << i;
            EXPECT_EQ(a[i]->PropertyValues(), b[i]->PropertyValues()) << name << " #" << i;
        }
    }
    // Guards against the loop passing trivially on near-empty fixtures.
    EXPECT_GT(nodesCompared, 20u);
}
