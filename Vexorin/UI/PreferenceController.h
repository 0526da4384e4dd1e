// The preferences window: General, Export, Action and Snapshot panes over the
// preference store. OK writes every setting and saves; Cancel drops the edits.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Vexorin/PreferenceData.h"
#include "Vexorin/UI/DBPrefsWindowController.h"

// Forward declarations are enough because the class holds only pointers to these widgets.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

// Fills the hooks of DBPrefsWindowController: awakeFromNib builds the panes, setupToolbar
// registers them and loadUsrDefault fills them from PreferenceData.
class PreferenceController : public DBPrefsWindowController {
public:
    PreferenceController();
    ~PreferenceController() override;

    // The shared window controller, created on first use.
    static PreferenceController& sharedPrefsWindowController();
    // Destroys the shared controller; the next sharedPrefsWindowController call builds a new one.
    static void ReleaseShared();

    bool displayViewForIdentifier(const std::string& identifier, bool animate) override;

    // The settings as OK writes them, in its order.
    std::vector<std::pair<std::string, PreferenceValue>> SettingsFromControls() const;
    // Slots connected in the Build methods; being public, they can also be called directly, as the
    // tests do.
    void OnOK();
    void OnCanel();
    void OnClearRecentFiles();
    void OnSelectOpenLastType();
    void OnCheckSaveUsrInfo();
    void OnClearLog();
    void OnCheckSnapToFile();
    void OnBrowseSnapToFile();
    void controlTextDidChange();
    void comboBoxWillPopUp();
    void comboBoxSelectionDidChange();
    void selectDirectory();

    int MaxSavedRecentFiles() const;
    void setMaxSavedRecentFiles(int value);

    // Widgets made by the Build methods, null before awakeFromNib; their Qt parents own them and
    // the controller only points at them.
    QWidget* GeneralPreferenceView = nullptr;
    QWidget* ExportPreferenceView = nullptr;
    QWidget* ActionPreferenceView = nullptr;
    QWidget* SnapShotPreferenceView = nullptr;
    QPushButton* m_btnGeneralOK = nullptr;
    QPushButton* m_btnExportOK = nullptr;
    QPushButton* m_btnActionOK = nullptr;
    QPushButton* m_btnSnapshotOK = nullptr;
    // Localized pane labels, which are also the pane identifiers; m_localOther is the last entry
    // of the folder list.
    std::string m_localDBGeneral, m_localDBExport, m_localDBAction, m_localDBSnapShot, m_localOther;

    QCheckBox* BrowseFileWithoutParse = nullptr;
    QCheckBox* btnPromptWhenSaving = nullptr;
    QCheckBox* WriteLog = nullptr;
    QPushButton* ClearBtn = nullptr;
    QSpinBox* maxSavedRecentFilesField = nullptr;
    QPushButton* m_btnRecentFiles = nullptr;
    QButtonGroup* m_matrixOpenLast = nullptr;
    QComboBox* m_comboCustomFolder = nullptr;
    QCheckBox* m_checkCreateForlderForSymbol = nullptr;
    QCheckBox* m_checkGenGuideLine = nullptr;
    QCheckBox* m_checkConvertSTToShape = nullptr;
    QSlider* m_sliderMotion = nullptr;
    QLineEdit* ActionIdent = nullptr;
    QCheckBox* ActionGenerateComment = nullptr;
    QButtonGroup* ActionBraces = nullptr;
    QButtonGroup* SnapShotToTile = nullptr;
    QLineEdit* SnapShotText = nullptr;
    QPushButton* BrowseSnap = nullptr;
    // Folder list index restored when the Other... panel is cancelled.
    int m_lastSelectedItemPath = 0;

protected:
    void setupToolbar() override;
    void loadUsrDefault() override;
    void awakeFromNib() override;

private:
    void BuildGeneralPane();
    void BuildExportPane();
    void BuildActionPane();
    void BuildSnapshotPane();
    QWidget* NewPane(const char* name, const char* okName, QPushButton** ok);
    void SetSnapshotControlsEnabled(bool enabled);
};
