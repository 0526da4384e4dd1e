// Golden bytes of the stream, the value records and the action records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using Bytes = std::vector<uint8_t>;
using vex::swfsdk::test::Hex;
using vex::swfsdk::test::Written;

// Each case pairs a label, a writer that Written runs in a fresh stream, and the expected bytes as
// lower-case hex. Written flushes pending bits after the writer, so a case that ends mid-byte is
// still compared as whole bytes.
struct GoldenCase {
    const char* name;
    std::function<void(FSWFStream*)> write;
    const char* hex;
};

class StreamGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(StreamGolden, WritesExpectedBytes) {
    const GoldenCase& c = GetParam();
    EXPECT_EQ(Hex(Written(c.write)), c.hex) << c.name;
}

// These bytes are given to the binary-action case below. Static storage keeps them valid every
// time that case's writer runs.
static unsigned char kActionBytes[] = {0x07, 0x00};

// Worked traces: 5 in 3 bits is 101, padded to 1010 0000 = a0. A translate of 10 and -10 needs 5
// bits each, so flags 00, width 00101, then 01010 and 10110 give 0a ab 00. A short tag header is
// the word code << 6 | length, so code 1 with 62 bytes gives 0x7e. A length of 63 writes 0x3f plus
// a 32-bit length, and codes 19 and 76 do the same even with a length of 10.
INSTANTIATE_TEST_SUITE_P(
    Primitives, StreamGolden,
    ::testing::Values(
        GoldenCase{"bits 5 in 3", [](FSWFStream* s) { s->WriteBits(5, 3); s->FlushBits(); }, "a0"},
        GoldenCase{"8 in 3 saturates", [](FSWFStream* s) { s->WriteBits(8, 3); s->FlushBits(); }, "e0"},
        GoldenCase{"-2 in 3", [](FSWFStream* s) { s->WriteBits(static_cast<unsigned long>(-2L), 3); s->FlushBits(); }, "c0"},
        GoldenCase{"byte after 3 bits is unaligned",
                   [](FSWFStream* s) { s->WriteBits(7, 3); s->WriteByte(0xFF); s->FlushBits(); }, "ffe0"},
        GoldenCase{"flush without bits", [](FSWFStream* s) { s->WriteByte(1); s->FlushBits(); }, "01"},
        GoldenCase{"word dword", [](FSWFStream* s) { s->WriteWord(0x1234); s->WriteDWord(0x89ABCDEF); }, "3412efcdab89"},
        GoldenCase{"identity matrix", [](FSWFStream* s) { FMatrix().WriteToSWFStream(s); }, "00"},
        GoldenCase{"translate-only matrix",
                   [](FSWFStream* s) { FMatrix(0, 0, 0, 0, 0, 0, 10, -10).WriteToSWFStream(s); }, "0aab00"},
        GoldenCase{"empty rect", [](FSWFStream* s) { FRect(0, 0, 0, 0).WriteToSWFStream(s); }, "0800"},
        GoldenCase{"rgb and rgba colour",
                   [](FSWFStream* s) { FColor(1, 2, 3).WriteToSWFStream(s); FColor(4, 5, 6, 7).WriteToSWFStream(s); },
                   "01020304050607"},
        GoldenCase{"string terminated", [](FSWFStream* s) { FString("ab").WriteToSWFStream(s, true); }, "616200"},
        GoldenCase{"tag of 62 bytes: short header",
                   [](FSWFStream* s) { FSWFStream b; for (int i = 0; i < 62; ++i) b.WriteByte(0);
                                       // The body is null, so only the header is written; b serves
                                       // only to measure 62 bytes.
                                       s->AppendTag(1, b.Size(), nullptr); }, "7e00"},
        GoldenCase{"tag of 63 bytes: long header",
                   [](FSWFStream* s) { s->AppendTag(1, 63, nullptr); }, "7f003f000000"},
        GoldenCase{"SoundStreamBlock always long",
                   [](FSWFStream* s) { s->AppendTag(19, 10, nullptr); }, "ff040a000000"},
        GoldenCase{"SymbolClass always long", [](FSWFStream* s) { s->AppendTag(76, 10, nullptr); }, "3f130a000000"}));

// In the records with a payload, the code byte is followed by a little-endian length word. Push of
// "abc" counts the type byte 0 plus four string bytes, giving 05. ConstantPool counts the word 2
// for two entries, then a\0 and bc\0, giving 7. GotoFrame2 writes its bias word only when its
// flags byte has the 0x02 bit, so flags 2 with bias 5 still carries it.
INSTANTIATE_TEST_SUITE_P(
    Actions, StreamGolden,
    ::testing::Values(
        GoldenCase{"GotoFrame2 plain", [](FSWFStream* s) { FActionGotoFrame2(1, 0).WriteToSWFStream(s); }, "9f010001"},
        GoldenCase{"GotoFrame2 bias", [](FSWFStream* s) { FActionGotoFrame2(3, 2).WriteToSWFStream(s); }, "9f0300030200"},
        GoldenCase{"GotoFrame2 bias only flag", [](FSWFStream* s) { FActionGotoFrame2(2, 5).WriteToSWFStream(s); },
                   "9f0300020500"},
        GoldenCase{"Push string", [](FSWFStream* s) { FActionPush(new FString("abc")).WriteToSWFStream(s); },
                   "96050000616263" "00"},
        GoldenCase{"Push float", [](FSWFStream* s) { FActionPush(1.0f).WriteToSWFStream(s); }, "960500010000803f"},
        GoldenCase{"Unknown without payload",
                   [](FSWFStream* s) { FActionUnknown(0x88, 0, nullptr).WriteToSWFStream(s); }, "88"},
        GoldenCase{"GetURL", [](FSWFStream* s) { FActionGetURL(new FString("u"), new FString("t")).WriteToSWFStream(s); },
                   "83040075007400"},
        GoldenCase{"ConstantPool",
                   [](FSWFStream* s) { FActionConstantPool({new FString("a"), new FString("bc")}).WriteToSWFStream(s); },
                   "8807000200610062630" "0"},
        GoldenCase{"Try with register, ends fixed at construction",
                   [](FSWFStream* s) { FActionTry t(0x04, 10, 5, 3, nullptr, 2); t.catchSize = 9;
                                       // Setting catchSize after construction does not reach the
                                       // bytes: they read 0a00 0500 0300 for the constructor's 10,
                                       // 5 and 3. Flag 0x04 puts the register byte 02 where a name
                                       // would go.
                                       t.WriteToSWFStream(s); }, "8f0800040a0005000300" "02"},
        GoldenCase{"clip record KeyPress|Press key 13",
                   [](FSWFStream* s) { FClipActionRecord r; r.SetEvent(0x20400); r.AddKeyCode(13);
                                       // The event 0x00020400 is written as a little-endian dword,
                                       // then 3 as a 32-bit size that covers key code 0d, action
                                       // 07 and the end byte 00.
                                       r.AddActionRecord(new FActionSimple(0x07)); r.WriteToSWFStream(s); },
                   "00040200030000000d0700"},
        GoldenCase{"clip record with binary actions and no end byte",
                   [](FSWFStream* s) { FClipActionRecord r; r.SetEvent(0x20400); r.AddKeyCode(13); r.SetNoEndByte(true);
                                       r.AddActionRecord(new FActionBinary(2, kActionBytes));
                                       // The record must outlive the write-out.
                                       FSWFStream t; r.WriteToSWFStream(&t);
                                       // This case must give the same bytes as the one above: with
                                       // no end byte set, the trailing 00 comes from kActionBytes
                                       // itself.
                                       for (uint8_t b : t.TakeBytes()) s->WriteByte(b); }, "00040200030000000d0700"},
        GoldenCase{"button condition, not last",
                   [](FSWFStream* s) { FActionCondition c; c.AddCondition(9);
                                       // The first word 6 is the distance to the next condition:
                                       // two words, the action byte and the end byte. The last
                                       // condition below writes 0 there instead.
                                       c.AddActionRecord(new FActionSimple(0x06)); c.WriteToSWFStream(s); },
                   "060001000600"},
        GoldenCase{"button condition, last",
                   [](FSWFStream* s) { FActionCondition c; c.AddCondition(1); c.AddKeyCode(13);
                                       c.AddActionRecord(new FActionSimple(0x06)); c.WriteToSWFStream(s, 1); },
                   "0000001b0600"}));

// MinBits(0, 0) is 0, so a caller needs extra to get a usable width. MaxBitsNum returns a
// magnitude, not a width: -9 counts as 8, so 3, -9, 5, 0 gives 8, and -1 counts as 0.
TEST(FSWFStream, MinBitsAndMaxBitsNum) {
    struct Row { unsigned long v; unsigned short extra; unsigned long bits; };
    for (Row r : {Row{0, 1, 1}, Row{0, 0, 0}, Row{1, 0, 1}, Row{3, 0, 2}, Row{4, 0, 3}, Row{7, 0, 3}, Row{255, 1, 9}})
        EXPECT_EQ(FSWFStream::MinBits(r.v, r.extra), r.bits) << r.v;
    EXPECT_EQ(FSWFStream::MaxBitsNum(-1, 0, 0, 0), 0u);
    EXPECT_EQ(FSWFStream::MaxBitsNum(-2, 1, 0, 0), 1u);
    EXPECT_EQ(FSWFStream::MaxBitsNum(3, -9, 5, 0), 8u);
}

// Two entries at the same byte count come out in the order they were added. Size counts 2 bytes
// plus 2 and 1 bytes of large data, giving 5.
TEST(FSWFStream, LargeDataAtOnePositionComeOutInOrder) {
    static const unsigned char a[] = {0xAA, 0xAB}, b[] = {0xBB};
    FSWFStream s;
    s.WriteByte(1);
    s.WriteLargeData(a, 2);
    s.WriteLargeData(b, 1);
    s.WriteByte(2);
    EXPECT_EQ(s.Size(), 5u);
    EXPECT_EQ(Hex(s.TakeBytes()), "01aaabbb02");

    // Appending moves the entries, keeping them in place relative to the bytes.
    FSWFStream inner, outer;
    inner.WriteByte(3);
    inner.WriteLargeData(a, 2);
    inner.WriteByte(4);
    outer.WriteByte(9);
    // inner's entry sat after its first byte; appended after outer's 09, it lands after 09 03.
    outer.Append(&inner);
    outer.WriteByte(5);
    EXPECT_EQ(Hex(outer.TakeBytes()), "0903aaab0405");
}

// Both a null file and a file opened only for reading must give false.
TEST(FSWFStream, WriteToFileReportsFailure) {
    FSWFStream s;
    s.WriteByte(1);
    EXPECT_FALSE(s.WriteToFile(nullptr));
    FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(s.WriteToFile(readOnly));
    std::fclose(readOnly);
}

// As with catchSize above, the written sizes are the constructor's 4, 2 and 3. The length 9 is the
// flags byte, three words and the terminated name e.
TEST(FSWFStream, ActionTryKeepsBlockEnds) {
    // Finally size moved after construction: the kept end wins.
    FActionTry t(0, 4, 2, 3, new FString("e"), 0);
    t.finallySize = 7;
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { t.WriteToSWFStream(s); })), "8f0900000400020003006500");
}
