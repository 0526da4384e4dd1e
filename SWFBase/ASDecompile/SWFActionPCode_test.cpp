#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

using namespace actiontest;

namespace {

struct Line {
    std::string text;
    uint32_t offset;
    uint32_t target;
};

std::vector<Line> Listing(const Bytes& bytes, bool raw = false, uint32_t version = 6)
{
    CSWFActionDecompiler d(bytes.data(), static_cast<uint32_t>(bytes.size()), version);
    if (raw)
        d.DumpRawData();
    else
        d.DumpPCode(false);
    std::vector<Line> lines;
    for (const CSWFStatement* s : d.m_pcodeStatements) lines.push_back({s->m_text, s->m_offset, s->m_target});
    return lines;
}

// at(0) throws on an empty listing, so a case that yields no line fails instead of reading past
// the end.
std::string First(const Bytes& bytes) { return Listing(bytes).at(0).text; }

// The listing as the segment prints it.
std::string Printed(const Bytes& bytes, bool raw = false)
{
    CSWFActionSegment segment(bytes.data(), bytes.size(), 6, 1, 0, nullptr, 0, 0, 1);
    return raw ? segment.GetRawData() : segment.GetPCode();
}

// Little-endian 16-bit field as the action headers use it, e.g. 0x0102 gives {0x02, 0x01}.
Bytes Le16(uint16_t v) { return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}; }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A zero-terminated string as action bodies store it.
Bytes Str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

}  // namespace

TEST(ActionPCode, NameTable)
{
    // Every name in the table starts with an underscore; exactly 102 entries carry a real name and
    // the rest read "_unknown", as code 0x16 does.
    int named = 0;
    for (const std::string& n : CSWFActionDecompiler::m_pcodeString) {
        ASSERT_EQ(n[0], '_');
        if (n != "_unknown") ++named;
    }
    EXPECT_EQ(named, 102);
    EXPECT_EQ(CSWFActionDecompiler::m_pcodeString[0x9D], "_if true");
    EXPECT_EQ(CSWFActionDecompiler::m_pcodeString[0x2D], "_flcmd");
    EXPECT_EQ(CSWFActionDecompiler::m_pcodeString[0x16], "_unknown");
}

TEST(ActionPCode, OperandTexts)
{
    // Each case holds a name for the failure message, the action bytes, and the expected text of
    // the first listing line.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* want;
    } cases[] = {
        {"string and -1", Asm().push({S("a\"b"), I(-1)}).bytes(), "_push \"a\\\"b\" 4294967295"},
        {"pool index before pool", Asm().push({C8(0)}).bytes(), "_push NULL"},
        {"pool entries",
         Asm().pool({"x", "y"}).push({C8(1), {9, 0, 0}, C8(2)}).bytes(), "_constantPool \"x\" \"y\""},
        {"values", Asm().push({F(0.5f), Null(), Undef(), R(3), B(true), B(false), D(2.5), {12}}).bytes(),
         "_push 0.5 NULL undefined register3 true false 2.5"},
        {"numbers in full", Asm().push({D(10485760.5), D(4294967295.0), D(1e-15), F(0.1f), D(127.99609375)}).bytes(),
         "_push 10485760.5 4294967295 1e-15 0.1 127.99609375"},
        {"goto frame 0", Asm().act(0x81, Le16(0)).bytes(), "_gotoFrame 1"},
        {"get url", Asm().act(0x83, Cat({Str("http://a"), Str("_blank")})).bytes(),
         "_getURL 'http://a' '_blank'"},
        {"store register", Asm().store(7).bytes(), "_storeRegister 7"},
        {"wait for frame", Asm().act(0x8A, {0xFF, 0xFF, 0}).bytes(), "_waitForFrame 0 else goto "},
        {"set target", Asm().act(0x8B, Str("/clip")).bytes(), "_setTarget '/clip'"},
        {"goto label", Asm().act(0x8C, Str("start")).bytes(), "_gotoLabel 'start'"},
        {"function2",
         Asm().act(0x8E, Cat({Str("f"), Le16(2), {3}, Le16(0x2A), {1}, Str("a"), {2}, Str("b"), Le16(0)})).bytes(),
         "_defineFunction2 'f' [2 params](<reg1>a<reg2>b) //regCount[0x03], flag[0x2a], end offset is: "},
        {"function", Asm().function("g", {"p", "q"}, 0).bytes(),
         "_defineFunction 'g' [2 params](<p><q>) //end offset is: "},
        {"try with register", Asm().act(0x8F, Cat({{4}, Le16(1), Le16(2), Le16(3), {5}})).bytes(),
         "_try (flag[0x4], block size[1, 2, 3], catch reg index[5]) end offset is: "},
        {"try with name", Asm().act(0x8F, Cat({{3}, Le16(0), Le16(0), Le16(0), Str("e")})).bytes(),
         "_try (flag[0x3], block size[0, 0, 0], catch var[e]) end offset is: "},
        {"with", Asm().act(0x94, Le16(0)).bytes(), "_with end offset is "},
        {"get url 2", Asm().act(0x9A, {2}).bytes(), "_getURL2 flag 2"},
        {"goto frame 2", Asm().act(0x9F, {1}).bytes(), "_gotoFrame2 flag is: 1"},
        {"goto frame 2 bias", Asm().act(0x9F, {3, 5, 0}).bytes(), "_gotoFrame2 flag is: 3 _scene offset is:5"},
        {"goto frame 2 stop with bias", Asm().act(0x9F, {2, 7, 0}).bytes(), "_gotoFrame2 flag is: 2 _scene offset is:7"},
        {"unknown", Asm().op(0x16).bytes(), "_unknown"},
        {"clipped body", Bytes{0x96, 0x10, 0x00, 0x07, 0x01}, "_push 0"},
        {"truncated length", Bytes{0x96, 0x10}, "_push"},
    };
    for (const Case& c : cases) EXPECT_EQ(First(c.bytes), c.want) << c.name;
    // After a pool of "x" and "y", the one-byte index 1 prints "y", the two-byte index 0 ({9, 0,
    // 0}) prints "x", and index 2 lies past the pool and prints NULL.
    auto pooled = Listing(Asm().pool({"x", "y"}).push({C8(1), {9, 0, 0}, C8(2)}).bytes());
    EXPECT_EQ(pooled.at(1).text, "_push \"y\" \"x\" NULL");
}

TEST(ActionPCode, TargetsAndLabels)
{
    // Jump at 0 with offset 3: target 5 + 3 = 8, where the fourth action starts.
    Bytes jump = Asm().jump(3).op(0x06).op(0x07).op(0x00).op(0x09).bytes();
    // Offsets: jump 0..4, play 5, stop 6, end 7, stopSounds 8. The printed form labels the fifth
    // line "#5" and writes that label after the jump.
    auto lines = Listing(jump);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "_jump to ");
    EXPECT_EQ(lines[0].target, 8u);
    EXPECT_EQ(Printed(jump), "\t_jump to #5\r\n\t_play\r\n\t_stop\r\n\t_end\r\n#5\t_stopSounds\r\n");

    // A backward If wraps by 65536 and lands outside the block: no target.
    lines = Listing(Asm().if_(-100).op(0x07).bytes());
    EXPECT_EQ(lines[0].text, "_if true goto ");
    EXPECT_EQ(lines[0].target, 0u);
    // An If at 0..4 with offset 1 targets 5 + 1 = 6, past the stop at 5 to the play at 6.
    lines = Listing(Asm().if_(1).op(0x07).op(0x06).bytes());
    EXPECT_EQ(lines[0].target, 6u);

    // waitForFrame with a skip count of 2: the third action after it.
    Bytes wait = Asm().act(0x8A, {0, 0, 2}).op(0x06).op(0x07).op(0x09).op(0x00).bytes();
    // The waitForFrame takes 6 bytes, so play is at 6, stop at 7 and stopSounds at 8; skipping two
    // actions lands on stopSounds, the fourth line, hence "#4". Frame 0 prints as 1.
    lines = Listing(wait);
    EXPECT_EQ(lines[0].target, 8u);
    EXPECT_EQ(lines[3].offset, 8u);
    EXPECT_EQ(Printed(wait),
              "\t_waitForFrame 1 else goto #4\r\n\t_play\r\n\t_stop\r\n#4\t_stopSounds\r\n\t_end\r\n");

    // with: the first action after its body.
    lines = Listing(Asm().act(0x94, Le16(1)).op(0x06).op(0x07).bytes());
    // The with takes bytes 0..4 and its 1-byte body is the play at 5, so the target is the stop at
    // 6.
    EXPECT_EQ(lines[0].target, 6u);
}

TEST(ActionPCode, RawForm)
{
    auto lines = Listing({0x06, 0x07, 0x00}, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "//06 \r\n\t_play");
    EXPECT_EQ(lines[2].text, "//00 \r\n\t_end");
    EXPECT_EQ(Listing(Asm().store(2).bytes(), true)[0].text, "//87 01 00 02 \r\n\t_storeRegister 2");

    // Long actions: the dump breaks each time it passes another 1024 characters.
    Bytes body(700, 0x01);
    // 700 body bytes plus the 3-byte header give 703 bytes of three characters each, 2111
    // characters with the leading "//", which allows exactly two breaks at 1024-character steps.
    std::string dump = Listing(Asm().act(0x9A, body).bytes(), true)[0].text;
    size_t breaks = 0;
    for (size_t p = dump.find("\r\n\t//"); p != std::string::npos; p = dump.find("\r\n\t//", p + 1)) ++breaks;
    EXPECT_EQ(breaks, 2u);
    EXPECT_EQ(dump.find("\r\n\t//"), 1025u);  // "//" and 341 bytes of three characters
}

TEST(ActionPCode, LongConstantPoolBreaks)
{
    std::vector<std::string> strings(250, "abcdefgh");  // 11 characters each with quotes and space
    std::string text = First(Asm().pool(strings).bytes());
    // A break continues the pool on a new line indented by 14 spaces, the width of "_constantPool
    // "; 250 entries of 11 characters, 2750 in all, give exactly two breaks.
    const std::string brk = "\r\n\t" + std::string(14, ' ');
    size_t first = text.find(brk);
    ASSERT_NE(first, std::string::npos);
    size_t second = text.find(brk, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find(brk, second + 1), std::string::npos);
}

TEST(ActionPCode, HtmlModeEscapesMovieText)
{
    // CHTMLScope turns HTML mode on while it lives, so text taken from the movie comes out with
    // entities.
    CHTMLScope html(true);
    EXPECT_EQ(First(Asm().push({S("<b>&")}).bytes()), "_push \"&lt;b&gt;&amp;\"");
    EXPECT_EQ(First(Asm().act(0x8C, Str("a<b")).bytes()), "_gotoLabel 'a&lt;b'");
    EXPECT_EQ(First(Asm().function("<f>", {"<p>"}, 0).bytes()),
              "_defineFunction '&lt;f&gt;' [1 params](<&lt;p&gt;>) //end offset is: ");
}

TEST(ActionPCode, JumpIntoNextActionResumesAtLanding)
{
    // The If lands inside the push's body: the push keeps its name alone and
    // the walk goes on at the landing point.
    Bytes bytes = Asm().if_(4).push({S("abc")}).bytes();  // push at 5, body at 8, landing 9
    // The If at 0..4 lands at 5 + 4 = 9; the push header is 5..7 and its value starts at 8 with
    // the type byte, so 9 lies inside the push.
    bytes.push_back(0x07);
    auto lines = Listing(bytes);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "_push");
    EXPECT_EQ(lines[2].offset, 9u);
    // The raw form dumps the push only up to the landing point.
    EXPECT_EQ(Listing(bytes, true)[1].text, "//96 05 00 00 \r\n\t_push");

    // Branches into long actions, over and over: each byte is dumped once.
    Asm chain;
    // Each If jumps 3 bytes past its own end, to the first body byte of a push that claims 65535
    // body bytes, which is where the next If begins; under 64 characters per pair means no byte is
    // dumped over and over.
    for (int i = 0; i < 200; ++i) chain.if_(3).raw({0x96, 0xFF, 0xFF});
    size_t total = 0;
    for (const Line& l : Listing(chain.bytes(), true)) total += l.text.size();
    EXPECT_LT(total, 200u * 64);
}

TEST(ActionPCode, RepeatedPoolEntriesAreBounded)
{
    // 600 two-byte references to a 60000-character entry would list 36 MB.
    Bytes refs;
    for (int i = 0; i < 600; ++i) refs.insert(refs.end(), {8, 0});
    // One pool entry of 60000 characters referenced by 600 type-8 index-0 values; the push's line
    // must stay under kTextBudget and carry kTooLargeMarker.
    auto lines = Listing(Asm().pool({std::string(60000, 'a')}).act(0x96, refs).bytes());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[1].text.size(), CSWFActionDecompiler::kTextBudget);
    EXPECT_NE(lines[1].text.find(kTooLargeMarker), std::string::npos);
}

TEST(ActionPCode, RandomBytesNeverFail)
{
    // A fixed seed makes a failure repeat; blocks of 0 to 63 random bytes alternate between raw
    // and p-code listing, and the test only requires that listing returns.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes(rng() % 64);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        Listing(bytes, round % 2 == 0);
    }
}

TEST(ActionPCode, CorpusListingsWalkEveryAction)
{
    // The listing has one line per action at the offsets a plain walk of the
    // action records finds, with the action's own name.
    VEX_REQUIRE_FIXTURES();
    std::string root = vex::test::Fixture("corpus/avm1");
    ASSERT_TRUE(std::filesystem::exists(root));
    size_t blocks = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".swf") continue;
        for (const ActionBlock& b : FindActionBlocks(vex::test::ReadFile(e.path().string()))) {
            std::vector<uint32_t> offsets;
            for (size_t pos = 0; pos < b.bytes.size();) {
                offsets.push_back(static_cast<uint32_t>(pos));
                uint8_t code = b.bytes[pos];
                // Codes 0x80 and up carry a 16-bit body length after the code byte; when those two
                // bytes lie past the end the length counts as 0 and the walk still steps 3 bytes.
                size_t len = code >= 0x80 && pos + 2 < b.bytes.size() ? b.bytes[pos + 1] | (b.bytes[pos + 2] << 8) : 0;
                pos += code >= 0x80 ? 3 + len : 1;
            }
            auto lines = Listing(b.bytes, false, b.version);
            ASSERT_EQ(lines.size(), offsets.size()) << e.path();
            for (size_t i = 0; i < lines.size(); ++i) {
                ASSERT_EQ(lines[i].offset, offsets[i]) << e.path();
                // Each line must begin with the table name of the action code found at its offset.
                const std::string& name = CSWFActionDecompiler::m_pcodeString[b.bytes[offsets[i]]];
                EXPECT_EQ(lines[i].text.compare(0, name.size(), name), 0) << e.path() << " " << lines[i].text;
            }
            ++blocks;
        }
    }
    EXPECT_GT(blocks, 100u);
}

TEST(ActionPCode, RealMoviesListEveryBlock)
{
    VEX_REQUIRE_FIXTURES();
    // Every block of the fixture movie must list at least one line, end with "_end", and have no
    // target past the block's size.
    auto blocks = FindActionBlocks(vex::test::ReadFile(vex::test::Fixture("real/soundmanager2.swf")));
    ASSERT_FALSE(blocks.empty());
    for (const ActionBlock& b : blocks) {
        auto lines = Listing(b.bytes, false, b.version);
        ASSERT_FALSE(lines.empty());
        // Every block ends with its _end action, and every target lies inside the block.
        EXPECT_EQ(lines.back().text, "_end");
        for (const Line& l : lines) EXPECT_LE(l.target, b.bytes.size()) << l.text;
    }
}
