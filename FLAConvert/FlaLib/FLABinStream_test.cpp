/*
 * Checks the bytes oFLABinStream writes for each string form, across lengths and the document
 * versions 6 and 7, including the cut at 65535 units and around a surrogate pair. It also covers
 * fixed-point matrices with overflowing and non-finite values, FLAFixedLow32 on its own, colour
 * transforms, colours and padding. Head and Length each write into a fresh stream through a
 * callback and answer either the leading bytes as hex or the total size. The version-dependent
 * cases run inside a VersionScope for the version they test.
 */
#include "FLAConvert/FlaLib/FLABinStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "VAVIza/CSWFLib/kroValues.h"

using namespace fla_test;

namespace {

// Only the first `count` written bytes are turned into hex, so a case can check just the head of a
// long string.
std::string Head(const std::function<void(oFLABinStream&)>& write, size_t count = 8)
{
    oFLABinStream s;
    write(s);
    return Hex(Written(s), 0, count);
}

size_t Length(const std::function<void(oFLABinStream&)>& write)
{
    oFLABinStream s;
    write(s);
    return s.Size();
}

TEST(FLABinStream, StringFormsByLengthAndVersion)
{
    struct Case {
        int version;
        size_t units;
        const char* head;  // the first bytes
        size_t length;     // all bytes written
    };
    // Narrow short form in version 6; wide short form with marker from 7.
    const Case cases[] = {
        {6, 0, "00", 1},
        {6, 254, "FE 61 61", 255},
        {6, 255, "FF FF 00 61", 258},
        {6, 65535, "FF FF FF 61", 3 + 65535},
        {6, 70000, "FF FF FF 61", 3 + 65535},
        {7, 0, "FF FE FF 00", 4},
        {7, 254, "FF FE FF FE 61 00", 4 + 508},
        {7, 255, "FF FE FF FF FF 00 61 00", 6 + 510},
        {7, 65535, "FF FE FF FF FF FF 61 00", 6 + 2 * 65535},
        {7, 70000, "FF FE FF FF FF FF 61 00", 6 + 2 * 65535},
    };
    // Each length is traced through the count rules. In version 6, 255 bytes take an escape byte,
    // a 16-bit count and the text: 1 + 2 + 255 = 258. In version 7, 254 units take three marker
    // bytes, one count byte and two bytes each: 3 + 1 + 508 = 512. A length of 70000 is cut to
    // 65535 in both versions.
    for (const Case& c : cases) {
        VersionScope v(c.version);
        const std::string text(c.units, 'a');
        const auto write = [&](oFLABinStream& s) { s.WriteShortString(text); };
        const std::string head = Norm(c.head);
        // Only as many bytes as the expected head holds are compared.
        EXPECT_EQ(Head(write, Bytes(head).size()), head) << c.version << " " << c.units;
        EXPECT_EQ(Length(write), c.length) << c.version << " " << c.units;
        // The wide argument takes the same form.
        const auto writeWide = [&](oFLABinStream& s) { s.WriteShortString(std::wstring(c.units, L'a')); };
        EXPECT_EQ(Length(writeWide), c.length) << c.version << " " << c.units;
    }
}

TEST(FLABinStream, LongAndExplicitForms)
{
    VersionScope v(7);
    struct Case {
        const char* name;
        std::function<void(oFLABinStream&)> write;
        const char* bytes;
    };
    // All of these run in version 7, so the long-string cases show that WriteLongString stays
    // narrow there, and the narrow WriteUnicodeString case shows its flags ignored.
    const Case cases[] = {
        {"long narrow", [](oFLABinStream& s) { s.WriteLongString(std::string("ab")); }, "02 00 61 62"},
        {"long from wide", [](oFLABinStream& s) { s.WriteLongString(std::wstring(L"ab")); }, "02 00 61 62"},
        {"short without head", [](oFLABinStream& s) { s.WriteShortStringWithoutHead(std::string("ab")); }, "02 61 00 62 00"},
        {"ansi short", [](oFLABinStream& s) { s.WriteAnsiString(std::string("ab"), false); }, "02 61 62"},
        {"ansi long", [](oFLABinStream& s) { s.WriteAnsiString(std::wstring(L"ab"), true); }, "02 00 61 62"},
        {"unicode long marker", [](oFLABinStream& s) { s.WriteUnicodeString(std::wstring(L"a"), true, true); }, "FF FE FF 01 00 61 00"},
        {"unicode short plain", [](oFLABinStream& s) { s.WriteUnicodeString(std::wstring(L"a"), false, false); }, "01 61 00"},
        {"unicode from narrow", [](oFLABinStream& s) { s.WriteUnicodeString(std::string("a"), true, false); }, "FF FE FF 01 61 00"},
        {"e acute", [](oFLABinStream& s) { s.WriteShortStringWithoutHead(std::wstring(L"\u00E9")); }, "01 E9 00"},
        // Above U+FFFF: a surrogate pair, counted as two units.
        {"emoji", [](oFLABinStream& s) { s.WriteShortStringWithoutHead(std::wstring(1, wchar_t(0x1F600))); }, "02 3D D8 00 DE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Head(c.write, 64), Norm(c.bytes)) << c.name;
}

TEST(FLABinStream, LongFormCutsAt65535Bytes)
{
    VersionScope v(6);
    std::string text(70000, 'x');
    // The last byte kept is index 65534, so finding it at the end proves the cut falls after
    // exactly 65535 bytes.
    text[65534] = 'L';
    oFLABinStream s;
    s.WriteLongString(text);
    const auto b = Written(s);
    ASSERT_EQ(b.size(), 2u + 65535u);
    EXPECT_EQ(Hex(b, 0, 2), "FF FF");
    EXPECT_EQ(b.back(), 'L');
}

TEST(FLABinStream, CutNeverSplitsASurrogatePair)
{
    VersionScope v(7);
    std::wstring text(65534, L'a');
    text += wchar_t(0x1F600);
    oFLABinStream s;
    s.WriteShortStringWithoutHead(text);
    const auto b = Written(s);
    EXPECT_EQ(Hex(b, 0, 3), "FF FE FF");  // 65534 units: the pair does not fit
    // There is no marker here: one escape byte and the 16-bit count come first, then two bytes for
    // each of the 65534 units kept.
    EXPECT_EQ(b.size(), 3u + 2 * 65534u);
}

TEST(FLABinStream, MatrixAsFixedPoint)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        kroMatrix m;
        const char* bytes;
    };
    const Case cases[] = {
        {kroMatrix(), "00 00 01 00  00 00 00 00  00 00 00 00  00 00 01 00  00 00 00 00  00 00 00 00"},
        {kroMatrix(-0.5f, 1, 0, 0, 20, -20), "00 80 FF FF  00 00 00 00  00 00 00 00  00 00 01 00  14 00 00 00  EC FF FF FF"},
        // Skew 0 (e12) is written before skew 1 (e21).
        {kroMatrix(1, 1, 0.25f, -0.25f, 0, 0), "00 00 01 00  00 40 00 00  00 C0 FF FF  00 00 01 00  00 00 00 00  00 00 00 00"},
        // 32768 * 65536 = 2^31: kept as its low 32 bits; 65536 wraps to 0.
        {kroMatrix(32768, 65536, -32768, 0, 0, 0), "00 00 00 80  00 00 00 80  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"},
        {kroMatrix(inf, nan, -inf, 1e30f, 0, 0), "00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"},
    };
    // All 24 bytes are compared: four 32-bit elements, then two 32-bit translations.
    for (const Case& c : cases)
        EXPECT_EQ(Head([&](oFLABinStream& s) { s.WriteGMatrix(c.m); }, 24), Norm(c.bytes)) << c.bytes;
}

TEST(FLABinStream, FixedLow32IsExact)
{
    struct Case {
        double value, scale;
        uint32_t expected;
    };
    // 65537 * 65536 is 2^32 + 65536, so the low 32 bits are 0x10000. -1.5 * 256 = -384 wraps to
    // 0xFFFFFE80, and 0.99999 * 256 truncates to 255.
    const Case cases[] = {
        {1.0, 65536, 0x10000},   {-0.5, 65536, 0xFFFF8000}, {0.99999, 256, 255},
        {-1.5, 256, 0xFFFFFE80}, {65537.0, 65536, 0x10000}, {1e300, 65536, 0},
        {std::nan(""), 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FLAFixedLow32(c.value, c.scale), c.expected) << c.value;
}

TEST(FLABinStream, CxformAndColor)
{
    EXPECT_EQ(Head([](oFLABinStream& s) { s.WriteGCxform(kroCxform()); }, 16),
              Norm("00 01 00 00  00 01 00 00  00 01 00 00  00 01 00 00"));
    kroCxform c;
    c.aa = 0.5f;
    c.ab = -1;
    c.ra = -1.0f;
    c.rb = 70000;  // low 16 bits
    // Alpha comes first, with 0.5 * 256 = 128 and an addend of -1. Then comes red, where -1.0 *
    // 256 = -256 keeps 0xFF00 and 70000 keeps 0x1170.
    EXPECT_EQ(Head([&](oFLABinStream& s) { s.WriteGCxform(c); }, 8), Norm("80 00 FF FF  00 FF 70 11"));
    EXPECT_EQ(Head([](oFLABinStream& s) { s.WriteGColor(kroColor(0x33, 0x66, 0x99, 0xFF)); }), "33 66 99 FF");
}

TEST(FLABinStream, Padding)
{
    struct Case {
        size_t at;
        int fill, alignment;
        size_t added;
    };
    // At 1 byte with alignment 64, (64 - 1) % 64 = 63 bytes are added. Alignments 0 and -4 add
    // none, and alignment 1 always leaves 0.
    const Case cases[] = {{1000, -1, 512, 24}, {1024, -1, 512, 0}, {1, 0, 64, 63}, {7, 0, 0, 0}, {7, 0, -4, 0}, {7, 0, 1, 0}};
    for (const Case& c : cases) {
        oFLABinStream s;
        // The stream is first filled to `at` bytes, so the padding starts from that size.
        s.WriteVectorData(std::vector<unsigned char>(c.at, 0x11));
        s.WritePadding(c.fill, c.alignment);
        const auto b = Written(s);
        ASSERT_EQ(b.size(), c.at + c.added) << c.at << " " << c.alignment;
        if (c.added) {
            // A fill of -1 is written as its low byte.
            EXPECT_EQ(b.back(), uint8_t(c.fill));
        }
    }
}

}  // namespace
