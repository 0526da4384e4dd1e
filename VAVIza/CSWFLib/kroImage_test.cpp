#include "VAVIza/CSWFLib/kroImage.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

class ImageTest : public kro_test::ModelTest {};

// Files made by ImageMagick are measured by their own headers.
TEST_F(ImageTest, SetRawDataMeasuresIndependentFiles)
{
    if (!vex::test::HaveTool("convert", "-version")) GTEST_SKIP() << "ImageMagick convert not installed";
    vex::test::ScratchDir dir;
    struct Case {
        const char* out;
        GImageType given, type;
    } cases[] = {
        {"PNG8:p8.png", gimagePNG, gimagePNG},
        {"PNG32:p32.png", gimagePNG, gimagePNG},
        {"BMP3:b24.bmp", gimageBMP, gimageBMP},
        {"JPG:j.jpg", gimageJPEG, gimageJPEG},
        {"JPG:k.jpg", gimagePNG, gimageNone},  // not a PNG: unreadable
    };
    for (const Case& c : cases) {
        const std::string spec = c.out;
        const std::string file = dir.file(spec.substr(spec.find(':') + 1));
        ASSERT_TRUE(vex::test::RunTool(
            {"convert", "-size", "7x3", "gradient:red-blue", spec.substr(0, spec.find(':') + 1) + file}));
        kroImage image;
        image.SetRawData(vex::test::ReadFile(file), c.given);
        EXPECT_EQ(image.m_gimgType, c.type) << c.out;
        if (c.type == gimageNone) continue;
        EXPECT_EQ(image.m_width, 7) << c.out;
        EXPECT_EQ(image.m_height, 3) << c.out;
        if (c.type == gimageJPEG) continue;
        // The pixels equal ImageMagick's own decoding.
        const std::string raw = file + ".rgba";
        ASSERT_TRUE(vex::test::RunTool({"convert", file, "RGBA:" + raw}));
        const std::vector<uint8_t> expected = vex::test::ReadFile(raw);
        unsigned char palette[1024];
        unsigned char* pixels = nullptr;
        unsigned long length = 0;
        const uint8_t depth = image.GetImagePixelData(palette, &pixels, &length);
        std::unique_ptr<unsigned char[]> owned(pixels);
        std::vector<uint8_t> rgba;
        if (depth == 32) rgba = vex::test::ArgbToRgba(pixels, 7 * 3);
        else if (depth == 8) rgba = vex::test::IndexToRgba(pixels, palette, 7, 3);
        EXPECT_EQ(rgba, expected) << c.out << " depth " << int(depth);
    }
    kroImage empty;
    empty.SetRawData({}, gimagePNG);
    EXPECT_EQ(empty.m_gimgType, gimageNone);
}

TEST_F(ImageTest, StreamsInTheCurrentAndOlderLayouts)
{
    kroImage image;
    image.m_id = 4;
    image.m_gimgType = gimageJPEG;
    image.m_imageData = {1, 2, 3};
    image.m_width = 9;
    image.m_height = 8;
    image.m_imageName = "pic";
    image.m_sourceType = gimagePNG;
    image.m_jpegQuality = 50;
    oBinStream out;
    image.WriteToBinStream(out);
    kroImage back;
    ASSERT_TRUE(kro_test::ReadWhole(back, out));
    EXPECT_EQ(back.m_imageData, image.m_imageData);
    EXPECT_EQ(back.m_imageName, "pic");
    EXPECT_EQ(back.m_sourceType, gimagePNG);
    EXPECT_EQ(back.m_jpegQuality, 50);
    std::unique_ptr<kroObj> clone(image.Clone());
    EXPECT_EQ(static_cast<kroImage&>(*clone).m_imageData, image.m_imageData);

    kroImage base;
    // A block longer than the stream fails.
    oBinStream cut;
    base.kroObj::WriteToBinStream(cut);
    cut << static_cast<uint32_t>(gimagePNG) << static_cast<uint32_t>(1000);
    kroImage refused;
    EXPECT_FALSE(kro_test::ReadWhole(refused, cut));
}

}  // namespace
