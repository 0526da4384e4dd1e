// Action containers: packing, decompiling and the SWF records they write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTButtons.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroBitReader.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vex::swfsdk::test::Hex;
using vex::swfsdk::test::Written;

class ActionContainer : public kro_test::ModelTest {};

// Fills every field that the packers read, so each test case can state a block's bytes, event
// flags, key code and init flag in one expression.
BinActionSeg Block(Bytes data, uint32_t flags = 0, uint8_t key = 0, bool init = false)
{
    BinActionSeg b;
    b.data = std::move(data);
    b.flags = flags;
    b.keyCode = key;
    b.isInitAction = init;
    return b;
}

// Renders blocks as "data/flags/key/init;" so that a whole list compares as one string; a play
// block with condition 8 gives "0600/8/0/0;".
std::string Describe(const std::list<BinActionSeg>& blocks)
{
    std::string s;
    for (const BinActionSeg& b : blocks)
        s += Hex(b.data) + "/" + std::to_string(b.flags) + "/" + std::to_string(b.keyCode) + "/" +
             std::to_string(b.isInitAction) + ";";
    return s;
}

// The text without spaces and tabs (the decompiler's spacing is its own).
std::string Squeezed(const std::string& text)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t') s += c;
    return s;
}

const Bytes kPlay{0x06, 0x00};
const Bytes kStop{0x07, 0x00};

TEST_F(ActionContainer, NewContainerIsEmpty)
{
    kroAction a;
    EXPECT_FALSE(a.HasAction());
    EXPECT_EQ(a.GetBinCodeSize(), 0u);
    EXPECT_FALSE(a.IsAS20Class());
    EXPECT_EQ(a.GetAS20ClassName(), "");
    EXPECT_EQ(a.m_objType, kroTypeAction);
}

// A new container is in source mode, where only m_sourceCode counts; once m_useSourceCode is false
// only m_codeBlocks count, and the leftover text is ignored.
TEST_F(ActionContainer, HasActionLooksAtTheModesOwnContent)
{
    kroAction a;
    a.m_codeBlocks.push_back(Block(kPlay));
    EXPECT_FALSE(a.HasAction());  // source mode, no text
    a.m_sourceCode = "play();";
    EXPECT_TRUE(a.HasAction());
    a.m_useSourceCode = false;
    a.m_codeBlocks.clear();
    EXPECT_FALSE(a.HasAction());  // import mode, the text does not count
}

TEST_F(ActionContainer, PackingByKind)
{
    // Each case gives a kind's packed hex and what SetBinCode rebuilds from it, which need not
    // match the input blocks.
    struct Case {
        uint8_t kind;
        std::list<BinActionSeg> blocks;
        std::string packed;
        std::string back;  // blocks SetBinCode gives back
    } cases[] = {
        {actionSegFrame, {Block(kPlay), Block(kStop)}, "06000700", "06000700/0/0/0;"},
        {actionSegInit, {Block(kPlay, 0, 0, true)}, "0600", "0600/0/0/1;"},
        {actionSegButton, {Block(kPlay, 0x08), Block(kStop, 0x0c00)}, "040008000600" "0400000c0700",
         "0600/8/0/0;0700/3072/0/0;"},
        {actionSegSprite, {Block(kPlay, 0x01), Block(kStop, 0x20000, 65)},
         "01000000" "02000000" "0600" "00000200" "03000000" "41" "0700", "0600/1/0/0;0700/131072/65/0;"},
        {0, {Block(kPlay)}, "", ""},
        {5, {Block(kPlay)}, "", ""},
    };
    // Frame and init blocks are packed back to back with no headers, so two blocks come back as
    // one. Button blocks get a 16-bit length counting the condition word plus the data, so 4 = 2 +
    // 2. Clip blocks get a 32-bit flags word and a 32-bit length; with flag 0x20000 the key byte
    // 0x41 goes before the data and the length grows to 3. Kinds 0 and 5 pack to nothing.
    for (const Case& c : cases) {
        kroAction a;
        a.m_type = c.kind;
        a.m_useSourceCode = false;
        a.m_codeBlocks = c.blocks;
        const Bytes packed = a.GetBinCode();
        EXPECT_EQ(Hex(packed), c.packed) << int(c.kind);
        EXPECT_EQ(a.GetBinCodeSize(), packed.size());
        kroAction b;
        b.m_type = c.kind;
        b.m_useSourceCode = false;
        EXPECT_TRUE(b.SetBinCode(packed.data(), static_cast<int64_t>(packed.size())));
        EXPECT_EQ(Describe(b.m_codeBlocks), c.back) << int(c.kind);
        // In import mode the unpacked blocks go to m_codeBlocks; the test below shows source mode
        // filling m_compiledBlocks instead.
        EXPECT_TRUE(b.m_compiledBlocks.empty());
    }
}

// Lengths that do not fit the input stop the reading; what came before stays.
TEST_F(ActionContainer, SetBinCodeStopsAtTheFirstBadRecord)
{
    struct Case {
        uint8_t kind;
        Bytes in;
        bool whole;
        std::string blocks;
    } cases[] = {
        {actionSegButton, {}, true, ""},
        {actionSegButton, {0x04, 0x00, 0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0x04, 0x00}, true, "0600/8/0/0;"},
        {actionSegButton, {0x01, 0x00, 0x08, 0x00}, false, ""},                            // length below 2
        {actionSegButton, {0x04, 0x00, 0x08, 0x00, 0x06, 0x00, 0x09, 0x00, 0x01}, false, "0600/8/0/0;"},  // past the end
        {actionSegButton, {0x04, 0x00, 0x08, 0x00, 0x06, 0x00, 0x04}, false, "0600/8/0/0;"},  // cut length word
        {actionSegButton, {0x04, 0x00, 0x08}, false, ""},                                  // cut condition
        {actionSegSprite, {0x01, 0, 0, 0, 0x05, 0, 0, 0, 0x06, 0x00}, false, ""},          // length past the end
        {actionSegSprite, {0x00, 0, 2, 0, 0x00, 0, 0, 0}, false, ""},                      // key press without key
        {actionSegSprite, {0x01, 0, 0, 0, 0x02, 0, 0}, false, ""},                         // cut length
        {actionSegSprite, {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x06, 0x00, 0, 0, 0, 0, 1}, true, "0600/1/0/0;"},
        {actionSegSprite, {0x00, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x41}, false, ""},
    };
    // The pre-filled block shows that the target list is cleared even when the reading fails. A
    // clip record with flags 0 ends the reading, so the trailing byte 1 is ignored and the result
    // is still true.
    for (const Case& c : cases) {
        kroAction a;
        a.m_type = c.kind;
        a.m_compiledBlocks.push_back(Block(kPlay));
        EXPECT_EQ(a.SetBinCode(c.in.data(), static_cast<int64_t>(c.in.size())), c.whole) << Hex(c.in);
        EXPECT_EQ(Describe(a.m_compiledBlocks), c.blocks) << Hex(c.in);
    }
    kroAction a;
    a.m_compiledBlocks.push_back(Block(kPlay));
    // A null buffer counts as no input: the call succeeds and the list is emptied, whatever size
    // is given.
    EXPECT_TRUE(a.SetBinCode(nullptr, 4));
    EXPECT_TRUE(a.m_compiledBlocks.empty());
}

TEST_F(ActionContainer, DecompilesEveryBlockAndKeepsTheLastClassFlag)
{
    kroAction a;
    a.m_codeBlocks = {Block(kPlay), Block(kStop)};
    EXPECT_EQ(a.DecompileImportAction(), 1);
    EXPECT_EQ(Squeezed(a.m_sourceCode), "play();\r\nstop();\r\n");
    EXPECT_FALSE(a.IsAS20Class());

    // An empty block adds no text and nothing breaks.
    kroAction empty;
    empty.m_codeBlocks = {Block({})};
    EXPECT_EQ(empty.DecompileImportAction(), 1);
    EXPECT_EQ(empty.m_sourceCode, "");
}

TEST_F(ActionContainer, Version10TextWithoutEditableActionsIsImportMode)
{
    kroAction a;
    a.m_codeBlocks = {Block(kPlay)};
    a.SetVer10ActionSourceCode();
    EXPECT_FALSE(a.m_useSourceCode);
    EXPECT_EQ(Squeezed(a.m_sourceCode), "play();\r\n");
}

// The tags of a frame and of a sprite's init actions, in bytes.
TEST_F(ActionContainer, WritesDoActionAndDoInitActionTags)
{
    kroAction a;
    a.m_useSourceCode = false;
    a.m_codeBlocks = {Block(kPlay), Block(kStop, 0, 0, true)};
    FObjCollection frame;
    a.AddToFrame(&frame);
    // 0x0302 is tag code 12 (DoAction) shifted left by 6 plus length 2; only the non-init play
    // block is written.
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { frame.WriteToSWFStream(s); })), "0203" "0600");
    FObjCollection init;
    a.AddDoInitAction(&init, 7);
    // 0x0ec4 is tag code 59 (DoInitAction) with length 4: the sprite id 7 as a 16-bit word, then
    // the init stop block.
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { init.WriteToSWFStream(s); })), "c40e" "0700" "0700");
    // Source mode: every compiled block is an init block.
    a.m_useSourceCode = true;
    a.m_compiledBlocks = {Block(kPlay)};
    FObjCollection compiled;
    a.AddDoInitAction(&compiled, 7);
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { compiled.WriteToSWFStream(s); })), "c40e" "0700" "0600");
}

TEST_F(ActionContainer, ButtonAndClipRecordsLeaveOutBlocksTooLongForTheirLength)
{
    kroAction button;
    button.m_type = actionSegButton;
    button.m_useSourceCode = false;
    // A 65536-byte block plus its 2-byte condition cannot fit a 16-bit length, so AddToButton
    // drops it and returns false.
    button.m_codeBlocks = {Block(Bytes(65536, 0)), Block(kPlay, 0x08)};
    FDTDefineButton2 b2(0);
    EXPECT_FALSE(button.AddToButton(&b2));
    const std::string hex = Hex(Written([&](FSWFStream* s) { b2.WriteToSWFStream(s); }));
    // One condition only: the last one, size 0, condition 8, the play block.
    EXPECT_NE(hex.find("000008000600"), std::string::npos) << hex;
    // The hex stays short, which shows that none of the 65536 zero bytes were written.
    EXPECT_LT(hex.size(), 100u);

    kroAction clip;
    clip.m_type = actionSegSprite;
    clip.m_useSourceCode = false;
    clip.m_codeBlocks = {Block(kPlay, 0x20000, 65)};
    FCTPlaceObject2 place(0, 0, 1, 0, 1, 3, nullptr, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(clip.AddToMovieClip(&place));
    const std::string placed = Hex(Written([&](FSWFStream* s) { place.WriteToSWFStream(s); }));
    EXPECT_NE(placed.find("00000200" "03000000" "41" "0600"), std::string::npos) << placed;
    // Adding a 70000-byte block makes AddToMovieClip return false, unlike the small key-press
    // block above.
    clip.m_codeBlocks.push_back(Block(Bytes(70000, 0), 1));
    FCTPlaceObject2 place2(0, 0, 1, 0, 1, 3, nullptr, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(clip.AddToMovieClip(&place2));
}

// The init actions of a real movie define an ActionScript 2 class; `vexorin
// code` shows it as SoundManager2.
TEST_F(ActionContainer, InitActionsOfARealMovieDefineTheirClass)
{
    VEX_REQUIRE_FIXTURES();
    const std::string path = vex::test::FixturesDir() + "/real/soundmanager2.swf";
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(path.c_str(), true));
    kroAction a;
    a.m_type = actionSegInit;
    a.m_swfVersion = movie.m_nVersion;
    // Walks the raw tag stream from the first tag; the loop stops at the end tag (code 0) or when
    // a header can't be read.
    kroBitReader in(movie.m_pData, movie.m_nDataLength, movie.m_nTagsStart);
    uint16_t code = 0;
    uint32_t length = 0;
    while (in.GetTagHeader(code, length) && code != 0) {
        const uint32_t body = in.m_pos;
        // Keeps the slice below inside the file's data before any bytes are copied.
        ASSERT_LE(uint64_t(body) + length, movie.m_nDataLength);
        // A DoInitAction body starts with a 2-byte sprite id, which is skipped; bodies of 2 bytes
        // or less have no actions.
        if (code == kTagDoInitAction && length > 2)
            a.m_codeBlocks.push_back(Block(Bytes(movie.m_pData + body + 2, movie.m_pData + body + length), 0, 0, true));
        // Seeks by the declared length, so tags that are not read still move the reader to the
        // next header.
        in.Seek(body + length);
    }
    ASSERT_FALSE(a.m_codeBlocks.empty());
    a.DecompileImportAction();
    EXPECT_TRUE(a.IsAS20Class());
    EXPECT_EQ(a.GetAS20ClassName(), "SoundManager2");
    EXPECT_NE(a.m_sourceCode.find("class SoundManager2"), std::string::npos);
}

// Collects the clip-event and button blocks that the movie reader found, one
// container per holder and kind.
void CollectContainers(const CSWFTag* tag, std::vector<std::unique_ptr<kroAction>>& out, int depth = 0)
{
    // The depth limit bounds the recursion over the tag tree's child lists.
    if (!tag || depth > 64) return;
    if (const auto* holder = dynamic_cast<const CSWFSpriteTag*>(tag)) {
        // Button and clip-event blocks go into separate containers, because each kind packs in its
        // own record format.
        for (uint8_t kind : {actionSegButton, actionSegSprite}) {
            auto a = std::make_unique<kroAction>();
            a->m_type = kind;
            a->m_useSourceCode = false;
            // Segments without bytes are skipped, and a key code is kept only for clip blocks that
            // carry the 0x20000 flag, matching what the clip packer writes.
            for (const CSWFActionSegment* seg : holder->m_actionList)
                if (seg->m_blockType == kind && seg->m_bytes)
                    a->m_codeBlocks.push_back(Block(Bytes(seg->m_bytes, seg->m_bytes + seg->m_length), seg->m_eventFlags,
                                                    kind == actionSegSprite && (seg->m_eventFlags & 0x20000) ? seg->m_auxCode : 0));
            if (!a->m_codeBlocks.empty()) out.push_back(std::move(a));
        }
    }
    for (const CSWFTag* child : tag->m_childList) CollectContainers(child, out, depth + 1);
}

TEST_F(ActionContainer, FixtureClipAndButtonBlocksPackAndUnpackUnchanged)
{
    VEX_REQUIRE_FIXTURES();
    size_t containers = 0, blocks = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (!e.is_regular_file() || e.path().extension() != ".swf") continue;
        CSWFParse movie;
        // Files that don't parse are skipped, not failed; only the containers built from parsed
        // movies are checked.
        if (!movie.ParseFileStructure(e.path().string().c_str(), false)) continue;
        std::vector<std::unique_ptr<kroAction>> found;
        CollectContainers(movie.m_pRootTag, found);
        for (const auto& a : found) {
            const Bytes packed = a->GetBinCode();
            EXPECT_EQ(packed.size(), a->GetBinCodeSize());
            kroAction back;
            back.m_type = a->m_type;
            back.m_useSourceCode = false;
            EXPECT_TRUE(back.SetBinCode(packed.data(), static_cast<int64_t>(packed.size())));
            // Packing and then unpacking must give back the same blocks, flags and keys for every
            // container built from the movies.
            EXPECT_EQ(Describe(back.m_codeBlocks), Describe(a->m_codeBlocks)) << e.path();
            ++containers;
            blocks += a->m_codeBlocks.size();
        }
    }
    RecordProperty("containers", static_cast<int>(containers));
    std::printf("%zu containers, %zu blocks\n", containers, blocks);
    EXPECT_GT(containers, 0u);
}

}  // namespace
