// The stream sound of a timeline: placed sounds, each starting at a movie
// frame, played as tracks at one output rate, mixed, encoded as MP3 and cut
// into one SoundStreamBlock per movie frame after a SoundStreamHead2.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CSoundTrack;
class FDTSoundStreamBlock;
class FDTSoundStreamHead2;
class kroSoundInstance;
struct lame_global_struct;

class CMixedMP3StreamSound {
public:
    CMixedMP3StreamSound();
    ~CMixedMP3StreamSound();
    CMixedMP3StreamSound(const CMixedMP3StreamSound&) = delete;
    CMixedMP3StreamSound& operator=(const CMixedMP3StreamSound&) = delete;

    // Rate codes 1 (11025 Hz), 2 (22050 Hz), 3 (44100 Hz). 0 when set up; -1
    // for another rate code, a frame rate that is not positive, more samples
    // per movie frame than a stream head holds, or an encoder that refuses.
    int init(float frameRate, int stereo, int rateCode, int bitRate);
    std::unique_ptr<FDTSoundStreamHead2> GetStreamHead() const;
    // A track for the instance from that movie frame on; its id.
    uint32_t AddSoundTrack(kroSoundInstance* instance, uint32_t startFrame);
    // An unknown id changes nothing.
    void RemoveSoundTrack(uint32_t id);
    size_t TrackCount() const { return m_tracks.size(); }
    // The block of the next movie frame; null without tracks (the frame
    // still passes). Each block ends with the frames encoded so far and the
    // stream goes on without a gap; `last` ends the stream.
    std::unique_ptr<FDTSoundStreamBlock> GetNextStreamBlock(bool last = false);

    uint32_t m_stereo = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_bitRate = 0;
    uint16_t m_samplesPerMovieFrame = 0;
    uint16_t m_frameSamples = 0;
    float m_framesPerMovieFrame = 0;
    float m_fraction = 0;
    uint32_t m_framesDone = 0;
    uint16_t m_seekSamples = 1104;
    uint32_t m_nextTrackId = 0;

private:
    struct Track {
        uint32_t id;
        std::unique_ptr<CSoundTrack> track;
    };
    lame_global_struct* m_lame = nullptr;
    std::list<Track> m_tracks;
};
