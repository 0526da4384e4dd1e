/*
 * Tests for CUTF8 checked through both the pointer and the std::string overloads: tables of
 * encoded and decoded characters, including invalid input, then character counts, a round trip, a
 * loop over random bytes and the UTF-16 surrogate handling. The tables give the expected bytes for
 * every case, so each encoding length is pinned down. The random loop uses a fixed seed, so a
 * failure repeats from run to run.
 */
#include "KMCommon/common/UTF8.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

// Builds a byte string from integer values. Each value is cast to char, so 0x80 and above become
// high-bit bytes without any escapes in string literals.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

struct EncodeCase {
    std::wstring wide;
    std::string utf8;
};

TEST(UTF8, EncodesEveryPlane)
{
    // Each case covers one encoded length: 1, 2, 3 or 4 bytes. A value past U+10FFFF and a
    // negative wchar_t both expect the same three bytes.
    const EncodeCase cases[] = {
        {L"A", "A"},
        {std::wstring(1, L'\0'), Bytes({0xC0, 0x80})},  // NUL never becomes a 0 byte
        {L"\u00E9", Bytes({0xC3, 0xA9})},
        {L"\u07FF", Bytes({0xDF, 0xBF})},
        {L"\u0800", Bytes({0xE0, 0xA0, 0x80})},
        {L"\u4E2D", Bytes({0xE4, 0xB8, 0xAD})},
        {L"\U0001F600", Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {L"\U0010FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), Bytes({0xEF, 0xBF, 0xBD})},
        {std::wstring(1, static_cast<wchar_t>(-5)), Bytes({0xEF, 0xBF, 0xBD})},
        {L"", ""},
    };
    // The raw buffer is read with std::string(const char*), which stops at the first 0 byte. This
    // works only because the encoder never writes a 0 byte, even for NUL. unique_ptr<char[]> frees
    // the buffer with delete[], as the header requires.
    for (const auto& c : cases) {
        EXPECT_EQ(CUTF8::WSTR2UTF(c.wide), c.utf8);
        EXPECT_EQ(CUTF8::GetUTFLen(c.wide.data(), c.wide.size()), c.utf8.size());
        std::unique_ptr<char[]> buf(CUTF8::WSTR2UTF(c.wide.data(), c.wide.size()));
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(std::string(buf.get()), c.utf8);
    }
}

struct DecodeCase {
    std::string utf8;
    bool ok;
    std::wstring wide;
};

// ok tells whether the pointer overload returns non-null. wide is what the string overload
// returns: the text up to its first NUL, or empty when decoding fails.
TEST(UTF8, DecodesAndRejects)
{
    const DecodeCase cases[] = {
        {"abc", true, L"abc"},
        {Bytes({0xC3, 0xA9, 0x41}), true, L"\u00E9A"},
        {Bytes({0xE4, 0xB8, 0xAD}), true, L"\u4E2D"},
        {Bytes({0x41, 0xF0, 0x9F, 0x98, 0x80, 0x42}), true, L"A\U0001F600B"},
        {Bytes({0x41, 0xC0, 0x80, 0x42}), true, L"A"},  // ends at the decoded NUL
        {Bytes({0x41, 0x80, 0x42}), true, L"A\u0080B"},  // stray byte: byte by byte
        {Bytes({0xE4}), true, L"\u00E4"},  // one lone lead byte: byte by byte
        {Bytes({0x41, 0xE9, 0x42}), false, L""},  // Latin-1 text
        {Bytes({0xE4, 0xB8, 0x41}), false, L""},  // bad continuation
        {Bytes({0x41, 0xE4, 0xB8}), false, L""},  // cut off at the end
        {Bytes({0xF4, 0x90, 0x80, 0x80, 0x41}), false, L""},  // above U+10FFFF
        {"", true, L""},
    };
    // The trace prints the input bytes, so a failing case can be identified.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(CUTF8::UTF2WSTR(c.utf8), c.wide);
        std::unique_ptr<wchar_t[]> buf(CUTF8::UTF2WSTR(c.utf8.data(), c.utf8.size()));
        EXPECT_EQ(buf != nullptr, c.ok);
    }
}

// Counts characters, not bytes: 1 + 3 + 4 = 8 bytes give 3 characters. The stray continuation byte
// 0x80 counts as one character, so 3 bytes give 3.
TEST(UTF8, CountsCharacters)
{
    const std::string s = Bytes({0x41, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(CUTF8::GetWSTRLen(s.data(), s.size()), 3u);
    const std::string stray = Bytes({0x41, 0x80, 0x42});
    EXPECT_EQ(CUTF8::GetWSTRLen(stray.data(), stray.size()), 3u);
}

// The values include the edges of each encoding length (0x7F/0x80, 0xFFFF/0x10000) and the highest
// code point, U+10FFFF.
TEST(UTF8, RoundTripsAllPlanes)
{
    std::wstring w;
    for (wchar_t c : {0x1, 0x7F, 0x80, 0x3042, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF})
        w += c;
    EXPECT_EQ(CUTF8::UTF2WSTR(CUTF8::WSTR2UTF(w)), w);
}

// Runs 3000 rounds of 0 to 11 bytes. About one draw in four is forced into 0x80..0xFF, so
// multi-byte sequences and stray continuation bytes show up often. Input the decoder rejects is
// skipped.
TEST(UTF8, RandomBytesNeverOverrun)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string s(rng() % 12, '\0');
        for (char& c : s)
            c = static_cast<char>(rng() % 4 == 0 ? 0x80 | (rng() % 0x80) : rng() % 256);
        std::unique_ptr<wchar_t[]> w(CUTF8::UTF2WSTR(s.data(), s.size()));
        if (!w)
            continue;
        // What decodes re-encodes to text that decodes to the same characters.
        const std::wstring text(w.get(), CUTF8::GetWSTRLen(s.data(), s.size()));
        EXPECT_EQ(CUTF8::UTF2WSTR(CUTF8::WSTR2UTF(text)), std::wstring(text.c_str()));
    }
}

TEST(UTF8, Utf16UsesSurrogatePairs)
{
    const struct {
        std::wstring wide;
        std::u16string units;
    } cases[] = {
        {L"A\u00E9", u"A\u00E9"},
        {L"\U0001F600", std::u16string{0xD83D, 0xDE00}},
        {L"\U0010FFFF", std::u16string{0xDBFF, 0xDFFF}},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), u"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CUTF8::WSTR2UTF16(c.wide), c.units);
        // 0x110000 maps to U+FFFD, which cannot decode back to the original value, so the reverse
        // check is skipped for it.
        if (c.wide[0] <= 0x10FFFF) {
            EXPECT_EQ(CUTF8::UTF162WSTR(c.units), c.wide);
        }
    }
    // A lone surrogate is kept rather than dropped.
    EXPECT_EQ(CUTF8::UTF162WSTR(std::u16string{0xD83D, 0x41}), (std::wstring{0xD83D, L'A'}));
}

}  // namespace
