// A sound placed in a timeline: the model form of the SWF SOUNDINFO record
// (sync flags, in and out points, loops, a volume envelope), the envelope
// points, and the placement that ties an info to its sound. Envelope
// positions count samples at 44.1 kHz; levels run from 0 to 32768 (full).
#pragma once

#include <cstdint>
#include <memory>

class kroSound;
class kroSoundInstance;
class oBinStream;
class iBinStream;

class kroSoundEnvelope {
public:
    kroSoundEnvelope() = default;
    kroSoundEnvelope(uint32_t mark44, uint16_t left, uint16_t right)
        : m_mark44(mark44), m_leftLevel(left), m_rightLevel(right) {}
    virtual ~kroSoundEnvelope() = default;

    void Copy(kroSoundEnvelope* dst) const;
    kroSoundEnvelope* Clone() const;
    // u32 position, u16 left level, u16 right level.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);
    uint32_t m_mark44 = 0;
    uint16_t m_leftLevel = 0;
    uint16_t m_rightLevel = 0;
    float m_leftStep = 0;   // level change per 44.1 kHz sample up to the next point
    float m_rightStep = 0;
};

class kroSoundInfo {
public:
    enum : uint8_t {
        kSyncStop = 0x20,
        kSyncNoMultiple = 0x10,
        kHasEnvelope = 0x08,
        kHasLoops = 0x04,
        kHasOutPoint = 0x02,
        kHasInPoint = 0x01,
    };
    enum : uint8_t {
        kEffectNone = 0,
        kEffectLeft = 1,
        kEffectRight = 2,
        kEffectFadeLeftToRight = 3,
        kEffectFadeRightToLeft = 4,
        kEffectFadeIn = 5,
        kEffectFadeOut = 6,
        kEffectCustom = 0xFF,
    };
    static constexpr int kMaxOutput = 256;
    static constexpr uint16_t kFullLevel = 32768;

    kroSoundInfo() = default;
    kroSoundInfo(const kroSoundInfo&) = delete;
    kroSoundInfo& operator=(const kroSoundInfo&) = delete;
    virtual ~kroSoundInfo() = default;

    void SetFlag(uint8_t mask, bool on);
    bool GetFlag(uint8_t mask) const { return (m_flags & mask) != 0; }
    void SetSyncStopFlag(bool on) { SetFlag(kSyncStop, on); }
    void SetSyncNoMultipleFlag(bool on) { SetFlag(kSyncNoMultiple, on); }
    bool IsSyncStop() const { return GetFlag(kSyncStop); }
    bool IsSyncNoMultiple() const { return GetFlag(kSyncNoMultiple); }

    // Length of the owner in 44.1 kHz samples (0 without an owner).
    uint32_t GetMaxPos44() const;
    // The points of the effect into envRecords (room for kMaxOutput); their count.
    uint32_t GetOutputEnvelope(kroSoundEnvelope* envRecords) const;
    // Fills the output envelope with the effect's points, a closing point at
    // the owner's length, and the steps between them.
    void CalcEnvelopStep();
    // The sample scaled by the channel's level (0 left, other right) at pos44.
    short GetRealSample(short sample, uint32_t pos44, uint8_t channel) const;

    // Copies everything but the owner and the output envelope.
    void Copy(kroSoundInfo* dst) const;
    kroSoundInfo* Clone() const;
    // Custom points, at most 255 (the output needs a closing point).
    void SetEnvelopes(const kroSoundEnvelope* points, uint32_t count);

    // u8 flags, u32 in point, u32 out point, u16 loops, u8 effect, u8 point
    // count, the points.
    void WriteToBinStream(oBinStream& s) const;
    // Layout by document version (the effect byte came after 1.61).
    bool ReadFromBinStream(iBinStream& s);

    kroSoundInstance* m_owner = nullptr;
    uint8_t m_flags = 0;
    uint32_t m_inPoint = 0;
    uint32_t m_outPoint = 0;
    uint16_t m_loopCount = 0;
    uint8_t m_effect = kEffectNone;
    uint8_t m_envCount = 0;
    std::unique_ptr<kroSoundEnvelope[]> m_envelopes;
    uint8_t m_outputCount = 0;
    // kMaxOutput points, made by CalcEnvelopStep: every frame span holds a
    // sound instance, and most never play one.
    std::unique_ptr<kroSoundEnvelope[]> m_output;

private:
    bool ReadFromBinStream_cur(iBinStream& s);
    bool ReadFromBinStream_1_61(iBinStream& s);
    bool ReadFields(iBinStream& s, bool withEffect);
};

class kroSoundInstance {
public:
    enum : uint32_t { soundNone = 0, soundEvent = 1, soundStream = 2 };

    kroSoundInstance();
    explicit kroSoundInstance(kroSound* sound);
    kroSoundInstance(const kroSoundInstance&) = delete;
    kroSoundInstance& operator=(const kroSoundInstance&) = delete;
    virtual ~kroSoundInstance();

    // The sound's length in 44.1 kHz samples times the loops.
    uint32_t GetMaxPos44() const;
    kroSoundInstance* Clone() const;
    // int type; the sound as a library reference when there is a type; the
    // info; bool loops flag; int loops. Reading resolves the reference in the
    // current library (no sound when the id names none) and keeps the info's
    // loops in step with the instance's.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    uint32_t m_soundType = soundNone;
    kroSound* m_soundObj = nullptr;  // the library's
    kroSoundInfo m_soundInfo;
    bool m_hasLoops = false;
    uint32_t m_loopCount = 1;
};
