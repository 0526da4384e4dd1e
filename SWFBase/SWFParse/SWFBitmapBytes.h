// Small helpers shared by the image codecs: little-endian access to checked
// buffers, the pixel cap, and inflating SWF bitmap data into fixed buffers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace swfbitmap {

// Largest picture any codec decodes or builds: 8192 x 8192 pixels. Bigger sizes
// read from a file are refused before anything is allocated.
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
// Pixels of all the images one movie has decoded (for one command run over
// it); the images past it are refused, so a movie of many big images costs
// bounded time and memory.
inline constexpr uint64_t kMaxDecodedPixels = uint64_t(1) << 30;
// Images refused for that budget, process-wide, since last cleared.
std::atomic<uint64_t>& RefusedImages();

// Largest width or height of any picture.
inline constexpr uint64_t kMaxSide = 65535;

// True when width x height is a picture size we are willing to allocate for.
inline bool SizeAllowed(uint64_t width, uint64_t height)
{
    return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Callers check the range before reading.
inline uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v)
{
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}

enum class InflateEnd {
    Lenient,   // input that runs out early is taken as the end of the stream
    StreamEnd, // the zlib stream must end (after filling some or all of the parts)
};

// Inflates one zlib stream of at most `size` bytes into the parts in order,
// each filled before the next. Bytes the stream does not reach keep their
// contents. Answers false on a zlib error (and, with StreamEnd, when the stream
// does not end within the parts).
bool InflateParts(const uint8_t* data, size_t size, std::span<const std::span<uint8_t>> parts,
                  InflateEnd end);

// Puts a picture's width, height and bit count into the outputs that are given.
inline void PutParams(unsigned short* width, unsigned short* height, unsigned char* bitCount,
                      uint32_t w, uint32_t h, uint32_t bits)
{
    if (width)
        *width = uint16_t(w);
    if (height)
        *height = uint16_t(h);
    if (bitCount)
        *bitCount = uint8_t(bits);
}

// Copies the bytes into a new[] buffer (also for no bytes) and hands it back.
void HandBack(const std::vector<uint8_t>& bytes, unsigned char** out, unsigned long* outSize);

}  // namespace swfbitmap
