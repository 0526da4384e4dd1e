/*
 * Checks that the registered hooks answer paths built from HOME, and labels from the table, with
 * unknown labels given back unchanged.
 */
#include "Vexorin/AppHooks.h"

#include <gtest/gtest.h>

#include <string>

#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/ScopedEnv_test.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ApplicationHooks, AnswerFoldersAndLabels)
{
    vex::test::ScopedEnv home("HOME", "/home/someone");
    // Unsetting the XDG variables makes both paths fall back to HOME.
    vex::test::ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    vex::test::ScopedEnv data("XDG_DATA_HOME", nullptr);
    RegisterApplicationHooks();
    EXPECT_EQ(ForLib_GetTempPath(), "/home/someone/.cache/vexorin/Library/");
    EXPECT_EQ(ForLib_GetLogPath(), "/home/someone/.local/share/vexorin/Logs/");
    EXPECT_STREQ(my_GetLocalString("ResTree : Shape"), "Shapes");
    EXPECT_STREQ(my_GetLocalString("No such label"), "No such label");
    {
        vex::test::ScopedEnv noHome("HOME", nullptr);
        // Without HOME, the temporary path is empty rather than a bare "/Library/".
        EXPECT_EQ(ForLib_GetTempPath(), "");
    }
    EXPECT_TRUE(EndsWith(ForLib_GetLogPath(), "/"));
    // Registers default hooks, so later tests in the process do not see these ones.
    RegisterLibHooks(LibHooks());
}

}  // namespace
