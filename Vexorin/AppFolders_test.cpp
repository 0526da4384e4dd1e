/*
 * Tests the movie-extension check, and tests that two InstanceLocks, even in one process, keep
 * each other from the exclusive lock.
 */
#include "Vexorin/AppFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(AppFolders, MoviesForOpenAreSwfFlvAndF4vInAnyCase)
{
    // "/m.swf/movie" checks that a dot in a folder name is ignored, and "/m/a.swf.txt" that only
    // the last extension counts.
    const std::pair<const char*, bool> cases[] = {
        {"/m/a.swf", true},   {"/m/a.SWF", true},       {"/m/b.Flv", true},     {"/m/c.f4V", true},
        {"/m/notes.txt", false}, {"/m/swf", false},     {"/m.swf/movie", false}, {"/m/a.swf.txt", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(vex::app::IsMovieFileForOpen(path), expected) << path;
}

TEST(AppFolders, ExclusiveOnlyWhenNoOtherProgramHoldsTheLock)
{
    char pattern[] = "/tmp/vexorin-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = std::string(pattern) + "/cache";
    // Each object opens its own descriptor, and flock locks taken through separate opens conflict
    // even within one process.
    vex::app::InstanceLock mine, other;
    ASSERT_TRUE(mine.Acquire(root));
    EXPECT_TRUE(mine.TryExclusive());
    mine.Shared();
    ASSERT_TRUE(other.Acquire(root));
    EXPECT_FALSE(mine.TryExclusive());
    EXPECT_FALSE(other.TryExclusive());
    other.Release();
    // With other released, mine is the only holder left.
    EXPECT_TRUE(mine.TryExclusive());
    mine.Release();
    std::filesystem::remove_all(pattern);
}

}  // namespace
