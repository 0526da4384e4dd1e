// The window tests' program: one GUI application on the offscreen platform,
// with the user's folders (home, configuration, cache, data) in a scratch
// folder of this process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Base/Resources.h"
#include "Platform/Qt/GuiApplication.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/UI/UiTest_test.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/vexorin-ui-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (!scratch)
        return 1;
    const std::string root = scratch;
    for (const char* folder : {"/home", "/home/Desktop", "/home/Documents", "/home/Downloads"})
        std::filesystem::create_directories(root + folder);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    RegisterApplicationHooks();
    int rc = 0;
    {
        vex::platform::GuiApplication app(argc, argv, true);
        vex::platform::LoadStringTables();
        rc = RUN_ALL_TESTS();
        vex::test::ReleaseSharedWindows();
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
