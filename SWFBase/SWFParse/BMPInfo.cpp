/*
 * Validates and decodes BMP file images and builds new ones from SWF lossless data. ReadHeader is
 * the one bounds check. IsValidBitmap uses it alone, while GetBMPParams and GetImageDataFromBMP
 * validate, expand run-length data through RleDecoder into an uncompressed copy, re-read that
 * copy's header (its rows now checked) and, for pixels, pass it to DecodeUncompressed. RleDecoder
 * reports failure by throwing a pointer to e_out_of_bound, which ExpandIfRle turns into false.
 */
#include "SWFBase/SWFParse/BMPInfo.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// These are single shared instances thrown as pointers, so catch sites catch std::exception* and
// may compare addresses.
EOutOfBound e_out_of_bound;
EInvalidFormat e_invalid_format;

using swfbitmap::HandBack;
using swfbitmap::LE16;
using swfbitmap::LE32;
using swfbitmap::PutLE16;
using swfbitmap::PutLE32;

namespace {

constexpr uint64_t kHeaders = 54;  // file header + 40-byte information header

// The fields of a BMP header that the decoders use, sizes already checked.
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;  // negative height: rows stored top first
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint64_t colours = 0;   // entries of the colour table
    // Offset of the first stored row: just after header, table and masks, or the file's pixel
    // offset when that one fits.
    uint64_t pixelStart = 0;
    uint64_t rowBytes = 0;  // stride of the stored rows (uncompressed data)
};

// Rows are padded to whole 32-bit words: 1 bit at width 9 gives (9 + 31) / 32 * 4 = 4 bytes, and
// 24 bits at width 13 gives (312 + 31) / 32 * 4 = 40.
uint64_t StoredRowBytes(uint64_t bitCount, uint64_t width) { return (bitCount * width + 31) / 32 * 4; }

// Reads and checks the header; uncompressed rows must fit in the data.
bool ReadHeader(const uint8_t* data, uint64_t size, Header& h)
{
    // The 14-byte file header plus a 40-byte information header are required, so other header
    // sizes such as 108 are refused.
    if (!data || size < kHeaders || LE32(data + 14) != 40)
        return false;
    const int32_t w = int32_t(LE32(data + 18));
    const int32_t hh = int32_t(LE32(data + 22));
    // INT32_MIN is refused because negating it below would overflow.
    if (w < 0 || hh == INT32_MIN)
        return false;
    h.width = uint32_t(w);
    h.topDown = hh < 0;
    h.height = uint32_t(hh < 0 ? -hh : hh);
    if (!swfbitmap::SizeAllowed(h.width, h.height))
        return false;
    h.bitCount = LE16(data + 28);
    h.compression = LE32(data + 30);
    // Compression 0 is plain rows, 1 and 2 are 8- and 4-bit run-length data, and 3 is bit fields,
    // which only 16- and 32-bit pixels may use.
    if (h.compression > 3 || (h.compression == 3 && h.bitCount != 16 && h.bitCount != 32))
        return false;
    // Run-length data is stored bottom-up only.
    if (h.topDown && (h.compression == 1 || h.compression == 2))
        return false;
    const uint32_t used = LE32(data + 46);
    // A zero colours-used field means a full table for 8 bits or fewer (8 bits: 256 entries, 1024
    // bytes) and no table above 8 bits.
    h.colours = used ? used : (h.bitCount <= 8 ? uint64_t(1) << h.bitCount : 0);
    if (h.colours > 256)
        return false;
    // Table entries take 4 bytes, and bit-field images carry three 32-bit masks after the table.
    const uint64_t start = kHeaders + 4 * h.colours + (h.compression == 3 ? 12 : 0);
    if (start > size)
        return false;
    h.pixelStart = start;
    // The length of run-length data is not known here; RleDecoder checks its own reads and writes.
    if (h.compression == 1 || h.compression == 2)
        return true;
    h.rowBytes = StoredRowBytes(h.bitCount, h.width);
    // The product is 64-bit: rows of 65535 32-bit pixels are 262140 bytes, and 16385 of them
    // exceed 2^32, which a 32-bit product would wrap.
    const uint64_t pixels = h.rowBytes * h.height;
    if (pixels > size - start)
        return false;
    // Honour the pixel-offset field when it points past the tables and the rows fit there.
    const uint64_t offset = LE32(data + 10);
    // A 1x1 24-bit image of 62 bytes with offset 58 has start 54 and 4 row bytes, and 4 <= 62 -
    // 58, so its rows are read from 58.
    if (offset > start && offset <= size && pixels <= size - offset)
        h.pixelStart = offset;
    return true;
}

// Run-length expansion into a new uncompressed BMP image.
class RleDecoder {
public:
    RleDecoder(const uint8_t* data, uint64_t size, bool four) : m_data(data), m_size(size), m_four(four) {}

    // Checks its own copy of the header, since ReadHeader leaves run-length rows unchecked. It
    // then builds the output from headers, table and zeroed uncompressed rows, and decodes the
    // codes into those rows.
    std::vector<uint8_t> Run()
    {
        if (!m_data || m_size < kHeaders || LE32(m_data + 14) != 40)
            Fail();
        const int32_t w = int32_t(LE32(m_data + 18));
        const int32_t h = int32_t(LE32(m_data + 22));
        // Negative widths and top-down run-length data are malformed.
        if (w < 0 || h < 0 || !swfbitmap::SizeAllowed(uint32_t(w), uint32_t(h)))
            Fail();
        if (LE16(m_data + 28) != (m_four ? 4 : 8))
            Fail();
        m_width = uint32_t(w);
        m_height = uint32_t(h);
        const uint32_t used = LE32(m_data + 46);
        if (used > 256)
            Fail();
        // Zero colours used means the full table: 16 * 4 = 64 bytes for 4 bits, or 256 * 4 = 1024
        // for 8.
        const uint64_t table = used ? 4 * uint64_t(used) : (m_four ? 64 : 1024);
        if (kHeaders + table > m_size)
            Fail();
        // For width 3 the stride is (12 + 31) / 32 * 4 = 4 bytes at 4 bits and (3 + 3) & ~3 = 4 at
        // 8 bits.
        m_stride = m_four ? (4 * uint64_t(m_width) + 31) / 32 * 4 : (uint64_t(m_width) + 3) & ~uint64_t(3);
        m_pixels = kHeaders + table;
        // The input's header and table bytes are kept. Output rows start right after the table,
        // and size, pixel offset, compression (now 0) and image size are rewritten to match.
        m_out.assign(m_pixels + m_stride * m_height, 0);
        std::memcpy(m_out.data(), m_data, m_pixels);
        PutLE32(m_out.data() + 2, uint32_t(m_out.size()));
        PutLE32(m_out.data() + 10, uint32_t(m_pixels));
        PutLE32(m_out.data() + 30, 0);
        PutLE32(m_out.data() + 34, uint32_t(m_stride * m_height));
        m_pos = m_pixels;
        // Codes start at the input's pixel offset when it lies past the table and inside the data.
        const uint64_t offset = LE32(m_data + 10);
        if (offset > m_pos && offset < m_size)
            m_pos = offset;
        // Start of the codes, used by the 16-bit alignment step after each code.
        m_start = m_pos;
        // With zero width or height no codes are read, and the output is just headers and table.
        if (m_width >= 1 && m_height >= 1)
            DecodeCodes();
        return std::move(m_out);
    }

private:
    [[noreturn]] static void Fail() { throw &e_out_of_bound; }

    // Every code byte is bounds-checked, so codes that run out before end of bitmap throw.
    uint8_t Next()
    {
        if (m_pos >= m_size)
            Fail();
        return m_data[m_pos++];
    }

    // Writes one index into stored row y. For RLE4, even columns take the high nibble of byte x /
    // 2 and odd columns the low nibble.
    void Put(uint64_t x, uint64_t y, uint8_t v)
    {
        if (x >= m_width)
            return;  // pixels past the row's end are dropped
        if (y >= m_height)
            Fail();
        uint8_t* row = m_out.data() + m_pixels + y * m_stride;
        if (!m_four) {
            row[x] = v;
            return;
        }
        uint8_t& b = row[x / 2];
        b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
    }

    // An RLE4 run byte holds two colours used in turn, high nibble for even i, so a run of 3 of
    // 0x12 gives 1, 2, 1.
    uint8_t Pixel(uint8_t byte, uint64_t i) const
    {
        if (!m_four)
            return byte;
        return (i & 1) ? (byte & 0x0F) : (byte >> 4);
    }

    // n > 0 is a run of n pixels. 0 0 ends the line, 0 1 ends the bitmap, 0 2 dx dy moves the
    // cursor, and 0 v with v >= 3 is a literal of v pixels. y counts stored rows, bottom row
    // first, and the loop also ends when y reaches the height.
    void DecodeCodes()
    {
        // Fresh rows are zero, so every "fill with index 0" is just a move.
        uint64_t x = 0, y = 0;
        while (y < m_height) {
            const uint8_t n = Next();
            const uint8_t v = Next();
            if (n > 0) {
                for (uint64_t i = 0; i < n; ++i)
                    Put(x + i, y, Pixel(v, i));
                x += n;
            } else if (v == 0) {
                x = 0;
                ++y;
            } else if (v == 1) {
                return;
            } else if (v == 2) {
                const uint8_t dx = Next();
                const uint8_t dy = Next();
                // Moves are clamped, so a delta past the last row ends the loop.
                x = std::min<uint64_t>(m_width, x + dx);
                y = std::min<uint64_t>(m_height, y + dy);
            } else {
                // RLE4 literals pack two pixels a byte, so v = 3 needs (3 + 1) / 2 = 2 bytes.
                const uint64_t bytes = m_four ? (v + 1) / 2 : v;
                if (bytes > m_size - m_pos)
                    Fail();
                for (uint64_t i = 0; i < v; ++i)
                    Put(x + i, y, Pixel(m_data[m_pos + (m_four ? i / 2 : i)], i));
                m_pos += bytes;
                x += v;
            }
            // Literals are padded to 16 bits from the start of the codes, and every other code is
            // even in length. For example, 4 code bytes and then the literal 0 3 1 2 3 make 9
            // bytes, so one pad byte is skipped.
            if ((m_pos - m_start) & 1)
                ++m_pos;
        }
    }

    const uint8_t* m_data;
    uint64_t m_size;
    bool m_four;
    uint32_t m_width = 0, m_height = 0;
    uint64_t m_stride = 0, m_pixels = 0, m_pos = 0, m_start = 0;
    std::vector<uint8_t> m_out;
};

// Null output pointers throw like bad data.
void DecodeRle(unsigned char* data, unsigned long size, unsigned char** out, unsigned long* outSize,
               bool four)
{
    if (!out || !outSize)
        throw &e_out_of_bound;
    swfbitmap::HandBack(RleDecoder(data, size, four).Run(), out, outSize);
}

// An uncompressed copy of RLE data, or nothing when the data is not compressed.
// Answers false when the data cannot be expanded.
bool ExpandIfRle(unsigned char* data, unsigned long size, std::unique_ptr<unsigned char[]>& copy,
                 unsigned long& copySize)
{
    // Offset 30 is read without a size check, so callers validate the header first.
    const uint32_t compression = LE32(data + 30);
    if (compression != 1 && compression != 2)
        return true;
    unsigned char* raw = nullptr;
    try {
        if (compression == 1)
            BMPInfo::DecodeBitmapRLE8(data, size, &raw, &copySize);
        else
            BMPInfo::DecodeBitmapRLE4(data, size, &raw, &copySize);
    } catch (std::exception*) {
        return false;
    }
    // The run-length decoders hand back new[] memory, owned from here by the array unique_ptr.
    copy.reset(raw);
    return true;
}

// Channel mask of a 16-bit pixel: the mask, the position of its lowest set bit, and the length of
// the run of ones from there.
struct Mask {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
};

Mask MakeMask(uint32_t m)
{
    Mask r;
    r.mask = m;
    if (!m)
        return r;
    // 0x03E0 gives shift 5 and width 5, and 0x07E0 gives shift 5 and width 6. Ones above the first
    // run do not count in width.
    r.shift = std::countr_zero(m);
    r.width = std::countr_one(m >> r.shift);
    return r;
}

// Widens by shifting (5-bit 16 becomes 128) but maps all ones to 255 (5-bit 31 becomes 255), and
// narrows wider channels by dropping low bits. A zero mask has width 0, so c = 0 equals (1 << 0) -
// 1 and reads 255.
uint8_t Channel(uint32_t pixel, const Mask& m)
{
    const uint32_t c = (pixel & m.mask) >> m.shift;
    if (m.width >= 32 || c == (uint32_t(1) << m.width) - 1)
        return 255;
    return m.width <= 8 ? uint8_t(c << (8 - m.width)) : uint8_t(c >> (m.width - 8));
}

// Needs a header that ReadHeader produced from this same buffer, so every stored row is readable.
// It gives ARGB rows for 16, 24 and 32 bits, index rows for 1, 2, 4 and 8 bits, and 0 for other
// bit counts.
unsigned char DecodeUncompressed(unsigned char* data, const Header& h, unsigned char* palette,
                                 unsigned char** out, unsigned long* outSize, bool forceAlpha)
{
    const uint64_t w = h.width, rows = h.height;
    auto stored = [&](uint64_t r) {  // output row r (top = 0) in the input
        // Bottom-up images flip, so output row 0 is stored row rows - 1.
        return data + h.pixelStart + (h.topDown ? r : rows - 1 - r) * h.rowBytes;
    };
    std::vector<uint8_t> pixels;
    switch (h.bitCount) {
    case 32: {
        bool alpha = forceAlpha;
        // Alpha is detected only in plain 32-bit data, where any non-zero fourth byte keeps it.
        // Bit-field 32-bit data is opaque unless forceAlpha is set.
        for (uint64_t r = 0; r < rows && !alpha && h.compression == 0; ++r)
            for (uint64_t x = 0; x < w && !alpha; ++x)
                alpha = stored(r)[4 * x + 3] != 0;
        pixels.resize(w * rows * 4);
        for (uint64_t r = 0; r < rows; ++r) {
            uint8_t* in = stored(r);
            uint8_t* o = pixels.data() + r * w * 4;
            for (uint64_t x = 0; x < w; ++x, in += 4, o += 4) {
                if (!alpha)
                    in[3] = 255;
                // Stored bytes are blue, green, red, alpha; the 32-bit masks are not read.
                o[0] = in[3];
                o[1] = in[2];
                o[2] = in[1];
                o[3] = in[0];
            }
        }
        HandBack(pixels, out, outSize);
        return 32;
    }
    case 24:
        pixels.resize(w * rows * 4);
        for (uint64_t r = 0; r < rows; ++r) {
            const uint8_t* in = stored(r);
            uint8_t* o = pixels.data() + r * w * 4;
            for (uint64_t x = 0; x < w; ++x, in += 3, o += 4) {
                o[0] = 255;
                o[1] = in[2];
                o[2] = in[1];
                o[3] = in[0];
            }
        }
        HandBack(pixels, out, outSize);
        return 32;
    case 16: {
        Mask red = MakeMask(0x7C00), green = MakeMask(0x03E0), blue = MakeMask(0x001F);
        if (h.compression == 3) {
            // The masks follow the colour table, in the 12 bytes ReadHeader added to the start.
            const uint8_t* m = data + kHeaders + 4 * h.colours;
            red = MakeMask(LE32(m));
            green = MakeMask(LE32(m + 4));
            blue = MakeMask(LE32(m + 8));
        }
        pixels.resize(w * rows * 4);
        for (uint64_t r = 0; r < rows; ++r) {
            const uint8_t* in = stored(r);
            uint8_t* o = pixels.data() + r * w * 4;
            for (uint64_t x = 0; x < w; ++x, in += 2, o += 4) {
                const uint32_t p = LE16(in);
                o[0] = 255;
                o[1] = Channel(p, red);
                o[2] = Channel(p, green);
                o[3] = Channel(p, blue);
            }
        }
        HandBack(pixels, out, outSize);
        return 32;
    }
    case 1:
    case 2:
    case 4:
    case 8: {
        uint8_t* table = data + kHeaders;
        const uint64_t entries = std::min<uint64_t>(h.colours, 256);
        bool alpha = forceAlpha;
        // Same alpha rule as for 32 bits, but the table's fourth bytes are rewritten only when a
        // palette is asked for.
        for (uint64_t i = 0; i < entries && !alpha; ++i)
            alpha = table[4 * i + 3] != 0;
        if (palette) {
            std::memset(palette, 0, 1024);
            for (uint64_t i = 0; i < entries; ++i) {
                if (!alpha)
                    table[4 * i + 3] = 255;
                // Table entries are blue, green, red, reserved, and palette entries are red,
                // green, blue, alpha. Unused entries stay zero.
                palette[4 * i] = table[4 * i + 2];
                palette[4 * i + 1] = table[4 * i + 1];
                palette[4 * i + 2] = table[4 * i];
                palette[4 * i + 3] = table[4 * i + 3];
            }
        }
        const uint64_t stride = (w + 3) & ~uint64_t(3);
        const unsigned bits = h.bitCount;
        const unsigned perByte = 8 / bits;
        const uint8_t low = uint8_t((1u << bits) - 1);
        pixels.assign(stride * rows, 0);
        for (uint64_t r = 0; r < rows; ++r) {
            const uint8_t* in = stored(r);
            uint8_t* o = pixels.data() + r * stride;
            for (uint64_t x = 0; x < w; ++x) {
                // Bits are taken most significant first: at 1 bit, x = 0 uses shift 7 and x = 8
                // starts the next byte, so 0xA5 gives 1 0 1 0 0 1 0 1.
                const unsigned shift = 8 - bits * (x % perByte + 1);
                o[x] = uint8_t((in[x / perByte] >> shift) & low);
            }
        }
        HandBack(pixels, out, outSize);
        return 8;
    }
    default:
        return 0;
    }
}

}  // namespace

bool BMPInfo::IsValidBitmap(unsigned char* data, unsigned long size)
{
    Header h;
    return ReadHeader(data, size, h);
}

void BMPInfo::DecodeBitmapRLE4(unsigned char* data, unsigned long size, unsigned char** out,
                               unsigned long* outSize)
{
    DecodeRle(data, size, out, outSize, true);
}

void BMPInfo::DecodeBitmapRLE8(unsigned char* data, unsigned long size, unsigned char** out,
                               unsigned long* outSize)
{
    DecodeRle(data, size, out, outSize, false);
}

// Run-length images are expanded and their header re-read from the copy, so bad codes make this
// false.
bool BMPInfo::GetBMPParams(unsigned char* data, unsigned long size, unsigned short* width,
                           unsigned short* height, unsigned char* bitCount)
{
    swfbitmap::PutParams(width, height, bitCount, 0, 0, 32);
    std::unique_ptr<unsigned char[]> copy;
    unsigned long copySize = 0;
    if (!IsValidBitmap(data, size) || !ExpandIfRle(data, size, copy, copySize))
        return false;
    Header h;
    if (!ReadHeader(copy ? copy.get() : data, copy ? copySize : size, h))
        return false;
    swfbitmap::PutParams(width, height, bitCount, h.width, h.height, h.bitCount);
    return true;
}

// Outputs are cleared first, so any failure leaves null and 0. The header is re-read from the
// expanded copy because its offsets and compression differ from the input's.
unsigned char BMPInfo::GetImageDataFromBMP(unsigned char* data, unsigned long size,
                                           unsigned char* palette, unsigned char** out,
                                           unsigned long* outSize, bool forceAlpha)
{
    if (!out || !outSize)
        return 0;
    *out = nullptr;
    *outSize = 0;
    if (!IsValidBitmap(data, size))
        return 0;
    std::unique_ptr<unsigned char[]> copy;
    unsigned long copySize = 0;
    if (!ExpandIfRle(data, size, copy, copySize))
        return 0;
    if (copy) {
        data = copy.get();
        size = copySize;
    }
    Header h;
    if (!ReadHeader(data, size, h))
        return 0;
    return DecodeUncompressed(data, h, palette, out, outSize, forceAlpha);
}

bool BMPInfo::CreateBMPImageData(unsigned char** out, unsigned long* outSize,
                                 unsigned char* zlibData, unsigned long zlibSize,
                                 unsigned long width, unsigned long height,
                                 unsigned char bytesPerPixel, unsigned long colorTableSize,
                                 bool hasAlpha)
{
    if (!out || !outSize)
        return false;
    *out = nullptr;
    *outSize = 0;
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || !swfbitmap::SizeAllowed(width, height))
        return false;
    // At 1 byte a pixel the size field counts one less than the entries, so 1 means 2 colours;
    // other depths take it as it stands.
    const uint64_t colours = bytesPerPixel == 1 ? uint64_t(colorTableSize) + 1 : colorTableSize;
    if (colours > 256)
        return false;
    const uint64_t entry = hasAlpha ? 4 : 3;
    // SWF rows are padded to 4 bytes: 2 bytes a pixel at width 2 gives 4, and 1 byte at width 2
    // gives (2 + 3) & ~3 = 4.
    const uint64_t stride = (uint64_t(bytesPerPixel) * width + 3) & ~uint64_t(3);
    std::vector<uint8_t> table(colours * entry, 0);
    std::vector<uint8_t> swf(stride * height, 0);
    const std::span<uint8_t> parts[] = {table, swf};
    // The zlib stream fills the table bytes first and then the row bytes.
    if (!swfbitmap::InflateParts(zlibData, zlibSize, parts, swfbitmap::InflateEnd::Lenient))
        return false;

    const uint64_t pixelStart = kHeaders + 4 * colours;
    std::vector<uint8_t> bmp(pixelStart + stride * height, 0);
    uint8_t* p = bmp.data();
    p[0] = 'B';
    p[1] = 'M';
    PutLE32(p + 2, uint32_t(bmp.size()));
    PutLE32(p + 10, uint32_t(pixelStart));
    PutLE32(p + 14, 40);
    PutLE32(p + 18, uint32_t(width));
    PutLE32(p + 22, uint32_t(height));
    PutLE16(p + 26, 1);
    // 8 * bytesPerPixel gives 8, 16, 24 or 32 bits. Compression is never written, so it stays 0.
    PutLE16(p + 28, 8u * bytesPerPixel);
    PutLE32(p + 46, uint32_t(colours));
    for (uint64_t i = 0; i < colours; ++i) {
        const uint8_t* e = table.data() + i * entry;
        uint8_t* t = p + kHeaders + 4 * i;
        // SWF RGB or RGBA becomes blue, green, red, alpha, with alpha 255 when the data has none.
        t[0] = e[2];
        t[1] = e[1];
        t[2] = e[0];
        t[3] = hasAlpha ? e[3] : 255;
    }
    for (uint64_t r = 0; r < height; ++r) {
        const uint8_t* in = swf.data() + r * stride;
        // SWF row r becomes stored row height - 1 - r, since this BMP is bottom-up.
        uint8_t* o = p + pixelStart + (height - 1 - r) * stride;
        // 16-bit SWF pixels are byte-swapped: 0x7C 0x00 becomes the little-endian value 0x7C00,
        // 5-5-5 red.
        if (bytesPerPixel == 2) {
            for (uint64_t x = 0; x < width; ++x) {
                o[2 * x] = in[2 * x + 1];
                o[2 * x + 1] = in[2 * x];
            }
        } else if (bytesPerPixel == 4) {
            // 32-bit SWF ARGB bytes are reversed into BGRA.
            for (uint64_t x = 0; x < width; ++x)
                for (int k = 0; k < 4; ++k)
                    o[4 * x + k] = in[4 * x + 3 - k];
        } else {
            if (stride != 0)  // a zero-width image has no row bytes
                std::memcpy(o, in, stride);
        }
    }
    HandBack(bmp, out, outSize);
    return true;
}

void BMPInfo::CreateBMPFile(char const* path, unsigned char* zlibData, unsigned long zlibSize,
                            unsigned long width, unsigned long height, unsigned char bytesPerPixel,
                            unsigned long colorTableSize, bool hasAlpha)
{
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    if (!path || !CreateBMPImageData(&bytes, &size, zlibData, zlibSize, width, height, bytesPerPixel,
                                     colorTableSize, hasAlpha))
        return;
    // owned frees the built image after the write.
    std::unique_ptr<unsigned char[]> owned(bytes);
    WriteFileAtomic(path, owned.get(), size);
}
