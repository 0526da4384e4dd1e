// An image of the document library: the compressed bytes it came in (JPEG,
// PNG, or BMP bitmap data from SWF lossless tags) with its pixel size and
// depth. Bitmap fills point at images; the canvas decodes the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KroData/kroComponent.h"

namespace kroData {

enum GImageType : int32_t {
    gimageNone = 0,
    gimageJPEG = 1,
    gimagePNG = 2,
    gimageBMP = 3,
};

class kroImage : public kroComponent {
public:
    kroImage() = default;
    ~kroImage() override;

    // Replaces the data by a copy of the bytes and reads the size from them:
    // PNG and BMP keep their type when their header reads, else the type
    // becomes 0 (the bytes stay); any other type is measured as JPEG.
    void SetRawData(unsigned long length, const unsigned char* data, GImageType type, bool = false);

    // Loads a BMP (stored as PNG), JPEG or PNG file. False, with the image
    // unchanged, when the file cannot be opened; false, with no data, when
    // it holds no image of these kinds.
    bool ReadImageData(const char* path);
    // The loaders: the type reached, 0 on failure.
    GImageType ReadBMPImage(const char* path);
    GImageType ReadJPEGImage(const char* path);
    GImageType ReadPNGImage(const char* path);
    // Size and depth again from the stored bytes: 3 or 2, 0 when unreadable
    // (the type is left alone).
    GImageType ParseBMPImage();
    GImageType ParsePNGImage();

    // Decoded pixels in a new[] buffer the caller frees: 32 (ARGB rows) or 8
    // (index rows padded to 4 bytes, `palette` filled with 256 RGBA
    // entries); 0 and no pixels on failure or without data.
    unsigned char GetImagePixelData(unsigned char* palette, unsigned char** pixels, unsigned long* length) const;

    // JPEG images: a malloc'ed copy of the stored bytes and 1. Others: the
    // zlib alpha plane (width * height bytes, top row first) in a malloc'ed
    // buffer and 0. The caller frees with free().
    int GetImageJPEGData(unsigned char** jpeg, unsigned long* jpegLength, unsigned char** alpha,
                         unsigned long* alphaLength, unsigned char = 0) const;

    // Swaps type, data, size and depth with `other`.
    void ExchangeRawData(kroImage* other);

    // Centred on the origin, in twips.
    CRect GetBoundsRect() override;
    bool PtOnIt(const CPoint& p) override;

    void WriteToBinStream(oBinStream& out) override;
    void ReadFromBinStream(iBinStream& in) override;
    // Copies this image into `target` (1), or 0 when it is not an image.
    int Copy(kroObj* target) override;
    kroObj* Clone() override;
    uint32_t GetGObjType() override { return kroTypeImage; }

    const std::vector<uint8_t>& Data() const { return m_data; }

    GImageType m_type = gimageNone;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_bitDepth = 0;
    std::string m_extra;  // kept, never interpreted
    int32_t m_loadType = 1;
    uint8_t m_reencodeJPEG = 0;
    uint8_t m_jpegQuality = 75;

private:
    std::vector<uint8_t> m_data;
};

}  // namespace kroData
