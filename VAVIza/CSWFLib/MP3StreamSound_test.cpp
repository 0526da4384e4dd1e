/*
 * Checks CMP3StreamSound on hand-built MPEG-1 Layer III frames. It covers how frames are spread
 * over movie frames, with SeekSamples following the frame clock, and loops of the file. It also
 * covers a cut-off last frame, a leading ID3v2 tag, refused files and frame rates, and the
 * DefineSound and StartSound tags. Blocks reads each written SoundStreamBlock back from its bytes.
 */
#include "VAVIza/CSWFLib/MP3StreamSound.h"

#include <gtest/gtest.h>

#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/SoundTestFiles_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vex::sound::test::Mp3Frame;
using vex::sound::test::PutLE;
using vex::swfsdk::test::Written;

// n MPEG-1 Layer III frames at 44100 Hz, 128 kbit/s, mono (417 bytes each).
Bytes Frames(int n, size_t cut = 0)
{
    Bytes out;
    for (int i = 0; i < n; ++i) {
        // Version 3, bitrate index 9, sampling index 0, no padding, mode 3; setting the first body
        // byte to i makes the frames differ from each other.
        Bytes f = Mp3Frame(3, 9, 0, 0, 3, 413);
        f[4] = static_cast<uint8_t>(i);
        out.insert(out.end(), f.begin(), f.end());
    }
    // cut removes bytes from the end of the last frame, leaving it incomplete.
    out.resize(out.size() - cut);
    return out;
}

uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

struct Block {
    uint16_t samples, seek;
    size_t frames;
};

// The blocks' sample counts, SeekSamples and MP3 frames until the end.
std::vector<Block> Blocks(CMP3StreamSound& s, size_t most = 100)
{
    std::vector<Block> out;
    while (out.size() < most) {
        std::unique_ptr<FDTSoundStreamBlock> b = s.GetNextStreamBlock();
        if (!b) break;
        const Bytes tag = Written([&](FSWFStream* w) { b->WriteToSWFStream(w); });
        // A tag header takes 2 bytes, or 6 when the low six bits of its length field are all set;
        // the body starts with two 16-bit fields followed by whole 417-byte frames.
        const size_t body = (tag[0] & 0x3F) == 0x3F ? 6 : 2;
        out.push_back({U16(tag, body), U16(tag, body + 2), (tag.size() - body - 4) / 417});
    }
    return out;
}

TEST(MP3StreamSound, FramesFollowTheMovieClock)
{
    const Bytes file = Frames(40);
    CMP3StreamSound s(file.data(), file.size(), 12.0f);
    EXPECT_EQ(s.m_frameCount, 40u);
    // 44100 / 12 = 3675 samples per movie frame, and 3675 / 1152 = 3.190104 MP3 frames.
    EXPECT_EQ(s.m_streamSampleCount, 3675);
    EXPECT_NEAR(s.m_framesPerMovieFrame, 3.190104, 1e-6);
    // Rate code 3 in bits 2-3, bit 1 set, and 0 in bit 0 for mono.
    EXPECT_EQ(s.m_playback, 3 << 2 | 0 | 2);
    const std::vector<Block> blocks = Blocks(s);
    const size_t frames[] = {4, 3, 3, 3, 3, 4};
    size_t total = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i < std::size(frames)) {
            EXPECT_EQ(blocks[i].frames, frames[i]) << i;
        }
        EXPECT_EQ(blocks[i].samples, blocks[i].frames * 1152) << i;
        total += blocks[i].frames;
        // Samples owed by the frame clock after the blocks before, never below 0.
        const double owed = i ? 1152 * s.m_framesPerMovieFrame * static_cast<double>(i) - 1152.0 * static_cast<double>(total - blocks[i].frames) : 0;
        EXPECT_EQ(blocks[i].seek, owed < 0 ? 0 : static_cast<int>(owed)) << i;
    }
    EXPECT_EQ(total, 40u);
    EXPECT_EQ(s.GetNextStreamBlock(), nullptr);
}

TEST(MP3StreamSound, LoopsCutFramesAndRefusals)
{
    const Bytes file = Frames(7);
    CMP3StreamSound twice(file.data(), file.size(), 12.0f);
    twice.SetLoopCount(2);
    size_t total = 0;
    for (const Block& b : Blocks(twice)) total += b.frames;
    EXPECT_EQ(total, 14u);

    const Bytes cut = Frames(7, 10);
    CMP3StreamSound s(cut.data(), cut.size(), 12.0f);
    // The last frame lacks 10 bytes, so only 6 complete frames count.
    EXPECT_EQ(s.m_frameCount, 6u);
    total = 0;
    for (const Block& b : Blocks(s)) total += b.frames;
    EXPECT_EQ(total, 6u);

    // The last four header bytes are the synchsafe tag size 10, so the tag ends at byte 20 and the
    // frame starts after three zero bytes, at 23.
    Bytes id3{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    id3.resize(20, 0);
    id3.insert(id3.end(), 3, 0);  // zero bytes before the first frame
    const Bytes two = Frames(2);
    id3.insert(id3.end(), two.begin(), two.end());
    CMP3StreamSound tagged(id3.data(), id3.size(), 12.0f);
    EXPECT_EQ(tagged.m_firstFrame, 23u);
    EXPECT_EQ(tagged.m_frameCount, 2u);

    struct Case {
        const char* name;
        Bytes bytes;
        float rate;
    } refused[] = {
        {"too short", Bytes(9, 0xFF), 12.0f},
        {"only zeros", Bytes(100, 0), 12.0f},
        {"first frame cut off", Frames(1, 1), 12.0f},
        {"no frame", Bytes(100, 0x55), 12.0f},
        {"frame rate 0", Frames(3), 0.0f},
        {"frame rate too small for a stream head", Frames(3), 0.5f},
    };
    for (const Case& c : refused) {
        CMP3StreamSound r;
        // After a failed init there is nothing to emit: no block and no DefineSound.
        EXPECT_FALSE(r.init(c.bytes.data(), c.bytes.size(), c.rate, 4, 2, 2)) << c.name;
        EXPECT_EQ(r.GetNextStreamBlock(), nullptr) << c.name;
        EXPECT_EQ(r.GetDefineSound(), nullptr) << c.name;
    }
    CMP3StreamSound missing("/no/such/file.mp3", 12.0f);
    // A path that cannot be opened leaves the file data empty.
    EXPECT_TRUE(missing.m_data.empty());
}

TEST(MP3StreamSound, EventSoundAndStartSoundEnvelopes)
{
    const Bytes file = Frames(5);
    CMP3StreamSound s(file.data(), file.size(), 12.0f);
    std::unique_ptr<FDTDefineSound> define = s.GetDefineSound();
    ASSERT_NE(define, nullptr);
    EXPECT_EQ(define->Sound().sampleCount, 5u * 1152);
    // The sound data is two bytes longer than the file copied into it.
    EXPECT_EQ(define->Sound().dataLength, 2u + file.size());

    struct Case {
        uint32_t effect;
        int loops;
        Bytes info;  // the SOUNDINFO after the id
    };
    const uint32_t S = 5 * 1152;
    // Appends one envelope point, little-endian: a 4-byte position, then the left and right levels
    // as 2 bytes each.
    auto point = [](Bytes& b, uint32_t pos, uint16_t l, uint16_t r) {
        PutLE(b, pos, 4);
        PutLE(b, l, 2);
        PutLE(b, r, 2);
    };
    // A flags byte comes first (0x08 marks an envelope, 0x04 loops), then, as the flags say, the
    // loop count and the point count with its points.
    Bytes fadeIn{0x18, 2};
    point(fadeIn, 0, 0, 0);
    point(fadeIn, S / 4, 32768, 32768);
    Bytes fadeOutLooped{0x1C, 2, 0, 2};
    point(fadeOutLooped, 3 * S / 4, 32768, 32768);
    point(fadeOutLooped, S, 0, 0);
    Bytes left{0x18, 1};
    point(left, 0, 32768, 0);
    const Case cases[] = {
        {0, 1, {0x10}},
        {1, 1, left},
        {5, 1, fadeIn},
        {6, 3, fadeOutLooped},
        {9, 1, {0x00}},  // unknown effect: no sound info
    };
    for (const Case& c : cases) {
        s.SetEffect(c.effect);
        s.SetLoopCount(c.loops);
        // After the 2-byte tag header the sound id sits at byte 2 and the SOUNDINFO starts at byte
        // 4.
        const Bytes tag = Written([&](FSWFStream* w) { s.GetStartSound(7)->WriteToSWFStream(w); });
        EXPECT_EQ(U16(tag, 2), 7) << c.effect;
        EXPECT_EQ(Bytes(tag.begin() + 4, tag.end()), c.info) << c.effect;
    }
}

}  // namespace
