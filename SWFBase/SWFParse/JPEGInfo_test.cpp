/*
 * Tests JPEGInfo in three groups. Byte-level table merging and repair are checked against fixed
 * expected bytes. ImageMagick-made JPEGs in four encodings are decoded and compared pixel by pixel
 * with ImageMagick's own decode. Broken or oversized inputs must fail with cleared outputs and
 * nothing on stderr. The two tests that need ImageMagick's convert are skipped when it is missing.
 */
#include "SWFBase/SWFParse/JPEGInfo.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;
using vex::test::Take;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes data by value, so the bytes TransTableStream reads are a copy.
Bytes Trans(Bytes data)
{
    // Starts from null and 0, so a call that writes nothing passes these values to Take.
    unsigned char* out = nullptr;
    unsigned long n = 0;
    JPEGInfo::TransTableStream(data.data(), data.size(), &out, &n);
    return Take(out, n);
}

Bytes Unite(Bytes tables, Bytes image)
{
    unsigned char* out = nullptr;
    unsigned long n = 0;
    JPEGInfo::UniteTableStream(tables.data(), tables.size(), image.data(), image.size(), &out, &n);
    return Take(out, n);
}

// Offset of the first baseline or progressive frame header's height field.
size_t FrameSizeAt(const Bytes& jpeg)
{
    // Finds an FF C0 or FF C2 marker. The i + 8 bound keeps the height and width bytes inside the
    // data.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    return 0;
}

}  // namespace

TEST(JPEGInfo, TableMergingAndRepair)
{
    struct Case { const char* name; bool trans; Bytes a, b, expected; };
    const Case cases[] = {
        {"tables before the start of scan", false, {0xFF, 0xD8, 0x11, 0x12, 0xFF, 0xD9},
         {0xFF, 0xD8, 0x21, 0xFF, 0xDA, 0x31, 0xFF, 0xD9},
         {0xFF, 0xD8, 0x21, 0x11, 0x12, 0xFF, 0xDA, 0x31, 0xFF, 0xD9}},
        {"image without start of scan", false, {0xFF, 0xD8, 0x11, 0xFF, 0xD9}, {0xFF, 0xD8, 0x21, 0xFF, 0xD9},
         {0xFF, 0xD8, 0x21, 0x11, 0xFF, 0xD9}},
        {"tables that are no stream", false, {0x00, 0xD8, 0x11, 0xFF, 0xD9}, {0xFF, 0xD8, 0x21, 0xFF, 0xD9},
         {0xFF, 0xD8, 0x21, 0xFF, 0xD9}},
        {"image below 4 bytes", false, {0xFF, 0xD8, 0x11, 0xFF, 0xD9}, {0xFF, 0xD8, 0x21}, {}},
        {"erroneous header", true, {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8, 0x21, 0xFF, 0xDA, 0x31, 0xFF, 0xD9}, {},
         {0xFF, 0xD8, 0x21, 0xFF, 0xDA, 0x31, 0xFF, 0xD9}},
        {"tables then image", true,
         {0xFF, 0xD8, 0x11, 0xFF, 0xD9, 0xFF, 0xD8, 0x21, 0xFF, 0xDA, 0x31, 0xFF, 0xD9}, {},
         {0xFF, 0xD8, 0x21, 0x11, 0xFF, 0xDA, 0x31, 0xFF, 0xD9}},
        {"plain stream copied", true, {0xFF, 0xD8, 0x21, 0xFF, 0xDA, 0x31, 0x32, 0xFF, 0xD9}, {},
         {0xFF, 0xD8, 0x21, 0xFF, 0xDA, 0x31, 0x32, 0xFF, 0xD9}},
        {"not a JPEG", true, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, {}, {}},
        {"shorter than 8 bytes", true, {0xFF, 0xD8, 0xFF, 0xD9}, {}, {}},
    };
    // trans picks the function under test. b is used only by Unite cases.
    for (const Case& c : cases)
        EXPECT_EQ(c.trans ? Trans(c.a) : Unite(c.a, c.b), c.expected) << c.name;
    // The repair leaves its input as it was.
    Bytes old = {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8, 0x21, 0xFF, 0xD9};
    const Bytes before = old;
    Trans(old);
    EXPECT_EQ(old, before);
}

// JPEGs written by ImageMagick decode like ImageMagick decodes them.
TEST(JPEGInfo, DecodesLikeAnIndependentDecoder)
{
    if (!vex::test::HaveTool("convert", "-version"))
        GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    struct Case { const char* name; std::vector<std::string> options; int tolerance; };
    const Case cases[] = {
        {"rgb", {}, 2},
        {"progressive", {"-interlace", "JPEG"}, 2},
        {"grey", {"-colorspace", "Gray"}, 2},
        {"cmyk", {"-colorspace", "CMYK"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".jpg");
        // The ImageMagick built-in rose image, forced to exactly 21 x 13 by the "!".
        std::vector<std::string> make = {"convert", "rose:", "-resize", "21x13!"};
        make.insert(make.end(), c.options.begin(), c.options.end());
        make.insert(make.end(), {"-quality", "90", file});
        ASSERT_TRUE(RunTool(make));
        // The reference is ImageMagick's decode of the same file as raw 8-bit sRGB triples.
        ASSERT_TRUE(RunTool({"convert", file, "-colorspace", "sRGB", "-depth", "8", "RGB:" + file + ".rgb"}));
        const Bytes expected = ReadFile(file + ".rgb");
        Bytes jpeg = ReadFile(file);
        EXPECT_TRUE(JPEGInfo::IsJPEGFile(jpeg.data(), jpeg.size()));
        EXPECT_TRUE(JPEGInfo::IsJPEGFile(file.c_str()));
        unsigned long w = 0, h = 0;
        JPEGInfo::GetJPEGRect(jpeg.data(), jpeg.size(), &w, &h);
        // Packs both sizes into one check: 21 * 100 + 13 = 2113.
        EXPECT_EQ(w * 100 + h, 2113u);
        JPEGInfo::GetJPEGRect(file.c_str(), &w, &h);
        EXPECT_EQ(w * 100 + h, 2113u);
        unsigned char* rgb = nullptr;
        int iw = 0, ih = 0;
        ASSERT_TRUE(JPEGInfo::DecompressJPEGImage(jpeg.data(), jpeg.size(), &rgb, &iw, &ih));
        const Bytes got = Take(rgb, 21 * 13 * 3);
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
        // CMYK allows a wider gap than the other encodings.
        EXPECT_LE(worst, c.tolerance);
        if (std::string(c.name) == "grey") {
            for (size_t i = 0; i < got.size(); i += 3)
                ASSERT_TRUE(got[i] == got[i + 1] && got[i] == got[i + 2]);
        }
        // The ARGB form is the same picture, opaque.
        unsigned char* argb = nullptr;
        unsigned long n = 0;
        ASSERT_EQ(JPEGInfo::GetImageDataFromJPEG(jpeg.data(), jpeg.size(), &argb, &n), 32);
        // Byte 3 of the first converted pixel is its alpha.
        EXPECT_EQ(vex::test::ArgbToRgba(argb, 21 * 13)[3], 255);
        // ARGB byte 1 is the first pixel's red, which is RGB byte 0.
        EXPECT_EQ(Take(argb, n)[1], got[0]);
        unsigned char* fromFile = nullptr;
        ASSERT_TRUE(JPEGInfo::DecompressJPEGImage(file.c_str(), &fromFile, &iw, &ih));
        // Decoding from the file path must give the same bytes as decoding from memory.
        EXPECT_EQ(Take(fromFile, got.size()), got);
    }
}

TEST(JPEGInfo, RefusesBrokenAndHostileData)
{
    if (!vex::test::HaveTool("convert", "-version"))
        GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const std::string file = dir.file("a.jpg");
    ASSERT_TRUE(RunTool({"convert", "rose:", file}));
    const Bytes good = ReadFile(file);
    const size_t sizeAt = FrameSizeAt(good);
    ASSERT_NE(sizeAt, 0u);
    struct Case { const char* name; Bytes data; };
    Bytes huge = good;  // 65000 x 65000 in the frame header
    // FD E8 is written big-endian into both the height and the width field.
    huge[sizeAt] = huge[sizeAt + 2] = 0xFD;
    huge[sizeAt + 1] = huge[sizeAt + 3] = 0xE8;
    Bytes zero = good;
    // Only the height is zeroed. Run refuses a zero size even if libjpeg were to accept it.
    zero[sizeAt] = zero[sizeAt + 1] = 0;
    const Case cases[] = {
        {"cut before the end of image", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 40)},
        {"huge dimensions", huge},
        {"zero height", zero},
        {"empty", {}},
        {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"no JPEG marker", {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    // libjpeg's own messages never reach stderr: the failure result says it.
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        Bytes d = c.data;
        // A non-null start value shows that the failure path really clears rgb.
        unsigned char* rgb = reinterpret_cast<unsigned char*>(1);
        int w = 1, h = 1;
        EXPECT_FALSE(JPEGInfo::DecompressJPEGImage(d.data(), d.size(), &rgb, &w, &h)) << c.name;
        EXPECT_EQ(rgb, nullptr) << c.name;
        EXPECT_EQ(w + h, 0) << c.name;
        unsigned char* argb = reinterpret_cast<unsigned char*>(1);
        unsigned long n = 7;
        EXPECT_EQ(JPEGInfo::GetImageDataFromJPEG(d.data(), d.size(), &argb, &n), 0) << c.name;
        // The sentinel 7 shows that a failed call leaves the outputs alone.
        EXPECT_EQ(n, 7u) << c.name;  // untouched
    }
    // Scan data that libjpeg reads past with a warning.
    Bytes noisy = good;
    // Puts FF into every seventh byte of the last quarter, keeping clear of the final two bytes.
    for (size_t i = noisy.size() * 3 / 4; i + 2 < noisy.size(); i += 7)
        noisy[i] = 0xFF;
    unsigned char* rgb = nullptr;
    int nw = 0, nh = 0;
    // The result may go either way; only the silence on stderr is checked.
    JPEGInfo::DecompressJPEGImage(noisy.data(), noisy.size(), &rgb, &nw, &nh);
    delete[] rgb;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    unsigned long w = 1, h = 1;
    JPEGInfo::GetJPEGRect(huge.data(), huge.size(), &w, &h);
    EXPECT_EQ(w + h, 0u);
    // Null data with a nonzero size is rejected in RunOn before libjpeg runs.
    JPEGInfo::GetJPEGRect(nullptr, 10, &w, &h);
    EXPECT_EQ(w + h, 0u);
    EXPECT_FALSE(JPEGInfo::IsJPEGFile(nullptr, 10));
    // fopen fails, so RunOnFile returns false.
    EXPECT_FALSE(JPEGInfo::IsJPEGFile(dir.file("missing.jpg").c_str()));
}
