/*
 * Tests the main document through the desktop shell and a scripted UI. They cover the order of the
 * source list, device discovery under several roots, the close prompt for pending edits with each
 * answer, and the FLA-only mode with a readable, a very long and a missing movie path. Hooks and
 * command-line arguments are global, so each test sets them before launching and resets them
 * afterwards.
 */
#include "Vexorin/UI/MyDocument.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <filesystem>
#include <fstream>

#include "Platform/Base/UserDefaults.h"
#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/AppFolders.h"
#include "Vexorin/UI/ShellApp.h"
#include "Vexorin/UI/ShowPreferenceController.h"
#include "Vexorin/UI/UiTest_test.h"

namespace fs = std::filesystem;

namespace {

std::string SampleMovie() { return vex::test::SourceDir() + "samples/sample.swf"; }

TEST(MainDocument, SourceListHasDevicesThenUpToFourPlacesInOrder)
{
    const std::string home = std::getenv("HOME");
    // With Documents removed, exactly three places are expected, in this order.
    fs::remove_all(home + "/Documents");
    MyDocument document;
    const auto& groups = document.sourceList();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "DEVICES");
    EXPECT_EQ(groups[1].name, "PLACES");
    std::vector<std::string> places;
    for (const SourceListEntry& e : groups[1].children) {
        places.push_back(e.path);
        EXPECT_EQ(e.name, fs::path(e.path).filename().string());
    }
    EXPECT_EQ(places, (std::vector<std::string>{home + "/Desktop", home, home + "/Downloads"}));
}

TEST(MainDocument, DevicesAreTheFoldersBelowEachRoot)
{
    vex::test::ScratchDir scratch;
    fs::create_directories(scratch.file("media/usb"));
    fs::create_directories(scratch.file("mnt/disk"));
    std::ofstream(scratch.file("mnt/file.txt")) << "x";
    fs::create_directory_symlink(scratch.file("media/usb"), scratch.file("mnt/link"));
    // The missing root contributes nothing and the plain file is skipped; the directory symlink
    // counts. Roots keep their order, so the media entry comes first.
    auto paths = vex::app::DevicePathsUnder({scratch.file("media"), scratch.file("none"), scratch.file("mnt")});
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], scratch.file("media/usb"));
    // The order within one root is not fixed, so the mnt entries are sorted before they are
    // compared.
    std::sort(paths.begin() + 1, paths.end());
    EXPECT_EQ(paths[1], scratch.file("mnt/disk"));
    EXPECT_EQ(paths[2], scratch.file("mnt/link"));
}

TEST(MainDocument, ClosingWithPendingEditsAsksAndFollowsTheAnswer)
{
    vex::test::ScopedScriptedUI ui;
    int saves = 0;
    // Pending edits are always reported and saves are counted; there is no export or continue
    // hook.
    MyDocument::SetHooks({{}, [] { return true; }, [&] { ++saves; }, {}});
    vex::app::DesktopShell shell;
    shell.Launch({});
    QMainWindow* window = shell.document().mainWindow();

    const struct {
        int answer;
        bool closes;
        int saves;
    } cases[] = {{1, false, 0}, {2, true, 0}, {0, true, 1}};
    for (const auto& c : cases) {
        // Shown again in each round, since a close that is accepted only hides the window.
        window->show();
        ui->alertAnswers.push_back({c.answer, false});
        EXPECT_EQ(window->close(), c.closes) << "answer " << c.answer;
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(saves, c.saves);
    }
    ASSERT_EQ(ui->alerts.size(), 3u);
    EXPECT_EQ(ui->alerts[0].messageKey, "have not saved");
    EXPECT_EQ(ui->alerts[0].buttonKeys, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
    // The alert is a sheet on the main window.
    EXPECT_EQ(ui->alerts[0].sheetParent, static_cast<void*>(window));

    MyDocument::SetHooks({});
    window->show();
    // With the hooks reset, hasPendingEdits is empty, so the window closes with no alert and the
    // alert count stays at three.
    EXPECT_TRUE(window->close()) << "no pending edits: no question";
    EXPECT_EQ(ui->alerts.size(), 3u);
}

TEST(MainDocument, FlaOnlyModeParsesTheMovieAndOpensNoMainWindow)
{
    // A path longer than any fixed buffer reaches the export window whole.
    vex::test::ScratchDir scratch;
    std::string deep = scratch.path();
    // Six 200-character directory names make the path over 1200 characters long.
    for (int i = 0; i < 6; ++i)
        deep += std::string(200, static_cast<char>('a' + i)) + "/";
    fs::create_directories(deep);
    const std::string longMovie = deep + "movie.swf";
    fs::copy_file(SampleMovie(), longMovie);
    ASSERT_GT(longMovie.size(), 1024u);

    std::vector<std::pair<std::string, std::string>> shown;
    MyDocument::SetHooks({[&](const std::string& path, const std::string& name) {
                              shown.emplace_back(path, name);
                              return true;
                          },
                          {}, {}, {}});
    const struct {
        std::string movie;
        MyDocument::FlaOnly result;
    } cases[] = {{SampleMovie(), MyDocument::FlaOnly::kShown},
                 {longMovie, MyDocument::FlaOnly::kShown},
                 {scratch.file("missing.swf"), MyDocument::FlaOnly::kUnreadable}};
    for (const auto& c : cases) {
        vex::platform::UserDefaults::SetArguments({"-fla", c.movie});
        vex::app::DesktopShell shell;
        shell.Launch({});
        EXPECT_EQ(shell.document().flaOnlyResult(), c.result) << c.movie;
        // No FLA-only outcome builds a main window.
        EXPECT_EQ(shell.document().mainWindow(), nullptr);
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, longMovie);
    EXPECT_EQ(shown[1].second, "movie.swf");

    // Until the export window exists the mode says it is not available.
    MyDocument::SetHooks({});
    vex::platform::UserDefaults::SetArguments({"-fla", SampleMovie()});
    MyDocument document;
    // An empty optional means no window name; without the export hook the result is kUnavailable.
    EXPECT_FALSE(document.windowNibName());
    EXPECT_EQ(document.flaOnlyResult(), MyDocument::FlaOnly::kUnavailable);
    // The arguments are cleared so later tests start in the normal mode.
    vex::platform::UserDefaults::SetArguments({});
}

}  // namespace
