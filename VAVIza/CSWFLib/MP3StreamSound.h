// One sound file as SWF sound tags: a stream (SoundStreamHead2 and one
// SoundStreamBlock per movie frame) or an event sound (DefineSound and
// StartSound). CMP3StreamSound does it for an MP3 file, copying its frames
// as they are and spreading them over the movie frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class FCTStartSound;
class FDTDefineSound;
class FDTSoundStreamBlock;
class FDTSoundStreamHead2;

class CSWFStreamSound {
public:
    CSWFStreamSound() = default;
    virtual ~CSWFStreamSound() = default;
    CSWFStreamSound(const CSWFStreamSound&) = delete;
    CSWFStreamSound& operator=(const CSWFStreamSound&) = delete;

    virtual bool init(const char* path, int, int, int, int);
    virtual bool init(const uint8_t* data, unsigned long len, int, int, int, int);
    // The next block; null at the end.
    virtual std::unique_ptr<FDTSoundStreamBlock> GetNextStreamBlock() { return nullptr; }
    virtual std::unique_ptr<FDTDefineSound> GetDefineSound() { return nullptr; }
    virtual void Clear();

    // Ignored unless n > 0.
    void SetLoopCount(int n);
    // The start sound's envelope: kroSoundInfo's effects 0 to 6.
    void SetEffect(uint32_t effect) { m_effect = effect; }
    std::unique_ptr<FDTSoundStreamHead2> GetStreamHead() const;
    // A StartSound of the id with the loops and the effect's envelope
    // (positions in samples of the file); no sound info for an unknown effect.
    std::unique_ptr<FCTStartSound> GetStartSound(unsigned short soundId) const;

    std::vector<uint8_t> m_data;  // the whole file
    uint32_t m_readPos = 0;
    uint32_t m_firstFrame = 0;
    double m_soundTime = 0;
    uint32_t m_sampleCount = 0;
    int32_t m_loopCount = 1;
    uint32_t m_effect = 0;  // none
    uint32_t m_blockCount = 0;
    uint8_t m_playback = 0;
    uint8_t m_streamFormat = 0;
    uint8_t m_streamSize = 0;
    uint8_t m_streamStereo = 0;
    uint16_t m_streamSampleCount = 0;
    uint8_t m_streamRate = 0;
};

class CMP3StreamSound : public CSWFStreamSound {
public:
    // Files larger than this are not read.
    static constexpr unsigned long kMaxFileSize = 256ul << 20;

    CMP3StreamSound() = default;
    CMP3StreamSound(const uint8_t* data, unsigned long len, float frameRate);
    CMP3StreamSound(const char* path, float frameRate);

    using CSWFStreamSound::init;
    // False for a file without a complete MP3 frame, and for a frame rate
    // that is not positive (a movie header can hold 0) or so small that a
    // movie frame holds more samples than a stream head counts.
    virtual bool init(const char* path, float frameRate, int, int, int);
    virtual bool init(const uint8_t* data, unsigned long len, float frameRate, int, int, int);
    std::unique_ptr<FDTSoundStreamBlock> GetNextStreamBlock() override;
    std::unique_ptr<FDTDefineSound> GetDefineSound() override;
    void Clear() override;

    uint32_t m_frameCount = 0;
    uint32_t m_framesDone = 0;
    uint16_t m_seekSamples = 0;
    double m_framesPerMovieFrame = 0;
    double m_fraction = 0;

private:
    // Total size (headers included) of k frames from pos and the last one's
    // samples per frame; false when a frame is cut off or fails the check.
    bool WalkFrames(uint32_t pos, uint32_t k, uint32_t& length, uint32_t& samplesPerFrame) const;
};
