/*
 * Turns DefineVideoStream field values into display text and packs raw video frame payloads into a
 * video-only FLV image. BuildFlv writes the 13-byte file header and then one tag per usable frame:
 * tag type 9, 24-bit data size, a timestamp split into 24 low bits and an extended high byte, a
 * zero stream ID, a codec and frame-type byte, for VP6 the byte from Vp6Adjustment, the payload,
 * and the 32-bit size of the tag just written.
 */
#include "SWFBase/SWFParse/SWFVideo.h"

#include <cmath>

namespace swfvideo {

const char* CodecName(int codec)
{
    // Codec numbers other than 2 to 5 give "unknown".
    switch (codec) {
    case 2: return "Sorenson H.263";
    case 3: return "Screen video";
    case 4: return "On2 Truemotion VP6";
    case 5: return "On2 Truemotion VP6 with alpha";
    default: return "unknown";
    }
}

const char* SmoothingName(int flags)
{
    return (flags & 1) ? "smoothing on(higher quality)" : "smoothing off(faster)";
}

const char* DeblockingName(int flags)
{
    static const char* const kNames[4] = {"Use video packet value", "off", "on", "unknown"};
    // Bits 1 and 2 of the flags pick the text, so flags 0x04 gives (4 >> 1) & 3 = 2, which is
    // "on".
    return kNames[(flags >> 1) & 3];
}

uint8_t Vp6Adjustment(unsigned width, unsigned height)
{
    // The final & 15 turns a full 16 into 0. For example, width 330 gives 330 & 15 = 10 and a crop
    // of 6, while width 320 gives 16 & 15 = 0.
    const unsigned right = (16 - (width & 15)) & 15;
    const unsigned bottom = (16 - (height & 15)) & 15;
    return uint8_t((right << 4) | bottom);
}

namespace {

void Put24(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    Put24(out, v);
}

}  // namespace

std::vector<uint8_t> BuildFlv(int codec, unsigned width, unsigned height, float frameRate,
                              const std::vector<Frame>& frames)
{
    const bool vp6 = codec == 4 || codec == 5;
    // A NaN fails the > 0 test, so NaN, zero, negative and infinite rates all fall back.
    if (!(frameRate > 0) || !std::isfinite(frameRate))
        frameRate = kFallbackFrameRate;
    // Signature, version 1, flags 1 (video only), header size 9, and a zero size for the tag
    // before the first.
    std::vector<uint8_t> out = {'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
    size_t written = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        // Counts the payload, the codec byte and, for VP6, the adjustment byte. It is computed in
        // 64 bits so the 24-bit limit check cannot wrap.
        const uint64_t dataSize = uint64_t(f.size) + 1 + (vp6 ? 1 : 0);
        if ((!f.data && f.size) || dataSize > 0xFFFFFF)
            continue;
        // Uses the frame's index rather than the count written, so a skipped frame leaves a gap in
        // time. At 12 fps, frame 2 is 2000 / 12 = 166.67, which truncates to 166 ms.
        const uint32_t ms = uint32_t(float(i) * 1000.0f / frameRate);
        out.push_back(9);
        Put24(out, uint32_t(dataSize));
        Put24(out, ms & 0xFFFFFF);
        out.push_back(uint8_t(ms >> 24));
        Put24(out, 0);
        // The frame type goes in the high nibble: 1 for the first tag written and 2 after it. With
        // codec 2 this gives 0x12 and then 0x22.
        out.push_back(uint8_t((codec & 15) + (written == 0 ? 16 : 32)));
        if (vp6)
            out.push_back(Vp6Adjustment(width, height));
        out.insert(out.end(), f.data, f.data + f.size);
        // The 11-byte tag header plus the data.
        Put32(out, uint32_t(11 + dataSize));
        ++written;
    }
    return out;
}

}  // namespace swfvideo
