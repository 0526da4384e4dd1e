/*
 * Exercises PreferenceData against real UserDefaults objects set up under a scratch home folder
 * that the fixture provides. The tests cover the fresh defaults in table order, loading older or
 * malformed stored dictionaries, and the three-folder export list. They also cover the get and set
 * rules, integer parsing of text and numbers, a failing save, and worker threads sharing one
 * store. Several tests write a dictionary through one UserDefaults, synchronize it, and let that
 * object go out of scope, so a second UserDefaults on the same path must load from the file.
 */
#include "Vexorin/PreferenceData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"

namespace {

using vex::platform::DefaultsDate;
using vex::platform::UserDefaults;
using List = std::vector<std::string>;

class PreferenceDataTest : public ::testing::Test {
protected:
    // Each UserDefaults in a test opens this same path, so separate objects share one stored file.
    std::string Path() const { return UserDefaults::StandardPath(); }
    List Places() const
    {
        // These are the default export lists, in the order the platform gives them; tests compare
        // list order exactly.
        return {m_home + "/Desktop", m_home, m_home + "/Documents", m_home + "/Downloads"};
    }

    vex::test::ScratchHome m_scratch;
    // Members are built in declaration order, so m_scratch exists before home() is called here.
    const std::string m_home = m_scratch.home();
};

TEST_F(PreferenceDataTest, NewDictionaryHasEveryDefault)
{
    // The loop checks both each key's position in KeyTable and its default, so this list must stay
    // in table order; HowToSelFlaVersion alone is a number because kNumber defaults are parsed.
    const std::vector<std::pair<std::string, PreferenceValue>> kDefaults = {
        {"BrwFileNoParse", std::string("false")},
        {"BackColor", std::string("#000000")},
        {"PromptWhenSaving", std::string("true")},
        {"MaxSavedRecentFiles", std::string("16")},
        {"OpenLastType", std::string("0")},
        {"CustomFolderForOpen", std::string("")},
        {"RecentFilesArray", List{}},
        {"Ident", std::string("4")},
        {"GenComment", std::string("false")},
        {"Braces", std::string("1")},
        {"SnapToFile", std::string("0")},
        {"UseSWFasSubDir", std::string("true")},
        {"ExportFramesOfSprite", std::string("false")},
        {"UseFlexasSubDir", std::string("false")},
        {"CreateForlderForSymbol", std::string("true")},
        {"ConvertSTToShape", std::string("false")},
        {"ExportAllToFla", std::string("false")},
        {"GenGuideLine", std::string("true")},
        {"WhetherOpenInFlash", std::string("false")},
        {"WriteUserInformation", std::string("false")},
        {"Motion", std::string("2")},
        {"EportResPath", std::string("")},
        {"EportFlexComboxPath", std::string("")},
        {"MultiExportOutput", std::string("")},
        {"HowToSelFlaVersion", int64_t{0}},
        {"SnapPath", m_home + "/Desktop"},
        {"pathForAppLaunch", std::string("")},
        {"ExportPathArray", Places()},
        {"FlexExportPathArray", Places()},
    };
    UserDefaults defaults(Path());
    PreferenceData prefs(&defaults);
    // This is asserted rather than expected, so a size mismatch stops the test before either table
    // is indexed past its end.
    ASSERT_EQ(PreferenceData::KeyTable().size(), kDefaults.size());
    for (size_t i = 0; i < kDefaults.size(); ++i) {
        const auto& [key, value] = kDefaults[i];
        EXPECT_EQ(PreferenceData::KeyTable()[i].key, key);
        // Type 0 also answers lists, since the type only gates the call.
        EXPECT_EQ(prefs.GetPreferenceItem(key, kPrefTypeValue), value) << key;
    }
    // Created, handed to the defaults, but not written yet.
    EXPECT_FALSE(PathFileExists(Path()));
    EXPECT_TRUE(defaults.DictionaryForKey("User Preferences").has_value());
}

TEST_F(PreferenceDataTest, OlderDictionaryGetsTheMissingKeys)
{
    {
        UserDefaults defaults(Path());
        // An older store: three known keys, one of them holding a number, and one key the table no
        // longer has.
        defaults.SetDictionary("User Preferences", {{"BackColor", std::string("#112233")},
                                                    {"HowToSelFlaVersion", int64_t{2}},
                                                    {"RecentFilesArray", List{"/m/a.swf"}},
                                                    {"OldKey", std::string("gone")}});
        // The scope ends this object, so the next UserDefaults reads only what reached the file.
        ASSERT_TRUE(defaults.Synchronize());
    }
    UserDefaults defaults(Path());
    PreferenceData prefs(&defaults);
    EXPECT_EQ(prefs.GetPreferenceItem("BackColor", 0), PreferenceValue(std::string("#112233")));
    EXPECT_EQ(prefs.GetPreferenceItem("HowToSelFlaVersion", 0), PreferenceValue(int64_t{2}));
    EXPECT_EQ(prefs.GetPreferenceItem("RecentFilesArray", 1), PreferenceValue(List{"/m/a.swf"}));
    EXPECT_EQ(prefs.GetPreferenceItem("Motion", 0), PreferenceValue(std::string("2")));
    // A missing FlexExportPathArray loads as an empty list, while the missing ExportPathArray gets
    // the place folders.
    EXPECT_EQ(prefs.GetPreferenceItem("FlexExportPathArray", 1), PreferenceValue(List{}));
    EXPECT_EQ(prefs.GetPreferenceItem("ExportPathArray", 1), PreferenceValue(Places()));
    EXPECT_FALSE(prefs.GetPreferenceItem("OldKey", 0).has_value());

    ASSERT_TRUE(prefs.SaveUserPreference());
    auto stored = UserDefaults(Path()).DictionaryForKey("User Preferences");
    ASSERT_TRUE(stored.has_value());
    // After the save, the file holds exactly the 29 table keys and nothing else.
    EXPECT_EQ(stored->size(), 29u);
    EXPECT_EQ(stored->count("OldKey"), 0u);
}

TEST_F(PreferenceDataTest, StoredValuesOfTheWrongFormGetTheDefault)
{
    {
        UserDefaults defaults(Path());
        // Three values have the wrong form for their key (a list for a colour, text for a list, a
        // date for a path); the int64_t under Motion fits its integer kind.
        defaults.SetDictionary("User Preferences", {{"BackColor", List{"#fff"}},
                                                    {"RecentFilesArray", std::string("/a")},
                                                    {"Motion", int64_t{5}},
                                                    {"SnapPath", DefaultsDate{3}}});
        ASSERT_TRUE(defaults.Synchronize());
    }
    UserDefaults defaults(Path());
    PreferenceData prefs(&defaults);
    EXPECT_EQ(prefs.GetPreferenceItem("BackColor", 0), PreferenceValue(std::string("#000000")));
    EXPECT_EQ(prefs.GetPreferenceItem("RecentFilesArray", 1), PreferenceValue(List{}));
    // A window stores numbers where the defaults are text.
    EXPECT_EQ(prefs.GetPreferenceItem("Motion", 0), PreferenceValue(int64_t{5}));
    // The date is replaced by the computed Desktop folder, not by the table's empty text.
    EXPECT_EQ(prefs.GetPreferenceItem("SnapPath", 0), PreferenceValue(m_home + "/Desktop"));
}

TEST_F(PreferenceDataTest, SavePathForTypeKeepsThreeNewestFirst)
{
    UserDefaults defaults(Path());
    PreferenceData prefs(&defaults);
    EXPECT_TRUE(prefs.SavePathForType("/out/new", "ExportPathArray"));
    // The new folder goes first and only the first two place folders survive the cut to three.
    const PreferenceValue expected = List{"/out/new", m_home + "/Desktop", m_home};
    EXPECT_EQ(prefs.GetPreferenceItem("ExportPathArray", 1), expected);
    // Saved on the way.
    EXPECT_EQ(UserDefaults(Path()).DictionaryForKey("User Preferences")->at("ExportPathArray"),
              expected);

    // Letter case alone does not make a new folder; nothing moves.
    EXPECT_FALSE(prefs.SavePathForType(m_home + "/DESKTOP", "ExportPathArray"));
    EXPECT_FALSE(prefs.SavePathForType("/OUT/New", "ExportPathArray"));
    EXPECT_EQ(prefs.GetPreferenceItem("ExportPathArray", 1), expected);

    // A key without a list starts one.
    EXPECT_TRUE(prefs.SavePathForType("/x", "BackColor"));
    EXPECT_EQ(prefs.GetPreferenceItem("BackColor", 0), PreferenceValue(List{"/x"}));
}

TEST_F(PreferenceDataTest, GetAndSetFollowTheirRules)
{
    UserDefaults defaults(Path());
    PreferenceData prefs(&defaults);
    // Types 0, 1 and 2 all answer the stored text; any other number answers nothing.
    for (int type : {0, 1, 2})
        EXPECT_TRUE(prefs.GetPreferenceItem("Ident", type).has_value()) << type;
    for (int type : {3, -1, 99})
        EXPECT_FALSE(prefs.GetPreferenceItem("Ident", type).has_value()) << type;
    EXPECT_FALSE(prefs.GetPreferenceItem("NoSuchKey", 0).has_value());

    // Neither call stores anything, because a nullopt value and an empty key are both ignored, so
    // Ident keeps "4".
    prefs.SetPreferenceItem(std::nullopt, "Ident");
    prefs.SetPreferenceItem(std::string("8"), "");
    EXPECT_EQ(prefs.GetPreferenceInteger("Ident"), 4);
    // After the preferences window's OK the value is a number.
    prefs.SetPreferenceItem(int64_t{3}, "MaxSavedRecentFiles");
    // GetPreferenceInteger reads a stored number directly and parses stored text, as the next two
    // checks show.
    EXPECT_EQ(prefs.GetPreferenceInteger("MaxSavedRecentFiles"), 3);
    prefs.SetPreferenceItem(std::string("12"), "MaxSavedRecentFiles");
    EXPECT_EQ(prefs.GetPreferenceInteger("MaxSavedRecentFiles"), 12);

    // The answer is a copy: changing it changes nothing stored.
    auto list = std::get<List>(*prefs.GetPreferenceItem("ExportPathArray", 1));
    list.clear();
    // The four place folders are still stored, so clearing the copy left the store untouched.
    EXPECT_EQ(std::get<List>(*prefs.GetPreferenceItem("ExportPathArray", 1)).size(), 4u);
}

TEST(PreferenceIntegerValue, EitherForm)
{
    // The cases cover signs, trailing junk, empty and sign-only text, saturation at both ends, the
    // exact minimum, and the non-text forms that answer 0.
    const std::pair<PreferenceValue, int64_t> kCases[] = {
        {std::string("16"), 16},
        {std::string("  -3px"), -3},
        {std::string("+7"), 7},
        {std::string("abc"), 0},
        {std::string(""), 0},
        {std::string("-"), 0},
        {std::string("99999999999999999999"), INT64_MAX},
        {std::string("-99999999999999999999"), INT64_MIN},
        {std::string("-9223372036854775808"), INT64_MIN},
        {int64_t{42}, 42},
        {List{"5"}, 0},
        {DefaultsDate{5}, 0},
    };
    for (const auto& [value, expected] : kCases)
        EXPECT_EQ(PreferenceIntegerValue(value), expected) << vex::platform::DefaultsValueToJson(value);
}

TEST_F(PreferenceDataTest, FailedSaveSaysSoAndKeepsTheValues)
{
    std::vector<std::string> console;
    // A file stands where the folder should be.
    std::ofstream(m_scratch.config()) << "x";
    UserDefaults defaults(Path());
    // Construction still succeeds, because creating the dictionary writes nothing to disk.
    PreferenceData prefs(&defaults);
    prefs.SetConsole([&](const std::string& line) { console.push_back(line); });
    prefs.SetPreferenceItemAndSave(std::string("true"), "GenComment");
    // Exactly one line is written: the failed write is reported once and is not retried.
    EXPECT_EQ(console, List{"Save User Preference data error!"});
    // The in-memory value stays set even though the save failed.
    EXPECT_EQ(prefs.GetPreferenceItem("GenComment", 0), PreferenceValue(std::string("true")));

    // With no user defaults the store still builds every default, and each save fails and writes
    // the console line, giving a second entry.
    PreferenceData nowhere(nullptr);
    nowhere.SetConsole([&](const std::string& line) { console.push_back(line); });
    EXPECT_FALSE(nowhere.SaveUserPreference());
    EXPECT_EQ(console.size(), 2u);
    EXPECT_EQ(nowhere.GetPreferenceItem("Ident", 0), PreferenceValue(std::string("4")));
}

// Batch workers read and set keys while the main thread saves. Also built by
// hand with ThreadSanitizer.
TEST_F(PreferenceDataTest, WorkersAndSavesShareTheStore)
{
    UserDefaults defaults(Path());
    PreferenceData prefs(&defaults);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Each worker writes only values from 0 to 2, or a value it read earlier, so whichever write
    // lands last the result stays in that range.
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; !stop && i < 2000; ++i) {
                const int64_t old = prefs.GetPreferenceInteger("HowToSelFlaVersion");
                prefs.SetPreferenceItem(int64_t{w % 3}, "HowToSelFlaVersion");
                (void)prefs.GetPreferenceItem("WriteUserInformation", kPrefTypeValue);
                // Restores interleave with other workers' writes, so the end of the test checks
                // only the range, not a particular value.
                prefs.SetPreferenceItem(old, "HowToSelFlaVersion");
            }
        });
    }
    // Saves run on the main thread while workers take the lock between them; each save must still
    // synchronize.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(prefs.SaveUserPreference());
    // Workers stop early once the saves end, or after 2000 rounds each.
    stop = true;
    for (auto& t : workers)
        t.join();
    const int64_t last = prefs.GetPreferenceInteger("HowToSelFlaVersion");
    EXPECT_GE(last, 0);
    EXPECT_LE(last, 2);
}

}  // namespace
