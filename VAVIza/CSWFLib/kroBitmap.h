// libjpeg and zlib work on bitmaps: writing pixels as a baseline JPEG,
// transcoding a JPEG to baseline without loss, and small row helpers.
// The memory forms are the real work; the path forms read and write files
// around them (written atomically).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class kroBitmap {
public:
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
};
