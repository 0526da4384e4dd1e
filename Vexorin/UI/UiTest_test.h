// Helpers of the window tests.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KMCommon/common/AppHooks.h"
#include "Platform/Base/UIServices.h"
#include "Platform/testsupport/ScriptedUIServices_test.h"
#include "Vexorin/UI/PreferenceController.h"
#include "Vexorin/UI/SplashController.h"

#ifndef VEX_UI_SHOTS_DIR
#define VEX_UI_SHOTS_DIR "ui-shots"
#endif

extern char** environ;

namespace vex::test {

inline void ReleaseSharedWindows()
{
    PreferenceController::ReleaseShared();
    SplashController::ReleaseShared();
}

// Installs scripted UI services for a test and the Qt ones again after it.
class ScopedScriptedUI {
public:
    ScopedScriptedUI()
    {
        auto services = std::make_unique<ScriptedUIServices>();
        m_services = services.get();
        m_previous = vex::platform::SetUIServices(std::move(services));
    }
    ~ScopedScriptedUI() { vex::platform::SetUIServices(std::move(m_previous)); }
    ScriptedUIServices& operator*() const { return *m_services; }
    ScriptedUIServices* operator->() const { return m_services; }

private:
    ScriptedUIServices* m_services = nullptr;
    std::unique_ptr<vex::platform::UIServices> m_previous;
};

// Runs the event loop until `done` holds or 10 s have passed.
template <typename Done>
bool WaitFor(Done done)
{
    return QTest::qWaitFor(done, 10000);
}

// Grabs the widget into build/ui-shots/NAME.png and answers the path.
inline std::string Shot(QWidget* widget, const std::string& name)
{
    std::filesystem::create_directories(VEX_UI_SHOTS_DIR);
    const std::string path = std::string(VEX_UI_SHOTS_DIR) + "/" + name + ".png";
    widget->grab().toImage().save(QString::fromStdString(path), "PNG");
    return path;
}

// Standard output of a program started with an argument vector.
inline std::string RunProgram(const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (rc == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return out;
}

// "WIDTH HEIGHT" of a PNG as ImageMagick reads it.
inline std::string ImageSize(const std::string& png)
{
    return RunProgram({"convert", png, "-format", "%w %h", "info:"});
}

// One pixel as ImageMagick reads it: "R,G,B,A" in 0..255.
inline std::vector<int> ImagePixel(const std::string& png, int x, int y)
{
    const std::string text = RunProgram({"convert", png, "-alpha", "on", "-format",
                                         "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                             "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                                             std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) +
                                             "," + std::to_string(y) + "}.b)],%[fx:int(255*p{" +
                                             std::to_string(x) + "," + std::to_string(y) + "}.a)]",
                                         "info:"});
    std::vector<int> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        values.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return values;
}

// Python's reading of a JSON member path of the user's defaults file:
// repr(value) and its type name, e.g. "16 int".
inline std::string DefaultsMember(const std::string& file, const std::string& key)
{
    return RunProgram({"/usr/bin/python3", "-c",
                       "import json,sys\n"
                       "d=json.load(open(sys.argv[1]))['User Preferences']\n"
                       "v=d.get(sys.argv[2])\n"
                       "print(repr(v), type(v).__name__, end='')\n",
                       file, key});
}

}  // namespace vex::test
