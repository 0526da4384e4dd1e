/*
 * Builds the byte bodies of image and video media with oFLABinStream. JPEG images keep their
 * stored bytes followed by a twip rectangle. PNG and BMP images are decoded to pixels and written
 * as a lossless header, an optional palette, premultiplied pixels deflated by zlib and split into
 * length-prefixed chunks, then sixteen zero bytes. Video bodies write a lead byte, the codec,
 * fixed settings, a frame table with running sums, an optional size byte and the frame bytes, and
 * FLAVideoMedia adds a tail that depends on the version. Each function returns a fresh vector and
 * keeps no state.
 */
#include "FLAConvert/FlaLib/FLAMediaPayload.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Largest chunk of the zlib stream after its two header bytes; each chunk length goes out as a
// u16.
constexpr size_t kChunk = 2048;
constexpr uint32_t kTwips = 20;

// Four u32s: 0, width in twips, 0, height in twips; a 3x5 image gives 0, 60, 0, 100. The product
// cannot overflow, since 65535 * 20 fits in a u32.
void WriteTwipRect(oFLABinStream& os, uint16_t width, uint16_t height)
{
    os.U32(0);
    os.U32(uint32_t(width) * kTwips);
    os.U32(0);
    os.U32(uint32_t(height) * kTwips);
}

}  // namespace

std::vector<uint8_t> FLAZlibChunks(const std::vector<uint8_t>& z)
{
    // The two zlib header bytes form their own chunk, so a shorter stream has nothing to chunk.
    if (z.size() < 2)
        return {};
    oFLABinStream os;
    os.U8(1);
    os.U16(2);
    os.U8(z[0]);
    os.U8(z[1]);
    // A 5000-byte stream gives chunks of 2, 2048, 2048 and 902 bytes.
    for (size_t at = 2; at < z.size(); at += kChunk) {
        const size_t n = std::min(kChunk, z.size() - at);
        os.U16(static_cast<uint16_t>(n));
        os.WriteArrayData(z.data() + at, n);
    }
    // The zero length ends the chunk list.
    os.U16(0);
    return os.ToBytes();
}

namespace {

// Compresses at level 1 into a buffer sized by compressBound, then shrinks it to the real size. An
// empty input still yields a valid stream, which the format None body relies on. An output shorter
// than the two header bytes counts as a failure.
bool Deflate(const std::vector<uint8_t>& raw, std::vector<uint8_t>& z)
{
    uLongf size = compressBound(raw.size());
    z.resize(size);
    if (compress2(z.data(), &size, raw.data(), raw.size(), 1) != Z_OK || size < 2)
        return false;
    z.resize(size);
    return true;
}

}  // namespace

std::vector<uint8_t> FLALosslessImageBody(uint8_t depth, const uint8_t* palette, const uint8_t* pixels,
                                          size_t count, uint16_t width, uint16_t height)
{
    // Only depths 8 and 32 carry pixels. Format None still writes the header, an empty zlib stream
    // and the tail.
    uint8_t format = depth == 8 ? kFLAPixelIndexed : depth == 32 ? kFLAPixelARGB : kFLAPixelNone;
    // Indexed rows are rounded up to a multiple of 4 bytes, so width 10 gives 12. Every other
    // depth takes 4 bytes per pixel, so width 2 gives 8.
    const uint32_t stride = format == kFLAPixelIndexed ? (uint32_t(width) + 3) & ~3u : uint32_t(width) * 4;
    // Computed in 64 bits, so stride times height cannot wrap before the count check.
    const uint64_t need = uint64_t(stride) * height;
    // A stride the header cannot hold, or fewer pixels than the size needs,
    // leaves the image without pixels.
    if (stride > 0xFFFF || !pixels || count < need || (format == kFLAPixelIndexed && !palette))
        format = kFLAPixelNone;

    oFLABinStream os;
    // Header: byte 3, format, u16 stride, u16 width, u16 height, the twip rectangle and the byte
    // 1, 25 bytes before any palette.
    os.U8(3);
    os.U8(format);
    os.U16(static_cast<uint16_t>(stride));
    os.U16(width);
    os.U16(height);
    WriteTwipRect(os, width, height);
    os.U8(1);
    if (format == kFLAPixelIndexed) {
        // The palette always has 256 entries, so the caller's buffer must hold 1024 bytes. Each
        // entry goes out with its fourth byte first.
        os.U16(256);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = palette + 4 * i;
            os.U8(e[3]);
            os.U8(e[0]);
            os.U8(e[1]);
            os.U8(e[2]);
        }
    }

    std::vector<uint8_t> raw;
    // Exactly need bytes are copied; any extra bytes in the caller's buffer are dropped.
    if (format != kFLAPixelNone)
        raw.assign(pixels, pixels + need);
    // Premultiplies each colour as colour * alpha / 255, rounded down. With alpha 128, colour 255
    // becomes 128 and colour 128 becomes 64; alpha 0 clears the colours.
    if (format == kFLAPixelARGB) {
        for (size_t p = 0; p + 4 <= raw.size(); p += 4) {
            const unsigned a = raw[p];
            for (size_t c = 1; c < 4; ++c)
                raw[p + c] = static_cast<uint8_t>(raw[p + c] * a / 255);
        }
    }
    std::vector<uint8_t> z;
    // A deflate failure discards the whole body.
    if (!Deflate(raw, z))
        return {};
    os.WriteVectorData(FLAZlibChunks(z));
    // Sixteen zero bytes end the body.
    for (int i = 0; i < 4; ++i)
        os.U32(0);
    return os.ToBytes();
}

std::vector<uint8_t> FLAImageMediaBody(const kroImage& image)
{
    // Any type other than JPEG, PNG or BMP gives an empty body.
    switch (image.m_gimgType) {
    case gimageJPEG: {
        oFLABinStream os;
        // JPEG bytes are copied as stored, not decoded. The rectangle follows them, with no
        // header.
        os.WriteVectorData(image.m_imageData);
        WriteTwipRect(os, image.m_width, image.m_height);
        return os.ToBytes();
    }
    case gimagePNG:
    case gimageBMP: {
        unsigned char palette[1024] = {};
        unsigned char* pixels = nullptr;
        unsigned long count = 0;
        // The returned depth picks the format. The pixel buffer that is set is taken by owned and
        // freed with delete[] when this case returns.
        const uint8_t depth = image.GetImagePixelData(palette, &pixels, &count);
        std::unique_ptr<unsigned char[]> owned(pixels);
        // A null buffer passes count 0, which forces format None. Width and height come from the
        // image fields, so a claimed size larger than the decoded data also gives format None.
        return FLALosslessImageBody(depth, palette, owned.get(), owned ? count : 0, image.m_width, image.m_height);
    }
    default:
        return {};
    }
}

// Only a PNG whose source type was JPEG gets 2. A BMP gets 1 whatever its source type.
uint8_t FLABitsFormat(const kroImage& image)
{
    if (image.m_gimgType == gimageJPEG)
        return 0;
    if (image.m_gimgType == gimagePNG && image.m_sourceType == gimageJPEG)
        return 2;
    return 1;
}

std::vector<uint8_t> FLAVideoBody(const kroVideo& video, uint8_t lead)
{
    static const uint8_t kSettings[27] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0};
    static const uint8_t kPlayback[38] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0x4B,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x18, 0, 0, 0, 0, 0, 0, 0};
    oFLABinStream os;
    os.U8(lead);
    os.U8(static_cast<uint8_t>(video.m_codec));
    os.WriteArrayData(kSettings, sizeof kSettings);
    os.U32(video.m_width);
    os.U32(video.m_height);
    os.WriteArrayData(kPlayback, sizeof kPlayback);
    // 1 for a non-zero codec, 0 for codec 0.
    os.U8(video.m_codec != 0 ? 1 : 0);
    os.U32(0);
    // Each 17-byte row holds the frame length, 1, 5 for the first frame and 4 for the rest, a byte
    // 1 while more frames follow, and the running total. Lengths 100, 50 and 70 give totals 100,
    // 150 and 220.
    uint32_t sum = 0;
    const size_t n = video.m_frames.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t len = video.m_frames[i].Size();
        sum += len;
        os.U32(len);
        os.U32(1);
        os.U32(i == 0 ? 5 : 4);
        os.U8(i + 1 < n ? 1 : 0);
        os.U32(sum);
    }
    // Codecs 4 and 5 get one extra byte: the low four bits of the width in the high nibble and of
    // the height in the low nibble, so 321x242 gives 0x12.
    if (video.m_codec == 4 || video.m_codec == 5)
        os.U8(static_cast<uint8_t>(((video.m_width & 15) << 4) | (video.m_height & 15)));
    for (const VideoDataBlock& f : video.m_frames)
        os.WriteVectorData(f.data);
    return os.ToBytes();
}

std::vector<uint8_t> FLAVideoMedia(const kroVideo& video, int version)
{
    oFLABinStream os;
    // Versions up to 7 use lead byte 2, later ones 3.
    os.WriteVectorData(FLAVideoBody(video, version <= 7 ? 2 : 3));
    os.U8(1);
    os.U32(0);
    os.U32(0);
    // Only version 8 adds twelve more bytes: a zero u32, the empty text and another zero u32.
    if (version == 8) {
        // An empty text in the version's wide form: marker, no units.
        static const uint8_t kEmptyText[4] = {0xFF, 0xFE, 0xFF, 0x00};
        os.U32(0);
        os.WriteArrayData(kEmptyText, sizeof kEmptyText);
        os.U32(0);
    }
    return os.ToBytes();
}
