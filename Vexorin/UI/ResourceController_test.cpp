// The resource browser and the information panel in the main window: movies
// opened by posting the notifications, check boxes clicked with QTest.
#include "Vexorin/UI/ResourceController.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Qt/QtSupport.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "Vexorin/Commands.h"
#include "Vexorin/InfoTables.h"
#include "Vexorin/MovieBytes_test.h"
#include "Vexorin/PreferenceData.h"
#include "Vexorin/UI/InfoController.h"
#include "Vexorin/UI/MyDocument.h"
#include "Vexorin/UI/Notifications.h"
#include "Vexorin/UI/ShellApp.h"
#include "Vexorin/UI/UiTest_test.h"

namespace fs = std::filesystem;
using vex::platform::NotificationCenter;
using vex::platform::Q;
using vex::platform::S;

namespace {

// Writes through the shared PreferenceData, so a value set here stays in place for every later
// Browser and test until something sets it back.
void SetPreference(const std::string& key, const std::string& value)
{
    PreferenceData::sharedPreferenceData().SetPreferenceItem(vex::platform::DefaultsValue(value), key);
}

// The main window with its browser; no movie opened at start unless asked.
class Browser {
public:
    // The member initializer reads the current OpenLastType before the body overwrites it, and the
    // destructor writes it back. The new value has to be set before Launch so that startup sees
    // it. In the tests, "0" opens the last movie lazily at launch and "1", the default, opens
    // nothing.
    explicit Browser(const std::string& openLastType = "1")
        : m_openLastType(PreferenceData::sharedPreferenceData().GetPreferenceItem("OpenLastType", kPrefTypeValue))
    {
        SetPreference("OpenLastType", openLastType);
        m_shell.Launch({});
        m_window = m_shell.document().mainWindow();
        m_c = m_shell.document().resourceController();
    }
    // The destructor body runs before m_shell is destroyed, so the preference is restored while
    // the shell still exists.
    ~Browser() { PreferenceData::sharedPreferenceData().SetPreferenceItem(m_openLastType, "OpenLastType"); }
    ResourceController& c() const { return *m_c; }
    QMainWindow* window() const { return m_window; }
    QTreeView* tree() const { return m_c->resourceTree(); }
    QAbstractItemModel* model() const { return tree()->model(); }

    // Posting runs the controller's handler, and processEvents lets the queued view work finish
    // before the caller asserts. The kNewResourceTreeForOpen road alerts when a movie crashes,
    // which the default road does not do.
    void Open(const std::string& path, const char* how = kNewResourceTreeNotification)
    {
        NotificationCenter::DefaultCenter().Post(how, path);
        QApplication::processEvents();
    }
    // Row 0 of the top level is the movie row; every other row hangs below it.
    QModelIndex Root() const { return model()->index(0, 0, {}); }
    // Matches on display text only and returns an invalid index when nothing matches, which is why
    // callers assert validity before using the result.
    QModelIndex Child(const QModelIndex& parent, const std::string& name) const
    {
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            const QModelIndex i = model()->index(r, 0, parent);
            if (S(i.data().toString()) == name) return i;
        }
        return {};
    }
    // Maps Qt's check states onto the controller's 1, -1 and 0. A row that carries no check-state
    // data gives 99, which no real state can equal, as for a video file's row.
    int State(const QModelIndex& index) const
    {
        const QVariant v = index.data(Qt::CheckStateRole);
        if (!v.isValid()) return 99;
        const auto s = static_cast<Qt::CheckState>(v.toInt());
        return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? -1 : 0;
    }
    // A real click on the row's check box.
    void ClickCheck(const QModelIndex& index)
    {
        tree()->scrollTo(index);
        QStyleOptionViewItem opt;
        opt.initFrom(tree()->viewport());
        opt.rect = tree()->visualRect(index);
        opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                       QStyleOptionViewItem::HasDecoration;
        // An invalid icon size falls back to 16x16 so the decoration is measured the same way the
        // delegate measures it.
        opt.decorationSize = tree()->iconSize().isValid() ? tree()->iconSize() : QSize(16, 16);
        opt.text = index.data().toString();
        const QRect box = tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, box.center());
        QApplication::processEvents();
    }
    // Tab numbers as the tests use them: 0 Tag Info, 1 Instance, 2 Label, 3 Movie Info.
    QTableWidget* Table(int tab) const { return m_c->info().table(tab); }
    // Cells without an item become empty strings, so every row has columnCount entries and
    // compares directly with the table builders' rows.
    std::vector<std::vector<std::string>> Rows(int tab) const
    {
        std::vector<std::vector<std::string>> rows;
        QTableWidget* t = Table(tab);
        for (int r = 0; r < t->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < t->columnCount(); ++c)
                rows.back().push_back(t->item(r, c) ? S(t->item(r, c)->text()) : std::string());
        }
        return rows;
    }
    // Header texts in column order, with an empty string where a column has no header item.
    std::vector<std::string> Columns(int tab) const
    {
        std::vector<std::string> columns;
        QTableWidget* t = Table(tab);
        for (int c = 0; c < t->columnCount(); ++c)
            columns.push_back(t->horizontalHeaderItem(c) ? S(t->horizontalHeaderItem(c)->text()) : std::string());
        return columns;
    }

private:
    // Declared before m_shell, so the saved preference is read before the shell is built.
    std::optional<vex::platform::DefaultsValue> m_openLastType;
    vex::app::DesktopShell m_shell;
    QMainWindow* m_window = nullptr;
    ResourceController* m_c = nullptr;
};

// Gives an empty string when the fixture path is empty or absent from disk, and callers skip that
// movie.
std::string Fixture(const std::string& relative)
{
    const std::string path = vex::test::Fixture(relative);
    return !path.empty() && fs::exists(path) ? path : std::string();
}

// Runs the "tree" command in process and keeps only its standard output. That listing is the
// reference the browser's rows are compared against.
std::string TreeListing(const std::string& movie)
{
    std::ostringstream out, err;
    vex::app::RunCommandLine({"tree", movie}, out, err);
    return out.str();
}

// A movie whose sprite has a long exported name and two shapes.
std::string MadeMovie(const vex::test::ScratchDir& dir, const std::string& file = "made.swf")
{
    using vex::test::MovieBytes;
    // Writes the movie into dir and returns its path. A short file name such as "s" keeps the
    // movie row narrow for the column-width test.
    MovieBytes m;
    std::vector<uint8_t> shape = MovieBytes::Id(1, {0x00, 0, 0, 0, 0});  // empty bounds, no styles, end
    m.Tag(2, shape);
    // The second shape reuses the first one's bytes with only the first byte changed, which the
    // tests expect to show as "Shapes(2)".
    shape[0] = 2;
    m.Tag(2, shape);
    std::vector<uint8_t> sprite = MovieBytes::Id(3, {1, 0});
    vex::test::AppendTag(sprite, 1, {});
    vex::test::AppendTag(sprite, 0, {});
    m.Tag(39, sprite);
    std::vector<uint8_t> exports{1, 0, 3, 0};
    // The name is long so the check column has to widen for it, and it carries markup so the tests
    // can check it is shown as plain text.
    const std::string name = "a_rather_long_exported_symbol_name_that_needs_room_<b>bold</b>";
    exports.insert(exports.end(), name.begin(), name.end());
    exports.push_back(0);
    m.Tag(56, exports);
    m.ShowFrame();
    m.Write(dir.file(file));
    return dir.file(file);
}

// pathForAppLaunch is cleared first so only OpenLastType decides what opens. Both launch types
// must start with the same font and size defaults.
TEST(ResourceBrowser, SetUpOpensTheLastMovieLazilyUnlessTold)
{
    SetPreference("pathForAppLaunch", "");
    for (const char* type : {"0", "1"}) {
        Browser b(type);
        if (std::string(type) == "0") {
            EXPECT_TRUE(b.c().isMovieOpen());
            EXPECT_TRUE(b.c().isLazy());
            EXPECT_NE(b.c().fullpathname().find("Vexorin Intro.swf"), std::string::npos) << b.c().fullpathname();
            EXPECT_EQ(b.model()->rowCount(b.Root()), 0) << "a lazy movie is one row";
        } else {
            EXPECT_FALSE(b.c().isMovieOpen());
            EXPECT_EQ(b.model()->rowCount({}), 0);
        }
        EXPECT_EQ(S(b.c().fontList()->currentText()), "Arial");
        EXPECT_EQ(S(b.c().sizeList()->currentText()), "24");
    }
}

// Asking a pane for zero length is pushed back: at least 100 for each left pane and 200 for the
// main splitter's first pane.
TEST(ResourceBrowser, SplittersKeepTheirPanesMinimumLengths)
{
    Browser b;
    QSplitter* left = b.c().splitViewLeft();
    const int total = left->sizes()[0] + left->sizes()[1];
    for (const QList<int>& asked : {QList<int>{0, total}, QList<int>{total, 0}}) {
        left->setSizes(asked);
        EXPECT_GE(left->sizes()[0], 100);
        EXPECT_GE(left->sizes()[1], 100);
    }
    auto* whole = b.window()->findChild<QSplitter*>("mainSplitter");
    ASSERT_NE(whole, nullptr);
    whole->setSizes({0, 2000});
    EXPECT_GE(whole->sizes()[0], 200);
}

// Each fixture that exists is compared with the command-line listing, and fixtures missing from
// disk are skipped. At least one has to open, and none may raise an alert.
TEST(ResourceBrowser, FixtureMoviesShowTheFirstTwoLevelsOfTheTree)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScopedScriptedUI ui;
    Browser b;
    int opened = 0;
    for (const char* name : {"corpus/from_gnash/misc-ming.all/BitmapDataDraw/test.swf",
                             "corpus/avm2/place_and_lookup/swf10/test.swf", "real/soundmanager2_flash9.swf"}) {
        const std::string movie = Fixture(name);
        if (movie.empty()) continue;
        b.Open(movie);
        ASSERT_TRUE(b.c().IsResourceParsed()) << movie;
        ++opened;
        std::istringstream lines(TreeListing(movie));
        std::vector<std::string> expected;
        // Lines indented four or more spaces lie deeper than the groups and are dropped. Two-space
        // lines are groups and lose their indent, so "  Shapes(2)" becomes "Shapes(2)".
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("    ", 0) != 0) expected.push_back(line.rfind("  ", 0) == 0 ? line.substr(2) : line);
        std::vector<std::string> shown{S(b.Root().data().toString())};
        // Only the movie row opens on its own; each group must start collapsed.
        EXPECT_TRUE(b.tree()->isExpanded(b.Root()));
        for (int r = 0; r < b.model()->rowCount(b.Root()); ++r) {
            const QModelIndex group = b.model()->index(r, 0, b.Root());
            shown.push_back(S(group.data().toString()));
            EXPECT_FALSE(b.tree()->isExpanded(group));
        }
        EXPECT_EQ(shown, expected) << movie;
        // The key index answers as the depth-first search from the root does.
        std::vector<const TREENAMES*> stack{b.c().getResTreeRoot()};
        while (!stack.empty()) {
            const TREENAMES* node = stack.back();
            stack.pop_back();
            EXPECT_EQ(b.c().FindNode(node->key), FindItem_Recruit(b.c().getResTreeRoot(), node->key)) << node->key;
            for (const auto& child : node->children) stack.push_back(child.get());
        }
        // A checked item makes its group and the movie mixed.
        const QModelIndex group = b.model()->index(0, 0, b.Root());
        // Requires more than one child because a group with a single checked child follows it to
        // fully checked rather than mixed.
        if (b.model()->rowCount(group) > 1) {
            b.tree()->expand(group);
            b.ClickCheck(b.model()->index(0, 0, group));
            EXPECT_EQ(b.State(group), -1);
            EXPECT_EQ(b.State(b.Root()), -1);
        }
        // The shot is named after the movie's parent directory, because the fixtures share the
        // file name test.swf.
        vex::test::Shot(b.window(), "browser-" + fs::path(movie).parent_path().filename().string());
    }
    EXPECT_GT(opened, 0);
    EXPECT_TRUE(ui->alerts.empty());
}

// Each click's expected states follow from the last. Checking a group checks everything below it
// and leaves the movie mixed. Unchecking one child makes the group mixed, and clicking a mixed row
// checks it fully. A lone sprite pulls its group along with it. Clicking the movie row twice turns
// everything on and then off.
TEST(ResourceBrowser, CheckBoxesSpreadDownAndUpThroughClicks)
{
    vex::test::ScratchDir dir;
    Browser b;
    b.Open(MadeMovie(dir));
    ASSERT_TRUE(b.c().IsResourceParsed());
    const QModelIndex root = b.Root();
    const QModelIndex shapes = b.Child(root, "Shapes(2)");
    const QModelIndex sprites = b.Child(root, "Sprites(1)");
    ASSERT_TRUE(shapes.isValid() && sprites.isValid()) << TreeListing(b.c().fullpathname());
    b.tree()->expand(shapes);
    b.tree()->expand(sprites);
    const QModelIndex shape1 = b.model()->index(0, 0, shapes);
    const QModelIndex shape2 = b.model()->index(1, 0, shapes);
    const QModelIndex sprite = b.model()->index(0, 0, sprites);

    b.ClickCheck(shapes);  // a group: all below it, the movie mixed
    EXPECT_EQ(b.State(shapes), 1);
    EXPECT_EQ(b.State(shape1), 1);
    EXPECT_EQ(b.State(shape2), 1);
    EXPECT_EQ(b.State(root), -1);
    b.ClickCheck(shape1);  // one child off: the group mixed
    EXPECT_EQ(b.State(shape1), 0);
    EXPECT_EQ(b.State(shapes), -1);
    vex::test::Shot(b.window(), "browser-mixed-check");
    b.ClickCheck(shapes);  // a mixed row is checked with all below it
    EXPECT_EQ(b.State(shapes), 1);
    EXPECT_EQ(b.State(shape1), 1);
    b.ClickCheck(sprite);  // a single child: its group follows it, and so does the movie
    EXPECT_EQ(b.State(sprites), 1);
    EXPECT_EQ(b.State(root), -1) << "the Action or Frame group is still off";
    b.ClickCheck(root);
    for (int r = 0; r < b.model()->rowCount(root); ++r) EXPECT_EQ(b.State(b.model()->index(r, 0, root)), 1);
    b.ClickCheck(root);
    EXPECT_EQ(b.State(shape2), 0);
    EXPECT_EQ(b.State(sprite), 0);
}

// The check column stays at 100 until a visible name needs more. It then grows to at least the
// name's advance plus 48 and drops back once the long row is hidden.
TEST(ResourceBrowser, TheCheckColumnWidensForLongDeepNamesOnly)
{
    vex::test::ScratchDir dir;
    Browser b;
    b.Open(MadeMovie(dir, "s"));  // a short movie row
    b.tree()->collapseAll();
    QApplication::processEvents();
    EXPECT_EQ(b.c().checkColumnWidth(), 100);
    b.tree()->expand(b.Root());
    const QModelIndex sprites = b.Child(b.Root(), "Sprites(1)");
    b.tree()->expand(sprites);
    const QString longName = b.model()->index(0, 0, sprites).data().toString();
    EXPECT_GT(b.c().checkColumnWidth(), 100);
    EXPECT_GE(b.c().checkColumnWidth(), QFontMetrics(b.tree()->font()).horizontalAdvance(longName) + 48);
    // Names from the movie are plain text, tool tips too.
    EXPECT_TRUE(longName.contains("<b>bold</b>"));
    // The tool tip escapes the markup, so a tag from the movie can never turn into formatting.
    EXPECT_TRUE(b.model()->index(0, 0, sprites).data(Qt::ToolTipRole).toString().contains("&lt;b&gt;bold"));
    b.tree()->collapseAll();
    b.tree()->collapse(b.Root());
    QApplication::processEvents();
    // collapseAll does not report each row: one more collapse does.
    b.tree()->expand(b.Root());
    b.tree()->collapse(b.Root());
    EXPECT_EQ(b.c().checkColumnWidth(), 100);
}

TEST(ResourceBrowser, LazyAndCrashedMoviesAreOneRowThatIgnoresClicks)
{
    vex::test::ScratchDir dir;
    vex::test::ScopedScriptedUI ui;
    const std::string movie = MadeMovie(dir);
    // A file the parser is meant to fail on, so the movie row shows as crashed.
    std::ofstream(dir.file("broken.swf"), std::ios::binary) << "CWS\x0a\x40\x00\x00\x00garbage that does not inflate";
    Browser b;

    // No-parse is switched on only for this one Open and off again at once, so later opens in this
    // test parse normally.
    SetPreference("BrwFileNoParse", "true");
    b.Open(movie);
    SetPreference("BrwFileNoParse", "false");
    EXPECT_TRUE(b.c().isLazy());
    EXPECT_EQ(b.model()->rowCount(b.Root()), 0);
    b.ClickCheck(b.Root());
    EXPECT_EQ(b.State(b.Root()), 0);
    // Choosing the row parses the movie.
    b.tree()->setCurrentIndex(b.Root());
    // The parse started by choosing the row can finish after setCurrentIndex returns, so the test
    // polls for it.
    EXPECT_TRUE(vex::test::WaitFor([&] { return b.c().IsResourceParsed(); }));
    EXPECT_GT(b.model()->rowCount(b.Root()), 0);

    // Crashed: the Open panel's road shows the alert, and again at once for the same path.
    b.Open(dir.file("broken.swf"), kNewResourceTreeForOpen);
    EXPECT_TRUE(b.c().isCrashed());
    EXPECT_EQ(b.model()->rowCount({}), 1);
    // A crashed row cannot be selected and ignores check clicks, so it can never start a parse.
    EXPECT_FALSE(b.model()->flags(b.Root()) & Qt::ItemIsSelectable);
    b.ClickCheck(b.Root());
    EXPECT_EQ(b.State(b.Root()), 0);
    ASSERT_EQ(ui->alerts.size(), 1u);
    EXPECT_EQ(ui->alerts[0].messageKey, "Alert Title : Title for SWF Crashed");
    EXPECT_EQ(ui->alerts[0].informativeKey, "Alert Contant : Contant for SWF Crashed");
    vex::test::Shot(b.window(), "browser-crashed");
    b.Open(dir.file("broken.swf"), kNewResourceTreeForOpen);
    EXPECT_EQ(ui->alerts.size(), 2u);
    b.Open(dir.file("broken.swf"), kNewResourceTreeNotification);
    EXPECT_EQ(ui->alerts.size(), 2u) << "the other road parses again without an alert";
    EXPECT_TRUE(b.c().isCrashed());

    // An unreadable path: "Failed to open file".
    b.Open(dir.file("missing.swf"), kNewResourceTreeForOpen);
    ASSERT_EQ(ui->alerts.size(), 3u);
    EXPECT_EQ(ui->alerts[2].messageKey, "Failed to open file");
}

// The crash alert as the user sees it (the real alert, answered by a timer).
TEST(ResourceBrowser, TheCrashAlertOverTheCrashedRow)
{
    vex::test::ScratchDir dir;
    std::ofstream(dir.file("broken.swf"), std::ios::binary) << "CWS\x0a\x40garbage that does not inflate";
    Browser b;
    b.window()->resize(1000, 680);
    QString text, informative;
    bool shown = false;
    // The alert is modal, so Open does not return while it is up. The timer fires inside the
    // alert's own event loop, copies its texts, pastes the alert into a grab of the window centred
    // across and a third of the way down, and closes it so Open can return.
    QTimer::singleShot(100, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        shown = true;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            text = message->text();
            informative = message->informativeText();
        }
        QPixmap shot = b.window()->grab();
        const QPixmap alert = box->grab();
        QPainter painter(&shot);
        painter.drawPixmap((shot.width() - alert.width()) / 2, (shot.height() - alert.height()) / 3, alert);
        painter.end();
        std::filesystem::create_directories(VEX_UI_SHOTS_DIR);
        EXPECT_TRUE(shot.save(QString(VEX_UI_SHOTS_DIR) + "/browser-crashed-alert.png", "PNG"))
            << shot.width() << "x" << shot.height() << " " << S(box->metaObject()->className());
        box->close();
    });
    b.Open(dir.file("broken.swf"), kNewResourceTreeForOpen);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(b.c().isCrashed());
    EXPECT_EQ(S(text), GetLocalString("MainInterfaceLocal", "Alert Title : Title for SWF Crashed"));
    EXPECT_EQ(S(informative), GetLocalString("MainInterfaceLocal", "Alert Contant : Contant for SWF Crashed"));
}

// Tab contents are compared with the shared table builders, so the panel and the builders must
// stay in step.
TEST(InfoPanel, TagInfoFollowsTheSelectedRow)
{
    VEX_REQUIRE_FIXTURES();
    const std::string movie = Fixture("corpus/from_gnash/misc-ming.all/BitmapDataDraw/test.swf");
    if (movie.empty()) GTEST_SKIP() << "BitmapDataDraw not in the fixtures";
    Browser b;
    b.Open(movie);
    ASSERT_TRUE(b.c().IsResourceParsed());
    // The movie row switches to Movie Info, with its seven rows.
    b.tree()->setCurrentIndex(b.Root());
    EXPECT_EQ(b.c().info().currentTabId(), "Movie Info");
    EXPECT_EQ(b.Rows(3).size(), 7u);
    // Every group and its first item: the shared table builder's rows.
    for (int r = 0; r < b.model()->rowCount(b.Root()); ++r) {
        const QModelIndex group = b.model()->index(r, 0, b.Root());
        for (const QModelIndex& index : {group, b.model()->index(0, 0, group)}) {
            if (!index.isValid()) continue;
            b.tree()->setCurrentIndex(index);
            EXPECT_EQ(b.c().info().currentTabId(), "Tag Info");
            const TREENAMES* node = b.c().FindNode(b.c().getSelItemKey());
            ASSERT_NE(node, nullptr);
            const InfoTable t = TagInfoTable(*CCocoaSWFParser::Instance(), node, FirstChildType(node, 0));
            EXPECT_EQ(b.Columns(0), t.columns) << node->name;
            EXPECT_EQ(b.Rows(0), t.rows) << node->name;
            // Action groups give a table without columns.
            if (node->groupName == "Action") {
                EXPECT_TRUE(b.Columns(0).empty());
            }
            if (node->nodeType == kNodeImage) {
                ASSERT_GE(b.Rows(0).size(), 5u);
                EXPECT_EQ(b.Rows(0)[2][0], "Data Size");
                vex::test::Shot(b.window(), "info-taginfo-image");
            }
        }
    }
    b.c().info().selectTab("Instance");
    EXPECT_EQ(b.Rows(1), InstanceTable(*CCocoaSWFParser::Instance()).rows);
    b.c().info().selectTab("Label");
    EXPECT_EQ(b.Rows(2), LabelTable(*CCocoaSWFParser::Instance()).rows);
}

TEST(InfoPanel, VideoFilesAreOneRowWithTheirMovieInfo)
{
    // ffmpeg makes a one-second clip in two containers: an flv with Sorenson video and mono 11025
    // Hz MP3, and an f4v holding MPEG-4 video in an mp4 container.
    if (!vex::test::HaveTool("ffmpeg", "-version")) GTEST_SKIP() << "ffmpeg not installed";
    vex::test::ScratchDir dir;
    const std::string flv = dir.file("clip.flv"), f4v = dir.file("clip.f4v");
    vex::test::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-f", "lavfi",
                           "-i", "sine=frequency=440:sample_rate=11025", "-t", "1", "-c:v", "flv1", "-c:a",
                           "libmp3lame", "-ar", "11025", "-ac", "1", flv});
    vex::test::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1",
                           "-c:v", "mpeg4", "-f", "mp4", f4v});
    ASSERT_TRUE(fs::exists(flv) && fs::exists(f4v));
    Browser b;
    b.Open(flv);
    // A video file is a single row with no children and no check box at all, so State would give
    // 99 for it.
    EXPECT_EQ(b.model()->rowCount({}), 1);
    EXPECT_EQ(b.model()->rowCount(b.Root()), 0);
    EXPECT_FALSE(b.model()->flags(b.Root()) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(b.Root().data(Qt::CheckStateRole).isValid());
    b.c().info().selectTab("Movie Info");
    const auto rows = b.Rows(3);
    // Row 3 is not checked here. For the f4v, rows 2 to 7 all show the unknown text.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0][1], GroupedSize(fs::file_size(flv)));
    EXPECT_EQ(rows[1][1], "flv");
    EXPECT_EQ(rows[2][1], "Sorenson H.263");
    EXPECT_EQ(rows[4][1], "MP3");
    EXPECT_EQ(rows[5][1], "mono");
    EXPECT_EQ(rows[6][1], "11-kHz");
    EXPECT_EQ(rows[7][1], "16");
    vex::test::Shot(b.window(), "info-movieinfo-flv");

    b.Open(f4v);
    const auto f4vRows = b.Rows(3);
    ASSERT_EQ(f4vRows.size(), 8u);
    EXPECT_EQ(f4vRows[0][1], GroupedSize(fs::file_size(f4v)));
    EXPECT_EQ(f4vRows[1][1], "f4v");
    for (size_t i = 2; i < 8; ++i) EXPECT_EQ(f4vRows[i][1], FlvUnknownText());
}

}  // namespace
