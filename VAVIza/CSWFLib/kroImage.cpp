#include "VAVIza/CSWFLib/kroImage.h"

#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"

namespace {

// Takes a new[] buffer from the media helpers.
std::vector<uint8_t> TakeBuffer(unsigned char* data, unsigned long size)
{
    std::vector<uint8_t> out(data, data + (data ? size : 0));
    delete[] data;
    return out;
}

}  // namespace

void kroImage::SetRawData(std::vector<uint8_t> bytes, GImageType type)
{
    m_imageData = std::move(bytes);
    unsigned char* data = m_imageData.empty() ? nullptr : m_imageData.data();
    const unsigned long size = m_imageData.size();
    if (type == gimagePNG || type == gimageBMP) {
        const bool png = type == gimagePNG;
        const bool ok = data && (png ? PNGInfo::GetPNGParams(data, size, &m_width, &m_height, &m_bitDepth)
                                     : BMPInfo::GetBMPParams(data, size, &m_width, &m_height, &m_bitDepth));
        m_gimgType = ok ? type : gimageNone;
        return;
    }
    unsigned long w = 0, h = 0;
    if (data) JPEGInfo::GetJPEGRect(data, size, &w, &h);
    m_width = static_cast<uint16_t>(w > 0xFFFF ? 0xFFFF : w);
    m_height = static_cast<uint16_t>(h > 0xFFFF ? 0xFFFF : h);
    m_gimgType = type;
}

uint8_t kroImage::GetImagePixelData(unsigned char* palette, unsigned char** pixels, unsigned long* length) const
{
    if (!palette || !pixels || !length || m_imageData.empty()) return 0;
    *pixels = nullptr;
    *length = 0;
    std::vector<uint8_t> bytes = m_imageData;  // the decoders may write into their input
    if (m_gimgType == gimagePNG) return PNGInfo::GetImageDataFromPNG(bytes.data(), bytes.size(), palette, pixels, length);
    if (m_gimgType == gimageBMP)
        return BMPInfo::GetImageDataFromBMP(bytes.data(), bytes.size(), palette, pixels, length, true);
    return JPEGInfo::GetImageDataFromJPEG(bytes.data(), bytes.size(), pixels, length);
}

void kroImage::WriteToBinStream(oBinStream& s) const
{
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
    for (int i = 0; i < 256; ++i) {
        kroColor c;
        c.ReadFromBinStream(s);
    }
    if (!s.ReadBlockData(dropped) || !s.ReadBlockData(alpha)) return false;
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
    if (keeper->CheckDocVersion(kroDocVer_2_02) > 0) {
        if (!s.ReadBlockData(m_imageData)) return false;
        s >> m_width >> m_height >> m_bitDepth >> m_imageName >> sourceType >> m_bReencodeJPEG >> m_jpegQuality;
        m_sourceType = static_cast<GImageType>(sourceType);
        return s.Good();
    }
    const bool v10 = keeper->CheckDocVersion(kroDocVer_1_0) == 0;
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
