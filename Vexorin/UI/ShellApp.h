// The desktop program's two commands, run in the window program.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class MyDocument;
class ShowPreferenceController;

namespace vex::app {

// The launch of the shell in order, up to the event loop: the delegate, its
// preparations, the document and its main window (unless the FLA-only mode
// applies), the handed-over movies, the end of launch. Dying, it closes the
// shared windows, then the document, then the delegate.
class DesktopShell {
public:
    DesktopShell();
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    void Launch(const std::vector<std::string>& movies);
    void Quit();
    ShowPreferenceController& delegate() { return *m_delegate; }
    MyDocument& document() { return *m_document; }

private:
    std::unique_ptr<ShowPreferenceController> m_delegate;
    std::unique_ptr<MyDocument> m_document;
};

// "window [MOVIE...] [-fla MOVIE]" and "screenshot [MOVIE] --out FILE.png
// [--window NAME] [--size WxH] [--wait SEC]"; `words` follow the command name.
int RunWindowProgram(const std::vector<std::string>& words, int& argc, char** argv, std::ostream& err);
int RunScreenshotProgram(const std::vector<std::string>& words, int& argc, char** argv, std::ostream& err);

// The window program's command line (without the program's name).
int RunUiCommandLine(const std::vector<std::string>& args, int& argc, char** argv, std::ostream& err);

}  // namespace vex::app
