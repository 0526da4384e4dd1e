// Every shape and morph-shape record of the shared movies parses within its
// bytes.
#include <filesystem>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

class ShapeFixtures : public kro_test::ModelTest {};

struct Counts {
    int shapes = 0, shapesWhole = 0, morphs = 0, morphsWhole = 0;
};

// Walks the top-level records of one movie (shapes live there only).
void ParseShapesOf(const std::string& path, Counts& counts)
{
    CSWFParse movie;
    if (!movie.ParseFileStructure(path.c_str(), true) || !movie.m_pData) return;
    kroBitReader in(movie.m_pData, movie.m_nDataLength, movie.m_nTagsStart);
    uint16_t code = 0;
    uint32_t length = 0;
    for (uint32_t recordStart = in.m_pos; in.GetTagHeader(code, length) && code != 0; recordStart = in.m_pos) {
        const uint32_t body = in.m_pos;
        if (static_cast<uint64_t>(body) + length > movie.m_nDataLength) break;
        if (code == kTagDefineShape || code == kTagDefineShape2 || code == kTagDefineShape3 || code == kTagDefineShape4) {
            kroShapeParser parser;
            kroShape shape;
            const int r = parser.Parse(movie.m_pData + recordStart, body + length - recordStart, &shape);
            EXPECT_TRUE(r == kroShapeParser::kParsed || r == kroShapeParser::kRanOut) << path << " @" << recordStart;
            ++counts.shapes;
            counts.shapesWhole += r == kroShapeParser::kParsed;
        } else if ((code == kTagDefineMorphShape || code == kTagDefineMorphShape2) && length >= 2) {
            kroMorphShape morph;
            morph.m_version = code == kTagDefineMorphShape2 ? 2 : 1;
            morph.SetData(movie.m_pData + body + 2, length - 2);
            const int r = morph.ParseMorphShape();
            EXPECT_EQ(morph.m_startShape->GetFillStyleCount(), morph.m_endShape->GetFillStyleCount()) << path;
            EXPECT_TRUE(morph.UpdateMorphShapeData());
            ++counts.morphs;
            counts.morphsWhole += r;
        }
        in.Seek(body + length);
    }
}

TEST_F(ShapeFixtures, EveryShapeRecordParses)
{
    VEX_REQUIRE_FIXTURES();
    Counts counts;
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (e.is_regular_file() && e.path().extension() == ".swf") ParseShapesOf(e.path().string(), counts);
    }
    RecordProperty("shapes", counts.shapes);
    RecordProperty("morphs", counts.morphs);
    std::printf("%d shapes (%d to their end record), %d morph shapes (%d)\n", counts.shapes, counts.shapesWhole,
                counts.morphs, counts.morphsWhole);
    EXPECT_GT(counts.shapes, 0);
    // The shared movies are well formed: every shape reaches its end record.
    EXPECT_EQ(counts.shapesWhole, counts.shapes);
    EXPECT_EQ(counts.morphsWhole, counts.morphs);
}

}  // namespace
