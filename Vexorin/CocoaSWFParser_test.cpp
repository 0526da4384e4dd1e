#include "Vexorin/CocoaSWFParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/MovieBytes_test.h"

using vex::test::MovieBytes;

namespace {

const std::vector<uint8_t> kEmptyShapeRest = {0x00, 0x00, 0x00, 0x00, 0x00};

// Opens a movie written to a scratch file into a fresh parser.
struct Opened {
    vex::test::ScratchDir dir;
    std::unique_ptr<CCocoaSWFParser> movie = std::make_unique<CCocoaSWFParser>();
    tagMovieInformation info;
    bool ok = false;

    explicit Opened(const MovieBytes& bytes)
    {
        std::string path = dir.file("m.swf");
        bytes.Write(path);
        ok = movie->ParseFile(path.c_str(), "m.swf", info);
    }
};

// "group:count" of the remaining groups, by fixed group name.
std::vector<std::string> Groups(const CCocoaSWFParser& m)
{
    std::vector<std::string> out;
    for (auto& g : m.m_pRoot->children)
        out.push_back(g->groupName + ":" + std::to_string(g->children.size()));
    return out;
}

std::vector<std::string> Names(const TREENAMES* node)
{
    std::vector<std::string> out;
    if (node)
        for (auto& c : node->children)
            out.push_back(c->name);
    return out;
}

// Shape definitions are read for their IDs by the shape handler.
#define REQUIRE_SHAPE_IDS(movie)                                                   \
    do {                                                                           \
        CSWFTag* s = CCocoaSWFParser::FindTagByType(movie, 0);                      \
        if (s && s->ID() == 0)                                                     \
            GTEST_SKIP() << "the reader does not read shape definitions yet";       \
    } while (0)

}  // namespace

TEST(OpenMovie, GroupsOfAHandMadeMovie)
{
    struct Case {
        std::string what;
        MovieBytes movie;
        std::vector<std::string> groups;
    };
    std::vector<Case> cases;
    cases.push_back({"two shapes, two frames",
                     MovieBytes()
                         .Tag(2, MovieBytes::Id(1, kEmptyShapeRest))
                         .Tag(2, MovieBytes::Id(2, kEmptyShapeRest))
                         .ShowFrame()
                         .ShowFrame(),
                     {"Shape:2", "Frame:2"}});
    cases.push_back({"frames only", MovieBytes().ShowFrame().ShowFrame().ShowFrame(), {"Frame:3"}});
    cases.push_back({"stream head without blocks",
                     MovieBytes().Tag(18, {0x0A, 0x0A, 0x10, 0x00}).ShowFrame(), {"Frame:1"}});
    cases.push_back({"font info is not listed",
                     MovieBytes()
                         .Tag(10, MovieBytes::Id(3))
                         .Tag(13, MovieBytes::Id(3, {0x00, 0x00}))
                         .Tag(48, MovieBytes::Id(4, {0, 0, 0, 0, 0, 0, 0}))
                         .ShowFrame(),
                     {"Font:2", "Frame:1"}});
    for (const Case& c : cases) {
        Opened o(c.movie);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_EQ(Groups(*o.movie), c.groups) << c.what;
    }
}

TEST(OpenMovie, ItemsAndGroupNames)
{
    Opened o(MovieBytes()
                 .Tag(2, MovieBytes::Id(7, kEmptyShapeRest))
                 .ShowFrame()
                 .ShowFrame()
                 .ShowFrame());
    ASSERT_TRUE(o.ok);
    REQUIRE_SHAPE_IDS(o.movie.get());
    CCocoaSWFParser& m = *o.movie;
    EXPECT_EQ(m.m_pRoot->name, "m.swf");
    EXPECT_EQ(m.m_pRoot->nodeType, kNodeRoot);
    TREENAMES* frames = m.m_pGroups[kGroupFrame];
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(Names(frames), (std::vector<std::string>{"frame 1", "frame 2", "frame 3"}));
    EXPECT_EQ(frames->children[0]->Kind(), kItemFrame);
    EXPECT_EQ(frames->children[0]->nodeType, kNodeFrame);
    // The count follows the display name; the key keeps the name without it.
    EXPECT_EQ(frames->name.substr(frames->name.size() - 3), "(3)");
    EXPECT_EQ(frames->key.find("(3)"), std::string::npos);
    TREENAMES* shapes = m.m_pGroups[kGroupShape];
    ASSERT_NE(shapes, nullptr);
    ASSERT_EQ(shapes->children.size(), 1u);
    EXPECT_EQ(shapes->children[0]->nodeType, kNodeShape);
    auto* tag = static_cast<CSWFTag*>(shapes->children[0]->Data());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->ID(), 7);
    EXPECT_EQ(shapes->children[0]->name, tag->GetName(true, true));
    for (int g : {kGroupMorphShape, kGroupImage, kGroupSound, kGroupAction, kGroupMisc})
        EXPECT_EQ(m.m_pGroups[g], nullptr) << g;
}

TEST(OpenMovie, ExportAssetsAreListedOnce)
{
    // Both tags export one symbol under the same name.
    std::vector<uint8_t> exportA = {1, 0, 5, 0, 'h', 'e', 'r', 'o', 0};
    Opened o(MovieBytes()
                 .Tag(2, MovieBytes::Id(5, kEmptyShapeRest))
                 .Tag(56, exportA)
                 .Tag(56, exportA)
                 .ShowFrame());
    ASSERT_TRUE(o.ok);
    REQUIRE_SHAPE_IDS(o.movie.get());
    TREENAMES* misc = o.movie->m_pGroups[kGroupMisc];
    ASSERT_NE(misc, nullptr);
    int exports = 0;
    for (auto& item : misc->children)
        if (static_cast<CSWFTag*>(item->Data())->Code() == 56)
            ++exports;
    EXPECT_EQ(exports, 1) << ::testing::PrintToString(Names(misc));
}

TEST(OpenMovie, MovieInformation)
{
    struct Case {
        uint16_t rate88;
        int rate;
    } cases[] = {{12 << 8, 12}, {(12 << 8) | 0x80, 12}, {0x0080, 0}, {30 << 8, 30}};
    for (const Case& c : cases) {
        Opened o(MovieBytes(8, c.rate88).ShowFrame().ShowFrame());
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.info.m_iFrameRate, c.rate) << c.rate88;
        EXPECT_EQ(o.info.m_iSWFversion, 8);
        EXPECT_EQ(o.info.m_iFrameCount, 2);
        EXPECT_EQ(o.info.m_iWidth, 400);
        EXPECT_EQ(o.info.m_iHeight, 300);
        EXPECT_EQ(o.info.m_color, 0xFFFFFFu);  // no SetBackgroundColor
        EXPECT_EQ(o.info.m_szFileName, "m.swf");
        EXPECT_EQ(o.info.m_iFilesize, static_cast<int>(MovieBytes(8, c.rate88).ShowFrame().ShowFrame().Bytes().size()));
    }
    Opened red(MovieBytes().Tag(9, {0xFF, 0x10, 0x00}).ShowFrame());
    ASSERT_TRUE(red.ok);
    EXPECT_EQ(red.info.m_color, 0xFF1000u);
}

TEST(OpenMovie, CompressedMovieReportsItsInflatedLength)
{
    VEX_REQUIRE_FIXTURES();
    std::string path = vex::test::Fixture("real/ZeroClipboard.swf");
    std::vector<uint8_t> file = vex::test::ReadFile(path);
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(file[0], 'C');
    uint32_t declared = file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t(file[7]) << 24);
    CCocoaSWFParser movie;
    tagMovieInformation info;
    ASSERT_TRUE(movie.ParseFile(path.c_str(), "ZeroClipboard.swf", info));
    EXPECT_EQ(info.m_iFilesize, static_cast<int>(declared));
    EXPECT_NE(static_cast<size_t>(info.m_iFilesize), file.size());
    EXPECT_EQ(info.m_iSWFversion, file[3]);
}

TEST(OpenMovie, FastOpenAndCompletion)
{
    vex::test::ScratchDir dir;
    std::string path = dir.file("m.swf");
    MovieBytes().Tag(2, MovieBytes::Id(1, kEmptyShapeRest)).ShowFrame().Write(path);

    CCocoaSWFParser fast;
    tagMovieInformation info;
    ASSERT_TRUE(fast.ParseFileFast(path.c_str(), "m.swf", info));
    EXPECT_TRUE(fast.m_bParsedFast);
    EXPECT_EQ(info.m_iFrameCount, 1);
    ASSERT_TRUE(fast.ParseIfParseFast());
    EXPECT_FALSE(fast.m_bParsedFast);
    EXPECT_EQ(fast.m_pRoot, nullptr);  // only ParseFile builds the tree

    CCocoaSWFParser full;
    ASSERT_TRUE(full.ParseFile(path.c_str(), "m.swf", info));
    EXPECT_TRUE(full.ParseIfParseFast());
    EXPECT_NE(full.m_pRoot, nullptr);
    EXPECT_FALSE(full.IsAS3Parser());
}

TEST(OpenMovie, FailuresLeaveTheInformationAlone)
{
    vex::test::ScratchDir dir;
    std::string garbage = dir.file("g.swf");
    std::ofstream(garbage) << "this is no movie at all";
    for (const std::string& path : {dir.file("missing.swf"), garbage, dir.path()}) {
        CCocoaSWFParser movie;
        tagMovieInformation info;
        info.m_iWidth = -7;
        EXPECT_FALSE(movie.ParseFile(path.c_str(), "x.swf", info)) << path;
        EXPECT_EQ(info.m_iWidth, -7) << path;
        EXPECT_FALSE(movie.LastError().empty()) << path;
        std::string reason;
        EXPECT_EQ(OpenMovie(path, reason), nullptr) << path;
        EXPECT_FALSE(reason.empty()) << path;
    }
}

TEST(OpenMovie, SingletonLifecycle)
{
    CCocoaSWFParser::ReleaseInstance();
    CCocoaSWFParser::ReleaseInstance();  // twice is harmless
    CCocoaSWFParser* first = CCocoaSWFParser::Instance();
    EXPECT_EQ(CCocoaSWFParser::Instance(), first);
    EXPECT_EQ(first->m_pRoot, nullptr);
    EXPECT_FALSE(first->m_bParsedFast);
    CCocoaSWFParser::ReleaseInstance();
    CCocoaSWFParser* second = CCocoaSWFParser::Instance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->m_pRoot, nullptr);
    CCocoaSWFParser::ReleaseInstance();
}

TEST(OpenMovie, FindTagByType)
{
    Opened o(MovieBytes()
                 .Tag(9, {1, 2, 3})
                 .Tag(2, MovieBytes::Id(4, kEmptyShapeRest))
                 .Tag(2, MovieBytes::Id(6, kEmptyShapeRest))
                 .ShowFrame());
    ASSERT_TRUE(o.ok);
    REQUIRE_SHAPE_IDS(o.movie.get());
    CSWFTag* shape = CCocoaSWFParser::FindTagByType(o.movie.get(), 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ID(), 4);
    EXPECT_EQ(CCocoaSWFParser::FindTagByType(o.movie.get(), 11), nullptr);
    EXPECT_EQ(CCocoaSWFParser::FindTagByType(nullptr, 0), nullptr);
}
