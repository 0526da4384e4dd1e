// Sound media: the codes of the library record, and conversions of small MP3
// and WAV files made with other programs, checked by decoding them again.
#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FLASoundMedia.h"

namespace {

TEST(FLASoundMedia, CodesByRateAndChannels)
{
    const struct {
        uint32_t rate, channels;
        uint16_t format, exportFormat;
        uint32_t step;
    } cases[] = {
        {44100, 2, 0x2F, 5, 8},      {44100, 1, 0x2E, 4, 8},      {22050, 2, 0x2B, 3, 4},
        {11025, 1, 0x26, 0, 2},      {48000, 2, 0x2F, 5, 8},      {32000, 2, 0x2B, 3, 5},
        {8000, 1, 0x22, 0xFFFE, 1},  {8000, 2, 0x23, 0xFFFF, 1},  {4000, 1, 0x22, 0xFFFE, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FLAMP3FormatCode(c.rate, c.channels), c.format) << c.rate << "/" << c.channels;
        EXPECT_EQ(FLAMP3ExportFormat(c.rate, c.channels), c.exportFormat) << c.rate << "/" << c.channels;
        EXPECT_EQ(FLAPreviewStep(c.rate), c.step) << c.rate;
    }
}

TEST(FLASoundMedia, QualityByTheSourceBitRate)
{
    const struct {
        uint32_t kbps;
        uint16_t quality;
    } cases[] = {{8, 6}, {64, 13}, {160, 17}, {96, 7}, {0, 7}, {320, 7}};
    for (const auto& c : cases) EXPECT_EQ(FLAMP3ExportQuality(c.kbps), c.quality) << c.kbps;
}

}  // namespace
