// Image and video media bodies: header fields, the palette, premultiplied
// pixels, the chunked zlib stream (inflated back with zlib), the frame table.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>

#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroVideo.h"

using namespace fla_test;

namespace {

// Little-endian u16. at() throws std::out_of_range for a read past the end.
uint32_t U16At(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
// Little-endian u32 built from two u16 halves.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) { return U16At(b, at) | U16At(b, at + 2) << 16; }

// A lossless body taken apart: header fields, palette, chunk lengths and the
// inflated pixels.
struct Lossless {
    // Format 3 is indexed, 5 ARGB and 0 none.
    uint32_t format = 0, stride = 0, width = 0, height = 0;
    // The four u32s of the twip rectangle.
    std::vector<uint32_t> rect;
    std::vector<uint8_t> palette;
    // Lengths of the zlib chunks in order, including the 2-byte header chunk.
    std::vector<size_t> chunks;
    std::vector<uint8_t> pixels;
    // True only when every check in Parse passed and the stream inflated.
    bool ok = false;
};

// Reads the body in the order FLALosslessImageBody writes it and leaves ok false at the first
// mismatch. A mismatch is a short header, a first byte other than 3, a byte other than 1 at offset
// 24, a palette count other than 256, a missing 1 before the chunks, a tail other than sixteen
// zero bytes, or a stream that fails to inflate.
Lossless Parse(const std::vector<uint8_t>& b)
{
    Lossless l;
    if (b.size() < 25 || b[0] != 3 || b[24] != 1) return l;
    l.format = b[1];
    l.stride = U16At(b, 2);
    l.width = U16At(b, 4);
    l.height = U16At(b, 6);
    for (size_t i = 8; i < 24; i += 4) l.rect.push_back(U32At(b, i));
    size_t at = 25;
    if (l.format == 3) {
        if (U16At(b, at) != 256) return l;
        l.palette.assign(b.begin() + at + 2, b.begin() + at + 2 + 1024);
        at += 2 + 1024;
    }
    // After the optional palette comes the byte 1 that FLAZlibChunks writes first.
    if (b.at(at++) != 1) return l;
    std::vector<uint8_t> z;
    // Joins the chunks back into one zlib stream, up to the zero length.
    for (;;) {
        const size_t n = U16At(b, at);
        at += 2;
        if (n == 0) break;
        l.chunks.push_back(n);
        z.insert(z.end(), b.begin() + at, b.begin() + at + n);
        at += n;
    }
    if (at + 16 != b.size()) return l;
    for (size_t i = at; i < b.size(); ++i)
        if (b[i] != 0) return l;
    // The 64 spare bytes let an output larger than stride * height inflate fully, so extra pixels
    // fail the equality checks rather than the inflate. An empty stream inflates to no pixels.
    std::vector<uint8_t> out(l.stride * l.height + 64);
    uLongf size = out.size();
    if (uncompress(out.data(), &size, z.data(), z.size()) != Z_OK) return l;
    out.resize(size);
    l.pixels = out;
    l.ok = true;
    return l;
}

// The 10x10 image gets a stride of 12 and a rectangle of 10 * 20 = 200 twips each way. The 120
// bytes must come back unchanged.
TEST(FLAMediaPayload, IndexedImageHasPaddedRowsAndAFullPalette)
{
    uint8_t palette[1024];
    // The four bytes of each entry differ (steps of 7), so a wrong channel order would show.
    for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> pixels(12 * 10);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
    const Lossless l = Parse(FLALosslessImageBody(8, palette, pixels.data(), pixels.size(), 10, 10));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.format, 3u);
    EXPECT_EQ(l.stride, 12u);
    EXPECT_EQ(l.width, 10u);
    EXPECT_EQ(l.rect, (std::vector<uint32_t>{0, 200, 0, 200}));
    ASSERT_EQ(l.palette.size(), 1024u);
    // Entries go out alpha first.
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = palette + 4 * i;
        ASSERT_EQ(Hex(l.palette, 4 * i, 4), Hex({e[3], e[0], e[1], e[2]})) << i;
    }
    EXPECT_EQ(l.pixels, pixels);
}

TEST(FLAMediaPayload, ColoursArePremultipliedByAlpha)
{
    // The first pixel has alpha 128, so 255 and 128 become 0x80 and 0x40. The second has alpha 0
    // and goes to zero. The last two are opaque and stay unchanged.
    const std::vector<uint8_t> pixels = {128, 255, 128, 0, 0, 200, 10, 99, 255, 1, 2, 3, 255, 255, 255, 255};
    // Depth 32 reads no palette, so null is passed.
    const Lossless l = Parse(FLALosslessImageBody(32, nullptr, pixels.data(), pixels.size(), 2, 2));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.format, 5u);
    EXPECT_EQ(l.stride, 8u);
    EXPECT_TRUE(l.palette.empty());
    EXPECT_EQ(Hex(l.pixels), "80 80 40 00 00 00 00 00 FF 01 02 03 FF FF FF FF");
}

// What cannot be stored as pixels gives format 0 with an empty zlib stream.
TEST(FLAMediaPayload, UnusablePixelsGiveFormatZero)
{
    // 16384 pixels of 4 bytes make a stride of 65536, one more than the u16 field holds.
    std::vector<uint8_t> wide(16384 * 4, 0xFF);
    // 12 bytes, while a 2x2 ARGB image needs 16. A 4x3 indexed image needs exactly 12, so its case
    // fails only on the null palette.
    std::vector<uint8_t> few(4 * 3, 0xFF);
    const struct {
        const char* what;
        uint8_t depth;
        const uint8_t* pixels;
        size_t count;
        uint16_t width, height;
        // The stride field is written even for format None: 65536 truncated to 16 bits is 0, and
        // depth 0 counts 4 bytes per pixel, so width 7 gives 28.
        uint32_t stride;
    } cases[] = {
        {"stride of 65536 bytes", 32, wide.data(), wide.size(), 16384, 1, 0},
        {"fewer bytes than the rows need", 32, few.data(), few.size(), 2, 2, 8},
        {"no pixels", 32, nullptr, 0, 2, 2, 8},
        {"undecodable depth", 0, nullptr, 0, 7, 3, 28},
        {"indexed without a palette", 8, few.data(), few.size(), 4, 3, 4},
    };
    for (const auto& c : cases) {
        // A null palette is passed in every case; only the indexed case depends on it.
        const Lossless l = Parse(FLALosslessImageBody(c.depth, nullptr, c.pixels, c.count, c.width, c.height));
        ASSERT_TRUE(l.ok) << c.what;
        EXPECT_EQ(l.format, 0u) << c.what;
        EXPECT_EQ(l.stride, c.stride) << c.what;
        EXPECT_TRUE(l.pixels.empty()) << c.what;
    }
}

TEST(FLAMediaPayload, ZlibStreamIsChunkedBy2048)
{
    const struct {
        size_t size;
        std::vector<size_t> chunks;
    } cases[] = {
        {5000, {2, 2048, 2048, 902}},
        {2050, {2, 2048}},
        {2051, {2, 2048, 1}},
        {3, {2, 1}},
        {2, {2}},
    };
    // Each size gives a 2-byte header chunk, then full 2048-byte chunks and a shorter rest. 5000
    // is 2 + 2048 + 2048 + 902, and 2050 ends exactly on a chunk.
    for (const auto& c : cases) {
        std::vector<uint8_t> z(c.size);
        // Bytes run from 1 to 251 and are never 0, so lost or shifted bytes change the joined
        // stream.
        for (size_t i = 0; i < z.size(); ++i) z[i] = static_cast<uint8_t>(i % 251 + 1);
        const auto b = FLAZlibChunks(z);
        std::vector<size_t> chunks;
        std::vector<uint8_t> joined;
        ASSERT_EQ(b.at(0), 1);
        size_t at = 1;
        // Reads chunk lengths until the zero length, joining each chunk's bytes.
        for (size_t n; (n = U16At(b, at)) != 0; at += 2 + n) {
            chunks.push_back(n);
            joined.insert(joined.end(), b.begin() + at + 2, b.begin() + at + 2 + n);
        }
        // The zero terminator must be the last two bytes.
        EXPECT_EQ(at + 2, b.size()) << c.size;
        EXPECT_EQ(chunks, c.chunks) << c.size;
        EXPECT_EQ(joined, z) << c.size;
    }
    // One byte is less than the zlib header, so the result is empty.
    EXPECT_TRUE(FLAZlibChunks({0x78}).empty());
}

TEST(FLAMediaPayload, LargeImageInflatesToItsPixels)
{
    // The fixed seed gives the same pixels on every run.
    std::mt19937 rng(7);
    std::vector<uint8_t> pixels(60 * 40 * 4);
    // Alpha is 255 on every pixel, so premultiplying leaves the colours as they are and the
    // inflated bytes can be compared with the input.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 0 ? 255 : static_cast<uint8_t>(rng());
    const Lossless l = Parse(FLALosslessImageBody(32, nullptr, pixels.data(), pixels.size(), 60, 40));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pixels, pixels);
    // 9600 bytes that are mostly random deflate to well over 2048 bytes. That gives at least the
    // header chunk, one full chunk and a rest.
    ASSERT_GE(l.chunks.size(), 3u);
    EXPECT_EQ(l.chunks[0], 2u);
    // Every chunk between the header and the last one is full size.
    for (size_t i = 1; i + 1 < l.chunks.size(); ++i) EXPECT_EQ(l.chunks[i], 2048u);
}

TEST(FLAMediaPayload, JpegIsItsBytesAndTheRectangle)
{
    kroImage image;
    image.m_gimgType = gimageJPEG;
    image.m_imageData = {0xFF, 0xD8, 0x01, 0xFF, 0xD9};
    image.m_width = 3;
    image.m_height = 5;
    // The five JPEG bytes, then the little-endian u32s 0, 60 (3 * 20 = 0x3C), 0 and 100 (5 * 20 =
    // 0x64).
    EXPECT_EQ(Hex(FLAImageMediaBody(image)),
              "FF D8 01 FF D9 00 00 00 00 3C 00 00 00 00 00 00 00 64 00 00 00");
    // A type of no known kind gives an empty body.
    image.m_gimgType = gimageNone;
    EXPECT_TRUE(FLAImageMediaBody(image).empty());
}

// PNG data decoded through the model: the size the image claims decides
// what is read, never more than the decoder gave.
TEST(FLAMediaPayload, PngImageBySizeClaimed)
{
    // Decoded pixels come out alpha first and premultiplied. So (200, 100, 50, 128) becomes 80 64
    // 32 19, and the alpha 0 pixel becomes zeros.
    unsigned char rgba[16] = {10, 20, 30, 255, 40, 50, 60, 0, 200, 100, 50, 128, 1, 2, 3, 255};
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&png, &pngSize, rgba, 16, 2, 2));
    kroImage image;
    image.SetRawData(std::vector<uint8_t>(png, png + pngSize), gimagePNG);
    // The vector above holds its own copy, so the buffer can be freed with delete[].
    delete[] png;
    ASSERT_EQ(image.m_width, 2);
    const struct {
        uint16_t width, height;
        uint32_t format;
        const char* pixels;
    } cases[] = {
        {2, 2, 5, "FF 0A 14 1E 00 00 00 00 80 64 32 19 FF 01 02 03"},
        {2, 1, 5, "FF 0A 14 1E 00 00 00 00"},
        {1000, 1000, 0, ""},
        {2, 3, 0, ""},
    };
    // The claimed size is set before each call. 2x1 reads only the first row, while 1000x1000 and
    // 2x3 need more bytes than the decoder gave and drop to format 0.
    for (const auto& c : cases) {
        image.m_width = c.width;
        image.m_height = c.height;
        const Lossless l = Parse(FLAImageMediaBody(image));
        ASSERT_TRUE(l.ok) << c.width << "x" << c.height;
        EXPECT_EQ(l.format, c.format) << c.width << "x" << c.height;
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(Hex(l.pixels), c.pixels) << c.width << "x" << c.height;
    }
}

TEST(FLAMediaPayload, BitsFormatByKindAndFirstKind)
{
    const struct {
        GImageType kind, first;
        uint8_t format;
    } cases[] = {
        {gimageJPEG, gimageJPEG, 0}, {gimagePNG, gimageJPEG, 2}, {gimagePNG, gimagePNG, 1},
        {gimageBMP, gimageJPEG, 1},  {gimageBMP, gimageBMP, 1},
    };
    // Only PNG first read as JPEG gives 2. BMP stays 1 even with a JPEG first kind.
    for (const auto& c : cases) {
        kroImage image;
        image.m_gimgType = c.kind;
        image.m_sourceType = c.first;
        EXPECT_EQ(FLABitsFormat(image), c.format) << c.kind << "/" << c.first;
    }
}

// Frame i is filled with 0xA0 + i, so a frame's bytes show where it starts in the output.
std::unique_ptr<kroVideo> MakeVideo(uint32_t codec, uint16_t w, uint16_t h, std::vector<size_t> lengths)
{
    auto owned = std::make_unique<kroVideo>();
    kroVideo& v = *owned;
    v.m_codec = codec;
    v.m_width = w;
    v.m_height = h;
    uint8_t fill = 0xA0;
    for (size_t n : lengths) v.m_frames.push_back(VideoDataBlock{std::vector<uint8_t>(n, fill++)});
    return owned;
}

TEST(FLAMediaPayload, VideoFrameTableAndTail)
{
    // Codec 2, 176x144, three frames, version 7, so the lead byte is 2.
    const auto v = MakeVideo(2, 176, 144, {100, 50, 70});
    const auto b = FLAVideoMedia(*v, 7);
    EXPECT_EQ(Hex(b, 0, 2), "02 02");
    EXPECT_EQ(Hex(b, 2, 27), Hex(Bytes("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                       "10 00 00 00 01 00 00 00")));
    // Width and height follow the 2 lead bytes and 27 settings bytes, at offsets 29 and 33.
    EXPECT_EQ(U32At(b, 29), 176u);
    EXPECT_EQ(U32At(b, 33), 144u);
    EXPECT_EQ(Hex(b, 37, 38), Hex(Bytes("00 00 00 00 00 00 00 00 00 00 00 00 01 01 00 00 00 00 4B 00 00 00 "
                                        "00 00 00 00 00 00 F0 3F 18 00 00 00 00 00 00 00")));
    // Offset 75 holds the non-zero-codec flag and 76 the zero u32; the frame table starts at 80.
    EXPECT_EQ(b.at(75), 1);
    EXPECT_EQ(U32At(b, 76), 0u);
    const uint32_t lengths[] = {100, 50, 70}, kinds[] = {5, 4, 4}, more[] = {1, 1, 0}, sums[] = {100, 150, 220};
    for (size_t i = 0; i < 3; ++i) {
        // 17-byte rows: length, 1, kind, more flag and running sum.
        const size_t row = 80 + 17 * i;
        EXPECT_EQ(U32At(b, row), lengths[i]);
        EXPECT_EQ(U32At(b, row + 4), 1u);
        EXPECT_EQ(U32At(b, row + 8), kinds[i]);
        EXPECT_EQ(b.at(row + 12), more[i]);
        EXPECT_EQ(U32At(b, row + 13), sums[i]);
    }
    // No size byte for this codec: the frames follow the table.
    const size_t frames = 80 + 17 * 3;
    EXPECT_EQ(b.at(frames), 0xA0);
    EXPECT_EQ(b.at(frames + 100), 0xA1);
    EXPECT_EQ(b.at(frames + 150), 0xA2);
    // After the 220 frame bytes come the byte 1 and two zero u32s; version 7 has no extra text.
    EXPECT_EQ(Hex(b, frames + 220), "01 00 00 00 00 00 00 00 00");
}

TEST(FLAMediaPayload, VideoLeadByteSizeByteAndVersionTail)
{
    const struct {
        uint32_t codec;
        uint16_t w, h;
        int version;
        const char* lead;
        const char* sizeByte;  // after the table, "" when none
        const char* tail;
    } cases[] = {
        {4, 352, 288, 6, "02 04", "00", "01 00 00 00 00 00 00 00 00"},
        {5, 321, 242, 9, "03 05", "12", "01 00 00 00 00 00 00 00 00"},
        {3, 100, 100, 10, "03 03", "", "01 00 00 00 00 00 00 00 00"},
        {0, 8, 8, 8, "03 00", "", "01 00 00 00 00 00 00 00 00 00 00 00 00 FF FE FF 00 00 00 00 00"},
    };
    // 352 & 15 and 288 & 15 are both 0, giving 00; 321 and 242 give 12. Codecs 3 and 0 write no
    // size byte, so their frames start one byte earlier.
    for (const auto& c : cases) {
        const auto v = MakeVideo(c.codec, c.w, c.h, {4});
        const auto b = FLAVideoMedia(*v, c.version);
        EXPECT_EQ(Hex(b, 0, 2), c.lead) << c.version;
        EXPECT_EQ(b.at(75), c.codec ? 1 : 0);
        // One 4-byte frame: its table row spans 80 to 97, then comes the optional size byte.
        const size_t frames = 80 + 17 + (*c.sizeByte ? 1 : 0);
        EXPECT_EQ(Hex(b, 97, frames - 97), c.sizeByte) << c.codec;
        EXPECT_EQ(Hex(b, frames, 4), Hex(std::vector<uint8_t>(4, 0xA0))) << c.codec;
        EXPECT_EQ(Hex(b, frames + 4), c.tail) << c.version;
    }
    // The body alone, with a caller's first byte.
    const auto body = FLAVideoBody(*MakeVideo(2, 1, 1, {}), 3);
    EXPECT_EQ(body.size(), 80u);
    EXPECT_EQ(body[0], 3);
}

}  // namespace
