#include "VAVIza/CSWFLib/kroBitmap.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Memory libjpeg may use for one image; more fails instead of exhausting memory.
constexpr long kMaxJpegMemory = 384L * 1024 * 1024;
// Largest JPEG file read for transcoding.
constexpr size_t kMaxJpegFile = 256u << 20;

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

static boolean vector_empty_output_buffer(j_compress_ptr cinfo)
{
    if (!AppendChunk(reinterpret_cast<VectorDest*>(cinfo->dest), sizeof VectorDest::chunk))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    return TRUE;
}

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
    if (!in.image_width || !in.image_height || !swfbitmap::SizeAllowed(in.image_width, in.image_height)) {
        jpeg_destroy_decompress(&in);
        return false;
    }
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
        if (pixelsLen < w * h * 4) return false;
        for (size_t i = 0; i < w * h; ++i) {
            const uint8_t* p = pixels + 4 * i;
            for (int k = 0; k < 3; ++k) rgb[3 * i + k] = static_cast<uint8_t>(p[k + 1] * p[0] / 255);
        }
        break;
    default: return false;
    }
    auto dest = std::make_unique<VectorDest>();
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
    for (size_t i = 0; i < pixels; ++i) std::swap(buffer[3 * i], buffer[3 * i + 2]);
    return true;
}
