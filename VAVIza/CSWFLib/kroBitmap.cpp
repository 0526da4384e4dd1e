/*
 * These functions convert between raw pixel buffers and JPEG through libjpeg, and build palette
 * bitmaps from SWF bitmap bodies. Each libjpeg run sits in its own small function that sets a jump
 * point. Every libjpeg error longjmps back there, so those frames hold no objects with
 * destructors, and the output vectors and the VectorDest live in the caller. JPEG bodies decode,
 * with libjpeg's colour quantisation, to one index byte per pixel plus a colour map. Zlib bodies
 * are inflated with swfbitmap::InflateParts and then palettised. A JPEGTables body is kept per
 * thread for later abbreviated images.
 */
#include "VAVIza/CSWFLib/kroBitmap.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Memory libjpeg may use for one image; more fails instead of exhausting memory.
constexpr long kMaxJpegMemory = 384L * 1024 * 1024;
// Largest JPEG file read for transcoding.
constexpr size_t kMaxJpegFile = 256u << 20;

// pub is the first member, so the jpeg_error_mgr pointer that libjpeg passes back can be cast to
// the whole ErrorManager to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recovery;
};

// Every libjpeg error becomes the failure result of the running operation;
// messages are dropped (a library prints nothing).
void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1); }
void NoOutput(j_common_ptr) {}

void InstallErrors(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = NoOutput;
}

// A destination that appends libjpeg's output to a vector in pieces. The
// vector lives outside the frames libjpeg's errors jump across.
struct VectorDest {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* bytes;
    JOCTET chunk[16384];
};

// The catch stops a C++ allocation failure from unwinding through libjpeg's C frames. The callers
// turn false into ERREXIT, which longjmps to the protected frame instead.
bool AppendChunk(VectorDest* dest, size_t n)
{
    try {
        dest->bytes->insert(dest->bytes->end(), dest->chunk, dest->chunk + n);
    } catch (...) {
        return false;
    }
    dest->pub.next_output_byte = dest->chunk;
    dest->pub.free_in_buffer = sizeof dest->chunk;
    return true;
}

extern "C" {
static void vector_init_destination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDest*>(cinfo->dest);
    dest->pub.next_output_byte = dest->chunk;
    dest->pub.free_in_buffer = sizeof dest->chunk;
}

// libjpeg calls this when the chunk is full, so the whole chunk is appended. Returning TRUE tells
// libjpeg the buffer has been reset and it may continue.
static boolean vector_empty_output_buffer(j_compress_ptr cinfo)
{
    if (!AppendChunk(reinterpret_cast<VectorDest*>(cinfo->dest), sizeof VectorDest::chunk))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    return TRUE;
}

// At the end only the used part of the chunk is appended: its size minus what is still free.
static void vector_term_destination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDest*>(cinfo->dest);
    if (!AppendChunk(dest, sizeof dest->chunk - dest->pub.free_in_buffer))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
}
}

void VectorDestination(jpeg_compress_struct* cinfo, VectorDest& dest, std::vector<uint8_t>& bytes)
{
    dest.pub.init_destination = vector_init_destination;
    dest.pub.empty_output_buffer = vector_empty_output_buffer;
    dest.pub.term_destination = vector_term_destination;
    dest.bytes = &bytes;
    cinfo->dest = &dest.pub;
}

// One protected compression of RGB rows; no object with a destructor lives
// in this frame because libjpeg's errors jump back into it.
bool CompressRgb(const uint8_t* rgb, uint32_t width, uint32_t height, int quality, VectorDest& dest,
                 std::vector<uint8_t>& out)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = &err.pub;
    InstallErrors(err);
    // setjmp returns non-zero only when ErrorExit jumps back. The compressor is then destroyed and
    // the call reports failure, leaving partial bytes in `out` for the caller to clear.
    if (setjmp(err.recovery)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    VectorDestination(&cinfo, dest, out);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Input rows are packed width * 3 bytes with no padding.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// One protected transcoding; as above, no destructors in this frame.
bool Transcode(const uint8_t* jpeg, size_t size, VectorDest& dest, std::vector<uint8_t>& bytes)
{
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    ErrorManager err;
    in.err = &err.pub;
    out.err = &err.pub;
    InstallErrors(err);
    // haveOut is volatile so its value is reliable after the longjmp. The compressor is destroyed
    // only if it was created.
    volatile bool haveOut = false;
    if (setjmp(err.recovery)) {
        if (haveOut)
            jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        return false;
    }
    jpeg_create_decompress(&in);
    in.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_buffer_src(&in, const_cast<unsigned char*>(jpeg), static_cast<unsigned long>(size));
    jpeg_read_header(&in, TRUE);
    // Zero or oversized dimensions are refused from the header alone, before any coefficient
    // memory is allocated.
    if (!in.image_width || !in.image_height || !swfbitmap::SizeAllowed(in.image_width, in.image_height)) {
        jpeg_destroy_decompress(&in);
        return false;
    }
    // The DCT coefficients pass straight from decoder to encoder, so the image is rewritten
    // without being decoded to pixels.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_create_compress(&out);
    haveOut = true;
    out.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_copy_critical_parameters(&in, &out);
    // Sequential scans with the standard Huffman tables.
    out.progressive_mode = FALSE;
    out.optimize_coding = FALSE;
    VectorDestination(&out, dest, bytes);
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    // The decoder is finished only after compression, because the coefficient arrays written above
    // belong to its memory.
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return true;
}

}  // namespace

bool kroBitmap::BMP2JPEG(uint8_t bitCount, uint16_t width, uint16_t height, const uint8_t* pixels,
                         size_t pixelsLen, const uint8_t* palette, uint8_t quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (!pixels || !width || !height) return false;
    const size_t w = width, h = height;
    std::vector<uint8_t> rgb(w * h * 3);
    switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8: {
        // Index rows are padded to a multiple of 4; for example, width 5 gives a stride of 8.
        // Palette entries are 4 bytes apart, and their first three bytes are copied.
        const size_t stride = (w + 3) & ~size_t(3);
        if (!palette || pixelsLen < stride * h) return false;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                std::memcpy(&rgb[(y * w + x) * 3], palette + 4 * pixels[y * stride + x], 3);
        break;
    }
    case 16:
    case 24:
    case 32:
        // These depths are all read as 4 bytes per pixel. The first byte scales the next three;
        // for example, 128 and 200 give 200 * 128 / 255 = 100.
        if (pixelsLen < w * h * 4) return false;
        for (size_t i = 0; i < w * h; ++i) {
            const uint8_t* p = pixels + 4 * i;
            for (int k = 0; k < 3; ++k) rgb[3 * i + k] = static_cast<uint8_t>(p[k + 1] * p[0] / 255);
        }
        break;
    default: return false;
    }
    auto dest = std::make_unique<VectorDest>();
    // VectorDest is heap-allocated because it holds a 16 KB chunk. Quality above 100 is capped at
    // 100.
    if (CompressRgb(rgb.data(), width, height, quality > 100 ? 100 : quality, *dest, out)) return true;
    out.clear();
    return false;
}

bool kroBitmap::BMP2JPEG(uint8_t bitCount, uint16_t width, uint16_t height, const uint8_t* pixels,
                         size_t pixelsLen, const uint8_t* palette, const std::string& path, uint8_t quality)
{
    std::vector<uint8_t> jpeg;
    return BMP2JPEG(bitCount, width, height, pixels, pixelsLen, palette, quality, jpeg) &&
           WriteFileAtomic(path, jpeg.data(), jpeg.size());
}

int kroBitmap::Conver2Baseline(const uint8_t* jpeg, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    // Inputs that are null, empty or larger than kMaxJpegFile fail before libjpeg runs.
    if (!jpeg || !size || size > kMaxJpegFile) return -1;
    auto dest = std::make_unique<VectorDest>();
    if (Transcode(jpeg, size, *dest, out)) return 1;
    out.clear();
    return -1;
}

int kroBitmap::Conver2Baseline(const std::string& inPath, const std::string& outPath)
{
    std::vector<uint8_t> in, out;
    if (!ReadFileBounded(inPath, kMaxJpegFile, in) || Conver2Baseline(in.data(), in.size(), out) != 1) return -1;
    return WriteFileAtomic(outPath, out.data(), out.size()) ? 1 : -1;
}

std::unique_ptr<uint8_t[]> kroBitmap::MakeDwordAlignedBuf(const uint8_t* rgb, uint32_t width, uint32_t height,
                                                          uint32_t& rowBytes)
{
    // rowBytes is set before the checks, so it is filled in even when the result is null. It is
    // the 3-byte-per-pixel row rounded up to 4 bytes: width 5 gives 15 bytes padded to 16.
    // make_unique zero-fills the padding.
    rowBytes = static_cast<uint32_t>((uint64_t(width) * 24 + 31) / 32 * 4);
    if (!rgb || !width || !height || !swfbitmap::SizeAllowed(width, height)) return nullptr;
    auto out = std::make_unique<uint8_t[]>(size_t(rowBytes) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out.get() + size_t(y) * rowBytes, rgb + size_t(y) * width * 3, size_t(width) * 3);
    return out;
}

bool kroBitmap::VertFlipBuf(uint8_t* buffer, uint32_t rowBytes, uint32_t rows)
{
    if (!buffer) return false;
    std::vector<uint8_t> tmp(rowBytes);
    // Row i is swapped with row rows-1-i. With an odd row count the middle row stays where it is.
    for (uint32_t i = 0; i < rows / 2; ++i) {
        uint8_t* a = buffer + size_t(i) * rowBytes;
        uint8_t* b = buffer + size_t(rows - 1 - i) * rowBytes;
        std::memcpy(tmp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp.data(), rowBytes);
    }
    return true;
}

bool kroBitmap::BGRFromRGB(uint8_t* buffer, uint32_t width, uint32_t height)
{
    if (!buffer) return false;
    const size_t pixels = size_t(width) * height;
    // Swapping the first and third byte of each 3-byte pixel turns RGB into BGR, and applying it
    // again turns it back.
    for (size_t i = 0; i < pixels; ++i) std::swap(buffer[3 * i], buffer[3 * i + 2]);
    return true;
}

// --- palette images from SWF bitmap bodies ---------------------------------

namespace {

// The JPEGTables body kept for the DefineBits images that follow; per thread,
// so decoders on worker threads never share it.
thread_local std::vector<uint8_t> t_jpegTables;
thread_local bool t_haveTables = false;

// What one quantised decoding produced; lives outside the frame libjpeg's
// errors jump back into.
struct PaletteOut {
    std::vector<uint8_t> pixels;
    std::vector<kroColor> colours;
    uint32_t width = 0, height = 0;
    int components = 0;
    bool progressive = false;
};

// assign runs inside the protected decode frame, so an allocation failure is caught here rather
// than thrown through libjpeg.
bool SizePixels(PaletteOut& out, size_t n)
{
    try {
        out.pixels.assign(n, 0);
        return true;
    } catch (...) {
        return false;
    }
}

enum class Stream { TablesOnly, Image, TablesThenImage };

// One protected run over memory with libjpeg's colour quantisation; no object
// with a destructor lives in this frame. `tables`, when given, is read first
// as a tables-only stream. A cut image ends in a fake end-of-image marker.
bool QuantisedDecode(const uint8_t* tables, size_t tablesLen, const uint8_t* data, size_t size, Stream kind,
                     PaletteOut& out)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = &err.pub;
    InstallErrors(err);
    if (setjmp(err.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    if (tables) {
        jpeg_buffer_src(&cinfo, const_cast<unsigned char*>(tables), static_cast<unsigned long>(tablesLen));
        // With require_image FALSE, anything other than a tables-only header means the stored
        // tables are not usable.
        if (jpeg_read_header(&cinfo, FALSE) != JPEG_HEADER_TABLES_ONLY) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    // Tables must be whole: a cut stream would read as tables only.
    jpeg_buffer_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size),
                    kind != Stream::TablesOnly);
    // Only an Image stream demands an image here. The other kinds accept a tables-only header,
    // which TablesOnly reports at once and TablesThenImage reads past.
    int header = jpeg_read_header(&cinfo, kind == Stream::Image ? TRUE : FALSE);
    if (kind == Stream::TablesOnly) {
        jpeg_destroy_decompress(&cinfo);
        return header == JPEG_HEADER_TABLES_ONLY;
    }
    // A body may open with a tables-only stream; the image follows it.
    if (header == JPEG_HEADER_TABLES_ONLY) header = jpeg_read_header(&cinfo, TRUE);
    if (header != JPEG_HEADER_OK || !cinfo.image_width || !cinfo.image_height ||
        !swfbitmap::SizeAllowed(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Quantisation yields one colour-map index per output pixel, which is why only one output
    // component is accepted below.
    cinfo.quantize_colors = TRUE;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.components = cinfo.output_components;
    out.progressive = cinfo.progressive_mode != 0;
    const size_t w = out.width;
    if (out.components != 1 || !SizePixels(out, w * out.height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY line =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(w), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t row = cinfo.output_scanline;
        // A short read stops the loop, and the remaining rows stay at index 0.
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
        std::memcpy(out.pixels.data() + row * w, line[0], w);
    }
    // Grey images have one colour-map row; colour images three.
    const int rows = cinfo.out_color_components;
    const int count = std::min(cinfo.actual_number_of_colors, 256);
    for (int i = 0; i < count && out.colours.size() < 256; ++i) {
        const uint8_t r = cinfo.colormap[0][i];
        const uint8_t g = rows >= 3 ? cinfo.colormap[1][i] : r;
        const uint8_t b = rows >= 3 ? cinfo.colormap[2][i] : r;
        out.colours.emplace_back(r, g, b);  // never reallocates past the reserve
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Reserving 256 colours here, outside the protected frame, means the emplace_back calls inside it
// never allocate.
bool Decode(const uint8_t* tables, size_t tablesLen, const uint8_t* data, size_t size, Stream kind, PaletteOut& out)
{
    out.colours.reserve(256);
    return QuantisedDecode(tables, tablesLen, data, size, kind, out);
}

}  // namespace

kroBitmap::~kroBitmap()
{
    if (t_haveTables) {
        t_jpegTables.clear();
        t_haveTables = false;
    }
}

void kroBitmap::Clear()
{
    m_width = m_height = m_rowBytes = m_srcBytesPerPixel = m_components = 0;
    m_bProgressive = false;
    m_pPixels.clear();
    m_pColormap.clear();
    m_pAlpha.clear();
}

int kroBitmap::readJpegTables(const uint8_t* data, size_t size)
{
    // Only one tables body is kept per thread. A second call fails until the tables are dropped.
    // The body is checked to be tables-only before it is stored.
    if (t_haveTables || !data || !size || size > kMaxJpegFile) return -1;
    PaletteOut unused;
    if (!Decode(nullptr, 0, data, size, Stream::TablesOnly, unused)) return -1;
    t_jpegTables.assign(data, data + size);
    t_haveTables = true;
    return 0;
}

namespace {

void TakeDecoded(kroBitmap& b, PaletteOut& out)
{
    // There is one index byte per pixel, so the row length equals the width.
    b.m_width = b.m_rowBytes = int32_t(out.width);
    b.m_height = int32_t(out.height);
    b.m_components = out.components;
    b.m_bProgressive = out.progressive;
    b.m_pPixels = std::move(out.pixels);
    b.m_pColormap = std::move(out.colours);
}

}  // namespace

int kroBitmap::buildFromJpegAbbreviatedData(const uint8_t* data, size_t size)
{
    Clear();
    // This fails unless readJpegTables succeeded earlier on the same thread.
    if (!t_haveTables || !data || !size) return -1;
    PaletteOut out;
    if (!Decode(t_jpegTables.data(), t_jpegTables.size(), data, size, Stream::Image, out)) return -1;
    TakeDecoded(*this, out);
    return 0;
}

int kroBitmap::buildFromJpegInterchangeData(const uint8_t* data, size_t size, bool hasAlpha, size_t alphaOffset)
{
    Clear();
    // alphaOffset ends the JPEG part; the zlib alpha plane runs from there to `size`.
    if (!data || size < 4 || (hasAlpha && alphaOffset > size)) return -1;
    const size_t jpegLen = hasAlpha ? alphaOffset : size;
    // Older bodies open with an end-of-image marker before the start of
    // image; read them as an empty tables stream, on a copy.
    std::vector<uint8_t> jpeg(data, data + jpegLen);
    // FF D9 FF D8 becomes FF D8 FF D9, an empty stream that reads as tables only. The
    // TablesThenImage read then finds the real image behind it.
    if (jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD9 && jpeg[2] == 0xFF && jpeg[3] == 0xD8) {
        jpeg[1] = 0xD8;
        jpeg[3] = 0xD9;
    }
    PaletteOut out;
    if (!Decode(nullptr, 0, jpeg.data(), jpeg.size(), Stream::TablesThenImage, out)) return -1;
    TakeDecoded(*this, out);
    if (hasAlpha) {
        std::vector<uint8_t> alpha(size_t(m_width) * m_height);
        const std::span<uint8_t> parts[] = {alpha};
        // The alpha plane is inflated into one byte per decoded pixel. If that fails, the whole
        // bitmap is cleared.
        if (!swfbitmap::InflateParts(data + alphaOffset, size - alphaOffset, parts, swfbitmap::InflateEnd::StreamEnd)) {
            Clear();
            return -1;
        }
        m_pAlpha = std::move(alpha);
    }
    return 0;
}

namespace {

// The index of `c` among the colours: its own entry, a new one while fewer
// than 256 exist, else the nearest.
uint8_t PaletteIndex(std::vector<kroColor>& colours, const kroColor& c)
{
    // A colour matches only on red, green and blue; alpha is ignored.
    for (size_t i = 0; i < colours.size(); ++i)
        if (colours[i].red == c.red && colours[i].green == c.green && colours[i].blue == c.blue)
            return uint8_t(i);
    if (colours.size() < 256) {
        colours.push_back(c);
        return uint8_t(colours.size() - 1);
    }
    // Once all 256 entries are used, the entry with the smallest squared RGB distance is chosen.
    size_t best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int dr = colours[i].red - c.red, dg = colours[i].green - c.green, db = colours[i].blue - c.blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

// A 5-bit value is widened to 8 bits by repeating its top bits. For example, 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132.
uint8_t Widen5(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

}  // namespace

int kroBitmap::buildFromZlibData(const uint8_t* data, size_t size, int32_t width, int32_t height, int format,
                                 int colorTableSize)
{
    Clear();
    if (!data || width <= 0 || height <= 0 || !swfbitmap::SizeAllowed(uint32_t(width), uint32_t(height))) return -1;
    const size_t w = size_t(width), h = size_t(height);
    m_width = m_rowBytes = width;
    m_height = height;
    if (format == 3) {
        // The table holds colorTableSize + 1 entries of 3 bytes each, so 255 gives 256 entries.
        // Indices follow in rows padded to 4 bytes, with width 5 stored as 8.
        if (colorTableSize < 0 || colorTableSize > 255) return -1;
        const size_t padded = (w + 3) & ~size_t(3);
        std::vector<uint8_t> table((size_t(colorTableSize) + 1) * 3), indices(padded * h);
        const std::span<uint8_t> parts[] = {table, indices};
        if (!swfbitmap::InflateParts(data, size, parts, swfbitmap::InflateEnd::StreamEnd)) {
            Clear();
            return -1;
        }
        // The width becomes the padded row length, so padding columns are kept as pixels.
        m_width = m_rowBytes = int32_t(padded);
        m_srcBytesPerPixel = 1;
        for (size_t i = 0; i + 2 < table.size(); i += 3) m_pColormap.emplace_back(table[i], table[i + 1], table[i + 2]);
        m_pPixels = std::move(indices);
        return 0;
    }
    if (format != 4 && format != 5) {
        Clear();
        return -1;
    }
    m_srcBytesPerPixel = format == 4 ? 2 : 4;
    // Rows of 15-bit pixels are padded to 4 bytes.
    const size_t stride = format == 4 ? (w * 2 + 3) & ~size_t(3) : w * 4;
    std::vector<uint8_t> raw(stride * h);
    const std::span<uint8_t> parts[] = {raw};
    if (!swfbitmap::InflateParts(data, size, parts, swfbitmap::InflateEnd::StreamEnd)) {
        Clear();
        return -1;
    }
    m_pPixels.resize(w * h);
    m_pColormap.reserve(256);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            kroColor c;
            if (format == 4) {
                // The 16 bits are read high byte first, with red in bits 10 to 14, green in bits 5
                // to 9 and blue in bits 0 to 4.
                const unsigned v = unsigned(raw[y * stride + 2 * x]) << 8 | raw[y * stride + 2 * x + 1];
                // Masking with 0xE0 keeps 3 bits per channel, so at most 512 colours arise. For
                // example, Widen5(31) = 255 becomes 224. The first 256 distinct colours get their
                // own entries and later ones map to the nearest entry.
                c = kroColor(Widen5((v >> 10) & 31) & 0xE0, Widen5((v >> 5) & 31) & 0xE0, Widen5(v & 31) & 0xE0, 255);
            } else {
                const uint8_t* p = &raw[y * stride + 4 * x];
                // The first byte is alpha and the next three are red, green and blue.
                c = kroColor(p[1] & 0xE0, p[2] & 0xE0, p[3] & 0xE0, p[0]);
            }
            m_pPixels[y * w + x] = PaletteIndex(m_pColormap, c);
        }
    return 0;
}

std::unique_ptr<uint8_t[]> kroBitmap::JpegFileToRGB(const std::string& path, int32_t& width, int32_t& height)
{
    width = height = 0;
    unsigned char* rgb = nullptr;
    int w = 0, h = 0;
    if (!JPEGInfo::DecompressJPEGImage(path.c_str(), &rgb, &w, &h)) return nullptr;
    width = w;
    height = h;
    // The returned pointer takes the decoder's buffer and frees it with delete[].
    return std::unique_ptr<uint8_t[]>(rgb);
}

std::unique_ptr<kroBitmap> kroBitmap::Clone() const
{
    auto copy = std::make_unique<kroBitmap>(0, m_value);
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_rowBytes = m_rowBytes;
    copy->m_srcBytesPerPixel = m_srcBytesPerPixel;
    // The vectors are copied by value, so the clone shares no pixel, colour or alpha storage with
    // this bitmap.
    copy->m_pPixels = m_pPixels;
    copy->m_pColormap = m_pColormap;
    copy->m_pAlpha = m_pAlpha;
    return copy;
}
