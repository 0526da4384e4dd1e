// BMP file data: validation, decoding (also run-length encoded) into the pixel
// layouts the whole program passes around, and BMP files built from SWF
// lossless bitmap data.
//
// Pixel layouts:
//   ARGB rows  - 4 bytes a pixel (alpha, red, green, blue), top row first, width * 4 a row.
//   index rows - 1 byte a pixel, top row first, rows of (width + 3) & ~3 bytes,
//                with a 256-entry RGBA palette (1024 bytes) beside them.
// Decoders answer 32 for ARGB rows, 8 for index rows and 0 for failure.
// Every buffer handed back is allocated with new[]; the caller deletes it.
#pragma once

#include <exception>

// Thrown (as a pointer to the one shared instance) by the run-length decoders.
class EOutOfBound : public std::exception {
public:
    const char* what() const noexcept override { return "read or write out of bounds"; }
};
class EInvalidFormat : public std::exception {
public:
    const char* what() const noexcept override { return "invalid format"; }
};
extern EOutOfBound e_out_of_bound;
extern EInvalidFormat e_invalid_format;

class BMPInfo {
public:
    // The buffer holds a BMP file image this program can decode: 40-byte
    // information header, width 1..65535 (never negative), height up to 65535
    // either way (negative = rows stored top first), pixel rows inside the data.
    static bool IsValidBitmap(unsigned char* data, unsigned long size);

    // Expand run-length encoded pixels into a new uncompressed BMP file image.
    // Throw EOutOfBound* on data that runs out or does not fit.
    static void DecodeBitmapRLE4(unsigned char* data, unsigned long size, unsigned char** out,
                                 unsigned long* outSize);
    static void DecodeBitmapRLE8(unsigned char* data, unsigned long size, unsigned char** out,
                                 unsigned long* outSize);

    // Width, height and bit count (preset 0, 0, 32 and left so on failure).
    static bool GetBMPParams(unsigned char* data, unsigned long size, unsigned short* width,
                             unsigned short* height, unsigned char* bitCount);

    // Decodes to index rows (8, `palette` filled) or ARGB rows (32); 0 on failure.
    // Without `forceAlpha`, 32-bit pixels and palette entries whose fourth bytes
    // are all 0 are opaque, and those bytes of `data` are set to 255.
    static unsigned char GetImageDataFromBMP(unsigned char* data, unsigned long size,
                                             unsigned char* palette, unsigned char** out,
                                             unsigned long* outSize, bool forceAlpha);

    // A BMP file image from the zlib data of a DefineBitsLossless tag:
    // 1 byte a pixel gives an 8-bit palette BMP, 2 a 16-bit 5-5-5 one, 4 a 32-bit one.
    static bool CreateBMPImageData(unsigned char** out, unsigned long* outSize,
                                   unsigned char* zlibData, unsigned long zlibSize,
                                   unsigned long width, unsigned long height,
                                   unsigned char bytesPerPixel, unsigned long colorTableSize,
                                   bool hasAlpha);
    // The same written to a file (nothing written when it cannot be built).
    static void CreateBMPFile(char const* path, unsigned char* zlibData, unsigned long zlibSize,
                              unsigned long width, unsigned long height,
                              unsigned char bytesPerPixel, unsigned long colorTableSize,
                              bool hasAlpha);
};
