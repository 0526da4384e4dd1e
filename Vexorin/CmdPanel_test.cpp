// vexorin panel and the information tables it shares with the window: small
// hand-made movies, and the fixture movies against an independent Python walk
// (panel_walk.py) of their records, instances and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/InfoTables.h"
#include "Vexorin/MovieBytes_test.h"
#include "Vexorin/ResourceTree.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace vex::test {
namespace {

// The English texts of the labels, as the program has them.
class EnglishLabels : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every fixture derived from this class compares
    // labels against the texts the program registers.
    static void SetUpTestSuite() { RegisterApplicationHooks(); }
};

using Lines = std::vector<std::vector<std::string>>;

// The tab-separated lines of a panel listing.
Lines Cells(const std::string& text)
{
    // Each line is split at every tab, and empty cells are kept: "a\t\tb" gives {"a", "", "b"}.
    // When no tab remains, substr(start, npos - start) takes the rest of the line.
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            cells.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        lines.push_back(cells);
    }
    return lines;
}

// Property -> value of a two-column listing.
std::map<std::string, std::string> Properties(const Lines& lines)
{
    std::map<std::string, std::string> out;
    // Starts at one to skip the column-title line; rows without exactly two cells are ignored, and
    // a repeated property keeps its first value.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].size() == 2) out.emplace(lines[i][0], lines[i][1]);
    return out;
}

// A RECT with 16-bit fields.
std::vector<uint8_t> Rect(int xmin, int xmax, int ymin, int ymax)
{
    // Builds the bits most significant first: a 5-bit field width of 16, then four 16-bit values.
    // That is 69 bits, padded to 9 bytes.
    std::vector<bool> bits;
    auto put = [&bits](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
    };
    put(16, 5);
    // Masking stores negatives in two's complement: -200 becomes 0xFF38.
    for (int v : {xmin, xmax, ymin, ymax}) put(static_cast<uint32_t>(v) & 0xFFFF, 16);
    std::vector<uint8_t> out((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

std::vector<uint8_t> Shape(uint16_t id, int xmin, int xmax, int ymin, int ymax)
{
    // The 9-byte rectangle and the 4 closing zeros make 13 bytes. The shape test's 15-byte Data
    // Size is what the Id prefix adds on top.
    std::vector<uint8_t> body = MovieBytes::Id(id, Rect(xmin, xmax, ymin, ymax));
    body.insert(body.end(), {0, 0, 0, 0});  // no fills, no lines, no bits, end record
    return body;
}

// PlaceObject2 of a new character at a depth, with a name when given.
std::vector<uint8_t> Place(uint16_t depth, uint16_t id, const std::string& name = "")
{
    // Flag 0x02 says a character id follows; 0x20 is added only when a name follows.
    std::vector<uint8_t> body{static_cast<uint8_t>(0x02 | (name.empty() ? 0 : 0x20))};
    MovieBytes::Word(body, depth);
    MovieBytes::Word(body, id);
    body.insert(body.end(), name.begin(), name.end());
    // The name is written with a terminating zero, and nothing is written for an unnamed
    // placement.
    if (!name.empty()) body.push_back(0);
    return body;
}

// A frame label body is its text with a terminating zero.
std::vector<uint8_t> Label(const std::string& text)
{
    std::vector<uint8_t> body(text.begin(), text.end());
    body.push_back(0);
    return body;
}

using PanelTables = EnglishLabels;
using PanelCommand = EnglishLabels;
using PanelFixtures = EnglishLabels;

TEST_F(PanelTables, SizesAreGroupedByThousands)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0Bytes"}, {999, "999Bytes"}, {1000, "1,000Bytes"}, {1234567, "1,234,567Bytes"},
        {4294967296ull, "4,294,967,296Bytes"}};
    // "Bytes" follows the digits with no space. 4294967296 checks sizes past 32 bits.
    for (const auto& [size, text] : cases) EXPECT_EQ(GroupedSize(size), text);
}

// Header values up to 15 index tables of 8, 13 and 4 names.
TEST_F(PanelTables, VideoValuesBeyondTheirTableShowUnknown)
{
    const std::string unknown = FlvUnknownText();
    EXPECT_EQ(FlvVideoCodecName(2), "Sorenson H.263");
    EXPECT_EQ(FlvVideoCodecName(7), "AVC");
    EXPECT_EQ(FlvSoundFormatName(2), "MP3");
    EXPECT_EQ(FlvSoundFormatName(12), "Device-specific sound");
    EXPECT_EQ(FlvSoundRateName(1), "11-kHz");
    // 8 is the first code past the 8-name video table, and a negative code is unknown too.
    for (int i : {8, 15, -1}) EXPECT_EQ(FlvVideoCodecName(i), unknown) << i;
    for (int i : {13, 15}) EXPECT_EQ(FlvSoundFormatName(i), unknown) << i;
    for (int i : {4, 15}) EXPECT_EQ(FlvSoundRateName(i), unknown) << i;
}

TEST_F(PanelTables, MovieInfoOfAFlexMovieAndItsColour)
{
    tagMovieInformation info;
    info.m_iWidth = 550;
    info.m_iHeight = 400;
    info.m_iFilesize = 1000;
    info.m_iSWFversion = 9;
    info.m_iFrameRate = 24;
    info.m_iFrameCount = 3;
    info.m_color = 0xFF6600;  // as the reader keeps it: red 255, green 102, blue 0
    // false selects the SWF layout, as RunPanel passes it for SWF movies; video movies pass true.
    const InfoTable table = MovieInfoTable(SwfMovieInfoValues(info, true), false);
    // Rows come in a fixed order, which the values list follows: size, version, file type,
    // dimensions, rate, frame count, colour.
    ASSERT_EQ(table.rows.size(), 7u);
    const std::vector<std::string> values{"1,000Bytes", "9", "FLEX SWF", "550*400(px)", "24", "3",
                                          "(255.00,102.00,0.00)"};
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(table.rows[i][1], values[i]) << i;
    EXPECT_EQ(table.rows[6][0], InfoLabel("Bg Color"));
}

// Only timelines are tags: a class or a script node has no Tag ID row.
TEST_F(PanelTables, ScriptNodesShowATagIdOnlyForTimelines)
{
    CSWFParse movie;
    // The sprite's first argument becomes its Tag ID, 7 in the second case; as the main movie the
    // same sprite shows 0.
    CSWFSpriteTag sprite(7, 39, 0, 0, 0);
    int cls = 0;
    const struct {
        int kind;
        void* data;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {kItemMainMovie, &sprite, {{"Tag ID", "0"}}},
        {kItemScriptSprite, &sprite, {{"Tag ID", "7"}}},
        {kItemClass, &cls, {}},
        {kItemScript, &cls, {}},
    };
    for (const auto& c : cases) {
        const treeITEMDATA payload{c.kind, c.data};
        TREENAMES node("node", nullptr, &payload);
        // The node type has to agree with the payload kind for TagInfoTable to treat the node as a
        // timeline.
        node.nodeType = c.kind == kItemScriptSprite ? kNodeScriptSprite : kNodeScript;
        const InfoTable t = TagInfoTable(movie, &node, 0);
        EXPECT_EQ(t.columns, (std::vector<std::string>{"Property", "Value"}));
        EXPECT_EQ(t.rows, c.rows) << c.kind;
    }
}

TEST_F(PanelCommand, StatusesAndReasons)
{
    ScratchDir dir;
    const std::string sample = SourceDir() + "samples/sample.swf";
    // The file holds plain text, so it exists and opens, but fails as a movie.
    std::ofstream(dir.file("junk.swf")) << "not a movie";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* text;  // in the output (status 0) or the error
    } cases[] = {
        {{"panel"}, 2, "usage: vexorin panel"},
        {{"panel", sample, "--tab", "nothing"}, 2, "unknown tab"},
        {{"panel", sample, "--tab", "taginfo"}, 2, "needs --item"},
        {{"panel", sample, "--tab", "label", "--item", "Shape"}, 2, "--item is for"},
        {{"panel", dir.file("missing.swf")}, 1, "missing.swf"},
        {{"panel", dir.file("junk.swf")}, 1, "junk.swf"},
        {{"panel", sample, "--item", "No Such Group"}, 1, "no item"},
        {{"panel", sample}, 0, "Information\tValue\nFile Size\t"},
        {{"panel", sample, "--tab", "instance"}, 0, "Name\tSprite\tLocation\n"},
        {{"panel", sample, "--tab", "label"}, 0, "Frame Name\tLocation\tFrame Number\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
        // A failed command must explain itself in exactly one stderr line.
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// A movie with a long-header shape, named and unnamed instances over five
// frames, a frame with two labels, and a name with a tab and markup.
class PanelMovie : public EnglishLabels {
protected:
    void SetUp() override
    {
        // The tag 9 colour bytes are the ones the movie-info test reads back as
        // (255.00,102.00,0.00).
        MovieBytes m;
        m.Tag(9, {255, 102, 0});
        m.Tag(2, Shape(1, -200, 2000, 100, 1100), true);  // 15-byte body behind a 6-byte header
        m.Tag(2, Shape(2, 0, 400, 0, 200));
        m.Tag(26, Place(1, 1, "first"));
        m.Tag(26, Place(2, 2));
        m.Tag(43, Label("start"));
        m.Tag(43, Label("again"));
        m.ShowFrame();
        // Frames 2 to 4 are empty, so the placements and the label after them belong to frame 5.
        m.ShowFrame().ShowFrame().ShowFrame();
        m.Tag(26, Place(3, 2, "btn"));
        m.Tag(26, Place(4, 1, "<b>a\tb</b>"));
        m.Tag(43, Label("five"));
        m.ShowFrame();
        m.Write(m_dir.file("m.swf"));
        m_movie = m_dir.file("m.swf");
        // The same bytes are walked again to find the first shape's record and body offsets, which
        // the shape test checks against the panel.
        const std::vector<uint8_t> bytes = m.Bytes();
        m_shapeRecord = 0;
        const TagWalk walk = WalkTags(bytes, FirstTagOffset(bytes));
        for (const TagRef& t : walk.tags)
            if (t.code == 2 && !m_shapeRecord) m_shapeRecord = t.offset, m_shapeBody = t.body;
    }
    ScratchDir m_dir;
    std::string m_movie;
    // m_shapeRecord is where the shape's tag header starts; m_shapeBody is where its body starts.
    size_t m_shapeRecord = 0, m_shapeBody = 0;
};

TEST_F(PanelMovie, TagInfoOfAShapeGivesItsBodyAndBounds)
{
    const CliResult r = Cli({"panel", m_movie, "--item", "Shape/shape 1"});
    // On failure the movie's tree is printed too, to show which item paths exist.
    ASSERT_EQ(r.status, 0) << r.err << Cli({"tree", m_movie}).out;
    const Lines lines = Cells(r.out);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Property", "Value"}));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1][0], "Tag Type");
    EXPECT_EQ(lines[2], (std::vector<std::string>{"Tag ID", "1"}));
    char offset[64];
    // The panel prints offsets as decimal followed by hex in parentheses.
    std::snprintf(offset, sizeof offset, "%zu(0x%zx)", m_shapeBody, m_shapeBody);
    // The long header is 6 bytes, a 2-byte code and length word plus a 4-byte length.
    EXPECT_EQ(m_shapeBody, m_shapeRecord + 6);
    EXPECT_EQ(lines[3], (std::vector<std::string>{"Data Size", "15(0xf)"}));
    EXPECT_EQ(lines[4], (std::vector<std::string>{"Offset", offset}));
    // In twips: xmin -200 / 20 = -10.00, ymin 100 / 20 = 5.00, width (2000 + 200) / 20 = 110,
    // height (1100 - 100) / 20 = 50.
    EXPECT_EQ(lines[5], (std::vector<std::string>{"Bounds", "(-10.00, 5.00)[110 x 50]"}));
}

TEST_F(PanelMovie, GroupsRootAndFramesListTheirColumns)
{
    const struct {
        std::string item;
        Lines lines;
    } cases[] = {
        {"Shape", {{"Shape", "Tag Id", "Used Images"}, {"1", "1", " "}, {"2", "2", " "}}},
        {"m.swf", {{"Character", "Tag Id", "Used Characters"}}},
        {"Frame/frame 5",
         {{"Layer", "Character", "Name", "Position", "Transform", "Color Effect"}}},
        {"Frame", {{"Layer", "Character", "Name", "Position", "Transform", "Color Effect"}}},
    };
    for (const auto& c : cases) {
        const CliResult r = Cli({"panel", m_movie, "--tab", "taginfo", "--item", c.item});
        ASSERT_EQ(r.status, 0) << c.item << r.err;
        const Lines lines = Cells(r.out);
        // Frame 5's rows have positions and transforms this test does not fix, so only chosen
        // cells are compared.
        if (c.item != "Frame/frame 5") {
            EXPECT_EQ(lines, c.lines) << c.item;
            continue;
        }
        // Four placements by depth; the names escaped, not interpreted.
        EXPECT_EQ(lines[0], c.lines[0]);
        ASSERT_EQ(lines.size(), 5u) << r.out;
        for (int d = 1; d <= 4; ++d) {
            // All four depths are listed at frame 5, including the two placed in frame 1 that are
            // still shown.
            EXPECT_EQ(lines[d][0], std::to_string(d));
            EXPECT_EQ(lines[d][1], d == 2 || d == 3 ? "shape2" : "shape1");
        }
        EXPECT_EQ(lines[3][2], "btn");
        // The tab in the name is escaped to backslash-t, and the markup is left as literal text.
        EXPECT_EQ(lines[4][2], "<b>a\\tb</b>");
    }
}

TEST_F(PanelMovie, InstancesAreListedOnceWhereTheyArePlaced)
{
    // The unnamed placement at depth 2 is left out; each named one appears once, at the frame
    // where it was placed.
    const CliResult r = Cli({"panel", m_movie, "--tab", "instance"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines expected{{"Name", "Sprite", "Location"},
                         {"first", "shape 1", "Main Movie, Frame 1"},
                         {"btn", "shape 2", "Main Movie, Frame 5"},
                         {"<b>a\\tb</b>", "shape 1", "Main Movie, Frame 5"}};
    EXPECT_EQ(Cells(r.out), expected);
}

TEST_F(PanelMovie, EachLabelOfAFrameIsListed)
{
    // Both labels of frame 1 get their own row, in tag order.
    const CliResult r = Cli({"panel", m_movie, "--tab", "label"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines expected{{"Frame Name", "Location", "Frame Number"},
                         {"start", "Main Movie", "frame 1"},
                         {"again", "Main Movie", "frame 1"},
                         {"five", "Main Movie", "frame 5"}};
    EXPECT_EQ(Cells(r.out), expected);
}

TEST_F(PanelMovie, MovieInfoShowsTheHeaderAndBackground)
{
    const CliResult r = Cli({"panel", m_movie});
    ASSERT_EQ(r.status, 0) << r.err;
    // Version, size and rate are whatever MovieBytes writes; the frame count follows from the five
    // ShowFrame calls.
    const auto p = Properties(Cells(r.out));
    EXPECT_EQ(p.at("SWF Version"), "10");
    EXPECT_EQ(p.at("File Type"), "Normal SWF");
    EXPECT_EQ(p.at("Width x Height"), "400*300(px)");
    EXPECT_EQ(p.at("Frame Rate"), "12");
    EXPECT_EQ(p.at("Frame Number"), "5");
    EXPECT_EQ(p.at("Background Color"), "(255.00,102.00,0.00)");
}

// What panel_walk.py says of one movie.
struct PanelWalk {
    // Set from the walker's "skip" line for a movie; such movies are not compared.
    bool skip = false;
    int version = 0, width = 0, height = 0, rate = 0, frames = 0;
    uint64_t length = 0;
    std::vector<int> bg;
    struct Record {
        int code, id;
        unsigned long body, length;
        std::vector<int> rect;
    };
    // Keyed by body offset, so the panel's Offset value finds the matching record.
    std::map<unsigned long, Record> records;  // by body offset
    std::multiset<std::tuple<std::string, int, int>> instances, labels;  // text, owner, frame
};

// Runs the script once over all movies, writing its output to a file. If the tool fails, the map
// comes back empty, which the caller's size check then reports.
std::map<std::string, PanelWalk> WalkPanels(const std::vector<std::string>& movies)
{
    std::vector<std::string> args{"/usr/bin/python3", SourceDir() + "Vexorin/panel_walk.py"};
    args.insert(args.end(), movies.begin(), movies.end());
    ScratchDir dir;
    std::map<std::string, PanelWalk> walks;
    if (!RunTool(args, dir.file("walk.txt"))) return walks;
    std::ifstream in(dir.file("walk.txt"));
    PanelWalk* w = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // "movie " is six characters; the rest of the line is the path, which the later lines of
        // that block describe.
        if (kind == "movie") w = &walks[line.substr(6)];
        // Lines before the first "movie" line have no movie to belong to and are ignored.
        if (!w) continue;
        auto rest = [&words] {
            std::string text;
            std::getline(words, text);
            // Drops the single space after the last number read; spaces inside the text are kept.
            return text.empty() ? text : text.substr(1);
        };
        if (kind == "skip") w->skip = true;
        if (kind == "header") words >> w->version >> w->length >> w->width >> w->height >> w->rate >> w->frames;
        if (kind == "bg") {
            w->bg.resize(3);
            words >> w->bg[0] >> w->bg[1] >> w->bg[2];
        }
        if (kind == "record") {
            PanelWalk::Record r{};
            words >> r.code >> r.id >> r.body >> r.length;
            // Whatever integers remain make up the rectangle, so a record without one has an empty
            // rect.
            for (int v; words >> v;) r.rect.push_back(v);
            w->records[r.body] = r;
        }
        if (kind == "instance" || kind == "label") {
            int owner = 0, frame = 0, depth = 0;
            words >> owner >> frame;
            // The depth is read only to get past it to the text; it is not kept.
            if (kind == "instance") words >> depth;
            (kind == "instance" ? w->instances : w->labels).insert({rest(), owner, frame});
        }
    }
    return walks;
}

bool Printable(const std::string& text)
{
    // Rejects spaces, control bytes, bytes outside ASCII (whether char is signed or not) and
    // backslashes, since the panel escapes those and would not match the raw text.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F && c != '\\'; });
}

// "Main Movie, Frame 5" gives (0, 5); "Sprite 12, Frame 3" gives (12, 3).
std::pair<int, int> OwnerAndFrame(const std::string& location)
{
    // rfind takes the last ", Frame ", and the 8 skips exactly that text; a location without it
    // gives (-1, -1).
    const size_t comma = location.rfind(", Frame ");
    if (comma == std::string::npos) return {-1, -1};
    const int frame = std::atoi(location.c_str() + comma + 8);
    const std::string owner = location.substr(0, comma);
    if (owner == "Main Movie") return {0, frame};
    const size_t space = owner.rfind(' ');
    // The owner id is the last word of the owner text; with no space it is -1.
    return {space == std::string::npos ? -1 : std::atoi(owner.c_str() + space + 1), frame};
}

std::string BoundsOf(const std::vector<int>& r)
{
    // Twips become pixels through float, so the printed value matches one held at float precision.
    // {-200, 2000, 100, 1100} gives "(-10.00, 5.00)[110 x 50]".
    const auto f = [](int64_t twips) { return static_cast<double>(static_cast<float>(twips / 20.0)); };
    char text[160];
    std::snprintf(text, sizeof text, "(%0.2f, %0.2f)[%0.0f x %0.0f]", f(r[0]), f(r[2]),
                  f(static_cast<int64_t>(r[1]) - r[0]), f(static_cast<int64_t>(r[3]) - r[2]));
    return text;
}

// Reads the decimal part of a panel value: "123(0x7b)" gives 123.
unsigned long Leading(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 10); }

TEST_F(PanelFixtures, AgreeWithAnIndependentWalk)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<std::string> movies;
    for (const char* named : {"corpus/from_gnash/misc-ming.all/BitmapDataDraw", "corpus/avm2/place_and_lookup/swf10",
                              "real/soundmanager2_flash9.swf"}) {
        const std::string path = Fixture(named);
        // A name that resolves to a .swf file is used as is. Otherwise every fixture whose path
        // contains the name becomes a test movie.
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".swf") == 0) {
            movies.push_back(path);
            continue;
        }
        for (const std::string& f : FixtureFiles(".swf"))
            if (f.find(std::string("/") + named) != std::string::npos) movies.push_back(f);
    }
    const std::vector<std::string> all = FixtureFiles(".swf");
    // Every fifth fixture is added unless it is already listed, spreading the check over the
    // corpus.
    for (size_t i = 0; i < all.size(); i += 5)
        if (std::find(movies.begin(), movies.end(), all[i]) == movies.end()) movies.push_back(all[i]);
    const std::map<std::string, PanelWalk> walks = WalkPanels(movies);
    // The walker must describe every movie given to it; an empty map from a failed run fails here.
    ASSERT_EQ(walks.size(), movies.size());

    int resources = 0, compared = 0;
    for (const std::string& path : movies) {
        const PanelWalk& w = walks.at(path);
        if (w.skip) continue;
        std::string reason;
        std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
        // Movies the program cannot open are skipped without failing; only opened ones count as
        // compared.
        if (!movie) continue;
        ++compared;
        // Movie Info, through the command.
        const CliResult info = Cli({"panel", path});
        ASSERT_EQ(info.status, 0) << path << info.err;
        const auto p = Properties(Cells(info.out));
        EXPECT_EQ(p.at("File Size"), GroupedSize(w.length)) << path;
        EXPECT_EQ(p.at("SWF Version"), std::to_string(w.version)) << path;
        EXPECT_EQ(p.at("Width x Height"), std::to_string(w.width) + "*" + std::to_string(w.height) + "(px)") << path;
        EXPECT_EQ(p.at("Frame Rate"), std::to_string(w.rate)) << path;
        EXPECT_EQ(p.at("Frame Number"), std::to_string(w.frames)) << path;
        if (!w.bg.empty()) {
            char colour[64];
            std::snprintf(colour, sizeof colour, "(%d.00,%d.00,%d.00)", w.bg[0], w.bg[1], w.bg[2]);
            EXPECT_EQ(p.at("Background Color"), colour) << path;
        }
        // Tag Info of every image, shape, sound and text.
        for (int g : {kGroupShape, kGroupImage, kGroupSound, kGroupText}) {
            const TREENAMES* group = movie->m_pGroups[g];
            if (!group) continue;
            for (const auto& child : group->children) {
                const InfoTable t = TagInfoTable(*movie, child.get(), FirstChildType(child.get(), 0));
                std::map<std::string, std::string> props;
                for (const auto& row : t.rows) props.emplace(row[0], row[1]);
                // The panel's offset is the key into the walker's records, so a shape missing from
                // the walk fails here.
                const unsigned long body = Leading(props["Offset"]);
                const auto it = w.records.find(body);
                ASSERT_NE(it, w.records.end()) << path << " " << child->name << " offset " << props["Offset"];
                const PanelWalk::Record& r = it->second;
                char size[64], offset[64];
                std::snprintf(size, sizeof size, "%lu(0x%lx)", r.length, r.length);
                std::snprintf(offset, sizeof offset, "%lu(0x%lx)", r.body, r.body);
                EXPECT_EQ(props["Data Size"], size) << path << " " << child->name;
                EXPECT_EQ(props["Offset"], offset) << path << " " << child->name;
                // A record with id 0 has no Tag ID to compare.
                if (r.id) {
                    EXPECT_EQ(props["Tag ID"], std::to_string(r.id)) << path << " " << child->name;
                }
                if ((g == kGroupShape || g == kGroupText) && r.rect.size() == 4) {
                    EXPECT_EQ(props["Bounds"], BoundsOf(r.rect)) << path << " " << child->name;
                }
                ++resources;
            }
        }
        // Instances and labels (printable names only: older movies' texts are
        // converted from their code page).
        std::multiset<std::tuple<std::string, int, int>> instances, labels, expectInstances, expectLabels;
        for (const auto& row : InstanceTable(*movie).rows) {
            const auto [owner, frame] = OwnerAndFrame(row[2]);
            if (Printable(row[0])) instances.insert({row[0], owner, frame});
        }
        for (const auto& row : LabelTable(*movie).rows) {
            // The frame cell reads "frame N"; six characters skip "frame ".
            const int frame = std::atoi(row[2].c_str() + 6);
            // Adding ", Frame 0" lets OwnerAndFrame parse the sprite's number from a location that
            // has no frame part.
            const int owner = row[1] == "Main Movie" ? 0 : OwnerAndFrame(row[1] + ", Frame 0").first;
            if (Printable(row[0])) labels.insert({row[0], owner, frame});
        }
        for (const auto& e : w.instances)
            if (Printable(std::get<0>(e))) expectInstances.insert(e);
        for (const auto& e : w.labels)
            if (Printable(std::get<0>(e))) expectLabels.insert(e);
        EXPECT_EQ(instances, expectInstances) << path;
        EXPECT_EQ(labels, expectLabels) << path;
    }
    // These minimums make the test fail if filtering or skipping quietly leaves too little
    // compared.
    EXPECT_GE(compared, 100);
    EXPECT_GT(resources, 80);
}

}  // namespace
}  // namespace vex::test
