/*
 * Checks escaping and unescaping of script string literals: fixed UTF-8 cases, a round trip over
 * every ASCII byte plus multi-byte characters, and legacy code page cases under set encoding
 * codes. Raw high bytes in expected values are built with Bytes.
 */
#include "KMCommon/common/ScriptString.h"

#include <gtest/gtest.h>

#include <string>

#include "KMCommon/common/CodePage.h"

namespace {

// Builds a string from byte values, so bytes like 0xE4 or 0x00 appear without hex escapes running
// into following characters.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

struct Case {
    std::string in;
    bool quoted;
    std::string out;
};

TEST(ScriptString, EscapesUtf8)
{
    // Control bytes without a letter escape become \x with two lowercase hex digits, as 0x0B gives
    // \x0b; 0x7F is left unchanged.
    const Case cases[] = {
        {"a\"b\\c", true, "\"a\\\"b\\\\c\""},
        {Bytes({0x09, 0x0B, 0x1F}), false, "\\t\\x0b\\x1f"},
        {std::string("a\0b", 3), false, "a\\x00b"},
        {"'\b\f\n\r", false, "\\'\\b\\f\\n\\r"},
        {Bytes({0xE4, 0xB8, 0xAD, 0x22}), false, Bytes({0xE4, 0xB8, 0xAD, 0x5C, 0x22})},
        // Four-byte and stray bytes are copied; the text after them stays.
        {Bytes({0x41, 0xF0, 0x9F, 0x98, 0x80, 0x42}), true, Bytes({0x22, 0x41, 0xF0, 0x9F, 0x98, 0x80, 0x42, 0x22})},
        {Bytes({0x41, 0x80, 0x22}), false, Bytes({0x41, 0x80, 0x5C, 0x22})},
        {"\x7f", false, "\x7f"},
        {"", true, "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetBackslashStringUTF8(c.in, c.quoted), c.out) << testing::PrintToString(c.in);
}

TEST(ScriptString, UnescapesUtf8)
{
    // In "\xg1z" the hex value stops at 'g' and is 0, but the two characters after x are still
    // consumed, leaving "\0z"; an unknown escape such as "\q" keeps its letter.
    const Case cases[] = {
        {"\\\"\\\\\\n", false, "\"\\\n"},
        {"\\x41", false, "A"},
        {"\\x4", false, "\x04"},
        {"\\xg1z", false, std::string("\0z", 2)},
        {"\\q", false, "q"},
        {"abc\\", false, "abc"},
        {"plain", true, "\"plain\""},
        {Bytes({0xF0, 0x9F, 0x98, 0x80, 0x5C, 0x74}), false, Bytes({0xF0, 0x9F, 0x98, 0x80, 0x09})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveBackslashStringUTF8(c.in, c.quoted), c.out) << c.in;
}

TEST(ScriptString, Utf8RoundTrip)
{
    std::string all;
    for (int b = 0; b < 0x80; ++b)
        all += static_cast<char>(b);
    all += Bytes({0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(RemoveBackslashStringUTF8(GetBackslashStringUTF8(all, false), false), all);
}

class ScriptStringAnsi : public testing::Test {
protected:
    // Restores the default encoding code so that later tests do not run under a code page set
    // here.
    void TearDown() override { SetLocalLangEncodingCode(-1); }
};

TEST_F(ScriptStringAnsi, EscapesLegacyText)
{
    SetLocalLangEncodingCode(1);
    // Ends in a double-byte character: no padding space.
    EXPECT_EQ(GetBackslashStringANSI("a\"" + Bytes({0x82, 0xA0}), true), "\"a\\\"" + Bytes({0x82, 0xA0}) + "\"");
    EXPECT_EQ(RemoveBackslashStringANSI("\\t" + Bytes({0x82, 0xA0}), false), "\t" + Bytes({0x82, 0xA0}));
    // In the C locale a byte the locale cannot read is kept as a raw byte and
    // a trailing odd high byte gets a space before the closing quote.
    SetLocalLangEncodingCode(0);
    EXPECT_EQ(GetBackslashStringANSI(Bytes({0x61, 0xE9}), true), Bytes({0x22, 0x61, 0xE9, 0x20, 0x22}));
    EXPECT_EQ(GetBackslashStringANSI(Bytes({0xE9, 0xE9}), false), Bytes({0xE9, 0xE9}));
}

TEST_F(ScriptStringAnsi, UnescapesLegacyText)
{
    SetLocalLangEncodingCode(0);
    // Unlike the UTF-8 version, an unknown escape drops both characters, so "\q" yields nothing.
    const Case cases[] = {
        {"\\q", false, ""},
        {"\\x41\\n", true, "\"A\n\""},
        {"abc\\", false, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveBackslashStringANSI(c.in, c.quoted), c.out) << c.in;
}

}  // namespace
