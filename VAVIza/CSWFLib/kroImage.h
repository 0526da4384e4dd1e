// A bitmap of the library: the bytes of an image file (JPEG, PNG or BMP)
// with its size. Bitmap fills of shapes refer to images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroBitmap32.h"
#include "VAVIza/CSWFLib/kroObj.h"

enum GImageType : uint32_t {
    gimageNone = 0,
    gimageJPEG = 1,
    gimagePNG = 2,
    gimageBMP = 3,
};

class kroImage : public kroComponent {
public:
    kroImage() { m_objType = kroTypeImage; }
    ~kroImage() override;

    // Takes the bytes. PNG and BMP headers give width, height and bit depth
    // (type 0 when unreadable); other data is measured as JPEG and keeps
    // the type given.
    void SetRawData(std::vector<uint8_t> bytes, GImageType type);
    // Decoded pixels: 32 (ARGB rows, width * 4 bytes) or 8 (index rows
    // padded to 4 bytes, `palette` filled with 256 RGBA entries); 0 on
    // failure. The pixels are a new[] buffer the caller frees.
    uint8_t GetImagePixelData(unsigned char* palette, unsigned char** pixels, unsigned long* length) const;
    // Loads a BMP, JPEG or PNG file. JPEG files are stored baseline; BMP
    // files become PNG bytes. False for a missing or unreadable file and for
    // anything else (the image then has no bytes).
    bool ReadImageData(const std::string& path);
    // The loaders: the resulting type, 0 on failure.
    GImageType ReadJPEGImage(const std::string& path);
    GImageType ReadPNGImage(const std::string& path);
    GImageType ReadBMPImage(const std::string& path);
    // Width, height and depth from the stored bytes; the kind they are, 0 when unreadable.
    GImageType ParsePNGImage();
    GImageType ParseBMPImage();

    // The image as a JPEG stream plus, for data other than JPEG, a zlib
    // alpha plane (width * height bytes, top row first). Stored JPEG bytes are
    // handed back as they are unless they are to be encoded again.
    bool GetImageJPEGData(std::vector<uint8_t>& jpeg, std::vector<uint8_t>& alpha) const;
    // The decoded raster, cached; null when the bytes do not decode. The flag
    // goes to the decoder (multiplies colours by alpha for images with alpha).
    kroBitmap32* GetBitmap32(bool flag);
    // A newly decoded raster; the cache is left alone.
    std::unique_ptr<kroBitmap32> ConvertBitmap32(bool flag) const;
    // Swaps the bytes and what describes them with `other`; drops this image's cache.
    void ExchangeRawData(kroImage& other);

    const uint8_t* GetRawData() const { return m_imageData.empty() ? nullptr : m_imageData.data(); }
    uint32_t GetRawDataLen() const { return static_cast<uint32_t>(m_imageData.size()); }

    // The base record, type, bytes, size, depth, name, source type, re-encode
    // flag and quality.
    void WriteToBinStream(oBinStream& s) const override;
    // Older documents (1.0, up to 1.61, up to 2.02) use their own layouts.
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override { return kroCloneAs<kroImage>(*this); }

    GImageType m_gimgType = gimageNone;
    std::vector<uint8_t> m_imageData;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_bitDepth = 0;
    std::string m_imageName;
    GImageType m_sourceType = gimageJPEG;  // 1: written as a JPEG tag, 2 or 3: lossless
    bool m_bReencodeJPEG = false;
    uint8_t m_jpegQuality = 75;
    std::unique_ptr<kroBitmap32> m_pBitmap32;  // decoded from the current bytes

private:
    bool ReadOldDataBlock(iBinStream& s);
};
