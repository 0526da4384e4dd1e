// Buttons read from DefineButton and DefineButton2 records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lib() is the library the button looks characters up in: a record naming an id that Define did
// not add is skipped.
class ButtonTest : public kro_test::ModelTest {
protected:
    // A placeholder object for each id.
    void Define(std::initializer_list<uint16_t> ids)
    {
        for (uint16_t id : ids) {
            // A bare kroObj is enough for a record to be placed, since only its id is matched.
            auto* obj = new kroObj();
            obj->m_id = id;
            Lib().AddObj(obj, false);
        }
    }
};

// A record with its long header.
Bytes Tag(uint16_t code, const Bytes& body)
{
    // Long header: 0x3F in the low six bits says a 32-bit length follows, and the code fills the
    // upper ten bits, low byte first. Code 34 gives 0xBF, 0x08.
    Bytes t{static_cast<uint8_t>((code << 6) | 0x3F), static_cast<uint8_t>(code >> 2)};
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The body's length only, low byte first.
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(n >> (8 * i)));
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A DefineButton2 record without filters: flags, id, depth, empty matrix and colour transform.
Bytes Record2(uint8_t flags, uint16_t id, uint16_t depth, const Bytes& extra = {})
{
    // Flags, then id and depth low byte first, then a zero byte for a matrix with no fields and
    // one for a colour transform with no parts. Extra bytes follow these, which is where a filter
    // list is read when the flags ask for one.
    Bytes r{flags, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(depth),
            static_cast<uint8_t>(depth >> 8), 0x00, 0x00};
    Append(r, extra);
    return r;
}

// DefineButton2 of id 1: records, end byte, then the given condition records.
Bytes Button2(const Bytes& records, const Bytes& conditions, bool withActions = true)
{
    Bytes body{0x01, 0x00, 0x00};
    // The offset counts from its own first byte: its two bytes, the records and their end byte.
    // Seven bytes of records give 10. Zero means there are no condition actions.
    const size_t offset = withActions ? 2 + records.size() + 1 : 0;
    body.push_back(static_cast<uint8_t>(offset));
    body.push_back(static_cast<uint8_t>(offset >> 8));
    Append(body, records);
    // End of the button records; any condition records follow directly.
    body.push_back(0);
    Append(body, conditions);
    return Tag(kTagDefineButton2, body);
}

// The version is passed on to the actions, which ConditionRecordsBecomeBlocks checks as 8.
std::unique_ptr<kroButton> Parse(const Bytes& tag, uint32_t version = 8)
{
    auto b = std::make_unique<kroButton>();
    b->SetData(tag.data(), static_cast<uint32_t>(tag.size()));
    b->ParseButton(version);
    return b;
}

// Per frame of the state layer, how many keys place something.
std::string StateKeys(const kroLayer& layer)
{
    std::string s;
    // One digit per state frame, in up, over, down, hit order. A record placed in up and hit gives
    // "1001".
    for (const auto& fc : layer.m_frameClips) s += std::to_string(fc->m_keys.size());
    return s;
}

size_t KeyCount(const kroButton& b)
{
    // Sums keys over every layer and frame, so one record with all four state bits counts four.
    size_t n = 0;
    for (const auto& layer : b.m_pMovieClip->m_layerList)
        for (const auto& fc : layer->m_frameClips) n += fc->m_keys.size();
    return n;
}

TEST_F(ButtonTest, NewButtonHasOneLayerOfFourStates)
{
    kroButton b;
    EXPECT_EQ(b.m_objType, kroTypeButton);
    ASSERT_EQ(b.m_pMovieClip->m_layerList.size(), 1u);
    EXPECT_EQ(b.m_pMovieClip->m_layerList[0]->m_name, "Layer 1");
    EXPECT_EQ(StateKeys(*b.m_pMovieClip->m_layerList[0]), "0000");
    EXPECT_EQ(b.m_pMovieClip->m_nExtra, 0x80000000u);
    EXPECT_EQ(b.m_pMovieClip->m_pOwner, &b);
    EXPECT_FALSE(b.m_pAction);
}

TEST_F(ButtonTest, StateFlagsPickTheFrames)
{
    const struct {
        uint8_t flags;
        const char* keys;
    } cases[] = {{0x0F, "1111"}, {0x08, "0001"}, {0x01, "1000"}, {0x06, "0110"}};
    Define({5});
    for (const auto& c : cases) {
        auto b = Parse(Button2(Record2(c.flags, 5, 1), {}, false));
        ASSERT_EQ(b->m_pMovieClip->m_layerList.size(), 1u);
        EXPECT_EQ(StateKeys(*b->m_pMovieClip->m_layerList[0]), c.keys) << int(c.flags);
        EXPECT_TRUE(b->m_bButton2);
        EXPECT_EQ(b->m_id, 1);
        EXPECT_FALSE(b->m_pAction);  // action offset 0
    }
}

TEST_F(ButtonTest, DepthsMakeLayersTopFirst)
{
    Define({5});
    Bytes records = Record2(0x01, 5, 1);
    Append(records, Record2(0x01, 5, 2));
    Append(records, Record2(0x01, 5, 3));
    // Id 99 was never defined, so depth 4 gets no layer and no key.
    Append(records, Record2(0x01, 99, 4));  // not in the library: skipped
    auto b = Parse(Button2(records, {}, false));
    std::string names;
    for (const auto& l : b->m_pMovieClip->m_layerList) names += l->m_name + ";";
    // Layers run from the highest depth down, each named after its depth.
    EXPECT_EQ(names, "Layer 3;Layer 2;Layer 1;");
    // The top layer's first key keeps the record's depth and points at the library object itself.
    const kroCharacterKey& key = *b->m_pMovieClip->m_layerList[0]->m_frameClips.front()->m_keys.front();
    EXPECT_EQ(key.m_depth, 3);
    EXPECT_EQ(key.m_obj, Lib().FindObjByID(5));
}

TEST_F(ButtonTest, ConditionRecordsBecomeBlocks)
{
    Define({5});
    // Each condition record has a size word (the distance to the next record, 0 on the last), a
    // condition word and action bytes. In "two records", size 6 ends the first after 06 00, and
    // the second, of size 0, runs to the end. A size of 0x40 points past the end and drops that
    // record. A size of 2 is smaller than its own four-byte header.
    const struct {
        const char* what;
        Bytes conditions;
        std::vector<std::pair<uint16_t, Bytes>> blocks;
    } cases[] = {
        {"two records", {0x06, 0x00, 0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0x04, 0x00, 0x07, 0x00},
         {{8, {0x06, 0x00}}, {4, {0x07, 0x00}}}},
        {"size past the end", {0x06, 0x00, 0x08, 0x00, 0x06, 0x00, 0x40, 0x00, 0x04, 0x00, 0x07, 0x00},
         {{8, {0x06, 0x00}}}},
        {"size below its own header", {0x02, 0x00, 0x08, 0x00, 0x06, 0x00}, {}},
        {"last record with nothing after it", {0x00, 0x00, 0x08, 0x00}, {}},
        {"cut condition word", {0x00, 0x00, 0x08}, {}},
    };
    for (const auto& c : cases) {
        auto b = Parse(Button2(Record2(0x01, 5, 1), c.conditions));
        std::vector<std::pair<uint16_t, Bytes>> got;
        // When no condition survives, m_pAction may stay null, which the empty expectations
        // accept.
        if (b->m_pAction)
            for (const BinActionSeg& s : b->m_pAction->m_codeBlocks) got.emplace_back(s.flags, s.data);
        EXPECT_EQ(got, c.blocks) << c.what;
        if (b->m_pAction) {
            // The blocks are kept as bytes, not as source code.
            EXPECT_FALSE(b->m_pAction->m_useSourceCode);
            EXPECT_EQ(b->m_pAction->m_type, actionSegButton);
            EXPECT_EQ(b->m_pAction->m_swfVersion, 8u);
        }
    }
}

TEST_F(ButtonTest, DefineButtonAlwaysHasItsActionBlock)
{
    Define({5});
    // DefineButton: id 2, then one record set for all four states, with its empty matrix byte.
    Bytes body{0x02, 0x00};
    Append(body, {0x0F, 0x05, 0x00, 0x01, 0x00, 0x00});  // record, matrix
    body.push_back(0);
    // DefineButton has no condition words, so the whole action list, end byte included, becomes
    // one block.
    body.push_back(0);  // the action list: its end byte only
    auto b = Parse(Tag(kTagDefineButton, body));
    EXPECT_FALSE(b->m_bButton2);
    EXPECT_EQ(b->m_id, 2);
    EXPECT_EQ(StateKeys(*b->m_pMovieClip->m_layerList[0]), "1111");
    ASSERT_TRUE(b->m_pAction);
    ASSERT_EQ(b->m_pAction->m_codeBlocks.size(), 1u);
    EXPECT_EQ(b->m_pAction->m_codeBlocks.front().data, Bytes{0x00});
    // Other tags are left alone.
    auto other = Parse(Tag(kTagDoAction, {0x00}));
    // A tag that is not a button leaves the id at 0 and creates no actions.
    EXPECT_EQ(other->m_id, 0);
    EXPECT_FALSE(other->m_pAction);
}

TEST_F(ButtonTest, PlacedButtonsCarryCopiesOfTheirActions)
{
    // A button with one condition block, used as a character that the outer button's record
    // places.
    auto* inner = new kroButton();
    inner->m_id = 7;
    inner->m_pAction = std::make_unique<kroAction>();
    inner->m_pAction->m_type = actionSegButton;
    inner->m_pAction->m_codeBlocks.push_back(BinActionSeg{{0x06, 0x00}, 8, 0, false});
    Lib().AddObj(inner, false);
    // Flags 0x03 set up and over, so there are two keys and each needs its own copy.
    auto b = Parse(Button2(Record2(0x03, 7, 1), {}, false));
    const kroLayer& layer = *b->m_pMovieClip->m_layerList[0];
    int copies = 0;
    for (const auto& fc : layer.m_frameClips)
        for (const auto& key : fc->m_keys) {
            ASSERT_TRUE(key->m_action);
            // Each key holds a copy, not the library button's own action object.
            EXPECT_NE(key->m_action.get(), inner->m_pAction.get());
            EXPECT_EQ(key->m_action->m_codeBlocks.size(), 1u);
            ++copies;
        }
    EXPECT_EQ(copies, 2);
}

// A 32-bit value, low byte first.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Filter lists: kinds read, a convolution skipped by its layout, an unknown
// id ending the records, colour counts beyond the record.
TEST_F(ButtonTest, FilterLists)
{
    Define({5});
    // Shadow (id 0): colour, two blur values, angle and distance as 32-bit values. Strength
    // follows as bytes 0x00, 0x01, which read low first give 0x100, and then a flags byte.
    Bytes shadow{0};
    for (uint32_t v : {0xFF0000FFu, 0x10000u, 0x20000u, 3u, 4u}) Append(shadow, U32(v));
    Append(shadow, {0x00, 0x01, 0x21});
    // Blur (id 1): two 32-bit blur values and one passes byte.
    Bytes blur{1};
    Append(blur, U32(0x30000));
    Append(blur, U32(0x40000));
    blur.push_back(2);
    // Convolution (id 5): a 2 x 1 matrix needs a divisor, a bias, two values and a colour, which
    // is five 32-bit words, then a flags byte.
    Bytes convolution{5, 2, 1};  // 2 x 1 matrix
    for (int i = 0; i < 2 + 2 + 1; ++i) Append(convolution, U32(0));
    convolution.push_back(0);
    // Id 4 claims 200 colours, far more than the bytes that follow.
    Bytes hugeGradient{4, 200, 1, 2, 3};

    const struct {
        const char* what;
        Bytes filters;  // count and filters
        std::vector<int> ids;  // filters of each placement
        size_t placements;     // of this record and of a second record after it
    } cases[] = {
        {"shadow then blur", [&] { Bytes f{2}; Append(f, shadow); Append(f, blur); return f; }(), {0, 1}, 2},
        {"convolution skipped", [&] { Bytes f{2}; Append(f, convolution); Append(f, blur); return f; }(), {1}, 2},
        {"unknown id ends the records", [&] { Bytes f{1, 9}; return f; }(), {}, 0},
        {"colour count beyond the record", [&] { Bytes f{1}; Append(f, hugeGradient); return f; }(), {}, 0},
    };
    for (const auto& c : cases) {
        // Flags 0x11 set the up state plus a filter list after the colour transform. A plain
        // record at depth 2 follows it.
        Bytes records = Record2(0x11, 5, 1, c.filters);
        Append(records, Record2(0x01, 5, 2));
        auto b = Parse(Button2(records, {0x00, 0x00, 0x08, 0x00, 0x06, 0x00}));
        // When a filter list stops the reading, the record after it is lost as well, which gives
        // zero placements.
        EXPECT_EQ(KeyCount(*b), c.placements) << c.what;
        // Condition actions are found by their offset whatever became of the records.
        ASSERT_TRUE(b->m_pAction) << c.what;
        EXPECT_EQ(b->m_pAction->m_codeBlocks.size(), 1u) << c.what;
        if (!c.placements) continue;
        const kroLayer* layer = b->m_pMovieClip->GetLayer("Layer 1");
        ASSERT_TRUE(layer);
        const kroCharacter* ch = layer->m_frameClips.front()->m_keys.front()->GetCharacter(0);
        std::vector<int> ids;
        for (const auto& f : ch->m_filters) ids.push_back(f->m_nFilterID);
        EXPECT_EQ(ids, c.ids) << c.what;
        if (!ids.empty() && ids[0] == 0) {
            const auto* s = dynamic_cast<const CSWFFilterShadow*>(ch->m_filters[0].get());
            ASSERT_TRUE(s);
            EXPECT_EQ(s->m_color, 0xFF0000FFu);
            EXPECT_EQ(s->m_distance, 4u);
            // 0x100 comes from the strength bytes 0x00, 0x01 read low first.
            EXPECT_EQ(s->m_strength, 0x100);
        }
    }
}

TEST_F(ButtonTest, StreamCopyAndClone)
{
    Define({5});
    // A depth-2 record with all four states gives two layers and four keys.
    auto b = Parse(Button2(Record2(0x0F, 5, 2), {0x00, 0x00, 0x08, 0x00, 0x06, 0x00}));
    oBinStream s;
    b->WriteToBinStream(s);
    kroButton back;
    ASSERT_TRUE(kro_test::ReadWhole(back, s));
    EXPECT_TRUE(back.m_bButton2);
    EXPECT_EQ(back.m_pMovieClip->m_layerList.size(), 2u);
    EXPECT_EQ(KeyCount(back), 4u);
    // The stream keeps the timeline and the DefineButton2 flag, but the condition actions are gone
    // after reading.
    EXPECT_FALSE(back.m_pAction);  // the actions are not stored

    std::unique_ptr<kroObj> clone(b->Clone());
    auto* c = dynamic_cast<kroButton*>(clone.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(KeyCount(*c), 4u);
    ASSERT_TRUE(c->m_pAction);
    EXPECT_NE(c->m_pAction.get(), b->m_pAction.get());
    // The clone owns its own actions, and its timeline's owner is the clone, not the source.
    EXPECT_EQ(c->m_pMovieClip->m_pOwner, c);
    std::list<kroObj*> used;
    c->GetUsedObjs(used);
    // The one library character that all four keys place.
    EXPECT_EQ(used.size(), 1u);
    kroBSound sound;
    EXPECT_EQ(std::unique_ptr<kroObj>(sound.Clone()) != nullptr, true);
}

// Every button of the shared movies, with placeholders for the characters
// its records name, agrees with a parse written apart in Python; its
// condition blocks pack and unpack to the same blocks.
TEST_F(ButtonTest, FixtureButtonsAgreeWithAnIndependentCount)
{
    VEX_REQUIRE_FIXTURES();
    // The expected counts come from a separate script, so the test is skipped where it cannot run.
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/button_counts.py"};
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir()))
        if (e.is_regular_file() && e.path().extension() == ".swf") args.push_back(e.path().string());
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("buttons.txt");
    // Each output line holds the movie path, then the tag's offset, the key count, the block
    // count, and comma-separated character ids or "-".
    ASSERT_TRUE(vex::test::RunTool(args, listing));
    std::ifstream in(listing);
    std::map<std::string, std::unique_ptr<CSWFParse>> movies;
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string w; split >> w;) words.push_back(w);
        ASSERT_GE(words.size(), 5u) << line;
        const size_t n = words.size();
        size_t tail = 4;
        // Paths may hold spaces, so the path is cut off from the end. "a b.swf 120 4 1 5,7" has a
        // tail of 4 separators plus 3+1+1+3 characters, 12 in all, and 19 − 12 leaves "a b.swf".
        for (size_t i = n - 4; i < n; ++i) tail += words[i].size();
        const std::string path = line.substr(0, line.size() - tail);
        // Each movie is parsed once and reused for its later buttons.
        auto& movie = movies[path];
        if (!movie) {
            movie = std::make_unique<CSWFParse>();
            ASSERT_TRUE(movie->ParseFileStructure(path.c_str(), true)) << path;
        }
        const uint32_t offset = static_cast<uint32_t>(std::stoul(words[n - 4]));
        ASSERT_LT(offset, movie->m_nDataLength);
        // Deletes this thread's keeper and its library, so placeholders defined for an earlier
        // line are gone.
        kroDataKeeper::ReleaseInstance();
        if (words[n - 1] != "-") {
            // Only ids not yet in the new library are defined, so ids repeated in one list are
            // added once.
            std::istringstream ids(words[n - 1]);
            for (std::string id; std::getline(ids, id, ',');)
                if (!Lib().FindObjByID(static_cast<uint16_t>(std::stoul(id)))) Define({static_cast<uint16_t>(std::stoul(id))});
        }
        auto b = std::make_unique<kroButton>();
        // Reading starts at the tag header, with the rest of the movie after it.
        b->SetData(movie->m_pData + offset, movie->m_nDataLength - offset);
        b->ParseButton(movie->m_nVersion);
        EXPECT_EQ(KeyCount(*b), std::stoul(words[n - 3])) << line;
        const size_t blocks = b->m_pAction ? b->m_pAction->m_codeBlocks.size() : 0;
        EXPECT_EQ(blocks, std::stoul(words[n - 2])) << line;
        if (b->m_pAction) {
            // Packing the blocks and unpacking them again must give back the same flags and bytes
            // in the same order.
            const std::vector<uint8_t> packed = b->m_pAction->GetBinCode();
            kroAction again;
            again.m_type = actionSegButton;
            again.m_useSourceCode = false;
            EXPECT_TRUE(again.SetBinCode(packed.data(), static_cast<int64_t>(packed.size())));
            EXPECT_EQ(again.m_codeBlocks.size(), blocks);
            auto x = again.m_codeBlocks.begin();
            for (const BinActionSeg& s : b->m_pAction->m_codeBlocks) {
                // The walk stops at the shorter list; the size check above already reports any
                // mismatch.
                if (x == again.m_codeBlocks.end()) break;
                EXPECT_EQ(x->data, s.data);
                EXPECT_EQ(x->flags, s.flags);
                ++x;
            }
        }
        ++compared;
    }
    RecordProperty("buttons", compared);
    // An empty listing would otherwise pass silently.
    EXPECT_GT(compared, 0);
}

}  // namespace
