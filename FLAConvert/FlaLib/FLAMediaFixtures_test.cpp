// Image media of real movies against the bitmap data files that the
// authoring tool wrote into its own packed documents of the same movies
// (read apart from the C++ code by FLAConvert/XFLLib/xfl_edges.py).
#include <gtest/gtest.h>

#include <string>

#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"

namespace {

using vex::swfsdk::test::RunCapture;

// Imports the movie and writes the media body of each of its images into
// folder; answers the number written.
int WriteImageBodies(const std::string& swf, const std::string& folder)
{
    int written = 0;
    const bool imported = kro_test::WithImportedMovie(swf, [&](CSWFParse&, kroLibrary& lib) {
        for (const auto& obj : lib.m_objList) {
            auto* image = dynamic_cast<kroImage*>(obj.get());
            if (!image)
                continue;
            const auto body = FLAImageMediaBody(*image);
            const std::string path = folder + "image " + std::to_string(written++) + ".dat";
            EXPECT_TRUE(WriteFileAtomic(path, body.data(), body.size())) << path;
        }
    });
    return imported ? written : -1;
}

TEST(FLAMediaFixtures, ImagesMatchTheToolsBitmapData)
{
    VEX_REQUIRE_FIXTURES();
    std::string ignored;
    if (RunCapture({"/usr/bin/python3", "--version"}, &ignored) != 0) GTEST_SKIP() << "/usr/bin/python3 not installed";
    const std::string script = vex::test::SourceDir() + "FLAConvert/XFLLib/xfl_edges.py";
    const struct {
        const char* folder;
        const char* document;
    } movies[] = {
        {"corpus/avm2/bitmap_pixelsnapping/", "test.fla"},
        {"corpus/avm2/bitmap_timeline/", "test.fla"},
        {"corpus/visual/filters/displacement_map_through_filters/", "test.fla"},
        {"corpus/from_shumway/bitmapdata/getpixel-from-embedded/", "getpixel-from-embedded.fla"},
    };
    for (const auto& m : movies) {
        SCOPED_TRACE(m.folder);
        const std::string folder = vex::test::Fixture(m.folder);
        vex::test::ScratchDir dir;
        ASSERT_GT(WriteImageBodies(folder + "test.swf", dir.path()), 0);
        std::string report;
        EXPECT_EQ(RunCapture({"/usr/bin/python3", script, "bitmaps", folder + m.document, dir.path()}, &report), 0)
            << report;
    }
}

}  // namespace
