// The desktop program's two commands. Their windows live in the separate
// program vexorin-ui beside this one, so that the headless commands never
// load the window libraries; these entries check the command line and hand
// it over unchanged.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <unistd.h>

#include "Vexorin/Commands.h"

namespace vex::app {

namespace {

std::string SiblingProgram(const char* name)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string path(self, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + name;
}

int HandOver(CommandContext& ctx, const char* command, const std::vector<std::string>& words)
{
    const std::string program = SiblingProgram("vexorin-ui");
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        ctx.err << "vexorin: " << command << ": the desktop program (vexorin-ui) is not installed beside vexorin\n";
        return kExitFailed;
    }
    ctx.out.flush();
    ctx.err.flush();
    std::vector<std::string> args = {program, command};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    ctx.err << "vexorin: " << command << ": cannot start " << program << ": " << std::strerror(errno) << '\n';
    return kExitFailed;
}

// The words after the command, as given (positional words and options).
std::vector<std::string> Words(const CommandArgs& args)
{
    std::vector<std::string> words;
    for (const auto& [name, value] : args.options) {
        words.push_back("--" + name);
        words.push_back(value);
    }
    for (const std::string& flag : args.flags)
        words.push_back("--" + flag);
    words.push_back("--");
    words.insert(words.end(), args.positional.begin(), args.positional.end());
    return words;
}

}  // namespace

bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

int RunWindow(CommandContext& ctx)
{
    if (!HasDisplay()) {
        ctx.err << "vexorin: window: no display to open a window on (vexorin screenshot draws the windows "
                   "into a PNG file without one)\n";
        return kExitFailed;
    }
    return HandOver(ctx, "window", Words(ctx.args));
}

int RunScreenshot(CommandContext& ctx)
{
    return HandOver(ctx, "screenshot", Words(ctx.args));
}

}  // namespace vex::app
