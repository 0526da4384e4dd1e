/*
 * Backs the main window's document. It builds the DEVICES and PLACES source lists from folder
 * paths and decides between a normal main window and the FLA-only mode, which parses the movie
 * named by the "fla" argument and hands it to an export hook. After the window is built it clears
 * the temporary folder when no other instance holds the lock, and it shows the splash. Closing
 * asks about pending edits through the hooks that are set globally with SetHooks. The answer is
 * recorded in m_closeAgreed, which the window's close event then reads.
 */
#include "Vexorin/UI/MyDocument.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iostream>

#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "KMCommon/common/AppHooks.h"
#include "Platform/Base/Resources.h"
#include "Platform/Base/UIServices.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/UserFolders.h"
#include "Platform/Qt/QtSupport.h"
#include "Vexorin/AppFolders.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/UI/ResourceController.h"
#include "Vexorin/UI/ShowPreferenceController.h"
#include "Vexorin/UI/SplashController.h"

using vex::platform::Local;
using vex::platform::Q;

namespace {

DocumentHooks& Hooks()
{
    // One set of hooks shared by all documents; SetHooks replaces all four together.
    static DocumentHooks hooks;
    return hooks;
}

std::string LastComponent(const std::string& path)
{
    // "/home/u/Desktop" gives "Desktop"; a path without a slash comes back whole; a trailing slash
    // gives "".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SourceListGroup Group(const char* name, const std::vector<std::string>& paths)
{
    SourceListGroup group{name, {}};
    for (const std::string& path : paths)
        group.children.push_back({LastComponent(path), path});
    return group;
}

class DocumentWindow : public QMainWindow {
public:
    explicit DocumentWindow(MyDocument& document) : m_document(document) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // An ignored event leaves the window open; the document decides through the hooks and the
        // alert.
        if (m_document.shouldCloseWindowController())
            event->accept();
        else
            event->ignore();
    }

private:
    MyDocument& m_document;
};

}  // namespace

MyDocument::MyDocument()
{
    // DEVICES comes before PLACES; the source list and the tests depend on this order.
    m_sourceList.push_back(Group("DEVICES", devicePaths()));
    m_sourceList.push_back(Group("PLACES", placePaths()));
    const std::string folder = vex::platform::ResourceFolder();
    CExportHtml5::m_sJSFilePath = folder;
}

MyDocument::~MyDocument()
{
    // The browser goes before the window whose widgets it uses.
    m_resourceController.reset();
}

void MyDocument::SetHooks(DocumentHooks hooks) { Hooks() = std::move(hooks); }

bool MyDocument::AskToContinueAfterPendingEdits()
{
    // Without a hook, the caller always goes on.
    return Hooks().askToContinue ? Hooks().askToContinue() : true;
}

std::vector<std::string> MyDocument::placePaths() { return vex::platform::PlacePaths(); }

std::vector<std::string> MyDocument::devicePaths() { return vex::app::DevicePaths(); }

std::optional<std::string> MyDocument::windowNibName()
{
    const std::optional<std::string> movie = vex::platform::UserDefaults::ArgumentForKey("fla");
    if (!movie) {
        m_flaOnly = FlaOnly::kNone;
        return std::string("MyDocument");
    }
    const std::string path = *movie;
    const std::string name = LastComponent(path);
    // The shared parser is released first so the movie is parsed by a fresh instance.
    CCocoaSWFParser::ReleaseInstance();
    tagMovieInformation info;
    // On a parse failure the export hook is never called; in every FLA-only outcome no name is
    // returned, so no main window is built.
    if (!CCocoaSWFParser::Instance()->ParseFile(path.c_str(), name.c_str(), info)) {
        m_flaOnly = FlaOnly::kUnreadable;
        return std::nullopt;
    }
    // A missing hook and a hook that returns false both give kUnavailable.
    m_flaOnly = Hooks().showExportFLA && Hooks().showExportFLA(path, name) ? FlaOnly::kShown
                                                                           : FlaOnly::kUnavailable;
    return std::nullopt;
}

void MyDocument::LoadWindow(ShowPreferenceController& delegate)
{
    m_delegate = &delegate;
    m_mainWindow = std::make_unique<DocumentWindow>(*this);
    QMainWindow* window = m_mainWindow.get();
    window->setObjectName("mainWindow");
    window->setWindowTitle(Q(displayName()));
    delegate.InstallMenus(window->menuBar());

    auto* splitter = new QSplitter(window);
    splitter->setObjectName("mainSplitter");
    auto* sources = new QTreeWidget(splitter);
    sources->setObjectName("sourceList");
    sources->setHeaderHidden(true);
    for (const SourceListGroup& group : m_sourceList) {
        auto* item = new QTreeWidgetItem(sources, QStringList(Q(group.name)));
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        // Group headers are enabled but not selectable; only their children carry the path, both
        // in the tool tip and in UserRole.
        item->setFlags(Qt::ItemIsEnabled);
        for (const SourceListEntry& child : group.children) {
            auto* entry = new QTreeWidgetItem(item, QStringList(Q(child.name)));
            entry->setToolTip(0, Q(child.path));
            entry->setData(0, Qt::UserRole, Q(child.path));
        }
        item->setExpanded(true);
    }
    // The resource browser fills this area.
    auto* browser = new QWidget(splitter);
    browser->setObjectName("resourceBrowserArea");
    auto* layout = new QVBoxLayout(browser);
    auto* hint = new QLabel(Local("MainInterfaceLocal", "Main No Movie"), browser);
    hint->setObjectName("noMovieLabel");
    hint->setAlignment(Qt::AlignCenter);
    hint->setEnabled(false);
    layout->addWidget(hint);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // 220 plus 780 matches the window's width of 1000. Only the browser side grows when the window
    // is resized.
    splitter->setSizes({220, 780});
    window->setCentralWidget(splitter);
    window->resize(1000, 680);
    // The browser is created once its area exists and before the window is shown.
    m_resourceController = std::make_unique<ResourceController>(browser);
    windowControllerDidLoadNib();
}

void MyDocument::windowControllerDidLoadNib()
{
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    // Another running program may still use the temporary folder.
    if (m_delegate && m_delegate->instanceLock().TryExclusive()) {
        vex::app::RemoveVisibleEntries(ForLib_GetTempPath());
        m_delegate->instanceLock().Shared();
    }
    SplashController& splash = SplashController::sharedSplashWinController();
    splash.OpenSplashWindow();
    splash.closeWinFirstRes();
}

bool MyDocument::shouldCloseWindowController()
{
    const DocumentHooks& hooks = Hooks();
    // No hook, or no pending edits, closes at once without an alert.
    if (!hooks.hasPendingEdits || !hooks.hasPendingEdits())
        return true;
    vex::platform::AlertRequest alert;
    alert.messageKey = "have not saved";
    alert.buttonKeys = {"Save", "Cancel", "Don't Save"};
    alert.warning = true;
    alert.sheetParent = m_mainWindow.get();
    // Reset before the alert, so any answer other than Save or Don't Save keeps the window open.
    m_closeAgreed = false;
    // The alert runs synchronously here; its button index goes straight to the handler, in
    // buttonKeys order: 0 Save, 1 Cancel, 2 Don't Save.
    unsavedFilesAlertDidEnd(vex::platform::UI().RunAlert(alert).button);
    return m_closeAgreed;
}

void MyDocument::unsavedFilesAlertDidEnd(int returnCode)
{
    // Save calls the save hook only if one is set, yet closes either way. Don't Save (2) closes
    // without saving; Cancel (1) and any other value keep m_closeAgreed false.
    if (returnCode == 0) {
        if (Hooks().saveEdits)
            Hooks().saveEdits();
        m_closeAgreed = true;
    } else if (returnCode == 2) {
        m_closeAgreed = true;
    }
}
