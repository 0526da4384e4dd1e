/*
 * Keeps a library image as the bytes of a JPEG, PNG or BMP file, together with its width, height
 * and bit depth. Everything else is derived from those bytes on demand. ReadImageData loads a file
 * through a loader chosen by content: BMP becomes PNG and JPEG is stored as baseline. SetRawData
 * takes bytes already in memory. Pixels, a JPEG stream with a zlib alpha plane, or a decoded
 * kroBitmap32 are produced from the bytes. The bitmap is cached in m_pBitmap32, which SetRawData,
 * ReadImageData and ExchangeRawData drop when they replace the bytes. Serialisation writes the
 * newest layout and can read three older ones.
 */
#include "VAVIza/CSWFLib/kroImage.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroBitmap.h"
#include "VAVIza/CSWFLib/kroBitmap32.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Takes a new[] buffer from the media helpers.
std::vector<uint8_t> TakeBuffer(unsigned char* data, unsigned long size)
{
    // A null buffer yields an empty vector. The buffer is freed in every case, so callers must not
    // touch it afterwards.
    std::vector<uint8_t> out(data, data + (data ? size : 0));
    delete[] data;
    return out;
}

// Largest image file loaded.
constexpr size_t kMaxImageFile = 256u << 20;

}  // namespace

kroImage::~kroImage() = default;

void kroImage::SetRawData(std::vector<uint8_t> bytes, GImageType type)
{
    // The cache was decoded from the old bytes, so it goes before they are replaced.
    m_pBitmap32.reset();
    m_imageData = std::move(bytes);
    unsigned char* data = m_imageData.empty() ? nullptr : m_imageData.data();
    const unsigned long size = m_imageData.size();
    if (type == gimagePNG || type == gimageBMP) {
        const bool png = type == gimagePNG;
        // An unreadable PNG or BMP header sets the type to none but keeps the bytes.
        const bool ok = data && (png ? PNGInfo::GetPNGParams(data, size, &m_width, &m_height, &m_bitDepth)
                                     : BMPInfo::GetBMPParams(data, size, &m_width, &m_height, &m_bitDepth));
        m_gimgType = ok ? type : gimageNone;
        return;
    }
    // Any other type is measured as JPEG. Dimensions above 65535 are clamped, so a width of 70000
    // is stored as 65535, and the bit depth is left unchanged. A failed measurement gives 0 by 0
    // but keeps the type given.
    unsigned long w = 0, h = 0;
    if (data) JPEGInfo::GetJPEGRect(data, size, &w, &h);
    m_width = static_cast<uint16_t>(w > 0xFFFF ? 0xFFFF : w);
    m_height = static_cast<uint16_t>(h > 0xFFFF ? 0xFFFF : h);
    m_gimgType = type;
}

uint8_t kroImage::GetImagePixelData(unsigned char* palette, unsigned char** pixels, unsigned long* length) const
{
    // Returns 0 before touching the outputs when a pointer is null or there are no bytes.
    if (!palette || !pixels || !length || m_imageData.empty()) return 0;
    *pixels = nullptr;
    *length = 0;
    std::vector<uint8_t> bytes = m_imageData;  // the decoders may write into their input
    if (m_gimgType == gimagePNG) return PNGInfo::GetImageDataFromPNG(bytes.data(), bytes.size(), palette, pixels, length);
    if (m_gimgType == gimageBMP)
        return BMPInfo::GetImageDataFromBMP(bytes.data(), bytes.size(), palette, pixels, length, true);
    // Every type other than PNG and BMP, including none, goes to the JPEG decoder.
    return JPEGInfo::GetImageDataFromJPEG(bytes.data(), bytes.size(), pixels, length);
}

void kroImage::WriteToBinStream(oBinStream& s) const
{
    // The field order here must match the newest branch of ReadFromBinStream.
    kroObj::WriteToBinStream(s);
    s << static_cast<uint32_t>(m_gimgType);
    s.WriteBlockData(m_imageData.data(), m_imageData.size());
    s << m_width << m_height << m_bitDepth << m_imageName << static_cast<uint32_t>(m_sourceType) << m_bReencodeJPEG
      << m_jpegQuality;
}

bool kroImage::ReadOldDataBlock(iBinStream& s)
{
    std::vector<uint8_t> image, dropped, alpha;
    if (!s.ReadBlockData(image)) return false;
    s >> m_width >> m_height;
    // The old layout stored a 256-colour palette, which is read only to move past it.
    for (int i = 0; i < 256; ++i) {
        kroColor c;
        c.ReadFromBinStream(s);
    }
    // Of the next two blocks, the first is discarded and the second is an alpha plane for JPEG
    // data.
    if (!s.ReadBlockData(dropped) || !s.ReadBlockData(alpha)) return false;
    // Old BMP data becomes PNG, and JPEG data with alpha is merged into a PNG. If a conversion
    // fails, the bytes and type stay as stored.
    if (m_gimgType == gimageBMP) {
        if (!image.empty()) BMPInfo::GetBMPParams(image.data(), image.size(), &m_width, &m_height, &m_bitDepth);
        unsigned char* png = nullptr;
        unsigned long pngSize = 0;
        if (!image.empty() && PNGInfo::CreatePNGImageDataFromBMP(&png, &pngSize, image.data(), image.size(), false)) {
            image = TakeBuffer(png, pngSize);
            m_gimgType = gimagePNG;
        }
    } else if (!alpha.empty() && !image.empty()) {
        unsigned char* png = nullptr;
        unsigned long pngSize = 0;
        if (PNGInfo::CreatePNGImageDataFromJPEG3(&png, &pngSize, image.data(), image.size(), alpha.data(),
                                                 alpha.size())) {
            image = TakeBuffer(png, pngSize);
            m_gimgType = gimagePNG;
        }
    }
    m_imageData = std::move(image);
    return s.Good();
}

bool kroImage::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    const kroDataKeeper* keeper = kroDataKeeper::Instance();
    uint32_t type = 0, sourceType = 0, dropped = 0;
    s >> type;
    m_gimgType = static_cast<GImageType>(type);
    // A positive result against 2.02 selects the newest layout, in the order WriteToBinStream
    // writes it.
    if (keeper->CheckDocVersion(kroDocVer_2_02) > 0) {
        if (!s.ReadBlockData(m_imageData)) return false;
        s >> m_width >> m_height >> m_bitDepth >> m_imageName >> sourceType >> m_bReencodeJPEG >> m_jpegQuality;
        m_sourceType = static_cast<GImageType>(sourceType);
        return s.Good();
    }
    // Version 1.0 documents lack the bit depth and the extra 32-bit value read below.
    const bool v10 = keeper->CheckDocVersion(kroDocVer_1_0) == 0;
    // Keeps the type as stored, before ReadOldDataBlock may change it to PNG. Documents up to 1.61
    // use it as the source type.
    const GImageType stored = m_gimgType;
    if (!ReadOldDataBlock(s)) return false;
    if (!v10) s >> m_bitDepth >> dropped;
    if (keeper->CheckDocVersion(kroDocVer_1_61) > 0) {
        s >> m_imageName >> sourceType >> m_bReencodeJPEG >> m_jpegQuality;
        m_sourceType = static_cast<GImageType>(sourceType);
    } else {
        m_sourceType = stored;
        m_bReencodeJPEG = false;
        m_jpegQuality = 75;
        m_imageName.clear();
    }
    return s.Good();
}

int kroImage::Copy(kroObj* target) const
{
    // Returns -1 when there is no target or the base copy fails. A target that is not an image, or
    // this image itself, gets only the base copy and still returns 1. The decoded cache is never
    // copied.
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* image = dynamic_cast<kroImage*>(target);
    if (!image || image == this) return 1;
    image->m_gimgType = m_gimgType;
    image->m_imageData = m_imageData;
    image->m_width = m_width;
    image->m_height = m_height;
    image->m_bitDepth = m_bitDepth;
    image->m_imageName = m_imageName;
    image->m_sourceType = m_sourceType;
    image->m_bReencodeJPEG = m_bReencodeJPEG;
    image->m_jpegQuality = m_jpegQuality;
    return 1;
}

bool kroImage::ReadImageData(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Three bytes are read to sniff the BMP signature. JPEG and PNG are then recognised by their
    // own probes on the path, in that order.
    unsigned char head[3] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // The old bytes and cache are cleared before loading, because the loaders write into
    // m_imageData.
    m_imageData.clear();
    m_pBitmap32.reset();
    GImageType type = gimageNone;
    if (n >= 2 && head[0] == 'B' && head[1] == 'M')
        type = ReadBMPImage(path);
    else if (JPEGInfo::IsJPEGFile(path.c_str()))
        type = ReadJPEGImage(path);
    else if (PNGInfo::IsPNGFile(path.c_str()))
        type = ReadPNGImage(path);
    m_gimgType = type;
    if (type == gimageNone) {
        // A file no loader accepts leaves no bytes behind.
        m_imageData.clear();
        return false;
    }
    // The source type changes only when a loader accepted the file.
    m_sourceType = type;
    return true;
}

GImageType kroImage::ReadJPEGImage(const std::string& path)
{
    std::vector<uint8_t> file, baseline;
    // An empty or unreadable file fails without touching m_imageData.
    if (!ReadFileBounded(path, kMaxImageFile, file) || file.empty()) return gimageNone;
    // Progressive files become usable in SWF JPEG tags; the transcoding is lossless.
    m_imageData = kroBitmap::Conver2Baseline(file.data(), file.size(), baseline) == 1 ? std::move(baseline)
                                                                                        : std::move(file);
    // The dimensions come from the file on disk, not from the stored bytes, and are clamped to
    // 65535.
    unsigned long w = 0, h = 0;
    JPEGInfo::GetJPEGRect(path.c_str(), &w, &h);
    m_width = static_cast<uint16_t>(w > 0xFFFF ? 0xFFFF : w);
    m_height = static_cast<uint16_t>(h > 0xFFFF ? 0xFFFF : h);
    return gimageJPEG;
}

GImageType kroImage::ReadPNGImage(const std::string& path)
{
    // Reads straight into m_imageData; ParsePNGImage then decides whether those bytes count as
    // PNG.
    if (!ReadFileBounded(path, kMaxImageFile, m_imageData)) return gimageNone;
    return ParsePNGImage();
}

GImageType kroImage::ReadBMPImage(const std::string& path)
{
    std::vector<uint8_t> bmp;
    if (!ReadFileBounded(path, kMaxImageFile, bmp) || bmp.empty()) return gimageNone;
    unsigned char* png = nullptr;
    unsigned long pngSize = 0;
    // The BMP is stored as PNG bytes, so this loader never returns the BMP type.
    if (!PNGInfo::CreatePNGImageDataFromBMP(&png, &pngSize, bmp.data(), bmp.size(), false)) return gimageNone;
    m_imageData = TakeBuffer(png, pngSize);
    return ParsePNGImage();
}

GImageType kroImage::ParsePNGImage()
{
    return !m_imageData.empty() &&
                   PNGInfo::GetPNGParams(m_imageData.data(), m_imageData.size(), &m_width, &m_height, &m_bitDepth)
               ? gimagePNG
               : gimageNone;
}

GImageType kroImage::ParseBMPImage()
{
    return !m_imageData.empty() &&
                   BMPInfo::GetBMPParams(m_imageData.data(), m_imageData.size(), &m_width, &m_height, &m_bitDepth)
               ? gimageBMP
               : gimageNone;
}

bool kroImage::GetImageJPEGData(std::vector<uint8_t>& jpeg, std::vector<uint8_t>& alpha) const
{
    jpeg.clear();
    alpha.clear();
    if (m_imageData.empty()) return false;
    // The JPEG bytes are encoded again only when re-encoding is requested and the decoder yields
    // 32-bit pixels. Any failure along the way falls back to the stored bytes, and no alpha plane
    // is made.
    if (m_gimgType == gimageJPEG) {
        unsigned char* pixels = nullptr;
        unsigned long length = 0;
        std::vector<uint8_t> bytes = m_imageData;
        if (m_bReencodeJPEG && JPEGInfo::GetImageDataFromJPEG(bytes.data(), bytes.size(), &pixels, &length) == 32) {
            std::unique_ptr<unsigned char[]> owned(pixels);
            unsigned long w = 0, h = 0;
            JPEGInfo::GetJPEGRect(bytes.data(), bytes.size(), &w, &h);
            if (w <= 0xFFFF && h <= 0xFFFF &&
                kroBitmap::BMP2JPEG(24, uint16_t(w), uint16_t(h), pixels, length, nullptr, m_jpegQuality, jpeg))
                return true;
        }
        jpeg = m_imageData;
        return true;
    }
    unsigned char palette[1024] = {};
    unsigned char* pixels = nullptr;
    unsigned long length = 0;
    const uint8_t depth = GetImagePixelData(palette, &pixels, &length);
    std::unique_ptr<unsigned char[]> owned(pixels);
    const size_t w = m_width, h = m_height;
    // 8-bit rows are padded to four bytes, so a width of 10 gives a stride of 12. The length check
    // keeps every read below inside the decoded buffer.
    const size_t stride = depth == 32 ? w * 4 : (w + 3) & ~size_t(3);
    if ((depth != 32 && depth != 8) || !w || !h || length < stride * h) return false;
    std::vector<uint8_t> plane(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            plane[y * w + x] = depth == 32 ? pixels[y * stride + 4 * x] : palette[4 * pixels[y * stride + x] + 3];
    // compressBound sizes the buffer for the worst case, and it is shrunk to the packed size
    // afterwards. Level 1 favours speed over size.
    uLongf packed = compressBound(uLong(plane.size()));
    alpha.resize(packed);
    if (compress2(alpha.data(), &packed, plane.data(), uLong(plane.size()), 1) != Z_OK) {
        alpha.clear();
        return false;
    }
    alpha.resize(packed);
    // The alpha plane is already filled even when this JPEG encoding fails, so only the return
    // value tells success.
    return kroBitmap::BMP2JPEG(depth, m_width, m_height, pixels, length, palette, m_jpegQuality, jpeg);
}

std::unique_ptr<kroBitmap32> kroImage::ConvertBitmap32(bool flag) const
{
    auto bitmap = std::make_unique<kroBitmap32>();
    bool ok = false;
    if (m_gimgType == gimageJPEG) {
        kroJPEGFilter filter;
        filter.SetJPEGData(m_imageData.data(), m_imageData.size(), nullptr, 0);
        ok = bitmap->Load(filter, flag);
    } else if (m_gimgType == gimagePNG) {
        kroPNGFilter filter(m_imageData.data(), m_imageData.size());
        ok = bitmap->Load(filter, flag);
    } else if (m_gimgType == gimageBMP && m_imageData.size() >= 15) {
        // The filter gets the data past the 14-byte BMP file header, so at least one byte must
        // follow it.
        kroWinBitmapFilter filter(m_imageData.data() + 14, m_imageData.size() - 14);
        ok = bitmap->Load(filter, flag);
    }
    return ok ? std::move(bitmap) : nullptr;
}

kroBitmap32* kroImage::GetBitmap32(bool flag)
{
    // The flag counts only on the decode that fills the cache, and later calls get the cached
    // raster whatever flag they pass. A failed decode leaves the cache empty, so the next call
    // tries again.
    if (!m_pBitmap32) m_pBitmap32 = ConvertBitmap32(flag);
    return m_pBitmap32.get();
}

void kroImage::ExchangeRawData(kroImage& other)
{
    // Only the bytes and what their headers describe are swapped. Name, source type, re-encode
    // flag and quality stay with each image.
    std::swap(m_gimgType, other.m_gimgType);
    std::swap(m_imageData, other.m_imageData);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_bitDepth, other.m_bitDepth);
    // Both caches were decoded from bytes the images no longer hold.
    m_pBitmap32.reset();
    other.m_pBitmap32.reset();
}
