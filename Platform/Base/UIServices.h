// Services of the desktop that windows ask for: alerts, file and folder
// panels, the colour panel and the user's workspace (opening files and
// addresses in their programs). The window layer installs its implementation;
// tests install a scripted one. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vex::platform {

// An opaque window handle (the window layer's widget); null: no window.
using WindowHandle = void*;

struct AlertRequest {
    std::string table = "AlertLocal";  // string table of the texts below
    std::string messageKey;             // texts are looked up by key
    std::string messageArgument;        // not empty: replaces "%@" in the message, shown as plain text
    std::string informativeKey;
    std::vector<std::string> buttonKeys;  // 1 to 3, first is the default
    bool warning = false;
    std::string suppressionKey;  // not empty: a "do not ask again" box
    WindowHandle sheetParent = nullptr;  // set: window-modal on it, else application-modal
};

struct AlertAnswer {
    int button = 0;  // index into buttonKeys
    bool suppressed = false;
};

struct PanelRequest {
    std::string titleKey;    // "AlertLocal" keys; empty: the panel's own title
    std::string messageKey;
    std::string startFolder;  // empty: the home folder
    std::string fileName;     // save panel: the proposed name
    std::vector<std::string> extensions;  // files panels: allowed extensions (none: any)
    bool multiple = false;
    WindowHandle parent = nullptr;
};

class UIServices {
public:
    virtual ~UIServices() = default;

    // Runs the alert and answers the chosen button.
    virtual AlertAnswer RunAlert(const AlertRequest& request) = 0;
    // Chosen paths as the user picked them; empty when cancelled.
    virtual std::vector<std::string> RunOpenPanel(const PanelRequest& request) = 0;
    virtual std::optional<std::string> RunSavePanel(const PanelRequest& request) = 0;
    virtual std::optional<std::string> RunFolderPanel(const PanelRequest& request) = 0;
    // "#RRGGBB" chosen starting from `initial`; nothing when cancelled.
    virtual std::optional<std::string> RunColourPanel(const std::string& initial, WindowHandle parent) = 0;
    virtual void CloseColourPanel() = 0;
    // Opens a file, folder or address in the user's program for it.
    virtual bool OpenInWorkspace(const std::string& pathOrAddress) = 0;
};

// The installed services; a no-op set (alerts answer their first button,
// panels are cancelled) until one is installed.
UIServices& UI();
// Installs `services` (null: the no-op set again) and answers the old ones.
std::unique_ptr<UIServices> SetUIServices(std::unique_ptr<UIServices> services);

// Opens a path or address with xdg-open (started with an argument vector, not
// waited for). False when it could not be started.
bool OpenWithXdgOpen(const std::string& pathOrAddress);

// Calls the shell makes to the shape editor; each does nothing until the
// shape editor installs it.
struct ShapeEditorHooks {
    std::function<void()> showAllInspectors;
    std::function<void()> hideAllInspectors;
    std::function<void()> clearTmpFiles;
    std::function<void()> close;
};
void SetShapeEditorHooks(ShapeEditorHooks hooks);
void ShapeEditorShowAllInspectors();
void ShapeEditorHideAllInspectors();
void ShapeEditorClearTmpFiles();
void ShapeEditorClose();

}  // namespace vex::platform
