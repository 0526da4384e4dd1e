// Every prefix and many byte flips of real pictures and sounds decode or fail
// cleanly (the sanitizers watch the reads and writes).
#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFSound.h"
#include "SWFBase/SWFParse/SWFTag.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <memory>

using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;

namespace {

using Bytes = std::vector<uint8_t>;
using Decoder = std::function<void(Bytes&)>;

// Runs the decoder over every prefix and over copies with one byte changed.
void Batter(const Bytes& good, const Decoder& decode)
{
    // Walks through prefixes in about 300 even strides, starting with the empty one; for a
    // 900-byte input the stride is 3, giving lengths 0, 3, 6 and so on up to 900.
    for (size_t n = 0; n <= good.size(); n += std::max<size_t>(1, good.size() / 300)) {
        Bytes cut(good.begin(), good.begin() + long(n));
        decode(cut);
    }
    // A fixed seed with a linear congruential step makes the 300 mutations the same on every run,
    // so a failure can be reproduced.
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        Bytes bent = good;
        // Each copy gets one single-bit flip at one picked position, then one whole byte
        // overwritten at a second pick; both picks come from the generator's middle bits.
        bent[(seed >> 8) % bent.size()] ^= uint8_t(1u << ((seed >> 4) & 7));
        seed = seed * 1103515245u + 12345u;
        bent[(seed >> 8) % bent.size()] = uint8_t(seed >> 24);
        decode(bent);
    }
}

// Runs each BMP entry point on the same bytes, freeing every returned buffer with delete[]; out is
// reset before the PNG conversion, whose buffer is freed only on success.
void DecodeBmp(Bytes& b)
{
    unsigned char palette[1024];
    unsigned char* out = nullptr;
    unsigned long n = 0;
    BMPInfo::GetImageDataFromBMP(b.data(), b.size(), palette, &out, &n, false);
    delete[] out;
    unsigned short w, h;
    unsigned char bits;
    BMPInfo::GetBMPParams(b.data(), b.size(), &w, &h, &bits);
    out = nullptr;
    if (PNGInfo::CreatePNGImageDataFromBMP(&out, &n, b.data(), b.size(), true))
        delete[] out;
}

void DecodePng(Bytes& b)
{
    unsigned char palette[1024];
    unsigned char* out = nullptr;
    unsigned long n = 0;
    PNGInfo::GetImageDataFromPNG(b.data(), b.size(), palette, &out, &n);
    delete[] out;
    unsigned short w, h;
    unsigned char bits;
    PNGInfo::GetPNGParams(b.data(), b.size(), &w, &h, &bits);
}

// The result of TransTableStream is not checked, so its buffer is deleted unconditionally, which
// is harmless when out is still null.
void DecodeJpeg(Bytes& b)
{
    unsigned char* out = nullptr;
    unsigned long n = 0;
    if (JPEGInfo::GetImageDataFromJPEG(b.data(), b.size(), &out, &n))
        delete[] out;
    out = nullptr;
    JPEGInfo::TransTableStream(b.data(), b.size(), &out, &n);
    delete[] out;
}

}  // namespace

// Makes small real images with ImageMagick from its built-in rose picture at 23x17, one per
// format, compression and colour type listed below, and batters each one.
TEST(SWFBitmapHostile, PicturesNeverCrash)
{
    if (!vex::test::HaveTool("convert", "-version"))
        GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // libjpeg reports each broken stream on the console; keep the test log short.
    vex::test::QuietStderr quiet(dir.file("libjpeg.log"));
    // The last element of make is the output format prefix; it is joined to the file path, for
    // example BMP3: followed by the path, rather than passed as its own argument.
    struct Case { const char* name; std::vector<std::string> make; Decoder decode; };
    const std::vector<Case> cases = {
        {"rle8.bmp", {"-colors", "60", "-type", "palette", "-compress", "RLE", "BMP3:"}, DecodeBmp},
        {"p4.bmp", {"-colors", "12", "-type", "palette", "-compress", "none", "BMP3:"}, DecodeBmp},
        {"t24.bmp", {"-type", "truecolor", "BMP3:"}, DecodeBmp},
        {"palette.png", {"-colors", "40", "PNG8:"}, DecodePng},
        {"rgba.png", {"-alpha", "set", "-interlace", "PNG", "PNG32:"}, DecodePng},
        {"progressive.jpg", {"-interlace", "JPEG", "JPG:"}, DecodeJpeg},
        {"cmyk.jpg", {"-colorspace", "CMYK", "JPG:"}, DecodeJpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(c.name);
        std::vector<std::string> args = {"convert", "rose:", "-resize", "23x17!"};
        args.insert(args.end(), c.make.begin(), c.make.end() - 1);
        args.push_back(c.make.back() + file);
        ASSERT_TRUE(RunTool(args));
        const Bytes good = ReadFile(file);
        ASSERT_FALSE(good.empty());
        Batter(good, c.decode);
    }
}

TEST(SWFBitmapHostile, SoundsNeverCrash)
{
    // 300 bytes of varied filler follow the header, so the decoders have data to consume before
    // each cut or bent copy runs out.
    Bytes adpcm = {0x1F, 0xFF, 0xFF, 0x00, 0x00};  // ADPCM stereo, huge count
    for (int i = 0; i < 300; ++i)
        adpcm.push_back(uint8_t(i * 151 + 7));
    Bytes out;
    Batter(adpcm, [&](Bytes& b) { swfsound::DefineSoundFile(b.data(), b.size(), out); });
    Batter(adpcm, [&](Bytes& b) {
        // The two blocks overlap, the whole buffer and then its second half; the format byte is
        // the input's first byte, or 0 for an empty input.
        std::vector<swfsound::StreamBlock> blocks = {{0, b.data(), b.size()}, {3, b.data() + b.size() / 2, b.size() / 2}};
        swfsound::StreamSoundFile(swfsound::ReadFormatByte(b.empty() ? 0 : b[0]), blocks, out);
    });
}

TEST(SWFBitmapHostile, LosslessDataNeverCrashes)
{
    // A 16 x 9 picture at 4 bytes per pixel is filled with a repeating pattern and compressed;
    // only the compressed stream is battered.
    Bytes raw(16 * 9 * 4);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 31);
    const Bytes z = vex::test::Compress(raw);
    ASSERT_FALSE(z.empty());
    Batter(z, [](Bytes& b) {
        // Each battered stream is decoded at 1, 2 and 4 bytes per pixel, both to BMP and to PNG;
        // only the 1-byte BMP case passes true as the last argument.
        for (unsigned char bpp : {1, 2, 4}) {
            unsigned char* out = nullptr;
            unsigned long size = 0;
            if (BMPInfo::CreateBMPImageData(&out, &size, b.data(), b.size(), 16, 9, bpp, 255, bpp == 1))
                delete[] out;
            out = nullptr;
            if (PNGInfo::CreatePNGImageDataFromBits(&out, &size, b.data(), b.size(), 16, 9, bpp, 200))
                delete[] out;
        }
    });
}

// A movie of every media tag, cut and bent: parsing and exporting each media
// node never crashes.
TEST(SWFBitmapHostile, MediaMoviesNeverCrash)
{
    using namespace swftest;
    // z is a short alias for the compressor, used below to build the zlib parts of the lossless
    // and JPEG3 tags.
    const auto z = vex::test::Compress;
    // A tiny hand-made JPEG made of quantisation table, frame, scan and end markers; it is the
    // picture inside the DefineBits tags.
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 1, 2, 3, 0xFF, 0xC0, 0, 11, 8, 0, 4, 0, 6, 1, 1, 0x11, 0,
                        0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0x34, 0xFF, 0xD9};
    Bytes tags;
    // Tag 8 holds the JPEG tables; each later media body starts with its character ID, 1 to 7, as
    // a little-endian word.
    Append(tags, Tag(8, {0xFF, 0xD8, 0xFF, 0xDB, 0, 3, 0, 0xFF, 0xD9}));
    Bytes b6 = {1, 0};
    Append(b6, jpeg), Append(tags, Tag(6, b6));
    // The JPEG2 body places an end marker and a start marker before the picture itself.
    Bytes b21 = {2, 0, 0xFF, 0xD9, 0xFF, 0xD8};
    Append(b21, jpeg), Append(tags, Tag(21, b21));
    Bytes b35 = {3, 0};
    // JPEG3 body: the ID, the 32-bit picture size, the picture, then zlib-compressed alpha bytes.
    U32(b35, uint32_t(jpeg.size())), Append(b35, jpeg), Append(b35, z(Bytes(24, 7))), Append(tags, Tag(35, b35));
    Bytes b36 = {4, 0, 3, 4, 0, 2, 0, 1};
    // ID 4, format 3 with a table-size byte, width 4, height 2, table byte 1, then 16 compressed
    // bytes.
    Append(b36, z(Bytes(8 + 8, 1))), Append(tags, Tag(36, b36));
    // ID 5, format 5, width 2, height 2, then 16 compressed bytes, which is 4 bytes for each of
    // the 4 pixels.
    Bytes b20 = {5, 0, 5, 2, 0, 2, 0};
    Append(b20, z(Bytes(16, 2))), Append(tags, Tag(20, b20));
    Bytes snd = {6, 0, 0x16, 0x40, 0, 0, 0, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Append(tags, Tag(14, snd));
    Append(tags, Tag(18, {0x0A, 0x2A, 0x80, 0x04, 0, 0}));
    Append(tags, Tag(19, {0x80, 0x04, 0, 0, 0xFF, 0xFB, 1})), Append(tags, Tag(1, {}));
    Append(tags, Tag(19, {0x80, 0x04, 0, 0, 0xFF, 0xFB, 2}));
    Append(tags, Tag(17, {9, 0, 6, 0, 0x0F, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Append(tags, Tag(60, {7, 0, 2, 0, 16, 0, 16, 0, 0, 4}));
    Append(tags, Tag(61, {7, 0, 0, 0, 1, 2})), Append(tags, Tag(61, {7, 0})), Append(tags, Tag(1, {}));
    const Bytes movie = Movie(tags, 8);
    ScratchDir dir;
    {
        CSWFParse whole;
        ASSERT_TRUE(whole.ParseFileStructure(Write(dir, "whole.swf", movie).c_str(), false));
        int media = 0;
        // Tags of type 19 and 61 are left out of the count.
        for (CSWFTag* c : whole.m_pRootTag->m_childList)
            media += c->m_tagPair.type != 19 && c->m_tagPair.type != 61;
        EXPECT_EQ(media, 10);  // tables, 5 bitmaps, sound, stream head, button sound, video
    }
    vex::test::QuietStderr quiet(dir.file("libjpeg.log"));
    // Each battered movie is written to the same file and parsed again; movies the parser rejects
    // are skipped, and every child is exported by its kind, with the buffer freed afterwards.
    Batter(movie, [&](Bytes& b) {
        const std::string path = Write(dir, "m.swf", b);
        CSWFParse p;
        if (!p.ParseFileStructure(path.c_str(), false))
            return;
        for (CSWFTag* c : p.m_pRootTag->m_childList) {
            unsigned char* out = nullptr;
            unsigned long n = 0;
            switch (CSWFTag::GetKroType(c->m_tagPair.type)) {
            case 3: p.ExportImageData(&out, &n, c); break;
            case 4: case 5: p.ExportSoundData(&out, &n, c); break;
            case 18: p.ExportVideoData(&out, &n, c); break;
            default: break;
            }
            delete[] out;
        }
    });
}
