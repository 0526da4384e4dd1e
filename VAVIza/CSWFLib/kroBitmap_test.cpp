/*
 * Tests the bitmap code end to end: Windows device-independent bitmaps and JPEGs decoded through
 * kroBitmap32 filters, JPEG encoding and baseline transcoding in kroBitmap, the row helpers, and
 * palette images built by kroBitmap from JPEG, abbreviated JPEG and zlib bodies. Helpers build
 * inputs in memory: Dib writes a header by hand, CornerJpeg and SolidJpeg encode through BMP2JPEG,
 * Deflate compresses with zlib, and SplitTables cuts a JPEG into a tables stream and an image
 * stream. Each case compares decoded pixels or palette colours with expected values, or checks
 * that a malformed input is refused with an empty result or -1.
 */
#include "VAVIza/CSWFLib/kroBitmap.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "VAVIza/CSWFLib/kroBitmap32.h"

#include <zlib.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A device-independent bitmap: 40-byte header, masks, palette, rows as given.
Bytes Dib(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t used, const Bytes& tables,
          const Bytes& rows, uint32_t headerSize = 40)
{
    // Only the size, width, height, planes, bit count, compression and colours-used fields are
    // set; every other header field stays 0. Masks and palette follow the 40 bytes directly, so a
    // headerSize above 40 needs matching padding in tables.
    Bytes d(40);
    swfbitmap::PutLE32(&d[0], headerSize);
    swfbitmap::PutLE32(&d[4], uint32_t(width));
    swfbitmap::PutLE32(&d[8], uint32_t(height));
    swfbitmap::PutLE16(&d[12], 1);
    swfbitmap::PutLE16(&d[14], bits);
    swfbitmap::PutLE32(&d[16], compression);
    swfbitmap::PutLE32(&d[32], used);
    d.insert(d.end(), tables.begin(), tables.end());
    d.insert(d.end(), rows.begin(), rows.end());
    return d;
}

// Loads through the raster (top row first); empty on failure.
std::vector<uint32_t> Load(kroBitmap32Filter& filter, bool flag = false)
{
    // A failed Load returns an empty vector, which the cases use as the expected value meaning
    // "refused".
    kroBitmap32 b;
    if (!b.Load(filter, flag)) return {};
    // Width times height is computed in size_t so large sizes do not overflow int.
    return std::vector<uint32_t>(b.Pixels(), b.Pixels() + size_t(b.Width()) * b.Height());
}

std::vector<uint32_t> LoadDib(const Bytes& dib, bool flag = false)
{
    kroWinBitmapFilter f(dib.data(), dib.size());
    return Load(f, flag);
}

TEST(BitmapDecoders, DeviceIndependentBitmaps)
{
    using P = std::vector<uint32_t>;
    struct Case {
        const char* what;
        Bytes dib;
        bool flag;
        P expected;  // empty = refused
    } cases[] = {
        {"16-bit 5-5-5 maxima and halves", Dib(2, 1, 16, 0, 0, {}, {0xFF, 0x7F, 0x10, 0x42}), false,
         {0xFFFFFFFF, 0xFF808080}},
        {"16-bit bit fields", Dib(1, 1, 16, 3, 0, {0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0}, {0x1F, 0, 0, 0}),
         false, {0xFF0000FF}},
        {"16-bit zero mask", Dib(1, 1, 16, 3, 0, Bytes(12, 0), {0x1F, 0, 0, 0}), false, {}},
        {"32-bit as stored", Dib(1, 1, 32, 0, 0, {}, {100, 50, 200, 128}), false, {0x80C83264}},
        {"32-bit multiplied by alpha", Dib(1, 1, 32, 0, 0, {}, {100, 50, 200, 128}), true, {0x80641932}},
        {"24-bit opaque", Dib(1, 1, 24, 0, 0, {}, {1, 2, 3, 0}), false, {0xFF030201}},
        {"palette fourth byte 0 is transparent", Dib(2, 1, 8, 0, 2, {9, 8, 7, 0, 1, 2, 3, 0}, {0, 1, 0, 0}), false,
         {0x00070809, 0x00030201}},
        {"index past the palette reads entry 0", Dib(2, 1, 8, 0, 2, {9, 8, 7, 255, 1, 2, 3, 255}, {1, 200, 0, 0}),
         false, {0xFF030201, 0xFF070809}},
        {"1-bit from the high bit", Dib(3, 1, 1, 0, 0, {0, 0, 0, 255, 255, 255, 255, 255}, {0xA0, 0, 0, 0}), false,
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"2-bit", Dib(2, 1, 2, 0, 0, {0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255}, {0x6C, 0, 0, 0}), false,
         {0xFF010101, 0xFF020202}},
        {"rows bottom first", Dib(1, 2, 24, 0, 0, {}, {1, 1, 1, 0, 2, 2, 2, 0}), false, {0xFF020202, 0xFF010101}},
        {"newer header refused", Dib(1, 1, 24, 0, 0, Bytes(68, 0), {1, 2, 3, 0}, 108), false, {}},
        {"run-length compression refused", Dib(2, 1, 8, 1, 2, Bytes(8, 0), {0, 1, 0, 0}), false, {}},
        {"bit count 12 refused", Dib(1, 1, 12, 0, 0, {}, {0, 0, 0, 0}), false, {}},
        {"zero width refused", Dib(0, 1, 24, 0, 0, {}, {0, 0, 0, 0}), false, {}},
        {"negative height refused", Dib(1, -1, 24, 0, 0, {}, {0, 0, 0, 0}), false, {}},
        {"rows past the end refused", Dib(4, 4, 24, 0, 0, {}, Bytes(47, 0)), false, {}},
        {"palette past the end refused", Dib(1, 1, 8, 0, 256, Bytes(100, 0), {}), false, {}},
        {"huge size refused", Dib(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, {}, {}), false, {}},
    };
    // In the 1-bit case, 0xA0 is 1010 0000, so pixels 1, 0, 1 come from the high bit first. In the
    // 2-bit case, 0x6C is 01 10 11 00, so the first two pixels use entries 1 and 2. In "rows past
    // the end", a 4 x 4 24-bit image needs 4 rows of 12 bytes, 48 in all, and gets 47. In "palette
    // past the end", 256 entries need 1024 bytes and get 100.
    for (const Case& c : cases) EXPECT_EQ(LoadDib(c.dib, c.flag), c.expected) << c.what;
    // 39 bytes is one short of the 40-byte header.
    Bytes tiny(39, 0);
    EXPECT_TRUE(LoadDib(tiny).empty());
    // A default-constructed filter has no data, so Load must fail instead of reading.
    kroWinBitmapFilter none;
    kroBitmap32 b;
    EXPECT_FALSE(b.Load(none, false));
}

TEST(BitmapDecoders, RasterRowsAndPixelCopies)
{
    // Each stored row is 6 pixel bytes plus 2 padding bytes. Rows are stored bottom first, so the
    // top row is the last stored, with blue 5 and 6.
    const Bytes dib = Dib(2, 3, 24, 0, 0, {}, {1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0});
    kroWinBitmapFilter f(dib.data(), dib.size());
    kroBitmap32 b;
    ASSERT_TRUE(b.Load(f, false));
    struct Case {
        int32_t row, first, count;
        EnumScanDirection dir;
        int32_t copied;
        uint32_t firstPixel;
    } cases[] = {
        {0, 0, 2, scanTopDown, 2, 0xFF000005},   // top row is the last stored
        {0, 0, 2, scanBottomUp, 2, 0xFF000001},  // counted from the bottom
        {0, -3, 9, scanTopDown, 2, 0xFF000005},  // negative column from 0, count cut
        {2, 1, 5, scanTopDown, 1, 0xFF000002},
        {3, 0, 2, scanTopDown, 0, 0},
        {-1, 0, 2, scanTopDown, 0, 0},
    };
    // Each case passes count in and reads back the number actually copied. A negative first column
    // starts at 0, and the count is cut to the pixels left in the row. For example, row 2 from
    // column 1 with count 5 copies only 1 pixel. Rows outside 0..2 copy nothing.
    for (const Case& c : cases) {
        uint32_t out[4] = {};
        int32_t count = c.count;
        EXPECT_EQ(b.GetPixels(c.row, c.first, count, out, c.dir), c.copied) << c.row;
        EXPECT_EQ(count, c.copied);
        if (c.copied) {
            EXPECT_EQ(out[0], c.firstPixel) << c.row;
        }
    }
    // After Empty the bitmap has no pixels, so any request copies nothing and the width reads 0.
    b.Empty();
    int32_t count = 1;
    uint32_t out = 0;
    EXPECT_EQ(b.GetPixels(0, 0, count, &out, scanTopDown), 0);
    EXPECT_EQ(b.Width(), 0);
}

// A 16 x 16 JPEG whose top-left 8 x 8 block is white and the rest black.
Bytes CornerJpeg()
{
    // Byte 0 of each pixel is alpha (always 255); bytes 1 to 3 are the colour.
    Bytes argb(16 * 16 * 4);
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 16; ++x) {
            uint8_t* p = &argb[(y * 16 + x) * 4];
            p[0] = 255;
            p[1] = p[2] = p[3] = (x < 8 && y < 8) ? 255 : 0;
        }
    Bytes jpeg;
    // The arguments are bits per pixel, width, height, pixel bytes, their size, no palette,
    // quality 95, and the output buffer.
    EXPECT_TRUE(kroBitmap::BMP2JPEG(32, 16, 16, argb.data(), argb.size(), nullptr, 95, jpeg));
    return jpeg;
}

TEST(BitmapDecoders, JpegWithAndWithoutAlpha)
{
    const Bytes jpeg = CornerJpeg();
    Bytes plane(16 * 16);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i);
    // The alpha plane holds byte i at pixel i, so each decoded pixel's alpha can be checked
    // against its index.
    uLongf packedLen = compressBound(plane.size());
    Bytes packed(packedLen);
    ASSERT_EQ(compress2(packed.data(), &packedLen, plane.data(), plane.size(), 1), Z_OK);
    packed.resize(packedLen);
    // The corrupt copy flips bits in a middle byte, and the cut copy drops the last 5 bytes. In
    // both cases the test expects the image to still load, with every alpha at 255.
    Bytes corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0x55;
    Bytes cut(packed.begin(), packed.end() - 5);
    struct Case {
        const char* what;
        const Bytes* alpha;
        bool planeAlpha;
    } cases[] = {
        {"no alpha", nullptr, false},
        {"alpha plane", &packed, true},
        {"corrupt alpha", &corrupt, false},
        {"alpha cut short", &cut, false},
    };
    for (const Case& c : cases) {
        kroJPEGFilter f;
        f.SetJPEGData(jpeg.data(), jpeg.size(), c.alpha ? c.alpha->data() : nullptr, c.alpha ? c.alpha->size() : 0);
        const std::vector<uint32_t> px = Load(f);
        ASSERT_EQ(px.size(), 256u) << c.what;
        // The low byte is blue; the white corner must come out first and the black corner last,
        // confirming top-first order.
        EXPECT_GT(px[0] & 0xFF, 240u) << c.what;      // top left is first
        EXPECT_LT(px[255] & 0xFF, 16u) << c.what;     // bottom right is last
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(px[i] >> 24, c.planeAlpha ? plane[i] : 255u) << c.what << " pixel " << i;
    }
    vex::test::ScratchDir dir;
    const std::string path = dir.file("corner.jpg");
    // A solid 16 x 16 image of all-255 bytes is written to a file and read back through the path
    // form of SetJPEGData.
    ASSERT_TRUE(kroBitmap::BMP2JPEG(32, 16, 16, Bytes(1024, 255).data(), 1024, nullptr, path, 90));
    kroJPEGFilter file;
    ASSERT_TRUE(file.SetJPEGData(path));
    EXPECT_EQ(Load(file).size(), 256u);
    // A long path of 'a' names no existing file, so SetJPEGData reports failure.
    EXPECT_FALSE(file.SetJPEGData(std::string(1024, 'a')));
    kroJPEGFilter empty;
    kroBitmap32 b;
    EXPECT_FALSE(b.Load(empty, false));
    // The first half of the JPEG has no end of the image, and Load must fail on it.
    const Bytes half(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    kroJPEGFilter cutJpeg;
    cutJpeg.SetJPEGData(half.data(), half.size(), nullptr, 0);
    EXPECT_FALSE(b.Load(cutJpeg, false));
}

TEST(BitmapCodec, JpegEncodingCompositesOnBlack)
{
    struct Case {
        uint8_t bits;
        bool ok;
    } cases[] = {{32, true}, {24, true}, {16, true}, {0, false}, {12, false}, {33, false}};
    vex::test::ScratchDir dir;
    Bytes argb(8 * 8 * 4);
    // Every pixel is alpha 128 with red 200, green 100, blue 50, so compositing on black should
    // give about 100, 50, 25.
    for (size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = 128;
        argb[i + 1] = 200;
        argb[i + 2] = 100;
        argb[i + 3] = 50;
    }
    // Depths 32, 24 and 16 must write a decodable file checked against the same colour. Depths 0,
    // 12 and 33 must return false and leave no file.
    for (const Case& c : cases) {
        const std::string path = dir.file("out" + std::to_string(c.bits) + ".jpg");
        EXPECT_EQ(kroBitmap::BMP2JPEG(c.bits, 8, 8, argb.data(), argb.size(), nullptr, path, 100), c.ok);
        EXPECT_EQ(!vex::test::ReadFile(path).empty(), c.ok) << int(c.bits);
        if (!c.ok) continue;
        Bytes jpeg = vex::test::ReadFile(path);
        unsigned char* rgb = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(JPEGInfo::DecompressJPEGImage(jpeg.data(), jpeg.size(), &rgb, &w, &h));
        std::unique_ptr<unsigned char[]> owned(rgb);
        ASSERT_EQ(w, 8);
        const int expected[3] = {100, 50, 25};  // 200, 100, 50 at alpha 128
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], expected[k], 3) << int(c.bits);
    }
    // Palette pixels take the first three bytes of their entry; rows padded to 4.
    Bytes palette(1024, 0);
    // Entry 1 occupies bytes 4 to 6 of the palette; the fourth byte is ignored.
    palette[4] = 10, palette[5] = 220, palette[6] = 30;
    Bytes indices(8 * 8, 1);
    Bytes jpeg;
    ASSERT_TRUE(kroBitmap::BMP2JPEG(8, 8, 8, indices.data(), indices.size(), palette.data(), 100, jpeg));
    unsigned char* rgb = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(JPEGInfo::DecompressJPEGImage(jpeg.data(), jpeg.size(), &rgb, &w, &h));
    std::unique_ptr<unsigned char[]> owned(rgb);
    EXPECT_NEAR(rgb[1], 220, 3);
    // Too few pixel bytes, no palette, no size.
    EXPECT_FALSE(kroBitmap::BMP2JPEG(8, 7, 8, indices.data(), 7 * 8, palette.data(), 90, jpeg));
    EXPECT_FALSE(kroBitmap::BMP2JPEG(8, 8, 8, indices.data(), indices.size(), nullptr, 90, jpeg));
    EXPECT_FALSE(kroBitmap::BMP2JPEG(32, 9, 8, argb.data(), argb.size(), nullptr, 90, jpeg));
    EXPECT_FALSE(kroBitmap::BMP2JPEG(32, 0, 8, argb.data(), argb.size(), nullptr, 90, jpeg));
    // jpeg held the palette image before these calls, so the failing encodes must have cleared it.
    EXPECT_TRUE(jpeg.empty());
}

TEST(BitmapCodec, BaselineTranscodingFailsCleanly)
{
    vex::test::ScratchDir dir;
    const std::string out = dir.file("out.jpg");
    // Conver2Baseline returns 1 on success and -1 on failure; a missing input must not create the
    // output file.
    EXPECT_EQ(kroBitmap::Conver2Baseline(dir.file("missing.jpg"), out), -1);
    EXPECT_TRUE(vex::test::ReadFile(out).empty());
    const Bytes jpeg = CornerJpeg();
    Bytes result;
    struct Case {
        Bytes in;
        int expected;
    } cases[] = {
        {jpeg, 1},
        {Bytes(jpeg.begin(), jpeg.begin() + 40), -1},
        {Bytes{0xFF, 0xD8, 0xFF, 0xD9}, -1},
        {Bytes{1, 2, 3}, -1},
        {Bytes{}, -1},
    };
    // Only the whole JPEG converts. A 40-byte prefix, a bare start-and-end marker pair, non-JPEG
    // bytes and an empty input all fail. The result buffer must be empty after each failure.
    for (const Case& c : cases) {
        EXPECT_EQ(kroBitmap::Conver2Baseline(c.in.data(), c.in.size(), result), c.expected);
        EXPECT_EQ(result.empty(), c.expected != 1);
    }
    const std::string in = dir.file("in.jpg");
    // An empty input file must fail the same way as a missing one.
    ASSERT_TRUE(vex::test::RunTool({"cp", "/dev/null", in}));
    EXPECT_EQ(kroBitmap::Conver2Baseline(in, out), -1);
    EXPECT_TRUE(vex::test::ReadFile(out).empty());
}

TEST(BitmapCodec, RowHelpers)
{
    Bytes rows = {1, 1, 2, 2, 3, 3};
    // The arguments are bytes per row (2) and row count (3): the rows swap end for end and the
    // bytes within a row keep their order.
    EXPECT_TRUE(kroBitmap::VertFlipBuf(rows.data(), 2, 3));
    EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));
    EXPECT_FALSE(kroBitmap::VertFlipBuf(nullptr, 2, 3));
    Bytes rgb = {1, 2, 3, 4, 5, 6};
    // The first and third byte of each three-byte pixel swap. A zero-sized image succeeds without
    // touching the buffer.
    EXPECT_TRUE(kroBitmap::BGRFromRGB(rgb.data(), 2, 1));
    EXPECT_EQ(rgb, (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(kroBitmap::BGRFromRGB(rgb.data(), 0, 0));
    EXPECT_FALSE(kroBitmap::BGRFromRGB(nullptr, 2, 1));
    uint32_t rowBytes = 0;
    const Bytes three = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // With 3-byte pixels, 1 pixel per row and 4 rows, each 3-byte row is padded with a zero to 4
    // bytes. rowBytes reports 4, and the 12 input bytes become 16.
    auto padded = kroBitmap::MakeDwordAlignedBuf(three.data(), 1, 4, rowBytes);
    ASSERT_TRUE(padded);
    EXPECT_EQ(rowBytes, 4u);
    EXPECT_EQ(Bytes(padded.get(), padded.get() + 16), (Bytes{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
    EXPECT_FALSE(kroBitmap::MakeDwordAlignedBuf(nullptr, 1, 4, rowBytes));
}

}  // namespace

namespace {

// The zlib level is 6, and the output is trimmed to the compressed length.
Bytes Deflate(const Bytes& in)
{
    uLongf n = compressBound(in.size());
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, in.data(), in.size(), 6), Z_OK);
    out.resize(n);
    return out;
}

// A solid 16 x 16 JPEG of one colour.
Bytes SolidJpeg(uint8_t r, uint8_t g, uint8_t b)
{
    Bytes argb;
    for (int i = 0; i < 256; ++i) argb.insert(argb.end(), {255, r, g, b});
    Bytes jpeg;
    EXPECT_TRUE(kroBitmap::BMP2JPEG(32, 16, 16, argb.data(), argb.size(), nullptr, 95, jpeg));
    return jpeg;
}

// The colour of every pixel of a palette image.
std::vector<kroColor> Colours(const kroBitmap& b)
{
    // An index at or past the colour count maps to the colour 1, 2, 3, 4, so a bad index fails the
    // colour checks instead of reading past the map.
    int32_t count = 0;
    const kroColor* map = b.getColormap(&count);
    std::vector<kroColor> out;
    for (int32_t i = 0; i < b.m_width * b.m_height; ++i) {
        const uint8_t index = b.getPixels()[i];
        out.push_back(index < count ? map[index] : kroColor(1, 2, 3, 4));
    }
    return out;
}

bool Near(const kroColor& c, int r, int g, int b)
{
    // A tolerance of 12 per channel absorbs JPEG rounding.
    return std::abs(c.red - r) <= 12 && std::abs(c.green - g) <= 12 && std::abs(c.blue - b) <= 12;
}

// Splits a JPEG into a tables-only stream (its quantisation and Huffman
// tables) and an abbreviated image stream without them.
void SplitTables(const Bytes& jpeg, Bytes& tables, Bytes& image)
{
    tables = {0xFF, 0xD8};
    image = {0xFF, 0xD8};
    // Each marker segment's big-endian length counts its own two length bytes, so a segment spans
    // 2 + length bytes. The walk stops at the start-of-scan marker (0xDA). DQT (0xDB) and DHT
    // (0xC4) segments go to tables; all others go to image.
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) {
        const size_t len = 2 + (size_t(jpeg[p + 2]) << 8 | jpeg[p + 3]);
        Bytes& to = (jpeg[p + 1] == 0xDB || jpeg[p + 1] == 0xC4) ? tables : image;
        to.insert(to.end(), jpeg.begin() + p, jpeg.begin() + p + len);
        p += len;
    }
    // The tables stream is closed with an end-of-image marker. The image stream gets the scan and
    // everything after it unchanged.
    tables.insert(tables.end(), {0xFF, 0xD9});
    image.insert(image.end(), jpeg.begin() + p, jpeg.end());
}

TEST(BitmapPalette, JpegBodies)
{
    const Bytes jpeg = SolidJpeg(10, 220, 30);
    Bytes older = {0xFF, 0xD9, 0xFF, 0xD8};  // end marker before the start: an empty tables stream
    older.insert(older.end(), jpeg.begin(), jpeg.end());
    Bytes tables, image;
    SplitTables(jpeg, tables, image);
    Bytes twoStreams = tables;
    twoStreams.insert(twoStreams.end(), jpeg.begin(), jpeg.end());
    // Cut inside the entropy-coded scan.
    size_t sos = 2;
    while (sos + 4 <= jpeg.size() && jpeg[sos + 1] != 0xDA) sos += 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    const size_t scan = sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    ASSERT_LT(scan + 4, jpeg.size());
    const Bytes cut(jpeg.begin(), jpeg.begin() + scan + (jpeg.size() - scan) / 2);
    struct Case {
        const char* what;
        Bytes body;
        int result;
    } cases[] = {
        {"plain", jpeg, 0},
        {"opening FF D9 FF D8", older, 0},
        {"tables stream first", twoStreams, 0},
        {"cut inside the scan", cut, 0},
        {"tables only", tables, -1},
        {"no JPEG", Bytes(64, 7), -1},
        {"too short", Bytes{0xFF, 0xD8}, -1},
    };
    for (const Case& c : cases) {
        const Bytes before = c.body;
        kroBitmap b;
        // buildFromJpegInterchangeData returns 0 on success and -1 on failure; the last two
        // arguments say whether an alpha plane follows and where it starts.
        EXPECT_EQ(b.buildFromJpegInterchangeData(c.body.data(), c.body.size(), false, 0), c.result) << c.what;
        EXPECT_EQ(c.body, before) << c.what;  // never written
        // Failed cases stop after the result check. A cut scan still gives a 16-pixel width, but
        // its colours are not checked.
        if (c.result) continue;
        ASSERT_EQ(b.getWidth(), 16) << c.what;
        if (c.body == cut) continue;  // decodes as far as it goes
        const std::vector<kroColor> colours = Colours(b);
        EXPECT_TRUE(Near(colours[0], 10, 220, 30)) << c.what;
        EXPECT_TRUE(Near(colours[255], 10, 220, 30)) << c.what;
    }
}

TEST(BitmapPalette, JpegWithAlphaPlane)
{
    const Bytes jpeg = SolidJpeg(200, 40, 40);
    Bytes plane(256);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(255 - i);
    Bytes body = jpeg;
    // The deflated alpha plane is appended right after the JPEG, so jpeg.size() is the alpha
    // offset.
    const Bytes packed = Deflate(plane);
    body.insert(body.end(), packed.begin(), packed.end());
    kroBitmap b;
    ASSERT_EQ(b.buildFromJpegInterchangeData(body.data(), body.size(), true, jpeg.size()), 0);
    ASSERT_TRUE(b.getAlpha());
    EXPECT_EQ(Bytes(b.getAlpha(), b.getAlpha() + 256), plane);
    // The clone must carry its own copy of the alpha plane.
    std::unique_ptr<kroBitmap> copy = b.Clone();
    EXPECT_EQ(Bytes(copy->getAlpha(), copy->getAlpha() + 256), plane);
    // An alpha plane cut short, or an offset past the body, fails.
    EXPECT_EQ(b.buildFromJpegInterchangeData(body.data(), body.size() - 3, true, jpeg.size()), -1);
    EXPECT_EQ(b.buildFromJpegInterchangeData(body.data(), body.size(), true, body.size() + 1), -1);
    // The failed rebuild left the bitmap without pixels.
    EXPECT_FALSE(b.getPixels());
}

TEST(BitmapPalette, SharedTablesAreKeptOncePerThread)
{
    Bytes tables, image, otherTables, otherImage;
    SplitTables(SolidJpeg(30, 30, 200), tables, image);
    SplitTables(SolidJpeg(200, 200, 30), otherTables, otherImage);
    {
        kroBitmap b;
        // Abbreviated data has no tables of its own, so it fails until readJpegTables has stored
        // some.
        EXPECT_EQ(b.buildFromJpegAbbreviatedData(image.data(), image.size()), -1);  // no tables yet
        EXPECT_EQ(kroBitmap::readJpegTables(image.data(), 10), -1);                // not a tables stream
        ASSERT_EQ(kroBitmap::readJpegTables(tables.data(), tables.size()), 0);
        // Once tables are held, a second tables stream is refused with -1 and the first stay in
        // use.
        EXPECT_EQ(kroBitmap::readJpegTables(otherTables.data(), otherTables.size()), -1);
        ASSERT_EQ(b.buildFromJpegAbbreviatedData(image.data(), image.size()), 0);
        EXPECT_TRUE(Near(Colours(b)[0], 30, 30, 200));
        kroBitmap again;
        ASSERT_EQ(again.buildFromJpegAbbreviatedData(otherImage.data(), otherImage.size()), 0);
        EXPECT_TRUE(Near(Colours(again)[0], 200, 200, 30));  // its own colours, the first tables
    }
    // Destroying the bitmaps forgot the tables.
    kroBitmap b;
    // With no bitmap alive, the tables are gone: decoding fails again, and a new tables stream is
    // accepted.
    EXPECT_EQ(b.buildFromJpegAbbreviatedData(image.data(), image.size()), -1);
    EXPECT_EQ(kroBitmap::readJpegTables(otherTables.data(), otherTables.size()), 0);
}

TEST(BitmapPalette, LosslessBodies)
{
    // Format 3: a 3-entry RGB table, then index rows padded to 4.
    const Bytes mapped = Deflate({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 2, 1, 0, 1, 1, 2, 0});
    // Format 4: big-endian 15-bit pixels, rows padded to 4 bytes.
    const Bytes pix15 = Deflate({0x7C, 0x00, 0x03, 0xFF});
    // Format 5: reserved, red, green, blue.
    const Bytes pix24 = Deflate({128, 0xFF, 0x1F, 0x40, 7, 0x05, 0x00, 0x40});
    struct Case {
        const char* what;
        Bytes body;
        int32_t width, height;
        int format, tableSize;
        int result;
        std::vector<kroColor> colours;
    } cases[] = {
        {"colour-mapped", mapped, 3, 2, 3, 2, 0,
         {{1, 2, 3}, {7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}, {7, 8, 9}, {1, 2, 3}}},
        {"15-bit widened", pix15, 2, 1, 4, 0, 0, {{0xE0, 0, 0}, {0, 0xE0, 0xE0}}},
        {"32-bit reduced", pix24, 2, 1, 5, 0, 0, {{0xE0, 0, 0x40, 128}, {0, 0, 0x40, 255}}},
        {"stream longer than the pixels", Deflate({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 2, 1, 0, 1, 1, 2, 0, 0}), 3, 2, 3, 2,
         -1, {}},
        {"not zlib", Bytes(20, 9), 2, 1, 5, 0, -1, {}},
        {"unknown format", pix24, 2, 1, 6, 0, -1, {}},
        {"no size", pix24, 0, 1, 5, 0, -1, {}},
        {"table too big", mapped, 3, 2, 3, 256, -1, {}},
    };
    for (const Case& c : cases) {
        kroBitmap b;
        EXPECT_EQ(b.buildFromZlibData(c.body.data(), c.body.size(), c.width, c.height, c.format, c.tableSize),
                  c.result)
            << c.what;
        if (c.result) continue;
        const std::vector<kroColor> got = Colours(b);
        for (size_t i = 0; i < got.size() && i < c.colours.size(); ++i) {
            EXPECT_EQ(got[i].red, c.colours[i].red) << c.what << " " << i;
            EXPECT_EQ(got[i].green, c.colours[i].green) << c.what << " " << i;
            EXPECT_EQ(got[i].blue, c.colours[i].blue) << c.what << " " << i;
        }
        EXPECT_EQ(got.size(), c.colours.size()) << c.what;
    }
    // More than 256 colours: the later ones take the nearest entry.
    // The first 256 colours have blue 0, 64, 128 or 192; the next 256 the same
    // reds and greens with blue 32 higher, each 32 from an entry.
    Bytes many;
    // For example, i = 300 gives red (300 % 8) << 5 = 128, green (37 % 8) << 5 = 160, and blue 44
    // / 64 * 64 + 32 = 32.
    auto colourOf = [](int i) {
        return kroColor(uint8_t((i % 8) << 5), uint8_t((i / 8 % 8) << 5), uint8_t((i % 256) / 64 * 64 + (i >= 256 ? 32 : 0)));
    };
    for (int i = 0; i < 512; ++i) many.insert(many.end(), {255, colourOf(i).red, colourOf(i).green, colourOf(i).blue});
    kroBitmap b;
    // 512 distinct colours cannot all fit a 256-entry map. The map stays at 256 entries, and each
    // later pixel must land within distance 32 of its own colour.
    ASSERT_EQ(b.buildFromZlibData(Deflate(many).data(), Deflate(many).size(), 512, 1, 5, 0), 0);
    int32_t count = 0;
    b.getColormap(&count);
    EXPECT_EQ(count, 256);
    const std::vector<kroColor> got = Colours(b);
    for (int i = 256; i < 512; ++i) {
        const int dr = got[i].red - colourOf(i).red, dg = got[i].green - colourOf(i).green,
                  db = got[i].blue - colourOf(i).blue;
        EXPECT_LE(dr * dr + dg * dg + db * db, 32 * 32) << i;
    }
}

TEST(BitmapPalette, JpegFileToRgb)
{
    vex::test::ScratchDir dir;
    const Bytes jpeg = SolidJpeg(250, 250, 250);
    ASSERT_TRUE(WriteFileAtomic(dir.file("a.jpg"), jpeg.data(), jpeg.size()));
    int32_t w = -1, h = -1;
    auto rgb = kroBitmap::JpegFileToRGB(dir.file("a.jpg"), w, h);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_NEAR(rgb[0], 250, 3);
    // On a missing file the result is null and the width is reset to 0.
    EXPECT_FALSE(kroBitmap::JpegFileToRGB(dir.file("missing.jpg"), w, h));
    EXPECT_EQ(w, 0);
}

}  // namespace
