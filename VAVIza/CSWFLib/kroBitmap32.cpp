/*
 * Decodes device-independent bitmap bytes, PNG bytes or JPEG data (file or memory, with an
 * optional zlib alpha plane) into a 32-bit raster of 0xAARRGGBB pixels. Each filter's Load decodes
 * with the external helpers and hands the pixels to FillFromDecoded or FromRgb, which pack ARGB
 * and store decoded row r at raster row h - 1 - r. kroBitmap32::Load(decoder) then calls Flip, so
 * that reversal is undone. GetPixels reads the raster row by row, counting rows from either end.
 */
#include "VAVIza/CSWFLib/kroBitmap32.h"

#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

using swfbitmap::LE16;
using swfbitmap::LE32;

void kroBitmap32::Empty()
{
    m_pPixels.reset();
    m_width = m_height = 0;
}

bool kroBitmap32::Load(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height)
{
    m_pPixels = std::move(pixels);
    m_width = width;
    m_height = height;
    return true;
}

bool kroBitmap32::Load(kroBitmap32Filter& decoder, bool flag)
{
    Empty();
    if (!decoder.Load(this, flag)) {
        Empty();
        return false;
    }
    // A single row is already in place, so only rasters of two or more rows are flipped.
    if (m_pPixels && m_height >= 2) Flip();
    return true;
}

void kroBitmap32::Flip()
{
    if (!m_pPixels || m_width <= 0) return;
    const size_t w = size_t(m_width);
    // Swaps row i with row h - 1 - i across the top half; with height 5 it swaps 0↔4 and 1↔3, and
    // row 2 stays put.
    for (int32_t i = 0; i < m_height / 2; ++i)
        std::swap_ranges(&m_pPixels[size_t(i) * w], &m_pPixels[size_t(i) * w] + w,
                         &m_pPixels[size_t(m_height - 1 - i) * w]);
}

int kroBitmap32::GetPixels(int32_t row, int32_t firstColumn, int32_t& count, uint32_t* dest,
                           EnumScanDirection dir) const
{
    if (!m_pPixels || !dest || row < 0 || row >= m_height || count <= 0) {
        count = 0;
        return 0;
    }
    if (firstColumn < 0) firstColumn = 0;
    // With scanBottomUp, row 0 of a 10-row raster reads stored row 9.
    const int32_t stored = dir == scanBottomUp ? m_height - 1 - row : row;
    // Clamps to the pixels left in the row: width 100, firstColumn 90 and count 20 copy 10.
    count = firstColumn >= m_width ? 0 : std::min(count, m_width - firstColumn);
    if (count) std::memcpy(dest, &m_pPixels[size_t(stored) * size_t(m_width) + size_t(firstColumn)], size_t(count) * 4);
    return count;
}

bool kroBitmap32Filter::FillFromDecoded(kroBitmap32& target, uint8_t depth, const uint8_t* pixels, size_t length,
                                        const uint8_t* palette, uint32_t colours, uint32_t width, uint32_t height,
                                        bool premultiply)
{
    if (!pixels || !width || !height || !swfbitmap::SizeAllowed(width, height)) return false;
    const size_t w = width, h = height;
    // 32-bit rows are unpadded, while 8-bit index rows round up to 4 bytes: width 5 gives stride
    // 8.
    const size_t stride = depth == 32 ? w * 4 : (w + 3) & ~size_t(3);
    // Only depths 32 and 8 are accepted, the buffer must hold every padded row, and depth 8 needs
    // a palette.
    if ((depth != 32 && depth != 8) || length < stride * h || (depth == 8 && !palette)) return false;
    auto out = std::make_unique<uint32_t[]>(w * h);
    for (size_t r = 0; r < h; ++r) {
        const uint8_t* in = pixels + r * stride;
        uint32_t* o = &out[(h - 1 - r) * w];
        for (size_t x = 0; x < w; ++x) {
            uint8_t rgba[4];  // alpha, red, green, blue
            if (depth == 8) {
                // Palette entries are read as red, green, blue, alpha; an index at or past
                // `colours` reads entry 0.
                const uint8_t* e = palette + 4 * (in[x] < colours ? in[x] : 0);
                rgba[0] = e[3];
                std::memcpy(rgba + 1, e, 3);
            } else {
                std::memcpy(rgba, in + 4 * x, 4);
                if (premultiply)
                    for (int k = 1; k < 4; ++k) rgba[k] = uint8_t(rgba[k] * rgba[0] / 255);
            }
            // Packs alpha into the top byte, then red, green and blue.
            o[x] = uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
        }
    }
    SetImageWidth(target, int32_t(width));
    SetImageHeight(target, int32_t(height));
    SetImagePixels(target, std::move(out));
    return true;
}

bool kroWinBitmapFilter::Load(kroBitmap32* target, bool flag)
{
    // Only the 40-byte information header is accepted, and its size field must say 40.
    if (!target || !m_bytes || m_length < 40 || LE32(m_bytes) != 40) return false;
    const int32_t width = int32_t(LE32(m_bytes + 4));
    const int32_t height = int32_t(LE32(m_bytes + 8));
    const uint16_t bits = LE16(m_bytes + 14);
    const uint32_t compression = LE32(m_bytes + 16);
    if (width <= 0 || height <= 0 || !swfbitmap::SizeAllowed(uint32_t(width), uint32_t(height))) return false;
    static constexpr uint16_t kBitCounts[] = {1, 2, 4, 8, 16, 24, 32};
    if (std::find(std::begin(kBitCounts), std::end(kBitCounts), bits) == std::end(kBitCounts)) return false;
    // Compression must be none, or bit fields (3) at 16 or 32 bits.
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return false;
    // Bit fields add three 4-byte channel masks after the header.
    const uint64_t masks = compression == 3 ? 12 : 0;
    if (40 + masks > m_length) return false;
    // Every 16-bit bit-field mask must be nonzero.
    if (compression == 3 && bits == 16 && (!LE32(m_bytes + 40) || !LE32(m_bytes + 44) || !LE32(m_bytes + 48)))
        return false;
    const uint32_t used = LE32(m_bytes + 32);
    // With no used-colour count, depths up to 8 get 2^bits entries (4 bits → 16); deeper images
    // get no palette.
    const uint64_t colours = used ? used : (bits <= 8 ? uint64_t(1) << bits : 0);
    if (colours > 256) return false;
    // Rows are padded to 32 bits: 24 bits at width 3 gives (72 + 31) / 32 * 4 = 12 bytes.
    const uint64_t stride = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
    // The sum is checked in 64 bits so that large widths or heights cannot wrap before the
    // compare.
    if (uint64_t(height) * stride + 40 + masks + colours * 4 > m_length) return false;

    // The media decoder reads BMP file images: put the 14-byte file header in front.
    std::vector<uint8_t> file(14 + m_length);
    file[0] = 'B';
    file[1] = 'M';
    swfbitmap::PutLE32(&file[2], uint32_t(file.size()));
    // The pixel data offset skips the file header, info header, masks and palette: an 8-bit image
    // with 256 colours starts at 14 + 40 + 1024 = 1078.
    swfbitmap::PutLE32(&file[10], uint32_t(14 + 40 + masks + colours * 4));
    std::memcpy(&file[14], m_bytes, m_length);
    unsigned char palette[1024] = {};
    unsigned char* pixels = nullptr;
    unsigned long length = 0;
    const uint8_t depth = BMPInfo::GetImageDataFromBMP(file.data(), file.size(), palette, &pixels, &length, true);
    // Takes ownership of the decoder's buffer so it is released whichever way this returns.
    std::unique_ptr<unsigned char[]> owned(pixels);
    return depth && FillFromDecoded(*target, depth, pixels, length, palette, uint32_t(colours), uint32_t(width),
                                    uint32_t(height), flag);
}

bool kroPNGFilter::Load(kroBitmap32* target, bool flag)
{
    if (!target || !m_bytes || !m_length) return false;
    std::vector<uint8_t> bytes(m_bytes, m_bytes + m_length);
    unsigned short w = 0, h = 0;
    unsigned char bits = 0;
    if (!PNGInfo::GetPNGParams(bytes.data(), bytes.size(), &w, &h, &bits)) return false;
    unsigned char palette[1024] = {};
    unsigned char* pixels = nullptr;
    unsigned long length = 0;
    const uint8_t depth = PNGInfo::GetImageDataFromPNG(bytes.data(), bytes.size(), palette, &pixels, &length);
    std::unique_ptr<unsigned char[]> owned(pixels);
    // Every index is within the 256-entry palette, so none falls back to entry 0.
    return depth && FillFromDecoded(*target, depth, pixels, length, palette, 256, w, h, flag);
}

void kroJPEGFilter::InitDataSource()
{
    m_mode = modeNone;
    m_path.clear();
    m_jpeg = m_alpha = nullptr;
    m_jpegLen = m_alphaLen = 0;
}

bool kroJPEGFilter::SetJPEGData(const std::string& path)
{
    // A path that is too long leaves the previous source untouched.
    if (path.size() > 1023) return false;
    InitDataSource();
    m_path = path;
    m_mode = modeFile;
    return true;
}

void kroJPEGFilter::SetJPEGData(const uint8_t* jpeg, size_t jpegLen, const uint8_t* alpha, size_t alphaLen)
{
    InitDataSource();
    m_jpeg = jpeg;
    // A null pointer forces its length to zero, so a null alpha plane counts as absent.
    m_jpegLen = jpeg ? jpegLen : 0;
    m_alpha = alpha;
    m_alphaLen = alpha ? alphaLen : 0;
    m_mode = modeMemory;
}

bool kroJPEGFilter::Load(kroBitmap32* target, bool)
{
    if (!target) return false;
    if (m_mode == modeMemory) return BuildFromRowData(*target);
    if (m_mode == modeFile) return BuildFromJPEGFile(*target);
    return false;
}

bool kroJPEGFilter::FromRgb(kroBitmap32& target, unsigned char* rgb, int width, int height) const
{
    // Ownership is taken before any check, so the buffer is released on every return.
    std::unique_ptr<unsigned char[]> owned(rgb);
    if (!rgb || width <= 0 || height <= 0) return false;
    const size_t w = size_t(width), h = size_t(height), n = w * h;
    std::vector<uint8_t> alpha;
    // The alpha plane is used only when its length fits zlib's uLong.
    if (m_alphaLen && m_alphaLen <= uLong(-1)) {
        alpha.resize(n);
        uLongf got = uLongf(n);
        // The plane must inflate to exactly width * height bytes; otherwise it is dropped and
        // every pixel stays opaque (alpha 255).
        if (uncompress(alpha.data(), &got, m_alpha, uLong(m_alphaLen)) != Z_OK || got != n) alpha.clear();
    }
    auto out = std::make_unique<uint32_t[]>(n);
    for (size_t r = 0; r < h; ++r)
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = rgb + (r * w + x) * 3;
            const uint32_t a = alpha.empty() ? 255 : alpha[r * w + x];
            // Input row r is stored at row h - 1 - r, the same reversal FillFromDecoded makes.
            out[(h - 1 - r) * w + x] = a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    SetImageWidth(target, width);
    SetImageHeight(target, height);
    SetImagePixels(target, std::move(out));
    return true;
}

bool kroJPEGFilter::BuildFromRowData(kroBitmap32& target) const
{
    if (!m_jpeg || !m_jpegLen) return false;
    std::vector<uint8_t> bytes(m_jpeg, m_jpeg + m_jpegLen);
    unsigned char* rgb = nullptr;
    int w = 0, h = 0;
    if (!JPEGInfo::DecompressJPEGImage(bytes.data(), bytes.size(), &rgb, &w, &h)) return false;
    return FromRgb(target, rgb, w, h);
}

bool kroJPEGFilter::BuildFromJPEGFile(kroBitmap32& target) const
{
    unsigned char* rgb = nullptr;
    int w = 0, h = 0;
    if (!JPEGInfo::DecompressJPEGImage(m_path.c_str(), &rgb, &w, &h)) return false;
    return FromRgb(target, rgb, w, h);
}
