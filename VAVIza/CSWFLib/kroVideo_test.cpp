// Videos: settings, frame data and their sound on the object stream; the
// stream sounds timelines find through placed videos.
#include <gtest/gtest.h>

#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Fixture whose Lib() gives the current library used below.
class VideoTest : public kro_test::ModelTest {};

// Codec 4 at 320x240, one block per size. Block k is filled with byte k (1, 2, 3, ...) so blocks
// can be told apart, and the frame count equals the number of sizes.
std::unique_ptr<kroVideo> Vp6(std::initializer_list<size_t> sizes)
{
    auto v = std::make_unique<kroVideo>();
    v->m_codec = 4;
    v->m_width = 320;
    v->m_height = 240;
    v->m_frameCount = static_cast<uint16_t>(sizes.size());
    // Deblocking value 1 and smoothing on, per the flag layout in kroVideo.h.
    v->m_flags = 0x03;
    uint8_t fill = 1;
    for (size_t n : sizes) v->m_frames.push_back(VideoDataBlock{std::vector<uint8_t>(n, fill++)});
    return v;
}

// A stream sound placement looping `loops` times, its sound exported at
// 22 kHz mono 48 kbit/s.
void GiveStreamSound(kroVideo& v, uint16_t loops)
{
    auto placement = std::make_unique<kroSoundInstance>();
    placement->m_soundType = kroSoundInstance::soundStream;
    placement->m_hasLoops = true;
    placement->m_loopCount = loops;
    placement->m_soundInfo.m_loopCount = loops;
    placement->m_soundInfo.SetFlag(kroSoundInfo::kHasLoops, true);
    auto sound = std::make_unique<kroSound>();
    // Rate code 2 is what the timeline test expects to come back as 22050.
    sound->m_exportSampleRate = 2;
    sound->m_exportBitRate = 48;
    sound->m_exportStereo = 0;
    v.SetSound(std::move(placement), std::move(sound));
}

TEST_F(VideoTest, NewVideo)
{
    kroVideo v;
    EXPECT_EQ(v.m_objType, kroTypeVideo);
    EXPECT_EQ(v.m_codec, 0u);
    EXPECT_TRUE(v.m_frames.empty());
    EXPECT_EQ(v.GetStreamSound(), nullptr);
}

TEST_F(VideoTest, StreamRoundTripByDocumentVersion)
{
    auto v = Vp6({100, 200, 300});
    GiveStreamSound(*v, 3);
    oBinStream s;
    v->WriteToBinStream(s);

    kroVideo back;
    // Written and read at the current document version, so the sound part round-trips.
    ASSERT_TRUE(kro_test::ReadWhole(back, s));
    EXPECT_EQ(back.m_codec, 4u);
    EXPECT_EQ(back.m_width, 320);
    EXPECT_EQ(back.m_height, 240);
    EXPECT_EQ(back.m_frameCount, 3);
    EXPECT_EQ(back.m_flags, 0x03);
    ASSERT_EQ(back.m_frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back.m_frames[i].data, v->m_frames[i].data);
    ASSERT_TRUE(back.m_soundInstance);
    // The read placement points at the read sound, so SetSound relinked them.
    EXPECT_EQ(back.GetStreamSound(), back.m_sound.get());
    EXPECT_TRUE(back.m_soundInstance->m_hasLoops);
    EXPECT_EQ(back.m_soundInstance->m_loopCount, 3u);
    EXPECT_EQ(back.m_soundInstance->m_soundInfo.m_loopCount, 3);
    EXPECT_EQ(back.m_sound->m_exportBitRate, 48);

    // Before 2.04 the sound part is not there to read: the reader stops
    // after the blocks (2.03 shares the current object layout).
    kroDocVersionScope older(kroDocVersion{2, 3});
    auto plain = Vp6({5});
    oBinStream s2;
    plain->WriteToBinStream(s2);
    iBinStream in;
    kro_test::Load(in, s2);
    kroVideo old;
    // The writer still emits the sound part. The reader at 2.03 ignores it and succeeds.
    ASSERT_TRUE(old.ReadFromBinStream(in));
    EXPECT_EQ(old.m_frames.size(), 1u);
    EXPECT_EQ(in.Remaining(), 4u);  // the int 0 of "no sound", left unread
}

TEST_F(VideoTest, CopyAppendsFramesAndLeavesTheSound)
{
    auto v = Vp6({1, 2, 3});
    GiveStreamSound(*v, 1);
    auto target = Vp6({7, 8});
    target->m_codec = 2;
    // The target keeps its 2 blocks and gains 3, and its codec 2 is overwritten with 4. It gets no
    // sound placement.
    ASSERT_EQ(v->Copy(target.get()), 1);
    EXPECT_EQ(target->m_frames.size(), 5u);
    EXPECT_EQ(target->m_codec, 4u);
    EXPECT_FALSE(target->m_soundInstance);
    EXPECT_EQ(v->Copy(nullptr), -1);
    std::unique_ptr<kroObj> clone(v->Clone());
    // Clone carries the frames over (3 blocks).
    EXPECT_EQ(dynamic_cast<kroVideo*>(clone.get())->m_frames.size(), 3u);
}

TEST_F(VideoTest, TimelinesFindStreamSoundsOfPlacedVideos)
{
    // Released and handed to the library by raw pointer so frame clips can place them.
    auto* video = Vp6({4}).release();
    GiveStreamSound(*video, 1);
    Lib().AddObj(video, true);
    auto* silent = Vp6({4}).release();
    Lib().AddObj(silent, true);

    // The rate starts at 11025 and stays there when nothing is found. It becomes 22050 once the
    // video's sound is found, and several is true when two spans carry stream sounds.
    struct Case {
        const char* what;
        std::vector<kroObj*> placed;  // one span each
        bool ownStream;               // a further span with its own stream sound (document export)
        bool found, several;
        unsigned long rate;
    } cases[] = {
        {"nothing", {}, false, false, false, 11025},
        {"a video without sound", {silent}, false, false, false, 11025},
        {"a video with a stream sound", {silent, video}, false, true, false, 22050},
        {"the video and a stream span", {video}, true, true, true, 22050},
        {"two videos", {video, video}, false, true, true, 22050},
    };
    kroSound own;
    for (const Case& c : cases) {
        kroMovieClip clip;
        auto* layer = new kroLayer("Layer 1", 0);
        clip.AddLayer(layer);
        unsigned short frame = 0;
        for (kroObj* obj : c.placed) {
            // Each placed object gets its own one-frame span at the next frame.
            auto* fc = layer->InsertFrameClip(new kroFrameClip(frame, 1), frame, true);
            fc->InsertCharacter(obj, kroMatrix(), kroCxform(), 0);
            // Only the video with a stream sound reports one from its span.
            EXPECT_EQ(fc->GetFirstVideoStreamSound(), obj == video ? video->m_sound.get() : nullptr);
            ++frame;
        }
        if (c.ownStream) {
            auto* fc = layer->InsertFrameClip(new kroFrameClip(frame, 1), frame, true);
            // A span whose own placement is a stream sound pointing at a default kroSound.
            fc->m_sound->m_soundType = kroSoundInstance::soundStream;
            fc->m_sound->m_soundObj = &own;
        }
        unsigned long rate = 11025;
        unsigned short bitRate = 16;
        unsigned char stereo = 1;
        // Inputs start at values unlike most expected outputs, so the test sees what
        // GetStreamSoundProperties writes. For example, several starts true and must come back
        // false.
        bool several = true;
        EXPECT_EQ(clip.GetStreamSoundProperties(rate, bitRate, stereo, several), c.found) << c.what;
        EXPECT_EQ(several, c.several) << c.what;
        EXPECT_EQ(rate, c.rate) << c.what;
        if (c.found) {
            // Bit rate and stereo match the video's sound, which is in the earliest span in each
            // case where a sound is found.
            EXPECT_EQ(bitRate, 48) << c.what;
            EXPECT_EQ(stereo, 0) << c.what;
        }
    }
}

}  // namespace
