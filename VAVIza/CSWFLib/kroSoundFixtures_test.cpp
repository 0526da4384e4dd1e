// Every DefineSound and stream sound of the shared movies that carry sounds,
// exported by the reader and taken over by a sound object, against ffprobe's
// reading of the exported file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"

using namespace vex::sound::test;

namespace {

// The shared movies with sound tags (found by scanning every fixture movie).
const char* const kMovies[] = {
    "corpus/avm2/soundmixer_soundtransform/test.swf",
    "corpus/avm2/soundchannel_soundtransform/test.swf",
    "corpus/avm2/movieclip_soundtransform/test.swf",
    "corpus/avm1/sound_start_stop/test.swf",
    "media/flv1-mp3-stream.swf",
};

// ffprobe's reading of the file's first audio stream, in one run: its
// sample_rate, channels, duration_ts and nb_read_frames (frames counted) by
// name; empty when ffprobe fails.
std::map<std::string, std::string> Probe(const std::string& path)
{
    const std::vector<std::string> args{"ffprobe", "-v", "error", "-count_frames", "-select_streams", "a:0",
                                        "-show_entries", "stream=sample_rate,channels,duration_ts,nb_read_frames",
                                        "-of", "default=noprint_wrappers=1", path};
    std::string out;
    std::map<std::string, std::string> fields;
    if (RunCapture(args, &out) != 0)
        return fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

void ForEachSoundTag(CSWFTag* parent, int depth, const std::function<void(CSWFTag*)>& f)
{
    for (CSWFTag* c : parent->m_childList) {
        const int kind = CSWFTag::GetKroType(c->m_tagPair.type);
        if (kind == 4 || kind == 5)
            f(c);
        else if (c->m_tagPair.type == 39 && depth < 8)
            ForEachSoundTag(c, depth + 1, f);
    }
}

// The first frame is an encoder's tag frame ("Xing", "Info").
bool HasTagFrame(const kroSound& s)
{
    uint32_t first = 0;
    kroMP3Utils::SeekToFirstFrame(s.GetRawData(), s.GetRawDataLen(), first);
    const std::string head(reinterpret_cast<const char*>(s.GetRawData()) + first,
                           std::min<uint32_t>(64, s.GetRawDataLen() - first));
    return head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos;
}

// Every sound the reader exports from the movies, written to a file and
// taken over by a sound object; `what` names the movie and tag.
void ForEachExportedSound(const std::function<void(const std::string& what, const std::string& file, kroSound&)>& f)
{
    vex::test::ScratchDir dir;
    int sounds = 0;
    for (const char* movie : kMovies) {
        CSWFParse p;
        ASSERT_TRUE(p.ParseFileStructure(vex::test::Fixture(movie).c_str(), false)) << movie;
        ForEachSoundTag(p.m_pRootTag, 0, [&](CSWFTag* tag) {
            unsigned char* bytes = nullptr;
            unsigned long size = 0;
            if (!p.ExportSoundData(&bytes, &size, tag) || size == 0) {
                delete[] bytes;
                return;
            }
            std::unique_ptr<uint8_t[]> owned(bytes);
            const std::string file = dir.file("sound" + std::to_string(sounds++));
            ASSERT_TRUE(WriteFileAtomic(file, owned.get(), size));
            kroSound s;
            ASSERT_TRUE(s.SetImportData(std::move(owned), static_cast<uint32_t>(size))) << movie;
            f(std::string(movie) + " tag " + std::to_string(tag->m_tagPair.type), file, s);
        });
    }
}

TEST(kroSoundFixtures, ExportedSoundsMatchFfprobe)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed (Debian package ffmpeg)";
    int sounds = 0;
    ForEachExportedSound([&](const std::string& what, const std::string& file, kroSound& s) {
        ++sounds;
        std::map<std::string, std::string> probe = Probe(file);
        ASSERT_FALSE(probe.empty()) << what << ": ffprobe failed";
        EXPECT_EQ(probe["sample_rate"], std::to_string(kroSound::GetU32SampleRate(s.m_sampleRate))) << what;
        EXPECT_EQ(probe["channels"], s.m_stereo ? "2" : "1") << what;
        if (s.m_soundFormat == kroSound::SOUND_FORMAT_MP3) {
            const std::string& read = probe["nb_read_frames"];
            ASSERT_FALSE(read.empty() || read.find_first_not_of("0123456789") != std::string::npos) << what;
            unsigned long frames = std::stoul(read);
            // ffprobe does not count an encoder's tag frame: it is a frame of
            // silence to the sound model.
            if (HasTagFrame(s))
                ++frames;
            const unsigned long spf = s.m_sampleRate >= 32 || s.m_sampleRate == 3 ? 1152 : 576;
            EXPECT_EQ(s.m_sampleCount + kroMP3Utils::kDecoderDelay, frames * spf) << what;
        } else {
            EXPECT_EQ(probe["duration_ts"], std::to_string(s.m_sampleCount)) << what;
        }
    });
    EXPECT_GE(sounds, 10);
}

// The MP3 sounds of the shared movies decode whole (most have frames too
// small for the decoder to start on one).
TEST(kroSoundFixtures, Mp3SoundsDecodeWhole)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
    int sounds = 0;
    ForEachExportedSound([&](const std::string& what, const std::string& file, kroSound& s) {
        // ffmpeg leaves a tag frame out where the model counts its silence.
        if (s.m_soundFormat != kroSound::SOUND_FORMAT_MP3 || HasTagFrame(s))
            return;
        ++sounds;
        SCOPED_TRACE(what);
        ExpectDecodedWhole(s, file);
    });
    EXPECT_GE(sounds, 4);
}

}  // namespace
