/*
 * Tests the krs reader and writer on records built byte by byte. The tests cover measuring record
 * headers, the order images and the shape take when read, rejecting files whose lengths or counts
 * disagree, and exporting a shape from a parsed movie. Lossless2 and ShapeRecord build the tag
 * records, and Krs2 wraps them in a version 2 file with an optional error in the stored total.
 * Each test checks both the decoded objects and the bytes written back.
 */
#include "VAVIza/CSWFLib/KRSFileFormat.h"

#include <unistd.h>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace {

using swftest::BitWriter;
using swftest::Bytes;

// Uses the model fixture unchanged.
class KrsTest : public kro_test::ModelTest {};

// A DefineBitsLossless2 of 2 x 1 ARGB pixels.
Bytes Lossless2(uint16_t id)
{
    Bytes body;
    swftest::U16(body, id);
    body.push_back(5);
    swftest::U16(body, 2);
    swftest::U16(body, 1);
    swftest::Append(body, vex::test::Compress({255, 10, 20, 30, 128, 40, 50, 60}));
    return swftest::Tag(36, body);
}

// A DefineShape with a bitmap fill of each id (none: one solid fill).
Bytes ShapeRecord(uint16_t id, const std::vector<uint16_t>& bitmaps)
{
    Bytes body;
    swftest::U16(body, id);
    swftest::Append(body, swftest::Rect(0, 200, 0, 200));
    // With no bitmaps one solid fill is written. Otherwise a count byte is followed by one bitmap
    // fill per id, each with its id and a matrix.
    if (bitmaps.empty()) {
        body.insert(body.end(), {1, 0x00, 255, 0, 0});
    } else {
        body.push_back(static_cast<uint8_t>(bitmaps.size()));
        for (uint16_t b : bitmaps) {
            body.push_back(0x41);
            swftest::U16(body, b);
            swftest::Append(body, swftest::Matrix());
        }
    }
    body.push_back(0);  // no lines
    // These bits are the shape records after the style arrays; the read-back test expects them to
    // parse into two records.
    BitWriter w;
    w.Bits(2, 4);
    w.Bits(0, 4);
    w.Bits(0, 1);
    w.Bits(0x04, 5);  // fill 1
    w.Bits(1, 2);
    w.Bits(1, 1);
    w.Bits(1, 1);
    w.Bits(0, 4);
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.Bits(1, 2);
    w.Bits(0, 6);
    swftest::Append(body, w.Finish());
    return swftest::Tag(2, body);
}

Bytes Krs2(const std::vector<Bytes>& records, int totalDelta = 0)
{
    Bytes payload;
    for (const Bytes& r : records) swftest::Append(payload, r);
    Bytes out{'K', 'R', 'S', '2'};
    // totalDelta stores a total off by that many bytes while leaving the records intact.
    swftest::U32(out, static_cast<uint32_t>(10 + payload.size() + totalDelta));
    swftest::U16(out, static_cast<uint32_t>(records.size()));
    swftest::Append(out, payload);
    return out;
}

TEST_F(KrsTest, RecordLengths)
{
    const Bytes shortRecord = ShapeRecord(4, {});
    // The same body is rewritten with the long header, so its length grows by 4 (a 2-byte header
    // becomes 6) while code and id stay the same.
    const Bytes longRecord = swftest::Tag(2, Bytes(shortRecord.begin() + 2, shortRecord.end()), true);
    uint32_t length = 0;
    uint16_t code = 0, id = 0;
    ASSERT_TRUE(CKRSFileFormat::get_tag_length(longRecord.data(), longRecord.size(), &length, &code, &id));
    EXPECT_EQ(length, shortRecord.size() - 2 + 6);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(id, 4);
    // Cut headers and bodies do not fit.
    EXPECT_FALSE(CKRSFileFormat::get_tag_length(longRecord.data(), 5, &length, nullptr, nullptr));
    EXPECT_FALSE(CKRSFileFormat::get_tag_length(longRecord.data(), longRecord.size() - 1, &length, nullptr, nullptr));
    // The End tag has an empty body, so its id falls back to 0.
    const Bytes end{0, 0};
    ASSERT_TRUE(CKRSFileFormat::get_tag_length(end.data(), end.size(), &length, &code, &id));
    EXPECT_EQ(id, 0);
}

TEST_F(KrsTest, ReadsImagesFirstAndTheShapeLast)
{
    const Bytes shape = ShapeRecord(3, {1, 2});
    CKRSFileFormat file;
    // The file lists image 2, image 1, then the shape.
    ASSERT_TRUE(file.read_from_memory(Krs2({Lossless2(2), Lossless2(1), shape}).data(),
                                      Krs2({Lossless2(2), Lossless2(1), shape}).size()));
    EXPECT_EQ(file.m_version, 2u);
    // Objects in file order; entries: images in reverse file order, then the shape.
    ASSERT_EQ(file.m_objects.size(), 3u);
    EXPECT_EQ(file.m_objects[0]->m_id, 2);
    EXPECT_EQ(file.m_objects[1]->m_id, 1);
    ASSERT_EQ(file.m_tags.size(), 3u);
    // Each image is inserted at the front, so image 1, read second, ends up first.
    EXPECT_EQ(file.m_tags[0].id, 1u);
    EXPECT_EQ(file.m_tags[1].id, 2u);
    EXPECT_EQ(file.m_tags[2].record, shape);
    const auto* image = dynamic_cast<const kroImage*>(file.m_objects[0].get());
    ASSERT_TRUE(image);
    // Lossless2 records are both exported and kept as PNG, and their 2 x 1 size comes through the
    // decode.
    EXPECT_EQ(image->m_gimgType, gimagePNG);
    EXPECT_EQ(image->m_sourceType, gimagePNG);
    EXPECT_EQ(image->m_width, 2);
    EXPECT_EQ(image->m_height, 1);
    const auto* parsed = dynamic_cast<const kroShape*>(file.m_objects[2].get());
    ASSERT_TRUE(parsed);
    // Two bitmap fills and two shape records come from the parsed ShapeRecord bytes.
    EXPECT_EQ(parsed->GetFillStyleCount(), 2);
    EXPECT_EQ(parsed->m_records.size(), 2u);
    // The file written again holds the entries in their order.
    EXPECT_EQ(file.get_data(), Krs2({Lossless2(1), Lossless2(2), shape}));

    // A record of code 90 stands in front and decodes to nothing.
    CKRSFileFormat withJpeg4;
    // Its body starts with id 9. Though it is listed after the shape, it is moved in front of it
    // and adds no object.
    const Bytes j4 = swftest::Tag(90, Bytes{9, 0, 0, 0, 0, 0, 0, 0});
    const Bytes data = Krs2({shape, j4});
    ASSERT_TRUE(withJpeg4.read_from_memory(data.data(), data.size()));
    EXPECT_EQ(withJpeg4.m_objects.size(), 1u);
    EXPECT_EQ(withJpeg4.m_tags[0].id, 9u);
}

TEST_F(KrsTest, RejectsFilesThatDoNotAddUp)
{
    const Bytes shape = ShapeRecord(3, {});
    Bytes badVersion = Krs2({shape});
    badVersion[3] = '3';
    Bytes bigCount = Krs2({shape});
    // A count of 65535 is more than the remaining bytes could hold at two bytes per record.
    bigCount[8] = 0xFF;
    bigCount[9] = 0xFF;
    Bytes smallCount = Krs2({shape, shape});
    // Two records with a count of one: reading stops early and pos falls short of size.
    smallCount[8] = 1;
    Bytes v1;
    swftest::U32(v1, static_cast<uint32_t>(shape.size() + 2));
    swftest::Append(v1, shape);
    v1.insert(v1.end(), {0, 0});
    Bytes v1Long = v1;
    // The stored length becomes one more than record + 2.
    v1Long[0] += 1;
    const Bytes good = Krs2({shape});
    struct Case {
        const char* what;
        Bytes data;
        bool valid;
    } cases[] = {
        {"one shape", good, true},
        {"total one too large", Krs2({shape}, 1), false},
        {"total one too small", Krs2({shape}, -1), false},
        {"cut inside the record", Bytes(good.begin(), good.end() - 1), false},
        {"cut header", Bytes(good.begin(), good.begin() + 7), false},
        {"version 3", badVersion, false},
        {"count past the data", bigCount, false},
        {"count short of the records", smallCount, false},
        {"version 1", v1, true},
        {"version 1 length off", v1Long, false},
        {"version 1 cut", Bytes(v1.begin(), v1.end() - 2), false},
        {"empty", {}, false},
    };
    // Each case reads into a fresh object, because add_tag accumulates into m_objects and m_tags.
    for (const Case& c : cases) {
        CKRSFileFormat file;
        EXPECT_EQ(file.read_from_memory(c.data.data(), c.data.size()), c.valid) << c.what;
    }
    CKRSFileFormat none;
    // A null pointer is refused even with a nonzero size.
    EXPECT_FALSE(none.read_from_memory(nullptr, 10));
    // One shape: "KRS2", 10 + the record, count 1.
    CKRSFileFormat made;
    // add_tag returns the full record length, header included.
    EXPECT_EQ(made.add_tag(shape.data(), shape.size()), shape.size());
    EXPECT_EQ(made.get_data(), good);
    EXPECT_EQ(made.m_size, 10 + shape.size());
}

TEST_F(KrsTest, ExportsAShapeOfAMovieInsideTheFolder)
{
    vex::test::ScratchDir dir;
    const Bytes shape = ShapeRecord(3, {1, 2});
    Bytes tags = Lossless2(1);
    swftest::Append(tags, Lossless2(2));
    swftest::Append(tags, shape);
    swftest::Append(tags, swftest::Tag(1, {}));
    swftest::Append(tags, swftest::Tag(0, {}));
    const std::string moviePath = swftest::Write(dir, "m.swf", swftest::Movie(tags));
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(moviePath.c_str(), false));
    CSWFTag* shapeTag = movie.m_pRootTag->FindTag(3, false);
    ASSERT_TRUE(shapeTag);
    const std::string out = dir.file("out");
    // The output folder must exist before export.
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);

    // A name with parent steps must still yield a file inside out.
    const std::string hostile = "../../escape";
    std::string written, why;
    ASSERT_TRUE(CKRSFileFormat::ExportKRSV2(&movie, shapeTag, out, &hostile, &written, &why)) << why;
    EXPECT_TRUE(IsPathUnder(out, written)) << written;
    EXPECT_EQ(written.rfind(".krs"), written.size() - 4);
    CKRSFileFormat back;
    ASSERT_TRUE(back.read_from_file(written));
    ASSERT_EQ(back.m_tags.size(), 3u);
    EXPECT_EQ(back.m_tags[2].record, shape);
    EXPECT_EQ(back.m_objects.size(), 3u);
    const std::vector<uint8_t> bytes = vex::test::ReadFile(written);
    // Two images plus the shape behind the 10-byte header show the export took the shape's image
    // children too.
    EXPECT_EQ(bytes.size(), 10 + 2 * Lossless2(1).size() + shape.size());

    std::string v1Path;
    const std::string v1Name = "one";
    // The version 1 file holds only the shape record, so one entry reads back.
    ASSERT_TRUE(CKRSFileFormat::ExportKRSV1(&movie, shapeTag, out, &v1Name, &v1Path, &why));
    CKRSFileFormat v1;
    ASSERT_TRUE(v1.read_from_file(v1Path));
    EXPECT_EQ(v1.m_version, 1u);
    EXPECT_EQ(v1.m_tags.size(), 1u);

    // Only shapes are exported.
    EXPECT_FALSE(CKRSFileFormat::ExportKRSV2(&movie, movie.m_pRootTag->FindTag(1, false), out, nullptr, &written, &why));
}

}  // namespace
