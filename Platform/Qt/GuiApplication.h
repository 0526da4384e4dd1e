// The one GUI application of a window program or a window test: created on
// the offscreen platform when asked (QT_QPA_PLATFORM set before it exists),
// with shared OpenGL contexts for web views. Installs the main-thread
// dispatcher and the desktop's UI services, and removes both when it dies.
#pragma once

#include <memory>

namespace vex::platform {

class UIServices;

class GuiApplication {
public:
    // `argc` must outlive the object. `offscreen`: draw without a display
    // (unless QT_QPA_PLATFORM already names a platform).
    GuiApplication(int& argc, char** argv, bool offscreen);
    ~GuiApplication();
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

    // Runs the event loop until quit; answers the exit code.
    int Exec();
    // Runs events until nothing is left to do twice in a row or `seconds`
    // have passed.
    void WaitUntilIdle(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The Qt implementation of the UI services.
std::unique_ptr<UIServices> MakeQtUIServices();

}  // namespace vex::platform
