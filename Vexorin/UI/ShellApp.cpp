/*
 * Runs the two windowed commands of the vexorin program, "window" and "screenshot", and owns the
 * DesktopShell that both use to bring up the document. RunUiCommandLine picks a command by its
 * first word. That command parses its words against its own CommandInfo, reports misuse through
 * Usage, and only then creates the GUI application and loads the string tables before launching a
 * shell. DesktopShell keeps the preference delegate for its whole life and creates MyDocument in
 * Launch, which runs the delegate's launch hooks around the document's window and the movies to
 * open. window runs the event loop until quit, while screenshot waits for the GUI to go idle,
 * grabs one window and writes it out as a PNG.
 */
#include "Vexorin/UI/ShellApp.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QWidget>
#include <cmath>
#include <ostream>
#include <sys/stat.h>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Resources.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Qt/GuiApplication.h"
#include "Vexorin/Commands.h"
#include "Vexorin/UI/DBPrefsWindowController.h"
#include "Vexorin/UI/MyDocument.h"
#include "Vexorin/UI/Notifications.h"
#include "Vexorin/UI/PreferenceController.h"
#include "Vexorin/UI/ShowPreferenceController.h"
#include "Vexorin/UI/SplashController.h"

namespace vex::app {

// The window command refuses to start when this answers false.
bool HasDisplay();

namespace {

// Linear search by name that gives null when nothing matches. The two Run functions dereference
// its result straight away, so "window" and "screenshot" must be present in Commands().
const CommandInfo* FindCommand(const char* name)
{
    for (const CommandInfo& c : Commands())
        if (std::string(c.name) == name)
            return &c;
    return nullptr;
}

// Returns kExitUsage so that callers can return its result directly.
int Usage(std::ostream& err, const CommandInfo& cmd, const std::string& reason)
{
    err << "vexorin " << cmd.name << ": " << reason << "\nusage: vexorin " << cmd.usage << '\n';
    return kExitUsage;
}

// Splits at the first x or X, and each side must be 1 to 5 digits with a value from 1 to 16384.
// For example, "800x600" gives 800 and 600, while "0x10" and "123456x1" fail. The length limit is
// checked before stoi runs, so stoi can never overflow. width may already be set when height
// fails.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    auto number = [](const std::string& s, int& out) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoi(s);
        return out >= 1 && out <= 16384;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// strtod must consume the whole text, and the value must be finite and from 0 to 3600. So "1.5"
// passes, "5s" fails on the trailing character, and "inf" fails the finiteness check.
bool ParseSeconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 3600;
}

// The PNG is encoded in memory first, so a failed encoding returns false without touching the
// path. Only complete bytes reach WriteFileAtomic.
bool WritePng(const QImage& image, const std::string& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    return WriteFileAtomic(path, bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

DesktopShell::DesktopShell() : m_delegate(std::make_unique<ShowPreferenceController>()) {}

// The explicit resets fix the teardown order. The shared preference and splash controllers are
// released first, then the document, which was loaded with the delegate, then the delegate.
DesktopShell::~DesktopShell()
{
    PreferenceController::ReleaseShared();
    SplashController::ReleaseShared();
    m_document.reset();
    m_delegate.reset();
}

// The delegate's will-finish hook runs before the document exists. Each movie is opened after the
// window has loaded and before did-finish.
void DesktopShell::Launch(const std::vector<std::string>& movies)
{
    m_delegate->applicationWillFinishLaunching();
    m_document = std::make_unique<MyDocument>();
    if (m_document->windowNibName())
        m_document->LoadWindow(*m_delegate);
    for (const std::string& movie : movies)
        m_delegate->openFile(movie);
    m_delegate->applicationDidFinishLaunching();
}

void DesktopShell::Quit() { m_delegate->applicationWillTerminate(); }

// A "-fla MOVIE" pair becomes the defaults argument domain, and every other word is a movie to
// open. For example, {"a.swf", "-fla", "b.fla"} gives movies {"a.swf"} and domain {"-fla",
// "b.fla"}. A trailing "-fla" with no movie after it is a usage error.
int RunWindowProgram(const std::vector<std::string>& words, int& argc, char** argv, std::ostream& err)
{
    const CommandInfo& cmd = *FindCommand("window");
    CommandArgs args;
    std::string error;
    if (!ParseCommandArgs(cmd, words, args, error))
        return Usage(err, cmd, error);
    std::vector<std::string> movies;
    std::vector<std::string> domain;
    for (size_t i = 0; i < args.positional.size(); ++i) {
        if (args.positional[i] == "-fla") {
            if (i + 1 >= args.positional.size())
                return Usage(err, cmd, "-fla needs a movie");
            domain = {"-fla", args.positional[++i]};
        } else {
            movies.push_back(args.positional[i]);
        }
    }
    vex::platform::UserDefaults::SetArguments(domain);
    if (!HasDisplay()) {
        err << "vexorin: window: no display to open a window on (vexorin screenshot draws the windows "
               "into a PNG file without one)\n";
        return kExitFailed;
    }
    vex::platform::GuiApplication app(argc, argv, false);
    vex::platform::LoadStringTables();
    int rc = kExitOk;
    {
        DesktopShell shell;
        shell.Launch(movies);
        switch (shell.document().flaOnlyResult()) {
        case MyDocument::FlaOnly::kUnreadable:
            err << "vexorin: " << domain[1] << ": cannot be read as a movie\n";
            return kExitFailed;
        case MyDocument::FlaOnly::kUnavailable:
            err << "vexorin: window: the FLA export window is not available yet\n";
            return kExitFailed;
        default:
            break;
        }
        rc = app.Exec();
        shell.Quit();
    }
    // Any nonzero result from the event loop becomes kExitFailed.
    return rc == 0 ? kExitOk : kExitFailed;
}

// Options are checked before any GUI exists. --out is required, --window defaults to main, and
// --wait defaults to 20 seconds. A movie, when given, must be an existing regular file.
int RunScreenshotProgram(const std::vector<std::string>& words, int& argc, char** argv, std::ostream& err)
{
    const CommandInfo& cmd = *FindCommand("screenshot");
    CommandArgs args;
    std::string error;
    if (!ParseCommandArgs(cmd, words, args, error))
        return Usage(err, cmd, error);
    if (args.positional.size() > 1)
        return Usage(err, cmd, "give at most one movie");
    const std::string out = args.Option("out");
    if (out.empty())
        return Usage(err, cmd, "--out FILE.png is required");
    const std::string which = args.Option("window", "main");
    if (which != "main" && which != "prefs" && which != "splash")
        return Usage(err, cmd, "--window takes main, prefs or splash");
    int width = 0, height = 0;
    if (args.HasOption("size") && !ParseSize(args.Option("size"), width, height))
        return Usage(err, cmd, "--size takes WIDTHxHEIGHT, each 1 to 16384");
    double wait = 20;
    if (args.HasOption("wait") && !ParseSeconds(args.Option("wait"), wait))
        return Usage(err, cmd, "--wait takes seconds, 0 to 3600");
    const std::string movie = args.positional.empty() ? std::string() : args.positional[0];
    if (!movie.empty()) {
        struct stat st {};
        if (stat(movie.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            err << "vexorin: " << movie << ": no such movie file\n";
            return kExitFailed;
        }
    }
    // Clears the defaults arguments, so no -fla domain from elsewhere applies to the screenshot.
    vex::platform::UserDefaults::SetArguments({});

    vex::platform::GuiApplication app(argc, argv, true);
    vex::platform::LoadStringTables();
    DesktopShell shell;
    shell.Launch({});
    if (!movie.empty()) {
        // Posting kSelectMovieInfoTab right after the open makes the main window show the Movie
        // Info tab in the shot.
        vex::platform::NotificationCenter::DefaultCenter().Post(kNewResourceTreeForOpen, movie);
        vex::platform::NotificationCenter::DefaultCenter().Post(kSelectMovieInfoTab);
    }
    app.WaitUntilIdle(wait);
    QWidget* target = nullptr;
    if (which == "main") {
        target = shell.document().mainWindow();
    } else if (which == "prefs") {
        shell.delegate().showPreference();
        target = PreferenceController::sharedPrefsWindowController().window();
    } else {
        target = SplashController::sharedSplashWinController().window();
        target->show();
    }
    // After a resize the program waits again so the layout settles before the grab.
    if (width > 0) {
        target->resize(width, height);
        app.WaitUntilIdle(wait);
    }
    QImage image = target->grab().toImage();
    // If the window did not take the exact size asked, the image is scaled to it, ignoring aspect
    // ratio, so the file always has the requested dimensions.
    if (width > 0 && image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) {
        err << "vexorin: screenshot: the window " << which << " could not be drawn\n";
        return kExitFailed;
    }
    if (!WritePng(image, out)) {
        err << "vexorin: " << out << ": cannot be written\n";
        return kExitFailed;
    }
    return kExitOk;
}

// Gives kExitUsage when the first word is neither command or when there are no words at all.
int RunUiCommandLine(const std::vector<std::string>& args, int& argc, char** argv, std::ostream& err)
{
    if (!args.empty() && args[0] == "window")
        return RunWindowProgram({args.begin() + 1, args.end()}, argc, argv, err);
    if (!args.empty() && args[0] == "screenshot")
        return RunScreenshotProgram({args.begin() + 1, args.end()}, argc, argv, err);
    err << "vexorin-ui: give the command window or screenshot (see vexorin --help)\n";
    return kExitUsage;
}

}  // namespace vex::app
