/*
 * Tests kroImage against inputs it builds itself: PNG and BMP files assembled here with zlib and
 * small byte writers, and JPEG files made by the cjpeg program when it is on PATH. Channel gives
 * every pixel a known colour, so decoded pixels and alpha planes can be checked exactly. The tests
 * cover setting and loading bytes, bounds, decoding, the JPEG and alpha outputs, copying,
 * swapping, the stream record and its cut forms, and decoding of every prefix and single-byte
 * change. Cases that need JPEG are skipped when cjpeg is missing.
 */
#include "KroData/kroImage.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KroData/kroData_test.h"
#include "Platform/testsupport/TestSupport.h"

// Passed to posix_spawnp so that the child runs with this process's environment.
extern char** environ;

namespace {

using namespace kro_test;
using vex::test::ScratchDir;

// Big-endian, the byte order of PNG chunk lengths, image sizes and CRCs.
void Put32BE(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
// Little-endian, the byte order of BMP header fields.
void Put32LE(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 0; s < 32; s += 8) v.push_back(static_cast<uint8_t>(x >> s));
}
void Put16LE(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// A PNG chunk: the body's length, then type and body, then a CRC-32 over type and body but not
// over the length, which PNG readers check.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body)
{
    Put32BE(png, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Put32BE(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// The colour of pixel (x, y) in the test images, RGBA.
uint8_t Channel(int x, int y, int c)
{
    // Pixel (2, 3) gives 17, 15, 1 and 250. Values wrap modulo 256, so channel 0 at (40, 0) is 24.
    switch (c) {
    case 0: return static_cast<uint8_t>(x * 7 + y);
    case 1: return static_cast<uint8_t>(y * 5);
    case 2: return static_cast<uint8_t>(x ^ y);
    default: return static_cast<uint8_t>(255 - x - y);
    }
}

// An 8-bit RGBA PNG, built here with zlib only.
std::vector<uint8_t> MakePNG(int w, int h)
{
    // The PNG signature.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    Put32BE(ihdr, w);
    Put32BE(ihdr, h);
    // Bit depth 8 and colour type 6 (RGBA), then the default compression, filter and interlace
    // methods.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // Each scanline starts with filter type 0 (none), so a raw row holds 1 + 4 * w bytes.
        raw.push_back(0);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) raw.push_back(Channel(x, y, c));
    }
    uLongf zlen = compressBound(raw.size());
    std::vector<uint8_t> z(zlen);
    compress(z.data(), &zlen, raw.data(), raw.size());
    z.resize(zlen);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

// A 24-bit bottom-up BMP file.
std::vector<uint8_t> MakeBMP(int w, int h)
{
    // Rows are padded to 4 bytes: 7 pixels take 21 bytes, stored in 24.
    const uint32_t stride = (w * 3 + 3) & ~3u, pixels = stride * h;
    std::vector<uint8_t> b = {'B', 'M'};
    // File size: 54 header bytes (a 14-byte file header and a 40-byte info header) plus the
    // pixels. The 54 that follows is the offset of the pixel data.
    Put32LE(b, 54 + pixels);
    Put32LE(b, 0);
    Put32LE(b, 54);
    Put32LE(b, 40);
    Put32LE(b, w);
    Put32LE(b, h);
    Put16LE(b, 1);
    Put16LE(b, 24);
    // The six remaining info-header fields (compression, image size, two resolutions and two
    // colour counts) are zero, meaning uncompressed.
    for (int i = 0; i < 6; ++i) Put32LE(b, 0);
    // Bottom row first, each pixel in blue, green, red order, so the decoded image matches Channel
    // at the same (x, y) as the PNG does.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            for (int c = 2; c >= 0; --c) b.push_back(Channel(x, y, c));
        for (uint32_t p = w * 3; p < stride; ++p) b.push_back(0);
    }
    return b;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Empty content skips fwrite, and fclose's result counts, so a failed flush fails the write.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Runs a program (looked up in PATH) with stdout going to `outPath`.
bool Run(std::vector<std::string> args, const std::string& outPath)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's descriptor 1 is opened on outPath, truncating any earlier output.
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    // Success needs a normal exit with status 0, so a failing cjpeg gives MakeJPEG an empty result
    // rather than a bad file.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    // The segment after the last colon, or the whole string when there is none, is tried as well.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        if (access((p.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A JPEG of the test colours made by cjpeg; empty when cjpeg is missing.
std::vector<uint8_t> MakeJPEG(const ScratchDir& dir, int w, int h, bool progressive)
{
    if (!HaveProgram("cjpeg")) return {};
    // A binary PPM header. Only channels 0 to 2 are written, so the JPEG carries no alpha.
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(ppm.begin(), ppm.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) bytes.push_back(Channel(x, y, c));
    if (!WriteBytes(dir.file("in.ppm"), bytes)) return {};
    std::vector<std::string> args = {"cjpeg", "-quality", "90"};
    if (progressive) args.push_back("-progressive");
    args.push_back(dir.file("in.ppm"));
    if (!Run(args, dir.file("out.jpg"))) return {};
    return vex::test::ReadFile(dir.file("out.jpg"));
}

TEST(KroImage, NewImageIsEmpty)
{
    kroImage img;
    EXPECT_EQ(img.m_type, gimageNone);
    EXPECT_TRUE(img.Data().empty());
    EXPECT_EQ(img.m_loadType, 1);
    EXPECT_EQ(img.m_reencodeJPEG, 0);
    EXPECT_EQ(img.m_jpegQuality, 75);
    EXPECT_EQ(img.GetGObjType(), 0x101u);
    unsigned char palette[1024];
    // The outputs start non-null and nonzero so the test shows they are cleared even when there is
    // no data.
    unsigned char* px = reinterpret_cast<unsigned char*>(1);
    unsigned long len = 7;
    EXPECT_EQ(img.GetImagePixelData(palette, &px, &len), 0);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(KroImage, SetRawDataReadsTheHeaderOfItsType)
{
    const std::vector<uint8_t> png = MakePNG(100, 50);
    const std::vector<uint8_t> text = Bytes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        GImageType given, expected;
        uint16_t w, h;
    } cases[] = {
        {"PNG as PNG", &png, gimagePNG, gimagePNG, 100, 50},
        {"text as PNG", &text, gimagePNG, gimageNone, 0, 0},
        {"text as BMP", &text, gimageBMP, gimageNone, 0, 0},
        {"text as JPEG keeps the type", &text, gimageJPEG, gimageJPEG, 0, 0},
        {"PNG as BMP", &png, gimageBMP, gimageNone, 0, 0},
    };
    // Text given as JPEG keeps gimageJPEG because the JPEG branch never rejects; PNG bytes given
    // as BMP fail the BMP header check. The bytes are kept in every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kroImage img;
        img.SetRawData(c.bytes->size(), c.bytes->data(), c.given);
        EXPECT_EQ(img.m_type, c.expected);
        EXPECT_EQ(img.Data(), *c.bytes);  // the bytes stay whatever they are
        EXPECT_EQ(img.m_width, c.w);
        EXPECT_EQ(img.m_height, c.h);
    }
}

TEST(KroImage, BoundsAreCentredInTwips)
{
    const std::vector<uint8_t> png = MakePNG(100, 50);
    kroImage img;
    img.SetRawData(png.size(), png.data(), gimagePNG);
    // 100 by 50 pixels at 20 twips each, halved, gives ±1000 by ±500. 999 lies inside and 1001
    // outside. The widest image, 65535 pixels, gives 655350, which still fits an int.
    EXPECT_EQ(img.GetBoundsRect(), CRect(-1000, -500, 1000, 500));
    EXPECT_TRUE(img.PtOnIt(CPoint(999, 0)));
    EXPECT_FALSE(img.PtOnIt(CPoint(1001, 0)));
    img.m_width = 65535;
    img.m_height = 1;
    EXPECT_EQ(img.GetBoundsRect(), CRect(-655350, -10, 655350, 10));
}

TEST(KroImage, DecodesPNGToItsPixels)
{
    const std::vector<uint8_t> png = MakePNG(5, 3);
    kroImage img;
    img.SetRawData(png.size(), png.data(), gimagePNG);
    unsigned char palette[1024];
    unsigned char* px = nullptr;
    unsigned long len = 0;
    // An RGBA PNG decodes to depth 32 at 4 bytes a pixel, so 5 by 3 pixels give 60 bytes.
    ASSERT_EQ(img.GetImagePixelData(palette, &px, &len), 32);
    std::unique_ptr<unsigned char[]> owner(px);
    ASSERT_EQ(len, 5u * 3 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const unsigned char* p = px + (y * 5 + x) * 4;
            // Pixels come back as alpha, red, green, blue, so byte 0 is Channel's channel 3.
            EXPECT_EQ(p[0], Channel(x, y, 3));
            EXPECT_EQ(p[1], Channel(x, y, 0));
            EXPECT_EQ(p[2], Channel(x, y, 1));
            EXPECT_EQ(p[3], Channel(x, y, 2));
        }
    EXPECT_EQ(img.Data(), png);  // decoding leaves the stored bytes alone
}

TEST(KroImage, ReadImageDataByKindOfFile)
{
    ScratchDir dir;
    const std::vector<uint8_t> jpeg = MakeJPEG(dir, 9, 4, false);
    const std::vector<uint8_t> smallPng = MakePNG(6, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        GImageType type;
        uint16_t w, h;
    } cases[] = {
        {"BMP is stored as PNG", MakeBMP(7, 3), true, gimagePNG, 7, 3},
        {"PNG", MakePNG(6, 2), true, gimagePNG, 6, 2},
        {"BM that is no bitmap", Bytes({'B', 'M', 1, 2, 3, 4, 5, 6}), false, gimageNone, 0, 0},
        {"text", Bytes({'h', 'e', 'l', 'l', 'o'}), false, gimageNone, 0, 0},
        {"empty", {}, false, gimageNone, 0, 0},
        {"PNG cut short", std::vector<uint8_t>(smallPng.begin(), smallPng.begin() + 20), false,
         gimageNone, 0, 0},
    };
    // BMP files end up as PNG, so both the type and m_loadType read gimagePNG. A 'BM' start
    // without a bitmap fails with no data, and so does a PNG cut to 20 bytes (signature, IHDR
    // length and type, and the width only); in these cases m_loadType keeps its default 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("f"), c.bytes));
        kroImage img;
        EXPECT_EQ(img.ReadImageData(dir.file("f").c_str()), c.ok);
        EXPECT_EQ(img.m_type, c.type);
        EXPECT_EQ(img.Data().empty(), !c.ok);
        EXPECT_EQ(img.m_loadType, c.ok ? c.type : 1);
        if (c.ok) {
            EXPECT_EQ(img.m_width, c.w);
            EXPECT_EQ(img.m_height, c.h);
        }
    }
    // The JPEG check comes last so that the other cases still run when cjpeg is missing.
    if (jpeg.empty()) {
        GTEST_SKIP() << "cjpeg is not installed; JPEG files not tried";
    }
    ASSERT_TRUE(WriteBytes(dir.file("f.jpg"), jpeg));
    kroImage img;
    ASSERT_TRUE(img.ReadImageData(dir.file("f.jpg").c_str()));
    EXPECT_EQ(img.m_type, gimageJPEG);
    EXPECT_EQ(img.m_width, 9);
    EXPECT_EQ(img.m_height, 4);
}

TEST(KroImage, MissingFileLeavesTheImageAlone)
{
    const std::vector<uint8_t> png = MakePNG(4, 4);
    kroImage img;
    img.SetRawData(png.size(), png.data(), gimagePNG);
    ScratchDir dir;
    // Both calls fail before m_data is cleared, so the PNG set earlier keeps its bytes and type.
    EXPECT_FALSE(img.ReadImageData(dir.file("missing.png").c_str()));
    EXPECT_FALSE(img.ReadImageData(nullptr));
    EXPECT_EQ(img.m_type, gimagePNG);
    EXPECT_EQ(img.Data(), png);
}

TEST(KroImage, JPEGDataIsTheStoredBytesWithoutAlpha)
{
    ScratchDir dir;
    const std::vector<uint8_t> jpeg = MakeJPEG(dir, 8, 8, false);
    if (jpeg.empty()) GTEST_SKIP() << "cjpeg is not installed";
    kroImage img;
    img.SetRawData(jpeg.size(), jpeg.data(), gimageJPEG);
    EXPECT_EQ(img.m_width, 8);
    unsigned char *j = nullptr, *a = nullptr;
    unsigned long jl = 0, al = 0;
    // A JPEG image returns 1 with a malloc'ed copy of its exact bytes, freed below with free();
    // the alpha outputs stay null and 0.
    EXPECT_EQ(img.GetImageJPEGData(&j, &jl, &a, &al), 1);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(j, j + jl), jpeg);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(al, 0u);
    std::free(j);
}

TEST(KroImage, AlphaPlaneOfAPNG)
{
    const int w = 5, h = 3;
    const std::vector<uint8_t> png = MakePNG(w, h);
    kroImage img;
    img.SetRawData(png.size(), png.data(), gimagePNG);
    unsigned char *j = nullptr, *a = nullptr;
    unsigned long jl = 0, al = 0;
    EXPECT_EQ(img.GetImageJPEGData(&j, &jl, &a, &al), 0);
    EXPECT_EQ(j, nullptr);
    ASSERT_NE(a, nullptr);
    // The buffer is 16 bytes larger than expected, so a plane of the wrong length shows up as a
    // different n instead of a buffer error.
    std::vector<uint8_t> plane(w * h + 16);
    uLongf n = plane.size();
    ASSERT_EQ(uncompress(plane.data(), &n, a, al), Z_OK);
    std::free(a);
    ASSERT_EQ(n, uLongf(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(plane[y * w + x], Channel(x, y, 3));
}

TEST(KroImage, CloneIsIndependent)
{
    const std::vector<uint8_t> png = MakePNG(3, 2);
    auto first = std::make_unique<kroImage>();
    first->SetRawData(png.size(), png.data(), gimagePNG);
    first->m_extra = "x";
    first->m_jpegQuality = 40;
    std::unique_ptr<kroObj> clone(first->Clone());
    // The original is destroyed before the clone is checked, so the clone must hold its own bytes
    // and strings.
    first.reset();
    auto* c = dynamic_cast<kroImage*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Data(), png);
    EXPECT_EQ(c->m_extra, "x");
    EXPECT_EQ(c->m_jpegQuality, 40);
    EXPECT_EQ(c->m_width, 3);
    TestLeaf notImage;
    // Copy refuses any target that is not a kroImage, and null as well, by returning 0.
    EXPECT_EQ(c->Copy(&notImage), 0);
    EXPECT_EQ(c->Copy(nullptr), 0);
}

TEST(KroImage, ExchangeSwapsOnlyTheData)
{
    const std::vector<uint8_t> png = MakePNG(3, 2);
    kroImage a, b;
    a.SetRawData(png.size(), png.data(), gimagePNG);
    a.m_jpegQuality = 10;
    // Only type, data, width, height and depth move: a keeps its quality of 10 and b keeps the
    // default 75.
    a.ExchangeRawData(&b);
    EXPECT_TRUE(a.Data().empty());
    EXPECT_EQ(a.m_type, gimageNone);
    EXPECT_EQ(a.m_jpegQuality, 10);
    EXPECT_EQ(b.Data(), png);
    EXPECT_EQ(b.m_width, 3);
    EXPECT_EQ(b.m_jpegQuality, 75);
}

// Collects the bytes that WriteToBinStream writes to the stream.
std::vector<uint8_t> WrittenImage(kroImage& img) { return Written([&](oBinStream& s) { img.WriteToBinStream(s); }); }

TEST(KroImage, StreamBodyRoundTripAndCutStreams)
{
    const std::vector<uint8_t> png = MakePNG(3, 2);
    kroImage img;
    img.SetRawData(png.size(), png.data(), gimagePNG);
    img.m_extra = "bytes\x01";
    img.m_loadType = 2;
    img.m_reencodeJPEG = 1;
    img.m_jpegQuality = 55;
    img.m_name = "bitmap 3";
    const std::vector<uint8_t> bytes = WrittenImage(img);
    // Header (u16 code, identity, name), then type, data block, sizes and the rest.
    ASSERT_GE(bytes.size(), png.size() + 20);
    // The record code 0x101 reads as 0x01 0x01 in either byte order.
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x01);

    iBinStream in;
    Load(in, bytes);
    uint32_t code = 0;
    // The code is consumed first because ReadFromBinStream starts after it.
    ASSERT_TRUE(in.ReadRecordType(code));
    ASSERT_EQ(code, 0x101u);
    kroImage back;
    back.ReadFromBinStream(in);
    ASSERT_TRUE(in.Good()) << in.ErrorText();
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.m_id, img.m_id);
    EXPECT_EQ(back.m_name, "bitmap 3");
    EXPECT_EQ(back.m_type, gimagePNG);
    EXPECT_EQ(back.Data(), png);
    EXPECT_EQ(back.m_width, 3);
    EXPECT_EQ(back.m_height, 2);
    EXPECT_EQ(back.m_bitDepth, img.m_bitDepth);
    EXPECT_EQ(back.m_extra, img.m_extra);
    EXPECT_EQ(back.m_loadType, 2);
    EXPECT_EQ(back.m_reencodeJPEG, 1);
    EXPECT_EQ(back.m_jpegQuality, 55);
    // Writing the read image again must give identical bytes, so no field is lost or reordered.
    EXPECT_EQ(WrittenImage(back), bytes);

    // Every cut of the record fails the stream and leaves no data.
    for (size_t n = 2; n < bytes.size(); ++n) {
        iBinStream cut;
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + n);
        Load(cut, prefix);
        uint32_t c = 0;
        ASSERT_TRUE(cut.ReadRecordType(c));
        kroImage part;
        part.ReadFromBinStream(cut);
        EXPECT_TRUE(cut.Failed()) << n;
        EXPECT_TRUE(part.Data().empty()) << n;
    }
}

// Every prefix and every single-byte flip of each kind of image decodes to
// nothing or to pixels that fit the size its header states, without a
// sanitizer finding.
TEST(KroImage, CutAndFlippedDataDecodeSafely)
{
    ScratchDir dir;
    struct Kind {
        const char* what;
        std::vector<uint8_t> bytes;
        GImageType type;
    } kinds[] = {
        {"PNG", MakePNG(5, 3), gimagePNG},
        {"BMP", MakeBMP(5, 3), gimageBMP},
        {"JPEG", MakeJPEG(dir, 8, 8, false), gimageJPEG},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        if (k.bytes.empty()) continue;  // cjpeg missing
        // Each input goes through SetRawData, pixel decoding and the JPEG or alpha output, and
        // each returned buffer is freed with its matching call so that leak checks stay quiet.
        auto tryBytes = [&](const std::vector<uint8_t>& b) {
            kroImage img;
            img.SetRawData(b.size(), b.data(), k.type);
            unsigned char palette[1024];
            unsigned char* px = nullptr;
            unsigned long len = 0;
            const unsigned char depth = img.GetImagePixelData(palette, &px, &len);
            std::unique_ptr<unsigned char[]> owner(px);
            EXPECT_TRUE(depth == 0 || depth == 8 || depth == 32);
            if (depth == 0) {
                EXPECT_EQ(px, nullptr);
            }
            // Within the size the header states, and the decoders' pixel budget.
            EXPECT_LE(len, uint64_t(img.m_width) * img.m_height * 4);
            EXPECT_LE(len, (uint64_t(1) << 26) * 4);
            unsigned char *j = nullptr, *a = nullptr;
            unsigned long jl = 0, al = 0;
            // The result is not checked: the call runs the alpha path over damaged PNG and BMP
            // data and the copy path for JPEG.
            img.GetImageJPEGData(&j, &jl, &a, &al);
            std::free(j);
            std::free(a);
        };
        // Every prefix, from the empty one up to one byte short.
        for (size_t n = 0; n < k.bytes.size(); ++n)
            tryBytes(std::vector<uint8_t>(k.bytes.begin(), k.bytes.begin() + n));
        for (size_t i = 0; i < k.bytes.size(); ++i)
            for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(k.bytes[i] ^ 0x80)}) {
                std::vector<uint8_t> b = k.bytes;
                b[i] = v;
                tryBytes(b);
            }
    }
}

}  // namespace
