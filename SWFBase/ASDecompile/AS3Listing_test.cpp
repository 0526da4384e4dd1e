#include <gtest/gtest.h>

#include <sstream>

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

using Code = std::vector<uint8_t>;

// Members are built in declaration order: the reader access object needs the segment, and the
// plain-text scope is active before anything is listed.
struct Fixture {
    CHTMLScope plain{false};
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    AS3abcReaderAccess b{seg};
    AS3Method* method = nullptr;

    Fixture() {
        // The one method that every decode in the fixture runs against.
        method = &b.Method({});
        b.Body(*method, {}, 2);
        // Index 1 lists this value as 4294967295, so the pool already holds one entry before it.
        b.pool().m_uints.push_back(0xFFFFFFFFu);
        // Index 1 lists as "3" with no fraction, and index 3 keeps all of its digits instead of
        // rounding to 1.
        b.pool().m_doubles = {0.0, 3.0, 0.5, 0.99999999999};
    }
    // Decodes code as the fixture method's body and fills m_pcodeLines; raw adds the instruction
    // bytes as a comment line before each listed line.
    std::unique_ptr<CAS3Decompiler> List(const Code& code, bool raw = false) {
        auto d = Decode(seg, method, code, nullptr, false);
        d->DumpPCode(raw);
        return d;
    }
};

TEST(AS3Listing, InstructionLines) {
    Fixture fx;
    struct Case { Code code; const char* line; };
    // Each byte string holds one instruction. Operandless lines end in a blank, and an unknown
    // opcode lists by its hex value. In the last lookupswitch the five count bytes read as a U30
    // of 2147483647 (31 one bits), yet only the single three-byte offset present is listed,
    // because the read stops at the buffer end.
    const Case cases[] = {
        {{0x24, 0xFF}, "_as3_pushbyte -1"},
        {{0x2E, 0x01}, "_as3_pushuint 4294967295"},
        {{0x2F, 0x01}, "_as3_pushdouble 3"},
        {{0x2F, 0x02}, "_as3_pushdouble 0.5"},
        {{0x2F, 0x03}, "_as3_pushdouble 0.99999999999"},
        {{0x67, 0x01}, "_as3_getouterscope <1>"},
        {{0x35}, "_as3_li8 "},
        {{0x1B, 0x0A, 0x00, 0x00, 0x01, 0x14, 0x00, 0x00, 0x1E, 0x00, 0x00}, "_as3_lookupswitch 10(1)[20, 30]"},
        {{0x40, 0x00}, "_as3_newfunction [self]"},
        {{0x40, 0x09}, "_as3_newfunction function ()"},
        {{0x62, 0x03}, "_as3_getlocal <3>"},
        {{0xD0}, "_as3_getlocal <0> "},
        {{0x0A}, "_as3_OP_0x0A "},
        {{0x56, 0x02}, "_as3_newarray [array size:2]"},
        {{0xF0, 0x07}, "_as3_debugline line number: 7"},
        {{0x1B, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01, 0x00, 0x00}, "_as3_lookupswitch 0(2147483647)[1]"},
    };
    for (const auto& c : cases) {
        auto d = fx.List(c.code);
        // More than one line would mean the operands were not consumed as one instruction.
        ASSERT_EQ(d->m_pcodeLines.size(), 1u) << c.line;
        EXPECT_EQ(d->m_pcodeLines[0]->m_text, c.line);
    }
}

TEST(AS3Listing, BranchTargetsAndNumbering) {
    Fixture fx;
    // iffalse forward to the returnvoid, then a jump back to the start.
    auto d = fx.List({0xD1, 0x12, 0x01, 0x00, 0x00, 0x02, 0x47, 0x10, 0xF5, 0xFF, 0xFF});
    ASSERT_EQ(d->m_pcodeLines.size(), 5u);
    // m_pcodeTargets maps a byte offset to the line number that starts there. The iffalse at byte
    // 1 ends at 5 and its offset 1 reaches byte 6, the fourth line; the jump ends at 11 and -11
    // reaches byte 0.
    EXPECT_EQ(d->m_pcodeTargets.at(6), 4u);  // line number of the target
    EXPECT_EQ(d->m_pcodeTargets.at(0), 1u);  // backward: renumbered by the printer
    std::ostringstream out;
    fx.seg.GenPCode(out, d.get());
    // Only lines that are branch targets get a "#n" label; every other line starts with tabs, and
    // each ends in CRLF.
    EXPECT_EQ(out.str(),
              "#1\t\t\t_as3_getlocal <1> \r\n\t\t\t_as3_iffalse offset: 1[#4]\r\n\t\t\t_as3_nop \r\n"
              "#4\t\t\t_as3_returnvoid \r\n\t\t\t_as3_jump offset: -11[#1]\r\n");
    std::ostringstream none;
    // An empty body lists no lines, and the printer writes nothing at all.
    auto empty = fx.List({});
    fx.seg.GenPCode(none, empty.get());
    EXPECT_EQ(none.str(), "");
}

TEST(AS3Listing, RawPrefixes) {
    Fixture fx;
    auto d = fx.List({0x24, 0xFF}, true);
    // The hex comment and the instruction share one entry, split by CRLF.
    EXPECT_EQ(d->m_pcodeLines[0]->m_text, "//24 ff \r\n_as3_pushbyte -1");
    Code big = {0x1B, 0x00, 0x00, 0x00, 0x78};  // 121 cases: 366 bytes
    // Zero bytes fill every offset, so the switch lists as one long instruction.
    for (int i = 0; i < 121 * 3; ++i) big.push_back(0x00);
    auto e = fx.List(big, true);
    // Raw hex this long continues on further lines, each of which begins with a tab and "//".
    EXPECT_NE(e->m_pcodeLines[0]->m_text.find("\r\n\t//"), std::string::npos);
}

TEST(AS3Listing, BlockTables) {
    Fixture fx;
    fx.b.pool().m_ints.push_back(-1);
    fx.b.pool().m_uints.push_back(26);
    fx.b.pool().m_doubles.push_back(1.5);
    std::ostringstream pool;
    fx.b.pool().Dump(pool);
    // The integer table reports size 2 after one push, so its reserved entry counts; values list
    // as eight hex digits.
    EXPECT_NE(pool.str().find("//integer table size: 2\r\n\t//[0xffffffff\t]"), std::string::npos) << pool.str();
    EXPECT_NE(pool.str().find("0x0000001a\t]"), std::string::npos);
    // Doubles list zero-padded to a fixed width.
    EXPECT_NE(pool.str().find("000001.5\t]"), std::string::npos);
    EXPECT_NE(pool.str().find("//unsigned integer table size: 3\r\n"), std::string::npos);

    AS3Trait t;
    // The trait kind lists in decimal.
    t.m_kind = 0x46;
    t.m_metadata = {0};
    std::ostringstream traits;
    fx.seg.DumpTraits(traits, {t});
    EXPECT_NE(traits.str().find("\t\t//trait kind: 70\r\n"), std::string::npos);
    EXPECT_NE(traits.str().find("\t\t\t//meta data index count: 1\r\n"), std::string::npos);

    AS3MetaDataInfo md;
    md.m_keys = {fx.b.String("k")};
    md.m_values = {fx.b.String("v")};
    std::ostringstream meta;
    fx.seg.DumpMetaDataInfo(meta, md);
    // Key and value indexes depend on the pool's state, so the expected text is built from what
    // String returned.
    EXPECT_EQ(meta.str(), "\t[" + std::to_string(md.m_keys[0]) + "(k),\t" + std::to_string(md.m_values[0]) + "v)>\r\n");
}

TEST(AS3Listing, EmptyBlockListsReservedEntriesOnly) {
    CHTMLScope plain(false);
    const std::vector<uint8_t> block = {0, 0, 0, 0, 'n', 0, 0x10, 0, 0x2E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    AS3abcCodeSegment seg(block.data(), block.size(), 82, nullptr);
    seg.DumpPCode(false);
    // Seven statements come from this block, the header first and then the constant pool.
    ASSERT_EQ(seg.GetStatements().size(), 7u);
    EXPECT_NE(seg.GetStatements()[0]->m_text.find("// info: n\r\n// major version46\r\n// minor version16"),
              std::string::npos);
    const std::string pool = seg.GetStatements()[1]->m_text;
    // Each table reports size 1 for its reserved entry while listing no values.
    for (const char* t : {"//integer table size: 1\r\n\t//[]", "//string table size: 1\r\n//{\r\n//}",
                          "//multi name table size: 1\r\n//{\r\n//}"})
        EXPECT_NE(pool.find(t), std::string::npos) << t;
}

}  // namespace

namespace {

TEST(AS3Listing, MovieTextIsEscapedInHtml) {
    Fixture fx;
    // The string index goes in as a single operand byte.
    const uint8_t s = static_cast<uint8_t>(fx.b.String("<script>"));
    CHTMLScope html(true);
    std::ostringstream pool;
    fx.b.pool().Dump(pool);
    EXPECT_EQ(pool.str().find("<script>"), std::string::npos);
    // A pushstring listing shows the string quoted and escaped for HTML.
    auto d = fx.List({0x2C, s, 0x06, s});
    EXPECT_EQ(d->m_pcodeLines[0]->m_text, "_as3_pushstring \"&lt;script&gt;\"");
    auto e = Decode(fx.seg, fx.method, {0x06, s});
    ASSERT_FALSE(e->m_statements.empty());
    EXPECT_EQ(e->m_statements[0]->m_text.find("<script>"), std::string::npos);
}

}  // namespace
