// Every bitmap record of the shared movies, exported by the movie reader and
// given to an image, decodes to the raster Pillow decodes from the same bytes.
#include <cstring>
#include <filesystem>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

class ImageFixtures : public kro_test::ModelTest {};

// One exported bitmap. name is its index in the list and doubles as its scratch file name, movie
// holds the movie path and tag ID for failure messages, type is the sniffed format and bytes the
// exported data.
struct Exported {
    std::string name;
    std::string movie;
    GImageType type;
    std::vector<uint8_t> bytes;
};

// Sniffs the leading bytes: the JPEG start-of-image marker, the first two bytes of the PNG
// signature, or the BMP "BM" tag. Anything else, including data too short to hold them, gives
// gimageNone, and the caller then skips it.
GImageType KindOf(const std::vector<uint8_t>& b)
{
    if (b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8) return gimageJPEG;
    if (b.size() > 8 && b[0] == 0x89 && b[1] == 'P') return gimagePNG;
    if (b.size() > 2 && b[0] == 'B' && b[1] == 'M') return gimageBMP;
    return gimageNone;  // e.g. GIF pictures
}

TEST_F(ImageFixtures, EveryBitmapDecodesAsPillowDoes)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import PIL"})) GTEST_SKIP() << "python3-pil not installed";
    vex::test::ScratchDir dir;
    std::vector<Exported> all;
    // Walks the fixture tree for .swf files. Movies that fail to parse or have no root tag are
    // skipped, and only top-level tags of the image kind are exported.
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (!e.is_regular_file() || e.path().extension() != ".swf") continue;
        CSWFParse movie;
        if (!movie.ParseFileStructure(e.path().c_str(), false) || !movie.m_pRootTag) continue;
        for (CSWFTag* tag : movie.m_pRootTag->m_childList) {
            if (!tag || tag->GetKroType() != kKindImage) continue;
            unsigned char* out = nullptr;
            unsigned long size = 0;
            const bool ok = movie.ExportImageData(&out, &size, tag);
            // A null buffer yields an empty vector. The buffer is freed whether or not the export
            // succeeded.
            std::vector<uint8_t> bytes(out, out + (out ? size : 0));
            delete[] out;
            const GImageType type = KindOf(bytes);
            if (!ok || type == gimageNone) continue;
            all.push_back({std::to_string(all.size()), e.path().string() + " #" + std::to_string(tag->ID()), type,
                           std::move(bytes)});
        }
    }
    ASSERT_FALSE(all.empty());
    // The tool gets the scratch directory and then every file name. The loop below reads its
    // result for each name from the file with the .rgba suffix.
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/image_tool.py",
                                  dir.path()};
    for (const Exported& x : all) {
        ASSERT_TRUE(WriteFileAtomic(dir.file(x.name), x.bytes.data(), x.bytes.size()));
        args.push_back(x.name);
    }
    ASSERT_TRUE(vex::test::RunTool(args));
    for (const Exported& x : all) {
        kroImage image;
        image.SetRawData(x.bytes, x.type);
        ASSERT_EQ(image.m_gimgType, x.type) << x.movie;
        const kroBitmap32* raster = image.GetBitmap32(false);
        const std::vector<uint8_t> expected = vex::test::ReadFile(dir.file(x.name + ".rgba"));
        // An empty expectation is accepted only when the image measured a zero width or height.
        if (expected.empty() && (!image.m_width || !image.m_height)) {
            EXPECT_FALSE(raster) << x.movie;  // an empty picture gives no raster
            continue;
        }
        ASSERT_TRUE(raster) << x.movie;
        ASSERT_EQ(expected.size(), size_t(raster->Width()) * raster->Height() * 4) << x.movie;
        size_t differ = 0;
        for (size_t i = 0; i < expected.size() / 4; ++i) {
            const uint32_t p = raster->Pixels()[i];
            // Pixels are 0xAARRGGBB, so they are reordered to R, G, B, A to match the .rgba
            // layout. For example, 0x80102030 becomes 16, 32, 48, 128.
            const uint8_t got[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
            // Pillow reads 32-bit bitmaps without their fourth byte; compare colours there.
            const int channels = x.type == gimageBMP ? 3 : 4;
            differ += std::memcmp(got, &expected[4 * i], channels) != 0;
        }
        EXPECT_EQ(differ, 0u) << x.movie << " kind " << x.type;
    }
    std::printf("%zu bitmaps compared\n", all.size());
}

}  // namespace
