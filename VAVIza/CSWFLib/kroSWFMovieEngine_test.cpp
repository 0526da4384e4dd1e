/*
 * Exercises the SWF movie writer end to end: it builds library objects, layers and sounds in
 * memory, asks kroSWFMovieEngine to write movies, previews or sound records, and then reads the
 * written bytes back by hand. The helpers at the top form a small reader: LoadMovie uncompresses a
 * file and walks its tags into a Movie, Count tallies tag codes, and ReadPlace with BitIn decodes
 * PlaceObject2 fields while skipping bit-packed matrices and colour transforms. NewShape,
 * NewLayer, PlaceAt and NewSound build the inputs, and Add registers objects with the library held
 * by kroDataKeeper. The sound tests also drive CMixedMP3StreamSound directly, and the export
 * sample rate is static engine state that one test resets after changing it.
 */
#include "VAVIza/CSWFLib/kroSWFMovieEngine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "KMCommon/common/Subject.h"
#include "Platform/testsupport/SwfBytes.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/MixedMP3StreamSound.h"
#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vex::sound::test::HaveTool;
using vex::sound::test::RunCapture;
using vex::sound::test::SoxTone;
using vex::sound::test::WavImage;

// Fixture with no members of its own; all setup comes from kro_test::ModelTest.
class MovieEngineTest : public kro_test::ModelTest {};

// Returns the whole file as bytes; a path that cannot be opened yields an empty vector.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The braced empty iterator is the end-of-stream iterator, so the range runs to the end of the
    // file.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian 16-bit read: bytes 0x34 0x12 give 0x1234. If the second byte lies past the end it
// returns 0 instead of reading out of bounds.
uint16_t U16(const Bytes& b, size_t at) { return at + 1 < b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0; }

// Reads the bit fields of a record body.
class BitIn {
public:
    // Keeps a reference to the bytes, so the vector must outlive the reader; reading starts at bit
    // 0 of byte at.
    BitIn(const Bytes& b, size_t at) : m_b(b), m_pos(at) {}
    // Reads n bits, most significant first, from the current bit offset past m_pos; bits beyond
    // the buffer read as 0, and n of 0 returns 0 without moving.
    uint32_t Bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++m_bit) {
            const size_t byte = m_pos + m_bit / 8;
            // Bit 7 of each byte comes first, hence the shift of 7 minus the bit index within the
            // byte.
            const int bit = byte < m_b.size() ? (m_b[byte] >> (7 - m_bit % 8)) & 1 : 0;
            v = v << 1 | static_cast<uint32_t>(bit);
        }
        return v;
    }
    int32_t SBits(int n)
    {
        const uint32_t v = Bits(n);
        // Sign-extends by filling every bit above the n read with ones when the top read bit is
        // set: for n = 3 and bits 101, v is 5 and the result is -3. For n of 0 the result is 0.
        return n && (v >> (n - 1)) ? static_cast<int32_t>(v | ~0u << n) : static_cast<int32_t>(v);
    }
    // Folds every byte touched so far into m_pos, rounding a partial byte up, and returns the new
    // byte offset: after 13 bits m_pos grows by 2.
    size_t Align()
    {
        m_pos += (m_bit + 7) / 8;
        m_bit = 0;
        return m_pos;
    }
    // MATRIX: the translation.
    std::pair<int, int> Matrix()
    {
        // The optional scale part: a flag, a 5-bit field width, then two values of that width, all
        // skipped.
        if (Bits(1)) {
            const int n = static_cast<int>(Bits(5));
            Bits(2 * n);
        }
        // The optional rotate and skew part, skipped the same way.
        if (Bits(1)) {
            const int n = static_cast<int>(Bits(5));
            Bits(2 * n);
        }
        // The translation is always present; one width serves both x and y, which are signed.
        const int n = static_cast<int>(Bits(5));
        const int x = SBits(n);
        const int y = SBits(n);
        Align();
        return {x, y};
    }
    // Skips a colour transform with alpha: flags for the add and multiply terms, a 4-bit width,
    // and four values per present term, so both terms at width 8 take 64 bits.
    void CxformWithAlpha()
    {
        const uint32_t add = Bits(1), mult = Bits(1);
        const int n = static_cast<int>(Bits(4));
        Bits(n * 4 * static_cast<int>(add + mult));
        Align();
    }

private:
    // A reference, not a copy: the reader is valid only while the bytes live.
    const Bytes& m_b;
    size_t m_pos;
    // Bit offset from m_pos; it grows past 7 until Align folds it into m_pos.
    size_t m_bit = 0;
};

// One PlaceObject2 record as the tests need it; id -1 means the record names no character and
// ratio -1 means it has no ratio field.
struct Place {
    bool move = false;
    // x holds only the matrix translation in x; the other matrix parts are skipped.
    int id = -1, depth = 0, ratio = -1, clip = 0, x = 0;
    std::string name;
};

// Reads each field only when its flag bit is set, in the order they are stored, because every
// present field shifts the offset of the next one.
Place ReadPlace(const Bytes& b, const vex::test::TagRef& t)
{
    Place p;
    const uint8_t flags = b[t.body];
    p.move = flags & 1;
    // The depth is always present, right after the flag byte.
    p.depth = U16(b, t.body + 1);
    size_t at = t.body + 3;
    if (flags & 2) p.id = U16(b, at), at += 2;
    // The matrix and colour transform are bit-packed, so BitIn reads them and Align returns the
    // byte offset where byte fields resume.
    BitIn in(b, at);
    if (flags & 4) p.x = in.Matrix().first;
    if (flags & 8) in.CxformWithAlpha();
    // With neither matrix nor colour transform, Align returns at unchanged.
    at = in.Align();
    if (flags & 16) p.ratio = U16(b, at), at += 2;
    // The name runs to a NUL or the end of the tag; the increment steps over the terminator.
    if (flags & 32) {
        while (at < t.End() && b[at]) p.name += static_cast<char>(b[at++]);
        ++at;
    }
    if (flags & 64) p.clip = U16(b, at);
    return p;
}

// A loaded movie: its uncompressed bytes and the tags found by walking them.
struct Movie {
    Bytes bytes;
    std::vector<vex::test::TagRef> tags;
    // Number of walked tags with the given code; 0 when none or when the movie failed to load.
    int Count(uint16_t code) const
    {
        int n = 0;
        for (const auto& t : tags) n += t.code == code;
        return n;
    }
};

Movie LoadMovie(const std::string& path)
{
    Movie m;
    m.bytes = vex::test::UncompressedMovie(ReadAll(path));
    // Tags are walked from the first tag offset only when there are bytes, so an unreadable file
    // leaves tags empty.
    if (!m.bytes.empty()) m.tags = vex::test::WalkTags(m.bytes, vex::test::FirstTagOffset(m.bytes)).tags;
    return m;
}

// Tags inside a DefineSprite record.
[[maybe_unused]] std::vector<vex::test::TagRef> SpriteTags(const Movie& m, const vex::test::TagRef& sprite)
{
    // Starts 4 bytes into the body, past the sprite id and frame count, and stops at the sprite
    // record's end.
    return vex::test::WalkTags(m.bytes.data(), sprite.body + 4, sprite.End()).tags;
}

// A DefineShape3 (code 32) with bounds width by 20: one solid fill, a style change selecting fill
// style 1, then one straight edge of (width, 0).
kroShape* NewShape(int width)
{
    auto* shape = new kroShape();
    shape->m_tagCode = 32;
    shape->m_bounds = kroRect(0, 0, width, 20);
    auto* fill = new kroFillStyle(fillSolid);
    shape->m_fillStyles.emplace_back(fill);
    auto* move = new kroShapeRecordChange();
    move->m_hasFillStyle1 = 1;
    move->m_fillStyle1 = 1;
    shape->m_records.emplace_back(move);
    shape->m_records.emplace_back(new kroShapeRecordEdgeStraight(width, 0));
    return shape;
}

// Registers obj with the library and returns the same pointer, so a call can be nested inside
// another.
template <class T>
T* Add(T* obj)
{
    kroDataKeeper::Instance()->GetLibrary()->AddObj(obj, true);
    return obj;
}

// Creates a layer named "L" spanning length frames and appends it to clip.
kroLayer* NewLayer(kroMovieClip& clip, unsigned int length)
{
    auto* layer = new kroLayer("L", length);
    clip.AddLayer(layer);
    return layer;
}

// Places obj on layer at frame, with unit scale and horizontal offset x, and returns the key so
// callers can set actions, ratios or effects on it.
kroCharacterKey* PlaceAt(kroLayer* layer, kroObj* obj, unsigned short frame, int x = 0)
{
    kroFrameClip* fc = layer->GetFrameClip(frame);
    // GetFrameClip returns the span holding frame; when that span starts earlier, a keyframe is
    // split off at frame so the character starts exactly there and is not added to the earlier
    // key.
    if (fc->m_start != frame) fc = layer->ConvertToKeyFrame(frame);
    return fc->AddCharacter(obj, kroMatrix(1, 1, 0, 0, x, 0), kroCxform(), 0, nullptr);
}

// A mono 16-bit WAV at rate, where bytes is the data size: 44100 * 2 bytes give 44100 samples, as
// SoundsAtTheDocumentSettings checks. The caller owns the result.
kroSound* NewSound(uint32_t rate, uint32_t bytes)
{
    auto* sound = new kroSound();
    EXPECT_TRUE(sound->SetImportData(WavImage(rate, 1, 16, bytes)));
    return sound;
}

TEST_F(MovieEngineTest, RegisterClassAndFrameActionBytes)
{
    const Bytes expected{0x96, 5, 0, 0, 'C', 'l', 'a', 0,   0x1C, 0x96, 4,   0,   0,   'l', 'n', 0,   0x96,
                         13,   0, 7, 2, 0,   0,   0,   0,   'O',  'b',  'j', 'e', 'c', 't', 0,   0x1C, 0x96,
                         15,   0, 0, 'r', 'e', 'g', 'i', 's', 't',  'e',  'r', 'C', 'l', 'a', 's', 's', 0,
                         0x52, 0x17, 0x00};
    // The expected bytes for class "Cla" and link name "ln" are 54 long.
    EXPECT_EQ(kroSWFMovieEngine::RegisterClassCode("Cla", "ln"), expected);
    // The Push length is 16 bits: a longer name is not registered.
    EXPECT_TRUE(kroSWFMovieEngine::RegisterClassCode(std::string(65534, 'c'), "ln").empty());
    // The same limit holds for the link name.
    EXPECT_TRUE(kroSWFMovieEngine::RegisterClassCode("C", std::string(65534, 'l')).empty());
    // Below the limit the output grows one to one with the class name: 54 bytes less the 3
    // characters of "Cla" leave a fixed 51, written here as 5 + 1 + 7 + 38.
    EXPECT_EQ(kroSWFMovieEngine::RegisterClassCode(std::string(65533, 'c'), "ln").size(), 65533u + 5 + 1 + 7 + 38);

    // FSAction is rebuilt from its command string and a fixed tail of bytes and compared whole.
    std::string text = "FSCommand:OnFrameChanged";
    Bytes action{0x96, 0x21, 0x00, 0x00};
    action.insert(action.end(), text.begin(), text.end());
    action.insert(action.end(), {0x00, 0x00, 0x00, 0x07, 0x04, 0x00, 0x00, 0x00, 0x22, 0x9A, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(Bytes(std::begin(kroSWFMovieEngine::FSAction), std::end(kroSWFMovieEngine::FSAction)), action);
}

// Each case gives init's arguments and result and, for accepted cases, the derived rates and the
// byte at offset 2 of the written stream head.
TEST_F(MovieEngineTest, MixerSettingsAndRefusals)
{
    struct Case {
        float frameRate;
        int stereo, rateCode, bitRate;
        int result;
        uint32_t rate;
        uint16_t frameSamples, perMovieFrame;
        uint8_t playback;
    } cases[] = {
        {12.0f, 0, 1, 16, 0, 11025, 576, 918, 0x06},
        {12.0f, 1, 3, 128, 0, 44100, 1152, 3675, 0x0F},
        {25.0f, 0, 2, 32, 0, 22050, 576, 882, 0x0A},
        {12.0f, 0, 0, 16, -1, 0, 0, 0, 0},   // 5512 Hz has no MP3 rate here
        {12.0f, 0, 4, 16, -1, 0, 0, 0, 0},
        {0.0f, 0, 1, 16, -1, 0, 0, 0, 0},    // a movie header can hold 0
        {0.1f, 0, 3, 16, -1, 0, 0, 0, 0},    // more samples a frame than a head holds
    };
    for (const Case& c : cases) {
        CMixedMP3StreamSound mixer;
        ASSERT_EQ(mixer.init(c.frameRate, c.stereo, c.rateCode, c.bitRate), c.result) << c.rateCode;
        // A refused case checks nothing further.
        if (c.result) continue;
        EXPECT_EQ(mixer.m_sampleRate, c.rate);
        EXPECT_EQ(mixer.m_frameSamples, c.frameSamples);
        // Samples per movie frame are the rate over the frame rate, rounded down: 11025 / 12 =
        // 918.75 gives 918, 44100 / 12 = 3675, 22050 / 25 = 882.
        EXPECT_EQ(mixer.m_samplesPerMovieFrame, c.perMovieFrame);
        const Bytes head = vex::swfsdk::test::Written([&](FSWFStream* s) { mixer.GetStreamHead()->WriteToSWFStream(s); });
        ASSERT_GE(head.size(), 3u);
        EXPECT_EQ(head[2], c.playback);
        // With no tracks no block comes back, yet the frame clock still advances by the whole MP3
        // frames of one movie frame: 918.75 / 576 rounds down to 1, 3675 / 1152 to 3.
        EXPECT_EQ(mixer.GetNextStreamBlock(), nullptr);  // no tracks
        EXPECT_EQ(mixer.m_framesDone, static_cast<uint32_t>(std::floor(mixer.m_framesPerMovieFrame)));
    }
    CMixedMP3StreamSound mixer;
    ASSERT_EQ(mixer.init(12.0f, 0, 1, 16), 0);
    // 918.75 samples per movie frame over 576 per MP3 frame is 1.5950521; the fraction is kept for
    // the running total.
    EXPECT_FLOAT_EQ(mixer.m_framesPerMovieFrame, 1.5950521f);
    // Removing an id that was never added leaves the count at 0 without failing.
    mixer.RemoveSoundTrack(7);
    EXPECT_EQ(mixer.TrackCount(), 0u);
}

// The blocks' MP3 frames follow the frame clock; each block states its
// sample count and SeekSamples, and holds the frames encoded so far.
TEST_F(MovieEngineTest, MixerBlocksFollowTheFrameClock)
{
    // Two seconds of mono audio, more than the eight blocks consume (about 12.8 frames of 576
    // samples).
    std::unique_ptr<kroSound> sound(NewSound(11025, 11025 * 2 * 2));
    kroSoundInstance instance(sound.get());
    instance.m_soundType = kroSoundInstance::soundStream;
    CMixedMP3StreamSound mixer;
    ASSERT_EQ(mixer.init(12.0f, 0, 1, 16), 0);
    const uint32_t track = mixer.AddSoundTrack(&instance, 0);
    // The whole MP3 frames so far are 1.595 × k rounded down: 1, 3, 4, 6, 7, 9, 11, 12 for k = 1
    // to 8, so each block adds 1, 2, 1, 2, 1, 2, 2, 1.
    const int frames[] = {1, 2, 1, 2, 1, 2, 2, 1};
    const int seeks[] = {1104, 342, 109, 452, 219, 561, 328, 95};
    for (int i = 0; i < 8; ++i) {
        // Only the eighth call passes true.
        std::unique_ptr<FDTSoundStreamBlock> block = mixer.GetNextStreamBlock(i == 7);
        ASSERT_NE(block, nullptr);
        const Bytes tag = vex::swfsdk::test::Written([&](FSWFStream* s) { block->WriteToSWFStream(s); });
        // A record header whose low six bits are all ones is followed by a 32-bit length, so the
        // body starts at 6 instead of 2.
        const size_t body = (tag[0] & 0x3F) == 0x3F ? 6 : 2;
        // A block's first field is its sample count, frames times 576; the next is SeekSamples.
        EXPECT_EQ(U16(tag, body), frames[i] * 576) << i;
        EXPECT_EQ(U16(tag, body + 2), seeks[i]) << i;
    }
    mixer.RemoveSoundTrack(track);
    EXPECT_EQ(mixer.TrackCount(), 0u);
}

TEST_F(MovieEngineTest, DocumentExportSettings)
{
    struct Case {
        uint32_t hz;
        uint32_t back;
    } cases[] = {{22050, 22050}, {22049, 22000}, {44100, 44100}, {11025, 11025}};
    for (const Case& c : cases) {
        // Sets static export settings shared by every engine; a rate of 22049 is not kept as given
        // but reads back as 22000.
        kroSWFMovieEngine::SetDocExportProperties(c.hz, 32, 1);
        EXPECT_EQ(kroSWFMovieEngine::GetDocExportSampleRate(), c.back) << c.hz;
    }
    // Restores 11025 Hz, 16 and 0 so later tests run with these settings.
    kroSWFMovieEngine::SetDocExportProperties(11025, 16, 0);
}

TEST_F(MovieEngineTest, SoundInfoRecords)
{
    // Writes one event sound into a fresh collection with a fresh engine and returns the bytes.
    auto written = [](kroSoundInstance& inst) {
        FObjCollection col;
        kroSWFMovieEngine engine;
        EXPECT_TRUE(engine.CreateEventSound(&col, &inst));
        return vex::swfsdk::test::Written([&](FSWFStream* s) { col.WriteToSWFStream(s); });
    };
    std::unique_ptr<kroSound> sound(NewSound(44100, 44100 * 2));
    sound->m_id = 3;
    kroSoundInstance looped(sound.get());
    looped.m_soundType = kroSoundInstance::soundEvent;
    looped.m_hasLoops = true;
    looped.m_loopCount = 3;
    // StartSound: id, flags (HasLoops), loop count.
    EXPECT_EQ(written(looped), (Bytes{0xC5, 0x03, 3, 0, 0x04, 3, 0}));

    kroSoundInstance fade(sound.get());
    fade.m_soundType = kroSoundInstance::soundEvent;
    fade.m_hasLoops = false;
    fade.m_soundInfo.m_effect = kroSoundInfo::kEffectFadeIn;
    // The written envelope position is GetMaxPos44 divided by 4, with both levels 32768.
    const uint32_t L = fade.m_soundInfo.GetMaxPos44();
    ASSERT_GT(L, 0u);
    // Header code 15 with length 20; the byte 2 counts two envelope points, the eight zero bytes
    // are the first and the appended values the second.
    Bytes expected{0xC0 | 20, 0x03, 3, 0, 0x08, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    vex::sound::test::PutLE(expected, L / 4, 4);
    vex::sound::test::PutLE(expected, 32768, 2);
    vex::sound::test::PutLE(expected, 32768, 2);
    EXPECT_EQ(written(fade), expected);

    kroSoundInstance stream(sound.get());
    stream.m_soundType = kroSoundInstance::soundStream;
    FObjCollection col;
    kroSWFMovieEngine engine;
    // A stream instance is refused as an event sound.
    EXPECT_FALSE(engine.CreateEventSound(&col, &stream));
}

TEST_F(MovieEngineTest, SoundsAtTheDocumentSettings)
{
    std::unique_ptr<kroSound> sound(NewSound(44100, 44100 * 2));
    ASSERT_EQ(sound->m_sampleCount, 44100u);
    FObjCollection col;
    kroSWFMovieEngine engine;
    // A non-zero id means a DefineSound was added to col.
    const unsigned short id = engine.CreateSound(&col, sound.get());
    ASSERT_NE(id, 0);
    const Bytes tags = vex::swfsdk::test::Written([&](FSWFStream* s) { col.WriteToSWFStream(s); });
    const auto walk = vex::test::WalkTags(tags, 0);
    ASSERT_EQ(walk.tags.size(), 1u);
    const auto& t = walk.tags[0];
    EXPECT_EQ(t.code, 14);
    EXPECT_EQ(tags[t.body + 2], 2 << 4 | 1 << 2 | 1 << 1);  // MP3, 11025 Hz, 16-bit, mono
    // The sample count is 32 bits read as two halves: one second at 44100 Hz written at 11025 Hz
    // is 11025 samples.
    EXPECT_EQ(U16(tags, t.body + 3) | U16(tags, t.body + 5) << 16, 44100 / 4);
    // Next comes the MP3 SeekSamples, 1104, the same as the mixer's first block.
    EXPECT_EQ(U16(tags, t.body + 7), 1104);
    // A null sound or one with no data gives id 0.
    EXPECT_EQ(engine.CreateSound(&col, nullptr), 0);
    kroSound empty;
    EXPECT_EQ(engine.CreateSound(&col, &empty), 0);
}

TEST_F(MovieEngineTest, SoundPreviews)
{
    vex::test::ScratchDir dir;
    kroSWFMovieEngine engine;
    struct Case {
        double seconds;
        bool stream;
        int frames, actions;
    } cases[] = {{2.5, false, 31, 30}, {0.1, true, 4, 3}, {1.0, true, 13, 13}};
    for (const Case& c : cases) {
        // The data size is seconds times 11025 samples, truncated, times 2 bytes.
        std::unique_ptr<kroSound> sound(NewSound(11025, static_cast<uint32_t>(11025 * c.seconds) * 2));
        // Every case overwrites the same file.
        const std::string path = dir.file("preview.swf");
        ASSERT_TRUE(c.stream ? engine.CreateStreamSoundPreview(path.c_str(), sound.get(), 12.0f)
                             : engine.CreateEventSoundPreview(path.c_str(), sound.get(), 12.0f))
            << engine.LastError();
        const Movie m = LoadMovie(path);
        // An event preview has one frame for the sound plus ceil(seconds × 12): 2.5 s gives 1 + 30
        // = 31.
        EXPECT_EQ(m.Count(1), c.frames) << c.seconds;
        // The frame action follows each block; in the event preview every frame
    // after the first runs it.
        int frame = 0, actions = 0;
        // Every DoAction (code 12) body must equal FSAction exactly; ShowFrame (code 1) tags
        // advance frame, so frame is the index of the frame the action belongs to.
        for (const auto& t : m.tags) {
            if (t.code == 12) {
                EXPECT_EQ(Bytes(m.bytes.begin() + t.body, m.bytes.begin() + t.End()),
                          Bytes(std::begin(kroSWFMovieEngine::FSAction), std::end(kroSWFMovieEngine::FSAction)));
                if (!c.stream) {
                    EXPECT_GT(frame, 0);
                }
                ++actions;
            }
            frame += t.code == 1;
        }
        // Event previews carry one action per frame after the first, 30 for 31 frames; the stream
        // previews here carry 3 for 4 frames and 13 for 13.
        EXPECT_EQ(actions, c.actions) << c.seconds;
        // A path in a missing directory fails, and a frame rate of 0 is refused for the stream
        // preview.
        EXPECT_FALSE(engine.CreateEventSoundPreview(dir.file("no/such/dir.swf").c_str(), sound.get(), 12.0f));
        EXPECT_FALSE(engine.CreateStreamSoundPreview(path.c_str(), sound.get(), 0.0f));
    }
}

TEST_F(MovieEngineTest, StreamPreviewIsReadByFfprobe)
{
    // Skipped when the external ffprobe or sox tools are missing.
    if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    const std::string tone = SoxTone("preview-tone.wav", 22050, 16, 2, 1.5);
    if (tone.empty()) GTEST_SKIP() << "sox not installed";
    kroSound sound;
    ASSERT_TRUE(sound.ReadFile(tone.c_str()));
    vex::test::ScratchDir dir;
    const std::string path = dir.file("stream.swf");
    kroSWFMovieEngine engine;
    ASSERT_TRUE(engine.CreateStreamSoundPreview(path.c_str(), &sound, 12.0f));
    std::string out;
    ASSERT_EQ(RunCapture({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                          "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", path},
                         &out),
              0);
    // The 22050 Hz stereo source comes out as MP3 at 11025 Hz, mono.
    EXPECT_EQ(out, "mp3,11025,1\n");

    // The event preview of the same sound: a frame for the sound, then one
    // a twelfth of a second with the frame action.
    ASSERT_TRUE(engine.CreateEventSoundPreview(path.c_str(), &sound, 12.0f));
    const Movie m = LoadMovie(path);
    // 1.5 s at 12 fps gives 1 + 18 = 19 frames and 18 actions.
    EXPECT_EQ(m.Count(1), 1 + static_cast<int>(std::ceil(12.0 * sound.GetSoundTime())));
    EXPECT_EQ(m.Count(12), m.Count(1) - 1);
}

// An exported sprite with a class name registers the class in its init
// actions, beside the ones it has.
TEST_F(MovieEngineTest, ExportedClassesAreRegistered)
{
    auto* sprite = Add(new kroSprite());
    PlaceAt(NewLayer(*sprite->m_pMovieClip, 1), Add(NewShape(10)), 0);
    // Link type 1, exported in the first frame, with a class name; the sprite's own init action is
    // the two bytes set below.
    sprite->m_linkType = 1;
    sprite->m_bExportInFirstFrame = true;
    sprite->m_linkName = "ln";
    sprite->m_linkClass = "Cla";
    sprite->m_pMovieClip->m_pAction = std::make_unique<kroAction>();
    sprite->m_pMovieClip->m_pAction->m_type = actionSegInit;
    sprite->m_pMovieClip->m_pAction->m_useSourceCode = false;
    BinActionSeg own;
    own.data = {0x07, 0x00};
    own.isInitAction = true;
    sprite->m_pMovieClip->m_pAction->m_codeBlocks.push_back(own);
    kroMovieClip clip;
    kroLayer* layer = NewLayer(clip, 1);
    vex::test::ScratchDir dir;
    kroSWFMovieEngine engine;
    // Until a script defines the class, nothing registers it.
    ASSERT_TRUE(engine.CreateMovie(dir.file("c.swf").c_str(), &clip, 12.0f, 0, 10, 10, false, 7, false))
        << engine.LastError();
    // DoInitAction is code 59; only the sprite's own one is written while no frame action defines
    // Cla.
    EXPECT_EQ(LoadMovie(dir.file("c.swf")).Count(59), 1);
    // Cla = function () {};
    BinActionSeg define;
    define.data = {0x96, 5, 0, 0, 'C', 'l', 'a', 0, 0x9B, 5, 0, 0, 0, 0, 0, 0, 0x1D, 0x00};
    // The definition goes into frame 0's action of the main clip.
    kroFrameClip* fc = layer->GetFrameClip(0);
    fc->m_action = std::make_unique<kroAction>();
    fc->m_action->m_useSourceCode = false;
    fc->m_action->m_swfVersion = 7;
    fc->m_action->m_codeBlocks.push_back(define);
    ASSERT_TRUE(engine.CreateMovie(dir.file("c.swf").c_str(), &clip, 12.0f, 0, 10, 10, false, 7, false))
        << engine.LastError();
    const Movie m = LoadMovie(dir.file("c.swf"));
    std::vector<Bytes> inits;
    for (const auto& t : m.tags)
        if (t.code == 59) {
            // Each init action starts with the id of its sprite, followed by its action bytes.
            EXPECT_EQ(U16(m.bytes, t.body), sprite->m_id);
            inits.emplace_back(m.bytes.begin() + t.body + 2, m.bytes.begin() + t.End());
        }
    // The sprite's own init action comes first, the registration second.
    EXPECT_EQ(inits, (std::vector<Bytes>{own.data, kroSWFMovieEngine::RegisterClassCode("Cla", "ln")}));
    EXPECT_EQ(m.Count(56), 1);  // ExportAssets
    // Writing again with the same engine gives the same two, not a third.
    ASSERT_TRUE(engine.CreateMovie(dir.file("c.swf").c_str(), &clip, 12.0f, 0, 10, 10, false, 7, false));
    EXPECT_EQ(LoadMovie(dir.file("c.swf")).Count(59), 2);

    // Exported after the first frame, and placed nowhere: registered too.
    auto* later = Add(new kroSprite());
    PlaceAt(NewLayer(*later->m_pMovieClip, 1), Add(NewShape(10)), 0);
    later->m_linkType = 1;
    later->m_bExportInFirstFrame = false;
    later->m_linkName = "lb";
    later->m_linkClass = "Cla";
    // The second sprite, exported after the first frame and placed nowhere, gets exactly one
    // DoInitAction for its id carrying the registration with its own link name.
    ASSERT_TRUE(engine.CreateMovie(dir.file("c.swf").c_str(), &clip, 12.0f, 0, 10, 10, false, 7, false))
        << engine.LastError();
    const Movie withLater = LoadMovie(dir.file("c.swf"));
    const Bytes registration = kroSWFMovieEngine::RegisterClassCode("Cla", "lb");
    EXPECT_EQ(std::count_if(withLater.tags.begin(), withLater.tags.end(),
                            [&](const auto& t) {
                                return t.code == 59 && U16(withLater.bytes, t.body) == later->m_id &&
                                       Bytes(withLater.bytes.begin() + t.body + 2, withLater.bytes.begin() + t.End()) ==
                                           registration;
                            }),
              1);

    // A 65534-character link name is past RegisterClassCode's limit, so CreateMovie fails and
    // leaves no file.
    sprite->m_linkName = std::string(65534, 'c');
    EXPECT_FALSE(engine.CreateMovie(dir.file("d.swf").c_str(), &clip, 12.0f, 0, 10, 10, false, 7, false));
    EXPECT_FALSE(std::ifstream(dir.file("d.swf")).good());
}

// A movie of shapes, a mask over two masked layers, a morph over 24 frames,
// a button whose hit area is a sprite, an event and a stream sound.
TEST_F(MovieEngineTest, WholeMovieReadsBackAsThePlayListsSay)
{
    kroShape* a = Add(NewShape(40));
    kroShape* b = Add(NewShape(60));
    auto* morph = Add(new kroMorphShape());
    const Bytes morphBody{0x00, 0x00, 4, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00};
    morph->SetData(morphBody.data(), static_cast<uint32_t>(morphBody.size()));
    morph->m_tagCode = 46;
    // The morph is used only if its body parses.
    ASSERT_EQ(morph->ParseMorphShape(), 1);
    auto* hitSprite = Add(new kroSprite());
    {
        // The hit sprite places a at x 10 and b at x 20 on one layer.
        kroLayer* l = NewLayer(*hitSprite->m_pMovieClip, 1);
        PlaceAt(l, a, 0, 10);
        PlaceAt(l, b, 0, 20);
    }
    auto* button = Add(new kroButton());
    if (!button->m_pMovieClip) button->m_pMovieClip = std::make_unique<kroMovieClip>();
    {
        // The button has a 3-frame layer with a at frame 0 and a 4-frame layer with the hit sprite
        // at frame 3, offset by x 100.
        PlaceAt(NewLayer(*button->m_pMovieClip, 3), a, 0);
        kroLayer* hit = NewLayer(*button->m_pMovieClip, 4);
        PlaceAt(hit, hitSprite, 3, 100);
    }
    // Two seconds at 11025 Hz cover all 24 frames at 12 fps; the same sound serves as stream and
    // event sound.
    kroSound* sound = Add(NewSound(11025, 11025 * 2 * 2));

    kroFont* font = kroDataKeeper::Instance()->GetLibrary()->GetFont("Arial", false, false);
    auto* staticText = Add(new kroText());
    staticText->AppendChar('A', font, kroColor(1, 2, 3), 10, 300, 240, 100);
    staticText->BuildGlyphRecords();
    auto* dynamicText = Add(new kroText());
    dynamicText->m_textType = gtextDynamic;
    dynamicText->m_dynaInfo.m_strInitialText = L"hi";
    dynamicText->m_bounds = kroRect(0, 0, 400, 300);

    // Layers top first: texts, a button, a morph, a mask over two layers, the sound.
    kroMovieClip clip;
    kroLayer* texts = NewLayer(clip, 24);
    PlaceAt(texts, staticText, 0);
    PlaceAt(texts, dynamicText, 0);
    kroLayer* buttons = NewLayer(clip, 24);
    kroLayer* top = NewLayer(clip, 24);
    kroLayer* mask = NewLayer(clip, 24);
    kroLayer* masked[2] = {NewLayer(clip, 24), NewLayer(clip, 24)};
    kroLayer* soundLayer = NewLayer(clip, 24);
    // The stream sound rides on frame 0's sound instance; this layer holds no characters.
    soundLayer->GetFrameClip(0)->m_sound->m_soundType = kroSoundInstance::soundStream;
    soundLayer->GetFrameClip(0)->m_sound->m_soundObj = sound;
    mask->m_bMask = true;
    PlaceAt(mask, a, 0);
    for (int i = 0; i < 2; ++i) {
        masked[i]->m_bMasked = true;
        PlaceAt(masked[i], b, 0, 5 + i);
    }
    PlaceAt(top, morph, 0);
    // The buttons layer keys at frame 2 with the event sound and the named button; frames 0 and 1
    // stay empty.
    kroFrameClip* second = buttons->ConvertToKeyFrame(2);
    second->m_sound->m_soundType = kroSoundInstance::soundEvent;
    second->m_sound->m_soundObj = sound;
    second->AddCharacter(button, kroMatrix(), kroCxform(), 0, nullptr)->m_name = "btn";

    vex::test::ScratchDir dir;
    const std::string path = dir.file("movie.swf");
    kroSWFMovieEngine engine;
    ASSERT_TRUE(engine.CreateMovie(path.c_str(), &clip, 12.0f, 0xFFFFFFFF, 100, 50, false, 8, false))
        << engine.LastError();
    CSWFParse parse;
    // The parser must accept the whole written file.
    ASSERT_TRUE(parse.ParseFileStructure(path.c_str(), false)) << parse.GetLastError();
    const Movie m = LoadMovie(path);
    EXPECT_EQ(m.Count(1), 24);
    EXPECT_EQ(m.Count(46), 1);   // morph
    EXPECT_EQ(m.Count(34), 1);   // button
    EXPECT_EQ(m.Count(39), 1);   // hit sprite
    EXPECT_EQ(m.Count(33), 1);   // static text
    EXPECT_EQ(m.Count(37), 1);   // dynamic text
    EXPECT_EQ(m.Count(48), 1);   // its font
    EXPECT_EQ(m.Count(14), 1);   // the sound, once
    EXPECT_EQ(m.Count(15), 1);   // StartSound
    EXPECT_EQ(m.Count(45), 1);   // SoundStreamHead2
    EXPECT_EQ(m.Count(19), 24);  // a block every frame

    // Bottom up: sound layer (no keys), the mask (its clip depth above the
    // masked layers), the masked layers, the morph, the button.
    std::vector<std::string> firstFrame;
    int ratios = 0;
    // Collects depth and clip depth of each PlaceObject2 (code 26) before the first ShowFrame.
    for (const auto& t : m.tags) {
        if (t.code == 1) break;
        if (t.code != 26) continue;
        const Place p = ReadPlace(m.bytes, t);
        firstFrame.push_back(std::to_string(p.depth) + (p.clip ? "/c" + std::to_string(p.clip) : ""));
    }
    // The mask at depth 1 clips up to depth 4, over the masked layers at 2 and 3; the morph is at
    // 5 and the texts at 7 and 8; depth 6 is missing because the button's key starts at frame 2.
    EXPECT_EQ(firstFrame, (std::vector<std::string>{"1/c4", "2", "3", "5", "7", "8"}));
    int buttonPlacements = 0;
    for (const auto& t : m.tags) {
        if (t.code != 26) continue;
        const Place p = ReadPlace(m.bytes, t);
        // The k-th move at depth 5 must carry 65536 / 24 × k, with 2730 from integer division:
        // 2730, 5460 and so on, 23 moves for frames 1 to 23.
        if (p.depth == 5 && p.move) ratios += p.ratio == 65536 / 24 * (ratios + 1);
        if (p.depth == 6) {
            ++buttonPlacements;
            EXPECT_EQ(p.name, "btn");
            EXPECT_EQ(p.ratio, 2);  // placed anew after frame 0
        }
    }
    EXPECT_EQ(ratios, 23);
    EXPECT_EQ(buttonPlacements, 1);

    // The button's hit area: the sprite's two shapes, moved with it.
    for (const auto& t : m.tags) {
        if (t.code != 34) continue;
        // The DefineButton2 body: id (2), flags (1) and action offset (2), then records until a
        // zero byte.
        size_t at = t.body + 5;
        std::vector<std::string> records;
        while (at < t.End() && m.bytes[at]) {
            const uint8_t states = m.bytes[at];
            // Each record: state bits, character id, depth, then matrix and colour transform.
            const int depth = U16(m.bytes, at + 3);
            BitIn in(m.bytes, at + 5);
            const int x = in.Matrix().first;
            in.CxformWithAlpha();
            at = in.Align();
            records.push_back(std::to_string(states & 15) + "@" + std::to_string(depth) + "x" + std::to_string(x));
        }
        // The hit state (8) holds the sprite's shapes at 10 + 100 and 20 + 100; the other three
        // states (7) hold a at depth 2, x 0.
        EXPECT_EQ(records, (std::vector<std::string>{"8@1x110", "8@2x120", "7@2x0"}));
    }
}

// Stores each notification's pointer argument as an int, the progress value.
class ProgressLog : public CObserver {
public:
    void Update(void* data) override { values.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data))); }
    std::vector<int> values;
};

TEST_F(MovieEngineTest, ProgressCancellingAndFailures)
{
    vex::test::ScratchDir dir;
    kroShape* shape = Add(NewShape(10));
    kroMovieClip clip;
    PlaceAt(NewLayer(clip, 3), shape, 0);
    CSubject subject;
    ProgressLog log;
    subject.Attach(&log);
    // Registered under "CreateMovie"; UnRegister below removes it before the failure cases.
    CSubjectManager::Instance()->Register("CreateMovie", &subject);
    kroSWFMovieEngine engine;
    const std::string path = dir.file("three.swf");
    EXPECT_TRUE(engine.CreateMovie(path.c_str(), &clip, 12.0f, 0, 10, 10, true, 6, false));
    std::vector<int> frames;
    for (int v : log.values)
        if (v >= 30 && v < 90) frames.push_back(v);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(std::vector<int>(frames.end() - 3, frames.end()), (std::vector<int>{30, 50, 70}));

    // With m_bCancel set before the call, CreateMovie fails and leaves no file.
    engine.m_bCancel = true;
    EXPECT_FALSE(engine.CreateMovie(dir.file("cancelled.swf").c_str(), &clip, 12.0f, 0, 10, 10, true, 6, false));
    EXPECT_FALSE(std::ifstream(dir.file("cancelled.swf")).good());
    CSubjectManager::Instance()->UnRegister("CreateMovie");

    // A sprite that places itself, and a hit area that holds its button.
    struct Case {
        const char* name;
        std::function<kroObj*()> build;
        bool written;
    } cases[] = {
        {"sprite in itself",
         [] {
             auto* s = Add(new kroSprite());
             PlaceAt(NewLayer(*s->m_pMovieClip, 2), s, 0);
             return s;
         },
         false},
        {"hit area holding its button",
         [shape] {
             auto* s = Add(new kroSprite());
             auto* b = Add(new kroButton());
             if (!b->m_pMovieClip) b->m_pMovieClip = std::make_unique<kroMovieClip>();
             PlaceAt(NewLayer(*b->m_pMovieClip, 4), s, 0);
             kroLayer* l = NewLayer(*s->m_pMovieClip, 1);
             PlaceAt(l, b, 0);
             PlaceAt(l, shape, 0);
             return b;
         },
         false},
    };
    // A fresh engine per case, so the cancel flag set above does not carry over.
    for (const Case& c : cases) {
        kroMovieClip main;
        PlaceAt(NewLayer(main, 1), c.build(), 0);
        kroSWFMovieEngine fresh;
        const std::string out = dir.file(std::string(c.name) + ".swf");
        // Each cyclic case must fail, write no file and leave a non-empty LastError.
        EXPECT_EQ(fresh.CreateMovie(out.c_str(), &main, 12.0f, 0, 10, 10, false, 6, false), c.written) << c.name;
        EXPECT_EQ(std::ifstream(out).good(), c.written) << c.name;
        EXPECT_EQ(fresh.LastError().empty(), c.written) << c.name << ": " << fresh.LastError();
    }
}

TEST_F(MovieEngineTest, ButtonsWithClipActionsAndVideoFrames)
{
    kroShape* shape = Add(NewShape(10));
    auto* button = Add(new kroButton());
    if (!button->m_pMovieClip) button->m_pMovieClip = std::make_unique<kroMovieClip>();
    PlaceAt(NewLayer(*button->m_pMovieClip, 4), shape, 0);
    auto* video = Add(new kroVideo());
    video->m_frameCount = 5;
    video->m_codec = 2;
    // Five payloads of 3 bytes each with value i + 1, so a tag's first data byte tells which frame
    // it holds.
    for (int i = 0; i < 5; ++i) video->m_frames.push_back({Bytes(3, static_cast<uint8_t>(i + 1))});

    kroMovieClip clip;
    PlaceAt(NewLayer(clip, 1), button, 0);
    // Tweened over three frames: the moves define no further buttons.
    kroLayer* tweened = NewLayer(clip, 3);
    // Motion flags on frame 0 make the 3-frame span a tween, so later frames move the button
    // instead of defining it again.
    tweened->GetFrameClip(0)->m_flags = kroFrameMotion | kroFrameHasCharacter;
    kroCharacterKey* withActions = PlaceAt(tweened, button, 0);
    withActions->ChangeToMultiCharacters();
    withActions->m_action = std::make_unique<kroAction>();
    withActions->m_action->m_type = actionSegButton;
    BinActionSeg seg;
    seg.data = {0x07, 0x00};  // Stop, End
    seg.flags = 8;
    withActions->m_action->m_useSourceCode = false;
    // The action block is attached to this placement only, after ChangeToMultiCharacters.
    withActions->m_action->m_codeBlocks.push_back(seg);
    kroLayer* videoLayer = NewLayer(clip, 8);
    videoLayer->GetFrameClip(0)->m_flags = kroFrameMotion | kroFrameHasCharacter;
    kroCharacterKey* vk = PlaceAt(videoLayer, video, 0);
    vk->ChangeToMultiCharacters();
    // The first frame shows the placement's own ratio.
    vk->GetCharacter(0)->m_ratio = 7;

    vex::test::ScratchDir dir;
    const std::string path = dir.file("b.swf");
    kroSWFMovieEngine engine;
    ASSERT_TRUE(engine.CreateMovie(path.c_str(), &clip, 12.0f, 0, 10, 10, false, 6, false)) << engine.LastError();
    const Movie m = LoadMovie(path);
    // One DefineButton2 for the plain placement and one more for the placement with its own
    // actions.
    EXPECT_EQ(m.Count(34), 2);  // defined again for its own actions
    std::vector<std::string> videoFrames;
    for (const auto& t : m.tags)
        if (t.code == 61) videoFrames.push_back(std::to_string(U16(m.bytes, t.body + 2)) + ":" +
                                                std::to_string(m.bytes[t.body + 4]));
    EXPECT_EQ(videoFrames.front(), "7:3");  // ratio 7 of 5 frames shows frame 2
    // Ratios 7, 1, ..., 7: the last shows frame 7 again, already written.
    EXPECT_EQ(videoFrames.size(), 7u);
}

// Filters, blend modes and bitmap caching come back in PlaceObject3 from
// version 8 on (bitmap caching with its byte from 10 on); earlier movies
// and plain placements keep PlaceObject2.
TEST_F(MovieEngineTest, PlacementEffectsNeedPlaceObject3)
{
    kroShape* shape = Add(NewShape(10));
    struct Case {
        unsigned char version;
        uint8_t blend, cache;
        bool filter;
        uint16_t code;
        Bytes tail;  // the second flags byte, then what follows the matrix and colour transform
    } cases[] = {
        {8, 3, 0, true, 70, {0x03, 1, 1, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 3}},
        {10, 0, 1, false, 70, {0x04, 1}},
        {9, 2, 1, false, 70, {0x06, 2}},
        {8, 1, 0, false, 26, {}},
        {7, 3, 1, true, 26, {}},
    };
    for (const Case& c : cases) {
        // Names the version in any failure of this case.
        SCOPED_TRACE(static_cast<int>(c.version));
        kroMovieClip clip;
        kroCharacterKey* key = PlaceAt(NewLayer(clip, 1), shape, 0);
        key->m_blendMode = c.blend;
        key->m_bCacheAsBitmap = c.cache;
        if (c.filter) {
            auto* blur = new CSWFFilterBlur();
            blur->m_blurX = 0x10000;
            blur->m_blurY = 0x10000;
            blur->m_passes = 0x10;  // the byte as stored: two passes
            key->GetCharacter(0)->m_filters.emplace_back(blur);
        }
        vex::test::ScratchDir dir;
        const std::string path = dir.file("p.swf");
        kroSWFMovieEngine engine;
        ASSERT_TRUE(engine.CreateMovie(path.c_str(), &clip, 12.0f, 0, 10, 10, false, c.version, false))
            << engine.LastError();
        const Movie m = LoadMovie(path);
        int places = 0;
        for (const auto& t : m.tags) {
            if (t.code != 26 && t.code != 70) continue;
            ++places;
            EXPECT_EQ(t.code, c.code);
            if (t.code != 70) continue;
            // flags, flags, depth, id, matrix, colour transform.
            BitIn in(m.bytes, t.body + 6);
            in.Matrix();
            in.CxformWithAlpha();
            const size_t at = in.Align();
            // The tail is the second flags byte, then everything after the colour transform up to
            // the tag's end.
            Bytes tail{m.bytes[t.body + 1]};
            tail.insert(tail.end(), m.bytes.begin() + static_cast<long>(at), m.bytes.begin() + static_cast<long>(t.End()));
            EXPECT_EQ(tail, c.tail);
        }
        // Every case writes exactly one placement, checked above against c.code.
        EXPECT_EQ(places, 1);
    }
}

// A video shown by two spans, each from frame 0: every frame number is
// written once, as the stream header counts them.
TEST_F(MovieEngineTest, VideoFramesAreWrittenOnce)
{
    auto* video = Add(new kroVideo());
    video->m_frameCount = 3;
    video->m_codec = 2;
    for (int i = 0; i < 3; ++i) video->m_frames.push_back({Bytes(3, static_cast<uint8_t>(i + 1))});
    kroMovieClip clip;
    kroLayer* layer = NewLayer(clip, 6);
    // Two static spans of 3 frames start at frames 0 and 3 on a 6-frame layer, each showing video
    // frames from 0.
    for (unsigned short start : {0, 3}) PlaceAt(layer, video, start)->m_frameClip->m_flags |= kroFrameStatic;
    vex::test::ScratchDir dir;
    const std::string path = dir.file("v.swf");
    kroSWFMovieEngine engine;
    ASSERT_TRUE(engine.CreateMovie(path.c_str(), &clip, 12.0f, 0, 10, 10, false, 6, false)) << engine.LastError();
    const Movie m = LoadMovie(path);
    std::vector<int> numbers;
    for (const auto& t : m.tags)
        if (t.code == 61) numbers.push_back(U16(m.bytes, t.body + 2));
    // Frame numbers 0, 1 and 2 are written once each, though each is shown twice.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.Count(1), 6);
}

TEST_F(MovieEngineTest, Previews)
{
    vex::test::ScratchDir dir;
    kroShape* shape = Add(NewShape(40));
    auto* morph = Add(new kroMorphShape());
    const Bytes morphBody{0x00, 0x00, 4, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00};
    morph->SetData(morphBody.data(), static_cast<uint32_t>(morphBody.size()));
    morph->m_tagCode = 46;
    ASSERT_EQ(morph->ParseMorphShape(), 1);
    struct Case {
        kroObj* obj;
        int frames;
    } cases[] = {{shape, 1}, {morph, 24}};
    for (const Case& c : cases) {
        kroSWFMovieEngine engine;
        const std::string path = dir.file("p.swf");
        ASSERT_TRUE(engine.CreatePreview(path.c_str(), c.obj, 12.0f, 0, 6)) << engine.LastError();
        EXPECT_EQ(LoadMovie(path).Count(1), c.frames);
        // A missing directory makes CreatePreview fail.
        EXPECT_FALSE(engine.CreatePreview(dir.file("no/such/p.swf").c_str(), c.obj, 12.0f, 0, 6));
    }
}

}  // namespace

namespace {

// A stereo square wave at full scale, one second at 11025 Hz.
kroSound* FullScaleSound()
{
    // Stereo 16-bit: 4 bytes per frame for 11025 frames.
    Bytes wav = WavImage(11025, 2, 16, 11025 * 4);
    // Sample data starts at byte 44, past the WAV header; s counts 16-bit samples, so s / 2 is the
    // stereo frame and both channels get the same value.
    for (size_t i = 44, s = 0; i + 1 < wav.size(); i += 2, ++s) {
        // The sign flips every 50 frames, a period of 100 frames: 11025 / 100 = 110.25 Hz.
        const int16_t v = (s / 2 / 50) % 2 ? -32767 : 32767;
        wav[i] = static_cast<uint8_t>(v & 0xFF);
        wav[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    auto* sound = new kroSound();
    EXPECT_TRUE(sound->SetImportData(wav));
    return sound;
}

TEST_F(MovieEngineTest, FrameWaveforms)
{
    std::unique_ptr<kroSound> loud(FullScaleSound());
    std::unique_ptr<kroSound> mono(NewSound(11025, 11025 * 2 * 2));
    kroMovieClip clip;
    kroLayer* streams = NewLayer(clip, 30);
    kroFrameClip* fc = streams->GetFrameClip(0);
    fc->m_sound->m_soundType = kroSoundInstance::soundStream;
    fc->m_sound->m_soundObj = loud.get();
    kroMovieClip monoClip;
    kroFrameClip* monoFc = NewLayer(monoClip, 30)->GetFrameClip(0);
    monoFc->m_sound->m_soundType = kroSoundInstance::soundStream;
    monoFc->m_sound->m_soundObj = mono.get();
    kroMovieClip silent;
    NewLayer(silent, 30);

    std::vector<uint8_t> out;
    // A clip with no sound, a frame rate of 0 or a null clip makes it fail.
    EXPECT_FALSE(kroSWFMovieEngine::GetPreviewWaveSound(12.0f, &silent, 3, out, 11025, 1));
    EXPECT_FALSE(kroSWFMovieEngine::GetPreviewWaveSound(0.0f, &clip, 3, out, 11025, 1));
    EXPECT_FALSE(kroSWFMovieEngine::GetPreviewWaveSound(12.0f, nullptr, 3, out, 11025, 1));
    ASSERT_TRUE(kroSWFMovieEngine::GetPreviewWaveSound(12.0f, &clip, 3, out, 11025, 1));
    // 2 × 918 bytes, 918 being floor(11025 / 12) samples per movie frame.
    ASSERT_EQ(out.size(), 2u * 918);
    // A full-scale wave must reach near both ends of the byte range.
    EXPECT_LE(*std::min_element(out.begin(), out.end()), 5);
    EXPECT_GE(*std::max_element(out.begin(), out.end()), 250);

    EXPECT_FALSE(Get5KPreviewWaveSound(12.0f, &silent, 10, out));
    EXPECT_FALSE(Get5KPreviewWaveSound(0.0f, &monoClip, 10, out));
    ASSERT_TRUE(Get5KPreviewWaveSound(12.0f, &monoClip, 10, out));
    // 459 bytes per movie frame, so frame 10 is bytes 4590 to 5049 of the sound's 5K wave data.
    ASSERT_EQ(out.size(), 459u);
    const uint8_t* wave = mono->Get5KWaveData();
    // The wave data must reach at least to the end of frame 10 for the comparison below.
    ASSERT_GE(mono->Get5KWaveDataLen(), 5049u);
    EXPECT_EQ(out, Bytes(wave + 4590, wave + 5049));
}

}  // namespace
