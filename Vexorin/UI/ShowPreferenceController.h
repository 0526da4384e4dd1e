// The application delegate: launch and quit in order, the movie files the
// desktop hands over, and the menu commands that hang on the application
// (Save, Save As, Preferences, tutorials, text encoding, add-on page).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/NotificationCenter.h"
#include "Vexorin/AppFolders.h"

class QAction;
class QMenu;
class QMenuBar;

// Movie paths handed over by the desktop and not yet opened; the file list
// empties it once it has opened them.
extern std::vector<std::string> g_arrayOtherOpenModel;

class ShowPreferenceController {
public:
    // Builds the menus and starts observing (the menu layout's awakeFromNib).
    ShowPreferenceController();
    ~ShowPreferenceController();
    ShowPreferenceController(const ShowPreferenceController&) = delete;
    ShowPreferenceController& operator=(const ShowPreferenceController&) = delete;

    // Adds the menus to a window's menu bar, in their fixed order: 0 the
    // application, 1 File, 2 Edit, 3 Encoding, 4 Shape Editor (hidden), 5 Help.
    void InstallMenus(QMenuBar* bar) const;

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Collects a handed-over movie; true when it was passed on at once.
    bool openFile(const std::string& path);
    void SendDragFileMesage();
    void SendCloseSplashMessage();
    // Removes stale preview folders below the cache root, unless another
    // running program holds the cache root.
    void checkVexDataAndRemove();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    void applicationWillTerminate();

    void OnFileSave();
    void OnFileSaveas();
    void OnTutorials(const std::string& movieName);
    void OnTutorialsIntro();
    void OnTutorialsQuickStart();
    void SetTextEncoding(QAction* sender);
    void showPreference();
    void GetVantrelforFirefox();
    void CheckForUpdates();

    bool appLaunched() const { return m_bAppLaunched; }
    const std::string& lastPlayFilePath() const { return m_lastPlayFilePath; }
    // The instance lock, for the clean-ups of the main window.
    vex::app::InstanceLock& instanceLock() { return m_lock; }

    QMenu* m_FileMenu = nullptr;
    QAction* m_MenuChinese = nullptr;
    QAction* m_MenuJapanese = nullptr;
    QAction* m_MenuEnglish = nullptr;
    QAction* m_MenuDeutsch = nullptr;
    QAction* m_MenuFrench = nullptr;
    QAction* m_MenuAuto = nullptr;
    QAction* m_MenuSave = nullptr;
    QAction* m_MenuSaveAs = nullptr;
    QAction* m_MenuPreferences = nullptr;
    QAction* m_MenuQuit = nullptr;
    QAction* m_MenuVantrel = nullptr;
    QAction* m_MenuUpdates = nullptr;

private:
    void BuildMenus();
    std::vector<QAction*> EncodingItems() const;

    std::vector<std::unique_ptr<QMenu>> m_menus;
    bool m_bAppLaunched = false;
    std::string m_lastPlayFilePath;
    std::vector<vex::platform::ObserverToken> m_observers;
    vex::app::InstanceLock m_lock;
};
