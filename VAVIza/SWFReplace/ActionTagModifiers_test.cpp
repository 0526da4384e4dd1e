/*
 * Tests drive each action-record modifier over record bodies taken from a generated test movie.
 * Each test builds the movie with Records for a pair of strings and a version, indexes its action
 * blocks by owner record, and creates each owner's modifier through CreateActionTagModifier. It
 * feeds the modifier the body without its header, then compares Output and IsModified with bodies
 * built on their own by ExpectedBody, Place2Body or Cat. In the string-mode tests the StringMap
 * replaces "bb" with "bbXYZ". The compiled-mode test writes bytecode files into the movie's
 * directory.
 */
#include "VAVIza/SWFReplace/ActionTagModifiers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/ScriptReplace_test.h"

namespace {

using namespace scripttest;
using vex::test::TagRecord;

// The owner's modifier, set up as the drivers set it up, over `body`.
std::unique_ptr<ActionTagModifier> Modifier(CSWFTag* owner, const std::vector<CSWFActionSegment*>& blocks,
                                            const Bytes& body, int version)
{
    // The body is passed apart from the blocks, so a test can hand in a patched or cut body while
    // keeping the blocks the reader found in the intact movie.
    auto m = CreateActionTagModifier(owner, blocks, static_cast<uint32_t>(version));
    m->SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    return m;
}

Bytes BodyOf(const TestMovie& movie, const CSWFTag* tag)
{
    const Bytes record = movie.Record(tag);
    // The low six bits of the first header byte hold the length; when all of them are set (0x3F) a
    // 32-bit length follows, giving a 6-byte header instead of 2.
    const size_t header = (record.at(0) & 0x3F) == 0x3F ? 6 : 2;
    return Bytes(record.begin() + header, record.end());
}

}  // namespace

TEST(ActionTagModifiersTest, StringModeRebuildsEveryRecordAroundItsBlocks)
{
    StringMap strings(StringMap::Map{{"bb", "bbXYZ"}});
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {{"bb", "cc"}, {"cc", "bb"}, {"bb", "bb"}, {"cc", "dd"}};
    for (int version : {5, 6, 10}) {
        for (const auto& p : pairs) {
            TestMovie movie(Records(p.a, p.b, version), static_cast<uint8_t>(version));
            ASSERT_TRUE(movie.ok);
            const ASSegIndex index = movie.Index();
            // From version 10 on, Records yields one more record that owns blocks, so the index
            // holds 6 owners instead of 5.
            ASSERT_EQ(index.size(), version >= 10 ? 6u : 5u);
            for (const auto& [owner, blocks] : index) {
                SCOPED_TRACE(std::to_string(version) + " " + p.a + p.b + " record " + std::to_string(owner->Code()));
                auto m = Modifier(owner, blocks, BodyOf(movie, owner), version);
                m->Modify();
                // grow mirrors the StringMap: only "bb" changes. For the pair {"cc","dd"} the
                // expected body equals the original, so the modifier must report no change and
                // give empty output.
                const auto grow = [](const std::string& s) { return s == "bb" ? s + "XYZ" : s; };
                const Bytes want = ExpectedBody(owner->Code(), grow(p.a), grow(p.b), version);
                const bool changed = want != BodyOf(movie, owner);
                EXPECT_EQ(m->IsModified(), changed);
                EXPECT_EQ(m->Output(), changed ? want : Bytes());
            }
        }
    }
}

TEST(ActionTagModifiersTest, PlacementBlocksAreTakenInOffsetOrderAndAButtonWithoutBlockDoesNothing)
{
    StringMap strings(StringMap::Map{{"bb", "bbXYZ"}});
    TestMovie movie(Records("bb", "bb", 6), 6);
    ASSERT_TRUE(movie.ok);
    auto [place, blocks] = movie.Owner(26);
    ASSERT_EQ(blocks.size(), 2u);
    // Reversed, the blocks reach the PlaceObject modifier out of offset order; it must still place
    // both.
    std::reverse(blocks.begin(), blocks.end());
    auto m = Modifier(place, blocks, BodyOf(movie, place), 6);
    m->Modify();
    EXPECT_EQ(m->Output(), Place2Body("bbXYZ", "bbXYZ", 6));

    auto [button, buttonBlocks] = movie.Owner(7);
    // A DefineButton modifier given no block has a null segment and must produce nothing.
    auto none = Modifier(button, {}, BodyOf(movie, button), 6);
    none->Modify();
    EXPECT_FALSE(none->IsModified());
    EXPECT_TRUE(none->Output().empty());
}

TEST(ActionTagModifiersTest, DamagedRecordsAreLeftAsTheyWere)
{
    StringMap strings(StringMap::Map{{"bb", "bbXYZ"}});
    TestMovie movie(Records("bb", "bb", 6), 6);
    ASSERT_TRUE(movie.ok);
    auto [button2, buttonBlocks] = movie.Owner(34);
    auto [place, placeBlocks] = movie.Owner(26);
    const Bytes button2Body = BodyOf(movie, button2), placeBody = BodyOf(movie, place);
    const size_t firstRecordSize = 1 + 2 + 2 + 5 + 2 + 4 + 4;  // flags, depth, id, name, reserved, events
    auto patched = [](Bytes body, size_t at, const Bytes& with) {
        std::copy(with.begin(), with.end(), body.begin() + at);
        return body;
    };
    const struct {
        const char* name;
        CSWFTag* owner;
        std::vector<CSWFActionSegment*> blocks;
        Bytes body;
    } cases[] = {
        {"ActionOffset outside the body", button2, buttonBlocks, patched(button2Body, 3, U16(0xFFF0))},
        {"ActionOffset into the button records", button2, buttonBlocks, patched(button2Body, 3, U16(3))},
        {"a condition size that cuts the first block", button2, buttonBlocks,
         patched(button2Body, 13, U16(4 + Block("bb").size() - 2))},
        {"an oversized ActionRecordSize", place, placeBlocks, patched(placeBody, firstRecordSize, U32(0x7FFFFFFF))},
        {"a body cut inside the clip actions", place, placeBlocks, Bytes(placeBody.begin(), placeBody.end() - 9)},
    };
    // Every damaged case must yield nothing in string mode. In compiled mode, with a file that
    // does not exist, it must give the body back byte for byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Modifier(c.owner, c.blocks, c.body, 6);
        m->Modify();
        EXPECT_FALSE(m->IsModified());
        EXPECT_TRUE(m->Output().empty());
        std::vector<ASSEG_COMPILE_INFO> infos;
        for (CSWFActionSegment* b : c.blocks)
            infos.push_back({b, "", "/nonexistent/never.bytecode"});
        m->ReplaceCompiledByteCode(infos);
        EXPECT_EQ(m->Output(), c.body);
    }
}

TEST(ActionTagModifiersTest, CompiledModePutsTheFilesBytesInPlaceOfTheBlocks)
{
    TestMovie movie(Records("aa", "bb", 6), 6);
    ASSERT_TRUE(movie.ok);
    const Bytes first = Block("compiled first"), second = Block("2nd");
    const std::string one = movie.dir.file("one.bytecode"), two = movie.dir.file("two.bytecode");
    ASSERT_TRUE(WriteFileAtomic(one, first.data(), first.size()));
    ASSERT_TRUE(WriteFileAtomic(two, second.data(), second.size()));
    for (const auto& [owner, blocks] : movie.Index()) {
        SCOPED_TRACE(owner->Code());
        std::vector<ASSEG_COMPILE_INFO> infos;
        for (size_t i = 0; i < blocks.size(); ++i)
            infos.push_back({blocks[i], "", i == 0 ? one : two});
        auto m = Modifier(owner, blocks, BodyOf(movie, owner), 6);
        m->ReplaceCompiledByteCode(infos);
        // Compiled mode leaves IsModified false even though Output holds new bytes.
        EXPECT_FALSE(m->IsModified());
        Bytes want;
        switch (owner->Code()) {
        case 12: want = first; break;
        case 59: want = Cat({U16(5), first}); break;
        case 7: want = Cat({U16(7), {0x01, 5, 0, 1, 0, 0x00}, {0}, first}); break;
        case 34: {
            // ActionOffset 10 counts its own 2 bytes plus these 8 bytes of button records. Each
            // condition size of 4 plus the block's length covers the size field, the condition
            // flags and the block; the last condition's size is 0.
            const Bytes records = {0x01, 5, 0, 1, 0, 0x00, 0x00, 0};
            want = Cat({U16(8), {0}, U16(10), records, U16(4 + first.size()), U16(0x0008), first, U16(0), U16(0x0001),
                        second});
            break;
        }
        case 26:
            // Flags 0x80, 0x20 and 0x02 mark clip actions, a name and a character. The second clip
            // record's size counts one key-code byte before its block, and U32(0) ends the list.
            want = Cat({{0x80 | 0x20 | 0x02}, U16(1), U16(5), Str("inst"), U16(0), U32(0x20003), U32(0x0001),
                        U32(first.size()), first, U32(0x20000), U32(1 + second.size()), {13}, second, U32(0)});
            break;
        }
        EXPECT_EQ(m->Output(), want);

        // A missing compiled file leaves the record as it was.
        infos.back().byteCodeFile = movie.dir.file("missing.bytecode");
        auto again = Modifier(owner, blocks, BodyOf(movie, owner), 6);
        again->ReplaceCompiledByteCode(infos);
        EXPECT_EQ(again->Output(), BodyOf(movie, owner));
    }
}
