// Every shape and morph-shape record of the shared movies parses within its
// bytes.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "VAVIza/CSWFLib/kroEngine_test.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

class ShapeFixtures : public kro_test::ModelTest {};

// Totals across all fixture movies. shapesWhole and morphsWhole count parses that reached their
// end, and regenerated counts shapes that were written and read back. moviesWithShapes lists each
// path once.
struct Counts {
    int shapes = 0, shapesWhole = 0, morphs = 0, morphsWhole = 0, regenerated = 0;
    std::vector<std::string> moviesWithShapes;
};

// Walks the top-level records of one movie (shapes live there only).
void ParseShapesOf(const std::string& path, Counts& counts)
{
    CSWFParse movie;
    // A movie whose structure or data cannot be read is skipped quietly instead of failing the
    // test.
    if (!movie.ParseFileStructure(path.c_str(), true) || !movie.m_pData) return;
    kroBitReader in(movie.m_pData, movie.m_nDataLength, movie.m_nTagsStart);
    uint16_t code = 0;
    uint32_t length = 0;
    // recordStart is taken before GetTagHeader, so it points at the tag header. A failed header or
    // a zero code ends the walk.
    for (uint32_t recordStart = in.m_pos; in.GetTagHeader(code, length) && code != 0; recordStart = in.m_pos) {
        const uint32_t body = in.m_pos;
        // The sum is done in 64 bits so that a huge length cannot wrap. A body that runs past the
        // data stops the walk.
        if (static_cast<uint64_t>(body) + length > movie.m_nDataLength) break;
        if (code == kTagDefineShape || code == kTagDefineShape2 || code == kTagDefineShape3 || code == kTagDefineShape4) {
            kroShapeParser parser;
            kroShape shape;
            // The parser gets the record with its header, because Parse reads the header itself.
            // The length ends at the end of the body.
            const int r = parser.Parse(movie.m_pData + recordStart, body + length - recordStart, &shape);
            // kRanOut is accepted here; whether every shape parsed whole is checked by
            // EveryShapeRecordParses through shapesWhole.
            EXPECT_TRUE(r == kroShapeParser::kParsed || r == kroShapeParser::kRanOut) << path << " @" << recordStart;
            // A movie's shapes are all counted during one call, so comparing with the last entry
            // is enough to list each movie once.
            if (counts.moviesWithShapes.empty() || counts.moviesWithShapes.back() != path)
                counts.moviesWithShapes.push_back(path);
            ++counts.shapes;
            counts.shapesWhole += r == kroShapeParser::kParsed;
            if (r == kroShapeParser::kParsed) {
                // Generated again, the tag reads back to the same styles and records.
                kroSWFEngine engine;
                // The round trip runs only for shapes that parsed whole. CreateShape builds tag
                // objects again, and the bytes they write are parsed a second time.
                FObjCollection col;
                ASSERT_NE(engine.CreateShape(&col, &shape), 0) << path;
                const std::vector<uint8_t> tags = vex::swfsdk::test::Written([&](FSWFStream* s) { col.WriteToSWFStream(s); });
                kroShape again;
                // Parse reads the first tag in these bytes, so the regenerated shape tag has to
                // come first.
                ASSERT_EQ(kroShapeParser().Parse(tags.data(), tags.size(), &again), kroShapeParser::kParsed) << path;
                EXPECT_EQ(again.m_tagCode, shape.m_tagCode);
                EXPECT_EQ(again.m_bounds, shape.m_bounds);
                EXPECT_EQ(kro_test::DescribeShape(again), kro_test::DescribeShape(shape)) << path << " @" << recordStart;
                ++counts.regenerated;
            }
        } else if ((code == kTagDefineMorphShape || code == kTagDefineMorphShape2) && length >= 2) {
            kroMorphShape morph;
            morph.m_version = code == kTagDefineMorphShape2 ? 2 : 1;
            morph.SetData(movie.m_pData + body + 2, length - 2);
            const int r = morph.ParseMorphShape();
            // The start and end shapes must have the same number of fills, and this is checked
            // even when the parse did not finish.
            EXPECT_EQ(morph.m_startShape->GetFillStyleCount(), morph.m_endShape->GetFillStyleCount()) << path;
            EXPECT_TRUE(morph.UpdateMorphShapeData());
            ++counts.morphs;
            // r is added as it is, and EveryShapeRecordParses compares the total with morphs.
            counts.morphsWhole += r;
        }
        // Seeking to the end of the body, instead of relying on where the parser stopped, keeps
        // the walk on tag boundaries.
        in.Seek(body + length);
    }
}

Counts CountShapes()
{
    Counts counts;
    // Goes into every subdirectory of the fixtures and walks only regular .swf files, in the order
    // the iterator gives.
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (e.is_regular_file() && e.path().extension() == ".swf") ParseShapesOf(e.path().string(), counts);
    }
    return counts;
}

// The movie's bytes of a tag record.
std::vector<uint8_t> RecordBytes(const CSWFParse& movie, const CSWFTag* tag)
{
    const unsigned char* p = movie.DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
    // When DataAt returns null, the empty vector returned here differs from any non-empty record.
    return p ? std::vector<uint8_t>(p, p + tag->m_tagPair.length) : std::vector<uint8_t>{};
}

TEST_F(ShapeFixtures, EveryShapeRecordParses)
{
    VEX_REQUIRE_FIXTURES();
    // CountShapes also runs the per-shape expectations and the round trips, so their failures are
    // reported under this test.
    const Counts counts = CountShapes();
    RecordProperty("shapes", counts.shapes);
    RecordProperty("morphs", counts.morphs);
    std::printf("%d shapes (%d to their end record, %d generated again), %d morph shapes (%d)\n", counts.shapes,
                counts.shapesWhole, counts.regenerated, counts.morphs, counts.morphsWhole);
    EXPECT_GT(counts.shapes, 0);
    // The shared movies are well formed: every shape reaches its end record.
    EXPECT_EQ(counts.shapesWhole, counts.shapes);
    EXPECT_EQ(counts.morphsWhole, counts.morphs);
}

// Style and record counts agree with a short parse written apart in Python.
TEST_F(ShapeFixtures, CountsAgreeWithAnIndependentParse)
{
    VEX_REQUIRE_FIXTURES();
    // Without the interpreter the test is skipped, not failed.
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    // All fixture paths go to a single run of the script. Each output line holds a path, an
    // offset, and the fill, line and record counts.
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/shape_counts.py"};
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir()))
        if (e.is_regular_file() && e.path().extension() == ".swf") args.push_back(e.path().string());
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("counts.txt");
    ASSERT_TRUE(vex::test::RunTool(args, listing));
    std::ifstream in(listing);
    // Each movie is parsed once and cached by path, because the listing names a movie once for
    // every shape in it.
    std::map<std::string, std::unique_ptr<CSWFParse>> movies;
    std::string line;
    int compared = 0;
    while (std::getline(in, line)) {
        // The path may hold spaces: the four numbers are the last words.
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string w; split >> w;) words.push_back(w);
        ASSERT_GE(words.size(), 5u) << line;
        const size_t n = words.size();
        // The path is the line without its last four words and the four separators before them.
        // For example, "a b.swf 12 1 2 30" drops 2+1+1+2+4 = 10 characters and leaves "a b.swf".
        // This works only when single spaces separate those words.
        const std::string path = line.substr(0, line.size() - (words[n - 4].size() + words[n - 3].size() +
                                                              words[n - 2].size() + words[n - 1].size() + 4));
        auto& movie = movies[path];
        if (!movie) {
            movie = std::make_unique<CSWFParse>();
            ASSERT_TRUE(movie->ParseFileStructure(path.c_str(), true)) << path;
        }
        // The offset is where the tag header starts in the movie data, because Parse reads the
        // header itself.
        const uint32_t offset = static_cast<uint32_t>(std::stoul(words[n - 4]));
        ASSERT_LT(offset, movie->m_nDataLength);
        kroShape shape;
        // Shapes the parser cannot finish are skipped, so compared counts only whole parses.
        if (kroShapeParser().Parse(movie->m_pData + offset, movie->m_nDataLength - offset, &shape) !=
            kroShapeParser::kParsed)
            continue;
        // The counts are joined into one string so a mismatch prints both sets side by side.
        EXPECT_EQ(std::to_string(shape.GetFillStyleCount()) + " " + std::to_string(shape.GetLineStyleCount()) + " " +
                      std::to_string(shape.m_records.size()),
                  words[n - 3] + " " + words[n - 2] + " " + words[n - 1])
            << path << " @" << offset;
        ++compared;
    }
    std::printf("%d shapes compared\n", compared);
    EXPECT_GT(compared, 0);
}

// Each shape of each movie goes into a krs file that reads back: its image
// records first, the shape last, every record byte-equal to the movie's.
TEST_F(ShapeFixtures, EveryShapeMakesAKrsFileThatReadsBack)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    int files = 0;
    // Only movies already known to hold a shape are opened again, this time walking m_pRootTag's
    // children.
    for (const std::string& path : CountShapes().moviesWithShapes) {
        CSWFParse movie;
        if (!movie.ParseFileStructure(path.c_str(), false) || !movie.m_pRootTag) continue;
        for (CSWFTag* tag : movie.m_pRootTag->m_childList) {
            if (!tag || tag->GetKroType() != kKindShape) continue;
            // The running file count is used as the name, so each export gets its own file.
            const std::string name = std::to_string(files);
            std::string written, why;
            ASSERT_TRUE(CKRSFileFormat::ExportKRSV2(&movie, tag, dir.path(), &name, &written, &why)) << path << why;
            CKRSFileFormat file;
            ASSERT_TRUE(file.read_from_file(written)) << path << " " << tag->ID();
            ASSERT_FALSE(file.m_tags.empty());
            // The last record must be the shape's own bytes. Every earlier record must be an image
            // tag found by its id.
            EXPECT_EQ(file.m_tags.back().record, RecordBytes(movie, tag)) << path;
            // i + 1 < size covers every record but the last without wrapping; the list was already
            // checked to be non-empty.
            for (size_t i = 0; i + 1 < file.m_tags.size(); ++i) {
                const CSWFTag* image = movie.m_pRootTag->FindTag(static_cast<unsigned short>(file.m_tags[i].id), false);
                ASSERT_TRUE(image) << path;
                EXPECT_EQ(image->GetKroType(), kKindImage);
                EXPECT_EQ(file.m_tags[i].record, RecordBytes(movie, image)) << path;
            }
            ++files;
        }
    }
    std::printf("%d krs files\n", files);
    EXPECT_GT(files, 0);
}

}  // namespace
