/*
 * Tests the hooks that libraries ask of their host: the XDG-based default folders, registered
 * answers replacing the defaults and going back to them when an empty LibHooks is registered,
 * localized string lookup, the font catalog's scan and style lookup, and the process-wide font
 * scan with its fallback. Registered hooks and string tables are process-wide and outlive each
 * test, so tests that measure defaults register an empty LibHooks first. Tests that need real font
 * files skip when the DejaVu folder is absent.
 */
#include "KMCommon/common/AppHooks.h"

#include <gtest/gtest.h>

#include "KMCommon/common/ScopedEnv_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/FontCatalog.h"
#include "Platform/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Where the DejaVu fonts package installs its files; the font tests skip or narrow their checks
// when this folder is missing.
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

using vex::test::ScopedEnv;

TEST(AppHooks, DefaultFoldersFollowXdg)
{
    // Drops answers any earlier test registered, so the defaults are what gets measured.
    RegisterLibHooks(LibHooks());
    // The temp and log paths end with '/', the data path does not. A relative XDG value and an
    // empty one are both ignored in favour of HOME, and with no HOME and no XDG variables all
    // three come back empty.
    const struct {
        const char* home;
        const char* cache;
        const char* data;
        std::string temp, log, appData;
    } cases[] = {
        {"/home/u", nullptr, nullptr, "/home/u/.cache/vexorin/Library/", "/home/u/.local/share/vexorin/Logs/",
         "/home/u/.local/share"},
        {"/home/u", "/x/cache", "/x/data", "/x/cache/vexorin/Library/", "/x/data/vexorin/Logs/", "/x/data"},
        {"/home/u", "relative", "", "/home/u/.cache/vexorin/Library/", "/home/u/.local/share/vexorin/Logs/",
         "/home/u/.local/share"},
        {nullptr, nullptr, nullptr, "", "", ""},
    };
    for (const auto& c : cases) {
        ScopedEnv home("HOME", c.home);
        ScopedEnv cache("XDG_CACHE_HOME", c.cache);
        ScopedEnv data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(ForLib_GetTempPath(), c.temp);
        EXPECT_EQ(ForLib_GetLogPath(), c.log);
        EXPECT_EQ(GetUsrLocalAppDataPath(), c.appData);
    }
}

TEST(AppHooks, RegisteredAnswersWin)
{
    // The hooks capture these locals by reference; re-registering an empty LibHooks before the
    // test returns also drops those captures.
    int updates = 0;
    std::string hidden;
    LibHooks hooks;
    hooks.getTempPath = [] { return std::string("/t/"); };
    hooks.updateWnd = [&updates] { ++updates; };
    hooks.hideProfile = [&hidden](const std::string& p) { hidden = p; };
    hooks.getEmbedMetaInfo = [] { return std::string("meta"); };
    RegisterLibHooks(hooks);
    EXPECT_EQ(ForLib_GetTempPath(), "/t/");
    DoUpdateWnd();
    GF_HideProfile("/p");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(hidden, "/p");
    EXPECT_EQ(GetEmbedMetaInfo(), "meta");

    // After the reset, the defaults must leave the counters alone, and the default
    // GetEmbedMetaInfo answers with an empty string.
    RegisterLibHooks(LibHooks());
    DoUpdateWnd();
    GF_HideProfile("/q");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(hidden, "/p");
    EXPECT_EQ(GetEmbedMetaInfo(), "");
}

TEST(AppHooks, LocalStrings)
{
    // An unknown key comes back as the key's own text.
    const char* key = "No Such Key : Anywhere";
    EXPECT_STREQ(my_GetLocalString(key), key);
    RegisterStringTable("ControlsLocal", {{"Test Key : Shape", "Shapes"}});
    RegisterStringTable("AlertLocal", {{"Test Key : Shape", "Alert"}});
    // Kept so the check after the second registration can show the earlier pointer still reads the
    // old text.
    const char* text = my_GetLocalString("Test Key : Shape");
    EXPECT_STREQ(text, "Shapes");
    EXPECT_STREQ(GetLocalString("AlertLocal", "Test Key : Shape"), "Alert");
    // The same key is looked up per table: AlertLocal has its own text, and URLLocal, with no
    // entry, returns the key.
    EXPECT_STREQ(GetLocalString("URLLocal", "Test Key : Shape"), "Test Key : Shape");
    // A later registration does not invalidate a text handed out before.
    RegisterStringTable("ControlsLocal", {{"Test Key : Shape", "Shape group"}});
    EXPECT_STREQ(text, "Shapes");
    EXPECT_STREQ(my_GetLocalString("Test Key : Shape"), "Shape group");
}

TEST(FontCatalog, FindsDejaVuStyles)
{
    if (!fs::exists(kDejaVuFolder))
        GTEST_SKIP() << "DejaVu fonts not installed (package fonts-dejavu-core)";
    CFontCatalog catalog;
    // Only the DejaVu folder is scanned, so other installed fonts cannot change which file wins a
    // name.
    catalog.Scan({kDejaVuFolder});
    ASSERT_EQ(catalog.Families().count("DejaVu Sans"), 1u);
    // Files are compared by name only, since the install path may differ; an unknown family gives
    // an empty path, whose file name is also empty.
    const struct {
        const char* name;
        bool bold, italic;
        std::string file;  // expected file name; empty for none
        bool boldFound, italicFound;
    } cases[] = {
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", true, false},
        // DejaVu calls its italics "Oblique": bold+italic finds the bold face only.
        {"DejaVu Sans", true, true, "DejaVuSans-Bold.ttf", true, false},
        {"DejaVu Sans Mono", true, false, "DejaVuSansMono-Bold.ttf", true, false},
        {"No Such Family", true, true, "", false, false},
    };
    for (const auto& c : cases) {
        // Both flags start true so the test sees Find overwrite them.
        bool b = true, i = true;
        const std::string path = catalog.Find(c.name, c.bold, c.italic, &b, &i);
        EXPECT_EQ(fs::path(path).filename().string(), c.file) << c.name;
        EXPECT_EQ(b, c.boldFound) << c.name;
        EXPECT_EQ(i, c.italicFound) << c.name;
    }
    // Regular is named "Book": found through the family map with no flags.
    bool b = true, i = true;
    // The italic lookup finds no " Italic" full name, so Find falls back to the family map; the
    // expected path is read from that map because which file holds the family entry depends on
    // scan order.
    const std::string plain = catalog.Find("DejaVu Sans", false, true, &b, &i);
    EXPECT_EQ(plain, catalog.Families().at("DejaVu Sans"));
    EXPECT_FALSE(b || i);
}

TEST(FontCatalog, ScansNestedFoldersAndSkipsBadFiles)
{
    const std::string src = std::string(kDejaVuFolder) + "/DejaVuSans.ttf";
    if (!fs::exists(src))
        GTEST_SKIP() << "DejaVu fonts not installed (package fonts-dejavu-core)";
    vex::test::ScratchDir dir;
    // Layout: a real font two levels down with an upper-case suffix, text with a font suffix, an
    // empty .otf, and a real font with a .txt suffix; only the first should be catalogued.
    fs::create_directories(dir.path() + "a/b");
    fs::copy_file(src, dir.path() + "a/b/UPPER.TTF");
    std::ofstream(dir.path() + "bad.ttf") << "not a font";
    std::ofstream(dir.path() + "empty.otf");
    fs::copy_file(src, dir.path() + "notes.txt");
    CFontCatalog catalog;
    // A missing folder makes the directory iterator report an error, which ends that folder's
    // listing without throwing.
    catalog.Scan({dir.path(), dir.path() + "missing/"});
    EXPECT_EQ(catalog.Families().size(), 1u);
    // The full-name key is family plus a space plus FreeType's style name, here "Book".
    EXPECT_EQ(catalog.FullNames().at("DejaVu Sans Book"), dir.path() + "a/b/UPPER.TTF");
}

TEST(AppHooks, InstalledFontsAndFallback)
{
    // Several threads may be first to ask; the scan runs once.
    std::vector<std::thread> threads;
    // Four threads call GF_GetAllFontName at once to exercise its one-time scan.
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([] {
            std::map<std::string, std::string> ignored;
            GF_GetAllFontName(ignored);
        });
    for (auto& t : threads)
        t.join();
    bool b = true, i = true;
    // An unknown font name yields the fallback path with both flags cleared.
    const std::string fallback = GF_GetFontPathByScriptName("No Such Font Anywhere", true, true, &b, &i);
    EXPECT_FALSE(b || i);
    EXPECT_EQ(fallback, GF_GetFallbackFontPath());
    // The fallback file's existence is checked only where DejaVu is installed.
    if (fs::exists(kDejaVuFolder)) {
        EXPECT_TRUE(fs::exists(fallback)) << fallback;
        EXPECT_EQ(fs::path(GF_GetFontPathByScriptName("DejaVu Sans", true, false, &b, &i)).filename(),
                  "DejaVuSans-Bold.ttf");
        EXPECT_TRUE(b);
    }
    // A null name and null flag pointers are accepted and still yield the fallback.
    EXPECT_EQ(GF_GetFontPathByScriptName(nullptr, false, false, nullptr, nullptr), fallback);
}

}  // namespace
