/*
 * Checks the AS3 block reader against hand-built byte blocks and against real movies. Block and
 * Concat lay out the two versions, the seven constant-pool counts and the five table counts that
 * follow them. Each test builds a segment over its own bytes and either calls ParseStructure or
 * the bounded readers directly. It then checks the model, the truncation flag and lookups past the
 * end. The last two tests need fixture movies: one compares counts with an independent parse, the
 * other cuts a real block at many lengths and checks that the partial model stays consistent.
 */
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

#include <gtest/gtest.h>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A block with the given pool/table sections after the versions.
Bytes Block(const Bytes& rest) {
    // Versions are little-endian words, minor first: 0x10,0x00 reads as 16.
    Bytes b = {0x10, 0x00, 0x2E, 0x00};  // minor 16, major 46
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Seven zero counts, one per pool section in the order the fixture test lists them: ints, uints,
// doubles, strings, namespaces, namespace sets, multinames.
const Bytes kEmptyPool = {0, 0, 0, 0, 0, 0, 0};
// Zero counts for methods, metadata, classes, scripts and method bodies, in that order.
const Bytes kEmptyTables = {0, 0, 0, 0, 0};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(AS3abcReader, EmptyBlockHoldsOnlyReservedEntries) {
    // A pool count of 0 and a count of 1 both mean no entries are read; each pool still holds its
    // reserved entry 0, so every count comes out as 1.
    for (uint8_t count : {0, 1}) {
        Bytes pool(7, count);
        Bytes b = Block(Concat({pool, kEmptyTables}));
        AS3abcCodeSegment seg(b.data(), b.size(), 72, nullptr);
        seg.ParseStructure(false);
        const AS3ConstantPool& p = seg.GetConstantPool();
        EXPECT_EQ(p.GetIntCount(), 1u);
        EXPECT_EQ(p.GetStringCount(), 1u);
        EXPECT_EQ(p.GetMultiNameCount(), 1u);
        EXPECT_EQ(seg.GetMethods().size(), 0u);
        EXPECT_EQ(seg.GetClassCount(), 0u);
        EXPECT_EQ(seg.GetMajorVersion(), 46);
        EXPECT_EQ(seg.GetMinorVersion(), 16);
        EXPECT_FALSE(seg.IsTruncated());
    }
}

TEST(AS3abcReader, Tag82SkipsFlagsAndName) {
    // Flags word 1 (four bytes, little-endian), then the null-terminated name "ab", then an
    // ordinary block.
    Bytes b = Concat({{1, 0, 0, 0, 'a', 'b', 0}, Block(Concat({kEmptyPool, kEmptyTables}))});
    AS3abcCodeSegment seg(b.data(), b.size(), 82, nullptr);
    seg.ParseStructure(false);
    EXPECT_EQ(seg.GetMajorVersion(), 46);
    EXPECT_FALSE(seg.IsTruncated());
}

TEST(AS3abcReader, VariableLengthIntegers) {
    struct Case { Bytes bytes; uint32_t value; size_t used; };
    // Each case gives the bytes, the value and how many bytes the read takes. For 0x80 0x01 the
    // first byte adds 0 and the second adds 1<<7, so 128. The fifth byte ends the read even when
    // its high bit is set.
    const Case cases[] = {
        {{0x05}, 5, 1},
        {{0x80, 0x01}, 128, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 0xFFFFFFFFu, 5},  // never a sixth byte
        {{0x80}, 0, 1},                                          // cut off by the end
    };
    for (const auto& c : cases) {
        Bytes b = c.bytes;
        AS3abcCodeSegment seg(b.data(), b.size(), 72, nullptr);
        EXPECT_EQ(seg.GetU30(), c.value);
        unsigned long size, code, offset;
        seg.GetBufInfo(size, code, offset);
        // The next read shows where the first stopped.
        if (c.used < b.size()) {
            EXPECT_EQ(seg.GetByte(), b[c.used]);
        }
    }
}

TEST(AS3abcReader, ReadersPastTheEndAnswerZero) {
    Bytes b = {0x01, 0x02, 0x03};
    AS3abcCodeSegment seg(b.data(), b.size(), 72, nullptr);
    // Three bytes cannot hold a dword; the later checks show that reads after it answer zero too,
    // though three bytes were there.
    EXPECT_EQ(seg.GetDWord(), 0u);
    EXPECT_TRUE(seg.IsTruncated());
    EXPECT_EQ(seg.GetByte(), 0u);
    EXPECT_EQ(seg.GetString(), "");
    EXPECT_EQ(seg.GetDouble(), 0.0);
}

TEST(AS3abcReader, PoolOnlyThenFullReadDoesNothing) {
    // strings: "Application"; one method with no parameters.
    Bytes strings = {2, 11, 'A', 'p', 'p', 'l', 'i', 'c', 'a', 't', 'i', 'o', 'n'};
    // Three empty numeric pools, the strings, three empty name pools, then one method (no
    // parameters, return 0, name 0, flags 0) and zero metadata, classes, scripts and bodies.
    Bytes b = Block(Concat({{0, 0, 0}, strings, {0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0}}));
    AS3abcCodeSegment seg(b.data(), b.size(), 72, nullptr);
    seg.ParseStructure(true);
    EXPECT_EQ(seg.GetConstantPool().GetString(1), "Application");
    EXPECT_EQ(seg.GetConstantPool().GetString(2), "");
    EXPECT_FALSE(seg.HasFlexMainClass());
    // The block was read once already, so this call leaves the model as the pool-only read left
    // it, with no methods.
    seg.ParseStructure(false);
    EXPECT_EQ(seg.GetMethods().size(), 0u);
}

TEST(AS3abcReader, MethodWithOptionsAndParamNames) {
    // 3 params, return 0, types 1 2 3, name 0, flags 0x88, 2 options, 3 names.
    Bytes method = {1, 3, 0, 1, 2, 3, 0, 0x88, 2, 5, 0x03, 6, 0x0C, 7, 8, 9};
    Bytes b = Block(Concat({kEmptyPool, method, {0, 0, 0, 0}}));
    AS3abcCodeSegment seg(b.data(), b.size(), 72, nullptr);
    seg.ParseStructure(false);
    ASSERT_EQ(seg.GetMethods().size(), 1u);
    const AS3MethodInfo& info = seg.GetMethods()[0].m_info;
    EXPECT_EQ(info.m_paramTypes, (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_EQ(info.m_options.size(), 2u);
    EXPECT_EQ(info.m_options[1].m_kind, 0x0C);
    EXPECT_EQ(info.m_paramNames, (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_FALSE(seg.IsTruncated());
    // Index 1 is past the only method, so the lookup answers null.
    EXPECT_EQ(seg.GetMethod(1), nullptr);
    EXPECT_NE(seg.GetMethod(0), nullptr);
}

TEST(AS3abcReader, BufInfoAnswersTheCopy) {
    Bytes movie = {9, 9, 1, 2, 3, 9};
    // Offset 2 and size 3 select bytes 1 2 3 of the movie; the segment keeps its own copy, so its
    // pointer differs from the movie's.
    AS3abcCodeSegment seg(movie.data(), 2, 3, 82, nullptr);
    unsigned long size = 0, code = 0, offset = 0;
    const unsigned char* p = seg.GetBufInfo(size, code, offset);
    EXPECT_NE(p, movie.data() + 2);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(code, 82u);
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(Bytes(p, p + 3), (Bytes{1, 2, 3}));
}

TEST(AS3abcReader, HugeCountsStopReadingCleanly) {
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x07};  // 2^31 - 1
    // Each block puts the huge count in a later place: the ints or strings count, the method,
    // parameter, class or body count. In the last block it is the code length of its one body,
    // after zero methods, metadata, classes and scripts.
    const std::vector<Bytes> blocks = {
        Block(Concat({huge})),                                      // integers
        Block(Concat({{0, 0, 0}, huge})),                           // strings
        Block(Concat({kEmptyPool, huge})),                          // methods
        Block(Concat({kEmptyPool, {1, 0xFF, 0xFF, 0xFF, 0x07}})),   // parameter count
        Block(Concat({kEmptyPool, {0, 0}, huge})),                  // classes
        Block(Concat({kEmptyPool, {0, 0, 0, 0}, huge})),            // bodies
        Block(Concat({kEmptyPool, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x07}})),
    };
    for (const auto& b : blocks) {
        AS3abcCodeSegment seg(b.data(), b.size(), 72, nullptr);
        seg.ParseStructure(false);
        EXPECT_TRUE(seg.IsTruncated());
        // Whatever was read before the bad count stays, and lookups past it answer null or "".
        EXPECT_LE(seg.GetMethods().size(), 1u);
        EXPECT_EQ(seg.GetConstantPool().GetString(5), "");
        EXPECT_EQ(seg.GetMethod(3), nullptr);
    }
}

TEST(AS3abcReader, FixtureBlocksMatchAnIndependentParse) {
    VEX_REQUIRE_FIXTURES();
    int checked = 0;
    for (const std::string& path : as3test::AbcFixtureMovies()) {
        for (const auto& block : as3test::ReadAbcBlocks(path)) {
            const as3test::AbcCounts want = as3test::CountAbc(block);
            // Blocks the independent parser rejects are skipped; more than 100 must pass for the
            // test to succeed.
            if (!want.ok) continue;  // deliberately broken movies
            AS3abcCodeSegment seg(block.body.data(), block.body.size(), block.tagCode, nullptr);
            seg.ParseStructure(false);
            SCOPED_TRACE(path);
            const AS3ConstantPool& p = seg.GetConstantPool();
            EXPECT_FALSE(seg.IsTruncated());
            EXPECT_EQ(p.GetIntCount(), want.ints);
            EXPECT_EQ(p.GetUIntCount(), want.uints);
            EXPECT_EQ(p.GetDoubleCount(), want.doubles);
            EXPECT_EQ(p.GetStringCount(), want.strings);
            EXPECT_EQ(p.GetNamespaceCount(), want.namespaces);
            EXPECT_EQ(p.GetNamespaceSetCount(), want.nsSets);
            EXPECT_EQ(p.GetMultiNameCount(), want.multinames);
            EXPECT_EQ(seg.GetMethods().size(), want.methods);
            EXPECT_EQ(seg.GetMetaData().size(), want.metadata);
            EXPECT_EQ(seg.GetClassCount(), want.classes);
            EXPECT_EQ(seg.GetScripts().size(), want.scripts);
            EXPECT_EQ(seg.GetMethodBodies().size(), want.bodies);
            // Every string entry, the reserved entry 0 included, must match the independent parse.
            for (size_t i = 0; i < want.strings_.size(); ++i)
                ASSERT_EQ(p.GetString(static_cast<uint32_t>(i)), want.strings_[i]);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(AS3abcReader, TruncatedRealBlocksReadConsistently) {
    VEX_REQUIRE_FIXTURES();
    auto blocks = as3test::ReadAbcBlocks(vex::test::Fixture("real/ZeroClipboard.swf"));
    ASSERT_FALSE(blocks.empty());
    const auto& body = blocks[0].body;
    // Cuts at about 97 evenly spaced lengths from 0. For a 5000-byte body the step is 52, giving
    // 0, 52, 104 and so on, each shorter than the whole body.
    const size_t step = body.size() / 97 + 1;
    for (size_t len = 0; len < body.size(); len += step) {
        AS3abcCodeSegment seg(body.data(), len, blocks[0].tagCode, nullptr);
        seg.ParseStructure(false);
        EXPECT_TRUE(seg.IsTruncated()) << len;
        // Every method points only at bodies that exist.
        for (const AS3Method& m : seg.GetMethods())
            for (const AS3MethodBody* b : m.m_bodies)
                EXPECT_TRUE(b >= seg.GetMethodBodies().data() &&
                            b < seg.GetMethodBodies().data() + seg.GetMethodBodies().size());
        // Building each class's full name from a partial model must not fail.
        for (AS3Class& c : seg.GetClasses()) c.GetClassFullName();
    }
}

}  // namespace
