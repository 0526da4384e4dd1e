/*
 * Checks that the engine turns model values into SWF writer objects, by writing both the engine's
 * object and a hand-built expected object to bytes and comparing them. The image tests make a PNG
 * from a few RGBA pixels and let the engine emit its image tag. They then split the written tags,
 * read fields at fixed offsets and inflate the zlib parts to check pixels. The shape test writes a
 * shape with a bitmap fill and parses it back to see where its styles went.
 */
#include "VAVIza/CSWFLib/kroSWFEngine.h"

#include <zlib.h>

#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroEngine_test.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vex::swfsdk::test::Written;

class EngineTest : public kro_test::ModelTest {};

// Takes ownership of the raw object a factory returns, so it is deleted after writing. Written
// returns the bytes the callback writes.
template <class T>
Bytes WrittenObj(T* obj)
{
    std::unique_ptr<T> owned(obj);
    return Written([&](FSWFStream* s) { owned->WriteToSWFStream(s); });
}

TEST_F(EngineTest, MatricesAndColourTransforms)
{
    // Scale and rotate terms are written in 16.16 fixed point: 1 is 0x10000, 0.5 is 32768 and 0.25
    // is 16384. The first argument is 1 only when the scale differs from 1, and the translation
    // goes through unchanged.
    struct Case {
        kroMatrix m;
        FMatrix* expected;
    } cases[] = {
        {kroMatrix(1, 1, 0, 0, 20, -40), new FMatrix(0, 0x10000, 0x10000, 0, 0, 0, 20, -40)},
        {kroMatrix(0.5f, 1, 0, 0, 0, 0), new FMatrix(1, 32768, 0x10000, 0, 0, 0, 0, 0)},
        {kroMatrix(1, 1, 0.25f, -0.25f, 1, 2), new FMatrix(0, 0x10000, 0x10000, 1, 16384, -16384, 1, 2)},
    };
    for (Case& c : cases) EXPECT_EQ(WrittenObj(kroSWFEngine::CreateMatrix(&c.m)), WrittenObj(c.expected));
    // A default transform writes multipliers of 256, which is 1 in 8.8 fixed point, with both
    // flags clear.
    kroCxform identity;
    EXPECT_EQ(WrittenObj(kroSWFEngine::CreateCXForm(&identity)),
              WrittenObj(new FCXFormWAlpha(0, 0, 256, 256, 256, 256, 0, 0, 0, 0)));
    kroCxform half;
    half.aa = 0.5f;
    half.rb = -10;
    // Alpha 0.5 becomes multiplier 128, the red offset -10 is kept and both flags are set.
    EXPECT_EQ(WrittenObj(kroSWFEngine::CreateCXForm(&half)),
              WrittenObj(new FCXFormWAlpha(1, 1, 256, 256, 256, 128, -10, 0, 0, 0)));
    // The top byte of the value is alpha, and the lower three bytes are red, green and blue.
    EXPECT_EQ(WrittenObj(kroSWFEngine::CreateColor(0x80102030ul, true)), WrittenObj(new FColor(0x10, 0x20, 0x30, 0x80)));
}

TEST_F(EngineTest, ImagesAreGeneratedOnceAndPremultiplied)
{
    kroSWFEngine engine;
    FObjCollection col;
    kroImage done;
    done.m_id = 12;
    // An image that already has an id gets that id back, and one without data gets 0; neither adds
    // an object.
    EXPECT_EQ(engine.CreateImage(&col, &done), 12);
    kroImage empty;
    EXPECT_EQ(engine.CreateImage(&col, &empty), 0);
    EXPECT_EQ(col.ObjectCount(), 0u);

    // One RGBA pixel (255, 0, 10) at alpha 128 becomes ARGB (128, 128, 0, 5).
    unsigned char rgba[4] = {255, 0, 10, 128};
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&png, &pngSize, rgba, 4, 1, 1));
    kroImage image;
    image.SetRawData(Bytes(png, png + pngSize), gimagePNG);
    delete[] png;
    image.m_sourceType = gimagePNG;
    // A PNG source is written as tag 36, DefineBitsLossless2.
    const Bytes tag = WrittenObj(kroSWFEngine::CreateBitsLossless2(&image));
    const std::vector<kro_test::TagSpan> spans = kro_test::SplitTags(tag);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].code, 36);
    // A record header whose low six bits are all set is the long form, with a 4-byte length after
    // it, 6 bytes in all; otherwise the header is 2 bytes.
    const size_t body = (tag[0] & 0x3F) == 0x3F ? 6 : 2;
    ASSERT_GT(tag.size(), body + 7);
    // After the 2-byte character id comes the format byte, then a 2-byte width and a 2-byte
    // height, so the zlib data starts 7 bytes into the body.
    EXPECT_EQ(tag[body + 2], 5);  // format: 32-bit ARGB
    uLongf n = 4;
    Bytes pixel(4);
    ASSERT_EQ(uncompress(pixel.data(), &n, tag.data() + body + 7, tag.size() - body - 7), Z_OK);
    // Colours are premultiplied by alpha and alpha goes first. Red is 255·128/255 = 128, and blue
    // is 10·128/255, which rounds down to 5.
    EXPECT_EQ(pixel, (Bytes{128, 128, 0, 5}));
    // Only the call that generates the tag adds an object to the collection.
    const unsigned short id = engine.CreateImage(&col, &image);
    EXPECT_NE(id, 0);
    EXPECT_EQ(col.ObjectCount(), 1u);
}

// Images written as JPEG tags: stored JPEG bytes as DefineBitsJPEG2, other
// data as JPEG colours with a zlib alpha plane in DefineBitsJPEG3.
TEST_F(EngineTest, JpegImagesCarryTheirAlphaPlane)
{
    unsigned char rgba[8] = {200, 100, 50, 255, 10, 20, 30, 64};
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&png, &pngSize, rgba, 8, 2, 1));
    kroImage withAlpha;
    withAlpha.SetRawData(Bytes(png, png + pngSize), gimagePNG);
    delete[] png;
    withAlpha.m_sourceType = gimageJPEG;
    Bytes jpeg, alpha;
    // The PNG pixels are split into JPEG colour bytes and a separate alpha plane.
    ASSERT_TRUE(withAlpha.GetImageJPEGData(jpeg, alpha));
    kroImage stored;
    stored.SetRawData(jpeg, gimageJPEG);
    // The writer puts an empty tables stream before the image and an end marker after it.
    Bytes written = {0xFF, 0xD8, 0xFF, 0xD9};
    written.insert(written.end(), jpeg.begin(), jpeg.end());
    written.insert(written.end(), {0xFF, 0xD9});
    struct Case {
        kroImage* image;
        int code;
    } cases[] = {{&withAlpha, 35}, {&stored, 21}};
    for (const Case& c : cases) {
        FObjCollection col;
        ASSERT_NE(kroSWFEngine().CreateImage(&col, c.image), 0);
        const Bytes tags = Written([&](FSWFStream* s) { col.WriteToSWFStream(s); });
        const std::vector<kro_test::TagSpan> spans = kro_test::SplitTags(tags);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].code, c.code);
        const size_t body = (tags[0] & 0x3F) == 0x3F ? 6 : 2;
        if (c.code != 35) {
            // A DefineBitsJPEG2 body is the 2-byte id followed by the JPEG stream up to the end.
            EXPECT_EQ(Bytes(tags.begin() + body + 2, tags.end()), written);
            continue;
        }
        ASSERT_GT(tags.size(), body + 6);
        // A DefineBitsJPEG3 body gives the JPEG length as a little-endian 32-bit value after the
        // id, and the zlib alpha plane follows the JPEG bytes.
        const uint32_t jpegLen = tags[body + 2] | tags[body + 3] << 8 | tags[body + 4] << 16 | uint32_t(tags[body + 5]) << 24;
        ASSERT_LE(body + 6 + jpegLen, tags.size());
        EXPECT_EQ(Bytes(tags.begin() + body + 6, tags.begin() + body + 6 + jpegLen), written);
        Bytes plane(2);
        uLongf n = 2;
        ASSERT_EQ(uncompress(plane.data(), &n, tags.data() + body + 6 + jpegLen, tags.size() - body - 6 - jpegLen), Z_OK);
        // There is one alpha byte per pixel: 255 and 64, from the two source pixels.
        EXPECT_EQ(plane, (Bytes{255, 64}));
    }
}

TEST_F(EngineTest, BitmapFillsTravelInANewStylesRecordAfterTheirImage)
{
    unsigned char rgba[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&png, &pngSize, rgba, 8, 2, 1));
    kroImage image;
    image.SetRawData(Bytes(png, png + pngSize), gimagePNG);
    delete[] png;
    image.m_sourceType = gimagePNG;
    kroShape shape;
    // Tag 32 is DefineShape3.
    shape.m_tagCode = 32;
    shape.m_bounds = kroRect(0, 0, 40, 20);
    auto* fill = new kroFillStyle(fillClippedBitmap);
    fill->m_image = &image;
    shape.m_fillStyles.emplace_back(fill);
    // The records are one style change that selects fill 1, then one straight edge.
    auto* move = new kroShapeRecordChange();
    move->m_hasFillStyle1 = 1;
    move->m_fillStyle1 = 1;
    shape.m_records.emplace_back(move);
    shape.m_records.emplace_back(new kroShapeRecordEdgeStraight(40, 0));

    kroSWFEngine engine;
    FObjCollection col;
    const unsigned short id = engine.CreateShape(&col, &shape);
    ASSERT_NE(id, 0);
    // Creating the shape also gives the referenced image an id.
    ASSERT_NE(image.m_id, 0);
    const Bytes tags = Written([&](FSWFStream* s) { col.WriteToSWFStream(s); });
    const std::vector<kro_test::TagSpan> spans = kro_test::SplitTags(tags);
    // The image tag comes first so the shape can refer to its id.
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].code, 36);
    EXPECT_EQ(spans[1].code, 32);
    kroShapeParser parser;
    // The id map lets the parser resolve the bitmap fill back to this same image object.
    parser.m_idMap[image.m_id] = &image;
    kroShape back;
    ASSERT_EQ(parser.Parse(tags.data() + spans[1].offset, spans[1].length, &back), kroShapeParser::kParsed);
    // The shape's own fill array comes back empty. The fill arrives in a new-styles record placed
    // before the two original records, and the selected index 1 points into that record's array.
    EXPECT_EQ(back.GetFillStyleCount(), 0);
    ASSERT_EQ(back.m_records.size(), 3u);
    const auto& styles = static_cast<const kroShapeRecordChange&>(*back.m_records[0]);
    ASSERT_TRUE(styles.m_newStyles);
    ASSERT_EQ(styles.m_fillStyles.size(), 1u);
    EXPECT_EQ(styles.m_fillStyles[0]->m_type, fillClippedBitmap);
    EXPECT_EQ(styles.m_fillStyles[0]->m_image, &image);
    EXPECT_EQ(static_cast<const kroShapeRecordChange&>(*back.m_records[1]).m_fillStyle1, 1u);

    // A shape without bitmap fills keeps its styles in the tag's own arrays.
    kroShape plain;
    // Tag 2 is DefineShape; this shape has no records, and none come back from parsing.
    plain.m_tagCode = 2;
    plain.m_fillStyles.emplace_back(new kroFillStyle(fillSolid));
    FObjCollection col2;
    ASSERT_NE(engine.CreateShape(&col2, &plain), 0);
    const Bytes plainTags = Written([&](FSWFStream* s) { col2.WriteToSWFStream(s); });
    kroShape plainBack;
    ASSERT_EQ(kroShapeParser().Parse(plainTags.data(), plainTags.size(), &plainBack), kroShapeParser::kParsed);
    EXPECT_EQ(plainBack.GetFillStyleCount(), 1);
    EXPECT_TRUE(plainBack.m_records.empty());
}

}  // namespace
