// Envelope effects turned into points, and samples scaled by them.
#include <gtest/gtest.h>

#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace {

// A sound that only carries a length: `samples` at rate code `code`.
struct Placed {
    // The fields are declared with sound first, so sound is already constructed when instance
    // receives its address here; swapping the declarations would hand instance an object not yet
    // built.
    Placed(uint32_t samples, uint8_t code, uint8_t effect) : instance(&sound)
    {
        sound.m_sampleCount = samples;
        sound.m_sampleRate = code;
        instance.m_hasLoops = false;
        instance.m_soundInfo.m_effect = effect;
    }
    kroSound sound;
    kroSoundInstance instance;
    kroSoundInfo& info() { return instance.m_soundInfo; }
};

// Effects 1 to 6 turn into fixed points, and 0, 7 and 254 into none. Levels run from 0 to 32768
// for full. Effects 3 and 4 sweep between the sides over the whole length, and 5 and 6 fade over
// the first or the last quarter, here 50000 and 150000.
TEST(kroSoundInfo, EffectPoints)
{
    struct Point {
        uint32_t pos;
        uint16_t left, right;
    };
    const uint32_t L = 200000;  // 100000 samples at 22050 Hz
    struct Case {
        uint8_t effect;
        std::vector<Point> points;
    } cases[] = {
        {0, {}},
        {1, {{0, 32768, 0}}},
        {2, {{0, 0, 32768}}},
        {3, {{0, 32768, 0}, {L, 0, 32768}}},
        {4, {{0, 0, 32768}, {L, 32768, 0}}},
        {5, {{0, 0, 0}, {L / 4, 32768, 32768}}},
        {6, {{L - L / 4, 32768, 32768}, {L, 0, 0}}},
        {7, {}},
        {254, {}},
    };
    for (const Case& c : cases) {
        Placed p(100000, 2, c.effect);
        p.info().CalcEnvelopStep();
        // The count leaves out the closing point, which sits just past the listed ones at index
        // m_outputCount.
        ASSERT_EQ(p.info().m_outputCount, c.points.size()) << int(c.effect);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(p.info().m_output[i].m_mark44, c.points[i].pos) << int(c.effect);
            EXPECT_EQ(p.info().m_output[i].m_leftLevel, c.points[i].left) << int(c.effect);
            EXPECT_EQ(p.info().m_output[i].m_rightLevel, c.points[i].right) << int(c.effect);
        }
        // Every effect with points closes at the full length L and holds the last point's left
        // level there.
        if (!c.points.empty()) {
            const kroSoundEnvelope& closing = p.info().m_output[c.points.size()];
            EXPECT_EQ(closing.m_mark44, L);
            EXPECT_EQ(closing.m_leftLevel, c.points.back().left);
        }
    }
}

TEST(kroSoundInfo, RealSamples)
{
    // The fade-out points lie at 150000 (full) and 200000 (silent). 175000 is halfway, so 1000
    // scales to about 500, and either rounding is accepted.
    Placed fadeOut(100000, 2, 6);
    fadeOut.info().CalcEnvelopStep();
    const short mid = fadeOut.info().GetRealSample(1000, 175000, 0);
    EXPECT_TRUE(mid == 500 || mid == 499) << mid;
    EXPECT_EQ(fadeOut.info().GetRealSample(1000, 100, 0), 1000);     // before the first point
    EXPECT_EQ(fadeOut.info().GetRealSample(1000, 250000, 1), 0);     // past the end: closing level

    // Rate code 3 counts positions one to one with samples. Effect 1 keeps the left channel full
    // and the right silent at every position, even 5000, past the 1000-sample end, and a negative
    // sample keeps its sign.
    Placed left(1000, 3, 1);
    left.info().CalcEnvelopStep();
    for (uint32_t pos : {0u, 500u, 999u, 5000u}) {
        EXPECT_EQ(left.info().GetRealSample(-1234, pos, 0), -1234);
        EXPECT_EQ(left.info().GetRealSample(-1234, pos, 1), 0);
    }
    Placed none(1000, 3, 0);
    none.info().CalcEnvelopStep();
    EXPECT_EQ(none.info().GetRealSample(32767, 10, 1), 32767);
}

TEST(kroSoundInfo, CustomPoints)
{
    Placed p(1000, 3, kroSoundInfo::kEffectCustom);  // L = 1000
    const kroSoundEnvelope points[] = {{100, 0, 0}, {500, 32768, 16384}, {3000, 0, 0}};
    p.info().SetEnvelopes(points, 3);
    p.info().CalcEnvelopStep();
    ASSERT_EQ(p.info().m_outputCount, 3);
    EXPECT_EQ(p.info().m_output[3].m_mark44, 1000u);
    EXPECT_EQ(p.info().m_output[2].m_leftStep, 0.0f);  // the closing point lies before the last one
    EXPECT_EQ(p.info().GetRealSample(1000, 50, 0), 1000);
    // 300 is halfway from 100 to 500. The left level is halfway to 32768, so 1000 becomes 500; the
    // right is halfway to 16384, a quarter of full, so 1000 becomes 250.
    EXPECT_EQ(p.info().GetRealSample(1000, 300, 0), 500);
    EXPECT_EQ(p.info().GetRealSample(1000, 300, 1), 250);

    // Levels beyond full from a movie clamp instead of wrapping.
    const kroSoundEnvelope loud[] = {{0, 65535, 65535}};
    p.info().SetEnvelopes(loud, 1);
    p.info().CalcEnvelopStep();
    // 65535 is nearly twice full, so 30000 would scale to about 60000; it is clamped to the 16-bit
    // maximum, and -30000 to the minimum.
    EXPECT_EQ(p.info().GetRealSample(30000, 10, 0), 32767);
    EXPECT_EQ(p.info().GetRealSample(-30000, 10, 1), -32768);
}

TEST(kroSoundInfo, Clones)
{
    // Clone shares the sound pointer but gives the copy its own envelope buffer and an info owned
    // by the copy. 1000 samples at rate code 3 with three loops make a length of 3000.
    Placed p(1000, 3, kroSoundInfo::kEffectCustom);
    const kroSoundEnvelope points[] = {{0, 100, 200}, {500, 300, 400}};
    p.info().SetEnvelopes(points, 2);
    p.info().SetFlag(kroSoundInfo::kHasEnvelope | kroSoundInfo::kSyncStop, true);
    p.instance.m_hasLoops = true;
    p.instance.m_loopCount = 3;
    std::unique_ptr<kroSoundInstance> copy(p.instance.Clone());
    EXPECT_EQ(copy->m_soundObj, &p.sound);
    EXPECT_EQ(copy->m_soundInfo.m_owner, copy.get());
    EXPECT_EQ(copy->m_soundInfo.m_flags, p.info().m_flags);
    EXPECT_TRUE(copy->m_soundInfo.IsSyncStop());
    ASSERT_EQ(copy->m_soundInfo.m_envCount, 2);
    EXPECT_EQ(copy->m_soundInfo.m_envelopes[1].m_rightLevel, 400);
    EXPECT_NE(copy->m_soundInfo.m_envelopes.get(), p.info().m_envelopes.get());
    EXPECT_EQ(copy->m_loopCount, 3u);
    EXPECT_EQ(copy->GetMaxPos44(), 3000u);
    EXPECT_EQ(p.info().m_envCount, 2);
    // Clearing one flag of the pair leaves the other set.
    p.info().SetFlag(kroSoundInfo::kSyncStop, false);
    EXPECT_FALSE(p.info().IsSyncStop());
    EXPECT_TRUE(p.info().GetFlag(kroSoundInfo::kHasEnvelope));
}

}  // namespace
