/*
 * Builds the four preference panes of the shared preferences window as Qt widgets, fills them from
 * the preference store and writes them back. awakeFromNib loads the localized pane labels and
 * builds each pane. setupToolbar registers the panes under those labels, and
 * displayViewForIdentifier makes the shown pane's OK button the default. loadUsrDefault copies
 * stored values into the controls, and OnOK collects them through SettingsFromControls, stores
 * each one and saves. A few controls act at once instead: clearing recent files, clearing the log
 * and typing in the snapshot folder field write without waiting for OK, so Cancel does not undo
 * them.
 */
#include "Vexorin/UI/PreferenceController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "KMCommon/common/AppHooks.h"
#include "Platform/Base/UIServices.h"
#include "Platform/Base/UserFolders.h"
#include "Platform/Qt/QtSupport.h"
#include "Vexorin/AppFolders.h"
#include "Vexorin/UI/MyDocument.h"

using vex::platform::Local;
using vex::platform::Q;
using vex::platform::S;

namespace {

// Holds the one controller behind sharedPrefsWindowController. It is a function-local static, so
// it is built on first call, and ReleaseShared empties it so that the next request makes a new
// controller.
std::unique_ptr<PreferenceController>& Shared()
{
    static std::unique_ptr<PreferenceController> shared;
    return shared;
}

// Localized text from the ControlsLocal table for the given key; every label and button title in
// the panes comes through here.
QString Text(const char* key) { return Local("ControlsLocal", key); }

// Default snapshot folder: the home folder with /Desktop appended, used when the first snapshot
// choice is selected or no SnapPath is stored.
std::string DesktopFolder() { return vex::platform::HomeFolder() + "/Desktop"; }

PreferenceData& Store() { return PreferenceData::sharedPreferenceData(); }

// The stored value as text (a number in decimal); nothing when absent.
std::optional<std::string> StoredText(const char* key)
{
    // Only kPrefTypeValue items are read; any other stored alternative gives nothing, so callers
    // fall back to their own defaults.
    const std::optional<PreferenceValue> value = Store().GetPreferenceItem(key, kPrefTypeValue);
    if (!value)
        return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&*value))
        return *s;
    // Numbers become decimal text so the text checks still match: an int64 of 1 under Braces reads
    // as "1" and selects tag 1.
    if (const auto* n = std::get_if<int64_t>(&*value))
        return std::to_string(*n);
    return std::nullopt;
}

// True only for the exact text "true". "TRUE", "1", an absent key or a non-text value all read as
// false, so these check boxes start unchecked when nothing is stored.
bool IsTrue(const char* key) { return StoredText(key) == std::optional<std::string>("true"); }

// Check boxes are stored as the texts "true" and "false", the form that IsTrue and the
// value_or("true") reads in loadUsrDefault expect.
std::string Switch(const QCheckBox* box) { return box->isChecked() ? "true" : "false"; }

// A combo box that tells the controller when its list opens.
class FolderComboBox : public QComboBox {
public:
    FolderComboBox(PreferenceController& owner, QWidget* parent) : QComboBox(parent), m_owner(owner) {}
    // Records the current index before the list opens, so selectDirectory can return to it if the
    // folder panel for Other... is cancelled; the call must come before QComboBox::showPopup,
    // while the old selection is still current.
    void showPopup() override
    {
        m_owner.comboBoxWillPopUp();
        QComboBox::showPopup();
    }

private:
    PreferenceController& m_owner;
};

// Puts one radio button per key into a zero-margin column widget and a button group, giving button
// i the id i. Ids therefore equal the stored tags: checkedId is 0 to keys.size()-1, or -1 when
// nothing is checked. The group is a child of the column widget, both take the given name, and the
// buttons are named "name i".
QButtonGroup* RadioMatrix(QWidget* parent, QBoxLayout* layout, const char* name,
                          const std::vector<const char*>& keys)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(box);
    group->setObjectName(name);
    for (size_t i = 0; i < keys.size(); ++i) {
        auto* radio = new QRadioButton(Text(keys[i]), box);
        radio->setObjectName(QString("%1 %2").arg(name).arg(i));
        group->addButton(radio, static_cast<int>(i));
        column->addWidget(radio);
    }
    layout->addWidget(box);
    return group;
}

// An id with no button, such as a stored OpenLastType of 7, changes nothing and leaves the earlier
// choice checked; in the exclusive group, checking one button unchecks the rest.
void SelectTag(QButtonGroup* group, int tag)
{
    if (QAbstractButton* button = group->button(tag))
        button->setChecked(true);
}

}  // namespace

PreferenceController::PreferenceController() = default;

PreferenceController::~PreferenceController() = default;

// Creates the controller on first call and returns that same one until ReleaseShared.
PreferenceController& PreferenceController::sharedPrefsWindowController()
{
    if (!Shared())
        Shared() = std::make_unique<PreferenceController>();
    return *Shared();
}

void PreferenceController::ReleaseShared() { Shared().reset(); }

// Starts a pane as a child of paneStore() with a vertical layout and creates its OK button, wired
// to OnOK, without placing it; FinishPane adds the button after the pane's controls. The button
// comes back through ok so each Build method can keep it in its member.
QWidget* PreferenceController::NewPane(const char* name, const char* okName, QPushButton** ok)
{
    auto* pane = new QWidget(paneStore());
    pane->setObjectName(name);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);
    *ok = new QPushButton(Text("Preference : OK"), pane);
    (*ok)->setObjectName(okName);
    QObject::connect(*ok, &QPushButton::clicked, *ok, [this] { OnOK(); });
    return pane;
}

// OK and Cancel at the bottom right of a pane, then its size.
static void FinishPane(QWidget* pane, QPushButton* ok, std::function<void()> cancel, int minWidth)
{
    // Relies on the QVBoxLayout that NewPane installed; the stretch pushes the button row to the
    // bottom of the pane.
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(Text("Preference : Cancel"), pane);
    // The Cancel name comes from the OK name, e.g. m_btnExportOK gives m_btnExportCancel, which
    // lets the button be found by name.
    cancelButton->setObjectName(ok->objectName().replace("OK", "Cancel"));
    QObject::connect(cancelButton, &QPushButton::clicked, cancelButton, std::move(cancel));
    // Cancel is added before OK so OK sits at the right edge.
    buttons->addWidget(cancelButton);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The pane takes its preferred size but at least minWidth wide: a hint of 430 by 300 with
    // minWidth 520 gives 520 by 300.
    pane->resize(pane->sizeHint().expandedTo(QSize(minWidth, 0)));
}

void PreferenceController::awakeFromNib()
{
    // These labels are the identifiers that setupToolbar registers and displayViewForIdentifier
    // matches, so they are loaded together with the panes.
    m_localDBGeneral = GetLocalString("ControlsLocal", "General");
    m_localDBExport = GetLocalString("ControlsLocal", "Export");
    m_localDBAction = GetLocalString("ControlsLocal", "Action");
    m_localDBSnapShot = GetLocalString("ControlsLocal", "Snapshot");
    m_localOther = GetLocalString("ControlsLocal", "Other...");
    BuildGeneralPane();
    BuildExportPane();
    BuildActionPane();
    BuildSnapshotPane();
    // The snapshot field follows the destination as the window first shows it.
    SetSnapshotControlsEnabled(SnapShotToTile->checkedId() != 0);
    // BuildSnapshotPane selected tag 0, so on first show the field and Browse are disabled and the
    // field holds the Desktop folder.
    if (SnapShotToTile->checkedId() == 0)
        SnapShotText->setText(Q(DesktopFolder()));
}

void PreferenceController::BuildGeneralPane()
{
    GeneralPreferenceView = NewPane("GeneralPreferenceView", "m_btnGeneralOK", &m_btnGeneralOK);
    QWidget* pane = GeneralPreferenceView;
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    BrowseFileWithoutParse = new QCheckBox(Text("Preference : Browse without parsing"), pane);
    BrowseFileWithoutParse->setObjectName("BrowseFileWithoutParse");
    layout->addWidget(BrowseFileWithoutParse);
    btnPromptWhenSaving = new QCheckBox(Text("Preference : Prompt when saving"), pane);
    btnPromptWhenSaving->setObjectName("btnPromptWhenSaving");
    layout->addWidget(btnPromptWhenSaving);

    auto* logRow = new QHBoxLayout();
    WriteLog = new QCheckBox(Text("Preference : Write log"), pane);
    WriteLog->setObjectName("WriteLog");
    // Toggling the log switch only enables or disables Clear; it stores nothing until OK.
    QObject::connect(WriteLog, &QCheckBox::toggled, WriteLog, [this] { OnCheckSaveUsrInfo(); });
    ClearBtn = new QPushButton(Text("Preference : Clear log"), pane);
    ClearBtn->setObjectName("ClearBtn");
    QObject::connect(ClearBtn, &QPushButton::clicked, ClearBtn, [this] { OnClearLog(); });
    logRow->addWidget(WriteLog);
    logRow->addStretch(1);
    logRow->addWidget(ClearBtn);
    layout->addLayout(logRow);

    auto* recentRow = new QHBoxLayout();
    recentRow->addWidget(new QLabel(Text("Preference : Recent files"), pane));
    maxSavedRecentFilesField = new QSpinBox(pane);
    maxSavedRecentFilesField->setObjectName("MaxSavedRecentFiles");
    // The spin box clamps anything outside -1 to 9999, including the stored value that
    // loadUsrDefault passes in.
    maxSavedRecentFilesField->setRange(-1, 9999);
    recentRow->addWidget(maxSavedRecentFilesField);
    recentRow->addStretch(1);
    m_btnRecentFiles = new QPushButton(Text("Preference : Clear recent files"), pane);
    m_btnRecentFiles->setObjectName("m_btnRecentFiles");
    QObject::connect(m_btnRecentFiles, &QPushButton::clicked, m_btnRecentFiles, [this] { OnClearRecentFiles(); });
    recentRow->addWidget(m_btnRecentFiles);
    layout->addLayout(recentRow);

    layout->addWidget(new QLabel(Text("Preference : At launch"), pane));
    m_matrixOpenLast = RadioMatrix(pane, layout, "m_matrixOpenLast",
                                   {"Preference : Open last movie", "Preference : Show last folder",
                                    "Preference : Show this folder"});
    // Any click on a launch choice re-checks whether the folder list is enabled; only id 2, the
    // third choice, enables it.
    QObject::connect(m_matrixOpenLast, &QButtonGroup::idClicked, pane, [this] { OnSelectOpenLastType(); });
    m_comboCustomFolder = new FolderComboBox(*this, pane);
    m_comboCustomFolder->setObjectName("m_comboCustomFolder");
    // Editable with NoInsert: typed text does not become a list item, but currentText still
    // returns it, and that is what OK stores as CustomFolderForOpen.
    m_comboCustomFolder->setEditable(true);
    m_comboCustomFolder->setInsertPolicy(QComboBox::NoInsert);
    // activated fires on every user pick, even of the item already selected, so choosing Other...
    // again opens the panel again; setCurrentIndex in code does not fire it.
    QObject::connect(m_comboCustomFolder, &QComboBox::activated, m_comboCustomFolder,
                     [this] { comboBoxSelectionDidChange(); });
    layout->addWidget(m_comboCustomFolder);
    FinishPane(pane, m_btnGeneralOK, [this] { OnCanel(); }, 520);
}

void PreferenceController::BuildExportPane()
{
    ExportPreferenceView = NewPane("ExportPreferenceView", "m_btnExportOK", &m_btnExportOK);
    QWidget* pane = ExportPreferenceView;
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    m_checkCreateForlderForSymbol = new QCheckBox(Text("Preference : Library folders"), pane);
    m_checkCreateForlderForSymbol->setObjectName("m_checkCreateForlderForSymbol");
    layout->addWidget(m_checkCreateForlderForSymbol);
    m_checkGenGuideLine = new QCheckBox(Text("Preference : Guide lines"), pane);
    m_checkGenGuideLine->setObjectName("m_checkGenGuideLine");
    layout->addWidget(m_checkGenGuideLine);
    m_checkConvertSTToShape = new QCheckBox(Text("Preference : Static text as shapes"), pane);
    m_checkConvertSTToShape->setObjectName("m_checkConvertSTToShape");
    layout->addWidget(m_checkConvertSTToShape);
    auto* motionRow = new QHBoxLayout();
    motionRow->addWidget(new QLabel(Text("Preference : Motion precision"), pane));
    m_sliderMotion = new QSlider(Qt::Horizontal, pane);
    m_sliderMotion->setObjectName("m_sliderMotion");
    // Motion is stored as the slider's integer, 0 to 10, with a tick at each step.
    m_sliderMotion->setRange(0, 10);
    m_sliderMotion->setTickPosition(QSlider::TicksBelow);
    m_sliderMotion->setTickInterval(1);
    motionRow->addWidget(m_sliderMotion, 1);
    layout->addLayout(motionRow);
    FinishPane(pane, m_btnExportOK, [this] { OnCanel(); }, 520);
}

void PreferenceController::BuildActionPane()
{
    ActionPreferenceView = NewPane("ActionPreferenceView", "m_btnActionOK", &m_btnActionOK);
    QWidget* pane = ActionPreferenceView;
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    auto* indentRow = new QHBoxLayout();
    indentRow->addWidget(new QLabel(Text("Preference : Indent"), pane));
    // Indent is free text, stored exactly as typed with no trimming or number check, e.g. "  6x".
    ActionIdent = new QLineEdit(pane);
    ActionIdent->setObjectName("ActionIdent");
    ActionIdent->setMaximumWidth(80);
    indentRow->addWidget(ActionIdent);
    indentRow->addStretch(1);
    layout->addLayout(indentRow);
    ActionGenerateComment = new QCheckBox(Text("Preference : Comments"), pane);
    ActionGenerateComment->setObjectName("ActionGenerateComment");
    layout->addWidget(ActionGenerateComment);
    layout->addWidget(new QLabel(Text("Preference : Braces"), pane));
    // Id 0 is the next-line choice and id 1 the same-line choice; SettingsFromControls stores them
    // as "0" and "1".
    ActionBraces = RadioMatrix(pane, layout, "ActionBraces",
                               {"Preference : Braces on the next line", "Preference : Braces on the same line"});
    FinishPane(pane, m_btnActionOK, [this] { OnCanel(); }, 520);
}

void PreferenceController::BuildSnapshotPane()
{
    SnapShotPreferenceView = NewPane("SnapShotPreferenceView", "m_btnSnapshotOK", &m_btnSnapshotOK);
    QWidget* pane = SnapShotPreferenceView;
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    layout->addWidget(new QLabel(Text("Preference : Save snapshots to"), pane));
    SnapShotToTile = RadioMatrix(pane, layout, "SnapShotToTile",
                                 {"Preference : Snapshots on the Desktop", "Preference : Snapshots in this folder"});
    // Starts on the Desktop choice so checkedId is 0 rather than -1 when awakeFromNib reads it.
    SelectTag(SnapShotToTile, 0);
    QObject::connect(SnapShotToTile, &QButtonGroup::idClicked, pane, [this] { OnCheckSnapToFile(); });
    auto* row = new QHBoxLayout();
    SnapShotText = new QLineEdit(pane);
    SnapShotText->setObjectName("SnapShotText");
    // textEdited fires for typing only, not for setText, so only user edits save at once; text set
    // by Browse or by the Desktop reset waits for OK.
    QObject::connect(SnapShotText, &QLineEdit::textEdited, SnapShotText, [this] { controlTextDidChange(); });
    BrowseSnap = new QPushButton(Text("Preference : Browse"), pane);
    BrowseSnap->setObjectName("BrowseSnap");
    QObject::connect(BrowseSnap, &QPushButton::clicked, BrowseSnap, [this] { OnBrowseSnapToFile(); });
    row->addWidget(SnapShotText, 1);
    row->addWidget(BrowseSnap);
    layout->addLayout(row);
    FinishPane(pane, m_btnSnapshotOK, [this] { OnCanel(); }, 520);
}

void PreferenceController::setupToolbar()
{
    // Each pane is registered under its localized label, the same string that
    // displayViewForIdentifier compares.
    addView(GeneralPreferenceView, m_localDBGeneral, "General");
    addView(ExportPreferenceView, m_localDBExport, "Export FLA");
    addView(ActionPreferenceView, m_localDBAction, "Action");
    addView(SnapShotPreferenceView, m_localDBSnapShot, "Snapshot");
}

bool PreferenceController::displayViewForIdentifier(const std::string& identifier, bool animate)
{
    // Pairs each pane label with its OK button; a null button, before the panes are built, is
    // skipped.
    const std::pair<const std::string*, QPushButton*> panes[] = {{&m_localDBGeneral, m_btnGeneralOK},
                                                                 {&m_localDBExport, m_btnExportOK},
                                                                 {&m_localDBAction, m_btnActionOK},
                                                                 {&m_localDBSnapShot, m_btnSnapshotOK}};
    // The matching pane's OK becomes the default button so Return triggers it. This happens before
    // the base call, even when that call then returns false, e.g. for the pane already shown.
    for (const auto& [label, ok] : panes)
        if (identifier == *label && ok)
            ok->setDefault(true);
    return DBPrefsWindowController::displayViewForIdentifier(identifier, animate);
}

void PreferenceController::loadUsrDefault()
{
    BrowseFileWithoutParse->setChecked(IsTrue("BrwFileNoParse"));
    btnPromptWhenSaving->setChecked(IsTrue("PromptWhenSaving"));
    WriteLog->setChecked(IsTrue("WriteUserInformation"));
    // setChecked emits toggled only when the state changes, so Clear is set here directly to match
    // the loaded switch.
    ClearBtn->setEnabled(WriteLog->isChecked());
    setMaxSavedRecentFiles(static_cast<int>(Store().GetPreferenceInteger("MaxSavedRecentFiles")));
    const std::optional<PreferenceValue> recent = Store().GetPreferenceItem("RecentFilesArray", kPrefTypeList);
    const auto* recentList = recent ? std::get_if<std::vector<std::string>>(&*recent) : nullptr;
    // Enabled only for a stored, non-empty list; an absent key or a value of another type disables
    // it.
    m_btnRecentFiles->setEnabled(recentList && !recentList->empty());
    SelectTag(m_matrixOpenLast, static_cast<int>(Store().GetPreferenceInteger("OpenLastType")));

    // The list is rebuilt on each load: the document's place folders first, then the localized
    // Other... entry, which stays last.
    m_comboCustomFolder->clear();
    for (const std::string& place : MyDocument::placePaths())
        m_comboCustomFolder->addItem(Q(place));
    m_comboCustomFolder->addItem(Q(m_localOther));
    const std::string custom = StoredText("CustomFolderForOpen").value_or("");
    if (!custom.empty()) {
        // A stored folder goes just before Other...: with 3 places the count is 4, the folder is
        // inserted at 3 and selected as count-2 = 3, and Other... moves to 4.
        m_comboCustomFolder->insertItem(m_comboCustomFolder->count() - 1, Q(custom));
        m_comboCustomFolder->setCurrentIndex(m_comboCustomFolder->count() - 2);
        m_comboCustomFolder->setEditText(Q(custom));
    } else {
        // With no stored folder the first place is selected.
        m_comboCustomFolder->setCurrentIndex(0);
    }
    // The list is enabled only when the third launch choice was loaded.
    m_comboCustomFolder->setEnabled(m_matrixOpenLast->checkedId() == 2);

    // Unlike the IsTrue boxes, these two start checked when the key is absent.
    m_checkCreateForlderForSymbol->setChecked(StoredText("CreateForlderForSymbol").value_or("true") == "true");
    m_checkGenGuideLine->setChecked(StoredText("GenGuideLine").value_or("true") == "true");
    m_checkConvertSTToShape->setChecked(IsTrue("ConvertSTToShape"));
    // An absent Motion leaves the slider where it is.
    if (Store().GetPreferenceItem("Motion", kPrefTypeValue))
        m_sliderMotion->setValue(static_cast<int>(Store().GetPreferenceInteger("Motion")));
    // Ident falls back to "4" when nothing is stored.
    ActionIdent->setText(Q(StoredText("Ident").value_or("4")));
    ActionGenerateComment->setChecked(IsTrue("GenComment"));
    // Only a stored "1" selects the second choice; any other value, or none, selects the first.
    SelectTag(ActionBraces, StoredText("Braces") == std::optional<std::string>("1") ? 1 : 0);
    SelectTag(SnapShotToTile, StoredText("SnapToFile") == std::optional<std::string>("1") ? 1 : 0);
    // SnapPath falls back to the Desktop folder.
    SnapShotText->setText(Q(StoredText("SnapPath").value_or(DesktopFolder())));
}

std::vector<std::pair<std::string, PreferenceValue>> PreferenceController::SettingsFromControls() const
{
    // Order matters, because OnOK saves with the last entry. Check boxes become "true" or "false",
    // the two counts become int64 and the rest are text. OpenLastType uses max with 0 because
    // checkedId is -1 when no launch choice is checked, which then stores "0".
    return {
        {"BrwFileNoParse", Switch(BrowseFileWithoutParse)},
        {"PromptWhenSaving", Switch(btnPromptWhenSaving)},
        {"WriteUserInformation", Switch(WriteLog)},
        {"MaxSavedRecentFiles", int64_t{MaxSavedRecentFiles()}},
        {"OpenLastType", std::to_string(std::max(0, m_matrixOpenLast->checkedId()))},
        {"CustomFolderForOpen", S(m_comboCustomFolder->currentText())},
        {"CreateForlderForSymbol", Switch(m_checkCreateForlderForSymbol)},
        {"GenGuideLine", Switch(m_checkGenGuideLine)},
        {"ConvertSTToShape", Switch(m_checkConvertSTToShape)},
        {"Motion", int64_t{m_sliderMotion->value()}},
        {"SnapToFile", std::string(SnapShotToTile->checkedId() == 1 ? "1" : "0")},
        {"SnapPath", S(SnapShotText->text())},
        {"Ident", S(ActionIdent->text())},
        {"GenComment", Switch(ActionGenerateComment)},
        {"Braces", std::string(ActionBraces->checkedId() == 1 ? "1" : "0")},
    };
}

void PreferenceController::OnOK()
{
    const auto settings = SettingsFromControls();
    // Every entry but the last is set without saving; the last goes through
    // SetPreferenceItemAndSave and SaveUserPreference follows, before the window closes.
    // SetPreferenceItem takes the value first and the key second.
    for (size_t i = 0; i + 1 < settings.size(); ++i)
        Store().SetPreferenceItem(settings[i].second, settings[i].first);
    Store().SetPreferenceItemAndSave(settings.back().second, settings.back().first);
    Store().SaveUserPreference();
    close();
}

// Closes without writing; edited controls keep their values only until loadUsrDefault refills them
// from the store.
void PreferenceController::OnCanel() { close(); }

void PreferenceController::OnClearRecentFiles()
{
    // Clears the store's list at once, not at OK, so Cancel does not bring it back; it reaches the
    // defaults file with the next save.
    Store().SetPreferenceItem(PreferenceValue(std::vector<std::string>{}), "RecentFilesArray");
    m_btnRecentFiles->setEnabled(false);
}

void PreferenceController::OnSelectOpenLastType()
{
    m_comboCustomFolder->setEnabled(m_matrixOpenLast->checkedId() == 2);
}

void PreferenceController::OnCheckSaveUsrInfo() { ClearBtn->setEnabled(WriteLog->isChecked()); }

// Removes entries from the log folder through RemoveVisibleEntries; the tests show that a hidden
// name such as .keep stays while files and subfolders go.
void PreferenceController::OnClearLog() { vex::app::RemoveVisibleEntries(ForLib_GetLogPath()); }

void PreferenceController::SetSnapshotControlsEnabled(bool enabled)
{
    SnapShotText->setEnabled(enabled);
    BrowseSnap->setEnabled(enabled);
}

void PreferenceController::OnCheckSnapToFile()
{
    // Tag 0 means the Desktop: the field is reset to it and locked. Other tags unlock the field
    // and keep whatever path it holds.
    if (SnapShotToTile->checkedId() != 0) {
        SetSnapshotControlsEnabled(true);
    } else {
        SnapShotText->setText(Q(DesktopFolder()));
        SetSnapshotControlsEnabled(false);
    }
}

void PreferenceController::OnBrowseSnapToFile()
{
    // A cancelled panel gives nullopt and leaves the field as it was. setText does not fire
    // textEdited, so the chosen folder is stored only at OK.
    vex::platform::PanelRequest request;
    request.titleKey = "Choose Directory Title";
    request.messageKey = "Choose Directory Message";
    request.startFolder = vex::platform::HomeFolder();
    request.parent = window();
    if (const std::optional<std::string> folder = vex::platform::UI().RunFolderPanel(request))
        SnapShotText->setText(Q(*folder));
}

void PreferenceController::controlTextDidChange()
{
    // Writes SnapPath on every keystroke, whether the window later closes with OK or with Cancel.
    Store().SetPreferenceItemAndSave(PreferenceValue(S(SnapShotText->text())), "SnapPath");
}

// Called from FolderComboBox::showPopup.
void PreferenceController::comboBoxWillPopUp() { m_lastSelectedItemPath = m_comboCustomFolder->currentIndex(); }

void PreferenceController::comboBoxSelectionDidChange()
{
    // Reacts only to the last item, Other...; picking a real folder needs nothing until OK. The
    // count check keeps an empty list, where the index and count-1 are both -1, from opening the
    // panel.
    if (m_comboCustomFolder->count() > 0 && m_comboCustomFolder->currentIndex() == m_comboCustomFolder->count() - 1)
        selectDirectory();
}

void PreferenceController::selectDirectory()
{
    vex::platform::PanelRequest request;
    request.startFolder = vex::platform::HomeFolder();
    request.parent = window();
    const std::optional<std::string> folder = vex::platform::UI().RunFolderPanel(request);
    // Cancel returns to the index recorded when the list opened, so Other... does not stay
    // selected.
    if (!folder) {
        m_comboCustomFolder->setCurrentIndex(m_lastSelectedItemPath);
        return;
    }
    // ':' is an ordinary character in these names: the path stays as chosen.
    const int at = m_comboCustomFolder->count() - 1;
    // The folder takes the index of Other..., pushing it one down so it stays last: with count 4,
    // at is 3 and Other... moves to 4. Each pick adds a new item, even for a folder already
    // listed.
    m_comboCustomFolder->insertItem(at, Q(*folder));
    m_comboCustomFolder->setCurrentIndex(at);
    // setEditText puts the path in the edit field, which is what currentText and OK read.
    m_comboCustomFolder->setEditText(Q(*folder));
}

// Read straight from the spin box, so the value lies within -1 to 9999.
int PreferenceController::MaxSavedRecentFiles() const { return maxSavedRecentFilesField->value(); }

void PreferenceController::setMaxSavedRecentFiles(int value) { maxSavedRecentFilesField->setValue(value); }
