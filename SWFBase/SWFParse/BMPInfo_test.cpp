/*
 * Tests the BMP decoder and builder in five ways. Files made by external tools are checked against
 * ImageMagick's own decode. Hand-built images cover channel widening, alpha, row order, pixel
 * offsets and refused headers. Run-length code sequences are traced byte by byte, and SWF lossless
 * data is built into BMPs and decoded back. MakeBmp builds the inputs, and Decode wraps
 * GetImageDataFromBMP and frees its buffer.
 */
#include "SWFBase/SWFParse/BMPInfo.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using vex::test::Compress;
using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file image with a 40-byte header; pixel bytes follow the table.
Bytes MakeBmp(int32_t w, int32_t h, uint16_t bits, uint32_t comp, const Bytes& table,
              const Bytes& pixels, uint32_t colorsUsed = 0)
{
    // The pixel offset points right after the table and the file size is patched last. Width and
    // height are stored as given, so a negative height means top-down.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, uint32_t(54 + table.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    b[26] = 1;
    b[28] = uint8_t(bits);
    b[29] = uint8_t(bits >> 8);
    Put32(b, 30, comp);
    Put32(b, 46, colorsUsed);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

struct Decoded {
    unsigned char kind = 0;
    Bytes pixels;
    // 1024 bytes, room for the decoder's 256 RGBA entries.
    Bytes palette = Bytes(1024, 0);
};

// bmp is taken by reference because the decoder may set fourth bytes to 255 in it.
Decoded Decode(Bytes& bmp, bool forceAlpha = false)
{
    Decoded d;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    d.kind = BMPInfo::GetImageDataFromBMP(bmp.data(), bmp.size(), d.palette.data(), &out, &size,
                                          forceAlpha);
    std::unique_ptr<unsigned char[]> owned(out);
    if (out)
        d.pixels.assign(out, out + size);
    return d;
}

Bytes Rle(Bytes codes, uint32_t w, uint32_t h, bool four)
{
    // A full-size zero table with colours used 0, compression 2 for RLE4 or 1 for RLE8, and the
    // codes as pixel data.
    const Bytes table(four ? 64 : 1024, 0);
    return MakeBmp(int32_t(w), int32_t(h), four ? 4 : 8, four ? 2 : 1, table, codes);
}

}  // namespace

// Pictures written by ImageMagick and ffmpeg decode pixel for pixel like
// ImageMagick decodes them.
TEST(BMPInfo, DecodesLikeAnIndependentDecoder)
{
    if (!vex::test::HaveTool("convert", "-version") || !vex::test::HaveTool("ffmpeg", "-version"))
        GTEST_SKIP() << "ImageMagick or ffmpeg missing";
    ScratchDir dir;
    const std::string rgba = dir.file("src.png");
    // A 13x7 RGBA source whose alpha ramps across the width, for the 32-bit case.
    ASSERT_TRUE(RunTool({"convert", "rose:", "-resize", "13x7!", "-alpha", "set", "-channel", "A",
                         "-fx", "0.25+0.5*i/w", "+channel", rgba}));
    const std::string rgb = dir.file("rgb.png");
    ASSERT_TRUE(RunTool({"convert", "rose:", "-resize", "13x7!", rgb}));
    struct Case {
        const char* name;
        std::vector<std::string> make;  // program and arguments; "OUT" is the file
        unsigned char kind;
        uint16_t bits;
        int tolerance = 0;  // 16-bit channels widen by shifting, not by repeating bits
    };
    const std::vector<Case> cases = {
        {"p1", {"convert", rgb, "-type", "bilevel", "BMP3:OUT"}, 8, 1},
        {"p4", {"convert", rgb, "-colors", "12", "-type", "palette", "-compress", "none", "BMP3:OUT"}, 8, 4},
        {"p8", {"convert", rgb, "-colors", "200", "-type", "palette", "-compress", "none", "BMP3:OUT"}, 8, 8},
        {"r8", {"convert", rgb, "-colors", "200", "-type", "palette", "-compress", "RLE", "BMP3:OUT"}, 8, 8},
        {"g8", {"ffmpeg", "-loglevel", "error", "-y", "-i", rgb, "-pix_fmt", "gray", "OUT"}, 8, 8},
        {"m1", {"ffmpeg", "-loglevel", "error", "-y", "-i", rgb, "-pix_fmt", "monob", "OUT"}, 8, 1},
        {"t15", {"ffmpeg", "-loglevel", "error", "-y", "-i", rgb, "-pix_fmt", "rgb555le", "OUT"}, 32, 16, 7},
        {"t16", {"ffmpeg", "-loglevel", "error", "-y", "-i", rgb, "-pix_fmt", "rgb565le", "OUT"}, 32, 16, 7},
        {"t24", {"convert", rgb, "-type", "truecolor", "BMP3:OUT"}, 32, 24},
        {"t32", {"ffmpeg", "-loglevel", "error", "-y", "-i", rgba, "-pix_fmt", "bgra", "OUT"}, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".bmp");
        std::vector<std::string> args = c.make;
        // Arguments ending in OUT get those three letters replaced by the file path, so BMP3:OUT
        // becomes BMP3: and the path.
        for (std::string& a : args)
            if (a.ends_with("OUT"))
                a.replace(a.size() - 3, 3, file);
        ASSERT_TRUE(RunTool(args));
        // The reference is ImageMagick's decode of the same file as raw 8-bit RGBA.
        ASSERT_TRUE(RunTool({"convert", file, "-depth", "8", "RGBA:" + file + ".rgba"}));
        const Bytes expected = ReadFile(file + ".rgba");
        Bytes bmp = ReadFile(file);
        unsigned short w = 0, h = 0;
        unsigned char bits = 0;
        ASSERT_TRUE(BMPInfo::GetBMPParams(bmp.data(), bmp.size(), &w, &h, &bits));
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 7);
        EXPECT_EQ(bits, c.bits);
        const Decoded d = Decode(bmp);
        ASSERT_EQ(d.kind, c.kind);
        // Both layouts are turned into RGBA for a byte by byte comparison.
        const Bytes got = d.kind == 32 ? vex::test::ArgbToRgba(d.pixels.data(), 13 * 7)
                                       : vex::test::IndexToRgba(d.pixels.data(), d.palette.data(), 13, 7);
        ASSERT_EQ(got.size(), expected.size());
        // 5-bit channels shifted left by 3 differ from bit-repeating widening by up to 7: 30 gives
        // 240 here but 247 when its bits are repeated.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(std::abs(int(got[i]) - int(expected[i])), c.tolerance) << "byte " << i;
        if (d.kind == 8) {
            EXPECT_EQ(d.pixels.size(), 16u * 7);  // documented stride
        }
    }
}

TEST(BMPInfo, SixteenBitChannels)
{
    struct Case { uint16_t pixel; uint8_t r, g, b; };
    // Each 5-bit channel is shifted left by 3: 0x4210 has 16 in each, giving 128, and 0x7FFF has
    // 31, which maps to 255.
    const Case cases[] = {{0x7FFF, 255, 255, 255}, {0x4210, 128, 128, 128}, {0x7C00, 255, 0, 0}, {0x0000, 0, 0, 0}};
    for (const Case& c : cases) {
        // Two pixel bytes plus two padding bytes fill the 4-byte row.
        Bytes bmp = MakeBmp(1, 1, 16, 0, {}, {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0});
        const Decoded d = Decode(bmp);
        ASSERT_EQ(d.kind, 32);
        EXPECT_EQ(d.pixels, (Bytes{255, c.r, c.g, c.b})) << std::hex << c.pixel;
    }
}

TEST(BMPInfo, ThirtyTwoBitAlpha)
{
    // Fourth bytes all zero: opaque, and the input's bytes become 255.
    Bytes bmp = MakeBmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0});
    Decoded d = Decode(bmp);
    ASSERT_EQ(d.kind, 32);
    EXPECT_EQ(d.pixels, (Bytes{255, 3, 2, 1, 255, 6, 5, 4}));
    EXPECT_EQ(bmp[54 + 3], 255);
    // One non-zero fourth byte: alpha is used.
    bmp = MakeBmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 9});
    d = Decode(bmp);
    // The first pixel's alpha 0 now stands because another fourth byte is non-zero.
    EXPECT_EQ(d.pixels, (Bytes{0, 3, 2, 1, 9, 6, 5, 4}));
}

TEST(BMPInfo, IndexRowsAndTopDown)
{
    // 1-bit, width 9: rows of 12 indices, bits most significant first.
    const Bytes table = {0, 0, 0, 0, 255, 255, 255, 0};
    // Stored rows are 4 bytes, and output index rows are (9 + 3) & ~3 = 12 bytes, so two rows make
    // 24.
    Bytes bmp = MakeBmp(9, 2, 1, 0, table, {0xA5, 0x80, 0, 0, 0xFF, 0x00, 0, 0});
    Decoded d = Decode(bmp);
    ASSERT_EQ(d.kind, 8);
    ASSERT_EQ(d.pixels.size(), 24u);
    // Stored bottom row first: output row 0 is the second stored row.
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 9), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 0}));
    // The stored first row 0xA5 0x80 becomes output row 1: eight bits of 0xA5, then the top bit of
    // 0x80.
    EXPECT_EQ(Bytes(d.pixels.begin() + 12, d.pixels.begin() + 21), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1}));
    // Both table fourth bytes are 0, so the palette comes out opaque.
    EXPECT_EQ(Bytes(d.palette.begin(), d.palette.begin() + 8), (Bytes{0, 0, 0, 255, 255, 255, 255, 255}));
    // A negative height stores the top row first.
    bmp = MakeBmp(1, -2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0});
    d = Decode(bmp);
    ASSERT_EQ(d.kind, 32);
    EXPECT_EQ(d.pixels, (Bytes{255, 3, 2, 1, 255, 6, 5, 4}));
    // An 8-bit BMP with colours-used 0 has a 1024-byte table.
    bmp = MakeBmp(1, 1, 8, 0, Bytes(1024, 7), {5, 0, 0, 0});
    EXPECT_TRUE(BMPInfo::IsValidBitmap(bmp.data(), bmp.size()));
    // 54 + 1024 + 4 = 1082 bytes minus 100 leaves 982, short of the table's end at 1078.
    bmp.resize(bmp.size() - 100);
    EXPECT_FALSE(BMPInfo::IsValidBitmap(bmp.data(), bmp.size()));
}

TEST(BMPInfo, HonoursThePixelOffset)
{
    Bytes bmp = MakeBmp(1, 1, 24, 0, {}, {9, 9, 9, 9, 1, 2, 3, 0});
    // Offset 58 skips the four 9s, so blue 1, green 2, red 3 decodes to 255 3 2 1.
    Put32(bmp, 10, 58);
    const Decoded d = Decode(bmp);
    ASSERT_EQ(d.kind, 32);
    EXPECT_EQ(d.pixels, (Bytes{255, 3, 2, 1}));
}

TEST(BMPInfo, RefusesHostileHeaders)
{
    struct Case { const char* name; int32_t w, h; uint16_t bits; uint32_t comp; uint32_t used; size_t pixelBytes; };
    // In the overflow case 65535 * 4 * 16385 exceeds 2^32, so the row check must not wrap.
    const Case cases[] = {
        {"negative width", -4, 1, 24, 0, 0, 16},
        {"width above 65535", 65536, 1, 8, 0, 0, 64},
        {"height above 65535", 1, -65536, 8, 0, 0, 64},
        {"too many pixels", 65535, 65535, 1, 0, 0, 64},
        {"rows past the end", 100, 100, 32, 0, 0, 64},
        {"32-bit overflow of row bytes x height", 65535, 16385, 32, 0, 0, 64},
        {"colour count above 256", 1, 1, 8, 0, 257, 1100},
        {"bit fields with 24 bits", 1, 1, 24, 3, 0, 16},
        {"compression 4", 1, 1, 24, 4, 0, 16},
        {"top-down run-length data", 4, -4, 8, 1, 0, 1100},
    };
    for (const Case& c : cases) {
        Bytes bmp = MakeBmp(c.w, c.h, c.bits, c.comp, {}, Bytes(c.pixelBytes, 0), c.used);
        EXPECT_FALSE(BMPInfo::IsValidBitmap(bmp.data(), bmp.size())) << c.name;
        EXPECT_EQ(Decode(bmp).kind, 0) << c.name;
        // These start at 1 so the test can see GetBMPParams write its 0, 0, 32 presets on failure.
        unsigned short w = 1, h = 1;
        unsigned char bits = 0;
        EXPECT_FALSE(BMPInfo::GetBMPParams(bmp.data(), bmp.size(), &w, &h, &bits)) << c.name;
        EXPECT_EQ(w + h, 0) << c.name;
        EXPECT_EQ(bits, 32) << c.name;
    }
    Bytes header = MakeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0});
    // A 108-byte information header is refused.
    Put32(header, 14, 108);
    EXPECT_FALSE(BMPInfo::IsValidBitmap(header.data(), header.size()));
    // Sizes below the 54 header bytes are refused.
    for (size_t n : {0, 1, 53})
        EXPECT_FALSE(BMPInfo::IsValidBitmap(header.data(), n)) << n;
}

TEST(BMPInfo, RunLengthDecoding)
{
    struct Case {
        const char* name;
        bool four;
        uint32_t w, h;
        Bytes codes;
        bool ok;
        Bytes rows;  // expected decoded rows (stored order), when ok
    };
    // In delta, 0 2 2 1 moves to column 2 of stored row 1 before the run of 9. In the RLE4 run, 0
    // 2 1 0 moves to column 1, then 3 of 0x12 writes 1, 2, 1 into columns 1 to 3, giving bytes
    // 0x01 0x21.
    const Case cases[] = {
        {"end of bitmap on the first row", false, 3, 2, {2, 7, 0, 1}, true, {7, 7, 0, 0, 0, 0, 0, 0}},
        {"runs, end of line, literal", false, 3, 2, {1, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}, true,
         {5, 0, 0, 0, 1, 2, 3, 0}},
        {"delta", false, 3, 2, {0, 2, 2, 1, 1, 9, 0, 1}, true, {0, 0, 0, 0, 0, 0, 9, 0}},
        {"run past the row end is dropped", false, 2, 1, {5, 4, 0, 1}, true, {4, 4, 0, 0}},
        {"ends without end of bitmap", false, 3, 2, {1, 5, 0, 0}, false, {}},
        {"literal cut short", false, 4, 1, {0, 4, 1, 2}, false, {}},
        {"rle4 run of 3 at column 1", true, 4, 1, {0, 2, 1, 0, 3, 0x12, 0, 1}, true, {0x01, 0x21, 0, 0}},
        {"rle4 literal", true, 3, 1, {0, 3, 0x45, 0x60, 0, 1}, true, {0x45, 0x60, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bmp = Rle(c.codes, c.w, c.h, c.four);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        bool threw = false;
        try {
            if (c.four)
                BMPInfo::DecodeBitmapRLE4(bmp.data(), bmp.size(), &out, &size);
            else
                BMPInfo::DecodeBitmapRLE8(bmp.data(), bmp.size(), &out, &size);
        } catch (std::exception* e) {
            threw = true;
            // The thrown pointer is the shared instance.
            EXPECT_EQ(e, static_cast<std::exception*>(&e_out_of_bound));
        }
        std::unique_ptr<unsigned char[]> owned(out);
        ASSERT_EQ(threw, !c.ok);
        if (!c.ok)
            continue;
        const size_t pixels = 54 + (c.four ? 64 : 1024);
        ASSERT_EQ(size, pixels + c.rows.size());
        EXPECT_EQ(Bytes(out + pixels, out + size), c.rows);
        EXPECT_EQ(out[30], 0);  // written uncompressed
        EXPECT_TRUE(BMPInfo::IsValidBitmap(out, size));
        // The run-length original also decodes, through the expansion path, as index rows.
        EXPECT_EQ(Decode(bmp).kind, 8);
    }
}

TEST(BMPInfo, CreatesBmpFromLosslessData)
{
    struct Case {
        const char* name;
        unsigned char bpp;
        unsigned long colours;  // colour-table size field
        bool alpha;
        Bytes raw;              // inflated SWF data: table, then rows
        Bytes pixelsArgb;       // expected decode, top row first
    };
    const Case cases[] = {
        // 2x2, 15-bit: 0x7C00 red, 0x03E0 green / 0x001F blue, 0x7FFF white; rows padded to 4.
        {"15-bit", 2, 0, false, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF},
         {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255}},
        // 1x2, 32-bit ARGB.
        {"32-bit", 4, 0, false, {255, 10, 20, 30, 128, 40, 50, 60}, {255, 10, 20, 30, 128, 40, 50, 60}},
        // 2x2 colour-mapped, 2 colours: table RGB x2, rows of 4.
        {"colour-mapped", 1, 1, false, {1, 2, 3, 4, 5, 6, 0, 1, 0, 0, 1, 1, 0, 0}, {}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes z = Compress(c.raw);
        // The 32-bit case is 1x2, so its 8 raw bytes fill two 4-byte rows; the others are 2x2 with
        // 4-byte rows.
        const unsigned long w = c.bpp == 4 ? 1 : 2, h = 2;
        unsigned char* out = nullptr;
        unsigned long size = 0;
        ASSERT_TRUE(BMPInfo::CreateBMPImageData(&out, &size, const_cast<uint8_t*>(z.data()), z.size(), w,
                                                h, c.bpp, c.colours, c.alpha));
        Bytes bmp(out, out + size);
        delete[] out;
        EXPECT_EQ(bmp[28], 8 * c.bpp);
        // The 32-bit case decodes with forceAlpha, keeping alphas 255 and 128 as built.
        const Decoded d = Decode(bmp, c.bpp == 4);
        if (c.bpp == 1) {
            ASSERT_EQ(d.kind, 8);
            // Index rows of stride 4 return the SWF rows 0 1 and 1 1. The RGB table 1 2 3, 4 5 6
            // comes back with alpha 255.
            EXPECT_EQ(d.pixels, (Bytes{0, 1, 0, 0, 1, 1, 0, 0}));
            EXPECT_EQ(Bytes(d.palette.begin(), d.palette.begin() + 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
        } else {
            ASSERT_EQ(d.kind, 32);
            EXPECT_EQ(d.pixels, c.pixelsArgb);
        }
        // The file form reads back in ImageMagick with the right size.
        const std::string file = dir.file(std::string(c.name) + ".bmp");
        BMPInfo::CreateBMPFile(file.c_str(), const_cast<uint8_t*>(z.data()), z.size(), w, h, c.bpp,
                               c.colours, c.alpha);
        // The file holds exactly the bytes CreateBMPImageData built.
        EXPECT_EQ(ReadFile(file), bmp);
        if (vex::test::HaveTool("identify", "-version")) {
            EXPECT_TRUE(RunTool({"identify", "-regard-warnings", file}));
        }
    }
}

TEST(BMPInfo, CreateRefusesBadLosslessData)
{
    const Bytes z = Compress(Bytes(64, 1));
    Bytes junk(20, 0xAB);
    struct Case { const char* name; const Bytes* data; unsigned long w, h; unsigned char bpp; unsigned long colours; };
    const Case cases[] = {
        {"not zlib", &junk, 2, 2, 4, 0},
        {"too many pixels", &z, 65535, 65535, 4, 0},
        {"width above 65535", &z, 70000, 1, 1, 0},
        {"bytes per pixel 0", &z, 2, 2, 0, 0},
        {"colour table above 256", &z, 2, 2, 2, 300},
    };
    for (const Case& c : cases) {
        // Non-null starting values show that failure resets out to null and size to 0.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        unsigned long size = 1;
        EXPECT_FALSE(BMPInfo::CreateBMPImageData(&out, &size, const_cast<uint8_t*>(c.data->data()),
                                                 c.data->size(), c.w, c.h, c.bpp, c.colours, false))
            << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_EQ(size, 0u) << c.name;
    }
}
