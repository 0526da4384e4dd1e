/*
 * Tests code-page detection and conversion. The process-wide code page is reset to -1 after each
 * test so a value set in one cannot reach the next, and detection cases also reset it per case
 * because the derived code is cached. Conversion cases are checked in both directions, and the
 * locale case saves and restores LC_CTYPE around its run.
 */
#include "KMCommon/common/CodePage.h"

#include <gtest/gtest.h>

#include "KMCommon/common/ScopedEnv_test.h"

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Builds a string from byte values, including values above 0x7F that plain char literals cannot
// hold portably.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

// Sets the code page for one test and restores "unknown" afterwards.
class CodePageTest : public testing::Test {
protected:
    void TearDown() override { SetLocalLangEncodingCode(-1); }
};

using vex::test::ScopedEnv;

TEST_F(CodePageTest, ReadsEncodingVariable)
{
    // "0x1F5" has no colon, so only its leading "0" is read; "0x1F5:7" has one colon and reads
    // everything after it.
    const struct {
        const char* value;
        int code;
    } cases[] = {
        {"0x1F5:25:52", 25}, {"0x1F5:1:14", 1}, {"0x1F5:0:0", 0}, {"0x1F5:7", 7}, {"25", 25}, {"0x1F5", 0},
    };
    for (const auto& c : cases) {
        ScopedEnv env("__CF_USER_TEXT_ENCODING", c.value);
        // Needed per case because the first read is cached.
        SetLocalLangEncodingCode(-1);
        EXPECT_EQ(GetLocalLangEncodingCode(), c.code) << c.value;
    }
}

TEST_F(CodePageTest, FallsBackToLocale)
{
    // Clears the encoding variable and the two locale variables that take precedence over LANG, so
    // LANG alone decides.
    ScopedEnv enc("__CF_USER_TEXT_ENCODING", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv ctype("LC_CTYPE", nullptr);
    const struct {
        const char* lang;
        int code;
    } cases[] = {{"ja_JP.UTF-8", 1}, {"zh_CN.GBK", 25}, {"zh_TW.UTF-8", 0}, {"en_US.UTF-8", 0}};
    for (const auto& c : cases) {
        ScopedEnv lang("LANG", c.lang);
        SetLocalLangEncodingCode(-1);
        EXPECT_EQ(GetLocalLangEncodingCode(), c.code) << c.lang;
    }
    // An explicit code overrides whatever the environment says.
    SetLocalLangEncodingCode(25);
    EXPECT_EQ(GetLocalLangEncodingCode(), 25);
}

struct LegacyCase {
    int code;
    std::string legacy;
    std::string utf8;
};

TEST_F(CodePageTest, ConvertsShiftJisAndGbk)
{
    // Each case must round-trip: legacy to UTF-8 and back gives the same bytes.
    const LegacyCase cases[] = {
        {1, Bytes({0x82, 0xA0}), Bytes({0xE3, 0x81, 0x82})},               // U+3042
        {1, "a" + Bytes({0x93, 0xFA, 0x96, 0x7B}), "a" + Bytes({0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC})},
        {25, Bytes({0xD6, 0xD0, 0xCE, 0xC4}), Bytes({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87})},  // U+4E2D U+6587
        {1, "C:\\a~", "C:\\a~"},  // ASCII stays ASCII
        {25, "x", "x"},
    };
    for (const auto& c : cases) {
        SetLocalLangEncodingCode(c.code);
        EXPECT_EQ(GetUTF8FromANSI(c.legacy), c.utf8);
        EXPECT_EQ(GetANSIFromUTF8(c.utf8), c.legacy);
    }
}

TEST_F(CodePageTest, HalfWidthKanaAreNotCutShort)
{
    // One byte each in Shift-JIS, three in UTF-8: more than twice the input.
    std::string sjis(200, static_cast<char>(0xB1));  // U+FF71
    std::string utf8;
    for (int i = 0; i < 200; ++i)
        utf8 += Bytes({0xEF, 0xBD, 0xB1});
    std::string out;
    EXPECT_EQ(CharCodeConvert("SHIFT-JIS", "UTF8", sjis.data(), sjis.size(), out), 1);
    EXPECT_EQ(out, utf8);
    SetLocalLangEncodingCode(1);
    EXPECT_EQ(GetUTF8FromANSI(sjis), utf8);
    EXPECT_EQ(GetANSIFromUTF8(utf8), sjis);
}

TEST_F(CodePageTest, CharCodeConvertFailures)
{
    std::string out = "keep";
    EXPECT_EQ(CharCodeConvert("NO-SUCH-SET", "UTF8", "a", 1, out), -1);
    EXPECT_EQ(out, "keep");
    // An invalid sequence keeps the text before it.
    const std::string bad = "ab" + Bytes({0x82}) ;
    out.clear();
    EXPECT_EQ(CharCodeConvert("SHIFT-JIS", "UTF8", bad.data(), bad.size(), out), 1);
    EXPECT_EQ(out, "ab");
}

TEST_F(CodePageTest, SingleCharacters)
{
    SetLocalLangEncodingCode(1);
    EXPECT_EQ(GetANSICharFromUnicode(0x3042), Bytes({0x82, 0xA0}));
    EXPECT_EQ(GetANSICharFromUnicode(0), "");
    // Only the first character counts; the trailing 'A' is ignored.
    EXPECT_EQ(GetUnicodeFromANSIChar(Bytes({0x82, 0xA0, 0x41})), 0x3042);
    EXPECT_EQ(GetUnicodeFromANSIChar(""), 0);
}

TEST_F(CodePageTest, InvalidUtf8IsReturnedUnchanged)
{
    SetLocalLangEncodingCode(1);
    // These bytes are not valid UTF-8, so they come back unchanged.
    const std::string latin1 = Bytes({0x41, 0xE9, 0x42});
    EXPECT_EQ(GetANSIFromUTF8(latin1), latin1);
}

TEST_F(CodePageTest, LocaleConversion)
{
    // Code 0 selects the C library conversion, whose result depends on LC_CTYPE, so the current
    // locale is saved and a UTF-8 one set.
    SetLocalLangEncodingCode(0);
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(GetUTF8FromANSI(Bytes({0xE6, 0x97, 0xA5})), Bytes({0xE6, 0x97, 0xA5}));
    EXPECT_EQ(_MY_A2W_V2(Bytes({0xF0, 0x9F, 0x98, 0x80})), std::wstring(L"\U0001F600"));
    EXPECT_EQ(_MY_W2A_V2(L"\u00E9\U0001F600"), Bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));
    // Bytes that are not text of the locale are taken one by one.
    EXPECT_EQ(_MY_A2W_V2(Bytes({0x41, 0xE9})), std::wstring(L"A\u00E9"));
    std::setlocale(LC_CTYPE, old.c_str());
}

}  // namespace
