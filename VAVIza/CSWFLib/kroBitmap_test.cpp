#include "VAVIza/CSWFLib/kroBitmap.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "VAVIza/CSWFLib/kroBitmap32.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A device-independent bitmap: 40-byte header, masks, palette, rows as given.
Bytes Dib(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t used, const Bytes& tables,
          const Bytes& rows, uint32_t headerSize = 40)
{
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
    kroBitmap32 b;
    if (!b.Load(filter, flag)) return {};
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
    for (const Case& c : cases) EXPECT_EQ(LoadDib(c.dib, c.flag), c.expected) << c.what;
    Bytes tiny(39, 0);
    EXPECT_TRUE(LoadDib(tiny).empty());
    kroWinBitmapFilter none;
    kroBitmap32 b;
    EXPECT_FALSE(b.Load(none, false));
}

TEST(BitmapDecoders, RasterRowsAndPixelCopies)
{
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
    for (const Case& c : cases) {
        uint32_t out[4] = {};
        int32_t count = c.count;
        EXPECT_EQ(b.GetPixels(c.row, c.first, count, out, c.dir), c.copied) << c.row;
        EXPECT_EQ(count, c.copied);
        if (c.copied) EXPECT_EQ(out[0], c.firstPixel) << c.row;
    }
    b.Empty();
    int32_t count = 1;
    uint32_t out = 0;
    EXPECT_EQ(b.GetPixels(0, 0, count, &out, scanTopDown), 0);
    EXPECT_EQ(b.Width(), 0);
}

// A 16 x 16 JPEG whose top-left 8 x 8 block is white and the rest black.
Bytes CornerJpeg()
{
    Bytes argb(16 * 16 * 4);
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 16; ++x) {
            uint8_t* p = &argb[(y * 16 + x) * 4];
            p[0] = 255;
            p[1] = p[2] = p[3] = (x < 8 && y < 8) ? 255 : 0;
        }
    Bytes jpeg;
    EXPECT_TRUE(kroBitmap::BMP2JPEG(32, 16, 16, argb.data(), argb.size(), nullptr, 95, jpeg));
    return jpeg;
}

TEST(BitmapDecoders, JpegWithAndWithoutAlpha)
{
    const Bytes jpeg = CornerJpeg();
    Bytes plane(16 * 16);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i);
    uLongf packedLen = compressBound(plane.size());
    Bytes packed(packedLen);
    ASSERT_EQ(compress2(packed.data(), &packedLen, plane.data(), plane.size(), 1), Z_OK);
    packed.resize(packedLen);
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
        EXPECT_GT(px[0] & 0xFF, 240u) << c.what;      // top left is first
        EXPECT_LT(px[255] & 0xFF, 16u) << c.what;     // bottom right is last
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(px[i] >> 24, c.planeAlpha ? plane[i] : 255u) << c.what << " pixel " << i;
    }
    vex::test::ScratchDir dir;
    const std::string path = dir.file("corner.jpg");
    ASSERT_TRUE(kroBitmap::BMP2JPEG(32, 16, 16, Bytes(1024, 255).data(), 1024, nullptr, path, 90));
    kroJPEGFilter file;
    ASSERT_TRUE(file.SetJPEGData(path));
    EXPECT_EQ(Load(file).size(), 256u);
    EXPECT_FALSE(file.SetJPEGData(std::string(1024, 'a')));
    kroJPEGFilter empty;
    kroBitmap32 b;
    EXPECT_FALSE(b.Load(empty, false));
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
    for (size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = 128;
        argb[i + 1] = 200;
        argb[i + 2] = 100;
        argb[i + 3] = 50;
    }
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
    EXPECT_TRUE(jpeg.empty());
}

TEST(BitmapCodec, BaselineTranscodingFailsCleanly)
{
    vex::test::ScratchDir dir;
    const std::string out = dir.file("out.jpg");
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
    for (const Case& c : cases) {
        EXPECT_EQ(kroBitmap::Conver2Baseline(c.in.data(), c.in.size(), result), c.expected);
        EXPECT_EQ(result.empty(), c.expected != 1);
    }
    const std::string in = dir.file("in.jpg");
    ASSERT_TRUE(vex::test::RunTool({"cp", "/dev/null", in}));
    EXPECT_EQ(kroBitmap::Conver2Baseline(in, out), -1);
    EXPECT_TRUE(vex::test::ReadFile(out).empty());
}

TEST(BitmapCodec, RowHelpers)
{
    Bytes rows = {1, 1, 2, 2, 3, 3};
    EXPECT_TRUE(kroBitmap::VertFlipBuf(rows.data(), 2, 3));
    EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));
    EXPECT_FALSE(kroBitmap::VertFlipBuf(nullptr, 2, 3));
    Bytes rgb = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(kroBitmap::BGRFromRGB(rgb.data(), 2, 1));
    EXPECT_EQ(rgb, (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(kroBitmap::BGRFromRGB(rgb.data(), 0, 0));
    EXPECT_FALSE(kroBitmap::BGRFromRGB(nullptr, 2, 1));
    uint32_t rowBytes = 0;
    const Bytes three = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto padded = kroBitmap::MakeDwordAlignedBuf(three.data(), 1, 4, rowBytes);
    ASSERT_TRUE(padded);
    EXPECT_EQ(rowBytes, 4u);
    EXPECT_EQ(Bytes(padded.get(), padded.get() + 16), (Bytes{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
    EXPECT_FALSE(kroBitmap::MakeDwordAlignedBuf(nullptr, 1, 4, rowBytes));
}

}  // namespace
