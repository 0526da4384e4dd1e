// The shape items of the shared movies against the authoring tool's own
// documents: where the tool's "edges" texts and the movie's shape tags give
// the same segments, our shape items must give them too. Both sides are read
// by an independent Python reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLShape.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace {

using vex::swfsdk::test::RunCapture;

// Test movies beside a zip-packed authoring document.
std::vector<std::pair<std::string, std::string>> PackedDocuments()
{
    std::vector<std::pair<std::string, std::string>> found;
    const std::filesystem::path corpus = vex::test::Fixture("corpus");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().filename() != "test.fla")
            continue;
        const std::string swf = (entry.path().parent_path() / "test.swf").string();
        const auto head = vex::test::ReadFile(entry.path().string());
        if (PathFileExists(swf) && head.size() > 4 && head[0] == 'P' && head[1] == 'K')
            found.emplace_back(entry.path().string(), swf);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Imports the movie and writes the shape item of each of its shapes into folder.
void WriteShapeItems(const std::string& swf, const std::string& folder)
{
    kroSWFImporter::m_usingSymbolName = false;
    kroSWFImporter::m_convertMorphShapeToShapes = false;
    const bool imported = kro_test::WithImportedMovie(swf, [&](CSWFParse&, kroLibrary& lib) {
        XFLLibrary::folders().CREATEFOLDER = false;
        for (const auto& obj : lib.m_objList) {
            if (obj->m_objType != kroTypeShape)
                continue;
            XFLShape item;
            item.BuildLibraryObject(obj.get());
            const std::string text = item.GetContent();
            EXPECT_TRUE(WriteFileAtomic(folder + item.m_itemName + ".xml", text.data(), text.size()));
        }
        XFLLibrary::folders().CREATEFOLDER = true;
    });
    EXPECT_TRUE(imported) << swf;
}

TEST(XFLShapeFixtures, SegmentsOfTheToolsDocuments)
{
    VEX_REQUIRE_FIXTURES();
    std::string ignored;
    if (RunCapture({"/usr/bin/python3", "--version"}, &ignored) != 0)
        GTEST_SKIP() << "python3 not installed";
    const std::string script = vex::test::SourceDir() + "FLAConvert/XFLLib/xfl_edges.py";
    vex::test::ScratchDir dir;
    {
        std::ofstream list(dir.file("documents.txt"));
        for (const auto& [fla, swf] : PackedDocuments())
            list << fla << '\t' << swf << '\n';
    }
    std::string agreeing;
    ASSERT_EQ(RunCapture({"/usr/bin/python3", script, "agreeing", dir.file("documents.txt")}, &agreeing), 0);
    std::map<std::string, std::string> fla;
    for (const auto& [f, s] : PackedDocuments())
        fla[s] = f;
    std::ofstream check(dir.file("check.txt"));
    std::istringstream lines(agreeing);
    int movies = 0;
    for (std::string swf; std::getline(lines, swf);) {
        const std::string folder = dir.path() + std::to_string(++movies) + "/";
        ASSERT_TRUE(CreateDirectory(folder));
        WriteShapeItems(swf, folder);
        check << fla[swf] << '\t' << swf << '\t' << folder << '\n';
    }
    check.close();
    // Today 65 of the 88 documents with shapes agree with their movies.
    EXPECT_GE(movies, 60);
    std::string report;
    EXPECT_EQ(RunCapture({"/usr/bin/python3", script, "check", dir.file("check.txt")}, &report), 0) << report;
}

}  // namespace
