/*
 * Tests for UserDefaults: values of each kind written and read back through the file, unknown JSON
 * members kept, UTF-8 written unchanged, broken files moved aside, failed writes, the standard
 * path and the argument domain. Tests that touch files work in their own ScratchDir, so each
 * starts without a defaults file unless it writes one first.
 */
#include "Platform/Base/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "KMCommon/common/ScopedEnv_test.h"
#include "Platform/testsupport/TestSupport.h"

namespace vex::platform {
namespace {

// Turns the file's bytes into a string so that comparisons are byte for byte.
std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes the text exactly as given, so a broken case reaches the reader unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

unsigned ModeOf(const std::string& path)
{
    // The zeroed struct makes a failed stat answer mode 0, which fails the mode checks below.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Masking with 0777 keeps only the permission bits and drops the file-type bits, so 0600 and
    // 0700 compare directly.
    return st.st_mode & 0777;
}

TEST(UserDefaults, ValuesOfEveryKindComeBack)
{
    vex::test::ScratchDir dir;
    // Neither cfg nor cfg/vexorin exists yet, so Synchronize has to create the folders.
    const std::string path = dir.file("cfg/vexorin/defaults.json");
    // One entry of each known kind, plus an empty list, so the dictionary round trip covers every
    // alternative of DefaultsValue.
    const DefaultsDictionary prefs = {
        {"text", std::string("#00FF00")},
        {"number", int64_t{-7}},
        {"list", std::vector<std::string>{"/a", "/b c"}},
        {"empty list", std::vector<std::string>{}},
        {"date", DefaultsDate{1700000000}},
    };
    {
        // The inner block ends this object before `again` is built, so the reads below come from
        // the file and not from memory.
        UserDefaults d(path);
        d.SetDictionary("User Preferences", prefs);
        d.SetObject("Top", int64_t{5});
        ASSERT_TRUE(d.Synchronize()) << d.LastError();
    }
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(dir.file("cfg/vexorin")), 0700u);

    UserDefaults again(path);
    EXPECT_FALSE(again.FileIsBroken());
    EXPECT_EQ(again.DictionaryForKey("User Preferences"), prefs);
    EXPECT_EQ(again.ObjectForKey("Top"), DefaultsValue(int64_t{5}));
    EXPECT_FALSE(again.ObjectForKey("missing").has_value());
    // "Top" holds an integer, so asking for it as a dictionary answers nothing rather than an
    // empty dictionary.
    EXPECT_FALSE(again.DictionaryForKey("Top").has_value());
}

TEST(UserDefaults, UnknownMembersAreKept)
{
    vex::test::ScratchDir dir;
    const std::string path = dir.file("defaults.json");
    // A list holding a bool and a null, and a fractional number, are kinds DefaultsValue cannot
    // hold.
    WriteText(path, R"({"Window Frame": {"x": [1, true, null]}, "Scale": 1.5})");
    UserDefaults d(path);
    // Values of kinds this program does not use answer nothing but stay.
    EXPECT_FALSE(d.ObjectForKey("Scale").has_value());
    // A write is needed so that the kept members must be written out again.
    d.SetObject("fla-last", std::string("x"));
    ASSERT_TRUE(d.Synchronize());
    const std::string text = ReadText(path);
    // Substring checks, because the layout and member order of the written JSON are not fixed
    // here.
    EXPECT_NE(text.find("\"Window Frame\""), std::string::npos) << text;
    EXPECT_NE(text.find("true"), std::string::npos) << text;
    EXPECT_NE(text.find("1.5"), std::string::npos) << text;
}

TEST(UserDefaults, Utf8IsWrittenAsItIs)
{
    vex::test::ScratchDir dir;
    const std::string path = dir.file("defaults.json");
    const std::string folder = "/home/u/\xC3\x9C" "bersicht/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8E\xAC";
    {
        UserDefaults d(path);
        d.SetObject("SnapPath", folder);
        ASSERT_TRUE(d.Synchronize());
    }
    // Finding the raw bytes in the file shows the text was not written as escapes.
    EXPECT_NE(ReadText(path).find(folder), std::string::npos);
    EXPECT_EQ(UserDefaults(path).ObjectForKey("SnapPath"), DefaultsValue(folder));
}

TEST(UserDefaults, BrokenFileIsMovedAsideAtTheNextWrite)
{
    // Four ways to be broken: an unterminated string, a top-level array, text after the object,
    // and a duplicated key.
    const char* kBroken[] = {"{\"User Preferences\": {\"BackColor\": \"#fff", "[1, 2]", "{} trailing",
                             "{\"a\": 1, \"a\": 2}"};
    for (const char* broken : kBroken) {
        // A fresh folder for each case, so each ".broken" file holds that case's own text.
        vex::test::ScratchDir dir;
        const std::string path = dir.file("defaults.json");
        WriteText(path, broken);
        UserDefaults d(path);
        EXPECT_TRUE(d.FileIsBroken()) << broken;
        EXPECT_FALSE(d.DictionaryForKey("User Preferences").has_value());
        // Reading alone leaves the file as it is.
        EXPECT_EQ(ReadText(path), broken);
        d.SetObject("k", std::string("v"));
        ASSERT_TRUE(d.Synchronize()) << d.LastError();
        // After the write the old text sits under ".broken" and the new file parses with the new
        // value.
        EXPECT_EQ(ReadText(path + ".broken"), broken);
        EXPECT_EQ(UserDefaults(path).ObjectForKey("k"), DefaultsValue(std::string("v")));
        EXPECT_FALSE(d.FileIsBroken());
    }
}

TEST(UserDefaults, FailedWriteAnswersFalseAndKeepsTheOldFile)
{
    vex::test::ScratchDir dir;
    // A file stands where the folder should be.
    WriteText(dir.file("blocked"), "old");
    // The path runs through a regular file, so the folders cannot be created and Synchronize must
    // fail.
    UserDefaults d(dir.file("blocked/vexorin/defaults.json"));
    d.SetObject("k", std::string("v"));
    EXPECT_FALSE(d.Synchronize());
    EXPECT_FALSE(d.LastError().empty());
    EXPECT_EQ(ReadText(dir.file("blocked")), "old");
}

TEST(UserDefaults, StandardPathFollowsTheConfigFolder)
{
    vex::test::ScratchDir dir;
    {
        vex::test::ScopedEnv home("HOME", dir.path().c_str());
        vex::test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        // With XDG_CONFIG_HOME unset the path is built under HOME's ".config".
        EXPECT_EQ(UserDefaults::StandardPath(), dir.path() + ".config/vexorin/defaults.json");
    }
    {
        // HOME points elsewhere here, showing that an absolute XDG_CONFIG_HOME wins over HOME.
        vex::test::ScopedEnv home("HOME", "/nowhere");
        vex::test::ScopedEnv config("XDG_CONFIG_HOME", (dir.path() + "x").c_str());
        EXPECT_EQ(UserDefaults::StandardPath(), dir.path() + "x/vexorin/defaults.json");
    }
    {
        // A relative setting is not a folder to trust.
        vex::test::ScopedEnv home("HOME", "/h");
        vex::test::ScopedEnv config("XDG_CONFIG_HOME", "rel");
        // "rel" does not start with '/', so ConfigHome ignores it and uses "/h/.config".
        EXPECT_EQ(UserDefaults::StandardPath(), "/h/.config/vexorin/defaults.json");
    }
}

TEST(UserDefaults, ArgumentDomainIsNeverStored)
{
    vex::test::ScratchDir dir;
    // "-lone" is last and has no value, so it gives nothing; "--help" does not become a key
    // "-help".
    UserDefaults::SetArguments({"-fla", "/x.swf", "--help", "-NSOpen", "YES", "trailing", "-lone"});
    EXPECT_EQ(UserDefaults::ArgumentForKey("fla"), std::optional<std::string>("/x.swf"));
    EXPECT_EQ(UserDefaults::ArgumentForKey("NSOpen"), std::optional<std::string>("YES"));
    EXPECT_FALSE(UserDefaults::ArgumentForKey("lone").has_value());
    EXPECT_FALSE(UserDefaults::ArgumentForKey("-help").has_value());

    UserDefaults d(dir.file("defaults.json"));
    // Argument values are not visible through the stored defaults.
    EXPECT_FALSE(d.ObjectForKey("fla").has_value());
    d.SetObject("k", std::string("v"));
    ASSERT_TRUE(d.Synchronize());
    EXPECT_EQ(ReadText(dir.file("defaults.json")).find("fla"), std::string::npos);
    // Clearing the arguments empties the process-wide domain again, so later tests start without
    // these keys.
    UserDefaults::SetArguments({});
    EXPECT_FALSE(UserDefaults::ArgumentForKey("fla").has_value());
}

TEST(UserDefaults, ValueAsJson)
{
    // Text is always quoted even when it reads like a JSON literal, quotes inside are escaped, a
    // date becomes an object with a "date" member, and the output has no spaces.
    const std::pair<DefaultsValue, const char*> kCases[] = {
        {std::string("true"), "\"true\""},
        {int64_t{0}, "0"},
        {std::vector<std::string>{}, "[]"},
        {std::vector<std::string>{"/a", "b\"c"}, "[\"/a\",\"b\\\"c\"]"},
        {DefaultsDate{86400}, "{\"date\":86400}"},
    };
    for (const auto& [value, json] : kCases)
        EXPECT_EQ(DefaultsValueToJson(value), json);
}

}  // namespace
}  // namespace vex::platform
