/*
 * Turns the first image of a GIF file into a 32-bit PNG, and recognises PNG and GIF signatures.
 * GifReader walks the bytes from just past the signature, and every read reports running out of
 * data as -1 or false. GifToPng uses it to read the screen size, the palettes and the extension
 * blocks, and to collect the image's LZW data. Decompress turns that data into colour indices, and
 * InterlacedRow maps the decoded rows of an interlaced image onto picture rows. The resulting RGBA
 * canvas is then encoded by PNGInfo.
 */
#include "VAVIza/CSWFLib/kroGifPicture.h"

#include <algorithm>
#include <cstring>

#include "SWFBase/SWFParse/PNGInfo.h"

namespace {

// Pictures larger than this are not decoded (64 MiB of RGBA).
constexpr size_t kMaxPixels = size_t(1) << 24;

class GifReader {
public:
    explicit GifReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    // Returns -1 instead of reading past the end, so callers test for a negative value.
    int U8() { return m_pos < m_bytes.size() ? m_bytes[m_pos++] : -1; }
    int U16()
    {
        const int lo = U8(), hi = U8();
        // Little-endian: the bytes 0x34 then 0x12 give 0x1234. If either byte is missing the
        // result is -1.
        return lo < 0 || hi < 0 ? -1 : lo | hi << 8;
    }
    bool Skip(size_t n)
    {
        // The test compares n with the bytes left, so a huge n cannot wrap. On failure the reader
        // is parked at the end, so every later read fails too.
        if (n > m_bytes.size() - m_pos) {
            m_pos = m_bytes.size();
            return false;
        }
        m_pos += n;
        return true;
    }
    // A colour table of 2^(bits + 1) RGB entries.
    bool Palette(int bits, std::vector<uint8_t>& out)
    {
        // bits holds three bits of a flags byte (0..7), so n runs from 6 bytes (2 entries) to 768
        // bytes (256 entries).
        const size_t n = size_t(3) << (bits + 1);
        if (n > m_bytes.size() - m_pos) return false;
        out.assign(m_bytes.begin() + static_cast<long>(m_pos), m_bytes.begin() + static_cast<long>(m_pos + n));
        m_pos += n;
        return true;
    }
    // Data sub-blocks up to their terminator, appended to `out` when given.
    bool SubBlocks(std::vector<uint8_t>* out)
    {
        for (;;) {
            // Each sub-block is a length byte followed by that many bytes, and a zero length ends
            // the chain. A missing byte, or a length that reaches past the end, fails.
            const int n = U8();
            if (n < 0) return false;
            if (n == 0) return true;
            const size_t at = m_pos;
            if (!Skip(static_cast<size_t>(n))) return false;
            if (out) out->insert(out->end(), m_bytes.begin() + static_cast<long>(at), m_bytes.begin() + static_cast<long>(m_pos));
        }
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 6;  // past the signature
};

// LZW codes to colour indices, at most `count` of them.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& data, int minCodeSize, size_t count)
{
    std::vector<uint8_t> out;
    // The reserve is only a hint capped by the input size, so a short stream that claims a large
    // picture does not allocate the whole count up front.
    out.reserve(std::min(count, data.size() * 8));
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t stack[4097];
    // With minCodeSize 2, clear is 4 and end-of-information is 5. Codes start 3 bits wide and the
    // first new table entry is 6.
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    int codeSize = minCodeSize + 1, next = clear + 2, prev = -1;
    uint8_t prevFirst = 0;
    uint32_t acc = 0;
    int bits = 0;
    size_t p = 0;
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);
    while (out.size() < count) {
        // Bits are taken least significant first, one byte at a time, until a whole code is
        // available. A stream that ends in the middle of a code stops decoding.
        while (bits < codeSize && p < data.size()) {
            acc |= uint32_t(data[p++]) << bits;
            bits += 8;
        }
        if (bits < codeSize) break;
        int code = static_cast<int>(acc & ((1u << codeSize) - 1));
        acc >>= codeSize;
        bits -= codeSize;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == eoi) break;
        if (prev < 0) {
            // The first code after a reset must be a literal; anything else ends decoding with the
            // output produced so far.
            if (code >= clear) break;
            out.push_back(static_cast<uint8_t>(code));
            prev = code;
            prevFirst = static_cast<uint8_t>(code);
            continue;
        }
        const int in = code;
        size_t depth = 0;
        // A code equal to next is not in the table yet. Its string is the previous string plus
        // that string's first index, so that index is pushed and the walk starts from prev. A code
        // beyond next ends decoding.
        if (code >= next) {
            if (code > next) break;
            stack[depth++] = prevFirst;
            code = prev;
        }
        // Entries point at lower codes, so the walk ends within the table.
        while (code >= clear && depth < sizeof stack - 1) {
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        // The walk ends on a literal, which is the string's first index. It becomes prevFirst, the
        // suffix of the entry added below.
        stack[depth++] = static_cast<uint8_t>(code);
        prevFirst = static_cast<uint8_t>(code);
        while (depth > 0 && out.size() < count) out.push_back(stack[--depth]);
        // The width grows once next reaches 1 << codeSize. For example, with 3-bit codes, adding
        // entry 7 makes next 8 and codes become 4 bits. At 4096 entries the table stays full until
        // a clear code arrives.
        if (next < 4096) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = prevFirst;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = in;
    }
    return out;
}

// The picture row that the n-th decoded row of an interlaced image fills.
size_t InterlacedRow(size_t n, size_t height)
{
    // The four passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd
    // from 1. For height 10 the passes hold 2, 1, 2 and 5 rows, so n = 3 lands on row 2.
    static const size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const size_t rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < rows) return kStart[pass] + n * kStep[pass];
        n -= rows;
    }
    return height;
}

}  // namespace

bool IsPng(const std::vector<uint8_t>& bytes)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin());
}

bool IsLosslessPicture(const std::vector<uint8_t>& bytes)
{
    return IsPng(bytes) || (bytes.size() >= 10 && std::memcmp(bytes.data(), "GIF8", 4) == 0);
}

std::vector<uint8_t> GifToPng(const std::vector<uint8_t>& gif)
{
    // The 13 bytes cover the signature and the screen descriptor read below.
    if (gif.size() < 13 || std::memcmp(gif.data(), "GIF8", 4) != 0) return {};
    GifReader r(gif);
    // Width and height are the logical screen, which sizes the output canvas. The image itself may
    // be smaller and placed at an offset.
    const int width = r.U16(), height = r.U16(), flags = r.U8();
    // The 2^24 pixel cap keeps the canvas at or under 64 MiB, so a 65535 by 65535 screen is
    // refused.
    if (width <= 0 || height <= 0 || flags < 0 || size_t(width) * size_t(height) > kMaxPixels) return {};
    r.Skip(2);  // background, aspect
    std::vector<uint8_t> global;
    if ((flags & 0x80) && !r.Palette(flags & 7, global)) return {};
    int transparent = -1;
    for (;;) {
        const int block = r.U8();
        // For extension blocks, only the graphic control extension is examined, for its
        // transparent index. Every extension's sub-blocks are then skipped, and a later graphic
        // control block overrides an earlier one.
        if (block == 0x21) {
            const int label = r.U8();
            if (label == 0xF9) {
                const int size = r.U8();
                if (size < 4) return {};
                const int packed = r.U8();
                r.Skip(2);  // delay
                const int index = r.U8();
                // Skips the rest of the declared block after the four bytes read, leaving its
                // terminator for SubBlocks.
                r.Skip(static_cast<size_t>(size - 4));
                if (packed >= 0 && (packed & 1)) transparent = index;
            }
            if (!r.SubBlocks(nullptr)) return {};
            continue;
        }
        if (block != 0x2C) return {};  // the trailer, or damage, before any image
        const int left = r.U16(), top = r.U16(), w = r.U16(), h = r.U16(), packed = r.U8();
        if (left < 0 || top < 0 || w <= 0 || h <= 0 || packed < 0 || size_t(w) * size_t(h) > kMaxPixels) return {};
        std::vector<uint8_t> local;
        if ((packed & 0x80) && !r.Palette(packed & 7, local)) return {};
        const std::vector<uint8_t>& palette = (packed & 0x80) ? local : global;
        const int minCodeSize = r.U8();
        if (minCodeSize < 2 || minCodeSize > 8) return {};
        std::vector<uint8_t> data;
        r.SubBlocks(&data);  // a cut-short picture keeps the rows it has
        // At most w * h indices are kept, so a long stream cannot overrun the image.
        const std::vector<uint8_t> indices = Decompress(data, minCodeSize, size_t(w) * size_t(h));
        // Canvas pixels that are never written stay zero, which is fully transparent black.
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
        for (size_t n = 0; n < indices.size(); ++n) {
            const size_t row = n / size_t(w), col = n % size_t(w);
            const size_t y = size_t(top) + ((packed & 0x40) ? InterlacedRow(row, size_t(h)) : row);
            const size_t x = size_t(left) + col;
            const size_t i = indices[n];
            // Pixels that fall outside the canvas, use the transparent index or point past the
            // palette are left transparent.
            if (x >= size_t(width) || y >= size_t(height) || int(i) == transparent || i * 3 + 2 >= palette.size())
                continue;
            uint8_t* px = &rgba[(y * size_t(width) + x) * 4];
            px[0] = palette[i * 3];
            px[1] = palette[i * 3 + 1];
            px[2] = palette[i * 3 + 2];
            px[3] = 255;
        }
        unsigned char* png = nullptr;
        unsigned long pngSize = 0;
        if (!PNGInfo::Create32BitsPNGImageData(&png, &pngSize, rgba.data(), rgba.size(), static_cast<unsigned long>(width),
                                               static_cast<unsigned long>(height)) ||
            !png) {
            delete[] png;
            return {};
        }
        std::vector<uint8_t> out(png, png + pngSize);
        delete[] png;
        // Only the first image descriptor is converted; any later frames are never read.
        return out;
    }
}
