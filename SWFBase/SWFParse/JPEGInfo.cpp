/*
 * Decodes JPEG data with libjpeg, from memory or from an open file, and reworks raw SWF JPEG byte
 * streams. One routine, Run, drives libjpeg up to a chosen Stage and fills a Job with the output
 * size and, at the last stage, an RGB buffer. The public JPEGInfo methods differ only in the stage
 * they ask for and in how they hand back the Job. libjpeg errors longjmp back into Run, which
 * destroys the decompressor and fails. RunOn then frees any partial buffer and zeroes the Job, so
 * a failed run reads as 0 x 0. UniteTableStream and TransTableStream splice a tables stream into
 * an image before its start-of-scan marker and pass the bytes to swfbitmap::HandBack.
 */
#include "SWFBase/SWFParse/JPEGInfo.h"

#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Memory libjpeg may use for one image (coefficient buffers of progressive
// images included); more fails instead of exhausting memory.
constexpr long kMaxJpegMemory = 384L * 1024 * 1024;

// libjpeg's source record followed by our buffer.
struct BufferSource {
    // Must stay first: libjpeg keeps only a jpeg_source_mgr pointer, and jpeg_buffer_src casts
    // that pointer back to BufferSource.
    jpeg_source_mgr pub;
    unsigned char* start;
    unsigned long length;
};

// pub must stay first so that errorExit can cast cinfo->err back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    // Filled by setjmp in Run. It is valid only while that Run call is on the stack.
    jmp_buf recovery;
};

// libjpeg would print its messages on stderr: a warning (corrupt data it
// reads past) is dropped, a fatal error becomes the bitmap's failure result.
void errorExit(j_common_ptr cinfo)
{
    // libjpeg expects error_exit never to return. The jump makes setjmp in Run return 1, and Run
    // then destroys the decompressor and returns false.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
}

void dropMessage(j_common_ptr cinfo, int msgLevel)
{
    // Negative levels are warnings and are counted as libjpeg's default would count them. Trace
    // levels (0 and up) are ignored, and nothing is printed.
    if (msgLevel < 0)
        ++cinfo->err->num_warnings;
}

// Replaces libjpeg's printer, so no message text reaches stderr.
void noOutput(j_common_ptr) {}

}  // namespace

extern "C" {
// Nothing to prepare: jpeg_buffer_src has already installed the whole buffer.
static void buffer_init_source(j_decompress_ptr) {}

static boolean buffer_fill_input_buffer(j_decompress_ptr cinfo)
{
    // Called only once every byte is consumed. Because the buffer holds the whole input, no more
    // can come, and ERREXIT jumps through errorExit.
    ERREXIT(cinfo, JERR_INPUT_EMPTY);
    return FALSE;
}

static boolean buffer_fill_fake_end(j_decompress_ptr cinfo)
{
    // Static, so the pointer handed to libjpeg stays valid after return. Each later call feeds the
    // end marker again.
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEnd;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

static void buffer_skip_input_data(j_decompress_ptr cinfo, long n)
{
    // libjpeg may pass zero or a negative count; both mean nothing to skip.
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // The skip is clamped to what is left, e.g. n = 100 with 30 bytes left skips 30. The empty
    // buffer then sends the next read to fill_input_buffer.
    const size_t skip = std::min<size_t>(size_t(n), src->bytes_in_buffer);
    src->next_input_byte += skip;
    src->bytes_in_buffer -= skip;
}

// The caller owns the buffer, so there is nothing to release.
static void buffer_term_source(j_decompress_ptr) {}
}

void jpeg_buffer_src(jpeg_decompress_struct* cinfo, unsigned char* buffer, unsigned long size, bool fakeEnd)
{
    // The source record is allocated once, in the permanent pool, so a second call on the same
    // decompressor reuses it. jpeg_destroy_decompress frees it.
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(BufferSource)));
    }
    auto* src = reinterpret_cast<BufferSource*>(cinfo->src);
    src->pub.init_source = buffer_init_source;
    src->pub.fill_input_buffer = fakeEnd ? buffer_fill_fake_end : buffer_fill_input_buffer;
    src->pub.skip_input_data = buffer_skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = buffer_term_source;
    src->start = buffer;
    src->length = size;
    src->pub.next_input_byte = buffer;
    // A null buffer counts as empty, so the first read goes straight to fill_input_buffer.
    src->pub.bytes_in_buffer = buffer ? size : 0;
}

namespace {

// Where the bytes come from: memory or an open file.
struct Input {
    // Run reads from the file whenever file is set; data and size are used only otherwise.
    unsigned char* data = nullptr;
    unsigned long size = 0;
    FILE* file = nullptr;
};

// Ordered stop points: Header reads only the header, Start also starts decompression, Decode
// produces every row.
enum class Stage { Header, Start, Decode };

// What one protected run produced. Lives outside the frame that calls setjmp,
// so its contents are well defined after a jump back.
struct Job {
    Stage stage = Stage::Header;
    unsigned long width = 0;
    unsigned long height = 0;
    // Stays null unless the run reaches Stage::Decode.
    unsigned char* rgb = nullptr;  // new[], owned by the caller of Run
};

// Puts one decoded scanline into row n of the RGB image.
void j_putRGBScanline(const JSAMPLE* line, unsigned long width, unsigned char* rgb, unsigned long n)
{
    // Row n starts at n * width * 3; e.g. width 21, row 2 starts at byte 126.
    std::memcpy(rgb + n * width * 3, line, width * 3);
}

void j_putGrayScanlineToRGB(const JSAMPLE* line, unsigned long width, unsigned char* rgb,
                            unsigned long n)
{
    unsigned char* row = rgb + n * width * 3;
    for (unsigned long x = 0; x < width; ++x)
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[x];
}

void PutCmykScanline(const JSAMPLE* line, unsigned long width, unsigned char* rgb, unsigned long n,
                     bool inverted)
{
    unsigned char* row = rgb + n * width * 3;
    for (unsigned long x = 0; x < width; ++x) {
        // Adobe files store the inks inverted (255 = no ink).
        unsigned c = line[4 * x], m = line[4 * x + 1], y = line[4 * x + 2], k = line[4 * x + 3];
        // Non-Adobe data is taken as 255 = full ink and flipped. From here on, each value is the
        // light the ink lets through.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // This is a rounded product scaled back to 0..255; e.g. c = 255 and k = 128 give (32640 +
        // 127) / 255 = 128.
        row[3 * x] = uint8_t((c * k + 127) / 255);
        row[3 * x + 1] = uint8_t((m * k + 127) / 255);
        row[3 * x + 2] = uint8_t((y * k + 127) / 255);
    }
}

// Runs libjpeg up to `until`; false on any libjpeg error or a refused image.
// No object with a destructor lives in this frame: libjpeg's errors jump here.
bool Run(const Input& in, Stage until, Job& job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = dropMessage;
    err.pub.output_message = noOutput;
    // A nonzero return means errorExit jumped here from inside a libjpeg call.
    if (setjmp(err.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Must follow jpeg_create_decompress, which sets up the memory manager this limit belongs to.
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    if (in.file)
        jpeg_stdio_src(&cinfo, in.file);
    else
        jpeg_buffer_src(&cinfo, in.data, in.size);
    // TRUE makes a stream that holds only tables, with no image, an error.
    jpeg_read_header(&cinfo, TRUE);
    // Check the sizes before libjpeg allocates anything for them.
    if (!swfbitmap::SizeAllowed(cinfo.image_width, cinfo.image_height) || cinfo.image_width == 0 ||
        cinfo.image_height == 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = false;
    // CMYK and YCCK are both asked for as CMYK and converted to RGB in PutCmykScanline. Grayscale
    // keeps its one component, and every other space is asked for as RGB.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
    } else if (cinfo.jpeg_color_space != JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_RGB;
    }
    // Fills output_width, output_height and output_components without decoding, so the Header
    // stage can report them.
    jpeg_calc_output_dimensions(&cinfo);
    job.width = cinfo.output_width;
    job.height = cinfo.output_height;
    const int components = cinfo.output_components;
    // Only counts that one of the three row writers handles are accepted.
    if (components != 1 && components != 3 && !(cmyk && components == 4)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (until == Stage::Header) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // May allocate large buffers (e.g. progressive coefficients) under the memory limit. Reaching
    // Start shows that libjpeg accepts the image.
    jpeg_start_decompress(&cinfo);
    job.width = cinfo.output_width;
    job.height = cinfo.output_height;
    if (until == Stage::Start) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    const unsigned long w = cinfo.output_width;
    // Zero-filled, so rows libjpeg never delivers hold black, not old heap bytes.
    job.rgb = new (std::nothrow) unsigned char[size_t(w) * cinfo.output_height * 3]();
    if (!job.rgb) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A one-row sample buffer in the image pool, freed by jpeg_destroy_decompress; e.g. 21 pixels
    // of CMYK take 84 samples.
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(w * components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows that are never delivered stay zero.
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1)
            break;
        // jpeg_read_scanlines has already advanced output_scanline past the row it filled.
        const unsigned long n = cinfo.output_scanline - 1;
        if (components == 1)
            j_putGrayScanlineToRGB(line[0], w, job.rgb, n);
        else if (components == 3)
            j_putRGBScanline(line[0], w, job.rgb, n);
        else
            PutCmykScanline(line[0], w, job.rgb, n, cinfo.saw_Adobe_marker);
    }
    // Reads the rest of the stream. An error here also jumps back, and RunOn frees the filled
    // buffer.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool RunOn(const Input& in, Stage until, Job& job)
{
    // With no source at all, it fails before libjpeg is touched.
    if (!in.file && !in.data)
        return false;
    if (Run(in, until, job))
        return true;
    // After a failure rgb is either null or a partly filled buffer. Resetting the Job makes
    // callers that ignore the result read 0 x 0.
    delete[] job.rgb;
    job = Job{};
    return false;
}

// Runs over a file opened "rb", closing it on every way out.
bool RunOnFile(char const* path, Stage until, Job& job)
{
    if (!path)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    Input in;
    in.file = f;
    const bool ok = RunOn(in, until, job);
    // The file is closed whether RunOn succeeded or not.
    std::fclose(f);
    return ok;
}

Input Memory(unsigned char* data, unsigned long size)
{
    Input in;
    in.data = data;
    in.size = size;
    return in;
}

// Reads p[0] and p[1]; the caller must guarantee that both exist.
bool Marker(const uint8_t* p, uint8_t second) { return p[0] == 0xFF && p[1] == second; }

bool DecompressInto(Job& job, unsigned char** rgb, int* width, int* height)
{
    // Ownership passes to the caller when rgb is given; otherwise the decoded buffer is freed
    // here.
    if (rgb)
        *rgb = job.rgb;
    else
        delete[] job.rgb;
    if (width)
        *width = int(job.width);
    if (height)
        *height = int(job.height);
    // Always true, so it can follow RunOn in a && chain.
    return true;
}

// Called before decoding, so a failure leaves null and zero sizes.
void ClearRgb(unsigned char** rgb, int* width, int* height)
{
    if (rgb)
        *rgb = nullptr;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

}  // namespace

bool JPEGInfo::IsJPEGFile(char const* path)
{
    Job job;
    // Succeeds only if both the header and the start of decompression succeed.
    return RunOnFile(path, Stage::Start, job);
}

bool JPEGInfo::IsJPEGFile(unsigned char* data, unsigned long size)
{
    Job job;
    return RunOn(Memory(data, size), Stage::Start, job);
}

void JPEGInfo::GetJPEGRect(unsigned char* data, unsigned long size, unsigned long* width,
                           unsigned long* height)
{
    Job job;
    // The result is ignored on purpose: a failed run leaves the Job zeroed, so the outputs become
    // 0.
    RunOn(Memory(data, size), Stage::Header, job);
    if (width)
        *width = job.width;
    if (height)
        *height = job.height;
}

void JPEGInfo::GetJPEGRect(char const* path, unsigned long* width, unsigned long* height)
{
    Job job;
    RunOnFile(path, Stage::Header, job);
    if (width)
        *width = job.width;
    if (height)
        *height = job.height;
}

bool JPEGInfo::DecompressJPEGImage(unsigned char* data, unsigned long size, unsigned char** rgb,
                                   int* width, int* height)
{
    ClearRgb(rgb, width, height);
    Job job;
    return RunOn(Memory(data, size), Stage::Decode, job) && DecompressInto(job, rgb, width, height);
}

bool JPEGInfo::DecompressJPEGImage(char const* path, unsigned char** rgb, int* width, int* height)
{
    ClearRgb(rgb, width, height);
    Job job;
    return RunOnFile(path, Stage::Decode, job) && DecompressInto(job, rgb, width, height);
}

unsigned char JPEGInfo::GetImageDataFromJPEG(unsigned char* data, unsigned long size,
                                             unsigned char** out, unsigned long* outSize)
{
    // Without both outputs nothing is decoded, and 0 is returned.
    if (!out || !outSize)
        return 0;
    Job job;
    if (!RunOn(Memory(data, size), Stage::Decode, job))
        return 0;
    // Frees the RGB buffer on every way out, including when make_unique throws.
    std::unique_ptr<unsigned char[]> rgb(job.rgb);
    const size_t pixels = size_t(job.width) * job.height;
    auto argb = std::make_unique<unsigned char[]>(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        // Each ARGB pixel is alpha 255 followed by the three RGB bytes; e.g. pixel 1 copies
        // rgb[3..5] into argb[5..7].
        argb[4 * i] = 255;
        std::memcpy(&argb[4 * i + 1], &rgb[3 * i], 3);
    }
    *out = argb.release();
    *outSize = pixels * 4;
    return 32;
}

void JPEGInfo::UniteTableStream(unsigned char* tables, unsigned long tablesSize,
                                unsigned char* image, unsigned long imageSize, unsigned char** out,
                                unsigned long* outSize)
{
    // Fewer than 4 bytes cannot hold both SOI and EOI. The outputs are then left untouched.
    if (!out || !outSize || !image || imageSize < 4)
        return;
    // The tables stream must begin with SOI, end with EOI and hold something in between. If either
    // stream fails its check, the image is copied unchanged.
    const bool tablesOk = tables && tablesSize > 4 && Marker(tables, 0xD8) &&
                          Marker(tables + tablesSize - 2, 0xD9);
    const bool imageOk = Marker(image, 0xD8) && Marker(image + imageSize - 2, 0xD9);
    std::vector<uint8_t> result;
    if (tablesOk && imageOk) {
        // With no start-of-scan marker, the tables go just before the image's EOI.
        size_t sos = imageSize - 2;
        for (size_t i = 0; i + 1 < imageSize; ++i)
            if (Marker(image + i, 0xDA)) {
                sos = i;
                break;
            }
        // The image plus the tables minus the tables' own SOI and EOI; e.g. 6 + 8 - 4 = 10 bytes.
        result.reserve(size_t(tablesSize) + imageSize - 4);
        result.insert(result.end(), image, image + sos);
        result.insert(result.end(), tables + 2, tables + tablesSize - 2);
        result.insert(result.end(), image + sos, image + imageSize);
    } else {
        result.assign(image, image + imageSize);
    }
    swfbitmap::HandBack(result, out, outSize);
}

void JPEGInfo::TransTableStream(unsigned char* data, unsigned long size, unsigned char** out,
                                unsigned long* outSize)
{
    // Shorter input produces nothing, and the outputs stay as they were.
    if (!out || !outSize || !data || size < 8)
        return;
    *out = nullptr;
    *outSize = 0;
    // Older files begin with FF D9 FF D8; read as FF D8 FF D9, the input untouched.
    std::vector<uint8_t> d(data, data + size);
    // The swap is made on the copy d, so the caller's data is unchanged.
    if (Marker(d.data(), 0xD9) && Marker(d.data() + 2, 0xD8)) {
        d[1] = 0xD8;
        d[3] = 0xD9;
    }
    if (!Marker(d.data(), 0xD8))
        return;
    const bool endsWithEoi = Marker(d.data() + size - 2, 0xD9);
    // Looks for a second SOI, starting past the first.
    for (size_t p = 2; p + 1 < size; ++p) {
        if (!Marker(d.data() + p, 0xD8))
            continue;
        // A split needs an EOI just before the SOI, room for a tables stream (p >= 4), at least 4
        // image bytes and an EOI at the very end. E.g. FF D8 11 FF D9 FF D8 ... splits at p = 5.
        if (p >= 4 && p < size - 3 && Marker(d.data() + p - 2, 0xD9) && endsWithEoi) {
            // UniteTableStream hands back the merged result itself.
            UniteTableStream(d.data(), p, d.data() + p, size - p, out, outSize);
            return;
        }
    }
    // With no split found, the whole stream, with any header swap applied, is returned.
    swfbitmap::HandBack(d, out, outSize);
}
