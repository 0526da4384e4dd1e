// Sounds and their placements in the object stream: a library holding a sound
// and a timeline that places it, every stored layout of a sound, copies, and
// streams that lie about their sound.
#include <cstring>

#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace {

using kro_test::MaybeSeed;
using kro_test::ModelTest;
using namespace vex::sound::test;

class SoundStreamTest : public ModelTest {};

// Four MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, joint stereo:
// 4 x 1152 - 1104 = 3504 samples.
std::vector<uint8_t> Mp3Bytes()
{
    // Each frame is its 4-byte header plus 413 bytes, 417 in all, so the four frames make 1668
    // bytes.
    std::vector<uint8_t> mp3;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> f = Mp3Frame(3, 9, 0, 0, 1, 413);
        mp3.insert(mp3.end(), f.begin(), f.end());
    }
    return mp3;
}

kroSound* NewSound(unsigned short id, const std::vector<uint8_t>& file)
{
    // A failed import is reported through EXPECT_TRUE, but the sound is still returned so the
    // calling test goes on.
    auto* sound = new kroSound();
    sound->m_id = id;
    EXPECT_TRUE(sound->SetImportData(file));
    return sound;
}

// A sprite whose second layer places `sound` on frames 2 to 4: looping, faded in.
kroSprite* NewPlacingSprite(unsigned short id, kroSound* sound)
{
    auto* sprite = new kroSprite();
    sprite->m_id = id;
    auto* layer = new kroLayer("Layer 1", 0);
    sprite->m_pMovieClip->AddLayer(layer);
    auto* span = new kroFrameClip(2, 3);
    layer->InsertFrameClip(span, 2, false);
    kroSoundInstance& placed = *span->m_sound;
    placed.m_soundType = kroSoundInstance::soundEvent;
    placed.m_soundObj = sound;
    placed.m_hasLoops = true;
    placed.m_loopCount = 2;
    placed.m_soundInfo.m_effect = kroSoundInfo::kEffectFadeIn;
    placed.m_soundInfo.SetSyncNoMultipleFlag(true);
    // The loop flag and count are set on the info as well as on the instance, because reading a
    // placement rebuilds the info's loop fields from the instance's.
    placed.m_soundInfo.SetFlag(kroSoundInfo::kHasLoops, true);
    placed.m_soundInfo.m_loopCount = 2;
    return sprite;
}

const kroSoundInstance& PlacedSound(const kroSprite& sprite)
{
    // The placement is held by the last frame clip of the first layer; at() throws when the sprite
    // has no layer.
    return *sprite.m_pMovieClip->m_layerList.at(0)->m_frameClips.back()->m_sound;
}

TEST_F(SoundStreamTest, LibraryWithAPlacedSoundRoundTrips)
{
    // 400 bytes of 8-bit stereo make 200 samples, and the raw data is 444 bytes with the 44-byte
    // header; 22050 Hz is stored as export rate code 2.
    kroSound* sound = NewSound(1, WavImage(11025, 2, 8, 400));
    sound->m_name = "Loop";
    sound->m_extraString = "kept";
    sound->SetCustomExportProperties(22050, 48, 1);
    sound->m_exportMode = kroSound::kExportCustom;
    Lib().AddObj(sound, true);
    Lib().AddObj(NewPlacingSprite(2, sound), true);
    oBinStream out;
    Lib().WriteToBinStream(out);
    MaybeSeed("library-sound", {0x00}, out);
    const std::vector<uint8_t> written = out.ToBytes();

    ASSERT_TRUE(kro_test::ReloadLibrary(written));
    auto* back = dynamic_cast<kroSound*>(Lib().FindObjByID(1));
    auto* sprite = dynamic_cast<kroSprite*>(Lib().FindObjByID(2));
    ASSERT_TRUE(back && sprite);
    EXPECT_EQ(back->m_objType, kroTypeSound);
    EXPECT_EQ(back->m_name, "Loop");
    EXPECT_EQ(back->m_soundFormat, kroSound::SOUND_FORMAT_WAV);
    EXPECT_EQ(back->m_sampleCount, 200u);
    EXPECT_EQ(back->m_stereo, 1);
    EXPECT_EQ(back->m_sampleSize, 0);
    EXPECT_EQ(back->m_sampleRate, 1);
    EXPECT_EQ(back->GetRawDataLen(), 444u);
    EXPECT_EQ(back->m_extraString, "kept");
    EXPECT_EQ(back->m_exportSampleRate, 2);
    EXPECT_EQ(back->m_exportBitRate, 48);
    EXPECT_EQ(back->m_exportStereo, 1);
    EXPECT_EQ(back->m_exportMode, kroSound::kExportCustom);
    // The preview of a WAV sound is not stored: it is built when asked for.
    EXPECT_GT(back->Get5KWaveDataLen(), 0u);

    const kroSoundInstance& placed = PlacedSound(*sprite);
    EXPECT_EQ(placed.m_soundObj, back);
    EXPECT_EQ(placed.m_soundType, kroSoundInstance::soundEvent);
    EXPECT_EQ(placed.m_loopCount, 2u);
    EXPECT_EQ(placed.m_soundInfo.m_effect, kroSoundInfo::kEffectFadeIn);
    EXPECT_TRUE(placed.m_soundInfo.IsSyncNoMultiple());
    // 200 samples at 11025 Hz span 800 positions at 44100 Hz, and two loops double that.
    EXPECT_EQ(placed.GetMaxPos44(), 2 * 800u);
    std::list<kroObj*> used;
    sprite->GetUsedObjs(used);
    // The sprite's used list holds the sound it places, once.
    EXPECT_EQ(used, (std::list<kroObj*>{back}));

    // Everything streamed comes back: writing again gives the same bytes
    // (but for the serial counter, which reading advances once per object).
    Lib().m_libIdCounter = 2;
    oBinStream again;
    Lib().WriteToBinStream(again);
    EXPECT_EQ(again.ToBytes(), written);
}

TEST_F(SoundStreamTest, SortingPutsSoundsBeforeTheirUsers)
{
    // The sprite is added ahead of the sound it places, both with id 0. Sorting moves the sound to
    // the front and numbers the objects 1 and 2 in their new order.
    auto* sound = new kroSound();
    kroSprite* sprite = NewPlacingSprite(0, sound);
    Lib().AddObj(sprite, true);
    Lib().AddObj(sound, true);
    Lib().SortObjList();
    ASSERT_EQ(Lib().m_objList.size(), 2u);
    EXPECT_EQ(Lib().m_objList.front().get(), sound);
    EXPECT_EQ(sound->m_id, 1);
    EXPECT_EQ(sprite->m_id, 2);
}

// The component part of an object in one of the stored layouts.
enum ObjTail { kObj1_0, kObj2_0, kObj2_02, kObjCur };

// Writes the id, a 32-bit zero, the name, a default matrix, colour transform and rectangle, and a
// zero byte, then a tail that depends on the layout. The >= tests rely on the enum listing layouts
// oldest first, so each older layout holds one string fewer.
void WriteComponent(oBinStream& s, ObjTail tail, unsigned short id)
{
    s << id << 0u << std::string("old");
    kroMatrix().WriteToBinStream(s);
    kroCxform().WriteToBinStream(s);
    kroRect().WriteToBinStream(s);
    s << static_cast<unsigned char>(0);
    if (tail == kObjCur) {
        s << static_cast<unsigned short>(14) << true << std::string() << std::string() << std::string();
        return;
    }
    const unsigned short zero = 0;
    s << zero << static_cast<unsigned short>(14) << zero << zero << zero << std::string();
    if (tail >= kObj2_0) s << std::string();
    if (tail >= kObj2_02) s << std::string();
}

TEST_F(SoundStreamTest, EveryStoredLayoutReads)
{
    // Each flag says whether one group of fields is present in that layout; the sound's bytes and
    // expected values are the same in every case.
    struct Case {
        kroDocVersion version;
        ObjTail obj;
        bool count, bitRate, exportRecord, exportBitRate, tail;
        uint8_t seedMode;  // the fuzz target's version index
    };
    const Case cases[] = {
        {kroDocVer_1_0, kObj1_0, false, false, false, false, false, 7},
        {kroDocVer_1_60, kObj2_0, true, false, false, false, false, 5},
        {kroDocVer_1_61, kObj2_0, true, false, true, false, false, 4},
        {kroDocVer_2_01, kObj2_02, true, true, true, false, true, 2},
        {kroDocVer_Current, kObjCur, true, true, true, true, true, 0},
    };
    const std::vector<uint8_t> mp3 = Mp3Bytes();
    const uint8_t preview[] = {1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.version.major) << "." << int(c.version.minor));
        auto write = [&](oBinStream& s) {
            WriteComponent(s, c.obj, 5);
            s.WriteBlockData(mp3.data(), static_cast<unsigned long>(mp3.size()));
            // The count field is written as 0 unless the layout also has an export record, yet
            // 3504 is expected below, so the reader must measure the count from the frames.
            s << uint8_t(kroSound::SOUND_FORMAT_MP3) << 3504 / 44100.0;
            // 1.60 sounds may be stored without their parameters.
            if (c.count) s << (c.exportRecord ? 3504u : 0u) << uint8_t(1) << uint8_t(1) << uint8_t(3);
            if (c.bitRate) s << static_cast<unsigned short>(128);
            if (c.exportRecord) s << uint8_t(2) << uint8_t(1) << uint8_t(2);
            if (c.exportBitRate) s << static_cast<unsigned short>(64);
            if (c.exportRecord) s.WriteBlockData(preview, 3);
            if (c.tail) s << std::string("x") << uint8_t(kroSound::kExportClosest);
        };
        // The same body is written twice: alone, for reading a single sound, and after four 32-bit
        // words and the sound type code, for reading it through the library.
        oBinStream s;
        write(s);
        oBinStream lib;
        lib << 0u << 0u << 0u << 1u << static_cast<unsigned short>(kroTypeSound);
        write(lib);
        MaybeSeed("sound-layout-" + std::to_string(c.seedMode), {c.seedMode}, lib);

        // The scope sets the document version by which the reader chooses its layout.
        kroDocVersionScope version(c.version);
        kroSound sound;
        ASSERT_TRUE(kro_test::ReadWhole(sound, s));
        EXPECT_EQ(sound.m_id, 5);
        EXPECT_EQ(sound.m_name, "old");
        EXPECT_EQ(sound.GetRawDataLen(), mp3.size());
        EXPECT_EQ(sound.m_soundFormat, kroSound::SOUND_FORMAT_MP3);
        EXPECT_EQ(sound.m_sampleCount, 3504u);
        EXPECT_EQ(sound.m_sampleRate, 3);
        EXPECT_EQ(sound.m_stereo, 1);
        // Layouts without the bit rate measure it from the frames.
        EXPECT_EQ(sound.m_bitRate, 128);
        EXPECT_NEAR(sound.GetSoundTime(), 3504 / 44100.0, 1e-9);
        if (c.exportRecord) {
            EXPECT_EQ(sound.m_exportSampleSize, 2);
            EXPECT_EQ(sound.m_exportStereo, 1);
            EXPECT_EQ(sound.m_exportSampleRate, 2);
            // A stored preview is read back as is, three bytes ending in 3.
            ASSERT_EQ(sound.m_5kDataLen, 3u);
            EXPECT_EQ(sound.m_5kData[2], 3);
        } else {
            // Built from the frames when the layout holds no preview.
            EXPECT_GT(sound.m_5kDataLen, 0u);
        }
        // Layouts without an export bit rate default it to 32; without the tail, the extra string
        // is empty and the export mode is kExportDocument.
        EXPECT_EQ(sound.m_exportBitRate, c.exportBitRate ? 64 : 32);
        EXPECT_EQ(sound.m_extraString, c.tail ? "x" : "");
        EXPECT_EQ(sound.m_exportMode, c.tail ? kroSound::kExportClosest : kroSound::kExportDocument);

        // The library reads it by its type code.
        kroDataKeeper::ReleaseInstance();
        kroDocVersionScope again(c.version);
        ASSERT_TRUE(kro_test::ReadWhole(Lib(), lib));
        EXPECT_NE(dynamic_cast<kroSound*>(Lib().FindObjByID(5)), nullptr);
    }
}

TEST_F(SoundStreamTest, CopiesOwnTheirBytes)
{
    std::unique_ptr<kroSound> sound(NewSound(3, Mp3Bytes()));
    sound->m_extraString = "e";
    sound->m_exportMode = kroSound::kExportClosest;
    sound->SetCustomExportProperties(44100, 96, 1);
    // The preview is built first so the clone has one to copy. The checks then find raw data and
    // preview in new buffers with equal bytes, and 44100 Hz stored as export rate code 3.
    sound->Get5KWaveData();
    std::unique_ptr<kroObj> clone(sound->Clone());
    auto* copy = dynamic_cast<kroSound*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_id, 3);
    EXPECT_EQ(copy->m_objType, kroTypeSound);
    ASSERT_EQ(copy->GetRawDataLen(), sound->GetRawDataLen());
    EXPECT_NE(copy->GetRawData(), sound->GetRawData());
    EXPECT_EQ(std::memcmp(copy->GetRawData(), sound->GetRawData(), sound->GetRawDataLen()), 0);
    ASSERT_EQ(copy->m_5kDataLen, sound->m_5kDataLen);
    EXPECT_NE(copy->m_5kData.get(), sound->m_5kData.get());
    EXPECT_EQ(copy->m_sampleCount, 3504u);
    EXPECT_EQ(copy->m_bitRate, 128);
    EXPECT_EQ(copy->m_exportBitRate, 96);
    EXPECT_EQ(copy->m_exportSampleRate, 3);
    EXPECT_EQ(copy->m_extraString, "e");
    EXPECT_EQ(copy->m_exportMode, kroSound::kExportClosest);
    // Only sounds take a sound's copy.
    kroSprite other;
    // Copy returns -1 when the target is not a sound, null included.
    EXPECT_EQ(sound->Copy(&other), -1);
    EXPECT_EQ(sound->Copy(nullptr), -1);
}

TEST_F(SoundStreamTest, PreviewOfAnMp3IsThereOnTheFirstRequest)
{
    std::unique_ptr<kroSound> sound(NewSound(3, Mp3Bytes()));
    // With both the preview buffer and its length cleared, asking for the data builds it again;
    // with only the buffer cleared, asking for the length also yields a built preview.
    sound->m_5kData.reset();
    sound->m_5kDataLen = 0;
    EXPECT_NE(sound->Get5KWaveData(), nullptr);
    sound->m_5kData.reset();
    EXPECT_GT(sound->Get5KWaveDataLen(), 0u);
}

TEST_F(SoundStreamTest, ImportedSampleCount)
{
    // The DefineSound body after the sound id: flags, sample count, data.
    struct Case {
        std::vector<uint8_t> body;
        uint32_t count;
    };
    // The second body ends inside the sample count and the third is empty; both give 0 instead of
    // reading past the data.
    const Case cases[] = {
        {{0x2F, 0x10, 0x27, 0x00, 0x00, 0xFF, 0xFB}, 10000},
        {{0x2F, 0x10, 0x27}, 0},  // cut inside the count
        {{}, 0},
    };
    for (const Case& c : cases) {
        kroSound sound;
        sound.SetData(c.body.data(), static_cast<uint32_t>(c.body.size()));
        EXPECT_EQ(sound.GetImportedSampleCount(), c.count) << c.body.size();
    }
}

// --- streams that lie ---

TEST_F(SoundStreamTest, StoredParametersTheBytesContradictAreMeasured)
{
    struct Case {
        std::vector<uint8_t> file;
        uint8_t format;
        uint32_t count;
    };
    const Case cases[] = {
        {WavImage(5512, 1, 16, 200), kroSound::SOUND_FORMAT_WAV, 100},
        {Mp3Bytes(), kroSound::SOUND_FORMAT_MP3, 3504},
        {{1, 2, 3, 4}, kroSound::SOUND_FORMAT_NONE, 0},
    };
    for (const Case& c : cases) {
        kroSound sound;
        // SetRawData takes a zeroed buffer, and the memcpy through m_rawData fills it in place,
        // which relies on SetRawData keeping that very buffer.
        sound.SetRawData(std::make_unique<uint8_t[]>(c.file.size()), static_cast<uint32_t>(c.file.size()));
        std::memcpy(sound.m_rawData.get(), c.file.data(), c.file.size());
        // A preview or a track sized by these would run for hours.
        sound.m_soundFormat = kroSound::SOUND_FORMAT_WAV;
        sound.m_sampleCount = 0xFFFFFFF0u;
        sound.m_sampleRate = 4;
        sound.m_stereo = 1;
        oBinStream s;
        sound.WriteToBinStream(s);
        kroSound back;
        ASSERT_TRUE(kro_test::ReadWhole(back, s));
        // Reading takes format and count from the bytes, not from the stored fields: 200 bytes of
        // 16-bit mono make 100 samples, the MP3 frames 3504, and four loose bytes no format.
        EXPECT_EQ(back.m_soundFormat, c.format);
        EXPECT_EQ(back.m_sampleCount, c.count);
        EXPECT_LE(back.Get5KWaveDataLen(), 3504u);
    }
}

TEST_F(SoundStreamTest, HostileSoundStreamsFail)
{
    // A raw block longer than the stream.
    oBinStream block;
    WriteComponent(block, kObjCur, 1);
    // The raw block length is far beyond the four bytes that follow, so the read fails and keeps
    // no raw data.
    block << 0x7FFFFFF0u << 1u;
    kroSound sound;
    iBinStream in;
    kro_test::Load(in, block);
    EXPECT_FALSE(sound.ReadFromBinStream(in));
    EXPECT_EQ(sound.GetRawDataLen(), 0u);

    // Every cut of a library holding a sound and its placement.
    kroSound* placed = NewSound(1, WavImage(11025, 1, 16, 100));
    Lib().AddObj(placed, true);
    Lib().AddObj(NewPlacingSprite(2, placed), true);
    oBinStream out;
    Lib().WriteToBinStream(out);
    const std::vector<uint8_t> written = out.ToBytes();
    // Every fifth prefix of the written library must fail to read; the data keeper is released
    // each time so no state from the last attempt carries over.
    for (size_t cut = 0; cut < written.size(); cut += 5) {
        kroDataKeeper::ReleaseInstance();
        iBinStream part;
        part.ReadFromMemory(cut, written.data());
        EXPECT_FALSE(Lib().ReadFromBinStream(part)) << cut;
    }
}

// A placement: type, sound id, an info with `points` claimed and none
// present unless given, loops.
void WritePlacement(oBinStream& s, unsigned short soundId, uint8_t points, bool withPoints)
{
    // The type goes out as 32 bits, then the sound id, the info fields in stream order and the
    // point count. Each point sits at i × 100 with a full left level, and the loops flag and a
    // count of 3 follow only when the points do.
    s << static_cast<uint32_t>(kroSoundInstance::soundEvent) << soundId;
    s << uint8_t(0) << 0u << 0u << static_cast<unsigned short>(0) << uint8_t(kroSoundInfo::kEffectCustom) << points;
    if (!withPoints) return;
    for (uint8_t i = 0; i < points; ++i) kroSoundEnvelope(i * 100u, 32768, 0).WriteToBinStream(s);
    s << true << 3;
}

TEST_F(SoundStreamTest, PlacementReferences)
{
    kroSound* sound = NewSound(4, WavImage(22050, 1, 8, 50));
    Lib().AddObj(sound, true);
    auto* sprite = new kroSprite();
    sprite->m_id = 9;
    Lib().AddObj(sprite, true);
    struct Case {
        unsigned short id;
        kroSound* expected;
    };
    // A missing id, or one naming another kind of object, places no sound.
    const Case cases[] = {{4, sound}, {77, nullptr}, {9, nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        oBinStream s;
        WritePlacement(s, c.id, 2, true);
        kroSoundInstance inst;
        ASSERT_TRUE(kro_test::ReadWhole(inst, s)) << c.id;
        EXPECT_EQ(inst.m_soundObj, c.expected) << c.id;
        EXPECT_EQ(inst.m_soundType, kroSoundInstance::soundEvent);
        // The info's loops follow the instance's.
        EXPECT_TRUE(inst.m_soundInfo.GetFlag(kroSoundInfo::kHasLoops));
        EXPECT_EQ(inst.m_soundInfo.m_loopCount, 3);
        ASSERT_EQ(inst.m_soundInfo.m_envCount, 2);
        // The second point was written at 1 × 100.
        EXPECT_EQ(inst.m_soundInfo.m_envelopes[1].m_mark44, 100u);
    }

    // 255 points claimed, none there: fails before keeping any.
    oBinStream s;
    WritePlacement(s, 4, 255, false);
    kroSoundInstance inst;
    iBinStream in;
    kro_test::Load(in, s);
    EXPECT_FALSE(inst.ReadFromBinStream(in));
    // The count check rejects 255 points before any are kept, leaving the info with no points and
    // no buffer.
    EXPECT_EQ(inst.m_soundInfo.m_envCount, 0);
    EXPECT_FALSE(inst.m_soundInfo.m_envelopes);
}

TEST_F(SoundStreamTest, InfoOfVersion1_61)
{
    // Without the effect byte: points make a custom envelope, no points keep the effect.
    for (uint8_t points : {uint8_t(0), uint8_t(2)}) {
        oBinStream s;
        // Flags, in point 5, out point 6, loops 4 and the count, with no effect byte between loops
        // and count.
        s << uint8_t(kroSoundInfo::kHasLoops) << 5u << 6u << static_cast<unsigned short>(4) << points;
        for (uint8_t i = 0; i < points; ++i) kroSoundEnvelope(i, 1, 2).WriteToBinStream(s);
        kroDocVersionScope version(kroDocVer_1_61);
        kroSoundInfo info;
        // The effect is preset to fade-out so the check shows whether reading replaces it.
        info.m_effect = kroSoundInfo::kEffectFadeOut;
        ASSERT_TRUE(kro_test::ReadWhole(info, s));
        EXPECT_EQ(info.m_effect, points ? kroSoundInfo::kEffectCustom : kroSoundInfo::kEffectFadeOut);
        EXPECT_EQ(info.m_outPoint, 6u);
        EXPECT_EQ(info.m_loopCount, 4);
    }
}

}  // namespace
