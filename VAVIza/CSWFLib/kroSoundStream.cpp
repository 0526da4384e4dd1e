/*
 * Streams a placement's sound info and the placement that wraps it. kroReadSoundInfo chooses its
 * layout by the document version held in the kroDataKeeper singleton, so that version must be set
 * before any read. kroReadSoundInstance reads the info between the placement's type and its loop
 * fields.
 */
#include "VAVIza/CSWFLib/kroSoundStream.h"

#include <algorithm>
#include <vector>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

void kroWriteSoundInfo(oBinStream& s, const kroSoundInfo& info)
{
    const uint8_t count = info.m_envelopes ? info.m_envCount : 0;
    s << info.m_flags << info.m_inPoint << info.m_outPoint << info.m_loopCount << info.m_effect << count;
    for (uint8_t i = 0; i < count; ++i)
        s << info.m_envelopes[i].m_mark44 << info.m_envelopes[i].m_leftLevel << info.m_envelopes[i].m_rightLevel;
}

bool kroReadSoundInfo(iBinStream& s, kroSoundInfo& info)
{
    const bool withEffect = kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_1_61) > 0;
    s >> info.m_flags >> info.m_inPoint >> info.m_outPoint >> info.m_loopCount;
    if (withEffect) s >> info.m_effect;
    uint8_t count = 0;
    s >> count;
    // The old points are dropped before the count is checked, so a failed read leaves the info
    // without any.
    info.SetEnvelopes(nullptr, 0);
    // 8 is the byte size of one point (u32 position, u16 left, u16 right), so a count the stream
    // cannot hold fails before anything is allocated.
    if (!s.CheckCount(count, 8)) return false;
    std::vector<kroSoundEnvelope> points(count);
    for (auto& p : points) s >> p.m_mark44 >> p.m_leftLevel >> p.m_rightLevel;
    if (s.Failed()) return false;
    info.SetEnvelopes(points.data(), count);
    // In layouts without the effect byte, stored points make a custom envelope; with no points,
    // the effect already set stays.
    if (!withEffect && count) info.m_effect = kroSoundInfo::kEffectCustom;
    return true;
}

void kroWriteSoundInstance(oBinStream& s, const kroSoundInstance& inst)
{
    s << inst.m_soundType;
    if (inst.m_soundType != kroSoundInstance::soundNone) s << static_cast<unsigned short>(0);
    kroWriteSoundInfo(s, inst.m_soundInfo);
    s << inst.m_hasLoops << inst.m_loopCount;
}

bool kroReadSoundInstance(iBinStream& s, kroSoundInstance& inst)
{
    s >> inst.m_soundType;
    inst.m_soundObj = nullptr;
    if (inst.m_soundType != kroSoundInstance::soundNone) {
        unsigned short id = 0;
        s >> id;
    }
    kroReadSoundInfo(s, inst.m_soundInfo);
    s >> inst.m_hasLoops >> inst.m_loopCount;
    // The instance's loop count reaches the info, narrowed to 16 bits, only when looping is on.
    if (inst.m_hasLoops) inst.m_soundInfo.m_loopCount = static_cast<uint16_t>(inst.m_loopCount);
    inst.m_soundInfo.SetFlag(kroSoundInfo::kHasLoops, inst.m_hasLoops);
    return s.Good();
}
