/*
 * These tests fix the exact bytes oBinStream writes and check that iBinStream reads them back.
 * They cover blocks spliced in by reference, Append, both string forms, and failure on short or
 * lying input. Writing tests compare ToBytes, Size and WriteToMemory against one expected byte
 * list. Reading tests copy bytes in through Load. The hostile-input cases also check that a failed
 * read answers zero and that the error stays set for every later read.
 */
#include "VAVIza/CSWFLib/kroBinStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "Platform/testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ReadFromMemory leaves the position unchanged, so after a fresh stream is loaded the first read
// starts at byte 0.
void Load(iBinStream& in, const Bytes& bytes) { in.ReadFromMemory(bytes.size(), bytes.data()); }

TEST(BinStream, EmptyStreamWritesNothing)
{
    oBinStream out;
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_TRUE(out.ToBytes().empty());
}

// Each case gives the writes to make and the exact bytes that must come out. The expected bytes
// are little-endian, with any block spliced in at the inline offset where it was recorded.
TEST(BinStream, BytesOfEachForm)
{
    struct Case {
        const char* name;
        void (*write)(oBinStream&);
        Bytes expected;
    };
    // WriteBlockData only records this pointer; the array is static so it is still valid when
    // ToBytes splices it in as length 3 (03 00 00 00) followed by AB CD EF.
    static const uint8_t abcdef[] = {0xAB, 0xCD, 0xEF};
    // The surrogate case works like this: 0x1F600 - 0x10000 = 0xF600; its high ten bits give D83D
    // and its low ten bits give DE00. That makes a count of 2 units, written low byte first. The
    // double 1.0 is the IEEE word 0x3FF0000000000000, also low byte first.
    const Case cases[] = {
        {"byte, block, u16",
         [](oBinStream& s) {
             s << static_cast<unsigned char>(1);
             s.WriteBlockData(abcdef, 3);
             s << static_cast<unsigned short>(0x1234);
         },
         {0x01, 0x03, 0x00, 0x00, 0x00, 0xAB, 0xCD, 0xEF, 0x34, 0x12}},
        {"empty block", [](oBinStream& s) { s.WriteBlockData(nullptr, 0); }, {0, 0, 0, 0}},
        {"wide string", [](oBinStream& s) { s << std::wstring(L"A\u00E9"); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0x41, 0x00, 0xE9, 0x00}},
        {"wide string above U+FFFF", [](oBinStream& s) { s << std::wstring(1, static_cast<wchar_t>(0x1F600)); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},
        {"double 1.0", [](oBinStream& s) { s << 1.0; }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"byte string", [](oBinStream& s) { s << std::string("ab"); }, {2, 0, 0, 0, 'a', 'b'}},
        {"long is 4 bytes", [](oBinStream& s) { s << -2l; }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"bool", [](oBinStream& s) { s << true << false; }, {1, 0}},
        {"map in key order",
         [](oBinStream& s) {
             // The initializer lists "b" before "a", but std::map orders its keys, so "a" is
             // written first. Each entry is a u32 length and byte strings.
             s << std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}};
         },
         {2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, '1', 1, 0, 0, 0, 'b', 1, 0, 0, 0, '2'}},
    };
    // Every case is checked through ToBytes, through Size and through WriteToMemory into a buffer
    // of exactly Size() bytes. This shows the three output paths agree.
    for (const Case& c : cases) {
        oBinStream out;
        c.write(out);
        EXPECT_EQ(out.ToBytes(), c.expected) << c.name;
        EXPECT_EQ(out.Size(), c.expected.size()) << c.name;
        Bytes viaMemory(out.Size());
        EXPECT_EQ(out.WriteToMemory(viaMemory.data()), c.expected.size()) << c.name;
        EXPECT_EQ(viaMemory, c.expected) << c.name;
    }
}

// Both blocks are recorded at inline offset 0. They come out in call order and ahead of the byte 7
// that was written after them.
TEST(BinStream, BlocksAtOnePositionKeepCallOrder)
{
    static const uint8_t a[] = {0xAA}, b[] = {0xBB, 0xBB};
    oBinStream out;
    out.WriteBlockData(a, 1);
    out.WriteBlockData(b, 2);
    out << static_cast<unsigned char>(7);
    EXPECT_EQ(out.ToBytes(), (Bytes{1, 0, 0, 0, 0xAA, 2, 0, 0, 0, 0xBB, 0xBB, 7}));
}

// The byte 5 from other lands after out's two bytes, at offset 2. Its block moves with it, so the
// block still directly follows the 5. other keeps its one inline byte but its block list becomes
// empty.
TEST(BinStream, AppendMovesBlocksBehindTheReceiversBytes)
{
    static const uint8_t data[] = {0x10, 0x20};
    oBinStream other;
    other << static_cast<unsigned char>(5);
    other.WriteBlockData(data, 2);
    oBinStream out;
    out << static_cast<unsigned short>(0x0102);
    out.Append(&other);
    EXPECT_EQ(out.ToBytes(), (Bytes{0x02, 0x01, 5, 2, 0, 0, 0, 0x10, 0x20}));
    EXPECT_TRUE(other.m_blockList.empty());
    EXPECT_EQ(other.m_size, 1u);
}

TEST(BinStream, ValuesRoundTrip)
{
    oBinStream out;
    out << static_cast<unsigned char>(200) << static_cast<unsigned short>(65000) << static_cast<short>(-5)
        << 4000000000ul << -7l << -123456 << 1.5f << -2.25 << true;
    // U+10348 lies above U+FFFF, so this string also tests the surrogate-pair path. The map
    // includes an empty key.
    const std::wstring wide = L"x\u00E9\u4E2D" + std::wstring(1, static_cast<wchar_t>(0x10348));
    out << wide << std::string("caf\xC3\xA9");
    const std::map<std::string, std::string> map{{"k", "v"}, {"", "empty key"}};
    out << map;
    iBinStream in;
    Load(in, out.ToBytes());
    unsigned char u8;
    unsigned short u16;
    short i16;
    unsigned long u32;
    long i32;
    int i;
    float f;
    double d;
    bool b;
    std::wstring w;
    std::string str;
    std::map<std::string, std::string> m;
    in >> u8 >> u16 >> i16 >> u32 >> i32 >> i >> f >> d >> b >> w >> str >> m;
    EXPECT_TRUE(in.Good());
    // AtEnd shows the readers consumed exactly the bytes the writers produced, with nothing left
    // over.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(u16, 65000);
    EXPECT_EQ(i16, -5);
    EXPECT_EQ(u32, 4000000000ul);
    EXPECT_EQ(i32, -7);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_TRUE(b);
    EXPECT_EQ(w, wide);
    EXPECT_EQ(str, "caf\xC3\xA9");
    EXPECT_EQ(m, map);
}

// A byte string is read into a wstring, which decodes it as UTF-8 because the bytes are valid
// UTF-8. A wide string is read into a std::string, which comes out as UTF-8.
TEST(BinStream, EachStringFormReadsAsTheOther)
{
    oBinStream out;
    out << std::string("caf\xC3\xA9") << std::wstring(L"caf\u00E9");
    iBinStream in;
    Load(in, out.ToBytes());
    std::wstring w;
    std::string s;
    in >> w >> s;
    EXPECT_TRUE(in.Good());
    EXPECT_EQ(w, L"caf\u00E9");
    EXPECT_EQ(s, "caf\xC3\xA9");
}

TEST(BinStream, ZeroLengthBlockReadsAsNull)
{
    iBinStream in;
    Load(in, Bytes{0, 0, 0, 0});
    // Non-null and non-zero starting values prove that ReadBlockData overwrites both outputs for a
    // zero length.
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    unsigned long len = 99;
    EXPECT_EQ(in.ReadBlockData(&data, len), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_TRUE(in.Good());
}

// Short or lying input: zeros, a sticky error, and no allocation beyond the input.
TEST(BinStream, HostileInputFailsWithoutOverReading)
{
    struct Case {
        const char* name;
        Bytes input;
        void (*read)(iBinStream&);
    };
    // The lying counts, read little-endian, are: string length 0x7FFFFFF0 with 1 byte left, wide
    // count 0x7FFFFFFF with 2 bytes left, map count 0x0FFFFFFF with none left, and block length
    // 0x80000000 with 2 bytes left. Each must fail without allocating that much.
    const Case cases[] = {
        {"u32 from 3 bytes", {1, 2, 3}, [](iBinStream& s) { unsigned long v = 9; s >> v; EXPECT_EQ(v, 0u); }},
        {"string longer than the data", {0xF0, 0xFF, 0xFF, 0x7F, 'a'},
         [](iBinStream& s) { std::string v; s >> v; EXPECT_TRUE(v.empty()); }},
        {"wide count beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
         [](iBinStream& s) { std::wstring v; s >> v; EXPECT_TRUE(v.empty()); }},
        {"map count beyond the data", {0xFF, 0xFF, 0xFF, 0x0F},
         [](iBinStream& s) { std::map<std::string, std::string> v; s >> v; EXPECT_TRUE(v.empty()); }},
        {"block beyond the data", {0x00, 0x00, 0x00, 0x80, 1, 2},
         [](iBinStream& s) {
             unsigned char* data = nullptr;
             unsigned long len = 0;
             EXPECT_EQ(s.ReadBlockData(&data, len), 0u);
             EXPECT_EQ(data, nullptr);
         }},
        {"copy block beyond the data", {1, 2},
         [](iBinStream& s) {
             unsigned char dest[4] = {9, 9, 9, 9};
             s.ReadCopyBlockData(dest, 4);
             EXPECT_EQ(dest[0] | dest[1] | dest[2] | dest[3], 0);
         }},
        {"empty stream", {}, [](iBinStream& s) { double v = 1; s >> v; EXPECT_EQ(v, 0.0); }},
    };
    for (const Case& c : cases) {
        iBinStream in;
        // Empty input is not loaded at all, so that case reads from a stream that has no buffer.
        if (!c.input.empty()) Load(in, c.input);
        c.read(in);
        EXPECT_TRUE(in.Failed()) << c.name;
        // Sticky: later reads answer zero too.
        unsigned short more = 7;
        in >> more;
        EXPECT_EQ(more, 0) << c.name;
        EXPECT_TRUE(in.Failed()) << c.name;
    }
}

TEST(BinStream, NestingIsBounded)
{
    iBinStream in;
    // The Nest objects are held in the vector so none is destroyed before the 65th is made. That
    // keeps the depth at kMaxDepth.
    std::vector<std::unique_ptr<iBinStream::Nest>> nests;
    for (int i = 0; i < iBinStream::kMaxDepth; ++i) {
        nests.push_back(std::make_unique<iBinStream::Nest>(in));
        ASSERT_TRUE(nests.back()->ok());
    }
    iBinStream::Nest deeper(in);
    EXPECT_FALSE(deeper.ok());
    EXPECT_TRUE(in.Failed());
}

TEST(BinStream, FileRoundTrip)
{
    vex::test::ScratchDir dir;
    static const uint8_t block[] = {1, 2, 3};
    oBinStream out;
    out << 42;
    out.WriteBlockData(block, 3);
    const std::string path = dir.file("s.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // WriteToFile reports the number of bytes written, which must equal Size() including the
    // spliced block.
    EXPECT_EQ(out.WriteToFile(f), out.Size());
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    iBinStream in;
    EXPECT_EQ(in.ReadFromFile(f), 1);
    std::fclose(f);
    int v = 0;
    Bytes data;
    in >> v;
    EXPECT_TRUE(in.ReadBlockData(data));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(data, (Bytes{1, 2, 3}));
}

}  // namespace
