/*
 * Tests body extraction, each reader's decoding, the bit-width limits, truncation handling and the
 * output gate. Reader keeps a whole byte sequence with no header stripped and a chosen movie
 * version, so most cases just build bytes and read. The truncation test runs each reader on its
 * full bytes and then on every shorter prefix, expecting 0, the error flag and the position at the
 * cut.
 */
#include "VAVIza/SWFReplace/SWFBufferModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "SWFBase/SWFSDK/FSWFStream.h"
#include "Platform/testsupport/SwfBytes.h"

namespace {

using vex::test::Bytes;

// Keeps all given bytes as the copy and sets the version after SetBuffer, 6 by default.
struct Reader : CSWFBufferModifier {
    explicit Reader(const Bytes& b, uint32_t version = 6)
    {
        SetBuffer(b.data(), static_cast<uint32_t>(b.size()), false);
        SetMovieVersion(version);
    }
};

TEST(BufferModifier, SetBufferKeepsTheBodyOfShortAndLongRecords)
{
    // Each case: the record bytes, what SetBuffer must return and how many body bytes it must
    // keep.
    struct Case {
        const char* name;
        Bytes record;
        bool ok;
        size_t body;
    } cases[] = {
        {"short header", vex::test::TagRecord(9, Bytes{1, 2, 3}), true, 3},
        {"long header", vex::test::TagRecord(9, Bytes{1, 2, 3}, true), true, 3},
        {"long header, stated length beyond the bytes", {0x7F, 0x02, 0xFF, 0xFF, 0xFF, 0x7F, 7, 8}, true, 2},
        {"short header, stated length beyond the bytes", {0x05, 0x02, 7}, true, 1},
        {"one byte", {0x05}, false, 0},
        {"long header cut", {0x7F, 0x02, 0x10, 0}, false, 0},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh modifier for each case, so no earlier copy is reused.
        CSWFBufferModifier m;
        EXPECT_EQ(m.SetBuffer(c.record.data(), static_cast<uint32_t>(c.record.size()), true), c.ok) << c.name;
        EXPECT_EQ(m.Input().size(), c.body) << c.name;
    }
    // Without header skipping the bytes are kept as given; a null pointer with a nonzero length is
    // refused.
    CSWFBufferModifier whole;
    Bytes raw{1, 2, 3};
    ASSERT_TRUE(whole.SetBuffer(raw.data(), 3, false));
    EXPECT_EQ(whole.Input(), raw);
    EXPECT_FALSE(whole.SetBuffer(nullptr, 4, false));
}

TEST(BufferModifier, ReaderCases)
{
    {
        // 20000 in three U30 bytes; the trailing 0x55 must stay unread, so the position is 3.
        Reader r({0xA0, 0x9C, 0x01, 0x55});
        EXPECT_EQ(r.GetU30(), 20000u);
        EXPECT_EQ(r.Position(), 3u);
        uint8_t out[5];
        int count = 0;
        CSWFBufferModifier::PopU30(20000, out, count);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xA0, 0x9C, 0x01}));
        EXPECT_EQ(CSWFBufferModifier::testU30(), 3);
        // -1 keeps only its low seven bits, 0x7F, in one byte.
        CSWFBufferModifier::PopU30(-1, out, count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(out[0], 0x7F);
        // The largest 32-bit value needs five bytes, the last holding its top four bits, 0x0F.
        CSWFBufferModifier::PopU30(0xFFFFFFFFll, out, count);
        EXPECT_EQ(count, 5);
        EXPECT_EQ(out[4], 0x0F);
    }
    {
        // 5-bit width 4; x1 = 5, x2 = -3, y1 = 7, y2 = 1.
        Reader r({0x22, 0xEB, 0x88});
        SRECT rc;
        r.GetRect(rc);
        EXPECT_FALSE(r.ReadFailed());
        EXPECT_EQ(rc.xmin, -3);
        EXPECT_EQ(rc.xmax, 5);
        EXPECT_EQ(rc.ymin, 1);
        EXPECT_EQ(rc.ymax, 7);
    }
    {
        // Without alpha three bytes and alpha 0xFF; with alpha the fourth byte becomes the top
        // byte.
        Reader r({0x10, 0x20, 0x30, 0x11, 0x22, 0x33, 0x44});
        EXPECT_EQ(r.GetColor(false), 0xFF102030u);
        EXPECT_EQ(r.GetColor(true), 0x44112233u);
    }
    {
        // Under version 5 each 0xE9 becomes C3 A9; under 6 the text is kept.
        std::string text = "\xE9t\xE9", out;
        Reader(Bytes{}, 5).GetUTF8String(out, text);
        EXPECT_EQ(out, "\xC3\xA9t\xC3\xA9");
        Reader(Bytes{}, 6).GetUTF8String(out, text);
        EXPECT_EQ(out, text);
    }
    {
        // A default MATRIX sets neither flag; a nonzero skew sets only the rotate flag.
        std::unique_ptr<FMatrix> identity(CSWFBufferModifier::CreateMatrix(MATRIX{}));
        EXPECT_FALSE(identity->hasScale);
        EXPECT_FALSE(identity->hasRotate);
        MATRIX m;
        m.rotateSkew1 = 5;
        std::unique_ptr<FMatrix> rotated(CSWFBufferModifier::CreateMatrix(m));
        EXPECT_FALSE(rotated->hasScale);
        EXPECT_TRUE(rotated->hasRotate);
    }
    {
        // Two filters: id 0 with a 23-byte body and id 6 with 80; the trailing 0x99 must stay
        // unread.
        Bytes filters{2, 0};
        filters.resize(filters.size() + 23, 0);
        filters.push_back(6);
        filters.resize(filters.size() + 80, 0);
        filters.push_back(0x99);
        Reader r(filters);
        r.JumpFilterData();
        EXPECT_FALSE(r.ReadFailed());
        EXPECT_EQ(r.Position(), 1u + (1 + 23) + (1 + 80));
    }
    {
        // A zero-terminated "AB", one byte skipped, then a three-byte U30-length string.
        Reader r({0x41, 0x42, 0, 0x43, 3, 'a', 'b', 'c'});
        std::string s;
        r.GetAS12String(s);
        EXPECT_EQ(s, "AB");
        r.GetByte();
        r.GetAS3String(s);
        EXPECT_EQ(s, "abc");
        EXPECT_FALSE(r.ReadFailed());
    }
    {
        // The little-endian IEEE bytes of 1.5.
        Reader r({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
        EXPECT_EQ(r.GetDouble(), 1.5);
    }
    {
        uint8_t out[4];
        CSWFBufferModifier::PopDWord(0x12345678, out);
        EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    }
}

TEST(BufferModifier, BitWidthsOutsideZeroToThirtyTwoFail)
{
    // 32 bits take four bytes, leaving 0xFF for the 3-bit signed read, -1; widths 33 and -1 then
    // fail without reading.
    Reader r({0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(r.GetBits(0), 0u);
    EXPECT_FALSE(r.ReadFailed());
    EXPECT_EQ(r.GetBits(32), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetSBits(3), -1);
    EXPECT_EQ(r.GetBits(33), 0u);
    EXPECT_TRUE(r.ReadFailed());
    Reader neg({0xFF});
    EXPECT_EQ(neg.GetSBits(-1), 0);
    EXPECT_TRUE(neg.ReadFailed());
}

// Every reader on every cut of bytes it would read whole: the error flag,
// the answer 0 (or empty), and the position at the end of the copy.
TEST(BufferModifier, EveryTruncationOfEveryReaderFails)
{
    using Read = std::function<uint64_t(CSWFBufferModifier&)>;
    // xmin is seeded so a 0 result proves a failed read still overwrote the rect.
    auto rectSum = [](CSWFBufferModifier& m) {
        SRECT r;
        r.xmin = 9;
        m.GetRect(r);
        return uint64_t(uint32_t(r.xmin | r.xmax | r.ymin | r.ymax));
    };
    struct Case {
        const char* name;
        Bytes whole;
        Read read;
    } cases[] = {
        {"GetByte", {7}, [](CSWFBufferModifier& m) { return m.GetByte(); }},
        {"GetWord", {7, 8}, [](CSWFBufferModifier& m) { return m.GetWord(); }},
        {"GetDWord", {1, 2, 3, 4}, [](CSWFBufferModifier& m) { return m.GetDWord(); }},
        {"GetDouble", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         [](CSWFBufferModifier& m) { return uint64_t(m.GetDouble() != 0); }},
        {"GetU30", {0xA0, 0x9C, 0x01}, [](CSWFBufferModifier& m) { return m.GetU30(); }},
        {"SkipTagHeader short", {0x43, 0x00}, [](CSWFBufferModifier& m) { return m.SkipTagHeader(); }},
        {"SkipTagHeader long", {0x7F, 0x00, 9, 0, 0, 0},
         [](CSWFBufferModifier& m) {
             // Seeded nonzero so a 0 result proves both outputs are cleared on failure.
             uint32_t len = 5;
             bool lf = true;
             uint64_t code = m.SkipTagHeader(len, lf);
             return code | len | uint64_t(lf);
         }},
        {"GetColor", {1, 2, 3}, [](CSWFBufferModifier& m) { return m.GetColor(false); }},
        {"GetColor alpha", {1, 2, 3, 4}, [](CSWFBufferModifier& m) { return m.GetColor(true); }},
        {"GetBits", {0xFF, 0xFF, 0xFF}, [](CSWFBufferModifier& m) { return m.GetBits(20); }},
        {"GetSBits", {0xFF, 0xFF, 0xFF, 0xFF}, [](CSWFBufferModifier& m) { return uint64_t(uint32_t(m.GetSBits(32))); }},
        {"GetRect", {0x22, 0xEB, 0x88}, rectSum},
        {"GetMatrix", {0x8C, 0xA8, 0xCF, 0x21, 0xF0},
         [](CSWFBufferModifier& m) {
             // translateX is seeded; a failed read must leave exactly the default MATRIX.
             MATRIX mx;
             mx.translateX = 7;
             m.GetMatrix(mx);
             MATRIX id;
             return uint64_t(std::memcmp(&mx, &id, sizeof mx) != 0);
         }},
        {"GetCxform", {0xD0, 0x48, 0xD3, 0xF9, 0x58},
         [](CSWFBufferModifier& m) {
             // redAdd is seeded; a failed read must leave exactly the default CXFORM.
             CXFORM cx;
             cx.redAdd = 3;
             m.GetCxform(cx, true);
             CXFORM id;
             return uint64_t(std::memcmp(&cx, &id, sizeof cx) != 0);
         }},
        {"JumpFilterData", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         [](CSWFBufferModifier& m) {
             // One filter of id 1 with a nine-byte body; only the flag and position show a
             // failure, so the answer is always 0.
             m.JumpFilterData();
             return uint64_t(0);
         }},
        {"GetAS3String", {3, 'a', 'b', 'c'},
         [](CSWFBufferModifier& m) {
             // Seeded with one character so an empty result proves out was cleared.
             std::string s = "x";
             m.GetAS3String(s);
             return uint64_t(s.size());
         }},
        {"GetAS12String", {'a', 'b', 0},
         [](CSWFBufferModifier& m) {
             std::string s = "x";
             m.GetAS12String(s);
             return uint64_t(s.size());
         }},
    };
    for (const Case& c : cases) {
        // The full bytes must read without error and be consumed whole, so each shorter prefix
        // below is a real truncation.
        Reader whole(c.whole);
        c.read(whole);
        ASSERT_FALSE(whole.ReadFailed()) << c.name << " on its whole bytes";
        ASSERT_EQ(whole.Position(), c.whole.size()) << c.name << " reads all its bytes";
        for (size_t cut = 0; cut < c.whole.size(); ++cut) {
            // A heap copy of exactly `cut` bytes: the sanitizers see any read past it.
            Reader r(Bytes(c.whole.begin(), c.whole.begin() + cut));
            EXPECT_EQ(c.read(r), 0u) << c.name << " cut at " << cut;
            EXPECT_TRUE(r.ReadFailed()) << c.name << " cut at " << cut;
            // Need leaves the position at the copy's end, which is the cut.
            EXPECT_EQ(r.Position(), cut) << c.name << " cut at " << cut;
        }
    }
}

TEST(BufferModifier, OutputOnlyWithoutReadErrors)
{
    // Reads four bytes, then sets an output and the modified flag regardless of how the read went.
    struct Producer : CSWFBufferModifier {
        void Modify() override
        {
            GetDWord();
            m_out = {1, 2};
            m_modified = true;
        }
    };
    Bytes four{1, 2, 3, 4}, three{1, 2, 3};
    Producer ok;
    ok.SetBuffer(four.data(), 4, false);
    ok.Modify();
    EXPECT_EQ(ok.TakeOutput(), (Bytes{1, 2}));
    // With three bytes the read fails, so the flagged output is withheld.
    Producer bad;
    bad.SetBuffer(three.data(), 3, false);
    bad.Modify();
    EXPECT_FALSE(bad.IsModified());
    EXPECT_TRUE(bad.TakeOutput().empty());
}

}  // namespace
