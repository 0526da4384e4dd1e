/*
 * Holds the process's UIServices behind a function-local static, with a do-nothing set in place
 * whenever none is installed. It starts xdg-open for workspace openings, and keeps the shape
 * editor hooks under a mutex, calling copies of them.
 */
#include "Platform/Base/UIServices.h"

#include <cerrno>
#include <mutex>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vex::platform {

namespace {

class NoUIServices : public UIServices {
public:
    // A default AlertAnswer is button 0, the first button, not suppressed.
    AlertAnswer RunAlert(const AlertRequest&) override { return {}; }
    std::vector<std::string> RunOpenPanel(const PanelRequest&) override { return {}; }
    std::optional<std::string> RunSavePanel(const PanelRequest&) override { return std::nullopt; }
    std::optional<std::string> RunFolderPanel(const PanelRequest&) override { return std::nullopt; }
    std::optional<std::string> RunColourPanel(const std::string&, WindowHandle) override { return std::nullopt; }
    void CloseColourPanel() override {}
    // Opening in the workspace still works without a window layer.
    bool OpenInWorkspace(const std::string& pathOrAddress) override { return OpenWithXdgOpen(pathOrAddress); }
};

std::unique_ptr<UIServices>& Installed()
{
    // Created on first use, so UI() works before any SetUIServices.
    static std::unique_ptr<UIServices> services = std::make_unique<NoUIServices>();
    return services;
}

std::mutex g_hooksMutex;
ShapeEditorHooks g_hooks;

// member picks which hook to run; an unset hook does nothing.
void CallHook(std::function<void()> ShapeEditorHooks::*member)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(g_hooksMutex);
        // Copied under the lock and called after it is released, so a hook may call
        // SetShapeEditorHooks without deadlocking on the non-recursive mutex.
        hook = g_hooks.*member;
    }
    if (hook)
        hook();
}

}  // namespace

UIServices& UI() { return *Installed(); }

std::unique_ptr<UIServices> SetUIServices(std::unique_ptr<UIServices> services)
{
    std::unique_ptr<UIServices> old = std::move(Installed());
    // Null installs a fresh no-op set, so UI() never dereferences null; references taken from UI()
    // earlier still point at the returned object.
    Installed() = services ? std::move(services) : std::make_unique<NoUIServices>();
    return old;
}

bool OpenWithXdgOpen(const std::string& pathOrAddress)
{
    if (pathOrAddress.empty())
        return false;
    pid_t child = 0;
    // The path goes in as its own argument with no shell, so spaces or shell characters in it are
    // not interpreted.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(pathOrAddress.c_str()), nullptr};
    // posix_spawnp searches PATH; true only means xdg-open started, not that it could open the
    // path.
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reaped beside us, so the opener never waits on it nor leaves a zombie.
    std::thread([child] {
        int status = 0;
        // Retries waitpid when a signal interrupts it, so the child is reaped.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void SetShapeEditorHooks(ShapeEditorHooks hooks)
{
    std::lock_guard lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

void ShapeEditorShowAllInspectors() { CallHook(&ShapeEditorHooks::showAllInspectors); }
void ShapeEditorHideAllInspectors() { CallHook(&ShapeEditorHooks::hideAllInspectors); }
void ShapeEditorClearTmpFiles() { CallHook(&ShapeEditorHooks::clearTmpFiles); }
void ShapeEditorClose() { CallHook(&ShapeEditorHooks::close); }

}  // namespace vex::platform
