/*
 * Turns a placed sound's effect or custom points into an output envelope and scales samples by it,
 * and reads and writes the envelope points, the info and the placement. The instance constructors
 * make themselves the info's owner, so the envelope's length is the sound's 44.1 kHz length times
 * the loops. CalcEnvelopStep must run before GetRealSample gives anything but the sample
 * unchanged, because it fills m_output and m_outputCount. Reading picks the info's layout by the
 * current document version and resolves the sound through the current library.
 */
#include "VAVIza/CSWFLib/kroSoundInfo.h"

#include <algorithm>
#include <vector>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

void kroSoundEnvelope::Copy(kroSoundEnvelope* dst) const
{
    if (!dst)
        return;
    dst->m_mark44 = m_mark44;
    dst->m_leftLevel = m_leftLevel;
    dst->m_rightLevel = m_rightLevel;
}

kroSoundEnvelope* kroSoundEnvelope::Clone() const
{
    return new kroSoundEnvelope(m_mark44, m_leftLevel, m_rightLevel);
}

void kroSoundEnvelope::WriteToBinStream(oBinStream& s) const
{
    s << m_mark44 << m_leftLevel << m_rightLevel;
}

bool kroSoundEnvelope::ReadFromBinStream(iBinStream& s)
{
    s >> m_mark44 >> m_leftLevel >> m_rightLevel;
    return s.Good();
}

void kroSoundInfo::SetFlag(uint8_t mask, bool on)
{
    m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
}

uint32_t kroSoundInfo::GetMaxPos44() const
{
    return m_owner ? m_owner->GetMaxPos44() : 0;
}

// env needs room for kMaxOutput points. For a fade with L = 44100, fade in reaches full at 11025
// and fade out starts at 33075. Custom points are copied as stored, at most 255, so index 255
// stays free for the closing point.
uint32_t kroSoundInfo::GetOutputEnvelope(kroSoundEnvelope* env) const
{
    const uint32_t L = GetMaxPos44();
    constexpr uint16_t F = kFullLevel;
    auto put = [env](int i, uint32_t pos, uint16_t left, uint16_t right) {
        env[i].m_mark44 = pos;
        env[i].m_leftLevel = left;
        env[i].m_rightLevel = right;
    };
    switch (m_effect) {
        case kEffectCustom:
            for (uint32_t i = 0; i < m_envCount && m_envelopes; ++i)
                m_envelopes[i].Copy(&env[i]);
            return m_envelopes ? m_envCount : 0;
        case kEffectLeft: put(0, 0, F, 0); return 1;
        case kEffectRight: put(0, 0, 0, F); return 1;
        case kEffectFadeLeftToRight: put(0, 0, F, 0); put(1, L, 0, F); return 2;
        case kEffectFadeRightToLeft: put(0, 0, 0, F); put(1, L, F, 0); return 2;
        case kEffectFadeIn: put(0, 0, 0, 0); put(1, L >> 2, F, F); return 2;
        case kEffectFadeOut: put(0, L - (L >> 2), F, F); put(1, L, 0, 0); return 2;
        default: return 0;
    }
}

void kroSoundInfo::CalcEnvelopStep()
{
    if (!m_output)
        m_output = std::make_unique<kroSoundEnvelope[]>(kMaxOutput);
    // The count fits a byte: custom points are capped at 255 and the fixed effects give at most 2.
    m_outputCount = static_cast<uint8_t>(GetOutputEnvelope(m_output.get()));
    if (m_outputCount == 0)
        return;
    const uint32_t n = m_outputCount;
    // The closing point repeats the last level at the owner's length, so the last real point's
    // segment holds flat. Fade in with L = 44100 gets points (0, 0), (11025, 32768) and closing
    // (44100, 32768): the first step is 32768 / 11025, about 2.97 per sample, and the second is 0.
    kroSoundEnvelope& closing = m_output[n];
    closing.m_mark44 = GetMaxPos44();
    closing.m_leftLevel = m_output[n - 1].m_leftLevel;
    closing.m_rightLevel = m_output[n - 1].m_rightLevel;
    closing.m_leftStep = closing.m_rightStep = 0;
    for (uint32_t i = 0; i < n; ++i) {
        kroSoundEnvelope& a = m_output[i];
        const kroSoundEnvelope& b = m_output[i + 1];
        // Coinciding or out-of-order points (such as custom points past the owner's length) give d
        // = 0; a zero step then holds the level and avoids dividing by zero.
        const uint32_t d = b.m_mark44 > a.m_mark44 ? b.m_mark44 - a.m_mark44 : 0;
        if (d == 0) {
            a.m_leftStep = a.m_rightStep = 0;
            continue;
        }
        a.m_leftStep = static_cast<float>(int(b.m_leftLevel) - int(a.m_leftLevel)) / static_cast<float>(d);
        a.m_rightStep = static_cast<float>(int(b.m_rightLevel) - int(a.m_rightLevel)) / static_cast<float>(d);
    }
}

short kroSoundInfo::GetRealSample(short sample, uint32_t pos44, uint8_t channel) const
{
    if (m_outputCount == 0 || pos44 < m_output[0].m_mark44)
        return sample;
    uint32_t seg = 0;
    // Finds the last point at or before pos44, up to the closing point, and stops at the first
    // later one, so points are taken to ascend; past the closing point its zero step holds the
    // level.
    for (uint32_t i = 1; i <= m_outputCount && m_output[i].m_mark44 <= pos44; ++i)
        seg = i;
    const kroSoundEnvelope& p = m_output[seg];
    const float base = channel == 0 ? p.m_leftLevel : p.m_rightLevel;
    const float step = channel == 0 ? p.m_leftStep : p.m_rightStep;
    const float level = base + static_cast<float>(pos44 - p.m_mark44) * step;
    // Levels above full from a movie would overflow the sample: clamp, not wrap.
    const float v = static_cast<float>(sample) * level * (1.0f / 32768.0f);
    return static_cast<short>(std::clamp(v, -32768.0f, 32767.0f));
}

void kroSoundInfo::Copy(kroSoundInfo* dst) const
{
    if (!dst || dst == this)
        return;
    dst->m_flags = m_flags;
    dst->m_inPoint = m_inPoint;
    dst->m_outPoint = m_outPoint;
    dst->m_loopCount = m_loopCount;
    dst->m_effect = m_effect;
    // SetEnvelopes copies the points, so source and target never share them.
    dst->SetEnvelopes(m_envelopes.get(), m_envelopes ? m_envCount : 0);
}

kroSoundInfo* kroSoundInfo::Clone() const
{
    auto* info = new kroSoundInfo;
    Copy(info);
    return info;
}

void kroSoundInfo::SetEnvelopes(const kroSoundEnvelope* points, uint32_t count)
{
    // A null array means no points; the cap of kMaxOutput - 1 keeps room for CalcEnvelopStep's
    // closing point.
    count = std::min<uint32_t>(points ? count : 0, kMaxOutput - 1);
    m_envCount = static_cast<uint8_t>(count);
    // Released before the early return, so a count of 0 clears any earlier points.
    m_envelopes.reset();
    if (count == 0)
        return;
    m_envelopes = std::make_unique<kroSoundEnvelope[]>(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i].Copy(&m_envelopes[i]);
}

kroSoundInstance::kroSoundInstance()
{
    m_soundInfo.m_owner = this;
}

kroSoundInstance::kroSoundInstance(kroSound* sound)
    : m_soundType(soundEvent), m_soundObj(sound), m_hasLoops(true)
{
    m_soundInfo.m_owner = this;
}

kroSoundInstance::~kroSoundInstance()
{
    m_soundObj = nullptr;
}

uint32_t kroSoundInstance::GetMaxPos44() const
{
    if (!m_soundObj)
        return 0;
    // The 64-bit product cannot overflow and saturates at UINT32_MAX; without the loops flag the
    // sound plays once.
    const uint64_t n = uint64_t(m_soundObj->GetMaxPos44()) * (m_hasLoops ? m_loopCount : 1);
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

kroSoundInstance* kroSoundInstance::Clone() const
{
    auto* copy = new kroSoundInstance;
    // The sound pointer is shared: the destructor only clears it and never deletes it.
    copy->m_soundObj = m_soundObj;
    m_soundInfo.Copy(&copy->m_soundInfo);
    copy->m_hasLoops = m_hasLoops;
    copy->m_loopCount = m_loopCount;
    copy->m_soundType = m_soundType;
    return copy;
}

// --- object stream ---

void kroSoundInfo::WriteToBinStream(oBinStream& s) const
{
    // Without an array the count written is 0, whatever m_envCount says.
    const uint8_t count = m_envelopes ? m_envCount : 0;
    s << m_flags << m_inPoint << m_outPoint << m_loopCount << m_effect << count;
    for (uint8_t i = 0; i < count; ++i)
        m_envelopes[i].WriteToBinStream(s);
}

bool kroSoundInfo::ReadFromBinStream(iBinStream& s)
{
    // Documents after 1.61 carry the effect byte; older ones do not.
    if (kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_1_61) > 0)
        return ReadFromBinStream_cur(s);
    return ReadFromBinStream_1_61(s);
}

bool kroSoundInfo::ReadFromBinStream_cur(iBinStream& s)
{
    return ReadFields(s, true);
}

bool kroSoundInfo::ReadFromBinStream_1_61(iBinStream& s)
{
    if (!ReadFields(s, false))
        return false;
    // Old layouts have no effect byte, so stored points imply the custom effect.
    if (m_envCount)
        m_effect = kEffectCustom;
    return true;
}

bool kroSoundInfo::ReadFields(iBinStream& s, bool withEffect)
{
    s >> m_flags >> m_inPoint >> m_outPoint >> m_loopCount;
    if (withEffect)
        s >> m_effect;
    uint8_t count = 0;
    s >> count;
    // Old points are dropped first, so a failed read leaves none; 8 is the byte size of one point.
    SetEnvelopes(nullptr, 0);
    if (!s.CheckCount(count, 8))
        return false;
    // Points are read into a temporary and kept only when the whole read succeeds.
    std::vector<kroSoundEnvelope> points(count);
    for (auto& p : points)
        p.ReadFromBinStream(s);
    if (s.Failed())
        return false;
    SetEnvelopes(points.data(), count);
    return true;
}

void kroSoundInstance::WriteToBinStream(oBinStream& s) const
{
    s << m_soundType;
    // No reference is written for soundNone, and reading mirrors this.
    if (m_soundType != soundNone)
        kroTransAdaptor::WriteGObj(s, m_soundObj);
    m_soundInfo.WriteToBinStream(s);
    s << m_hasLoops << m_loopCount;
}

bool kroSoundInstance::ReadFromBinStream(iBinStream& s)
{
    s >> m_soundType;
    m_soundObj = nullptr;
    // Only a sound may be played: an id naming another kind of object gives none.
    if (m_soundType != soundNone)
        m_soundObj = dynamic_cast<kroSound*>(kroTransAdaptor::ReadGObj(s));
    if (!m_soundInfo.ReadFromBinStream(s))
        return false;
    s >> m_hasLoops >> m_loopCount;
    // The info's loop count is 16 bits, so larger instance counts are truncated; it is only
    // updated when the loops flag is set.
    if (m_hasLoops)
        m_soundInfo.m_loopCount = static_cast<uint16_t>(m_loopCount);
    m_soundInfo.SetFlag(kroSoundInfo::kHasLoops, m_hasLoops);
    return s.Good();
}
