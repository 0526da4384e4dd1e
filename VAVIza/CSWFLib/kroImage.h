// A bitmap of the library: the bytes of an image file (JPEG, PNG or BMP)
// with its size. Bitmap fills of shapes refer to images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // Takes the bytes. PNG and BMP headers give width, height and bit depth
    // (type 0 when unreadable); other data is measured as JPEG and keeps
    // the type given.
    void SetRawData(std::vector<uint8_t> bytes, GImageType type);
    // Decoded pixels: 32 (ARGB rows, width * 4 bytes) or 8 (index rows
    // padded to 4 bytes, `palette` filled with 256 RGBA entries); 0 on
    // failure. The pixels are a new[] buffer the caller frees.
    uint8_t GetImagePixelData(unsigned char* palette, unsigned char** pixels, unsigned long* length) const;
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

private:
    bool ReadOldDataBlock(iBinStream& s);
};
