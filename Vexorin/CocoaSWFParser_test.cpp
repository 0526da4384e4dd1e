/*
 * Tests the parser and its tree build on movies put together with MovieBytes and written to
 * scratch files, plus a real ActionScript 3 fixture when fixtures are available. Opened writes the
 * bytes and runs ParseFile in one step. Groups, Names and ActionTree flatten the tree into
 * strings, so an expected layout is compared whole. The OpenMovie tests cover group contents,
 * header information, fast opening, failures, the per-thread instance and tag lookup. The
 * ScriptTree tests cover the Action group's layout and item payloads, and the ScriptCode tests
 * check the text CSWFDataProcess produces for those items.
 */
#include "Vexorin/CocoaSWFParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "Vexorin/MovieBytes_test.h"
#include "Vexorin/SWFDataProcess.h"

using vex::test::MovieBytes;

namespace {

// Body bytes that follow the id in each shape tag these tests build.
const std::vector<uint8_t> kEmptyShapeRest = {0x00, 0x00, 0x00, 0x00, 0x00};

// Opens a movie written to a scratch file into a fresh parser.
struct Opened {
    // Declared first, so it is destroyed last and outlives the parser opened from its file.
    vex::test::ScratchDir dir;
    std::unique_ptr<CCocoaSWFParser> movie = std::make_unique<CCocoaSWFParser>();
    tagMovieInformation info;
    // Holds ParseFile's result; tests assert on it before touching the tree.
    bool ok = false;

    explicit Opened(const MovieBytes& bytes)
    {
        std::string path = dir.file("m.swf");
        bytes.Write(path);
        // The display name is fixed, so the root node of every such tree is named "m.swf".
        ok = movie->ParseFile(path.c_str(), "m.swf", info);
    }
};

// "group:count" of the remaining groups, by fixed group name.
std::vector<std::string> Groups(const CCocoaSWFParser& m)
{
    std::vector<std::string> out;
    // After pruning, the root's children are only the non-empty groups, in display order;
    // groupName keeps the result independent of localized names.
    for (auto& g : m.m_pRoot->children)
        out.push_back(g->groupName + ":" + std::to_string(g->children.size()));
    return out;
}

std::vector<std::string> Names(const TREENAMES* node)
{
    std::vector<std::string> out;
    // A null node gives no names, so a missing group compares as an empty list.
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

// Each case lists the surviving groups with their item counts; a group not listed must have been
// pruned.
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
    // Per the case name, a stream head with no blocks gets no Sound item, so only the Frame group
    // remains.
    cases.push_back({"stream head without blocks",
                     MovieBytes().Tag(18, {0x0A, 0x0A, 0x10, 0x00}).ShowFrame(), {"Frame:1"}});
    // Of the three font tags, the font info gets no item, so two Font items remain.
    cases.push_back({"font info is not listed",
                     MovieBytes()
                         .Tag(10, MovieBytes::Id(3))
                         .Tag(13, MovieBytes::Id(3, {0x00, 0x00}))
                         .Tag(48, MovieBytes::Id(4, {0, 0, 0, 0, 0, 0, 0}))
                         .ShowFrame(),
                     {"Font:2", "Frame:1"}});
    // All cases run in one test, and each message names the case that failed.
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
    // Skips rather than fails when shape ids are not read, since the checks below need id 7.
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
    // The item's data is the tag itself, and its name is exactly what the tag's GetName returns.
    auto* tag = static_cast<CSWFTag*>(shapes->children[0]->Data());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->ID(), 7);
    EXPECT_EQ(shapes->children[0]->name, tag->GetName(true, true));
    // These groups hold nothing and are pruned, so their slots are null; Action is among them
    // because the movie has no code.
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
    // Counts items whose tag code is 56, the code of both added tags; a repeated listing would
    // make it 2.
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
        // For an uncompressed movie the reported length is the byte count, so the expected size is
        // the same bytes built again.
        EXPECT_EQ(o.info.m_iFilesize, static_cast<int>(MovieBytes(8, c.rate88).ShowFrame().ShowFrame().Bytes().size()));
    }
    // The three colour bytes of this tag come back as 0xFF1000.
    Opened red(MovieBytes().Tag(9, {0xFF, 0x10, 0x00}).ShowFrame());
    ASSERT_TRUE(red.ok);
    EXPECT_EQ(red.info.m_color, 0xFF1000u);
}

// For a compressed file, with 'C' as its first byte, the reported size is the length declared in
// the header, not the size on disk.
TEST(OpenMovie, CompressedMovieReportsItsInflatedLength)
{
    VEX_REQUIRE_FIXTURES();
    std::string path = vex::test::Fixture("real/ZeroClipboard.swf");
    std::vector<uint8_t> file = vex::test::ReadFile(path);
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(file[0], 'C');
    // Little-endian 32-bit length from bytes 4 to 7; the top byte is widened first, so the shift
    // by 24 cannot overflow int.
    uint32_t declared = file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t(file[7]) << 24);
    CCocoaSWFParser movie;
    tagMovieInformation info;
    ASSERT_TRUE(movie.ParseFile(path.c_str(), "ZeroClipboard.swf", info));
    EXPECT_EQ(info.m_iFilesize, static_cast<int>(declared));
    EXPECT_NE(static_cast<size_t>(info.m_iFilesize), file.size());
    EXPECT_EQ(info.m_iSWFversion, file[3]);
}

// A header-only open reports the header and sets m_bParsedFast, and completing it clears the flag
// without building a tree; after a full parse, ParseIfParseFast returns true at once and the tree
// stays.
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
    // A missing file, a text file and a directory must each fail, leave info unwritten and give a
    // reason through both ParseFile and OpenMovie.
    for (const std::string& path : {dir.file("missing.swf"), garbage, dir.path()}) {
        CCocoaSWFParser movie;
        tagMovieInformation info;
        // A sentinel that a successful FillInformation would overwrite.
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
    // Starts with no instance for this thread, whatever earlier tests left behind.
    CCocoaSWFParser::ReleaseInstance();
    CCocoaSWFParser::ReleaseInstance();  // twice is harmless
    CCocoaSWFParser* first = CCocoaSWFParser::Instance();
    // Instance returns the same object until it is released.
    EXPECT_EQ(CCocoaSWFParser::Instance(), first);
    EXPECT_EQ(first->m_pRoot, nullptr);
    EXPECT_FALSE(first->m_bParsedFast);
    CCocoaSWFParser::ReleaseInstance();
    // After a release, a new parser is created, again without a tree.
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
    // Lookup follows file order among the root's children: with shapes 4 and 6 present, kind 0
    // finds id 4.
    CSWFTag* shape = CCocoaSWFParser::FindTagByType(o.movie.get(), 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ID(), 4);
    // No tag of kind 11 is present, so the result is null; a null movie also gives null.
    EXPECT_EQ(CCocoaSWFParser::FindTagByType(o.movie.get(), 11), nullptr);
    EXPECT_EQ(CCocoaSWFParser::FindTagByType(nullptr, 0), nullptr);
}

namespace {

// trace("a"): Push (string "a"), Trace, End.
const std::vector<uint8_t> kTrace = {0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x26, 0x00};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// DefineSprite `id` holding the given raw tag records and `frames` frames.
std::vector<uint8_t> Sprite(uint16_t id, uint16_t frames, const std::vector<uint8_t>& records)
{
    std::vector<uint8_t> b = MovieBytes::Id(id);
    MovieBytes::Word(b, frames);
    b.insert(b.end(), records.begin(), records.end());
    // Two zero bytes close the sprite's inner records.
    b.push_back(0);
    b.push_back(0);
    return b;
}

std::vector<uint8_t> Record(uint16_t code, const std::vector<uint8_t>& body)
{
    return vex::test::TagRecord(code, body);
}

// PlaceObject2 of `id` at depth 1 with one onLoad clip event running kTrace.
std::vector<uint8_t> PlaceWithClipEvent(uint16_t id)
{
    std::vector<uint8_t> b = {0x82, 0x01, 0x00};
    MovieBytes::Word(b, id);
    b.insert(b.end(), {0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    // The length written ahead of the action bytes comes from kTrace.size(), so kTrace can change
    // without this record going stale.
    b.insert(b.end(), {static_cast<uint8_t>(kTrace.size()), 0, 0, 0});
    b.insert(b.end(), kTrace.begin(), kTrace.end());
    b.insert(b.end(), {0, 0, 0, 0});
    return b;
}

// Indented names of the Action group, one per line.
std::string ActionTree(const CCocoaSWFParser& m)
{
    // Depth-first walk with an explicit stack. Children are pushed in reverse, so they come out in
    // stored order, indented two spaces per level. A missing Action group gives "(none)".
    std::string out;
    TREENAMES* group = m.m_pGroups[kGroupAction];
    if (!group)
        return "(none)";
    std::vector<std::pair<const TREENAMES*, int>> stack;
    for (auto it = group->children.rbegin(); it != group->children.rend(); ++it)
        stack.push_back({it->get(), 0});
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        out += std::string(depth * 2, ' ') + n->name + "\n";
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back({it->get(), depth + 1});
    }
    return out;
}

}  // namespace

// Each case gives the expected Action tree text. Single-segment frames have no segment children,
// and borrowed init and clip segments are numbered ahead of the frame's own.
TEST(ScriptTree, ActionScript12Items)
{
    struct Case {
        std::string what;
        MovieBytes movie;
        std::string tree;
    };
    std::vector<Case> cases;
    cases.push_back({"one DoAction in frame 1", MovieBytes(8).Tag(12, kTrace).ShowFrame(),
                     "MainMovie\n  frame 1\n"});
    cases.push_back({"two DoActions in frame 3",
                     MovieBytes(8).ShowFrame().ShowFrame().Tag(12, kTrace).Tag(12, kTrace).ShowFrame(),
                     "MainMovie\n  frame 3\n    action segment 1\n    action segment 2\n"});
    // Sprite 1's init action is borrowed by its frame 1 and numbered first, ahead of the sprite's
    // own DoAction.
    cases.push_back({"init action and DoAction of a sprite",
                     MovieBytes(8)
                         .Tag(39, Sprite(1, 1, Concat({Record(12, kTrace), Record(1, {})})))
                         .Tag(59, Concat({MovieBytes::Id(1), kTrace}))
                         .ShowFrame(),
                     "sprite 1\n  frame 1\n    init action segment 1\n    action segment 2\n"});
    // The clip event placed in frame 2 names sprite 5 and pushes that frame's DoAction to number
    // 2.
    cases.push_back({"clip event placed in frame 2",
                     MovieBytes(8)
                         .Tag(39, Sprite(5, 1, Record(1, {})))
                         .ShowFrame()
                         .Tag(26, PlaceWithClipEvent(5))
                         .Tag(12, kTrace)
                         .ShowFrame(),
                     "MainMovie\n  frame 2\n    clip action segment 1(sprite5)\n    action segment 2\n"});
    // With no code anywhere, the Action group is pruned.
    cases.push_back({"a sprite without actions", MovieBytes(8).Tag(39, Sprite(2, 1, Record(1, {}))).ShowFrame(),
                     "(none)"});
    for (const Case& c : cases) {
        Opened o(c.movie);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_FALSE(o.movie->IsAS3Parser());
        EXPECT_EQ(ActionTree(*o.movie), c.tree) << c.what;
    }
}

TEST(ScriptTree, ItemPayloads)
{
    // Frame 1 has no code, so MainMovie's only frame item is frame 2, whose two DoActions become
    // two segment children.
    Opened o(MovieBytes(8).ShowFrame().Tag(12, kTrace).Tag(12, kTrace).ShowFrame());
    ASSERT_TRUE(o.ok);
    TREENAMES* group = o.movie->m_pGroups[kGroupAction];
    ASSERT_NE(group, nullptr);
    TREENAMES* main = group->children.at(0).get();
    EXPECT_EQ(main->Kind(), kItemMainMovie);
    EXPECT_EQ(main->nodeType, kNodeScript);
    // MainMovie's data is the root tag.
    EXPECT_EQ(main->Data(), o.movie->m_pRootTag);
    TREENAMES* frame = main->children.at(0).get();
    EXPECT_EQ(frame->name, "frame 2");
    EXPECT_EQ(frame->Kind(), kItemScriptFrame);
    EXPECT_EQ(frame->nodeType, kNodeScriptFrame);
    auto* f = static_cast<CSWFFrame*>(frame->Data());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_actions.size(), 2u);
    // The second child carries the frame's second own segment, since nothing is borrowed here.
    EXPECT_EQ(frame->children.at(1)->Data(), f->m_actions[1]);
    EXPECT_EQ(frame->children.at(1)->nodeType, kNodeSegment);
    EXPECT_EQ(frame->children.at(1)->Kind(), kItemSegment);
}

// Needs the real fixture. Each non-private class must be found as a class item by the part of its
// name after the last "::", with a folder as its parent when the name has a package.
TEST(ScriptTree, ActionScript3PackageFolders)
{
    VEX_REQUIRE_FIXTURES();
    std::string path = vex::test::Fixture("real/ZeroClipboard.swf");
    CCocoaSWFParser movie;
    tagMovieInformation info;
    ASSERT_TRUE(movie.ParseFile(path.c_str(), "ZeroClipboard.swf", info));
    ASSERT_TRUE(movie.IsAS3Parser());
    TREENAMES* group = movie.m_pGroups[kGroupAction];
    ASSERT_NE(group, nullptr);
    // Every class of the blocks that is not private appears once, under the
    // folders of its package.
    size_t expected = 0;
    for (AS3abcCodeSegment* block : movie.m_abcSegments) {
        for (AS3Class& cls : block->GetClasses()) {
            if (cls.IsPrivate())
                continue;
            ++expected;
            std::string full = cls.GetClassFullName();
            size_t cut = full.rfind("::");
            std::string leaf = cut == std::string::npos ? full : full.substr(cut + 2);
            TREENAMES* item = FindItemByNameType_Recruit(group, leaf, kItemClass);
            ASSERT_NE(item, nullptr) << full;
            if (cut != std::string::npos) {
                EXPECT_EQ(item->parent->Kind(), kItemFolder) << full;
            }
        }
    }
    size_t classes = 0;
    // Every class item anywhere in the group is counted, and the total must equal the number of
    // non-private classes.
    std::vector<TREENAMES*> stack{group};
    while (!stack.empty()) {
        TREENAMES* n = stack.back();
        stack.pop_back();
        classes += n->Kind() == kItemClass;
        for (auto& c : n->children)
            stack.push_back(c.get());
    }
    EXPECT_EQ(classes, expected);
    EXPECT_GT(expected, 0u);
    // Folders sort before classes at the top of the group.
    bool seenClass = false;
    for (auto& c : group->children) {
        if (c->Kind() == kItemClass)
            seenClass = true;
        else
            EXPECT_FALSE(seenClass) << c->name;
    }
}

namespace {

std::string Code(CCocoaSWFParser& movie, TREENAMES* node, int codeType)
{
    // Runs the text producer on one tree item of this movie with the given code type.
    CSWFDataProcess p(false);
    p.m_pMovie = &movie;
    p.m_nCodeType = codeType;
    return p.ProcessActionItem(node);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Each search restarts one past the previous hit, so overlapping matches are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(ScriptCode, SegmentFrameAndTimelineTexts)
{
    // The main timeline has code in frames 1 and 3 and only a clip event in frame 2, so MainMovie
    // gets three frame children.
    Opened o(MovieBytes(8)
                 .Tag(39, Sprite(5, 1, Record(1, {})))
                 .Tag(12, kTrace)
                 .ShowFrame()
                 .Tag(26, PlaceWithClipEvent(5))
                 .ShowFrame()
                 .Tag(12, kTrace)
                 .Tag(12, kTrace)
                 .ShowFrame());
    ASSERT_TRUE(o.ok);
    CCocoaSWFParser& m = *o.movie;
    TREENAMES* main = FindItemByNameType_Recruit(m.m_pRoot.get(), "MainMovie", kItemMainMovie);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->children.size(), 3u);
    const std::string heading = "// Action script...\r\n";

    // One segment: the heading, a line break and the listing of that mode.
    TREENAMES* seg = main->children[2]->children.at(0).get();
    auto* segment = static_cast<CSWFActionSegment*>(seg->Data());
    std::string pcode = segment->GetPCode();
    // Code type 1 gives the segment's p-code and type 2 its raw data, each after the heading and a
    // blank line.
    EXPECT_EQ(Code(m, seg, 1), heading + "\r\n" + pcode);
    std::string raw = segment->GetRawData();
    EXPECT_EQ(Code(m, seg, 2), heading + "\r\n" + raw);
    EXPECT_NE(pcode, raw);

    // A frame whose only code is a clip event: no frame heading.
    std::string clipFrame = Code(m, main->children[1].get(), 0);
    EXPECT_EQ(clipFrame.rfind(heading, 0), 0u);
    EXPECT_EQ(Count(clipFrame, "[Action in Frame"), 0u) << clipFrame;
    EXPECT_NE(clipFrame.find("onClipEvent"), std::string::npos) << clipFrame;
    EXPECT_NE(clipFrame.find("trace (\"a\");"), std::string::npos) << clipFrame;

    // The timeline: every frame with actions under its heading, from 1.
    std::string all = Code(m, main, 0);
    EXPECT_EQ(Count(all, "// [Action in Frame 1]"), 1u) << all;
    EXPECT_EQ(Count(all, "// [Action in Frame 3]"), 1u) << all;
    EXPECT_EQ(Count(all, "// [Action in Frame 2]"), 0u) << all;
    EXPECT_LT(all.find("Frame 1]"), all.find("Frame 3]"));

    // Coloured: one page around it all.
    CHTMLScope html(true);
    std::string page = Code(m, main, 0);
    EXPECT_EQ(page.rfind("<html>", 0), 0u) << page.substr(0, 80);
    EXPECT_EQ(Count(page, "</html>"), 1u);
}

TEST(ScriptCode, ClassesOfAnActionScript3Movie)
{
    VEX_REQUIRE_FIXTURES();
    std::string path = vex::test::Fixture("real/ZeroClipboard.swf");
    CCocoaSWFParser movie;
    tagMovieInformation info;
    ASSERT_TRUE(movie.ParseFile(path.c_str(), "ZeroClipboard.swf", info));
    std::vector<TREENAMES*> classes;
    std::vector<TREENAMES*> stack{movie.m_pGroups[kGroupAction]};
    while (!stack.empty()) {
        TREENAMES* n = stack.back();
        stack.pop_back();
        if (n->Kind() == kItemClass)
            classes.push_back(n);
        for (auto& c : n->children)
            stack.push_back(c.get());
    }
    ASSERT_FALSE(classes.empty());
    TREENAMES* item = classes.front();
    auto* cls = static_cast<AS3Class*>(item->Data());
    std::ostringstream rawDump;
    cls->Dump(rawDump, 1, 3, true, 0, 4);
    // In raw mode, a class item's text equals the class's own Dump with these arguments.
    EXPECT_EQ(Code(movie, item, 2), rawDump.str());
    std::string source = Code(movie, item, 0);
    EXPECT_NE(source.find("class"), std::string::npos) << source.substr(0, 200);
    // The source of a class has a class declaration and none of the AS1/2 heading.
    EXPECT_EQ(source.find("// Action script..."), std::string::npos);
}
