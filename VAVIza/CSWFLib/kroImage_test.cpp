/*
 * Checks kroImage against independent encoders and decoders: ImageMagick, cjpeg/djpeg and Pillow
 * (through image_tool.py) make the files, their own decodings are the expected rasters, and a test
 * is skipped when its tool is missing. Images come in through SetRawData, which sniffs and
 * measures bytes already in memory, or through ReadImageData, which loads a file and may store it
 * in another format. They go out through GetBitmap32, GetImagePixelData and GetImageJPEGData.
 * Other tests round-trip the binary stream in the current layout and in older layouts written by
 * hand, and check refused input, raster caching, data exchange and copying.
 */
#include "VAVIza/CSWFLib/kroImage.h"

#include <zlib.h>

#include <algorithm>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroBitmap.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

class ImageTest : public kro_test::ModelTest {};

// Files made by ImageMagick are measured by their own headers.
TEST_F(ImageTest, SetRawDataMeasuresIndependentFiles)
{
    if (!vex::test::HaveTool("convert", "-version")) GTEST_SKIP() << "ImageMagick convert not installed";
    vex::test::ScratchDir dir;
    struct Case {
        const char* out;
        GImageType given, type;
    } cases[] = {
        {"PNG8:p8.png", gimagePNG, gimagePNG},
        {"PNG32:p32.png", gimagePNG, gimagePNG},
        {"BMP3:b24.bmp", gimageBMP, gimageBMP},
        {"JPG:j.jpg", gimageJPEG, gimageJPEG},
        {"JPG:k.jpg", gimagePNG, gimageNone},  // not a PNG: unreadable
    };
    for (const Case& c : cases) {
        const std::string spec = c.out;
        // For a spec such as "PNG8:p8.png", the text after the colon names the scratch file, and
        // the prefix up to and including the colon tells convert the output format.
        const std::string file = dir.file(spec.substr(spec.find(':') + 1));
        ASSERT_TRUE(vex::test::RunTool(
            {"convert", "-size", "7x3", "gradient:red-blue", spec.substr(0, spec.find(':') + 1) + file}));
        kroImage image;
        image.SetRawData(vex::test::ReadFile(file), c.given);
        EXPECT_EQ(image.m_gimgType, c.type) << c.out;
        // A refused image is checked only for its type.
        if (c.type == gimageNone) continue;
        EXPECT_EQ(image.m_width, 7) << c.out;
        EXPECT_EQ(image.m_height, 3) << c.out;
        // JPEG pixels are not compared here, only the 7 x 3 size.
        if (c.type == gimageJPEG) continue;
        // The pixels equal ImageMagick's own decoding.
        const std::string raw = file + ".rgba";
        ASSERT_TRUE(vex::test::RunTool({"convert", file, "RGBA:" + raw}));
        const std::vector<uint8_t> expected = vex::test::ReadFile(raw);
        unsigned char palette[1024];
        unsigned char* pixels = nullptr;
        unsigned long length = 0;
        // The returned depth picks the layout. 32 gives four-byte pixels converted by ArgbToRgba,
        // and 8 gives indices resolved through the palette; any other depth leaves rgba empty, so
        // the comparison fails. The pixel buffer belongs to the caller and is freed by the
        // unique_ptr.
        const uint8_t depth = image.GetImagePixelData(palette, &pixels, &length);
        std::unique_ptr<unsigned char[]> owned(pixels);
        std::vector<uint8_t> rgba;
        if (depth == 32) rgba = vex::test::ArgbToRgba(pixels, 7 * 3);
        else if (depth == 8) rgba = vex::test::IndexToRgba(pixels, palette, 7, 3);
        EXPECT_EQ(rgba, expected) << c.out << " depth " << int(depth);
    }
    kroImage empty;
    // Empty bytes are refused even when a type is given.
    empty.SetRawData({}, gimagePNG);
    EXPECT_EQ(empty.m_gimgType, gimageNone);
}

TEST_F(ImageTest, StreamsInTheCurrentAndOlderLayouts)
{
    kroImage image;
    // Every field the current layout carries is set, so the read-back copy can be compared field
    // by field; Clone is then checked for the data bytes.
    image.m_id = 4;
    image.m_gimgType = gimageJPEG;
    image.m_imageData = {1, 2, 3};
    image.m_width = 9;
    image.m_height = 8;
    image.m_imageName = "pic";
    image.m_sourceType = gimagePNG;
    image.m_jpegQuality = 50;
    oBinStream out;
    image.WriteToBinStream(out);
    kroImage back;
    ASSERT_TRUE(kro_test::ReadWhole(back, out));
    EXPECT_EQ(back.m_imageData, image.m_imageData);
    EXPECT_EQ(back.m_imageName, "pic");
    EXPECT_EQ(back.m_sourceType, gimagePNG);
    EXPECT_EQ(back.m_jpegQuality, 50);
    std::unique_ptr<kroObj> clone(image.Clone());
    EXPECT_EQ(static_cast<kroImage&>(*clone).m_imageData, image.m_imageData);

    kroImage base;
    // A block longer than the stream fails.
    oBinStream cut;
    base.kroObj::WriteToBinStream(cut);
    // After the kroObj part come the image type and a block length of 1000, with no bytes
    // following.
    cut << static_cast<uint32_t>(gimagePNG) << static_cast<uint32_t>(1000);
    kroImage refused;
    EXPECT_FALSE(kro_test::ReadWhole(refused, cut));
}

}  // namespace

namespace {

using Bytes = std::vector<uint8_t>;

bool HavePillow() { return vex::test::RunTool({"/usr/bin/python3", "-c", "import PIL"}); }

// Runs the Pillow and zlib side of these tests.
bool ImageTool(std::vector<std::string> args)
{
    // Prepends the interpreter and the script path, so callers pass only the tool's own arguments.
    args.insert(args.begin(), {"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/image_tool.py"});
    return vex::test::RunTool(args);
}

// RGBA bytes of a raster (0xAARRGGBB pixels, top row first).
Bytes RasterRgba(const kroBitmap32& b)
{
    Bytes out;
    // Covers Width() * Height() pixels in raster order, four output bytes each.
    for (size_t i = 0; i < size_t(b.Width()) * b.Height(); ++i) {
        const uint32_t p = b.Pixels()[i];
        out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
    return out;
}

// The marker codes of a JPEG stream's segments up to its first scan.
std::vector<int> JpegMarkers(const Bytes& j)
{
    std::vector<int> markers;
    // Starts past the two-byte start-of-image marker. Each segment is 0xFF, a code and a
    // big-endian length that counts itself but not the marker, so a segment FF E0 00 10 at offset
    // 2 moves p to 2 + 2 + 16 = 20. The walk stops at the start-of-scan code 0xDA, since
    // entropy-coded data follows it, or when a byte is not 0xFF or fewer than four bytes remain.
    size_t p = 2;
    while (p + 4 <= j.size() && j[p] == 0xFF) {
        markers.push_back(j[p + 1]);
        if (j[p + 1] == 0xDA) break;
        p += 2 + (size_t(j[p + 2]) << 8 | j[p + 3]);
    }
    return markers;
}

bool Has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Files made by Pillow and ImageMagick load, decode to Pillow's raster, and
// give the alpha plane Pillow reads.
TEST_F(ImageTest, IndependentFilesLoadAndDecodeAsPillowDoes)
{
    if (!HavePillow()) GTEST_SKIP() << "python3-pil not installed";
    if (!vex::test::HaveTool("convert", "-version")) GTEST_SKIP() << "ImageMagick convert not installed";
    vex::test::ScratchDir dir;
    struct Case {
        const char* kind;       // made by image_tool.py, or by ImageMagick when `magick` is set
        const char* magick;     // ImageMagick output prefix
        GImageType type;
    } cases[] = {
        {"png-palette", nullptr, gimagePNG},  {"png-palette-trns", nullptr, gimagePNG},
        {"png-grey", nullptr, gimagePNG},     {"png-16", "PNG48:", gimagePNG},
        {"png-rgba", nullptr, gimagePNG},     {"png-rgb", nullptr, gimagePNG},
        {"bmp-1", nullptr, gimagePNG},        {"bmp-4", "BMP3:", gimagePNG},
        {"bmp-8", nullptr, gimagePNG},        {"bmp-16", nullptr, gimagePNG},
        {"bmp-24", nullptr, gimagePNG},       {"bmp-32", nullptr, gimagePNG},
        {"jpeg", nullptr, gimageJPEG},
    };
    // The first tool run gets the scratch directory followed by every kind. The second gets
    // --inflate followed by the compressed alpha files gathered below.
    std::vector<std::string> made{dir.path()}, planes{"--inflate"};
    for (const Case& c : cases) {
        // Cases with a prefix are made by convert before the tool runs, as a 16-colour 7 x 5
        // gradient. The tool makes the others under the same names, and after the run the test
        // reads the .rgba and .alpha files beside each file.
        if (c.magick) {
            ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "7x5", "gradient:red-blue", "-colors", "16",
                                            std::string(c.magick) + dir.file(c.kind)}));
        }
        made.push_back(c.kind);
    }
    ASSERT_TRUE(ImageTool(made));
    for (const Case& c : cases) {
        const std::string file = dir.file(c.kind);
        kroImage image;
        ASSERT_TRUE(image.ReadImageData(file)) << c.kind;
        // Every BMP case expects PNG for both the stored type and the source type, so
        // ReadImageData keeps BMP files as PNG, while the JPEG file stays JPEG.
        EXPECT_EQ(image.m_gimgType, c.type) << c.kind;
        EXPECT_EQ(image.m_sourceType, c.type) << c.kind;
        const Bytes expected = vex::test::ReadFile(file + ".rgba");
        const kroBitmap32* raster = image.GetBitmap32(false);
        ASSERT_TRUE(raster) << c.kind;
        EXPECT_EQ(size_t(image.m_width) * image.m_height * 4, expected.size()) << c.kind;
        if (c.type == gimageJPEG) continue;  // decoders may round differently
        EXPECT_EQ(RasterRgba(*raster), expected) << c.kind;

        // The alpha plane for SWF, inflated by Python's zlib, is Pillow's alpha.
        Bytes jpeg, alpha;
        // Even a PNG image must yield a JPEG stream for the colours and a zlib stream for the
        // alpha plane.
        ASSERT_TRUE(image.GetImageJPEGData(jpeg, alpha)) << c.kind;
        EXPECT_TRUE(JPEGInfo::IsJPEGFile(jpeg.data(), jpeg.size())) << c.kind;
        // 0x78 is the deflate method with a 32 KiB window; with the 0x01 flag byte the header
        // passes its check (0x7801 is a multiple of 31) with the lowest level flag.
        ASSERT_GE(alpha.size(), 2u);
        EXPECT_EQ(alpha[0], 0x78) << c.kind;
        EXPECT_EQ(alpha[1], 0x01) << c.kind;  // level 1
        ASSERT_TRUE(WriteFileAtomic(file + ".z", alpha.data(), alpha.size()));
        planes.push_back(file + ".z");
    }
    ASSERT_TRUE(ImageTool(planes));
    for (const Case& c : cases) {
        if (c.type == gimageJPEG) continue;
        const std::string file = dir.file(c.kind);
        const Bytes plane = vex::test::ReadFile(file + ".z.plane");
        // One byte per pixel: 7 x 5 = 35.
        EXPECT_EQ(plane.size(), 35u) << c.kind;
        EXPECT_EQ(plane, vex::test::ReadFile(file + ".alpha")) << c.kind;
    }
}

TEST_F(ImageTest, ProgressiveFilesAreStoredBaseline)
{
    if (!vex::test::HaveTool("cjpeg", "-version") || !vex::test::HaveTool("djpeg", "-version"))
        GTEST_SKIP() << "cjpeg/djpeg (libjpeg-turbo-progs) not installed";
    if (!vex::test::HaveTool("convert", "-version")) GTEST_SKIP() << "ImageMagick convert not installed";
    vex::test::ScratchDir dir;
    const std::string ppm = dir.file("in.ppm"), prog = dir.file("prog.jpg");
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "37x21", "plasma:fractal", "-seed", "3", ppm}));
    ASSERT_TRUE(vex::test::RunTool({"cjpeg", "-progressive", "-quality", "85", "-outfile", prog, ppm}));
    // 0xC2 is the progressive start-of-frame marker, so this confirms that cjpeg really made a
    // progressive file before it is loaded.
    ASSERT_TRUE(Has(JpegMarkers(vex::test::ReadFile(prog)), 0xC2));
    kroImage image;
    ASSERT_TRUE(image.ReadImageData(prog));
    EXPECT_EQ(image.m_gimgType, gimageJPEG);
    EXPECT_EQ(image.m_sourceType, gimageJPEG);
    EXPECT_EQ(image.m_width, 37);
    EXPECT_EQ(image.m_height, 21);
    // The stored copy carries the baseline start-of-frame 0xC0 instead of 0xC2.
    const std::vector<int> markers = JpegMarkers(image.m_imageData);
    EXPECT_FALSE(Has(markers, 0xC2));
    EXPECT_TRUE(Has(markers, 0xC0));
    const std::string stored = dir.file("stored.jpg");
    ASSERT_TRUE(WriteFileAtomic(stored, image.m_imageData.data(), image.m_imageData.size()));
    // djpeg decodes the original and the stored file to identical PPM output, so the baseline
    // conversion keeps every decoded pixel.
    ASSERT_TRUE(vex::test::RunTool({"djpeg", "-ppm", prog}, dir.file("a.ppm")));
    ASSERT_TRUE(vex::test::RunTool({"djpeg", "-ppm", stored}, dir.file("b.ppm")));
    const Bytes a = vex::test::ReadFile(dir.file("a.ppm"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, vex::test::ReadFile(dir.file("b.ppm")));

    // Stored JPEG bytes go to SWF as they are, unless they are to be encoded again.
    Bytes jpeg, alpha;
    ASSERT_TRUE(image.GetImageJPEGData(jpeg, alpha));
    // Without the re-encode flag, the stored bytes are handed out unchanged and a JPEG image gets
    // no alpha block.
    EXPECT_EQ(jpeg, image.m_imageData);
    EXPECT_TRUE(alpha.empty());
    // With the flag set at quality 20, the output differs from the stored bytes but keeps the 37 x
    // 21 size.
    image.m_bReencodeJPEG = true;
    image.m_jpegQuality = 20;
    ASSERT_TRUE(image.GetImageJPEGData(jpeg, alpha));
    EXPECT_NE(jpeg, image.m_imageData);
    EXPECT_TRUE(alpha.empty());
    unsigned long w = 0, h = 0;
    JPEGInfo::GetJPEGRect(jpeg.data(), jpeg.size(), &w, &h);
    EXPECT_EQ(w, 37u);
    EXPECT_EQ(h, 21u);
}

TEST_F(ImageTest, RefusedFilesLeaveNoBytes)
{
    vex::test::ScratchDir dir;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"bm", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"empty", {}},
        {"png-head", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(dir.file(c.name), c.bytes.data(), c.bytes.size()));
        kroImage image;
        // Each case starts from an image that already holds bytes and a JPEG type, so a refused
        // read must clear both rather than leave the old data.
        image.SetRawData({1, 2, 3}, gimageJPEG);
        EXPECT_FALSE(image.ReadImageData(dir.file(c.name))) << c.name;
        EXPECT_TRUE(image.m_imageData.empty()) << c.name;
        EXPECT_EQ(image.m_gimgType, gimageNone) << c.name;
    }
    kroImage image;
    // A missing file is refused too, and an image that never loaded anything has no raster.
    EXPECT_FALSE(image.ReadImageData(dir.file("missing")));
    EXPECT_FALSE(image.GetBitmap32(false));
}

TEST_F(ImageTest, RastersCopiesAndExchanges)
{
    unsigned char rgba[8] = {10, 20, 30, 255, 40, 50, 60, 0};
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    // Two RGBA pixels, the second fully transparent, packed as a 2 x 1 PNG.
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&png, &pngSize, rgba, 8, 2, 1));
    kroImage image;
    image.SetRawData(Bytes(png, png + pngSize), gimagePNG);
    delete[] png;
    kroBitmap32* raster = image.GetBitmap32(false);
    ASSERT_TRUE(raster);
    // Decimal 10, 20, 30 with alpha 255 become 0xFF0A141E. The transparent pixel keeps its colour
    // 40, 50, 60 under alpha 0, so colours are not premultiplied.
    EXPECT_EQ(raster->Pixels()[0], 0xFF0A141Eu);
    EXPECT_EQ(raster->Pixels()[1], 0x0028323Cu);
    EXPECT_EQ(image.GetBitmap32(false), raster);  // cached

    // Opaque pixels give an alpha plane of 255s.
    Bytes jpeg, alpha;
    unsigned char opaque[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&png, &pngSize, opaque, 8, 2, 1));
    kroImage other;
    other.SetRawData(Bytes(png, png + pngSize), gimagePNG);
    delete[] png;
    ASSERT_TRUE(other.GetImageJPEGData(jpeg, alpha));
    Bytes plane(2);
    uLongf n = 2;
    // The alpha block inflates to exactly two bytes, one per pixel.
    ASSERT_EQ(uncompress(plane.data(), &n, alpha.data(), alpha.size()), Z_OK);
    EXPECT_EQ(plane, (Bytes{255, 255}));

    const Bytes mine = image.m_imageData, theirs = other.m_imageData;
    // The other image builds its raster before the exchange. Afterwards each image returns pixels
    // of the data it now holds, not the raster it had before.
    other.GetBitmap32(false);
    image.ExchangeRawData(other);
    EXPECT_EQ(image.m_imageData, theirs);
    EXPECT_EQ(other.m_imageData, mine);
    EXPECT_EQ(image.GetBitmap32(false)->Pixels()[1], 0xFF040506u);
    EXPECT_EQ(other.GetBitmap32(false)->Pixels()[0], 0xFF0A141Eu);

    // Copy with a null source returns -1. The clone's data equals the source's but lives in its
    // own buffer.
    EXPECT_EQ(image.Copy(nullptr), -1);
    std::unique_ptr<kroObj> clone(image.Clone());
    auto& copy = static_cast<kroImage&>(*clone);
    ASSERT_EQ(copy.m_imageData, image.m_imageData);
    EXPECT_NE(copy.m_imageData.data(), image.m_imageData.data());

    // A BMP file image decodes through the device-independent decoder.
    const Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                       24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9, 0};
    kroImage b;
    b.SetRawData(bmp, gimageBMP);
    // Given through SetRawData, a BMP keeps its BMP type, unlike a BMP file loaded by
    // ReadImageData.
    ASSERT_EQ(b.m_gimgType, gimageBMP);
    ASSERT_TRUE(b.GetBitmap32(false));
    EXPECT_EQ(b.GetBitmap32(false)->Pixels()[0], 0xFF090807u);
}

}  // namespace

namespace {

// The object base record of an older document, tag code 0.
void WriteOldBase(oBinStream& s, kroDocVersion v)
{
    // Writes the fields of a default kroObj in the order the older base layout expects: an empty
    // block, then five zero 16-bit fields before an empty string. The link URL string exists in
    // any version past 1.0, and the link class only when major is at least 2 and minor is above 0.
    // So 1.0 gets neither, 1.61 gets the URL and 2.02 gets both.
    const kroObj o;
    s << o.m_id;
    s.WriteBlockData(nullptr, 0);
    s << o.m_name;
    o.m_matrix.WriteToBinStream(s);
    o.m_cxform.WriteToBinStream(s);
    o.m_bounds.WriteToBinStream(s);
    s << o.m_linkType;
    s << uint16_t(0) << uint16_t(0) << uint16_t(0) << uint16_t(0) << uint16_t(0) << std::string();
    if (v.major >= 2 || v.minor > 0) s << std::string();    // link URL
    if (v.major >= 2 && v.minor > 0) s << std::string();    // link class
}

// The old data block: image bytes, size, 256 colours, a dropped block, alpha.
void WriteOldBlock(oBinStream& s, const Bytes& image, const Bytes& alpha)
{
    // The parts must appear in this order for the older reader. The colours are all default
    // kroColor values, and the dropped block is written empty.
    s.WriteBlockData(image.data(), image.size());
    s << uint16_t(5) << uint16_t(6);
    for (int i = 0; i < 256; ++i) kroColor().WriteToBinStream(s);
    s.WriteBlockData(nullptr, 0);
    s.WriteBlockData(alpha.data(), alpha.size());
}

TEST_F(ImageTest, OlderStreamLayoutsConvertTheirData)
{
    // A 1 x 1 24-bit BMP file image.
    const Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                       24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9, 0};
    // A 16 x 16 ARGB buffer of all 255 bytes, encoded at quality 90, gives the JPEG for the two
    // JPEG cases.
    Bytes argb(16 * 16 * 4, 255);
    Bytes jpeg;
    ASSERT_TRUE(kroBitmap::BMP2JPEG(32, 16, 16, argb.data(), argb.size(), nullptr, 90, jpeg));
    // The alpha plane holds 256 bytes of 128, one per pixel of the 16 x 16 JPEG. It is compressed
    // at level 1 and trimmed to its compressed size.
    Bytes plane(256, 128);
    uLongf n = compressBound(plane.size());
    Bytes alpha(n);
    ASSERT_EQ(compress2(alpha.data(), &n, plane.data(), plane.size(), 1), Z_OK);
    alpha.resize(n);
    struct Case {
        kroDocVersion version;
        GImageType stored;
        Bytes image, alpha;
        GImageType type;
        uint16_t width;
        GImageType source;
    } cases[] = {
        {kroDocVer_1_0, gimageBMP, bmp, {}, gimagePNG, 1, gimageBMP},       // BMP becomes PNG
        {kroDocVer_1_61, gimageJPEG, jpeg, alpha, gimagePNG, 5, gimageJPEG}, // JPEG + alpha becomes PNG
        {kroDocVer_2_02, gimageJPEG, jpeg, {}, gimageJPEG, 5, gimagePNG},    // kept; source type read
    };
    for (const Case& c : cases) {
        oBinStream s;
        WriteOldBase(s, c.version);
        s << static_cast<uint32_t>(c.stored);
        WriteOldBlock(s, c.image, c.alpha);
        // Versions past 1.0 add a byte and a 32-bit value after the block. Major version 2 also
        // adds the name, the source type, a flag and a byte.
        if (c.version.major > 1 || c.version.minor > 0) s << uint8_t(24) << uint32_t(0);
        if (c.version.major >= 2) s << std::string("old") << static_cast<uint32_t>(gimagePNG) << false << uint8_t(60);
        // The version scope makes the reader take the stream in that older layout for the rest of
        // the loop body.
        kroDocVersionScope scope(c.version);
        kroImage image;
        ASSERT_TRUE(kro_test::ReadWhole(image, s)) << int(c.version.major) << "." << int(c.version.minor);
        EXPECT_EQ(image.m_gimgType, c.type);
        EXPECT_EQ(image.m_width, c.width);
        EXPECT_EQ(image.m_sourceType, c.source);
        EXPECT_EQ(image.m_imageName, c.version.major >= 2 ? "old" : "");
        ASSERT_TRUE(image.GetBitmap32(false));
        if (!c.alpha.empty()) {
            // Where an alpha plane was stored, the converted image carries its value 128 in the
            // pixel's top byte.
            EXPECT_EQ(image.GetBitmap32(false)->Pixels()[0] >> 24, 128u);
        }
    }
}

}  // namespace
