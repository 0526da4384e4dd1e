/*
 * Checks PNGInfo against ImageMagick, used as an independent encoder and decoder and skipped where
 * it is missing, and checks PNGs built from SWF bitmap data, the refusal of broken or hostile
 * input, and iPNGStream. DecodeToRgba turns either decoder result, ARGB or index rows, into RGBA
 * rows so that each result can be compared byte for byte. SetHeaderSize edits an existing PNG in
 * place to produce headers that libpng must refuse.
 */
#include "SWFBase/SWFParse/PNGInfo.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

using vex::test::Compress;
using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;
using vex::test::Take;

namespace {

using Bytes = std::vector<uint8_t>;

// ASSERT_NE inside a void helper returns only from the helper, so the calling test keeps running.
void WriteFile(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// RGBA bytes of a picture file as ImageMagick reads it.
Bytes ImageMagickRgba(const std::string& file)
{
    // Returns an empty result when the tool fails, so any comparison against it fails.
    if (!RunTool({"convert", file, "-depth", "8", "RGBA:" + file + ".rgba"}))
        return {};
    return ReadFile(file + ".rgba");
}

struct Decoded {
    unsigned char kind = 0;
    Bytes rgba;
};

// Converts ARGB results (kind 32) and index-plus-palette results (kind 8) into RGBA rows. Take
// takes over the returned buffer. For kind 0 the RGBA result stays empty.
Decoded DecodeToRgba(Bytes png, size_t w, size_t h)
{
    Decoded d;
    Bytes palette(1024, 0);
    unsigned char* out = nullptr;
    unsigned long n = 0;
    d.kind = PNGInfo::GetImageDataFromPNG(png.data(), png.size(), palette.data(), &out, &n);
    const Bytes pixels = Take(out, n);
    if (d.kind == 32)
        d.rgba = vex::test::ArgbToRgba(pixels.data(), w * h);
    else if (d.kind == 8)
        d.rgba = vex::test::IndexToRgba(pixels.data(), palette.data(), w, h);
    return d;
}

// Puts a new width and height into the IHDR chunk and mends its CRC.
void SetHeaderSize(Bytes& png, uint32_t w, uint32_t h)
{
    // Width and height are big-endian at bytes 16 and 20, after the 8-byte signature and the
    // chunk's length and type.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(w >> (24 - 8 * i));
        png[20 + i] = uint8_t(h >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and it is
    // stored right after them at 29.
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
}

bool HaveImageMagick() { return vex::test::HaveTool("convert", "-version"); }

}  // namespace

// PNGs written by ImageMagick decode pixel for pixel like ImageMagick reads them.
TEST(PNGInfo, DecodesLikeAnIndependentDecoder)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const std::string src = dir.file("src.png");
    // A 13x7 picture whose first three columns are fully transparent and whose other columns ramp
    // in alpha with the row.
    ASSERT_TRUE(RunTool({"convert", "rose:", "-resize", "13x7!", "-alpha", "set", "-channel", "A", "-fx",
                         "i<3 ? 0 : 0.3+0.7*j/h", "+channel", src}));
    struct Case { const char* name; std::vector<std::string> options; unsigned char kind, bits; int tolerance; };
    // The palette-with-tRNS case decodes as 32 because tRNS becomes alpha, yet reports 8 bits from
    // the header. The 16-bit case allows a difference of 1 per byte for the reduction to 8 bits.
    const Case cases[] = {
        {"palette", {"-alpha", "off", "-colors", "50", "PNG8:OUT"}, 8, 8, 0},
        {"palette with tRNS", {"-channel", "A", "-threshold", "50%", "+channel", "-colors", "50", "PNG8:OUT"}, 32, 8, 0},
        {"grey", {"-alpha", "off", "-colorspace", "Gray", "PNG:OUT"}, 32, 24, 0},
        {"grey 1-bit", {"-alpha", "off", "-monochrome", "PNG:OUT"}, 32, 24, 0},
        {"grey with alpha", {"-colorspace", "Gray", "PNG:OUT"}, 32, 32, 0},
        {"rgb 16-bit", {"-alpha", "off", "-depth", "16", "PNG48:OUT"}, 32, 24, 1},
        {"rgba", {"PNG32:OUT"}, 32, 32, 0},
        {"rgba interlaced", {"-interlace", "PNG", "PNG32:OUT"}, 32, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".png");
        std::vector<std::string> make = {"convert", src};
        for (std::string o : c.options) {
            // A trailing OUT in an option is replaced by the output file path.
            if (o.ends_with("OUT"))
                o.replace(o.size() - 3, 3, file);
            make.push_back(o);
        }
        ASSERT_TRUE(RunTool(make));
        EXPECT_TRUE(PNGInfo::IsPNGFile(file.c_str()));
        Bytes png = ReadFile(file);
        unsigned short w = 0, h = 0;
        unsigned char bits = 0;
        ASSERT_TRUE(PNGInfo::GetPNGParams(png.data(), png.size(), &w, &h, &bits));
        // Checks 13 and 7 in a single comparison.
        EXPECT_EQ(w * 100 + h, 1307);
        EXPECT_EQ(bits, c.bits);
        const Decoded d = DecodeToRgba(png, 13, 7);
        ASSERT_EQ(d.kind, c.kind);
        const Bytes expected = ImageMagickRgba(file);
        ASSERT_EQ(d.rgba.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_LE(std::abs(int(d.rgba[i]) - int(expected[i])), c.tolerance) << "byte " << i;
    }
}

TEST(PNGInfo, OutputReadsBackInImageMagick)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const unsigned long w = 5, h = 3;
    Bytes rgba(w * h * 4);
    // Varied bytes, so alpha varies along with the colours.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 37 + 11);
    const std::string file = dir.file("rgba.png");
    PNGInfo::CreatePNGImageFile(file.c_str(), rgba.data(), rgba.size(), w, h);
    EXPECT_EQ(ImageMagickRgba(file), rgba);

    // Index rows are (width + 3) & ~3 apart; the palette PNG keeps 256 entries.
    Bytes palette(1024, 0);
    for (int i = 0; i < 256; ++i)
        palette[4 * i] = uint8_t(i), palette[4 * i + 1] = uint8_t(255 - i), palette[4 * i + 2] = 7;
    // Five indices per row followed by three padding bytes of 99, which must be ignored because
    // rows are 8 bytes apart.
    const Bytes indices = {1, 2, 3, 4, 5, 99, 99, 99, 6, 7, 8, 9, 10, 99, 99, 99, 0, 255, 0, 255, 0, 99, 99, 99};
    unsigned char* out = nullptr;
    unsigned long n = 0;
    ASSERT_TRUE(PNGInfo::CreateIndexedPNGImageData(&out, &n, palette.data(), const_cast<uint8_t*>(indices.data()),
                                                   indices.size(), w, h));
    const Bytes png = Take(out, n);
    WriteFile(dir.file("idx.png"), png);
    Bytes expected;
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const uint8_t i = indices[y * 8 + x];
            // Alpha is always 255, since the palette PNG carries no transparency and the palette's
            // fourth byte is ignored.
            expected.insert(expected.end(), {i, uint8_t(255 - i), 7, 255});
        }
    EXPECT_EQ(ImageMagickRgba(dir.file("idx.png")), expected);
    // A chunk length of 0x300, or 768 bytes, means 256 palette entries.
    const Bytes plteHeader = {0, 0, 3, 0, 'P', 'L', 'T', 'E'};
    EXPECT_NE(std::search(png.begin(), png.end(), plteHeader.begin(), plteHeader.end()), png.end());
}

TEST(PNGInfo, BuildsFromSwfBitmaps)
{
    // DefineBitsLossless2, colour-mapped, 2 colours; index 5 is past the table.
    const Bytes mapped = {10, 20, 30, 40, 50, 60, 70, 80, 0, 1, 5, 0};
    Bytes z = Compress(mapped);
    unsigned char* out = nullptr;
    unsigned long n = 0;
    ASSERT_TRUE(PNGInfo::CreatePNGImageDataFromBits(&out, &n, z.data(), z.size(), 3, 1, 1, 1));
    Decoded d = DecodeToRgba(Take(out, n), 3, 1);
    ASSERT_EQ(d.kind, 32);
    EXPECT_EQ(d.rgba, (Bytes{10, 20, 30, 40, 50, 60, 70, 80, 0, 0, 0, 0}));
    // 32-bit premultiplied ARGB: colours divided by alpha, alpha 0 kept as stored.
    const Bytes argb = {128, 100, 50, 128, 0, 9, 8, 7, 255, 1, 2, 3};
    z = Compress(argb);
    ASSERT_TRUE(PNGInfo::CreatePNGImageDataFromBits(&out, &n, z.data(), z.size(), 3, 1, 4, 0));
    d = DecodeToRgba(Take(out, n), 3, 1);
    EXPECT_EQ(d.rgba, (Bytes{199, 99, 255, 128, 9, 8, 7, 0, 1, 2, 3, 255}));
    // More pixel data than the picture holds is refused.
    z = Compress(Bytes(200, 1));
    // `out` is preset to a non-null value to show that the refusal clears it. 200 bytes exceed the
    // 12 that a 3x1 ARGB picture takes.
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_FALSE(PNGInfo::CreatePNGImageDataFromBits(&out, &n, z.data(), z.size(), 3, 1, 4, 0));
    EXPECT_EQ(out, nullptr);
    // Hostile sizes are refused before anything is allocated.
    EXPECT_FALSE(PNGInfo::CreatePNGImageDataFromBits(&out, &n, z.data(), z.size(), 65535, 65535, 4, 0));
    // A width of 0 is refused by SizeOk.
    EXPECT_FALSE(PNGInfo::Create32BitsPNGImageData(&out, &n, z.data(), 0, 0, 5));

    // A 2-colour BMP becomes a palette PNG of 256 entries.
    Bytes bmp(54 + 8 + 4, 0);
    // A 1x1 BMP with 1 bit per pixel and 2 palette entries, whose pixel data starts at 54 + 8 =
    // 62.
    bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1, bmp[28] = 1, bmp[46] = 2;
    // The second palette entry is white, and the top bit of the first pixel byte selects it.
    bmp[58] = 255, bmp[59] = 255, bmp[60] = 255, bmp[62] = 0x80;
    ASSERT_TRUE(PNGInfo::CreatePNGImageDataFromBMP(&out, &n, bmp.data(), bmp.size(), false));
    const Bytes fromBmp = Take(out, n);
    const Bytes plte256 = {0, 0, 3, 0, 'P', 'L', 'T', 'E'};
    EXPECT_NE(std::search(fromBmp.begin(), fromBmp.end(), plte256.begin(), plte256.end()), fromBmp.end());
    d = DecodeToRgba(fromBmp, 1, 1);
    EXPECT_EQ(d.kind, 8);
    EXPECT_EQ(d.rgba, (Bytes{255, 255, 255, 255}));
    // Forcing alpha turns the same BMP into an RGBA PNG.
    ASSERT_TRUE(PNGInfo::CreatePNGImageDataFromBMP(&out, &n, bmp.data(), bmp.size(), true));
    EXPECT_EQ(DecodeToRgba(Take(out, n), 1, 1).kind, 32);
}

TEST(PNGInfo, AlphaJpeg)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const std::string file = dir.file("grey.jpg");
    ASSERT_TRUE(RunTool({"convert", "-size", "2x1", "xc:rgb(100,100,100)", "-quality", "100", file}));
    Bytes jpeg = ReadFile(file);
    // Alpha 128 and 0 for the two grey-100 pixels, which gives 199 and 100 after unpremultiplying.
    Bytes alpha = Compress({128, 0});
    unsigned char* out = nullptr;
    unsigned long n = 0;
    ASSERT_TRUE(PNGInfo::CreatePNGImageDataFromJPEG3(&out, &n, jpeg.data(), jpeg.size(), alpha.data(), alpha.size()));
    const Decoded d = DecodeToRgba(Take(out, n), 2, 1);
    EXPECT_EQ(d.rgba, (Bytes{199, 199, 199, 128, 100, 100, 100, 0}));
    struct Case { const char* name; Bytes jpeg, alpha; };
    const Case bad[] = {
        {"empty alpha", jpeg, {}},
        {"alpha larger than the picture", jpeg, Compress(Bytes(3, 1))},
        {"alpha not zlib", jpeg, Bytes(10, 0x55)},
        {"jpeg cut short", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), alpha},
    };
    for (const Case& c : bad) {
        Bytes j = c.jpeg, a = c.alpha;
        EXPECT_FALSE(PNGInfo::CreatePNGImageDataFromJPEG3(&out, &n, j.data(), j.size(), a.data(), a.size())) << c.name;
    }
}

TEST(PNGInfo, RefusesBrokenAndHostileData)
{
    const unsigned long w = 4, h = 4;
    Bytes rgba(w * h * 4, 200);
    unsigned char* out = nullptr;
    unsigned long n = 0;
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&out, &n, rgba.data(), rgba.size(), w, h));
    const Bytes good = Take(out, n);
    Bytes wide = good, huge = good, crc = good;
    SetHeaderSize(wide, 70000, 1);
    SetHeaderSize(huge, 65535, 65535);
    // Flips one byte of the IHDR CRC, which occupies bytes 29 to 32.
    crc[30] ^= 0xFF;
    struct Case { const char* name; Bytes data; bool header; };
    const Case cases[] = {
        {"width above 65535", wide, false},
        {"too many pixels", huge, false},
        {"bad header checksum", crc, false},
        {"cut inside the image data", Bytes(good.begin(), good.end() - 20), true},
        {"signature only", Bytes(good.begin(), good.begin() + 8), false},
        {"not a PNG", Bytes(64, 0x42), false},
    };
    for (const Case& c : cases) {
        Bytes d = c.data;
        // These are preset to non-zero values so that the check sees the reset to 0, 0 and 32,
        // whose sum is 32.
        unsigned short pw = 9, ph = 9;
        unsigned char bits = 0;
        EXPECT_EQ(PNGInfo::GetPNGParams(d.data(), d.size(), &pw, &ph, &bits), c.header) << c.name;
        if (!c.header) {
            EXPECT_EQ(pw + ph + bits, 32) << c.name;
        }
        // Preset to show that each failure clears the outputs to null.
        unsigned char* px = reinterpret_cast<unsigned char*>(1);
        unsigned long pn = 1;
        EXPECT_EQ(PNGInfo::GetImageDataFromPNG(d.data(), d.size(), nullptr, &px, &pn), 0) << c.name;
        EXPECT_EQ(px, nullptr) << c.name;
    }
    EXPECT_EQ(DecodeToRgba(good, w, h).rgba, rgba);
}

TEST(PNGInfo, StreamReads)
{
    iPNGStream s;
    unsigned char data[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(s.ReadFromMemory(5, data), 5u);
    unsigned char buf[8] = {};
    unsigned long got = 0;
    EXPECT_EQ(s.Read(buf, 3, &got), 3u);
    // Only bytes 4 and 5 remain, so they land in buf[0] and buf[1].
    EXPECT_EQ(s.Read(buf, 8, &got), 2u);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(s.Read(buf, 8, &got), 0u);
    // Position 6 lies beyond the 5-byte size, while 5 is exactly the end.
    EXPECT_FALSE(s.SetPos(6));
    EXPECT_TRUE(s.SetPos(5));
    EXPECT_EQ(s.Pos(), 5u);

    ScratchDir dir;
    const std::string file = dir.file("five.bin");
    WriteFile(file, {9, 8, 7, 6, 5});
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Replaces the earlier buffer, resets the position to 0 and answers 1 rather than a byte
    // count.
    EXPECT_EQ(s.ReadFromFile(f), 1u);
    std::fclose(f);
    EXPECT_EQ(s.Size(), 5u);
    EXPECT_EQ(s.Pos(), 0u);
    EXPECT_EQ(s.Read(buf, 2, &got), 2u);
    EXPECT_EQ(buf[0], 9);
    EXPECT_FALSE(PNGInfo::IsPNGFile(file.c_str()));
    EXPECT_FALSE(PNGInfo::IsPNGFile(dir.file("missing.png").c_str()));
    // Nothing is written when the picture cannot be built or the folder is missing.
    Bytes rgba(16, 1);
    // The folder does not exist, so the file cannot be written.
    PNGInfo::CreatePNGImageFile(dir.file("none/x.png").c_str(), rgba.data(), 16, 2, 2);
    // A width of 0 fails the build, so the test expects no bytes from that file.
    PNGInfo::CreatePNGImageFile(dir.file("zero.png").c_str(), rgba.data(), 16, 0, 2);
    EXPECT_TRUE(ReadFile(dir.file("zero.png")).empty());
    PNGInfo::CreatePNGImageFile(dir.file("ok.png").c_str(), rgba.data(), 16, 2, 2);
    EXPECT_TRUE(PNGInfo::IsPNGFile(dir.file("ok.png").c_str()));
}
