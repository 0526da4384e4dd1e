// libjpeg and zlib work on bitmaps: writing pixels as a baseline JPEG,
// transcoding a JPEG to baseline without loss, small row helpers, and a
// palette image decoded from the bodies of SWF bitmap records.
// The memory forms are the real work; the path forms read and write files
// around them (written atomically).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroValues.h"

class oBinStream;
class iBinStream;

class kroBitmap {
public:
    explicit kroBitmap(long unused = 0, int32_t value = 0) : m_value(value) { (void)unused; }
    // Also forgets the JPEG tables of this thread (see readJpegTables).
    virtual ~kroBitmap();
    kroBitmap(const kroBitmap&) = delete;
    kroBitmap& operator=(const kroBitmap&) = delete;
    // Nothing is streamed.
    virtual void WriteToBinStream(oBinStream&) const {}
    virtual bool ReadFromBinStream(iBinStream&) { return true; }

    // Keeps the body of a JPEGTables record for the DefineBits images that
    // follow (per thread). 0, or -1 when tables are already kept or the
    // body is no tables stream.
    static int readJpegTables(const uint8_t* data, size_t size);
    // A DefineBits body (after the id) decoded with the kept tables.
    int buildFromJpegAbbreviatedData(const uint8_t* data, size_t size);
    // A DefineBitsJPEG2/3 body (after the id); with `hasAlpha` the zlib
    // alpha plane starts at `alphaOffset` and runs to `size`. The bytes are
    // never written.
    int buildFromJpegInterchangeData(const uint8_t* data, size_t size, bool hasAlpha, size_t alphaOffset);
    // A DefineBitsLossless body after its header: format 3 (colour-mapped,
    // `colorTableSize` = entries - 1), 4 (15-bit) or 5 (32-bit).
    int buildFromZlibData(const uint8_t* data, size_t size, int32_t width, int32_t height, int format,
                          int colorTableSize);

    // RGB triplets of a JPEG file, rows top to bottom; null on failure.
    static std::unique_ptr<uint8_t[]> JpegFileToRGB(const std::string& path, int32_t& width, int32_t& height);

    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    const uint8_t* getPixels() const { return m_pPixels.empty() ? nullptr : m_pPixels.data(); }
    const uint8_t* getAlpha() const { return m_pAlpha.empty() ? nullptr : m_pAlpha.data(); }
    bool IsProgressive() const { return m_bProgressive; }
    const kroColor* getColormap(int32_t* count) const
    {
        if (count) *count = static_cast<int32_t>(m_pColormap.size());
        return m_pColormap.empty() ? nullptr : m_pColormap.data();
    }
    std::unique_ptr<kroBitmap> Clone() const;

    // Pixels as `kroImage::GetImagePixelData` hands them out: bit count 1, 2, 4
    // or 8 = one palette index a byte, rows padded to 4 bytes, `palette` of
    // 256 RGBA entries; 16, 24 or 32 = ARGB rows of width * 4 bytes, colours
    // composited on black before encoding. False for any other bit count, an
    // empty size, too few pixel bytes or a libjpeg error.
    static bool BMP2JPEG(uint8_t bitCount, uint16_t width, uint16_t height, const uint8_t* pixels,
                         size_t pixelsLen, const uint8_t* palette, uint8_t quality, std::vector<uint8_t>& out);
    static bool BMP2JPEG(uint8_t bitCount, uint16_t width, uint16_t height, const uint8_t* pixels,
                         size_t pixelsLen, const uint8_t* palette, const std::string& path, uint8_t quality);

    // The same DCT coefficients in a sequential (baseline) stream with the
    // standard Huffman tables. 1 on success, -1 on failure (no output made).
    static int Conver2Baseline(const uint8_t* jpeg, size_t size, std::vector<uint8_t>& out);
    static int Conver2Baseline(const std::string& inPath, const std::string& outPath);

    // Rows of width * 3 RGB bytes padded to ((width * 24 + 31) / 32) * 4;
    // null for null input or an empty size.
    static std::unique_ptr<uint8_t[]> MakeDwordAlignedBuf(const uint8_t* rgb, uint32_t width, uint32_t height,
                                                          uint32_t& rowBytes);
    // Swaps row i with row rows - 1 - i; false for a null buffer.
    static bool VertFlipBuf(uint8_t* buffer, uint32_t rowBytes, uint32_t rows);
    // Exchanges the first and third byte of every 3-byte pixel; false for a null buffer.
    static bool BGRFromRGB(uint8_t* buffer, uint32_t width, uint32_t height);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowBytes = 0;
    int32_t m_srcBytesPerPixel = 0;
    bool m_bProgressive = false;
    std::vector<uint8_t> m_pPixels;     // one palette index a pixel, rows top to bottom
    std::vector<kroColor> m_pColormap;  // at most 256 entries
    std::vector<uint8_t> m_pAlpha;      // width * height, or empty
    int32_t m_value = 0;
    int32_t m_components = 0;

private:
    void Clear();
};
