/*
 * Tests the binary object stream from both ends: exact bytes for each encoding, round trips of
 * every value type, hand-made inputs that probe the read side's bounds and sticky failure, the
 * nesting limit, appending streams that carry blocks, file writes and reads, and record streams
 * that are cut short or have a bit flipped. The global allocation operators are replaced so that a
 * test can measure the largest single allocation made while a callback runs. Hostile lengths are
 * judged by that figure. Most tests run a table of cases, each through a fresh stream, with the
 * case name attached to its failures.
 */
#include "KroData/kroBinStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <sys/stat.h>

#include "KroData/kroData_test.h"
#include "Platform/testsupport/TestSupport.h"

// The largest single allocation while g_trackAllocations is set: a hostile
// length must fail before it sizes memory.
namespace {
// Set only inside LargestAllocation, so allocations made by the test framework or by setup outside
// the measured callback are not counted.
std::atomic<bool> g_trackAllocations{false};
// Largest size passed to Allocate while tracking is on; LargestAllocation resets it to 0 before
// each measurement.
std::atomic<size_t> g_largestAllocation{0};

// Every replaced new form ends here: it records the size when tracking is on, then takes memory
// from malloc and throws bad_alloc when none is left, as the standard throwing operator does.
void* Allocate(size_t n)
{
    if (g_trackAllocations.load(std::memory_order_relaxed)) {
        size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
        // Raises the maximum only when n is larger. A failed compare-exchange reloads `seen` and
        // the check repeats, so a larger size stored by another thread is never replaced by a
        // smaller one.
        while (n > seen && !g_largestAllocation.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which would read as a failure here; asking for one byte makes a
    // zero-size new succeed with a distinct pointer.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Every new form and every delete form is replaced, so all memory in the test binary is taken with
// malloc and given back with free.
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms ignore the size, because free needs none.
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The image decoders allocate with nothrow new; their buffers are freed here too.
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    // Goes through Allocate so these allocations are measured too; the nothrow contract is kept by
    // turning bad_alloc into null.
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
// Delegates to the nothrow scalar form, so nothrow array allocations are tracked the same way.
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace kro_test;

// Largest allocation made by f.
size_t LargestAllocation(const std::function<void()>& f)
{
    // The maximum is reset before tracking starts so an earlier measurement cannot carry over.
    // Tracking stops right after f, so the EXPECTs that use the result are not measured.
    g_largestAllocation = 0;
    g_trackAllocations = true;
    f();
    g_trackAllocations = false;
    return g_largestAllocation;
}

// Renders each byte as two upper-case hex digits and a space, for example {0x0A, 0xFF} becomes "0A
// FF ". Comparing these strings makes a mismatch readable in the failure output. `b` holds the
// three characters plus the terminator.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s;
}

// Each case checks both Size() and the written-out bytes, so the size worked out in advance
// (blocks included) must agree with what is actually spliced out.
TEST(KroBinStream, EncodingsAreLittleEndianGoldenBytes)
{
    // Worked examples: 1.0 as a double is 0x3FF0000000000000, and the low word goes first, giving
    // 00 00 00 00 00 00 F0 3F. For 0x1F600, subtracting 0x10000 leaves 0xF600, so the high
    // surrogate is 0xD800+0x3D=0xD83D and the low one is 0xDC00+0x200=0xDE00, giving 3D D8 00 DE.
    struct Case {
        const char* what;
        std::function<void(oBinStream&)> write;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"u8", [](oBinStream& o) { o << static_cast<unsigned char>(0xAB); }, Bytes({0xAB})},
        {"bool", [](oBinStream& o) { o << true << false; }, Bytes({1, 0})},
        {"u16", [](oBinStream& o) { o << static_cast<unsigned short>(0x1234); }, Bytes({0x34, 0x12})},
        {"short", [](oBinStream& o) { o << static_cast<short>(-2); }, Bytes({0xFE, 0xFF})},
        {"unsigned long", [](oBinStream& o) { o << 0x12345678ul; }, Bytes({0x78, 0x56, 0x34, 0x12})},
        {"long", [](oBinStream& o) { o << -1l; }, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"int", [](oBinStream& o) { o << -2; }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"float", [](oBinStream& o) { o << 1.0f; }, Bytes({0, 0, 0x80, 0x3F})},
        {"double", [](oBinStream& o) { o << 1.0; }, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"identity", [](oBinStream& o) { o << UniId{1, 1}; }, Bytes({1, 0, 0, 0, 1, 0, 0, 0})},
        {"string", [](oBinStream& o) { o << std::string("ab"); }, Bytes({2, 0, 0, 0, 'a', 'b'})},
        {"empty wide", [](oBinStream& o) { o << std::wstring(); }, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
        {"wide ab", [](oBinStream& o) { o << std::wstring(L"ab"); },
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x61, 0, 0x62, 0})},
        {"wide above U+FFFF", [](oBinStream& o) { o << std::wstring(1, static_cast<wchar_t>(0x1F600)); },
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE})},
        {"map in key order",
         [](oBinStream& o) { o << std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}}; },
         Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, '1', 1, 0, 0, 0, 'b', 1, 0, 0, 0, '2'})},
        {"empty block", [](oBinStream& o) { o.WriteBlockData(nullptr, 0); }, Bytes({0, 0, 0, 0})},
        {"block spliced in place",
         [](oBinStream& o) {
             // The block bytes are static, so they outlive the stream until ToBytes splices them
             // in. The block's length word lands at offset 1, after the 7, and the 8 follows the
             // three spliced bytes at offset 8.
             static const unsigned char xyz[] = {'x', 'y', 'z'};
             o << static_cast<unsigned char>(7);
             o.WriteBlockData(xyz, 3);
             o << static_cast<unsigned char>(8);
         },
         Bytes({7, 3, 0, 0, 0, 'x', 'y', 'z', 8})},
    };
    for (const Case& c : cases) {
        oBinStream o;
        c.write(o);
        EXPECT_EQ(o.Size(), c.bytes.size()) << c.what;
        EXPECT_EQ(Hex(o.ToBytes()), Hex(c.bytes)) << c.what;
    }
}

// Writes every supported type, then a block and a trailing int, and reads them back in the same
// order. AtEnd must then hold, so no read used more or fewer bytes than its write. Values sit at
// the edges of their ranges (65535, -32768, 4000000000 in a 4-byte unsigned long, -2000000000 in a
// 4-byte long) to expose width or sign errors.
TEST(KroBinStream, EveryValueRoundTrips)
{
    // Mixes characters that take one 16-bit unit with one above U+FFFF, so writing must split that
    // one into a surrogate pair and reading must join it again for the strings to compare equal.
    const std::wstring wide = L"a\u00e9\u4e2d" + std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"z";
    // The empty key and the value holding a NUL show that strings are carried by length, not up to
    // a terminator.
    const std::map<std::string, std::string> props{{"k", "v"}, {"", std::string("\0x", 2)}};
    static const unsigned char block[] = {1, 2, 3, 4, 5};
    oBinStream o;
    o << static_cast<unsigned char>(200) << true << static_cast<unsigned short>(65535) << static_cast<short>(-32768)
      << 4000000000ul << -2000000000l << 123456789u << -5 << -0.25f << 3.141592653589793 << UniId{7, 9}
      << std::string("name") << wide << props;
    o.WriteBlockData(block, sizeof block);
    o << 99;

    iBinStream in;
    // The answer is the written-out size, so it must equal Size().
    EXPECT_EQ(in.ReadFromBinStream(o), o.Size());
    unsigned char u8 = 0;
    bool flag = false;
    unsigned short u16 = 0;
    short s16 = 0;
    unsigned long ul = 0;
    long sl = 0;
    unsigned int ui = 0;
    int si = 0;
    float f = 0;
    double d = 0;
    UniId id;
    std::string s;
    std::wstring w;
    std::map<std::string, std::string> m;
    in >> u8 >> flag >> u16 >> s16 >> ul >> sl >> ui >> si >> f >> d >> id >> s >> w >> m;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    in.ReadBlockData(&data, length);
    // ReadBlockData hands over a new[] array; the array unique_ptr frees it with delete[] even
    // when an ASSERT below returns early.
    std::unique_ptr<unsigned char[]> owned(data);
    int last = 0;
    in >> last;
    // Stops here on failure, because after a sticky failure every later value would read as zero
    // and the checks below would only add noise.
    ASSERT_TRUE(in.Good()) << in.ErrorText();
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(u8, 200);
    EXPECT_TRUE(flag);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(s16, -32768);
    EXPECT_EQ(ul, 4000000000ul);
    EXPECT_EQ(sl, -2000000000l);
    EXPECT_EQ(ui, 123456789u);
    EXPECT_EQ(si, -5);
    EXPECT_EQ(f, -0.25f);
    EXPECT_EQ(d, 3.141592653589793);
    EXPECT_EQ(id, (UniId{7, 9}));
    EXPECT_EQ(s, "name");
    EXPECT_EQ(w, wide);
    EXPECT_EQ(m, props);
    ASSERT_EQ(length, sizeof block);
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), std::vector<uint8_t>(block, block + sizeof block));
    EXPECT_EQ(last, 99);
}

// Each case loads raw bytes through the Load helper and checks how a single read treats them,
// including what the target holds afterwards.
TEST(KroBinStream, HandMadeInputs)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void(iBinStream&)> check;
    } cases[] = {
        {"any non-zero byte is true", Bytes({2}),
         [](iBinStream& in) {
             bool b = false;
             in >> b;
             EXPECT_TRUE(b);
         }},
        {"no wide marker: target unchanged, 4 bytes consumed", Bytes({0, 0, 0, 0, 9}),
         [](iBinStream& in) {
             std::wstring w = L"keep";
             in >> w;
             EXPECT_EQ(w, L"keep");
             EXPECT_EQ(in.GetPos(), 4u);
             EXPECT_TRUE(in.Good());
         }},
        {"a lone surrogate stays", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x00, 0xD8}),
         [](iBinStream& in) {
             std::wstring w;
             in >> w;
             EXPECT_EQ(w, std::wstring(1, static_cast<wchar_t>(0xD800)));
         }},
        {"an empty block is null", Bytes({0, 0, 0, 0}),
         [](iBinStream& in) {
             // Both outputs start non-zero, so the checks show that ReadBlockData overwrites them
             // on an empty block.
             unsigned char* data = reinterpret_cast<unsigned char*>(1);
             unsigned long length = 5;
             in.ReadBlockData(&data, length);
             EXPECT_EQ(data, nullptr);
             EXPECT_EQ(length, 0u);
             EXPECT_TRUE(in.Good());
         }},
        {"a map keeps entries it does not overwrite", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, '2'}),
         [](iBinStream& in) {
             std::map<std::string, std::string> m{{"a", "1"}, {"b", "x"}};
             in >> m;
             EXPECT_EQ(m, (std::map<std::string, std::string>{{"a", "2"}, {"b", "x"}}));
         }},
        {"a truncated word yields zero and fails for good", Bytes({1, 2, 3}),
         [](iBinStream& in) {
             // Three bytes cannot hold a 4-byte int, so the 7 must be replaced by zero, not left
             // in place.
             int v = 7;
             in >> v;
             EXPECT_EQ(v, 0);
             EXPECT_TRUE(in.Failed());
             EXPECT_NE(in.ErrorText().find("ends inside"), std::string::npos) << in.ErrorText();
             unsigned char b = 9;
             in >> b;
             EXPECT_EQ(b, 0);  // sticky, although a byte is left
         }},
        {"truncated double", Bytes({0, 0, 0, 0, 0, 0, 0xF0}),
         [](iBinStream& in) {
             // Seven bytes, one short of the eight a double needs.
             double d = 5;
             in >> d;
             EXPECT_EQ(d, 0.0);
             EXPECT_TRUE(in.Failed());
         }},
        {"a string longer than the stream", Bytes({0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}),
         [](iBinStream& in) {
             // The length word F0 FF FF FF reads as 0xFFFFFFF0, far above the 4 bytes left. The
             // read must fail on that length before sizing any buffer, and the old contents must
             // be cleared.
             std::string s = "old";
             EXPECT_LT(LargestAllocation([&] { in >> s; }), 1024u);  // the message only
             EXPECT_TRUE(s.empty());
             EXPECT_TRUE(in.Failed());
             EXPECT_NE(in.ErrorText().find("string"), std::string::npos) << in.ErrorText();
         }},
        {"a wide count larger than the stream", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 0, 'b', 0}),
         [](iBinStream& in) {
             // A count of 3 units needs 6 bytes but only 4 follow, so the read fails and the old
             // text is cleared.
             std::wstring w = L"old";
             in >> w;
             EXPECT_TRUE(w.empty());
             EXPECT_TRUE(in.Failed());
         }},
        {"a huge map count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}),
         [](iBinStream& in) {
             // The count 0x7FFFFFFF cannot fit in the 8 bytes left, so the read must fail without
             // building entries or reserving space for them.
             std::map<std::string, std::string> m;
             EXPECT_LT(LargestAllocation([&] { in >> m; }), 1024u);  // the message only
             EXPECT_TRUE(m.empty());
             EXPECT_TRUE(in.Failed());
         }},
        {"a block longer than the stream", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 2}),
         [](iBinStream& in) {
             // Length 0xFFFFFFFF with two bytes left. Both outputs must come back null and zero,
             // with no large buffer taken.
             unsigned char* data = nullptr;
             unsigned long length = 0;
             EXPECT_LT(LargestAllocation([&] { in.ReadBlockData(&data, length); }), 1024u);  // the message only
             EXPECT_EQ(data, nullptr);
             EXPECT_EQ(length, 0u);
             EXPECT_TRUE(in.Failed());
         }},
        {"an unknown type code", Bytes({0x99, 0x09, 0, 0}),
         [](iBinStream& in) {
             // Bytes 99 09 give the code 0x0999, which is handed back even though the read fails;
             // the two zero bytes after it stay unread.
             uint32_t code = 0;
             EXPECT_FALSE(in.ReadRecordType(code));
             EXPECT_EQ(code, 0x999u);
             EXPECT_NE(in.ErrorText().find("unknown type code 0x0999"), std::string::npos) << in.ErrorText();
         }},
        {"a value class is not a record", Bytes({0x03, 0x05}),
         [](iBinStream& in) {
             // This code names a class that exists but is not a record, and the failure message
             // must name that class.
             uint32_t code = 0;
             EXPECT_FALSE(in.ReadRecordType(code));
             EXPECT_NE(in.ErrorText().find("kroColor"), std::string::npos) << in.ErrorText();
         }},
        {"a record type code", Bytes({0x06, 0x03}),
         [](iBinStream& in) {
             uint32_t code = 0;
             EXPECT_TRUE(in.ReadRecordType(code));
             EXPECT_EQ(code, static_cast<uint32_t>(kroTypeGroup));
         }},
    };
    // SCOPED_TRACE tags every failure inside `check` with the case name. A fresh stream per case
    // keeps one case's sticky failure from reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        iBinStream in;
        Load(in, c.bytes);
        c.check(in);
    }
}

// The Nests live in a vector so all kMaxDepth of them are alive at once; the depth falls only when
// a Nest is destroyed. The next one past the limit reports not ok and fails the stream.
TEST(KroBinStream, NestingIsBounded)
{
    iBinStream in;
    std::vector<std::unique_ptr<iBinStream::Nest>> levels;
    for (int i = 0; i < iBinStream::kMaxDepth; ++i) {
        levels.push_back(std::make_unique<iBinStream::Nest>(in));
        EXPECT_TRUE(levels.back()->ok());
    }
    iBinStream::Nest deeper(in);
    EXPECT_FALSE(deeper.ok());
    EXPECT_TRUE(in.Failed());
}

// `a` holds 10 bytes and b's block sits at offset 1 of b, after the 0x55, so once appended it must
// sit at 10+1=11. The written entry set on b must also show up in a.
TEST(KroBinStream, AppendedStreamRebasesItsBlocks)
{
    static const unsigned char block[] = {0xAA, 0xBB};
    oBinStream a, b;
    for (int i = 0; i < 10; ++i) a << static_cast<unsigned char>(i);
    b << static_cast<unsigned char>(0x55);
    b.WriteBlockData(block, 2);
    b << static_cast<unsigned char>(0x66);
    TestLeaf leaf;
    b.SetWritten(leaf.m_id, &leaf);
    a << &b;
    ASSERT_EQ(a.Blocks().size(), 1u);
    EXPECT_EQ(a.Blocks().front().offset, 11u);
    EXPECT_TRUE(b.Blocks().empty());
    EXPECT_EQ(b.Bytes().size(), 2u);  // b keeps its bytes
    EXPECT_TRUE(a.IsWritten(leaf.m_id));
    EXPECT_EQ(Hex(a.ToBytes()), Hex(Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x55, 2, 0, 0, 0, 0xAA, 0xBB, 0x66})));
    // Written out twice, the same bytes.
    EXPECT_EQ(a.ToBytes(), a.ToBytes());
}

// An empty stream writes 0 bytes but still creates the file, so stat finds it with size 0.
TEST(KroBinStream, Files)
{
    vex::test::ScratchDir dir;
    oBinStream empty;
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.WriteToFile(dir.file("empty.fcp").c_str(), "w+b"), 0);
    struct stat st{};
    ASSERT_EQ(stat(dir.file("empty.fcp").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    oBinStream o;
    o << std::string("hello") << 5;
    const std::string path = dir.file("a.fcp");
    EXPECT_EQ(o.WriteToFile(path.c_str(), "w+b"), static_cast<int32_t>(o.Size()));
    iBinStream in;
    EXPECT_EQ(in.ReadFromFile(path.c_str()), 1);
    std::string s;
    int v = 0;
    in >> s >> v;
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(in.AtEnd());

    // A failed write leaves the existing file as it was.
    EXPECT_EQ(o.WriteToFile((dir.path() + "missing/b.fcp").c_str(), "w+b"), -1);
    // "rb" is not a writing mode, so the call is refused; the line after checks that the earlier
    // file is unchanged.
    EXPECT_EQ(o.WriteToFile(path.c_str(), "rb"), -1);
    EXPECT_EQ(vex::test::ReadFile(path), o.ToBytes());

    iBinStream missing;
    Load(missing, Bytes({1, 2}));
    // A missing file answers -1 and leaves the two loaded bytes in place.
    EXPECT_EQ(missing.ReadFromFile(dir.file("none").c_str()), -1);
    EXPECT_EQ(missing.GetSize(), 2u);  // unchanged
}

TEST(KroBinStream, LoadingAndPositions)
{
    vex::test::ScratchDir dir;
    iBinStream in;
    Load(in, Bytes({1, 2, 3, 4}));
    unsigned short u = 0;
    in >> u;
    // Memory keeps the position; a file and a written stream start over.
    Load(in, Bytes({5, 6, 7, 8}));
    // The memory load replaced the bytes but kept position 2, so the next u16 reads bytes 7 and 8,
    // giving 0x0807.
    EXPECT_EQ(in.GetPos(), 2u);
    in >> u;
    EXPECT_EQ(u, 0x0807);
    oBinStream out;
    out << 0x0A0B0C0D;
    ASSERT_EQ(out.WriteToFile(dir.file("f").c_str(), "wb"), 4);
    EXPECT_EQ(in.ReadFromFile(dir.file("f").c_str()), 1);
    EXPECT_EQ(in.GetPos(), 0u);
    EXPECT_EQ(in.ReadFromBinStream(out), 4u);
    EXPECT_EQ(in.GetPos(), 0u);
    int v = 0;
    in >> v;
    EXPECT_EQ(v, 0x0A0B0C0D);
    // A folder is no stream: nothing is loaded.
    EXPECT_NE(in.ReadFromFile(dir.path().c_str()), 1);
    EXPECT_EQ(in.GetSize(), 0u);
    // An empty stream reads nothing.
    iBinStream empty;
    // An empty stream is at its end from the start, and its first read fails it.
    EXPECT_TRUE(empty.AtEnd());
    empty >> v;
    EXPECT_TRUE(empty.Failed());
}

// A written stream of stand-in records, cut at every byte and with every bit
// flipped, reads to an end without crashing and without allocating more than
// its bytes allow.
TEST(KroBinStream, MutatedStreamsEndSafely)
{
    // `root` places `inner` and `a`, and `inner` places `a` and `b`, so `a` is reached twice yet
    // must be written and read only once.
    TestLeaf a(CRect(0, 0, 100, 50)), b(CRect(-10, -10, 10, 10));
    a.m_name = "leaf a";
    a.m_text = L"t\u00e9xt";
    a.m_props = {{"key", "value"}};
    a.m_data = {1, 2, 3, 4};
    TestBox inner, root;
    kroMatrix shift(1, 1, 0, 0, 100, 50);
    inner.m_list.push_back(kroCharacter(shift, kroCxform(), &a));
    inner.m_list.push_back(kroCharacter(kroMatrix(), kroCxform(), &b));
    root.m_list.push_back(kroCharacter(kroMatrix(2, 2, 0, 0, 0, 0), kroCxform(), &inner));
    root.m_list.push_back(kroCharacter(kroMatrix(), kroCxform(), &a));
    oBinStream out;
    root.WriteToBinStream(out);
    const std::vector<uint8_t> whole = out.ToBytes();

    {
        iBinStream in;
        Load(in, whole);
        auto read = ReadRecords(in);
        ASSERT_TRUE(in.Good()) << in.ErrorText();
        ASSERT_EQ(read.size(), 4u);  // a, b, inner, root: each once, dependencies first
        // Dependencies come first, so the root is the last record read and leaf `a` the first.
        auto* rootRead = dynamic_cast<TestBox*>(read.back().get());
        ASSERT_NE(rootRead, nullptr);
        EXPECT_EQ(rootRead->m_id, root.m_id);
        EXPECT_EQ(rootRead->GetBoundsRect(), root.GetBoundsRect());
        auto* leafRead = dynamic_cast<TestLeaf*>(read.front().get());
        EXPECT_EQ(leafRead->m_text, a.m_text);
        EXPECT_EQ(leafRead->m_data, a.m_data);
    }

    // Measures the load, the record read and the use of every component read; GetUsedComponents
    // and GetBoundsRect walk the links, so a bad link shows up here.
    auto readAll = [](const std::vector<uint8_t>& bytes) {
        const size_t largest = LargestAllocation([&] {
            iBinStream in;
            Load(in, bytes);
            auto read = ReadRecords(in);
            for (auto& c : read) {
                kroComponentList used;
                c->GetUsedComponents(used);
                (void)c->GetBoundsRect();
            }
        });
        // The copy of the stream, and a wide text at most twice its bytes.
        EXPECT_LE(largest, 2 * bytes.size() + 512) << bytes.size() << " bytes";
    };
    // Every prefix of the stream, from 0 bytes up to one byte short of the whole.
    for (size_t n = 0; n < whole.size(); ++n)
        readAll(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
    // Each of the 8 bits of each byte is flipped on its own, giving 8 streams per byte.
    for (size_t i = 0; i < whole.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> flipped = whole;
            flipped[i] ^= static_cast<uint8_t>(1 << bit);
            readAll(flipped);
        }
    }
}

// A record that places its own identity, or a later one, gets no component:
// references point only to records read before, so the graph has no cycle.
TEST(KroBinStream, ReferencesOnlyResolveToEarlierRecords)
{
    // A box with one default placement, so it carries a list; its body is then written by hand
    // below.
    TestBox self;
    self.m_list.push_back(kroCharacter());
    oBinStream out;
    kroComponent& header = self;
    // The qualified call runs kroComponent's own WriteToBinStream instead of TestBox's override,
    // so the count and placements that follow are written by hand.
    header.kroComponent::WriteToBinStream(out);
    out << 2u;
    // A placement of the record itself, then one of an identity not read yet.
    for (UniId id : {self.m_id, UniId{0x7777, 0x7777}}) {
        // Each placement is written as a byte of 1, the identity, a matrix, a cxform and two ints,
        // laid out as the box reads it here.
        out << static_cast<unsigned char>(1) << id;
        kroMatrix().WriteToBinStream(out);
        kroCxform().WriteToBinStream(out);
        out << 0 << 0;
    }
    iBinStream in;
    in.ReadFromBinStream(out);
    auto read = ReadRecords(in);
    ASSERT_TRUE(in.Good()) << in.ErrorText();
    ASSERT_EQ(read.size(), 1u);
    auto* box = dynamic_cast<TestBox*>(read[0].get());
    ASSERT_EQ(box->m_list.size(), 2);
    // Both placements come back without a component: the first names the record being read, the
    // second an identity that was never read.
    EXPECT_EQ(box->m_list.at(0)->m_component, nullptr);
    EXPECT_EQ(box->m_list.at(1)->m_component, nullptr);
    // HasComponent(nullptr) is false, so placements that lost their component do not count as
    // holding a null one.
    EXPECT_FALSE(box->HasComponent(nullptr));
}

}  // namespace
