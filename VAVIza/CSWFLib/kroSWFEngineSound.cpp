// Sounds of the model as SWF tags, and the two sound preview movies.
#include <cmath>
#include <memory>

#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "VAVIza/CSWFLib/MixedMP3StreamSound.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSWFMovieEngine.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

// Each thread keeps its own copy of these document export defaults, so SetDocExportProperties on
// one thread leaves other threads' exports alone. The sample rate is held as the sound's one-byte
// rate code and turned back into hertz by GetDocExportSampleRate.
thread_local uint8_t kroSWFMovieEngine::m_docExportSampleRate = 1;
thread_local uint16_t kroSWFMovieEngine::m_docExportBitRate = 16;
thread_local uint8_t kroSWFMovieEngine::m_docExportSampleSize = 1;
thread_local uint8_t kroSWFMovieEngine::m_docExportSampleChannel = 0;

// Push "FSCommand:OnFrameChanged", "", 4; GetProperty; GetURL2; End.
const uint8_t kroSWFMovieEngine::FSAction[42] = {
    0x96, 0x21, 0x00, 0x00, 'F', 'S', 'C', 'o', 'm', 'm', 'a', 'n', 'd', ':', 'O', 'n', 'F', 'r', 'a', 'm', 'e',
    'C',  'h',  'a',  'n',  'g', 'e', 'd', 0x00, 0x00, 0x00, 0x07, 0x04, 0x00, 0x00, 0x00, 0x22, 0x9A, 0x01, 0x00,
    0x00, 0x00};

namespace {

// Frames a preview gives the sound; 0 when the frame rate is not positive
// (a movie header can hold 0) and at most what a movie header counts.
uint32_t PreviewFrames(float frameRate, double seconds)
{
    // The negated comparisons also turn away NaN, because every comparison with NaN is false. For
    // example, 12 fps for 2.05 s gives ceil(24.6), which is 25 frames.
    if (!(frameRate > 0) || !(seconds >= 0)) return 0;
    const double n = std::ceil(static_cast<double>(frameRate) * seconds);
    // The cap is applied while the value is still a double, so a huge or infinite product never
    // reaches the uint32_t cast, where it would be undefined.
    return n >= 65534 ? 65534 : static_cast<uint32_t>(n);
}

// Tag code 12 is the SWF DoAction tag. The bytes are static, so they outlive every collection they
// are added to. The const_cast only fits the constructor's parameter type.
FObj* FrameAction()
{
    return new FDTDefineBlockTag(12, sizeof kroSWFMovieEngine::FSAction,
                                 const_cast<uint8_t*>(kroSWFMovieEngine::FSAction), false, 0, true);
}

}  // namespace

// The stored rate code is converted to hertz on every call, so a later SetDocExportProperties
// takes effect straight away.
uint32_t kroSWFMovieEngine::GetDocExportSampleRate() { return kroSound::GetU32SampleRate(m_docExportSampleRate); }

// The hertz value is stored as a rate code, so only rates that GetU8SampleRate maps come back
// unchanged. The sample size is not touched here.
void kroSWFMovieEngine::SetDocExportProperties(uint32_t hz, uint16_t bitRate, uint8_t channel)
{
    m_docExportSampleRate = kroSound::GetU8SampleRate(hz);
    m_docExportBitRate = bitRate;
    m_docExportSampleChannel = channel;
}

// The export settings are chosen from the document defaults, from the sound's closest match
// (adjusted in place), or from the sound's own custom values. The tag header is then filled from
// the parameters parsed back out of the encoded MP3, so it describes the stream actually written.
// Any failure returns 0 and adds no tag.
unsigned short kroSWFMovieEngine::CreateSound(FObjCollection* col, kroSound* sound)
{
    if (!col || !sound || !sound->GetRawData() || sound->GetRawDataLen() == 0) return 0;
    uint32_t hz = GetDocExportSampleRate();
    uint16_t bitRate = m_docExportBitRate;
    uint8_t stereo = m_docExportSampleChannel;
    // Any mode at or above kExportCustom counts as custom; other modes keep the document defaults.
    if (sound->m_exportMode == kroSound::kExportClosest) {
        sound->GetClosedExportProperties(hz, bitRate, stereo);
    } else if (sound->m_exportMode >= kroSound::kExportCustom) {
        hz = kroSound::GetU32SampleRate(sound->m_exportSampleRate);
        bitRate = sound->m_exportBitRate;
        stereo = sound->m_exportStereo;
    }
    const std::vector<uint8_t> mp3 = sound->GetStandardMP3(hz, bitRate, stereo);
    if (mp3.empty()) return 0;
    uint32_t mp3Samples = 0;
    uint8_t size = 0, mp3Stereo = 0, rateCode = 0;
    uint16_t mp3BitRate = 0;
    if (!kroMP3Utils::GetMP3Params(mp3.data(), static_cast<uint32_t>(mp3.size()), mp3Samples, size, mp3Stereo,
                                   rateCode, mp3BitRate))
        return 0;
    const uint32_t source = kroSound::GetU32SampleRate(sound->m_sampleRate);
    uint32_t count = 0;
    // A zero source or export rate skips the division and leaves the sample count at 0. For
    // example, 88200 samples at 44100 Hz exported at 22050 Hz give 88200 / 2 = 44100.
    if (source && hz) {
        const float c = static_cast<float>(sound->m_sampleCount) /
                        (static_cast<float>(source) / static_cast<float>(hz));
        // 4294967040 is the largest float below 2^32. Anything at or above it saturates, because
        // converting an out-of-range float to uint32_t is undefined.
        count = c >= 4294967040.0f ? UINT32_MAX : static_cast<uint32_t>(c);
    }
    auto tag = std::make_unique<FDTDefineSound>();
    SSound& s = tag->Sound();
    // Format 2 is MP3 in the SWF sound header.
    s.format = 2;
    s.rate = rateCode;
    s.sixteenBit = size;
    s.stereo = mp3Stereo;
    s.sampleCount = count;
    std::vector<uint8_t> data{0x50, 0x04};
    data.insert(data.end(), mp3.begin(), mp3.end());
    tag->SetData(data.data(), data.size());
    // The id is read while the pointer is still held; once AddFObj runs, the collection owns the
    // tag.
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}

FSndEnv* kroSWFMovieEngine::CreateSoundEnv(const kroSoundEnvelope* env)
{
    return env ? new FSndEnv(env->m_mark44, env->m_leftLevel, env->m_rightLevel) : nullptr;
}

FSoundInfo* kroSWFMovieEngine::CreateSoundInfo(const kroSoundInfo* info)
{
    if (!info) return nullptr;
    // The count is clamped to the buffer's size, so a larger count from GetOutputEnvelope never
    // indexes past the buffer.
    auto points = std::make_unique<kroSoundEnvelope[]>(kroSoundInfo::kMaxOutput);
    const uint32_t n = std::min<uint32_t>(info->GetOutputEnvelope(points.get()), kroSoundInfo::kMaxOutput);
    const uint8_t f = info->m_flags;
    // The envelope flag is set whenever envelope points exist, even if kHasEnvelope is clear. The
    // first point goes to the constructor and the rest are appended in order below.
    auto* out = new FSoundInfo(f >> 4, n > 0 ? 1 : (f & kroSoundInfo::kHasEnvelope ? 1 : 0),
                               f & kroSoundInfo::kHasLoops ? 1 : 0, f & kroSoundInfo::kHasOutPoint ? 1 : 0,
                               f & kroSoundInfo::kHasInPoint ? 1 : 0, info->m_inPoint, info->m_outPoint,
                               info->m_loopCount, info->m_envCount, n ? CreateSoundEnv(&points[0]) : nullptr);
    for (uint32_t i = 1; i < n; ++i) out->AddEnv(CreateSoundEnv(&points[i]));
    return out;
}

namespace {

// Only event sounds with a sound object get a tag. The tag refers to the sound by m_id, so the
// sound must already be written. The instance's own sound info is changed here: its loop flag is
// set, and the loop count is truncated to 16 bits.
FCTStartSound* StartSound(kroSoundInstance* instance)
{
    if (!instance || instance->m_soundType != kroSoundInstance::soundEvent || !instance->m_soundObj) return nullptr;
    kroSoundInfo& info = instance->m_soundInfo;
    info.SetFlag(kroSoundInfo::kHasLoops, instance->m_hasLoops);
    if (instance->m_hasLoops) info.m_loopCount = static_cast<uint16_t>(instance->m_loopCount);
    return new FCTStartSound(instance->m_soundObj->m_id, kroSWFMovieEngine::CreateSoundInfo(&info));
}

}  // namespace

bool kroSWFMovieEngine::CreateEventSound(FObjCollection* col, kroSoundInstance* instance)
{
    // The collection is checked first, so without one the instance's sound info is left unchanged.
    FCTStartSound* tag = col ? StartSound(instance) : nullptr;
    if (!tag) return false;
    col->AddFObj(tag);
    return true;
}

bool kroSWFMovieEngine::CreateSpriteEventSound(FDTSprite* sprite, kroSoundInstance* instance)
{
    FCTStartSound* tag = sprite ? StartSound(instance) : nullptr;
    if (!tag) return false;
    sprite->AddFObj(tag);
    return true;
}

// Character numbering restarts for each preview. The background tag is added before the checks,
// but the collection is local, so nothing is written when a check fails.
bool kroSWFMovieEngine::CreateEventSoundPreview(const char* path, kroSound* sound, float frameRate)
{
    m_error.clear();
    FObjCollection::ResetCharacterID();
    FObjCollection col;
    col.AddFObj(new FCTSetBackgroundColor(CreateColor(0, 0, 0, 0, true)));
    if (!sound) return Fail("no sound to preview");
    if (!(frameRate > 0)) return Fail("a frame rate of 0");
    kroSoundInstance instance;
    instance.m_soundType = kroSoundInstance::soundEvent;
    instance.m_soundObj = sound;
    // The sound's m_id is overwritten so that the start-sound tag refers to the id just written.
    sound->m_id = CreateSound(&col, sound);
    if (!sound->m_id) return Fail("\"" + sound->m_name + "\" cannot be written");
    CreateEventSound(&col, &instance);
    col.AddFObj(new FCTShowFrame());
    // There is one opening frame with the start tag, then n frames each carrying the frame action.
    // For example, 12 fps and 1.5 s give 18 more frames, 19 in all.
    const uint32_t n = PreviewFrames(frameRate, sound->GetSoundTime());
    for (uint32_t i = 0; i < n; ++i) {
        col.AddFObj(FrameAction());
        col.AddFObj(new FCTShowFrame());
    }
    return col.CreateMovie(path, 0, 0, frameRate, 6, true) || Fail("the movie file cannot be written");
}

// No frame-rate check is made here: PreviewFrames gives 0 for a rate that is not positive, and any
// other refusal comes from mixer.init.
bool kroSWFMovieEngine::CreateStreamSoundPreview(const char* path, kroSound* sound, float frameRate)
{
    m_error.clear();
    FObjCollection::ResetCharacterID();
    FObjCollection col;
    col.AddFObj(new FCTSetBackgroundColor(CreateColor(0, 0, 0, 0, true)));
    if (!sound) return Fail("no sound to preview");
    const uint32_t n = PreviewFrames(frameRate, sound->GetSoundTime());
    // A movie of fewer than 3 stream frames gets one empty frame before the stream head.
    const uint32_t extra = n < 3 ? 1 : 0;
    if (extra) col.AddFObj(new FCTShowFrame());
    CMixedMP3StreamSound mixer;
    if (mixer.init(frameRate, 0, 1, 16) != 0) return Fail("the stream cannot be set up at this frame rate");
    col.AddFObj(mixer.GetStreamHead().release());
    kroSoundInstance instance;
    instance.m_soundType = kroSoundInstance::soundStream;
    instance.m_soundObj = sound;
    const uint32_t track = mixer.AddSoundTrack(&instance, 0);
    for (uint32_t i = 0; i < n; ++i) {
        // The final block is flagged as the last one. A frame whose block comes back null still
        // shows a frame, so the count stays n.
        if (std::unique_ptr<FDTSoundStreamBlock> block = mixer.GetNextStreamBlock(i + 1 == n)) {
            col.AddFObj(block.release());
            col.AddFObj(FrameAction());
        }
        col.AddFObj(new FCTShowFrame());
    }
    // For example, n = 2 gives one leading frame, two stream frames and this trailing frame, 4
    // frames in all.
    if (extra + n > 0) {
        col.AddFObj(FrameAction());
        col.AddFObj(new FCTShowFrame());
    }
    const bool written = col.CreateMovie(path, 0, 0, frameRate, 6, true);
    // The track is removed only after the movie is written, whether writing failed or not, because
    // the mixer refers to the local instance.
    mixer.RemoveSoundTrack(track);
    return written || Fail("the movie file cannot be written");
}
