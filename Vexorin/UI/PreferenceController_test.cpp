/*
 * Drives the shared preferences window with simulated clicks and key presses and checks what
 * reaches the preference store and the defaults file. ShowPrefs returns the same controller each
 * time, so a later show within a test reloads the same widgets from the store. ScopedScriptedUI
 * queues answers for folder panels and records each request; with an empty queue the panel behaves
 * as cancelled. Two small DBPrefsWindowController subclasses test the base window alone: refused
 * pane setups and the Flex export pane.
 */
#include "Vexorin/UI/PreferenceController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <filesystem>
#include <fstream>

#include "KMCommon/common/AppHooks.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/UserFolders.h"
#include "Vexorin/UI/UiTest_test.h"

namespace fs = std::filesystem;

namespace {

std::string DefaultsFile() { return vex::platform::UserDefaults::StandardPath(); }

PreferenceData& Store() { return PreferenceData::sharedPreferenceData(); }

PreferenceController& ShowPrefs()
{
    PreferenceController& prefs = PreferenceController::sharedPrefsWindowController();
    // showWindow reports false when the window refuses to show, as the PaneWindow tests check.
    EXPECT_TRUE(prefs.showWindow(nullptr));
    return prefs;
}

// Near the left edge: check boxes and radio buttons take clicks on their box
// and label only.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

TEST(PreferencesWindow, OkWritesEveryKeyInOrderAndSaves)
{
    PreferenceController& prefs = ShowPrefs();
    Click(prefs.BrowseFileWithoutParse);
    Click(prefs.WriteLog);
    prefs.maxSavedRecentFilesField->setValue(9);
    prefs.m_sliderMotion->setValue(7);
    prefs.displayViewForIdentifier("Action", false);
    prefs.ActionIdent->clear();
    // The typed text is stored verbatim, leading blanks and letter included.
    QTest::keyClicks(prefs.ActionIdent, "  6x");
    Click(prefs.ActionBraces->button(0));

    std::vector<std::string> keys;
    for (const auto& [key, value] : prefs.SettingsFromControls())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"BrwFileNoParse", "PromptWhenSaving", "WriteUserInformation",
                                              "MaxSavedRecentFiles", "OpenLastType", "CustomFolderForOpen",
                                              "CreateForlderForSymbol", "GenGuideLine", "ConvertSTToShape",
                                              "Motion", "SnapToFile", "SnapPath", "Ident", "GenComment",
                                              "Braces"}));

    // Any pane's OK writes every setting, so the Action pane's OK also saves the General values.
    Click(prefs.m_btnActionOK);
    EXPECT_FALSE(prefs.window()->isVisible());
    // Expected texts are as DefaultsMember reports them: quoted strings tagged str, numbers tagged
    // int. PromptWhenSaving was never clicked, so its 'true' is the value the store already held
    // when the window was filled.
    const struct {
        const char* key;
        const char* stored;
    } expected[] = {{"BrwFileNoParse", "'true' str"}, {"WriteUserInformation", "'true' str"},
                    {"MaxSavedRecentFiles", "9 int"},  {"Motion", "7 int"},
                    {"Ident", "'  6x' str"},           {"Braces", "'0' str"},
                    {"PromptWhenSaving", "'true' str"}};
    for (const auto& e : expected)
        EXPECT_EQ(vex::test::DefaultsMember(DefaultsFile(), e.key), e.stored) << e.key;
    EXPECT_EQ(Store().GetPreferenceInteger("MaxSavedRecentFiles"), 9);
}

TEST(PreferencesWindow, CancelWritesNothingAndTheNextShowReloads)
{
    PreferenceController& prefs = ShowPrefs();
    // No defaults file exists at the start, so its absence after Cancel shows that nothing was
    // saved.
    ASSERT_FALSE(fs::exists(DefaultsFile()));
    Click(prefs.btnPromptWhenSaving);
    prefs.m_sliderMotion->setValue(9);
    prefs.displayViewForIdentifier("Export", false);
    Click(prefs.m_checkConvertSTToShape);
    Click(prefs.ExportPreferenceView->findChild<QPushButton*>("m_btnExportCancel"));
    EXPECT_FALSE(prefs.window()->isVisible());
    EXPECT_FALSE(fs::exists(DefaultsFile()));
    // The store still holds its earlier value for the clicked box; Cancel changed neither the
    // store nor the file.
    EXPECT_EQ(std::get<std::string>(*Store().GetPreferenceItem("PromptWhenSaving", 0)), "true");

    ShowPrefs();
    EXPECT_TRUE(prefs.btnPromptWhenSaving->isChecked());
    EXPECT_FALSE(prefs.m_checkConvertSTToShape->isChecked());
    // The slider shows the stored Motion again instead of the 9 set before Cancel.
    EXPECT_EQ(prefs.m_sliderMotion->value(), 2);
}

TEST(PreferencesWindow, SnapshotFolderFieldSavesOnEachEdit)
{
    PreferenceController& prefs = ShowPrefs();
    const std::string desktop = vex::platform::HomeFolder() + "/Desktop";
    prefs.displayViewForIdentifier("Snapshot", false);
    // Desktop is the starting choice, so the field and Browse are disabled.
    EXPECT_FALSE(prefs.SnapShotText->isEnabled());
    EXPECT_FALSE(prefs.BrowseSnap->isEnabled());
    EXPECT_EQ(prefs.SnapShotText->text().toStdString(), desktop);

    Click(prefs.SnapShotToTile->button(1));
    EXPECT_TRUE(prefs.SnapShotText->isEnabled());
    EXPECT_TRUE(prefs.BrowseSnap->isEnabled());
    prefs.SnapShotText->clear();
    // keyClicks sends textEdited for each character, so SnapPath is on disk without OK.
    QTest::keyClicks(prefs.SnapShotText, "/shots");
    EXPECT_EQ(vex::test::DefaultsMember(DefaultsFile(), "SnapPath"), "'/shots' str");

    // The chooser fills the field; cancelling it keeps the text.
    vex::test::ScopedScriptedUI ui;
    ui->panelAnswers.push_back({"/chosen/shots"});
    Click(prefs.BrowseSnap);
    EXPECT_EQ(prefs.SnapShotText->text().toStdString(), "/chosen/shots");
    // No answer is queued this time: the panel counts as cancelled and the field keeps its text,
    // but the request is still recorded.
    Click(prefs.BrowseSnap);
    EXPECT_EQ(prefs.SnapShotText->text().toStdString(), "/chosen/shots");
    ASSERT_EQ(ui->panels.size(), 2u);
    EXPECT_EQ(ui->panels[0].titleKey, "Choose Directory Title");
    EXPECT_EQ(ui->panels[0].startFolder, vex::platform::HomeFolder());

    Click(prefs.SnapShotToTile->button(0));
    // Going back to Desktop resets the text and locks the field.
    EXPECT_EQ(prefs.SnapShotText->text().toStdString(), desktop);
    EXPECT_FALSE(prefs.SnapShotText->isEnabled());
}

TEST(PreferencesWindow, ClearingTheLogRemovesOnlyVisibleEntries)
{
    const fs::path logs = ForLib_GetLogPath();
    // A visible file, a hidden file and a subfolder: only the hidden file should survive.
    fs::create_directories(logs / "old run");
    std::ofstream(logs / "a.log") << "x";
    std::ofstream(logs / ".keep") << "x";
    std::ofstream(logs / "old run/b.log") << "x";
    PreferenceController& prefs = ShowPrefs();
    // WriteLog is off in the loaded store, so Clear starts disabled.
    EXPECT_FALSE(prefs.ClearBtn->isEnabled());
    Click(prefs.WriteLog);
    ASSERT_TRUE(prefs.ClearBtn->isEnabled());
    Click(prefs.ClearBtn);
    EXPECT_FALSE(fs::exists(logs / "a.log"));
    EXPECT_FALSE(fs::exists(logs / "old run"));
    EXPECT_TRUE(fs::exists(logs / ".keep"));
    Click(prefs.WriteLog);
    EXPECT_FALSE(prefs.ClearBtn->isEnabled());
}

TEST(PreferencesWindow, RecentFilesButtonClearsTheListAtOnce)
{
    // Seeds one recent file so the button is enabled on show.
    Store().SetPreferenceItem(PreferenceValue(std::vector<std::string>{"/m/a.swf"}), "RecentFilesArray");
    PreferenceController& prefs = ShowPrefs();
    ASSERT_TRUE(prefs.m_btnRecentFiles->isEnabled());
    Click(prefs.m_btnRecentFiles);
    EXPECT_FALSE(prefs.m_btnRecentFiles->isEnabled());
    // The store's list is empty at once, before any OK.
    EXPECT_EQ(std::get<std::vector<std::string>>(*Store().GetPreferenceItem("RecentFilesArray", 1)).size(), 0u);
    Click(prefs.m_btnGeneralOK);
    // OK's save writes the emptied list as well.
    EXPECT_EQ(vex::test::DefaultsMember(DefaultsFile(), "RecentFilesArray"), "[] list");
}

TEST(PreferencesWindow, CustomFolderListFollowsTheLaunchChoice)
{
    const std::string home = vex::platform::HomeFolder();
    // Each case seeds the launch choice and custom folder as strings, then shows the window; only
    // choice "2" enables the list, and an empty custom folder leaves the first place selected.
    const struct {
        const char* openLast;
        const char* custom;
        bool enabled;
        std::string text;
    } cases[] = {{"0", "", false, home + "/Desktop"},
                 {"1", "", false, home + "/Desktop"},
                 {"2", "", true, home + "/Desktop"},
                 {"2", "/data/movies", true, "/data/movies"}};
    for (const auto& c : cases) {
        Store().SetPreferenceItem(PreferenceValue(std::string(c.openLast)), "OpenLastType");
        Store().SetPreferenceItem(PreferenceValue(std::string(c.custom)), "CustomFolderForOpen");
        PreferenceController& prefs = ShowPrefs();
        EXPECT_EQ(prefs.m_comboCustomFolder->isEnabled(), c.enabled) << c.openLast;
        EXPECT_EQ(prefs.m_comboCustomFolder->currentText().toStdString(), c.text) << c.custom;
        EXPECT_EQ(prefs.m_comboCustomFolder->itemText(prefs.m_comboCustomFolder->count() - 1).toStdString(),
                  "Other...");
        // Closes the window so the next ShowPrefs reloads from the newly seeded values.
        prefs.OnCanel();
    }
    PreferenceController& prefs = PreferenceController::sharedPrefsWindowController();
    ShowPrefs();
    // Clicks re-check the enabled state without a reload.
    Click(prefs.m_matrixOpenLast->button(0));
    EXPECT_FALSE(prefs.m_comboCustomFolder->isEnabled());
    Click(prefs.m_matrixOpenLast->button(2));
    EXPECT_TRUE(prefs.m_comboCustomFolder->isEnabled());
}

TEST(PreferencesWindow, OtherFolderKeepsColonsAndCancelRestoresTheEarlierChoice)
{
    Store().SetPreferenceItem(PreferenceValue(std::string("2")), "OpenLastType");
    PreferenceController& prefs = ShowPrefs();
    QComboBox* combo = prefs.m_comboCustomFolder;
    vex::test::ScopedScriptedUI ui;
    const int other = combo->count() - 1;

    // Cancelled: back to what was selected when the list opened.
    combo->setCurrentIndex(1);
    // comboBoxWillPopUp and hidePopup play the part of opening the list; setCurrentIndex plus
    // comboBoxSelectionDidChange plays the part of picking Other..., since setCurrentIndex alone
    // does not emit activated.
    prefs.comboBoxWillPopUp();
    combo->hidePopup();
    combo->setCurrentIndex(other);
    prefs.comboBoxSelectionDidChange();
    EXPECT_EQ(combo->currentIndex(), 1);

    // The colon in the chosen path must survive into the list and into the defaults file.
    ui->panelAnswers.push_back({"/tmp/clips:2024"});
    prefs.comboBoxWillPopUp();
    combo->hidePopup();
    combo->setCurrentIndex(other);
    prefs.comboBoxSelectionDidChange();
    EXPECT_EQ(combo->currentText().toStdString(), "/tmp/clips:2024");
    EXPECT_EQ(combo->itemText(combo->count() - 1).toStdString(), "Other...");
    Click(prefs.m_btnGeneralOK);
    EXPECT_EQ(vex::test::DefaultsMember(DefaultsFile(), "CustomFolderForOpen"), "'/tmp/clips:2024' str");
    // OpenLastType is written as text, '2' str, not as an int.
    EXPECT_EQ(vex::test::DefaultsMember(DefaultsFile(), "OpenLastType"), "'2' str");
}

TEST(PreferencesWindow, PanesSwitchWithAFadeAndKeepTheTopLeftCorner)
{
    PreferenceController& prefs = ShowPrefs();
    QDialog* window = prefs.window();
    EXPECT_EQ(window->windowTitle().toStdString(), "General");
    EXPECT_EQ(prefs.currentView(), prefs.GeneralPreferenceView);
    EXPECT_TRUE(prefs.m_btnGeneralOK->isDefault());
    // Asking for the pane already on screen returns false, as does an unknown identifier.
    EXPECT_FALSE(prefs.displayViewForIdentifier("General", true)) << "already shown";
    EXPECT_FALSE(prefs.displayViewForIdentifier("Nowhere", true));

    const QPoint corner = window->geometry().topLeft();
    // Chrome is the window height above the content area; after every switch the window height
    // should equal chrome plus the pane height.
    const int chrome = window->height() - prefs.contentSubview()->height();
    // Without animation the window takes the pane's size at once.
    ASSERT_TRUE(prefs.displayViewForIdentifier("Snapshot", false));
    EXPECT_EQ(window->geometry().topLeft(), corner);
    EXPECT_EQ(window->height(), chrome + prefs.SnapShotPreferenceView->height());
    EXPECT_TRUE(prefs.m_btnSnapshotOK->isDefault());

    const struct {
        const char* pane;
        bool shift;
        int duration;
    } cases[] = {{"General", false, 250}, {"Export", true, 1250}, {"Action", false, 250}};
    for (const auto& c : cases) {
        if (c.shift)
            QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
        ASSERT_TRUE(prefs.displayViewForIdentifier(c.pane, true)) << c.pane;
        if (c.shift)
            QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
        // Without Shift a switch takes 250 ms; with Shift held it stretches to 1250 ms.
        EXPECT_EQ(prefs.viewAnimation()->duration(), c.duration) << c.pane;
        EXPECT_EQ(window->windowTitle().toStdString(), c.pane);
        ASSERT_TRUE(vex::test::WaitFor([&] { return prefs.viewAnimation()->state() == QAbstractAnimation::Stopped; }));
        // After the fade only the new pane remains in the content area.
        EXPECT_EQ(prefs.contentSubview()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        EXPECT_EQ(window->geometry().topLeft(), corner);
        EXPECT_EQ(window->height(), chrome + prefs.currentView()->height());
    }
    // The toolbar item switches too.
    prefs.toolbarItem("Snapshot")->trigger();
    EXPECT_EQ(prefs.currentView(), prefs.SnapShotPreferenceView);
}

// A pane window whose panes are wrong: logged, never shown.
class BrokenPanes : public DBPrefsWindowController {
public:
    // With nilView false nothing is registered; with true, one real pane and one null view are.
    explicit BrokenPanes(bool nilView) : m_nilView(nilView) {}

protected:
    void setupToolbar() override
    {
        if (m_nilView) {
            addView(new QWidget(paneStore()), "One", "General");
            addView(nullptr, "Two", "General");
        }
    }

private:
    bool m_nilView;
};

TEST(PaneWindow, ProgrammingErrorsAreLoggedAndTheWindowIsNotShown)
{
    for (bool nilView : {false, true}) {
        BrokenPanes panes(nilView);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(panes.showWindow(nullptr));
        const std::string log = testing::internal::GetCapturedStderr();
        // Each refusal is logged to stderr with its own text.
        EXPECT_NE(log.find(nilView ? "nil view" : "No items were added"), std::string::npos) << log;
        EXPECT_FALSE(panes.window()->isVisible());
    }
}

// The export window's two panes: the Flex one only for a Flex movie.
class ExportPanes : public DBPrefsWindowController {
protected:
    void setupToolbar() override
    {
        // The panes are made once; later calls register the same two widgets again.
        if (!m_fla) {
            m_fla = new QWidget(paneStore());
            m_fla->resize(300, 200);
            m_flex = new QWidget(paneStore());
            m_flex->resize(300, 260);
        }
        // m_localFla and m_localFlex come from the base class.
        addView(m_fla, m_localFla, "Export FLA");
        addView(m_flex, m_localFlex, "Export FLA");
    }

public:
    QWidget* m_fla = nullptr;
    QWidget* m_flex = nullptr;
};

TEST(PaneWindow, FlexPaneIsChoosableAndShownFirstOnlyForFlexMovies)
{
    const std::string fla = GetLocalString("ControlsLocal", "Export FLA");
    const std::string flex = GetLocalString("ControlsLocal", "Export FLEX");
    for (bool isFlex : {false, true}) {
        ExportPanes panes;
        // setFlex before showWindow decides which pane opens first and whether the Flex item is
        // enabled.
        panes.setFlex(isFlex);
        ASSERT_TRUE(panes.showWindow(nullptr));
        EXPECT_EQ(panes.toolbarItem(flex)->isEnabled(), isFlex);
        EXPECT_EQ(panes.currentView(), isFlex ? panes.m_flex : panes.m_fla);
        // Both toolbar items carry the same tip, chosen by whether the movie is Flex.
        const std::string tip = GetLocalString("AlertLocal", isFlex ? "Show FLA/FLEX Tips" : "Only show FLA Tips");
        EXPECT_EQ(panes.toolbarItem(fla)->toolTip().toStdString(), tip);
        if (isFlex) {
            EXPECT_EQ(panes.toolbarItem(flex)->toolTip().toStdString(), tip);
        }
        panes.close();
    }
}

TEST(PreferencesWindow, PanesDrawAtTheirOwnSizes)
{
    PreferenceController& prefs = ShowPrefs();
    const char* panes[] = {"General", "Export", "Action", "Snapshot"};
    for (const char* pane : panes) {
        prefs.displayViewForIdentifier(pane, false);
        // Shot saves a PNG of the window, and its size must match the window's exactly.
        const std::string png = vex::test::Shot(prefs.window(), std::string("prefs-") + pane);
        const QSize size = prefs.window()->size();
        EXPECT_EQ(vex::test::ImageSize(png), std::to_string(size.width()) + " " + std::to_string(size.height()));
        // The pane's corner below the toolbar is the window's plain background.
        const std::vector<int> corner = vex::test::ImagePixel(png, 4, size.height() - 4);
        ASSERT_EQ(corner.size(), 4u) << png;
        // Alpha 255 and red above 150 mean opaque and light.
        EXPECT_EQ(corner[3], 255);
        EXPECT_GT(corner[0], 150) << "light background";
    }
}

}  // namespace
