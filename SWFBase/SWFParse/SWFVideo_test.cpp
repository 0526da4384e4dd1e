/*
 * Checks the byte layout BuildFlv produces from small hand-made frames, and that ffprobe can
 * decode an FLV rebuilt from Sorenson payloads taken out of a fixture file.
 */
#include "SWFBase/SWFParse/SWFVideo.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

#include <gtest/gtest.h>

using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;

TEST(SWFVideo, TagLayout)
{
    const std::vector<uint8_t> a = {1, 2, 3}, b = {4};
    const std::vector<swfvideo::Frame> frames = {{a.data(), a.size()}, {b.data(), b.size()}, {b.data(), b.size()}};
    const auto flv = swfvideo::BuildFlv(2, 320, 240, 12.0f, frames);
    const auto tags = vex::test::ReadFlvTags(flv);
    ASSERT_EQ(tags.size(), 3u);
    // A 13-byte header, then for each tag 11 header bytes, its data and a 4-byte size. The first
    // data is 3 payload bytes plus the codec byte; the others are 1 plus 1.
    EXPECT_EQ(flv.size(), 13u + (15 + 4) + (15 + 2) * 2);
    // At 12 fps: 1000 / 12 = 83.3 truncates to 83, and 2000 / 12 = 166.7 truncates to 166.
    const uint32_t ms[] = {0, 83, 166};
    const uint8_t kind[] = {0x12, 0x22, 0x22};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tags[i].type, 9);
        EXPECT_EQ(tags[i].ms, ms[i]);
        EXPECT_EQ(tags[i].body[0], kind[i]);
    }
    EXPECT_EQ(tags[0].body, (std::vector<uint8_t>{0x12, 1, 2, 3}));
    // VP6 carries the crop amounts to the 16-pixel-aligned picture.
    const auto vp6 = vex::test::ReadFlvTags(swfvideo::BuildFlv(4, 330, 250, 0.0f, frames));
    ASSERT_EQ(vp6.size(), 3u);
    // Both 330 & 15 and 250 & 15 are 10, so each side is cropped by 6.
    EXPECT_EQ(vp6[0].body[1], 0x66);
    EXPECT_EQ(vp6[1].ms, 83u);  // frame rate 0 falls back to 12
    EXPECT_EQ(swfvideo::Vp6Adjustment(320, 240), 0x00);
    // 321 & 15 = 1 gives a right crop of 15 (F), and 255 & 15 = 15 gives a bottom crop of 1.
    EXPECT_EQ(swfvideo::Vp6Adjustment(321, 255), 0xF1);
}

// Sorenson frames taken from an FLV made by ffmpeg come back as an FLV that
// ffprobe reads with the right codec, frame count and timestamps.
TEST(SWFVideo, FfprobeReadsTheFlv)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("ffprobe", "-version"))
        GTEST_SKIP() << "ffprobe missing";
    const auto tags = vex::test::ReadFlvTags(ReadFile(vex::test::Fixture("media/video.flv")));
    std::vector<swfvideo::Frame> frames;
    for (const auto& t : tags)
        if (t.type == 9 && t.body.size() > 1 && frames.size() < 10)
            frames.push_back({t.body.data() + 1, t.body.size() - 1});
    ASSERT_EQ(frames.size(), 10u);
    ScratchDir dir;
    const std::string file = dir.file("v.flv");
    // Width and height are not used for codec 2, which writes no adjustment byte.
    const auto flv = swfvideo::BuildFlv(2, 0, 0, 10.0f, frames);
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(flv.data(), 1, flv.size(), f);
        std::fclose(f);
    }
    const std::string report = dir.file("probe.txt");
    ASSERT_TRUE(RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=codec_name,nb_read_frames", "-show_entries", "packet=pts_time", "-of", "csv=p=0", file},
                        report));
    const auto text = ReadFile(report);
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("flv1,10"), std::string::npos) << s;
    // At 10 fps the tenth frame, index 9, starts at 900 ms.
    EXPECT_NE(s.find("0.900000"), std::string::npos) << s;
}
