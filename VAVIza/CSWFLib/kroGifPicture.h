// PNG and GIF pictures inside the JPEG tags of newer movies.
#pragma once

#include <cstdint>
#include <vector>

// The bytes start with the PNG signature.
bool IsPng(const std::vector<uint8_t>& bytes);
// The bytes are a PNG or GIF picture, not a JPEG stream.
bool IsLosslessPicture(const std::vector<uint8_t>& bytes);
// The first image of a GIF file as an RGBA PNG (its transparent colour kept);
// empty when the file does not decode.
std::vector<uint8_t> GifToPng(const std::vector<uint8_t>& gif);
