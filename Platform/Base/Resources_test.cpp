/*
 * Points VEXORIN_RESOURCES at a scratch folder to check folder lookup, resource paths and string
 * table loading, then checks that naming a missing folder turns all three off.
 */
#include "Platform/Base/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/ScopedEnv_test.h"
#include "Platform/testsupport/TestSupport.h"

namespace {

TEST(ResourceFolder, FindsResourcesAndReadsEveryWellFormedStringTable)
{
    vex::test::ScratchDir scratch;
    std::filesystem::create_directories(scratch.file("strings"));
    std::ofstream(scratch.file("Logo.png")) << "png";
    std::ofstream(scratch.file("strings/ResourceTestLocal.json")) << R"({"Open": "Open...", "Count": 3})";
    std::ofstream(scratch.file("strings/BrokenLocal.json")) << R"({"Open": )";
    std::ofstream(scratch.file("strings/.HiddenLocal.json")) << R"({"Open": "hidden"})";
    vex::test::ScopedEnv env("VEXORIN_RESOURCES", scratch.path().c_str());

    // ResourceFolder strips the trailing '/', which the comparison adds back.
    EXPECT_EQ(vex::platform::ResourceFolder() + "/", scratch.path());
    EXPECT_EQ(vex::platform::PathForResource("Logo", "png"), scratch.file("Logo.png"));
    EXPECT_EQ(vex::platform::PathForResource("Missing", "png"), "");
    // The name contains '/', so it is refused before any file check.
    EXPECT_EQ(vex::platform::PathForResource("../" + scratch.path(), "png"), "") << "names are one component";
    // One table: the broken one fails to parse and the hidden one is skipped.
    EXPECT_EQ(vex::platform::LoadStringTables(), 1);
    EXPECT_STREQ(GetLocalString("ResourceTestLocal", "Open"), "Open...");
    EXPECT_STREQ(GetLocalString("ResourceTestLocal", "Count"), "Count") << "only texts are taken";
    // The broken table was never registered, so the lookup is expected to give the key itself
    // back.
    EXPECT_STREQ(GetLocalString("BrokenLocal", "Open"), "Open");
}

TEST(ResourceFolder, NamedFolderThatIsMissingGivesNone)
{
    vex::test::ScopedEnv env("VEXORIN_RESOURCES", "/nonexistent/resources");
    EXPECT_EQ(vex::platform::ResourceFolder(), "");
    EXPECT_EQ(vex::platform::PathForResource("VexorinSplash", "png"), "");
    // No folder means no tables and no fallback to the installed or build-tree folders.
    EXPECT_EQ(vex::platform::LoadStringTables(), 0);
}

}  // namespace
