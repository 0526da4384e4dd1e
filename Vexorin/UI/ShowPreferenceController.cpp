/*
 * Builds the application's menus once, owns them, and wires each command to a handler that mostly
 * turns the click into a post on the default notification center rather than acting itself. Launch
 * runs in two steps: the will-finish step takes the cache-root lock and may clear stale folders,
 * and the did-finish step marks the program launched and passes on the movies openFile gathered.
 * Movie paths travel through the shared g_arrayOtherOpenModel list, which openFile fills and the
 * receivers of the drag notice empty. Three observed notices keep the last played path and the
 * Save items' enabled state current, and termination writes that path to the preferences.
 */
#include "Vexorin/UI/ShowPreferenceController.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "KMCommon/common/CodePage.h"
#include "Platform/Base/Resources.h"
#include "Platform/Base/UIServices.h"
#include "Platform/Qt/QtSupport.h"
#include "Vexorin/PreferenceData.h"
#include "Vexorin/SWFDataProcess.h"
#include "Vexorin/UI/MyDocument.h"
#include "Vexorin/UI/Notifications.h"
#include "Vexorin/UI/PreferenceController.h"

using vex::platform::Local;
using vex::platform::NotificationCenter;

// Emptied at the start of launch and again at termination; in between, openFile appends to it.
std::vector<std::string> g_arrayOtherOpenModel;

namespace {

NotificationCenter& Center() { return NotificationCenter::DefaultCenter(); }

// The item text comes from the MainInterfaceLocal table by key, so it changes with the language;
// the object name stays fixed and is what tests and other code look items up by.
QAction* AddItem(QMenu* menu, const char* key, const char* objectName)
{
    QAction* action = menu->addAction(Local("MainInterfaceLocal", key));
    action->setObjectName(objectName);
    return action;
}

// A string-table address that ships empty disables its menu item.
bool HasAddress(const char* key)
{
    // Empty text and text equal to the key both count as no address, so a lookup that hands the
    // key back unchanged also disables the item.
    const std::string address = GetLocalString("URLLocal", key);
    return !address.empty() && address != key;
}

}  // namespace

// The menus are built first because the last step checks m_MenuAuto and the observers write to
// m_MenuSave and m_MenuSaveAs; each observer lambda captures this.
ShowPreferenceController::ShowPreferenceController()
{
    BuildMenus();
    m_lastPlayFilePath.clear();
    // An empty path in the notice is ignored, so the last non-empty one stays; if none is ever
    // posted, the field stays empty and empty text is saved at quit.
    m_observers.push_back(Center().Observe(kSaveLastPlayFile, [this](const vex::platform::Notification& note) {
        // The recent-files list joins this with the movie-opening code.
        if (std::string path = NotificationText(note); !path.empty())
            m_lastPlayFilePath = path;
    }));
    // NotificationFlag turns the notice's text into the enabled state (the tests post "Y" and
    // "N"); each of the two notices moves only its own item.
    m_observers.push_back(Center().Observe(kEnableMenuItemSave, [this](const vex::platform::Notification& note) {
        m_MenuSave->setEnabled(NotificationFlag(note));
    }));
    m_observers.push_back(Center().Observe(kEnableMenuItemSaveAs, [this](const vex::platform::Notification& note) {
        m_MenuSaveAs->setEnabled(NotificationFlag(note));
    }));
    // Auto starts as the checked encoding, but no code page is set here.
    m_MenuAuto->setChecked(true);
}

// Runs before any member is destroyed, so the observer tokens are dropped before the path string
// and the menus that the captured lambdas write to.
ShowPreferenceController::~ShowPreferenceController() { m_observers.clear(); }

void ShowPreferenceController::BuildMenus()
{
    // Each menu is owned by m_menus and appended in call order, and InstallMenus adds them in that
    // same order, so the sequence of calls below fixes the menu-bar positions 0 to 5.
    auto menu = [this](const char* key, const char* objectName) {
        m_menus.push_back(std::make_unique<QMenu>(Local("MainInterfaceLocal", key)));
        m_menus.back()->setObjectName(objectName);
        return m_menus.back().get();
    };

    QMenu* app = menu("Menu Application", "applicationMenu");
    m_MenuPreferences = AddItem(app, "Menu Preferences", "m_MenuPreferences");
    m_MenuPreferences->setShortcut(QKeySequence::Preferences);
    // The action itself is the connection's context object, so the connection ends when the action
    // is destroyed along with its menu.
    QObject::connect(m_MenuPreferences, &QAction::triggered, m_MenuPreferences, [this] { showPreference(); });
    app->addSeparator();
    m_MenuQuit = AddItem(app, "Menu Quit", "m_MenuQuit");
    m_MenuQuit->setShortcut(QKeySequence::Quit);
    m_MenuQuit->setMenuRole(QAction::QuitRole);
    // Quit closes every top-level window rather than exiting directly; QuitRole lets Qt move the
    // item into the platform's native application menu.
    QObject::connect(m_MenuQuit, &QAction::triggered, m_MenuQuit, [] { QApplication::closeAllWindows(); });

    m_FileMenu = menu("Menu File", "m_FileMenu");
    m_MenuSave = AddItem(m_FileMenu, "Menu Save", "m_MenuSave");
    m_MenuSave->setShortcut(QKeySequence::Save);
    // Save and Save As start disabled; only the kEnableMenuItem notices turn them on.
    m_MenuSave->setEnabled(false);
    QObject::connect(m_MenuSave, &QAction::triggered, m_MenuSave, [this] { OnFileSave(); });
    m_MenuSaveAs = AddItem(m_FileMenu, "Menu Save As", "m_MenuSaveAs");
    m_MenuSaveAs->setShortcut(QKeySequence::SaveAs);
    m_MenuSaveAs->setEnabled(false);
    QObject::connect(m_MenuSaveAs, &QAction::triggered, m_MenuSaveAs, [this] { OnFileSaveas(); });

    // Later windows attach to these items by position.
    QMenu* edit = menu("Menu Edit", "editMenu");
    // Positions matter: counting the separators, the items sit at 0, 1, 3, 4, 5 and 7. All of them
    // are disabled below, and none has a handler.
    AddItem(edit, "Menu Undo", "undoItem")->setShortcut(QKeySequence::Undo);
    AddItem(edit, "Menu Redo", "redoItem")->setShortcut(QKeySequence::Redo);
    edit->addSeparator();
    AddItem(edit, "Menu Cut", "cutItem")->setShortcut(QKeySequence::Cut);
    AddItem(edit, "Menu Copy", "copyItem")->setShortcut(QKeySequence::Copy);
    AddItem(edit, "Menu Paste", "pasteItem")->setShortcut(QKeySequence::Paste);
    edit->addSeparator();
    AddItem(edit, "Menu Select All", "selectAllItem")->setShortcut(QKeySequence::SelectAll);
    for (QAction* item : edit->actions())
        item->setEnabled(false);

    QMenu* encoding = menu("Menu Encoding", "encodingMenu");
    m_MenuChinese = AddItem(encoding, "Menu Chinese", "m_MenuChinese");
    m_MenuJapanese = AddItem(encoding, "Menu Japanese", "m_MenuJapanese");
    m_MenuEnglish = AddItem(encoding, "Menu English", "m_MenuEnglish");
    m_MenuDeutsch = AddItem(encoding, "Menu Deutsch", "m_MenuDeutsch");
    m_MenuFrench = AddItem(encoding, "Menu French", "m_MenuFrench");
    encoding->addSeparator();
    m_MenuAuto = AddItem(encoding, "Menu Auto", "m_MenuAuto");
    // The item pointer is captured so SetTextEncoding learns which entry fired; because the items
    // are checkable, a trigger toggles the check before the handler resets them all.
    for (QAction* item : EncodingItems()) {
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, item, [this, item] { SetTextEncoding(item); });
    }

    QMenu* shapeEditor = menu("Menu Shape Editor", "shapeEditorMenu");
    // Hidden through its menu action, so it keeps position 4 in the bar without being shown.
    shapeEditor->menuAction()->setVisible(false);

    QMenu* help = menu("Menu Help", "helpMenu");
    QAction* intro = AddItem(help, "Menu Tutorials Intro", "tutorialsIntroItem");
    QObject::connect(intro, &QAction::triggered, intro, [this] { OnTutorialsIntro(); });
    QAction* quickStart = AddItem(help, "Menu Tutorials Quick Start", "tutorialsQuickStartItem");
    QObject::connect(quickStart, &QAction::triggered, quickStart, [this] { OnTutorialsQuickStart(); });
    help->addSeparator();
    m_MenuVantrel = AddItem(help, "Menu Get Vantrel for Firefox", "m_MenuVantrel");
    // Enabled only when the URLLocal table holds a real address for it; the handler checks again.
    m_MenuVantrel->setEnabled(HasAddress("Main Get Vantrel for Firefox"));
    QObject::connect(m_MenuVantrel, &QAction::triggered, m_MenuVantrel, [this] { GetVantrelforFirefox(); });
    m_MenuUpdates = AddItem(help, "Menu Check for Updates", "m_MenuUpdates");
    m_MenuUpdates->setEnabled(HasAddress("Main Check for Updates"));
    QObject::connect(m_MenuUpdates, &QAction::triggered, m_MenuUpdates, [this] { CheckForUpdates(); });
}

void ShowPreferenceController::InstallMenus(QMenuBar* bar) const
{
    // The bar does not take ownership of a QMenu added this way, so the menus stay owned here.
    for (const auto& m : m_menus)
        bar->addMenu(m.get());
}

std::vector<QAction*> ShowPreferenceController::EncodingItems() const
{
    // Same order as in the Encoding menu; used both to set the items up and to uncheck them all.
    return {m_MenuChinese, m_MenuJapanese, m_MenuEnglish, m_MenuDeutsch, m_MenuFrench, m_MenuAuto};
}

void ShowPreferenceController::applicationWillFinishLaunching()
{
    // Launch starts with an empty hand-over list and the launched flag off, so openFile only
    // collects paths until the did-finish step.
    g_arrayOtherOpenModel.clear();
    m_bAppLaunched = false;
    // The cache-root lock is taken before the clean-up, which then tries to raise it to exclusive.
    m_lock.Acquire(vex::app::CacheRoot());
    checkVexDataAndRemove();
}

void ShowPreferenceController::applicationDidFinishLaunching()
{
    // The desktop adds no recent-documents submenu of its own here, so there
    // is none to take out of the File menu.
    m_bAppLaunched = true;
    // Passes on the movies openFile gathered before launch, then asks for the splash to close, in
    // that order.
    SendDragFileMesage();
    SendCloseSplashMessage();
}

bool ShowPreferenceController::openFile(const std::string& path)
{
    // Only paths IsMovieFileForOpen accepts are stored, but the result looks at the whole list:
    // before launch it is false; after launch the drag notice goes out and it returns true
    // whenever the list is non-empty. For example, after launch with an empty list, "readme.txt"
    // gives false and "clip.f4v" gives true with one post.
    if (vex::app::IsMovieFileForOpen(path))
        g_arrayOtherOpenModel.push_back(path);
    if (!m_bAppLaunched || g_arrayOtherOpenModel.empty())
        return false;
    SendDragFileMesage();
    return true;
}

void ShowPreferenceController::SendDragFileMesage() { Center().Post(kDragedFileOnIcon, this); }

void ShowPreferenceController::SendCloseSplashMessage() { Center().Post(kCloseSplash, this); }

void ShowPreferenceController::checkVexDataAndRemove()
{
    // Fails when another running program holds the lock, and then that program's preview folders
    // are left alone.
    if (!m_lock.TryExclusive())
        return;
    vex::app::RemoveStalePreviewFolders(vex::app::CacheRoot());
    // Drops back to a shared hold for the rest of the run, so the lock stays held and another
    // program's exclusive try fails.
    m_lock.Shared();
}

void ShowPreferenceController::applicationWillTerminate()
{
    // Another running program still uses the cache root: leave it.
    if (m_lock.TryExclusive())
        vex::app::RemoveAppFolder(vex::app::CacheRoot());
    // The release comes after the removal attempt, so no other program can take the lock in
    // between.
    m_lock.Release();
    PreferenceData& prefs = PreferenceData::sharedPreferenceData();
    // Saved even when empty, so a run that played nothing overwrites the previous path with empty
    // text.
    prefs.SetPreferenceItem(PreferenceValue(m_lastPlayFilePath), "pathForAppLaunch");
    prefs.SaveUserPreference();
    g_arrayOtherOpenModel.clear();
    vex::platform::ShapeEditorHideAllInspectors();
    vex::platform::UI().CloseColourPanel();
}

void ShowPreferenceController::OnFileSave() { Center().Post(kSaveSWFNotification, this); }

void ShowPreferenceController::OnFileSaveas() { Center().Post(kSaveAsSWFNotification, this); }

void ShowPreferenceController::OnTutorials(const std::string& movieName)
{
    // A false answer cancels the tutorial, and nothing is posted.
    if (!MyDocument::AskToContinueAfterPendingEdits())
        return;
    const std::string path = vex::platform::PathForResource(movieName, "swf");
    // A tutorial movie not found among the resources still posts the notice, only with no path as
    // its object.
    if (path.empty())
        Center().Post(kNewResourceTreeNotification);
    else
        Center().Post(kNewResourceTreeNotification, path);
}

void ShowPreferenceController::OnTutorialsIntro() { OnTutorials("Vexorin Intro"); }

void ShowPreferenceController::OnTutorialsQuickStart() { OnTutorials("Quick Start Guide"); }

void ShowPreferenceController::SetTextEncoding(QAction* sender)
{
    // Every item is unchecked first and only the sender re-checked, so exactly one is marked even
    // after triggering an already checked item; a null sender leaves none checked.
    for (QAction* item : EncodingItems())
        item->setChecked(false);
    if (sender)
        sender->setChecked(true);
    // The shape editor's temporary files are cleared and the editor is closed before the code page
    // changes.
    vex::platform::ShapeEditorClearTmpFiles();
    vex::platform::ShapeEditorClose();
    // English, Deutsch and French share one code; a sender that is none of the six leaves the code
    // page as it was, but both notices are still posted.
    if (sender == m_MenuChinese)
        SetLocalLangEncodingCode(25);
    else if (sender == m_MenuJapanese)
        SetLocalLangEncodingCode(1);
    else if (sender == m_MenuAuto)
        SetLocalLangEncodingCode(-1);
    else if (sender == m_MenuEnglish || sender == m_MenuDeutsch || sender == m_MenuFrench)
        SetLocalLangEncodingCode(0);
    Center().Post(kNewResourceTreeNotification);
    Center().Post(kSelectMovieInfoTab);
}

void ShowPreferenceController::showPreference()
{
    // Shows the window over the active one, then copies the values stored at this moment into the
    // data-process singleton.
    PreferenceController::sharedPrefsWindowController().showWindow(QApplication::activeWindow());
    PreferenceData& prefs = PreferenceData::sharedPreferenceData();
    CSWFDataProcess* process = CSWFDataProcess::Instance();
    auto text = [&](const char* key) {
        // A missing item or a non-string value reads as empty text.
        auto value = prefs.GetPreferenceItem(key, kPrefTypeValue);
        const std::string* s = value ? std::get_if<std::string>(&*value) : nullptr;
        return s ? *s : std::string();
    };
    // Only the exact texts "true" and "1" switch these on; for example, Braces "2" gives 0.
    process->m_bGenComment = text("GenComment") == "true";
    process->m_nBraces = text("Braces") == "1" ? 1 : 0;
    // Falls back to 4 when Ident is absent.
    process->m_nIdent = prefs.GetPreferenceItem("Ident", kPrefTypeValue)
                            ? static_cast<int>(prefs.GetPreferenceInteger("Ident"))
                            : 4;
}

void ShowPreferenceController::GetVantrelforFirefox()
{
    // Checked again here because this handler can be called without going through the menu item.
    if (HasAddress("Main Get Vantrel for Firefox"))
        vex::platform::UI().OpenInWorkspace(GetLocalString("URLLocal", "Main Get Vantrel for Firefox"));
}

void ShowPreferenceController::CheckForUpdates()
{
    if (HasAddress("Main Check for Updates"))
        vex::platform::UI().OpenInWorkspace(GetLocalString("URLLocal", "Main Check for Updates"));
}
