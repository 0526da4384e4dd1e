// JPEG data over libjpeg: probing, measuring, decoding to RGB or ARGB rows, and
// the two repairs that SWF JPEG data needs (merging the shared JPEGTables stream
// into a DefineBits image; repairing DefineBitsJPEG2/3/4 data).
// Every buffer handed back is allocated with new[]; the caller deletes it.
#pragma once

#include <cstddef>

struct jpeg_decompress_struct;

// Feeds a decompressor from `size` bytes of memory; the bytes must outlive
// the decoding. Running out of bytes is a decoding error, unless `fakeEnd` is
// set: then an end-of-image marker is fed (with a warning), so a cut image
// decodes as far as it goes.
void jpeg_buffer_src(jpeg_decompress_struct* cinfo, unsigned char* buffer, unsigned long size,
                     bool fakeEnd = false);

class JPEGInfo {
public:
    // libjpeg reads a header with an image and starts decompressing.
    static bool IsJPEGFile(char const* path);
    static bool IsJPEGFile(unsigned char* data, unsigned long size);

    // Output width and height from the JPEG header (nothing is decoded);
    // 0 and 0 on failure.
    static void GetJPEGRect(unsigned char* data, unsigned long size, unsigned long* width,
                            unsigned long* height);
    static void GetJPEGRect(char const* path, unsigned long* width, unsigned long* height);

    // RGB rows of the whole image (grey and CMYK converted); all outputs 0 on failure.
    static bool DecompressJPEGImage(unsigned char* data, unsigned long size, unsigned char** rgb,
                                    int* width, int* height);
    static bool DecompressJPEGImage(char const* path, unsigned char** rgb, int* width, int* height);

    // 32 with opaque ARGB rows, or 0 (outputs untouched).
    static unsigned char GetImageDataFromJPEG(unsigned char* data, unsigned long size,
                                              unsigned char** out, unsigned long* outSize);

    // The image with the tables stream inserted before its start of scan.
    static void UniteTableStream(unsigned char* tables, unsigned long tablesSize,
                                 unsigned char* image, unsigned long imageSize, unsigned char** out,
                                 unsigned long* outSize);
    // A repaired JPEG stream from DefineBitsJPEG2/3/4 data: the erroneous
    // FF D9 FF D8 header fixed and a leading tables stream merged in.
    // Nothing when the data does not start a JPEG stream.
    static void TransTableStream(unsigned char* data, unsigned long size, unsigned char** out,
                                 unsigned long* outSize);
};
