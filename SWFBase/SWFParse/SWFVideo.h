// Embedded video export: an FLV file built from the frames of a video stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swfvideo {

// Value texts of the DefineVideoStream fields.
const char* CodecName(int codec);
const char* SmoothingName(int flags);
const char* DeblockingName(int flags);

// One VideoFrame's video data (its body after the stream ID and frame number).
struct Frame {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Frame rate used for timestamps when the movie's is 0 (or not a number).
inline constexpr float kFallbackFrameRate = 12.0f;

// The VP6 adjustment byte: how many pixels to crop from the right (high
// nibble) and the bottom (low nibble) of the 16-pixel-aligned coded picture.
uint8_t Vp6Adjustment(unsigned width, unsigned height);

// The FLV file image (video only) of the frames, in order. Frames too large for
// an FLV tag are left out.
std::vector<uint8_t> BuildFlv(int codec, unsigned width, unsigned height, float frameRate,
                              const std::vector<Frame>& frames);

}  // namespace swfvideo
