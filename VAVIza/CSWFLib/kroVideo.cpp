/*
 * Keeps a video's encoded frame blocks and an optional sound placement, stored on the object
 * stream after the base object's data. The written form is the settings and the block count, each
 * block, then an int sound type (0 for none). A nonzero type is followed by the sound, its sound
 * info, and the loop flag and count. Documents older than 2.04 have no sound part, so reading
 * stops after the blocks. SetSound links the placement to the sound the video holds, and reading
 * uses it so the link is rebuilt.
 */
#include "VAVIza/CSWFLib/kroVideo.h"

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

kroVideo::kroVideo()
{
    m_objType = kroTypeVideo;
    kroDataKeeper::Instance()->InitUniId(this);
}

kroVideo::~kroVideo() = default;

kroSound* kroVideo::GetStreamSound() const
{
    // Only a placement of type soundStream yields its sound.
    if (!m_soundInstance || m_soundInstance->m_soundType != kroSoundInstance::soundStream) return nullptr;
    return m_soundInstance->m_soundObj;
}

void kroVideo::SetSound(std::unique_ptr<kroSoundInstance> placement, std::unique_ptr<kroSound> sound)
{
    m_soundInstance = std::move(placement);
    m_sound = std::move(sound);
    // The placement refers into m_sound, so the two are replaced together. A null placement still
    // leaves the new sound held.
    if (m_soundInstance) m_soundInstance->m_soundObj = m_sound.get();
}

int kroVideo::Copy(kroObj* target) const
{
    // The base copy must succeed (return 1) first; a null target gives -1.
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* video = dynamic_cast<kroVideo*>(target);
    // A target of another type gets only the base copy. Copying to itself stops here, before
    // frames would be inserted from its own vector.
    if (!video || video == this) return 1;
    video->m_codec = m_codec;
    video->m_width = m_width;
    video->m_height = m_height;
    video->m_frameCount = m_frameCount;
    video->m_flags = m_flags;
    // Frames are appended, not replaced: a target with 2 blocks ends with 5 after copying 3.
    video->m_frames.insert(video->m_frames.end(), m_frames.begin(), m_frames.end());
    return 1;
}

kroObj* kroVideo::Clone() const { return kroCloneAs<kroVideo>(*this); }

void kroVideo::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    s << m_codec << m_width << m_height << m_frameCount << m_flags;
    s << static_cast<uint32_t>(m_frames.size());
    for (const VideoDataBlock& b : m_frames) s.WriteBlockData(b.data.empty() ? nullptr : b.data.data(), b.Size());
    // The sound part: only a placement with a sound can be read back.
    const bool withSound = m_soundInstance && m_soundInstance->m_soundType != kroSoundInstance::soundNone && m_sound;
    if (!withSound) {
        // A placement without a sound, or of type soundNone, is written as int 0.
        s << static_cast<int32_t>(0);
        return;
    }
    s << static_cast<int32_t>(m_soundInstance->m_soundType);
    m_sound->WriteToBinStream(s);
    m_soundInstance->m_soundInfo.WriteToBinStream(s);
    s << m_soundInstance->m_hasLoops << static_cast<int32_t>(m_soundInstance->m_loopCount);
}

bool kroVideo::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    uint32_t count = 0;
    s >> m_codec >> m_width >> m_height >> m_frameCount >> m_flags >> count;
    // Each block takes at least its length word.
    if (!s.CheckCount(count, 4)) return false;
    m_frames.clear();
    m_frames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        VideoDataBlock b;
        s.ReadBlockData(b.data);
        if (s.Failed()) return false;
        m_frames.push_back(std::move(b));
    }
    // Any earlier sound is dropped first, so a stream without a sound part leaves the video with
    // none.
    SetSound(nullptr, nullptr);
    // A negative result means the document is older than 2.04.
    if (kroDataKeeper::Instance()->CheckDocVersion(2, 4) < 0) return s.Good();
    int32_t type = 0;
    s >> type;
    // Type 0 or a failed read means no sound; the result reflects the stream state.
    if (type == 0 || s.Failed()) return s.Good();
    auto placement = std::make_unique<kroSoundInstance>();
    placement->m_soundType = static_cast<uint32_t>(type);
    auto sound = std::make_unique<kroSound>();
    if (!sound->ReadFromBinStream(s)) return false;
    if (!placement->m_soundInfo.ReadFromBinStream(s)) return false;
    int32_t loops = 0;
    s >> placement->m_hasLoops >> loops;
    placement->m_loopCount = static_cast<uint32_t>(loops);
    // The 32-bit loop count goes to the placement, while the sound info gets a 16-bit copy only
    // when looping. Its loop flag is set to match either way.
    if (placement->m_hasLoops) placement->m_soundInfo.m_loopCount = static_cast<uint16_t>(loops);
    placement->m_soundInfo.SetFlag(kroSoundInfo::kHasLoops, placement->m_hasLoops);
    SetSound(std::move(placement), std::move(sound));
    return s.Good();
}
