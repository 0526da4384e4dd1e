/*
 * Checks the FLV summary, the header checks and the quick test against files built byte by byte,
 * hand-written headers and seed files made by ffmpeg. Flv writes a header and tags in the layout
 * the reader expects. Probe stores such bytes in a scratch file and runs GetFlvFileInfo on it. The
 * ffmpeg files are compared with what ffprobe reports, and cut copies of them test the fallback
 * from the end tag to the walk.
 */
#include "Vexorin/FlvFileInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Example: PutBE(out, 9, 4) appends 00 00 00 09.
void PutBE(Bytes& out, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Tag {
    uint8_t type;
    uint32_t time;  // the top 8 bits go to the extended byte
    Bytes data;
};

// Three data bytes give the tag a size of 14; 0x2F reads as format 2, rate 3, 16-bit, stereo.
Tag Audio(uint32_t time, uint8_t first = 0x2F) { return {8, time, {first, 1, 2}}; }
// Two data bytes give the tag a size of 13; 0x22 holds codec 2.
Tag Video(uint32_t time, uint8_t first = 0x22) { return {9, time, {first, 3}}; }

// An FLV file: header with the given data offset, then each tag after its
// previous-tag size, and the last tag's size at the end.
Bytes Flv(const std::vector<Tag>& tags, uint32_t dataOffset = 9)
{
    // Version 1 and flags 5; the reader never looks at the flags.
    Bytes out = {'F', 'L', 'V', 1, 5};
    PutBE(out, dataOffset, 4);
    uint32_t prev = 0;
    for (const Tag& t : tags) {
        PutBE(out, prev, 4);
        out.push_back(t.type);
        PutBE(out, static_cast<uint32_t>(t.data.size()), 3);
        // Example: 0x01000005 is written as 00 00 05 and then 01.
        PutBE(out, t.time & 0xFFFFFF, 3);
        out.push_back(static_cast<uint8_t>(t.time >> 24));
        PutBE(out, 0, 3);
        out.insert(out.end(), t.data.begin(), t.data.end());
        // The size that the next tag, or the file's end, records: the 11-byte header plus the
        // data.
        prev = 11 + static_cast<uint32_t>(t.data.size());
    }
    PutBE(out, prev, 4);
    return out;
}

Bytes Cut(Bytes b, size_t drop)
{
    b.resize(b.size() - drop);
    return b;
}

class FlvFile {
public:
    // m_dir is declared before m_path, so it is built first and m_path can be taken from it.
    explicit FlvFile(const Bytes& bytes) : m_path(m_dir.file("v.flv"))
    {
        // The temporary stream is flushed and closed at the end of the statement, before any probe
        // reads the file.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string& path() const { return m_path; }

private:
    vex::test::ScratchDir m_dir;
    std::string m_path;
};

video_hd Probe(const Bytes& bytes)
{
    FlvFile f(bytes);
    video_hd info;
    EXPECT_TRUE(GetFlvFileInfo(f.path().c_str(), &info));
    return info;
}

// Timestamps step by 40 ms from 0, so 14 tags end at 520.
std::vector<Tag> Repeat(int n, Tag (*make)(uint32_t, uint8_t), uint8_t first)
{
    std::vector<Tag> tags;
    for (int i = 0; i < n; ++i)
        tags.push_back(make(static_cast<uint32_t>(i * 40), first));
    return tags;
}

std::vector<Tag> Join(std::vector<Tag> a, const std::vector<Tag>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    Bytes file;
    int video, codec, sound, format, type, rate, size;
    int64_t playTime;
};

TEST(FlvFileInfo, Summaries)
{
    // Type 18 is a known type, so the walk passes it, but neither search takes it.
    const Tag script{18, 0, {2, 0, 1}};
    // The full file is 164 bytes: the 9-byte header, two audio tags of 18, the video tag of 4 + 11
    // + 100 and the 4-byte trailing size. Cut to 110, its last four bytes lie in the video data.
    // The walk still reads all three headers, and the video byte 0xFF gives codec 15.
    const Bytes cutInLastTag = [] {
        // The last tag is cut in its data; the file's last four bytes (FF FF
        // FF FF) then give a size beyond the file.
        Bytes b = Flv({Audio(0), Audio(26), {9, 40, Bytes(100, 0xFF)}});
        return Cut(b, 54);
    }();
    // Eleven audio tags fill the whole search, so the twelfth tag, the video, is not found; with
    // ten, the video is the eleventh and is found. Cutting two bytes leaves 22 03 00 00 as the
    // trailing size, far past the file. The walk then decides, and the type-7 tag makes the time
    // unknown and also ends the video search. Cutting ten bytes leaves part of the video header as
    // the trailing size. The walk stops at that header, so the time is 26 and no video is found.
    const Case kCases[] = {
        {"stereo 16-bit MP3 at 44 kHz", Flv({script, Audio(0, 0x2F), Video(33)}), 1, 2, 1, 2, 1, 3, 16, 33},
        {"mono 8-bit ADPCM at 5.5 kHz", Flv({Audio(0, 0x10)}), 0, 0, 1, 1, 0, 0, 8, 0},
        {"video only, more than ten tags", Flv(Repeat(14, Video, 0x12)), 1, 2, 0, 0, 0, 0, 0, 520},
        {"eleven audio tags hide later video", Flv(Join(Repeat(11, Audio, 0x2F), {Video(500, 0x27)})),
         0, 0, 1, 2, 1, 3, 16, 500},
        {"ten audio tags then video", Flv(Join(Repeat(10, Audio, 0x2F), {Video(500, 0x27)})),
         1, 7, 1, 2, 1, 3, 16, 500},
        {"another tag type ends the searches and the walk",
         Cut(Flv({Audio(0), {7, 10, {1}}, Video(20)}), 2), 0, 0, 1, 2, 1, 3, 16, kFlvUnknownTime},
        {"cut in the last tag: the walk gives the time", cutInLastTag, 1, 15, 1, 2, 1, 3, 16, 40},
        {"cut in the last tag header", Cut(Flv({Audio(0), Audio(26), Video(52)}), 10), 0, 0, 1, 2, 1, 3, 16, 26},
        {"tag without data has no first byte", Flv({{9, 0, {}}, Audio(7)}), 1, 0, 1, 2, 1, 3, 16, 7},
        {"extended timestamp byte", Flv({Audio(0), Video(0x01000005)}), 1, 2, 1, 2, 1, 3, 16, 0x01000005},
        {"header only", Flv({}), 0, 0, 0, 0, 0, 0, 0, kFlvUnknownTime},
        {"data offset past the end", Flv({Audio(0)}, 4000), 0, 0, 0, 0, 0, 0, 0, 0},
        {"empty file", {}, 0, 0, 0, 0, 0, 0, 0, kFlvUnknownTime},
    };
    // Header only: GetEndTag cannot read a whole header at byte 5 of the 13-byte file, and the
    // walk finds no tag. Data offset 4000: the end tag gives 0, but the searches find nothing.
    // Empty file: the zero data offset starts the walk at 0, which finds nothing. A video tag with
    // no data is still found, with codec 0.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const video_hd info = Probe(c.file);
        EXPECT_EQ(info.bvideo, c.video);
        EXPECT_EQ(info.codec, c.codec);
        EXPECT_EQ(info.bsound, c.sound);
        EXPECT_EQ(info.sfmt, c.format);
        EXPECT_EQ(info.sch, c.type);
        EXPECT_EQ(info.ssrate, c.rate);
        EXPECT_EQ(info.ssize, c.size);
        EXPECT_EQ(info.vPlayTime, c.playTime);
        // fsize equals the byte count in every case, the empty file included.
        EXPECT_EQ(info.fsize, static_cast<int64_t>(c.file.size()));
        EXPECT_EQ(info.vwidth, 0);
        EXPECT_EQ(info.vheight, 0);
    }
}

TEST(FlvFileInfo, AnyReadableFileGivesASummary)
{
    // Not an FLV, yet the summary is filled, with the first three bytes as ctype and the fourth as
    // the version.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0};
    const video_hd info = Probe(gif);
    EXPECT_EQ(std::string(info.ctype, 3), "GIF");
    EXPECT_EQ(info.nver, '8');
    video_hd none;
    EXPECT_FALSE(GetFlvFileInfo("/nonexistent/x.flv", &none));
    EXPECT_FALSE(GetF4vFileInfo("/nonexistent/x.f4v", &none));
}

TEST(FlvFileInfo, HeaderChecks)
{
    // The data offset must be 9 and the version 1; eight bytes are too few.
    const std::pair<Bytes, bool> kFlv[] = {
        {{'F', 'L', 'V', 1, 5, 0, 0, 0, 9}, true},
        {{'F', 'L', 'V', 1, 0xFF, 0, 0, 0, 9}, true},  // flags not examined
        {{'F', 'L', 'V', 1, 5, 0, 0, 0, 10}, false},
        {{'F', 'L', 'V', 2, 5, 0, 0, 0, 9}, false},
        {{'F', 'L', 'W', 1, 5, 0, 0, 0, 9}, false},
        {{'F', 'L', 'V', 1, 5, 0, 0, 0}, false},  // short
    };
    for (const auto& [bytes, ok] : kFlv)
        EXPECT_EQ(CheckFLVHeader(bytes.data(), bytes.size()), ok);
    // Only bytes 4 to 7 are compared: "ftypisom" at the start puts "isom" there, and seven bytes
    // are too few.
    const std::pair<std::string, bool> kF4v[] = {
        {std::string("\0\0\0\x18" "ftypf4v ", 12), true},
        {std::string("\0\0\0\x08" "moov", 8), true},
        {std::string("\0\0\0\x08" "mdat", 8), true},
        {std::string("\0\0\0\x08" "free", 8), false},
        {std::string("ftypisom", 8), false},
        {std::string("\0\0\0\x08" "mda", 7), false},
    };
    for (const auto& [text, ok] : kF4v)
        EXPECT_EQ(CheckF4VHeader(reinterpret_cast<const unsigned char*>(text.data()), text.size()), ok)
            << text;
}

TEST(FlvFileInfo, QuickTestVerdicts)
{
    vex::test::ScratchDir dir;
    // d.flv has a data offset of 10, so it counts as neither, as do the SWF header and the empty
    // file.
    const std::pair<std::string, std::string> kFiles[] = {
        {"a.flv", std::string("FLV\1\5\0\0\0\x09\0\0\0\0", 13)},
        {"b.f4v", std::string("\0\0\0\x18" "ftypf4v \0\0\0\0", 16)},
        {"c.swf", "FWS\x0A\x20\0\0\0"},
        {"d.flv", std::string("FLV\1\5\0\0\0\x0A", 9)},
        {"e", ""},
    };
    // Each pair is the return value, then the verdict GetTestResult reports.
    const std::map<std::string, std::pair<int, int>> kExpected = {
        {"a.flv", {1, 0}}, {"b.f4v", {1, 1}}, {"c.swf", {0, -1}}, {"d.flv", {0, -1}}, {"e", {0, -1}},
    };
    for (const auto& [name, text] : kFiles) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        EXPECT_EQ(FastTestVideoFile(dir.file(name).c_str()), kExpected.at(name).first) << name;
        EXPECT_EQ(GetTestResult(), kExpected.at(name).second) << name;
    }
    // A missing file answers 2 and leaves -2 as the verdict.
    EXPECT_EQ(FastTestVideoFile(dir.file("missing").c_str()), 2);
    EXPECT_EQ(GetTestResult(), -2);
}

TEST(FlvFileInfo, SizesPastTwoGigabytes)
{
    vex::test::ScratchDir dir;
    const std::string path = dir.file("big.flv");
    const Bytes head = Flv({Audio(0)});
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    // Sparse: no disk space is used.
    const int64_t size = (int64_t{3} << 30) + 5;
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    video_hd info;
    ASSERT_TRUE(GetFlvFileInfo(path.c_str(), &info));
    EXPECT_EQ(info.fsize, size);
    EXPECT_EQ(info.bsound, 1);
    ASSERT_TRUE(GetF4vFileInfo(path.c_str(), &info));
    EXPECT_EQ(info.fsize, size);
    // GetF4vFileInfo zeroes the summary first, so the sound flag from the FLV probe is gone.
    EXPECT_EQ(info.bsound, 0);
}

TEST(FlvFileInfo, TagReaderKeepsOrRestoresThePosition)
{
    // The file is laid out as the 9-byte header, the audio tag of 18 bytes (4 + 11 + 3) at 9, and
    // the video tag of 17 at 27. Then come the type-7 tag's 15-byte header and one data byte at
    // 44, and the trailing size 12 at 60, for 64 bytes in all.
    const Bytes b = Flv({Audio(0, 0x2F), Video(10, 0x27), {7, 20, {1}}});
    // fmemopen reads the vector's bytes as a read-only stream.
    FILE* f = fmemopen(const_cast<uint8_t*>(b.data()), b.size(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, 9, SEEK_SET), 0);
    video_tag tag;
    EXPECT_TRUE(GetFirstVideoTag(f, &tag));
    EXPECT_EQ(tag.firstByte, 7u);
    EXPECT_EQ(tag.timeStamp, 10u);
    EXPECT_EQ(ftello(f), 9);
    EXPECT_FALSE(GetEndTag(f, &tag));  // the last tag's type is 7
    // GetEndTag reaches the type-7 header at 64 - 8 - 12 = 44 and rejects it, and the position is
    // back at 9.
    EXPECT_EQ(ftello(f), 9);
    // The walk from 9 meets the type-7 tag.
    EXPECT_EQ(SeekTimeStamp(f), kFlvUnknownTime);
    EXPECT_EQ(getFileLength(f), static_cast<int64_t>(b.size()));
    EXPECT_EQ(ftello(f), 9);
    EXPECT_TRUE(GetTag(f, &tag));
    EXPECT_EQ(tag.tagType, 8u);
    EXPECT_EQ(tag.dataSize, 3u);
    EXPECT_EQ(tag.firstByte, 0x2Fu);
    EXPECT_TRUE(GetTag(f, &tag));
    // The video tag's previous-tag size is the audio tag's 11 + 3.
    EXPECT_EQ(tag.prevTagSize, 14u);
    EXPECT_FALSE(GetTag(f, &tag));
    EXPECT_EQ(tag.tagType, 7u);
    EXPECT_EQ(ftello(f), 9 + 18 + 17 + 15);  // stays after the other tag's header
    // From 59 only the data byte and the 4-byte trailing size remain, 5 of the 15 bytes needed, so
    // the read is short.
    EXPECT_FALSE(GetTag(f, &tag));
    std::fclose(f);
}

// --- Files made by ffmpeg, checked against ffprobe.

std::string SeedDir()
{
    return vex::test::SourceDir() + "SWFBase/Fuzz/seeds/flvprobe/";
}

struct Streams {
    std::string video, audio;
    int sampleRate = 0, channels = 0;
    double fps = 0, duration = 0;
};

bool FfProbe(const std::string& path, Streams& s)
{
    std::string out;
    if (vex::swfsdk::test::RunCapture({"ffprobe", "-v", "error", "-show_entries",
                                       "stream=codec_type,codec_name,sample_rate,channels,r_frame_rate:"
                                       "format=duration",
                                       "-of", "default=noprint_wrappers=1", path},
                                      &out) != 0)
        return false;
    std::istringstream lines(out);
    std::string line, type, codec;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        // A stream's codec_name is kept until its codec_type line assigns it to video, or to audio
        // for any other type. The parse relies on the name coming first.
        if (k == "codec_name")
            codec = v;
        else if (k == "codec_type")
            (v == "video" ? s.video : s.audio) = codec;
        else if (k == "sample_rate" && v != "N/A")
            s.sampleRate = std::stoi(v);
        else if (k == "channels")
            s.channels = std::stoi(v);
        else if (k == "r_frame_rate" && v != "0/0" && s.fps == 0)
            s.fps = std::stod(v.substr(0, v.find('/'))) / std::stod(v.substr(v.find('/') + 1));
        else if (k == "duration" && v != "N/A")
            s.duration = std::stod(v);
    }
    return true;
}

TEST(FlvFileInfo, FfmpegFilesAgreeWithFfprobe)
{
    if (!vex::swfsdk::test::HaveProgram("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    const std::map<std::string, int> kVideoCodec = {{"flv1", 2}, {"vp6f", 4}, {"h264", 7}};
    const std::map<std::string, int> kSoundFormat = {{"mp3", 2}, {"aac", 10}};
    const std::map<int, int> kRateIndex = {{5512, 0}, {11025, 1}, {22050, 2}, {44100, 3}};
    std::vector<std::string> files;
    for (const char* name : {"flv1-mp3-stereo.flv", "video-only.flv", "audio-only.flv", "h264-aac.flv"})
        files.push_back(SeedDir() + name);
    if (!vex::test::FixturesDir().empty())
        files.push_back(vex::test::Fixture("media/video.flv"));
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Streams s;
        ASSERT_TRUE(FfProbe(path, s));
        EXPECT_EQ(FastTestVideoFile(path.c_str()), 1);
        // 0 is the FLV verdict.
        EXPECT_EQ(GetTestResult(), 0);
        video_hd info;
        ASSERT_TRUE(GetFlvFileInfo(path.c_str(), &info));
        EXPECT_EQ(std::string(info.ctype, 3), "FLV");
        EXPECT_EQ(info.bvideo, s.video.empty() ? 0 : 1);
        EXPECT_EQ(info.bsound, s.audio.empty() ? 0 : 1);
        // vPlayTime is the last tag's timestamp, so the tolerance is one video frame or one audio
        // frame, whichever is longer, plus 1 ms. Example: MP3 at 44100 Hz gives 1152 * 1000 /
        // 44100, about 26.1 ms, and 25 fps gives 40 ms.
        double tagMs = 0;
        if (!s.video.empty()) {
            EXPECT_EQ(info.codec, kVideoCodec.at(s.video));
            tagMs = 1000.0 / s.fps;
        }
        if (!s.audio.empty()) {
            EXPECT_EQ(info.sfmt, kSoundFormat.at(s.audio));
            EXPECT_EQ(info.ssrate, kRateIndex.at(s.sampleRate));
            EXPECT_EQ(info.sch, s.channels == 2 ? 1 : 0);
            EXPECT_EQ(info.ssize, 16);  // compressed formats are sent as 16-bit
            const double frame = (s.audio == "mp3" ? 1152.0 : 1024.0) * 1000.0 / s.sampleRate;
            tagMs = std::max(tagMs, frame);
        }
        EXPECT_NEAR(static_cast<double>(info.vPlayTime), s.duration * 1000.0, tagMs + 1.0);
    }
}

// Each file cut where its last four bytes give a size beyond the cut file:
// the play time is the timestamp of the last whole tag header.
TEST(FlvFileInfo, CutFfmpegFilesFallBackToTheWalk)
{
    for (const char* name : {"flv1-mp3-stereo.flv", "video-only.flv", "h264-aac.flv"}) {
        SCOPED_TRACE(name);
        const Bytes full = vex::test::ReadFile(SeedDir() + name);
        ASSERT_GT(full.size(), 100u);
        // The tag headers of the whole file: offset and timestamp.
        std::vector<std::pair<size_t, uint32_t>> headers;
        // p stands at each tag's previous-tag size field. The data size is in bytes p+5 to p+7,
        // and the timestamp in p+8 to p+10 with the extended byte at p+11. The next tag starts at
        // p + 15 + size, and the loop stops where a whole 15-byte header no longer fits.
        for (size_t p = 9; p + 15 <= full.size();) {
            const uint32_t size = (full[p + 5] << 16) | (full[p + 6] << 8) | full[p + 7];
            const uint32_t time = (full[p + 8] << 16) | (full[p + 9] << 8) | full[p + 10] | (full[p + 11] << 24);
            headers.push_back({p, time});
            p += 15 + size;
        }
        int checked = 0;
        // Cuts start at half the file and step by 97 bytes, with at most five checked, all at
        // least four bytes short of the end.
        for (size_t len = full.size() / 2; len < full.size() - 4 && checked < 5; len += 97) {
            const uint32_t last = (full[len - 4] << 24) | (full[len - 3] << 16) | (full[len - 2] << 8) | full[len - 1];
            // A cut whose trailing four bytes give a size that fits could let GetEndTag pick some
            // tag, so only cuts that force the walk are kept.
            if (8 + static_cast<uint64_t>(last) <= len)
                continue;
            uint32_t expected = kFlvUnknownTime;
            // The expected time is that of the last header lying wholly inside the cut, or unknown
            // when none does.
            for (const auto& [offset, time] : headers) {
                if (offset + 15 <= len)
                    expected = time;
            }
            const video_hd info = Probe(Bytes(full.begin(), full.begin() + static_cast<long>(len)));
            EXPECT_EQ(info.vPlayTime, expected) << "cut at " << len;
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

// The seed and fixture F4V files get verdict 1, and a summary that holds only the size.
TEST(FlvFileInfo, F4vFilesAreRecognised)
{
    std::vector<std::string> files = {SeedDir() + "h264-aac.f4v"};
    if (!vex::test::FixturesDir().empty())
        files.push_back(vex::test::Fixture("media/video.f4v"));
    for (const std::string& path : files) {
        EXPECT_EQ(FastTestVideoFile(path.c_str()), 1) << path;
        EXPECT_EQ(GetTestResult(), 1) << path;
        video_hd info;
        ASSERT_TRUE(GetF4vFileInfo(path.c_str(), &info));
        EXPECT_EQ(info.fsize, static_cast<int64_t>(vex::test::ReadFile(path).size()));
        EXPECT_EQ(info.bvideo, 0);
        EXPECT_EQ(info.vPlayTime, 0);
    }
}

}  // namespace
