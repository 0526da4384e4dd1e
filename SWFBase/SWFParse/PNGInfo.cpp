/*
 * Decodes PNG data with libpng into an in-memory BMP that the BMP decoder then turns into pixels,
 * and encodes PNG data from RGBA rows or palette index rows, including pixels rebuilt from SWF
 * JPEG-plus-alpha data, zlib-compressed lossless bits and BMP images. Reading runs iPNGStream
 * through read_data_fn into ReadPng, which either stops after the header or sets transforms and
 * lets LayOutBmp point libpng's row pointers straight into the BMP. Writing fills a WriteJob whose
 * rows point into the caller's buffer, and WritePng appends the output to a vector through
 * write_data_fn. Every libpng error goes to png_quiet_error, which jumps back to the setjmp in
 * ReadPng or WritePng so that they return false.
 */
#include "SWFBase/SWFParse/PNGInfo.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

using swfbitmap::PutLE16;
using swfbitmap::PutLE32;

iPNGStream::~iPNGStream()
{
    m_buffer.reset();
    m_size = 0;
    m_pos = 0;
}

// Refuses null data with a non-zero size and sizes above UINT32_MAX by answering 0. A zero size
// with null data is accepted, leaves an empty buffer and also answers 0.
unsigned long iPNGStream::ReadFromMemory(unsigned long size, unsigned char* data)
{
    if ((!data && size) || size > UINT32_MAX)
        return 0;
    auto buffer = std::make_unique<unsigned char[]>(size);
    if (size)
        std::memcpy(buffer.get(), data, size);
    m_buffer = std::move(buffer);
    m_size = size;
    return size;
}

// Clears the stream first, so any failure leaves it empty at position 0. An empty file is refused
// because its length is 0.
unsigned long iPNGStream::ReadFromFile(FILE* file)
{
    m_buffer.reset();
    m_size = 0;
    m_pos = 0;
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long length = std::ftell(file);
    if (length <= 0 || static_cast<unsigned long>(length) > UINT32_MAX ||
        std::fseek(file, 0, SEEK_SET) != 0)
        return 0;
    auto buffer = std::make_unique<unsigned char[]>(size_t(length));
    // Reads the whole length as one item, so any short read fails and the earlier cleared state
    // remains.
    if (std::fread(buffer.get(), size_t(length), 1, file) != 1)
        return 0;
    m_buffer = std::move(buffer);
    m_size = static_cast<unsigned long>(length);
    return 1;
}

// Copies the smaller of `count` and the bytes left, and advances by that amount. With size 5,
// position 3 and count 8, it copies 2 bytes and ends at 5. A null `buf` copies nothing and leaves
// the position unchanged.
unsigned long iPNGStream::Read(unsigned char* buf, unsigned long count, unsigned long* got)
{
    const unsigned long left = m_pos < m_size ? m_size - m_pos : 0;
    const unsigned long n = buf ? std::min(count, left) : 0;
    if (n)
        std::memcpy(buf, m_buffer.get() + m_pos, n);
    m_pos += n;
    if (got)
        *got = n;
    return n;
}

// The position may equal the size, which is the end of the data.
bool iPNGStream::SetPos(unsigned long pos)
{
    if (pos > m_size)
        return false;
    m_pos = pos;
    return true;
}

extern "C" {
// libpng's read callback. A short read calls png_error, which does not return, so a truncated
// stream makes ReadPng return false.
static void read_data_fn(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<iPNGStream*>(png_get_io_ptr(png));
    unsigned long got = 0;
    stream->Read(data, length, &got);
    if (got != length)
        png_error(png, "PNG data ends early");
}

// The vector append may throw. The exception is caught here so it never crosses libpng's C frames,
// and png_error is called only after the try block, so the jump never leaves a catch handler.
static void write_data_fn(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        png_error(png, "out of memory");
}

// The output is a vector in memory, so there is nothing to flush.
static void output_flush_fn(png_structp) {}

// Drops the message and jumps to the setjmp in ReadPng or WritePng with value 1.
static void png_quiet_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void png_quiet_warning(png_structp, png_const_charp) {}
}

namespace {

// Size of the 14-byte BMP file header plus the 40-byte info header. LayOutBmp writes both and
// places the palette right after them.
constexpr uint64_t kHeaders = 54;

bool SizeOk(unsigned long width, unsigned long height)
{
    // Zero sides are refused before swfbitmap::SizeAllowed applies its own limits.
    return width > 0 && height > 0 && swfbitmap::SizeAllowed(width, height);
}

// --- reading ---------------------------------------------------------------

struct ReadJob {
    iPNGStream stream;
    // When set, ReadPng returns right after reading the chunks before the image data, without
    // allocating the BMP.
    bool headerOnly = false;
    // Header facts.
    unsigned long width = 0, height = 0;
    // ReadPng overwrites this from the original header.
    unsigned char bitCount = 32;
    // The in-memory BMP (new[]) and the row pointers into it, owned by the job's holder.
    unsigned char* bmp = nullptr;
    unsigned long bmpSize = 0;
    png_bytep* rows = nullptr;
    // Whether the transformed rows carry alpha. It is passed as the last argument of
    // BMPInfo::GetImageDataFromBMP.
    bool alpha = false;
};

// Callable after a failure at any stage, because delete[] of null does nothing. Nulling the
// pointers makes a second call harmless.
void ReleaseRead(ReadJob& job)
{
    delete[] job.bmp;
    delete[] job.rows;
    job.bmp = nullptr;
    job.rows = nullptr;
}

// Lays out the BMP for the transformed image; false when it does not fit.
bool LayOutBmp(png_structp png, png_infop info, ReadJob& job)
{
    // The type and depth are read after png_read_update_info, so they reflect the transforms. A
    // palette image with tRNS has become RGBA by this point.
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const uint64_t w = job.width, h = job.height;
    png_colorp plte = nullptr;
    int entries = 0;
    uint64_t bits, stride;
    if (type & PNG_COLOR_MASK_PALETTE) {
        png_get_PLTE(png, info, &plte, &entries);
        entries = std::clamp(entries, 0, 256);
        bits = uint64_t(depth);
        // Row bytes are padded to 4. `/` binds tighter than `&`, so 13 pixels at depth 4 give (52
        // + 31) / 8 = 10, rounded down to a multiple of 4, which is 8.
        stride = (bits * w + 31) / 8 & ~uint64_t(3);
    } else if (type & PNG_COLOR_MASK_ALPHA) {
        bits = 32;
        stride = w * 4;
    } else {
        bits = 24;
        // 13 RGB pixels give 39 bytes, padded to 40.
        stride = (w * 3 + 3) & ~uint64_t(3);
    }
    // libpng's transformed row must fit in the stride, or png_read_image would write past each
    // row.
    if (png_get_rowbytes(png, info) > stride)
        return false;
    const uint64_t start = kHeaders + 4 * uint64_t(entries);
    job.bmpSize = start + stride * h;
    // The trailing () zero-fills the buffer, so row padding and the header fields left unset, such
    // as compression, are 0. If only one allocation succeeds, the job still holds it until
    // ReleaseRead.
    job.bmp = new (std::nothrow) unsigned char[job.bmpSize]();
    job.rows = new (std::nothrow) png_bytep[h];
    if (!job.bmp || !job.rows)
        return false;
    unsigned char* p = job.bmp;
    p[0] = 'B';
    p[1] = 'M';
    // BMP header fields: file size, pixel data offset, info header size, width, then a positive
    // height, which means rows are stored bottom-up.
    PutLE32(p + 2, uint32_t(job.bmpSize));
    PutLE32(p + 10, uint32_t(start));
    PutLE32(p + 14, 40);
    PutLE32(p + 18, uint32_t(w));
    PutLE32(p + 22, uint32_t(h));
    // Planes is 1, followed by bits per pixel and, at 46, the number of palette entries.
    PutLE16(p + 26, 1);
    PutLE16(p + 28, uint32_t(bits));
    PutLE32(p + 46, uint32_t(entries));
    // Palette entries are stored in BMP order as blue, green, red and reserved, with the reserved
    // byte set to 255.
    for (int i = 0; i < entries; ++i) {
        unsigned char* e = p + kHeaders + 4 * i;
        e[0] = plte[i].blue;
        e[1] = plte[i].green;
        e[2] = plte[i].red;
        e[3] = 255;
    }
    for (uint64_t r = 0; r < h; ++r)
        job.rows[r] = p + start + (h - 1 - r) * stride;
    job.alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
    return true;
}

// One protected libpng run; no object with a destructor lives in this frame.
bool ReadPng(ReadJob& job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error,
                                             png_quiet_warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Reached again, with a non-zero result, after any libpng error. Whatever LayOutBmp allocated
    // stays in the job for the caller to release.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng refuses larger headers itself, before any row is allocated.
    png_set_user_limits(png, swfbitmap::kMaxSide, swfbitmap::kMaxSide);
    // libpng reads everything through the job's stream, starting at its current position.
    png_set_read_fn(png, &job.stream, read_data_fn);
    png_read_info(png, info);
    job.width = png_get_image_width(png, info);
    job.height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    // bitCount comes from the original header: the depth for palette images (even those with
    // tRNS), 32 for an alpha channel, otherwise 24. Grey images without alpha therefore report 24.
    if (type == PNG_COLOR_TYPE_PALETTE)
        job.bitCount = uint8_t(png_get_bit_depth(png, info));
    else
        job.bitCount = (type & PNG_COLOR_MASK_ALPHA) ? 32 : 24;
    if (!SizeOk(job.width, job.height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Only the chunks before the image data have been read at this point, so data cut inside the
    // image still yields its header.
    if (job.headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    // The transforms reduce every input to 8-bit BGR or BGRA rows, or leave palette rows as
    // indices. Grey is widened to 8 bits and then to RGB, tRNS becomes a full alpha channel, and
    // png_set_bgr gives BMP byte order.
    png_set_strip_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_bgr(png);
    // Lets png_read_image deinterlace Adam7 images into the final rows.
    png_set_interlace_handling(png);
    // Must come before LayOutBmp so that the colour type and row bytes describe the transformed
    // rows.
    png_read_update_info(png, info);
    if (!LayOutBmp(png, info, job)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_image(png, job.rows);
    // Reads the remaining chunks without keeping them. Errors there still make the read fail.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- writing ---------------------------------------------------------------

struct WriteJob {
    std::vector<uint8_t> bytes;
    // Row pointers into the caller's pixels, in top-down order. Encode fills in one per row.
    std::vector<png_bytep> rows;
    unsigned long width = 0, height = 0;
    bool indexed = false;
    // Always written as 256 entries when `indexed` is set.
    png_color palette[256] = {};
};

bool WritePng(WriteJob& job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error,
                                              png_quiet_warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &job.bytes, write_data_fn, output_flush_fn);
    // Output is always 8 bits per channel or per index, non-interlaced. The rows are not
    // reordered, so they must be RGBA or index bytes as given.
    png_set_IHDR(png, info, png_uint_32(job.width), png_uint_32(job.height), 8,
                 job.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.indexed)
        png_set_PLTE(png, info, job.palette, 256);
    png_write_info(png, info);
    png_write_image(png, job.rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// On failure `out` and `outSize` are not touched. On success the vector's bytes are handed back
// through swfbitmap::HandBack.
bool Encode(WriteJob& job, unsigned char* base, uint64_t stride, unsigned char** out,
            unsigned long* outSize)
{
    job.rows.resize(job.height);
    for (uint64_t r = 0; r < job.height; ++r)
        job.rows[r] = base + r * stride;
    if (!WritePng(job))
        return false;
    swfbitmap::HandBack(job.bytes, out, outSize);
    return true;
}

// Colours stored premultiplied by alpha, back to plain colour.
uint8_t Unpremultiply(unsigned c, unsigned a)
{
    // Divides out alpha and clamps to 255. For example, c = 100 and a = 128 gives 25500 / 128 =
    // 199. An alpha of 0 returns the stored colour unchanged.
    return a == 0 ? uint8_t(c) : uint8_t(std::min(255u, c * 255 / a));
}

}  // namespace

bool PNGInfo::IsPNGFile(char const* path)
{
    if (!path)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char sig[8];
    // Files shorter than the 8-byte signature count as not PNG.
    const bool ok = std::fread(sig, 1, 8, f) == 8 && png_sig_cmp(sig, 0, 8) == 0;
    std::fclose(f);
    return ok;
}

bool PNGInfo::GetPNGParams(unsigned char* data, unsigned long size, unsigned short* width,
                           unsigned short* height, unsigned char* bitCount)
{
    // The preset values 0, 0 and 32 stay in place on every failure path.
    swfbitmap::PutParams(width, height, bitCount, 0, 0, 32);
    ReadJob job;
    job.headerOnly = true;
    unsigned char sig[8];
    unsigned long got = 0;
    // Checks the signature first, then rewinds to 0 so that libpng reads the signature itself.
    // Data shorter than 8 bytes, including null data, is refused.
    if (job.stream.ReadFromMemory(size, data) < 8 || job.stream.Read(sig, 8, &got) != 8 ||
        png_sig_cmp(sig, 0, 8) != 0 || !job.stream.SetPos(0))
        return false;
    if (!ReadPng(job))
        return false;
    swfbitmap::PutParams(width, height, bitCount, uint32_t(job.width), uint32_t(job.height), job.bitCount);
    return true;
}

unsigned char PNGInfo::GetImageDataFromPNG(unsigned char* data, unsigned long size,
                                           unsigned char* palette, unsigned char** out,
                                           unsigned long* outSize)
{
    // The outputs are cleared before any other check, so every later failure leaves null and 0.
    if (!out || !outSize)
        return 0;
    *out = nullptr;
    *outSize = 0;
    ReadJob job;
    if (job.stream.ReadFromMemory(size, data) == 0)
        return 0;
    unsigned char kind = 0;
    if (ReadPng(job))
        kind = BMPInfo::GetImageDataFromBMP(job.bmp, job.bmpSize, palette, out, outSize, job.alpha);
    // Runs whether or not ReadPng succeeded, since a failed read can leave the BMP allocated.
    ReleaseRead(job);
    return kind;
}

bool PNGInfo::Create32BitsPNGImageData(unsigned char** out, unsigned long* outSize,
                                       unsigned char* rgba, unsigned long size,
                                       unsigned long width, unsigned long height)
{
    if (!out || !outSize)
        return false;
    // A size of 0 skips the length check. The product is computed in 64 bits so it cannot
    // overflow.
    if (!rgba || !SizeOk(width, height) || (size && size < uint64_t(width) * height * 4))
        return false;
    WriteJob job;
    job.width = width;
    job.height = height;
    return Encode(job, rgba, uint64_t(width) * 4, out, outSize);
}

void PNGInfo::CreatePNGImageFile(char const* path, unsigned char* rgba, unsigned long size,
                                 unsigned long width, unsigned long height)
{
    unsigned char* bytes = nullptr;
    unsigned long n = 0;
    if (!path || !Create32BitsPNGImageData(&bytes, &n, rgba, size, width, height))
        return;
    // Frees the new[] buffer after the write. A failed build writes no file at all.
    std::unique_ptr<unsigned char[]> owned(bytes);
    WriteFileAtomic(path, owned.get(), n);
}

bool PNGInfo::CreateIndexedPNGImageData(unsigned char** out, unsigned long* outSize,
                                        unsigned char* palette, unsigned char* indices,
                                        unsigned long size, unsigned long width,
                                        unsigned long height)
{
    if (!out || !outSize || !palette || !indices || !SizeOk(width, height))
        return false;
    // Index rows are padded to 4 bytes, but the last row need not be. For width 5 and height 3 the
    // stride is 8, so at least 8 * 2 + 5 = 21 bytes are needed.
    const uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
    if (size && size < stride * (height - 1) + width)
        return false;
    WriteJob job;
    job.width = width;
    job.height = height;
    job.indexed = true;
    // The caller's palette must hold 1024 bytes. The first three bytes of each entry are taken as
    // red, green and blue, and the fourth is ignored.
    for (int i = 0; i < 256; ++i)
        job.palette[i] = {palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]};
    return Encode(job, indices, stride, out, outSize);
}

bool PNGInfo::CreatePNGImageDataFromJPEG3(unsigned char** out, unsigned long* outSize,
                                          unsigned char* jpeg, unsigned long jpegSize,
                                          unsigned char* alpha, unsigned long alphaSize)
{
    if (!out || !outSize)
        return false;
    unsigned char* fixed = nullptr;
    unsigned long fixedSize = 0;
    // The rebuilt JPEG stream is owned here. A null result means failure.
    JPEGInfo::TransTableStream(jpeg, jpegSize, &fixed, &fixedSize);
    std::unique_ptr<unsigned char[]> fixedOwned(fixed);
    unsigned char* rgbRaw = nullptr;
    int w = 0, h = 0;
    if (!fixed || !JPEGInfo::DecompressJPEGImage(fixed, fixedSize, &rgbRaw, &w, &h))
        return false;
    std::unique_ptr<unsigned char[]> rgb(rgbRaw);
    const size_t pixels = size_t(w) * size_t(h);
    // `planeSize` starts as the pixel count. If the alpha plane inflates to more bytes than that,
    // uncompress fails and so does the call. If it inflates to fewer, the remaining pixels stay at
    // 255.
    std::vector<uint8_t> plane(pixels, 255);
    uLongf planeSize = uLongf(pixels);
    if (!alpha || alphaSize == 0 ||
        uncompress(plane.data(), &planeSize, alpha, uLong(std::min<unsigned long>(alphaSize, ULONG_MAX))) != Z_OK)
        return false;
    std::vector<uint8_t> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned a = plane[i];
        for (int k = 0; k < 3; ++k)
            rgba[4 * i + k] = Unpremultiply(rgb[3 * i + k], a);
        rgba[4 * i + 3] = uint8_t(a);
    }
    return Create32BitsPNGImageData(out, outSize, rgba.data(), rgba.size(), unsigned(w), unsigned(h));
}

bool PNGInfo::CreatePNGImageDataFromBits(unsigned char** out, unsigned long* outSize,
                                         unsigned char* zlibData, unsigned long zlibSize,
                                         unsigned long width, unsigned long height,
                                         unsigned char bytesPerPixel, unsigned long colorTableSize)
{
    if (!out || !outSize)
        return false;
    *out = nullptr;
    *outSize = 0;
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || !SizeOk(width, height))
        return false;
    // For 1-byte pixels the table holds colorTableSize + 1 entries, so a value of 255 allows all
    // 256. For other pixel sizes the value is used as the entry count.
    const uint64_t colours = bytesPerPixel == 1 ? uint64_t(colorTableSize) + 1 : colorTableSize;
    if (colours > 256)
        return false;
    const uint64_t w = width, h = height;
    // Rows are padded to 4 bytes. Three 1-byte pixels give a stride of 4, and three 4-byte pixels
    // give 12.
    const uint64_t stride = (uint64_t(bytesPerPixel) * w + 3) & ~uint64_t(3);
    std::vector<uint8_t> table(colours * 4, 0);
    std::vector<uint8_t> pixels(std::max(w * h * 4, stride * h), 0);
    const std::span<uint8_t> parts[] = {table, pixels};
    // The zlib stream fills the colour table first and the pixel rows after it, and is inflated up
    // to its stream end.
    if (!swfbitmap::InflateParts(zlibData, zlibSize, parts, swfbitmap::InflateEnd::StreamEnd))
        return false;
    std::vector<uint8_t> rgba(w * h * 4);
    for (uint64_t r = 0; r < h; ++r) {
        const uint8_t* in = pixels.data() + r * stride;
        uint8_t* o = rgba.data() + r * w * 4;
        for (uint64_t x = 0; x < w; ++x, o += 4) {
            if (bytesPerPixel == 4) {
                const uint8_t* p = in + 4 * x;
                // Premultiplied ARGB is turned into plain RGBA.
                o[0] = Unpremultiply(p[1], p[0]);
                o[1] = Unpremultiply(p[2], p[0]);
                o[2] = Unpremultiply(p[3], p[0]);
                o[3] = p[0];
            } else if (in[x] < colours) {
                std::memcpy(o, table.data() + 4 * in[x], 4);
            } else {
                std::memset(o, 0, 4);
            }
        }
    }
    return Create32BitsPNGImageData(out, outSize, rgba.data(), rgba.size(), width, height);
}

bool PNGInfo::CreatePNGImageDataFromBMP(unsigned char** out, unsigned long* outSize,
                                        unsigned char* bmp, unsigned long size, bool forceAlpha)
{
    if (!out || !outSize)
        return false;
    unsigned short w = 0, h = 0;
    unsigned char bits = 0;
    if (!BMPInfo::GetBMPParams(bmp, size, &w, &h, &bits))
        return false;
    unsigned char palette[1024];
    unsigned char* raw = nullptr;
    unsigned long rawSize = 0;
    const unsigned char kind = BMPInfo::GetImageDataFromBMP(bmp, size, palette, &raw, &rawSize, forceAlpha);
    std::unique_ptr<unsigned char[]> pixels(raw);
    if (kind == 0)
        return false;
    // An 8-bit BMP without forced alpha keeps its palette and becomes an indexed PNG. Every other
    // case becomes RGBA.
    if (kind == 8 && !forceAlpha)
        return CreateIndexedPNGImageData(out, outSize, palette, pixels.get(), rawSize, w, h);
    const size_t count = size_t(w) * h;
    const size_t stride = (size_t(w) + 3) & ~size_t(3);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            uint8_t* o = rgba.data() + 4 * (y * w + x);
            // ARGB rows become RGBA. Otherwise the rows are padded index rows expanded through the
            // 4-byte palette entries.
            if (kind == 32) {
                const uint8_t* p = pixels.get() + 4 * (y * w + x);
                o[0] = p[1];
                o[1] = p[2];
                o[2] = p[3];
                o[3] = p[0];
            } else {
                std::memcpy(o, palette + 4 * pixels[y * stride + x], 4);
            }
        }
    return Create32BitsPNGImageData(out, outSize, rgba.data(), rgba.size(), w, h);
}
