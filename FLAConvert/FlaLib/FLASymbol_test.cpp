// Graphic symbols made of shapes (one layer per style group) and the media
// creators appending to a stream.
#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "FLAConvert/FlaLib/FLASymbol.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroVideo.h"

using namespace fla_test;

namespace {

// Fixture that sets up the movie model through kro_test::ModelTest.
class FLASymbol : public kro_test::ModelTest {};

// A new-style change record with solid fills and line styles; line i is 20 * (i + 1) wide, so the
// third is 60 and can be told apart.
std::unique_ptr<kroShapeRecordChange> NewStyles(int fills, int lines)
{
    auto c = std::make_unique<kroShapeRecordChange>();
    c->m_newStyles = 1;
    for (int i = 0; i < fills; ++i) c->m_fillStyles.push_back(std::make_unique<kroFillStyle>(fillSolid));
    for (int i = 0; i < lines; ++i) {
        c->m_lineStyles.push_back(std::make_unique<kroLineStyle>());
        c->m_lineStyles.back()->m_width = 20 * (i + 1);
    }
    return c;
}

// The shape in the layer's first frame, or null when that object is not a shape.
const kroShape* Drawn(const kroLayer& layer)
{
    return dynamic_cast<const kroShape*>(layer.m_frameClips.front()->m_pObj.get());
}

// Group one is the shape's plain change record and a straight edge. Group two starts with
// new-style records a and b, which fold into one, followed by a curved and a straight edge.
TEST_F(FLASymbol, EachStyleGroupIsALayerLastGroupOnTop)
{
    kroShape shape;
    shape.m_fillStyles.push_back(std::make_unique<kroFillStyle>(fillSolid));
    auto first = std::make_unique<kroShapeRecordChange>();
    first->m_hasFillStyle0 = 1;
    first->m_fillStyle0 = 1;
    shape.m_records.push_back(std::move(first));
    shape.m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(100, 0));
    // The second group starts with two new-style records folded into one.
    auto a = NewStyles(2, 0);
    a->m_hasFillStyle0 = 1;
    a->m_fillStyle0 = 2;
    a->m_hasMove = 1;
    a->m_moveX = 10;
    a->m_moveY = 20;
    shape.m_records.push_back(std::move(a));
    auto b = NewStyles(0, 3);
    b->m_hasLineStyle = 1;
    b->m_lineStyle = 3;
    shape.m_records.push_back(std::move(b));
    shape.m_records.push_back(std::make_unique<kroShapeRecordEdgeCurved>(1, 2, 3, 4));
    shape.m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(0, 5));

    const auto clip = FLAShapeToMovieClip(&shape);
    ASSERT_EQ(clip->m_layerList.size(), 2u);
    // The counter counts layers made, one per group.
    EXPECT_EQ(clip->m_layerCounter, 2);
    const kroLayer& top = *clip->m_layerList[0];
    const kroLayer& bottom = *clip->m_layerList[1];
    EXPECT_EQ(top.m_name, "Layer 2");
    EXPECT_EQ(bottom.m_name, "Layer 1");
    // Ids follow the order the layers were made, not their position in the list.
    EXPECT_EQ(top.m_sid, 2u);
    EXPECT_EQ(bottom.m_sid, 1u);
    // The layer points back to the clip that holds it.
    EXPECT_EQ(top.m_pMovieClip, clip.get());
    ASSERT_EQ(top.m_frameClips.size(), 1u);
    EXPECT_EQ(top.m_frameClips.front()->m_length, 1);

    const kroShape* lower = Drawn(bottom);
    ASSERT_NE(lower, nullptr);
    // The first group has no new-style record, so it draws with the shape's own styles, one fill
    // and no lines. Its two records are its own change record and the edge, with no folded record
    // added.
    EXPECT_EQ(lower->m_fillStyles.size(), 1u);
    EXPECT_EQ(lower->m_lineStyles.size(), 0u);
    ASSERT_EQ(lower->m_records.size(), 2u);
    EXPECT_EQ(lower->m_records[0]->m_type, kroRecordChange);

    // The styles in force are the last new-style record's; its flags win,
    // values set only earlier stay.
    const kroShape* upper = Drawn(top);
    ASSERT_NE(upper, nullptr);
    // The second group draws with b's arrays, the last in its run: no fills and three lines, the
    // third 20 * 3 = 60 wide.
    EXPECT_EQ(upper->m_fillStyles.size(), 0u);
    ASSERT_EQ(upper->m_lineStyles.size(), 3u);
    EXPECT_EQ(upper->m_lineStyles[2]->m_width, 60u);
    ASSERT_EQ(upper->m_records.size(), 3u);
    const auto* combined = static_cast<const kroShapeRecordChange*>(upper->m_records[0].get());
    ASSERT_EQ(combined->m_type, kroRecordChange);
    // The folded record is not itself a new-style record, though both of its sources were.
    EXPECT_EQ(combined->m_newStyles, 0u);
    EXPECT_EQ(combined->m_hasLineStyle, 1u);
    EXPECT_EQ(combined->m_lineStyle, 3u);
    EXPECT_EQ(combined->m_hasFillStyle0, 0u);
    EXPECT_EQ(combined->m_fillStyle0, 2u);
    EXPECT_EQ(combined->m_hasMove, 0u);
    EXPECT_EQ(combined->m_moveX, 10);
    EXPECT_EQ(upper->m_records[1]->m_type, kroRecordCurved);
    EXPECT_EQ(upper->m_records[2]->m_type, kroRecordStraight);

    // The source shape is left as it was.
    EXPECT_EQ(shape.m_records.size(), 6u);
}

TEST_F(FLASymbol, ShapesWithoutGroupsAndNull)
{
    kroShape empty;
    // An empty shape and a null one both give a clip with no layers.
    EXPECT_TRUE(FLAShapeToMovieClip(&empty)->m_layerList.empty());
    EXPECT_TRUE(FLAShapeToMovieClip(nullptr)->m_layerList.empty());

    // Only new-style records: one layer without edges.
    kroShape styles;
    // Two new-style records and no edges make one group: it takes the second record's two fills
    // and holds only the folded record.
    styles.m_records.push_back(NewStyles(1, 1));
    styles.m_records.push_back(NewStyles(2, 0));
    const auto clip = FLAShapeToMovieClip(&styles);
    ASSERT_EQ(clip->m_layerList.size(), 1u);
    const kroShape* drawn = Drawn(*clip->m_layerList[0]);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->m_fillStyles.size(), 2u);
    EXPECT_EQ(drawn->m_records.size(), 1u);

    // The stream starts empty, so the count answered must equal its size for each document
    // version.
    for (int version : {6, 8, 10}) {
        VersionScope scope(version);
        oFLABinStream os;
        const int64_t n = CFLASymbolCreator::CreateGraphic(&styles, os);
        EXPECT_GT(n, 0) << version;
        EXPECT_EQ(static_cast<uint64_t>(n), os.Size()) << version;
    }
}

TEST_F(FLASymbol, MediaCreatorsAppendTheBodies)
{
    VersionScope scope(8);
    oFLABinStream os;
    // A marker byte comes first, so later checks can find each body by offset; the null creators
    // must add nothing after it.
    os.U8(0xEE);
    EXPECT_EQ(CFLASymbolCreator::CreateImage(nullptr, os), 0);
    EXPECT_EQ(CFLASymbolCreator::CreateVideo(nullptr, os), 0);
    EXPECT_EQ(CFLASymbolCreator::CreateSound(nullptr, os), 0);

    kroImage image;
    image.m_gimgType = gimageJPEG;
    image.m_imageData = {1, 2, 3};
    // A JPEG with three data bytes gives a 19-byte body; with gimageNone there is no body and 0 is
    // answered.
    EXPECT_EQ(CFLASymbolCreator::CreateImage(&image, os), 19);
    image.m_gimgType = gimageNone;
    EXPECT_EQ(CFLASymbolCreator::CreateImage(&image, os), 0);

    kroVideo video;
    video.m_frames.push_back(VideoDataBlock{{9, 9}});
    const auto body = FLAVideoMedia(video, 8);
    // VersionScope(8) is in force, so the creator must append the same body FLAVideoMedia builds
    // for version 8.
    EXPECT_EQ(CFLASymbolCreator::CreateVideo(&video, os), static_cast<int64_t>(body.size()));

    kroSound sound;
    auto raw = std::make_unique<uint8_t[]>(3);
    raw[0] = 7;
    // make_unique for an array value-initializes its bytes, so the raw data is 07 00 00.
    sound.SetRawData(std::move(raw), 3);
    EXPECT_EQ(CFLASymbolCreator::CreateSound(&sound, os), 3);

    const auto bytes = os.ToBytes();
    // Marker, image body, video body and sound bytes, appended in call order.
    ASSERT_EQ(bytes.size(), 1 + 19 + body.size() + 3);
    // The image body starts with its three data bytes, right after the marker.
    EXPECT_EQ(Hex(bytes, 0, 4), "EE 01 02 03");
    // The video body begins at offset 20: one marker byte plus the 19-byte image body.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 20 + body.size()), body);
    EXPECT_EQ(Hex(bytes, bytes.size() - 3), "07 00 00");
}

}  // namespace
