// The main window's document: the navigator's source list, the FLA-only mode,
// the start-up clean-up of the temporary folder with the splash, and the
// question about unsaved edits when the main window closes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class ResourceController;
class ShowPreferenceController;

struct SourceListEntry {
    std::string name;  // the folder's last path component
    std::string path;
};
struct SourceListGroup {
    std::string name;  // "DEVICES" or "PLACES"
    std::vector<SourceListEntry> children;
};

// What later windows supply: the FLA export window of the FLA-only mode, and
// the resource browser's pending edits.
struct DocumentHooks {
    // Shows the FLA export window for the parsed movie; false when it cannot.
    std::function<bool(const std::string& path, const std::string& name)> showExportFLA;
    std::function<bool()> hasPendingEdits;
    std::function<void()> saveEdits;
    // Asks about pending edits; false: the user chose not to go on.
    std::function<bool()> askToContinue;
};

class MyDocument {
public:
    // Builds the source list and points the HTML5 exporter at the resources.
    MyDocument();
    ~MyDocument();
    MyDocument(const MyDocument&) = delete;
    MyDocument& operator=(const MyDocument&) = delete;

    static void SetHooks(DocumentHooks hooks);
    static bool AskToContinueAfterPendingEdits();

    static std::vector<std::string> placePaths();
    static std::vector<std::string> devicePaths();
    const std::vector<SourceListGroup>& sourceList() const { return m_sourceList; }

    // "MyDocument" for the main window; nothing in the FLA-only mode (the
    // movie under the "fla" argument), whose outcome is then in flaOnlyResult.
    std::optional<std::string> windowNibName();
    enum class FlaOnly { kNone, kShown, kUnreadable, kUnavailable };
    FlaOnly flaOnlyResult() const { return m_flaOnly; }

    // Creates the main window with the delegate's menus, then
    // windowControllerDidLoadNib.
    void LoadWindow(ShowPreferenceController& delegate);
    void windowControllerDidLoadNib();
    // True when the window may close now.
    bool shouldCloseWindowController();
    void unsavedFilesAlertDidEnd(int returnCode);

    static std::string displayName() { return "Zentrio Vexorin"; }
    QMainWindow* mainWindow() const { return m_mainWindow.get(); }
    ResourceController* resourceController() const { return m_resourceController.get(); }

private:
    std::vector<SourceListGroup> m_sourceList;
    std::unique_ptr<QMainWindow> m_mainWindow;  // closing only hides it
    std::unique_ptr<ResourceController> m_resourceController;
    ShowPreferenceController* m_delegate = nullptr;
    FlaOnly m_flaOnly = FlaOnly::kNone;
    bool m_closeAgreed = false;
};
