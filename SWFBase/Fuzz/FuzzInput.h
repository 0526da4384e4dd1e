// Shared pieces of the fuzz targets: the fixed headers that lead each input
// (so a mutated input can also vary how its block is presented) and the
// symbol every target defines.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vex::fuzz {

// asdecompile1 inputs: this header, then the action block.
//   [0] SWF version  [1] block kind (1 + k % 4: frame, button, clip event, init)
//   [2] key code / init ordinal  [3] code style bits  [4..7] event flags (LE)
constexpr size_t kAction1HeaderSize = 8;

// asdecompile3 inputs: one byte, then the DoABC tag body.
//   bit 0: the body is a DoABC2 body (flags word and name first)
constexpr size_t kAbcHeaderSize = 1;

// sound inputs: one byte, then a sound file (MP3 or WAV).
//   bit 0 stereo output, bits 1-2 output rate (5512, 11025, 22050, 44100 Hz),
//   bits 3-5 envelope effect, bit 6 closest export, bit 7 the short filter
constexpr size_t kSoundHeaderSize = 1;
// cswfmodel inputs: one byte, then the bytes to read.
//   bits 0-2: document version (current, 2.02, 2.01, 2.0, 1.61, 1.60, 1.5, 1.0)
//   bits 3-4: 0 library stream, 1 timeline stream, 2 raw tag records,
//             3 one shape or morph-shape record (header included), or a
//             krs file
constexpr size_t kModelHeaderSize = 1;
// cswfimage inputs: one byte, then the image bytes.
//   bits 0-1: 0 device-independent bitmap, 1 PNG, 2 JPEG with an alpha plane
//             (2-byte little-endian alpha length, then the JPEG, then that many
//             alpha bytes), 3 an image of the kind in bits 3-4 (1 + k % 3:
//             JPEG, PNG, BMP file)
//   bit 2: the decoders' load flag (colours multiplied by alpha; re-encode JPEG)
constexpr size_t kImageHeaderSize = 1;

}  // namespace vex::fuzz
