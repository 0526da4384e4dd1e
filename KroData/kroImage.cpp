/*
 * Keeps an image's encoded bytes in m_data together with the width, height and depth read from
 * them, and turns those bytes into the other forms callers ask for. Bytes arrive through
 * SetRawData, through ReadImageData (which picks a loader by the file's content and turns BMP
 * files into PNG), or through ReadFromBinStream. The PNG, BMP and JPEG helpers measure the size,
 * which GetBoundsRect and the alpha plane then use. GetImagePixelData is the single decoding step,
 * and GetImageJPEGData builds on it for images that are not JPEG. Pixel buffers handed out are
 * new[]; JPEG and alpha buffers are malloc'ed.
 */
#include "KroData/kroImage.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KroData/kroBinStream.h"
#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"

namespace kroData {

namespace {

// Larger image files are refused rather than read into memory.
constexpr size_t kMaxImageFile = size_t(256) << 20;

// Narrows a measured side to the 16-bit size fields, clamping instead of wrapping: a reported
// width of 70000 becomes 65535, not 4464.
uint16_t Side(unsigned long v) { return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v); }

// Takes a new[] buffer from the image helpers.
std::vector<uint8_t> Take(unsigned char* data, unsigned long size)
{
    // The unique_ptr frees the helper's buffer with delete[] once its bytes are in the vector,
    // even if building the vector throws; a null buffer gives an empty vector whatever size says.
    std::unique_ptr<unsigned char[]> owner(data);
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

unsigned char* MallocCopy(const uint8_t* data, size_t size)
{
    // Asks for at least one byte so that an empty input still yields a buffer the caller can
    // free(); only a null return means the allocation failed.
    auto* p = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (p && size) std::memcpy(p, data, size);
    return p;
}

}  // namespace

kroImage::~kroImage() = default;

void kroImage::SetRawData(unsigned long length, const unsigned char* data, GImageType type, bool)
{
    // A null pointer or a zero length gives the empty range [data, data), so the image ends up
    // with no bytes instead of reading through null.
    m_data.assign(data, data && length ? data + length : data);
    m_type = type;
    if (type == gimagePNG) {
        if (ParsePNGImage() != gimagePNG) m_type = gimageNone;
    } else if (type == gimageBMP) {
        if (ParseBMPImage() != gimageBMP) m_type = gimageNone;
    } else {
        // Any other type, gimageNone included, is measured as JPEG, and m_type keeps the given
        // value even when no size is found.
        unsigned long w = 0, h = 0;
        if (!m_data.empty()) JPEGInfo::GetJPEGRect(m_data.data(), m_data.size(), &w, &h);
        m_width = Side(w);
        m_height = Side(h);
    }
}

GImageType kroImage::ParsePNGImage()
{
    // Width, height and depth change only when the helper accepts the header; on failure the old
    // size values stay. ParseBMPImage works the same way.
    if (m_data.empty()) return gimageNone;
    unsigned short w = 0, h = 0;
    unsigned char depth = 0;
    if (!PNGInfo::GetPNGParams(m_data.data(), m_data.size(), &w, &h, &depth)) return gimageNone;
    m_width = w;
    m_height = h;
    m_bitDepth = depth;
    return gimagePNG;
}

GImageType kroImage::ParseBMPImage()
{
    if (m_data.empty()) return gimageNone;
    unsigned short w = 0, h = 0;
    unsigned char depth = 0;
    if (!BMPInfo::GetBMPParams(m_data.data(), m_data.size(), &w, &h, &depth)) return gimageNone;
    m_width = w;
    m_height = h;
    m_bitDepth = depth;
    return gimageBMP;
}

bool kroImage::ReadImageData(const char* path)
{
    // The file is opened only to read up to three leading bytes. m_data is cleared only after that
    // open succeeds, so a null path or a missing file leaves the current image as it was.
    if (!path) return false;
    unsigned char head[3] = {0, 0, 0};
    size_t got = 0;
    {
        FILE* f = std::fopen(path, "rb");
        if (!f) return false;
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    m_data.clear();
    GImageType type = gimageNone;
    // The 'BM' test is made here on the head bytes and comes first; the JPEG and PNG checks are
    // made by the helpers on the path. A file that matches none stays gimageNone.
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') type = ReadBMPImage(path);
    else if (JPEGInfo::IsJPEGFile(path)) type = ReadJPEGImage(path);
    else if (PNGInfo::IsPNGFile(path)) type = ReadPNGImage(path);
    m_type = type;
    if (type == gimageNone) {
        m_data.clear();
        return false;
    }
    // m_loadType records the type that was reached, so a BMP file loads with gimagePNG; on failure
    // it keeps its old value.
    m_loadType = type;
    return true;
}

GImageType kroImage::ReadBMPImage(const char* path)
{
    std::vector<uint8_t> file;
    m_data.clear();
    // The whole file is read, up to kMaxImageFile, and converted to PNG bytes; the BMP bytes
    // themselves are not kept.
    if (!ReadFileBounded(path, kMaxImageFile, file) || file.empty()) return gimageNone;
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    if (!PNGInfo::CreatePNGImageDataFromBMP(&png, &pngSize, file.data(), file.size(), false)) {
        delete[] png;
        return gimageNone;
    }
    m_data = Take(png, pngSize);
    // The converted PNG is parsed again so that width, height and depth come from the stored
    // bytes; if the PNG parser rejects the conversion, no data is left.
    if (ParsePNGImage() != gimagePNG) {
        m_data.clear();
        return gimageNone;
    }
    return gimagePNG;
}

GImageType kroImage::ReadJPEGImage(const char* path)
{
    std::vector<uint8_t> file;
    // A failed read gives empty data and gimageNone. Any non-empty file is kept as JPEG even when
    // no size can be read, because only emptiness is tested.
    if (!ReadFileBounded(path, kMaxImageFile, file)) file.clear();
    m_data = std::move(file);
    unsigned long w = 0, h = 0;
    if (!m_data.empty()) JPEGInfo::GetJPEGRect(m_data.data(), m_data.size(), &w, &h);
    m_width = Side(w);
    m_height = Side(h);
    return m_data.empty() ? gimageNone : gimageJPEG;
}

GImageType kroImage::ReadPNGImage(const char* path)
{
    std::vector<uint8_t> file;
    if (!ReadFileBounded(path, kMaxImageFile, file)) file.clear();
    m_data = std::move(file);
    if (ParsePNGImage() != gimagePNG) {
        m_data.clear();
        return gimageNone;
    }
    return gimagePNG;
}

unsigned char kroImage::GetImagePixelData(unsigned char* palette, unsigned char** pixels, unsigned long* length) const
{
    if (!pixels || !length) return 0;
    *pixels = nullptr;
    *length = 0;
    if (m_data.empty()) return 0;
    // The decoders may touch their input; they get a private copy.
    std::vector<uint8_t> copy(m_data);
    unsigned char depth = 0;
    // PNG and BMP decoding needs the palette buffer and is skipped without one, which leaves depth
    // 0; JPEG decodes without it.
    switch (m_type) {
    case gimageJPEG:
        depth = JPEGInfo::GetImageDataFromJPEG(copy.data(), copy.size(), pixels, length);
        break;
    case gimagePNG:
        if (palette) depth = PNGInfo::GetImageDataFromPNG(copy.data(), copy.size(), palette, pixels, length);
        break;
    case gimageBMP:
        if (palette) depth = BMPInfo::GetImageDataFromBMP(copy.data(), copy.size(), palette, pixels, length, true);
        break;
    default:
        break;
    }
    // A zero depth frees whatever the decoder may have left in *pixels, so callers see either
    // pixels with a nonzero depth or null with length 0.
    if (depth == 0) {
        delete[] *pixels;
        *pixels = nullptr;
        *length = 0;
    }
    return depth;
}

int kroImage::GetImageJPEGData(unsigned char** jpeg, unsigned long* jpegLength, unsigned char** alpha,
                               unsigned long* alphaLength, unsigned char) const
{
    if (!jpeg || !jpegLength || !alpha || !alphaLength) return 0;
    *jpeg = nullptr;
    *alpha = nullptr;
    *jpegLength = *alphaLength = 0;
    if (m_type == gimageJPEG) {
        if (m_data.empty()) return 0;
        *jpeg = MallocCopy(m_data.data(), m_data.size());
        if (!*jpeg) return 0;
        *jpegLength = m_data.size();
        return 1;
    }
    unsigned char palette[1024] = {};
    unsigned char* px = nullptr;
    unsigned long len = 0;
    const unsigned char depth = GetImagePixelData(palette, &px, &len);
    std::unique_ptr<unsigned char[]> owner(px);
    // Sizes are widened to 64 bits so that width * height * 4 cannot overflow: 65535 by 65535
    // pixels at 4 bytes each is about 17 billion bytes.
    const uint64_t w = m_width, h = m_height, n = w * h;
    if (n == 0) return 0;
    std::vector<uint8_t> plane(n);
    // The decoded length is checked against the header's size before any
    // pixel is read.
    if (depth == 32 && len >= n * 4) {
        // In 32-bit output byte 0 of each pixel is alpha, so the plane takes every fourth byte,
        // starting at 0.
        for (uint64_t i = 0; i < n; ++i) plane[i] = px[i * 4];
    } else if (depth == 8 && len >= ((w + 3) & ~uint64_t(3)) * h) {
        // Index rows are padded to a multiple of 4, so a 5-pixel row has stride 8. Alpha is byte 3
        // of the palette entry that each index selects.
        const uint64_t stride = (w + 3) & ~uint64_t(3);
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x) plane[y * w + x] = palette[px[y * stride + x] * 4 + 3];
    } else {
        return 0;
    }
    // Compresses at level 1. On failure the buffer is freed and nothing is handed out; on success
    // the result is still 0, which tells the caller this is an alpha plane, not JPEG data.
    uLongf zlen = compressBound(static_cast<uLong>(n));
    auto* z = static_cast<unsigned char*>(std::malloc(zlen));
    if (!z) return 0;
    if (compress2(z, &zlen, plane.data(), static_cast<uLong>(n), 1) != Z_OK) {
        std::free(z);
        return 0;
    }
    *alpha = z;
    *alphaLength = zlen;
    return 0;
}

void kroImage::ExchangeRawData(kroImage* other)
{
    if (!other || other == this) return;
    std::swap(m_type, other->m_type);
    m_data.swap(other->m_data);
    std::swap(m_width, other->m_width);
    std::swap(m_height, other->m_height);
    std::swap(m_bitDepth, other->m_bitDepth);
}

CRect kroImage::GetBoundsRect()
{
    // 20 twips per pixel, halved to centre the rectangle: 100 by 50 pixels gives (-1000, -500,
    // 1000, 500).
    const int w = m_width * 20 / 2, h = m_height * 20 / 2;
    return CRect(-w, -h, w, h);
}

// The image drawn as a rectangle it fills: a hit inside the bounds.
bool kroImage::PtOnIt(const CPoint& p) { return GetBoundsRect().PtInRect(p); }

void kroImage::WriteToBinStream(oBinStream& out)
{
    // The base record goes first, then the fields in a fixed order that ReadFromBinStream reads
    // back; changing one side alone would misread existing streams.
    kroComponent::WriteToBinStream(out);
    out << static_cast<uint32_t>(m_type);
    out.WriteBlockData(m_data.data(), m_data.size());
    out << m_width << m_height << m_bitDepth << m_extra << static_cast<uint32_t>(m_loadType) << m_reencodeJPEG
        << m_jpegQuality;
}

void kroImage::ReadFromBinStream(iBinStream& in)
{
    kroComponent::ReadFromBinStream(in);
    uint32_t type = 0, loadType = 0;
    in >> type;
    // Fields are read into place even when the stream fails partway. On failure only data and type
    // are reset; the other fields keep whatever was read.
    in.ReadBlockData(m_data);
    in >> m_width >> m_height >> m_bitDepth >> m_extra >> loadType >> m_reencodeJPEG >> m_jpegQuality;
    m_type = static_cast<GImageType>(type);
    m_loadType = static_cast<int32_t>(loadType);
    if (in.Failed()) {
        m_data.clear();
        m_type = gimageNone;
    }
}

int kroImage::Copy(kroObj* target)
{
    auto* t = dynamic_cast<kroImage*>(target);
    if (!t) return 0;
    // Copying onto itself returns 1 at once, so m_data is never assigned to itself.
    if (t == this) return 1;
    t->m_type = m_type;
    t->m_data = m_data;
    t->m_width = m_width;
    t->m_height = m_height;
    t->m_bitDepth = m_bitDepth;
    t->m_extra = m_extra;
    t->m_loadType = m_loadType;
    t->m_reencodeJPEG = m_reencodeJPEG;
    t->m_jpegQuality = m_jpegQuality;
    return 1;
}

kroObj* kroImage::Clone()
{
    auto* c = new kroImage;
    if (Copy(c) != 1) {
        delete c;
        return nullptr;
    }
    return c;
}

}  // namespace kroData
