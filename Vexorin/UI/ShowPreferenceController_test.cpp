/*
 * Drives a DesktopShell end to end: each case launches a shell, works the delegate or posts on the
 * default notification center, then checks what the delegate posted (through a
 * NotificationRecorder), what it wrote to the user defaults or the cache root, or how its windows
 * draw. The recorder listens only to the delegate's outgoing notices, so the inputs the tests post
 * themselves do not show up. Cases build a fresh shell each time and put back global state they
 * change, such as the shape-editor hooks and the code page.
 */
#include "Vexorin/UI/ShowPreferenceController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <filesystem>
#include <fstream>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/ScopedEnv_test.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UIServices.h"
#include "Platform/Base/UserDefaults.h"
#include "Vexorin/AppFolders.h"
#include "Vexorin/UI/MyDocument.h"
#include "Vexorin/UI/Notifications.h"
#include "Vexorin/UI/ShellApp.h"
#include "Vexorin/UI/SplashController.h"
#include "Vexorin/UI/UiTest_test.h"

namespace fs = std::filesystem;
using vex::platform::NotificationCenter;
using vex::platform::NotificationRecorder;

namespace {

// Only the notices the delegate sends; kSaveLastPlayFile and the two enable notices are left out
// because the tests post them as inputs.
const std::vector<std::string> kShellNames = {kDragedFileOnIcon, kCloseSplash, kNewResourceTreeNotification,
                                              kSelectMovieInfoTab, kSaveSWFNotification, kSaveAsSWFNotification};

// Where the user defaults are written; the quit case reads them back from here.
std::string DefaultsFile() { return vex::platform::UserDefaults::StandardPath(); }

void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    // Creates any missing parents and writes one byte, so the file exists with content.
    std::ofstream(path) << "x";
}

// The document is built and its window loaded by hand, instead of calling Launch, so openFile can
// be tried between the two launch steps.
TEST(ShellLaunch, HandedOverMoviesAreCollectedInOrderAndPassedOnOnceAfterLaunch)
{
    // No launch arguments, so no movie comes from the command line.
    vex::platform::UserDefaults::SetArguments({});
    NotificationRecorder recorder(NotificationCenter::DefaultCenter(), kShellNames);
    vex::app::DesktopShell shell;
    ShowPreferenceController& delegate = shell.delegate();
    delegate.applicationWillFinishLaunching();
    MyDocument document;
    ASSERT_EQ(document.windowNibName(), std::optional<std::string>("MyDocument"));
    document.LoadWindow(delegate);
    EXPECT_TRUE(document.mainWindow()->isVisible());
    EXPECT_TRUE(SplashController::sharedSplashWinController().window()->isVisible());

    // Before launch each call returns false; the text file is dropped, the two movies are kept in
    // order, and the mixed-case extensions still count as movies.
    EXPECT_FALSE(delegate.openFile("/movies/First.SWF"));
    EXPECT_FALSE(delegate.openFile("/movies/notes.txt"));
    EXPECT_FALSE(delegate.openFile("/movies/second.Flv"));
    EXPECT_TRUE(recorder.Names().empty()) << "nothing is opened before launch has finished";
    EXPECT_EQ(g_arrayOtherOpenModel, (std::vector<std::string>{"/movies/First.SWF", "/movies/second.Flv"}));

    delegate.applicationDidFinishLaunching();
    // The end of launch posts the drag notice for the queued movies, then the splash closure.
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{kDragedFileOnIcon, kCloseSplash}));
    EXPECT_TRUE(vex::test::WaitFor([] { return !SplashController::sharedSplashWinController().window()->isVisible(); }));

    // The file list has opened them; a text file dropped now does nothing.
    g_arrayOtherOpenModel.clear();
    recorder.Clear();
    // After launch with an empty list, a non-movie gives false and posts nothing, while a movie is
    // queued and passed on at once.
    EXPECT_FALSE(delegate.openFile("/movies/readme.txt"));
    EXPECT_TRUE(recorder.Names().empty());
    EXPECT_TRUE(delegate.openFile("/movies/clip.f4v"));
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{kDragedFileOnIcon}));
}

TEST(ShellQuit, StoresTheLastMovieOrEmptyTextAndSaves)
{
    const struct {
        const char* shown;
        const char* stored;
    } cases[] = {{nullptr, "'' str"}, {"/movies/last one.swf", "'/movies/last one.swf' str"}};
    for (const auto& c : cases) {
        // A fresh shell per case, so the last path starts out empty.
        vex::app::DesktopShell shell;
        shell.Launch({});
        if (c.shown)
            NotificationCenter::DefaultCenter().Post(kSaveLastPlayFile, std::string(c.shown));
        shell.Quit();
        EXPECT_EQ(vex::test::DefaultsMember(DefaultsFile(), "pathForAppLaunch"), c.stored);
    }
}

TEST(ShellCleanUps, RemoveOnlyTheNamedFoldersAndNeverFollowLinks)
{
    const fs::path root = vex::app::CacheRoot();
    const fs::path outside = fs::path(std::getenv("HOME")) / "outside";
    // A file outside the root that two links lead to, used to show that removal never follows
    // them.
    Touch(outside / "keep.txt");
    Touch(root / "a/ResourcePreview/p.swf");
    Touch(root / "a/b/swfTemp/t.swf");
    Touch(root / "mSwfTemp/m.swf");
    // A near miss: swfTemporary is not one of the removed names and must stay.
    Touch(root / "a/swfTemporary/stays.swf");
    Touch(root / "Library/old.swf");
    Touch(root / "Library/old folder/inner.html");
    Touch(root / "Library/.hidden");
    fs::create_directory_symlink(outside, root / "Library/link");
    fs::create_directory_symlink(outside, root / "a/swfTemp");

    vex::app::DesktopShell shell;
    shell.Launch({});
    EXPECT_FALSE(fs::exists(root / "a/ResourcePreview"));
    EXPECT_FALSE(fs::exists(root / "a/b/swfTemp"));
    EXPECT_FALSE(fs::exists(root / "mSwfTemp"));
    // symlink_status checks the link itself, since exists would follow it to its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "a/swfTemp")));
    EXPECT_TRUE(fs::exists(root / "a/swfTemporary/stays.swf"));
    // The temporary folder is emptied but for hidden entries; the link goes,
    // not what it leads to.
    EXPECT_FALSE(fs::exists(root / "Library/old.swf"));
    EXPECT_FALSE(fs::exists(root / "Library/old folder"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "Library/link")));
    EXPECT_TRUE(fs::exists(root / "Library/.hidden"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    shell.Quit();
    // No other program holds the lock, so quit removes the whole root, while the link target
    // outside survives.
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(ShellCleanUps, LeaveTheFoldersOfAnotherRunningProgramAlone)
{
    const fs::path root = vex::app::CacheRoot();
    Touch(root / "ResourcePreview/p.swf");
    Touch(root / "Library/current.swf");
    // Holds the cache-root lock like a second running program, so the shell's exclusive tries fail
    // at launch and at quit.
    vex::app::InstanceLock other;
    ASSERT_TRUE(other.Acquire(root));

    vex::app::DesktopShell shell;
    shell.Launch({});
    shell.Quit();
    EXPECT_TRUE(fs::exists(root / "ResourcePreview/p.swf"));
    EXPECT_TRUE(fs::exists(root / "Library/current.swf"));

    // Once the other program has ended, the next quit removes the root.
    other.Release();
    vex::app::DesktopShell next;
    next.Launch({});
    next.Quit();
    EXPECT_FALSE(fs::exists(root));
}

TEST(ShellMenus, StandInTheirFixedOrder)
{
    vex::app::DesktopShell shell;
    shell.Launch({});
    const QList<QAction*> menus = shell.document().mainWindow()->menuBar()->actions();
    // Exactly six menus, in the order BuildMenus creates them.
    ASSERT_EQ(menus.size(), 6);
    const char* names[] = {"applicationMenu", "m_FileMenu", "editMenu", "encodingMenu", "shapeEditorMenu", "helpMenu"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(menus[i]->menu()->objectName().toStdString(), names[i]);
    EXPECT_FALSE(menus[4]->isVisible());
    const QList<QAction*> edit = menus[2]->menu()->actions();
    // Edit positions 2 and 6 are separators; value returns null past the end, so a short menu
    // fails the check instead of crashing.
    const std::pair<int, const char*> items[] = {{0, "undoItem"}, {1, "redoItem"}, {3, "cutItem"},
                                                 {4, "copyItem"}, {5, "pasteItem"}, {7, "selectAllItem"}};
    for (const auto& [at, name] : items)
        EXPECT_EQ(edit.value(at) ? edit[at]->objectName().toStdString() : "", name);
    // The add-on and update addresses ship empty.
    EXPECT_FALSE(shell.delegate().m_MenuVantrel->isEnabled());
    EXPECT_FALSE(shell.delegate().m_MenuUpdates->isEnabled());
    EXPECT_EQ(shell.document().mainWindow()->windowTitle().toStdString(), "Zentrio Vexorin");
}

TEST(ShellMenus, SaveItemsFollowTheBrowsersYesAndNo)
{
    vex::app::DesktopShell shell;
    shell.Launch({});
    ShowPreferenceController& d = shell.delegate();
    EXPECT_FALSE(d.m_MenuSave->isEnabled());
    NotificationRecorder recorder(NotificationCenter::DefaultCenter(), kShellNames);
    // Each step flips one flag, and the expected states show that each notice moves only its own
    // item.
    const struct {
        const char* name;
        const char* flag;
        bool save, saveAs;
    } steps[] = {{kEnableMenuItemSave, "Y", true, false},
                 {kEnableMenuItemSaveAs, "Y", true, true},
                 {kEnableMenuItemSave, "N", false, true},
                 {kEnableMenuItemSaveAs, "N", false, false}};
    for (const auto& s : steps) {
        NotificationCenter::DefaultCenter().Post(s.name, std::string(s.flag));
        EXPECT_EQ(d.m_MenuSave->isEnabled(), s.save) << s.name << " " << s.flag;
        EXPECT_EQ(d.m_MenuSaveAs->isEnabled(), s.saveAs) << s.name << " " << s.flag;
    }
    // Save is enabled and Save As left disabled, so exactly one save notice may be posted.
    NotificationCenter::DefaultCenter().Post(kEnableMenuItemSave, std::string("Y"));
    d.m_MenuSave->trigger();
    d.m_MenuSaveAs->trigger();  // disabled: nothing
    ASSERT_EQ(recorder.Names(), std::vector<std::string>{kSaveSWFNotification});
    // The delegate posts itself as the notice's object.
    EXPECT_EQ(std::any_cast<ShowPreferenceController*>(recorder.Posts()[0].object), &d);
}

TEST(ShellMenus, EncodingMarksOneItemSetsTheCodePageAndReopensTheMovie)
{
    // A fixed environment for this case; after SetTextEncoding passes -1 for Auto, the Auto steps
    // expect the code read back to be 7.
    vex::test::ScopedEnv encoding("__CF_USER_TEXT_ENCODING", "0x1F5:7:0");
    vex::app::DesktopShell shell;
    shell.Launch({});
    ShowPreferenceController& d = shell.delegate();
    int clears = 0;
    // Only the third hook is set, to count shape-editor temp-file clears; each trigger must clear
    // once.
    vex::platform::SetShapeEditorHooks({{}, {}, [&] { ++clears; }, {}});
    NotificationRecorder recorder(NotificationCenter::DefaultCenter(), kShellNames);
    const std::vector<QAction*> items = {d.m_MenuChinese, d.m_MenuJapanese, d.m_MenuEnglish,
                                         d.m_MenuDeutsch, d.m_MenuFrench,   d.m_MenuAuto};
    const std::pair<QAction*, int> steps[] = {{d.m_MenuChinese, 25}, {d.m_MenuJapanese, 1}, {d.m_MenuEnglish, 0},
                                              {d.m_MenuDeutsch, 0},  {d.m_MenuFrench, 0},   {d.m_MenuAuto, 7},
                                              {d.m_MenuAuto, 7}};
    int n = 0;
    for (const auto& [item, code] : steps) {
        item->trigger();
        ++n;
        for (QAction* other : items)
            EXPECT_EQ(other->isChecked(), other == item) << other->objectName().toStdString();
        EXPECT_EQ(GetLocalLangEncodingCode(), code) << item->objectName().toStdString();
        EXPECT_EQ(clears, n);
    }
    const auto posts = recorder.Posts();
    // Two posts per trigger: the resource-tree notice with no object, then the info tab.
    ASSERT_EQ(posts.size(), 2u * n);
    for (size_t i = 0; i < posts.size(); i += 2) {
        EXPECT_EQ(posts[i].name, kNewResourceTreeNotification);
        EXPECT_FALSE(posts[i].object.has_value());
        EXPECT_EQ(posts[i + 1].name, kSelectMovieInfoTab);
    }
    // Puts back the default hooks and the Auto code so later cases start from the defaults.
    vex::platform::SetShapeEditorHooks({});
    SetLocalLangEncodingCode(-1);
}

TEST(ShellMenus, TutorialsPostTheirMovieOrNothingWhenMissing)
{
    vex::app::DesktopShell shell;
    shell.Launch({});
    // Listens only to the resource-tree notice, which each tutorial posts once.
    NotificationRecorder recorder(NotificationCenter::DefaultCenter(), {kNewResourceTreeNotification});
    shell.delegate().OnTutorialsIntro();
    shell.delegate().OnTutorialsQuickStart();
    const auto posts = recorder.Posts();
    ASSERT_EQ(posts.size(), 2u);
    const std::string intro = std::any_cast<std::string>(posts[0].object);
    // The intro movie resolves to a real file among the resources; the quick-start post is
    // expected to carry no path.
    EXPECT_TRUE(fs::exists(intro)) << intro;
    EXPECT_EQ(fs::path(intro).filename(), "Vexorin Intro.swf");
    EXPECT_FALSE(posts[1].object.has_value());
}

}  // namespace

namespace {

// Draws the main window and the splash to images, then checks their sizes and a few pixels.
TEST(ShellWindows, MainWindowAndSplashDraw)
{
    vex::app::DesktopShell shell;
    shell.Launch({});
    QMainWindow* window = shell.document().mainWindow();
    window->resize(900, 600);
    const std::string main = vex::test::Shot(window, "main-window");
    EXPECT_EQ(vex::test::ImageSize(main), "900 600");

    QWidget* splash = SplashController::sharedSplashWinController().window();
    const std::string png = vex::test::Shot(splash, "splash");
    EXPECT_EQ(vex::test::ImageSize(png), "480 300");
    // Rounded corners are clear; the middle of the right half is dark blue.
    const std::vector<int> corner = vex::test::ImagePixel(png, 0, 0);
    const std::vector<int> middle = vex::test::ImagePixel(png, 300, 260);
    ASSERT_EQ(corner.size(), 4u);
    ASSERT_EQ(middle.size(), 4u);
    // The corner pixel's alpha is 0 and the middle one is fully opaque, with channel 2 above
    // channel 0 by more than 40.
    EXPECT_EQ(corner[3], 0);
    EXPECT_EQ(middle[3], 255);
    EXPECT_GT(middle[2], middle[0] + 40);
    const QRect screen = splash->screen()->geometry();
    // The splash is centred on its screen to within one pixel.
    EXPECT_NEAR(splash->geometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(splash->geometry().center().y(), screen.center().y(), 1);
}

}  // namespace
