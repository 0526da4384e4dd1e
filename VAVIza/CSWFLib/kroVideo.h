// An embedded video stream: its settings and the encoded data of each frame,
// kept byte for byte (never decoded), and an optional sound placement whose
// stream sound belongs to the video.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"

class kroSound;
class kroSoundInstance;

// One VideoFrame's data without its stream id and frame number.
struct VideoDataBlock {
    std::vector<uint8_t> data;
    uint32_t Size() const { return static_cast<uint32_t>(data.size()); }
};

class kroVideo : public kroComponent {
public:
    kroVideo();
    ~kroVideo() override;

    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    // Settings and appended copies of the frames; the sound placement is not copied.
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override;

    // The placement's sound when it is a stream sound; null otherwise.
    kroSound* GetStreamSound() const;
    // The video takes both; the placement refers to the sound.
    void SetSound(std::unique_ptr<kroSoundInstance> placement, std::unique_ptr<kroSound> sound);

    uint32_t m_codec = 0;  // 2 H.263, 3 screen video, 4 VP6, 5 VP6 with alpha, 0 other
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint16_t m_frameCount = 0;
    uint8_t m_flags = 0;  // deblocking in bits 3-1, smoothing in bit 0
    std::vector<VideoDataBlock> m_frames;
    std::unique_ptr<kroSoundInstance> m_soundInstance;
    std::unique_ptr<kroSound> m_sound;  // the placement's sound
};
