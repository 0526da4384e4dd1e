/*
 * Turns bitmap and video data into SWF tag records. Each writer builds its tag body in a local
 * FSWFStream, then hands the finished body and its size to the output through AppendTag. Character
 * IDs come from FObjCollection::Increment when each object is built, so IDs follow construction
 * order, not write order. The JPEG2 and JPEG3/4 bodies wrap the image in fixed prefix and suffix
 * bytes, and lossless pixels are packed with zlib once in the constructor, so writing only copies
 * bytes out. DefineBits and the JPEG3/4 writer copy their input, the JPEG2 writer copies only on
 * request, and the table and video frame writers keep the pointer they were given.
 */
#include "SWFBase/SWFSDK/FDTBitmaps.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// An empty table stream before the image and one more end marker after it.
const unsigned char kJpegPrefix[] = {0xFF, 0xD8, 0xFF, 0xD9};
const unsigned char kJpegSuffix[] = {0xFF, 0xD9};

// Null or zero-size input yields an empty vector, so later WriteLargeData calls get size 0 rather
// than a size paired with a null pointer.
std::vector<uint8_t> Copy(const unsigned char* data, unsigned long size) {
    if (data == nullptr || size == 0)
        return {};
    return std::vector<uint8_t>(data, data + size);
}

// Byte-by-byte copy used only for the short fixed marker arrays above.
void WriteRaw(FSWFStream* out, const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out->WriteByte(p[i]);
}

}  // namespace

// The ID is taken at construction, so even a tag that is never written uses up an ID.
FDTDefineBits::FDTDefineBits(unsigned long size, unsigned char* data)
    : m_id(FObjCollection::Increment()), m_data(Copy(data, size)) {}

void FDTDefineBits::WriteToSWFStream(FSWFStream* out) {
    // The body is the character ID followed by the image bytes as given, with no marker wrapping;
    // in SWF such images rely on the movie's JPEGTables tag for their tables.
    FSWFStream body;
    body.WriteWord(m_id);
    body.WriteLargeData(m_data.data(), m_data.size());
    out->AppendTag(kTagDefineBits, body.Size(), &body);
}

// No character ID here: the body is only the table bytes, read from the caller's buffer at write
// time.
void FDTJPEGTables::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteLargeData(m_data, m_size);
    out->AppendTag(kTagJPEGTables, body.Size(), &body);
}

// Without copy, m_data aliases the caller's buffer; with copy it points into m_copy, so m_copy
// must not be resized after construction.
FDTDefineBitsJPEG2::FDTDefineBitsJPEG2(unsigned char* data, unsigned long size, bool copy)
    : m_id(FObjCollection::Increment()), m_size(size), m_data(data) {
    if (copy) {
        m_copy = Copy(data, size);
        m_data = m_copy.data();
    }
}

void FDTDefineBitsJPEG2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    // Layout is ID, prefix, image, suffix: a 500-byte image gives a body of 2 + 4 + 500 + 2 = 508
    // bytes.
    WriteRaw(&body, kJpegPrefix, sizeof kJpegPrefix);
    body.WriteLargeData(m_data, m_size);
    WriteRaw(&body, kJpegSuffix, sizeof kJpegSuffix);
    out->AppendTag(kTagDefineBitsJPEG2, body.Size(), &body);
}

// This public form fixes withDeblock to false, so it always produces a JPEG3 tag.
FDTDefineBitsJPEG3::FDTDefineBitsJPEG3(unsigned char* jpeg, unsigned long jpegSize, unsigned char* alpha,
                                       unsigned long alphaSize)
    : FDTDefineBitsJPEG3(jpeg, jpegSize, alpha, alphaSize, false, 0) {}

FDTDefineBitsJPEG3::FDTDefineBitsJPEG3(unsigned char* jpeg, unsigned long jpegSize, unsigned char* alpha,
                                       unsigned long alphaSize, bool withDeblock, unsigned short deblock)
    : m_id(FObjCollection::Increment()), m_withDeblock(withDeblock), m_deblock(deblock),
      m_jpeg(Copy(jpeg, jpegSize)), m_alpha(Copy(alpha, alphaSize)) {}

void FDTDefineBitsJPEG3::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    // AlphaDataOffset counts the wrapped JPEG, prefix and suffix included, because the alpha bytes
    // follow the suffix: a 1000-byte JPEG gives 1006.
    body.WriteDWord(m_jpeg.size() + sizeof kJpegPrefix + sizeof kJpegSuffix);
    // The deblocking word sits between the offset and the image, and its presence is also what
    // selects the JPEG4 tag code below.
    if (m_withDeblock)
        body.WriteWord(m_deblock);
    WriteRaw(&body, kJpegPrefix, sizeof kJpegPrefix);
    body.WriteLargeData(m_jpeg.data(), m_jpeg.size());
    WriteRaw(&body, kJpegSuffix, sizeof kJpegSuffix);
    body.WriteLargeData(m_alpha.data(), m_alpha.size());
    out->AppendTag(m_withDeblock ? kTagDefineBitsJPEG4 : kTagDefineBitsJPEG3, body.Size(), &body);
}

FDTDefineBitsLosslessBase::FDTDefineBitsLosslessBase(unsigned char format, unsigned short width,
                                                     unsigned short height, int colorCount, const void* colorTable,
                                                     const void* pixels, bool alpha)
    : m_id(FObjCollection::Increment()), m_format(format), m_width(width), m_height(height),
      m_colorCount(static_cast<uint32_t>(std::clamp(colorCount, 0, 256))), m_alpha(alpha) {
    // Only formats 3, 4 and 5 are packed; any other format or null pixels leave m_compressed empty
    // and m_valid false, though the ID is still consumed.
    if (format < 3 || format > 5 || pixels == nullptr)
        return;
    // Bits per pixel is 2^format, so 8, 16 or 32. Rows are padded to a multiple of 4 bytes: width
    // 10 in format 3 gives 10 bytes, rounded up to 12; width 3 in format 5 gives 12, already
    // aligned.
    const size_t bitsPerPixel = size_t{1} << format;
    size_t rowBytes = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
    rowBytes = (rowBytes + 3) & ~size_t{3};
    // Only the palette format carries a colour table: colorCount entries, already clamped to
    // 0..256, of 3 bytes, or 4 with alpha, so 256 RGBA colours take 1024 bytes.
    const size_t tableBytes = format == 3 ? m_colorCount * (alpha ? 4u : 3u) : 0;
    if (tableBytes != 0 && colorTable == nullptr)
        return;

    // Sizes come from movies being rebuilt: refuse what no SWF bitmap can hold.
    constexpr size_t kMaxPlainBytes = size_t{256} << 20;
    // The cap is checked on the pixel bytes before anything is allocated.
    if (rowBytes * height > kMaxPlainBytes)
        return;
    // The zlib input is the table followed directly by the rows, compressed as one stream.
    std::vector<uint8_t> plain(tableBytes + rowBytes * height);
    if (tableBytes != 0)
        std::memcpy(plain.data(), colorTable, tableBytes);
    if (!plain.empty() && rowBytes * height != 0)
        std::memcpy(plain.data() + tableBytes, pixels, rowBytes * height);

    // The output buffer gets the larger of compressBound and size + 1% + 12; on return packedSize
    // holds the real length, used below to trim the buffer.
    uLongf packedSize = std::max<uLong>(compressBound(plain.size()), plain.size() + plain.size() / 100 + 12);
    m_compressed.resize(packedSize);
    // Level 9 is zlib's best compression. On failure the buffer is dropped, so IsValid stays false
    // and a written tag carries no pixel data.
    if (compress2(m_compressed.data(), &packedSize, plain.data(), plain.size(), 9) != Z_OK) {
        m_compressed.clear();
        return;
    }
    m_compressed.resize(packedSize);
    m_valid = true;
}

void FDTDefineBitsLosslessBase::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    body.WriteByte(m_format);
    body.WriteWord(m_width);
    body.WriteWord(m_height);
    // Only formats below 4 carry the colour-count byte, stored as count − 1 so 256 colours fit in
    // a byte; a zero count writes 0.
    if (m_format < 4)
        body.WriteByte(m_colorCount > 0 ? m_colorCount - 1 : 0);
    body.WriteLargeData(m_compressed.data(), m_compressed.size());
    // The alpha flag fixed by the subclass picks Lossless2 over Lossless; the body layout is the
    // same for both.
    out->AppendTag(m_alpha ? kTagDefineBitsLossless2 : kTagDefineBitsLossless, body.Size(), &body);
}

FDTDefineBitsLossless::FDTDefineBitsLossless(unsigned char format, unsigned short width, unsigned short height,
                                             int colorCount, const FRGB* colorTable, const void* pixels)
    : FDTDefineBitsLosslessBase(format, width, height, colorCount, colorTable, pixels, false) {}

FDTDefineBitsLossless2::FDTDefineBitsLossless2(unsigned char format, unsigned short width, unsigned short height,
                                               int colorCount, const FRGBA* colorTable, const void* pixels)
    : FDTDefineBitsLosslessBase(format, width, height, colorCount, colorTable, pixels, true) {}

FDTVideoStreamHead::FDTVideoStreamHead(unsigned short frameCount, unsigned short width, unsigned short height,
                                       unsigned char flags, unsigned char codec)
    : m_id(FObjCollection::Increment()), m_frameCount(frameCount), m_width(width), m_height(height),
      m_flags(flags), m_codec(codec) {}

void FDTVideoStreamHead::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    body.WriteWord(m_frameCount);
    body.WriteWord(m_width);
    body.WriteWord(m_height);
    body.WriteByte(m_flags);
    body.WriteByte(m_codec);
    out->AppendTag(kTagDefineVideoStream, body.Size(), &body);
}

// The stream ID ties this frame to a video character defined elsewhere; this tag defines no
// character itself.
void FDTVideoStreamBlock::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_streamId);
    body.WriteWord(m_frame);
    body.WriteLargeData(m_data, m_size);
    out->AppendTag(kTagVideoFrame, body.Size(), &body);
}
