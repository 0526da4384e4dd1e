// Shapes from krs files in the place of shapes of a movie, read back through
// the movie reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"
#include "VAVIza/SWFReplace/CompositeReplacer.h"
#include "VAVIza/SWFReplace/ReplaceTestMovie_test.h"
#include "VAVIza/SWFReplace/ShapeReplacer.h"

namespace {

using vex::test::Bytes;

// A w x h rectangle at (x, y), one bitmap fill per id (solid without ids),
// written by the project's writer; the record's id set to `id`.
Bytes ShapeRecord(bool shape3, int x, int y, int w, int h, const std::vector<uint16_t>& bitmaps, uint16_t id)
{
    // shape3 picks the writer class, which is why the two-bitmap case expects code 32 and the
    // other cases expect 2.
    FDTDefineShape* shape = shape3 ? new FDTDefineShape3(new FRect(x, y, x + w, y + h))
                                   : new FDTDefineShape(new FRect(x, y, x + w, y + h));
    // fill ends as what the last AddFillStyle returned, so the outline is drawn with the last
    // style added while every style stays in the arrays.
    unsigned long fill = 0;
    for (uint16_t bitmap : bitmaps)
        fill = shape->AddFillStyle(new FFillStyleBitmap(0x40, bitmap, new FMatrix(1, 20 << 16, 20 << 16, 0, 0, 0, x, y)));
    if (bitmaps.empty())
        fill = shape->AddSolidFillStyle(new FColor(255, 0, 0));
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, x, y, 0, fill, 0, nullptr, nullptr));
    // Four straight edges, each relative to the pen, trace the rectangle and return to (x, y),
    // since the deltas sum to zero.
    shape->AddShapeRec(new FShapeRecEdgeStraight(w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, h));
    shape->AddShapeRec(new FShapeRecEdgeStraight(-w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, -h));
    shape->AddShapeRec(new FShapeRecEnd());
    FObjCollection col;
    col.AddFObj(shape);
    FSWFStream stream;
    col.WriteToSWFStream(&stream);
    Bytes bytes = stream.TakeBytes();
    // Only the first record written is kept. The first two bytes of its body are replaced
    // little-endian, so id 0x1234 is stored as 0x34 then 0x12.
    const auto tags = vex::test::WalkTags(bytes, 0).tags;
    Bytes record(bytes.begin(), bytes.begin() + static_cast<long>(tags.at(0).End()));
    record[tags[0].body] = static_cast<uint8_t>(id);
    record[tags[0].body + 1] = static_cast<uint8_t>(id >> 8);
    return record;
}

// A 1 x 1 DefineBitsLossless2.
Bytes BitmapRecord(uint16_t id)
{
    // One pixel of four bytes compressed with zlib; 64 bytes leave ample room, and compress
    // shrinks n to the count actually written.
    const uint8_t argb[4] = {255, 10, 20, 30};
    Bytes packed(64);
    uLongf n = packed.size();
    compress(packed.data(), &n, argb, 4);
    // The body starts with the id, then a format byte and the one-by-one size, followed by the
    // compressed pixel.
    Bytes body;
    vex::test::PutU16(body, id);
    body.push_back(5);
    vex::test::PutU16(body, 1);
    vex::test::PutU16(body, 1);
    body.insert(body.end(), packed.begin(), packed.begin() + static_cast<long>(n));
    return vex::test::TagRecord(36, body);
}

// FileAttributes, a shape centred on (200, 300) with that id, a frame.
Bytes MovieWithShape(uint16_t id)
{
    // The shape's corner (100, 250) and size 200 x 100 put its centre at (200, 300), the point
    // every replaced shape is checked against.
    Bytes tags = vex::test::TagRecord(69, {0, 0, 0, 0});
    const Bytes shape = ShapeRecord(false, 100, 250, 200, 100, {}, id);
    tags.insert(tags.end(), shape.begin(), shape.end());
    vex::test::AppendTag(tags, 1, {});
    vex::test::AppendTag(tags, 0, {});
    return vex::test::MovieFile(tags, 8, {0}, 12 << 8, 1);
}

// A plain function wrapping IsShapeCode, handed to First to find the first shape record.
bool IsShape(unsigned short code)
{
    return ShapeReplacer::IsShapeCode(code);
}

struct Movie : vex::test::ReplaceTestMovie {
    using ReplaceTestMovie::ReplaceTestMovie;
    CSWFTag* Shape() const { return First(IsShape); }
    // Centre of the shape's bounds as the shape reader sees them.
    std::pair<int, int> Centre(CSWFTag* tag) const
    {
        kroShape shape;
        kroShapeParser().Parse(parse.DataAt(tag->m_tagPair.offset, tag->m_tagPair.length), tag->m_tagPair.length,
                               &shape);
        return {shape.m_bounds.left + shape.m_bounds.Width() / 2, shape.m_bounds.top + shape.m_bounds.Height() / 2};
    }
    // Ids of the tag's child records; for a shape they are compared with the bitmap ids the
    // replacement added.
    std::set<int> FillIds(CSWFTag* tag) const
    {
        std::set<int> ids;
        for (CSWFTag* child : tag->m_childList)
            ids.insert(child->ID());
        return ids;
    }
};

TEST(ShapeReplacer, KrsShapesAreCentredAndBringTheirBitmaps)
{
    // A result of 0 means the output was written; 3 is what ReplaceCompositeList gives for each
    // refused request here, and then no output file may exist. newIds follow the renumbering: from
    // 40, two bitmaps get 41 and 43 and one gets 41; from 65533, one gets 65534 while two would
    // pass the limit.
    struct Case {
        const char* name;
        const char* file;
        uint16_t movieId;  // the highest id of the movie
        int bitmaps;       // in the krs file
        bool shape;        // the krs file holds a shape
        bool shape3;
        bool unparsable;   // the shape record is cut short
        int result;
        std::vector<int> newIds;  // of the added bitmap records
        int code;                 // of the replaced record
    } cases[] = {
        {"centred", "a.krs", 40, 0, true, false, false, 0, {}, 2},
        {"two bitmaps", "b.krs", 40, 2, true, true, false, 0, {41, 43}, 32},
        {"upper-case name", "c.KRS", 40, 1, true, false, false, 0, {41}, 2},
        {"bitmaps without a shape", "d.krs", 40, 2, false, false, false, 0, {41, 43}, 2},
        {"a swf name", "e.swf", 40, 0, true, false, false, 3, {}, 2},
        {"a name of two characters", "rs", 40, 0, true, false, false, 3, {}, 2},
        {"ids run out", "f.krs", 65533, 2, true, false, false, 3, {}, 2},
        {"the last id", "g.krs", 65533, 1, true, false, false, 0, {65534}, 2},
        {"a record that does not parse", "h.krs", 40, 0, true, false, true, 3, {}, 2},
    };
    vex::test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string moviePath = dir.file("movie.swf"), out = dir.file("out.swf");
        const Bytes movieBytes = MovieWithShape(c.movieId);
        ASSERT_TRUE(WriteFileAtomic(moviePath, movieBytes.data(), movieBytes.size()));
        // Deleted before each case, so PathFileExists reflects only this case's result.
        UA_DeleteFile(out);

        CKRSFileFormat krs;
        std::vector<uint16_t> oldIds;
        for (int i = 0; i < c.bitmaps; ++i) {
            // The file's bitmaps use ids 3, 4 and so on, and the shape's fills point at them, so
            // the replacement has to carry those references over to the new ids.
            oldIds.push_back(static_cast<uint16_t>(3 + i));
            const Bytes bitmap = BitmapRecord(oldIds.back());
            ASSERT_NE(krs.add_tag(bitmap.data(), bitmap.size()), 0u);
        }
        // When unparsable is set, the shape record holds only the id 9 and one byte, which the
        // shape parser must refuse; otherwise it is a 200 x 100 rectangle at (900, 950).
        if (c.shape) {
            // Drawn around (1000, 1000).
            const Bytes shape = c.unparsable ? vex::test::TagRecord(2, {9, 0, 0xFF})
                                             : ShapeRecord(c.shape3, 900, 950, 200, 100, oldIds, 9);
            ASSERT_NE(krs.add_tag(shape.data(), shape.size()), 0u);
        }
        ASSERT_TRUE(krs.write_to_file(dir.file(c.file)));

        Movie movie(moviePath);
        ASSERT_TRUE(movie.ok);
        CompositeRep request;
        // The request targets the movie's only shape record, whose id is movieId.
        request.tag = movie.Shape();
        request.file = dir.file(c.file);
        request.kind = kRepShape;
        CompositeReplacer replacer;
        ASSERT_EQ(replacer.ReplaceCompositeList(&movie.parse, {request}, out.c_str()), c.result);
        EXPECT_EQ(PathFileExists(out), c.result == 0);
        // Ids are taken in the open movie only by a request that was used.
        EXPECT_EQ(movie.parse.GetMaxUsedID(), c.newIds.empty() ? c.movieId : c.newIds.back());
        if (c.result != 0)
            continue;

        Movie back(out);
        ASSERT_TRUE(back.ok);
        const auto& records = back.parse.m_pRootTag->m_childList;
        // The output holds at least the leading record, the added bitmaps and the shape.
        ASSERT_GE(records.size(), c.newIds.size() + 2);
        EXPECT_EQ(records[0]->m_tagPair.type, 69);
        std::set<int> added;
        // The added bitmaps are expected straight after record 0, ahead of the shape they fill.
        for (size_t i = 0; i < c.newIds.size(); ++i)
            added.insert(records[i + 1]->ID());
        EXPECT_EQ(added, std::set<int>(c.newIds.begin(), c.newIds.end()));
        CSWFTag* shape = back.Shape();
        ASSERT_NE(shape, nullptr);
        // The replaced shape keeps the old record's id, not the krs file's 9.
        EXPECT_EQ(shape->ID(), c.movieId);
        if (!c.shape) {
            // With no shape in the file, the movie's shape must come through byte for byte while
            // the bitmaps are still added.
            EXPECT_EQ(Bytes(back.parse.DataAt(shape->m_tagPair.offset, shape->m_tagPair.length),
                            back.parse.DataAt(shape->m_tagPair.offset, shape->m_tagPair.length) +
                                shape->m_tagPair.length),
                      Bytes(movie.parse.DataAt(request.tag->m_tagPair.offset, request.tag->m_tagPair.length),
                            movie.parse.DataAt(request.tag->m_tagPair.offset, request.tag->m_tagPair.length) +
                                request.tag->m_tagPair.length));
            continue;
        }
        EXPECT_EQ(shape->m_tagPair.type, c.code);
        const auto [x, y] = back.Centre(shape);
        // Within one unit, because both centres halve integer extents.
        EXPECT_NEAR(x, 200, 1);
        EXPECT_NEAR(y, 300, 1);
        EXPECT_EQ(back.FillIds(shape), std::set<int>(c.newIds.begin(), c.newIds.end()));
    }
}

// A krs file the resource export wrote from a fixture shape with a bitmap
// fill, in the place of a shape of another fixture movie.
TEST(ShapeReplacer, ExportedShapeReplacesAFixtureShape)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    Movie from(vex::test::Fixture("corpus/avm1/issue_2084/test.swf"));
    ASSERT_TRUE(from.ok);
    CSWFTag* source = from.Shape();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(from.FillIds(source).size(), 1u);
    std::string krsPath;
    // The exported krs file carries the source shape and its single bitmap fill.
    ASSERT_TRUE(CKRSFileFormat::ExportKRSV2(&from.parse, source, dir.path(), nullptr, &krsPath));

    Movie into(vex::test::Fixture("corpus/avm1/netstream_play_flv_screen/test.swf"));
    ASSERT_TRUE(into.ok);
    CSWFTag* target = into.Shape();
    ASSERT_NE(target, nullptr);
    const auto centre = into.Centre(target);
    // Read before the replacement, because a request that is used raises the movie's highest id.
    const int highest = into.parse.GetMaxUsedID();
    CompositeRep request;
    request.tag = target;
    request.file = krsPath;
    request.kind = kRepShape;
    const std::string out = dir.file("out.swf");
    ASSERT_EQ(CompositeReplacer().ReplaceCompositeList(&into.parse, {request}, out.c_str()), 0);

    Movie back(out);
    ASSERT_TRUE(back.ok);
    const auto& records = back.parse.m_pRootTag->m_childList;
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0]->m_tagPair.type, 69);
    // The one bitmap lands straight after record 0 with the first free id.
    EXPECT_EQ(records[1]->ID(), highest + 1);
    CSWFTag* shape = back.Shape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ID(), target->ID());
    const auto [x, y] = back.Centre(shape);
    EXPECT_NEAR(x, centre.first, 1);
    EXPECT_NEAR(y, centre.second, 1);
    // The placed shape now fills with that renumbered bitmap only.
    EXPECT_EQ(back.FillIds(shape), std::set<int>{highest + 1});
}

}  // namespace
