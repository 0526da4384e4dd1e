// The bodies of image and video media, shared by the binary document (Media
// streams) and the folder document (bin/*.dat files), which store the same
// bytes. Independent of any document writer: each returns the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class kroImage;
class kroVideo;

// Pixel formats of a lossless image body.
enum : uint8_t { kFLAPixelNone = 0, kFLAPixelIndexed = 3, kFLAPixelARGB = 5 };

// The image body: JPEG data is its stored bytes and the twip rectangle;
// PNG and BMP data are decoded (FLALosslessImageBody). Empty for an image
// without data of a known kind.
std::vector<uint8_t> FLAImageMediaBody(const kroImage& image);

// Lossless body from decoded pixels: depth 8 (index rows padded to 4 bytes,
// `palette` 256 RGBA entries) or 32 (ARGB rows). Any other depth, or a row
// stride that does not fit its 16-bit field, writes format 0 without pixels.
// Only whole rows present in `pixels` are read; missing rows are zero.
std::vector<uint8_t> FLALosslessImageBody(uint8_t depth, const uint8_t* palette, const uint8_t* pixels,
                                          size_t count, uint16_t width, uint16_t height);

// A zlib stream as stored in a lossless body: the byte 1, its two header
// bytes as a chunk of their own, the rest in chunks of 2048 bytes (the last
// one shorter), each a u16 length and the bytes, and an empty chunk. Empty
// for a stream of fewer than two bytes.
std::vector<uint8_t> FLAZlibChunks(const std::vector<uint8_t>& zlibStream);

// The format byte a library bitmap record carries for the image: 0 for JPEG
// data, 2 for PNG data first read as JPEG, 1 for other lossless data.
uint8_t FLABitsFormat(const kroImage& image);

// The video body up to and including the frames' bytes, after a first byte
// `lead`: settings, the frame table and the frames.
std::vector<uint8_t> FLAVideoBody(const kroVideo& video, uint8_t lead);

// The whole Media stream of a video for a binary document of `version`
// (6 to 10): the body and its tail.
std::vector<uint8_t> FLAVideoMedia(const kroVideo& video, int version);
