// PNG data over libpng: probing, measuring and decoding (through an in-memory
// BMP and the BMP decoder), and PNG data built from raw pixels and from SWF
// bitmaps (DefineBitsLossless2 data, alpha JPEGs, BMP file images).
// Every buffer handed back is allocated with new[]; the caller deletes it.
#pragma once

#include <cstdio>
#include <memory>

// A byte buffer read from memory or a file, with a read position; libpng reads
// PNG data from it.
class iPNGStream {
public:
    iPNGStream() = default;
    virtual ~iPNGStream();
    iPNGStream(const iPNGStream&) = delete;
    iPNGStream& operator=(const iPNGStream&) = delete;

    // Copies the bytes into a new buffer; answers the size (0 when refused).
    unsigned long ReadFromMemory(unsigned long size, unsigned char* data);
    // Loads a whole open file from its start; answers 1, or 0 on failure.
    unsigned long ReadFromFile(FILE* file);
    // Copies up to `count` bytes from the position and advances it.
    unsigned long Read(unsigned char* buf, unsigned long count, unsigned long* got);
    // False (position unchanged) beyond the size.
    bool SetPos(unsigned long pos);

    unsigned long Size() const { return m_size; }
    unsigned long Pos() const { return m_pos; }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    unsigned long m_size = 0;
    unsigned long m_pos = 0;
};

class PNGInfo {
public:
    // The file opens and starts with the PNG signature.
    static bool IsPNGFile(char const* path);

    // Width, height and bit count (the depth for palette images, 32 with an
    // alpha channel, else 24); preset 0, 0, 32 and left so on failure.
    static bool GetPNGParams(unsigned char* data, unsigned long size, unsigned short* width,
                             unsigned short* height, unsigned char* bitCount);

    // 8 (index rows, palette filled), 32 (ARGB rows) or 0, as BMPInfo::GetImageDataFromBMP.
    static unsigned char GetImageDataFromPNG(unsigned char* data, unsigned long size,
                                             unsigned char* palette, unsigned char** out,
                                             unsigned long* outSize);

    // An 8-bit RGBA PNG of RGBA rows (width * 4 bytes a row). `size`, when not
    // 0, must cover the rows.
    static bool Create32BitsPNGImageData(unsigned char** out, unsigned long* outSize,
                                         unsigned char* rgba, unsigned long size,
                                         unsigned long width, unsigned long height);
    static void CreatePNGImageFile(char const* path, unsigned char* rgba, unsigned long size,
                                   unsigned long width, unsigned long height);

    // An RGBA PNG from the JPEG part and the zlib alpha plane of a DefineBitsJPEG3/4 tag.
    static bool CreatePNGImageDataFromJPEG3(unsigned char** out, unsigned long* outSize,
                                            unsigned char* jpeg, unsigned long jpegSize,
                                            unsigned char* alpha, unsigned long alphaSize);

    // An RGBA PNG from DefineBitsLossless2 zlib data.
    static bool CreatePNGImageDataFromBits(unsigned char** out, unsigned long* outSize,
                                           unsigned char* zlibData, unsigned long zlibSize,
                                           unsigned long width, unsigned long height,
                                           unsigned char bytesPerPixel,
                                           unsigned long colorTableSize);

    // An 8-bit palette PNG (256 entries, no transparency) from index rows
    // ((width + 3) & ~3 bytes apart) and an RGBA palette. `size`, when not 0,
    // must cover the rows.
    static bool CreateIndexedPNGImageData(unsigned char** out, unsigned long* outSize,
                                          unsigned char* palette, unsigned char* indices,
                                          unsigned long size, unsigned long width,
                                          unsigned long height);

    // A PNG from a BMP file image.
    static bool CreatePNGImageDataFromBMP(unsigned char** out, unsigned long* outSize,
                                          unsigned char* bmp, unsigned long size, bool forceAlpha);
};
