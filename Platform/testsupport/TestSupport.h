// Helpers for the unit tests: where the shared test movies are, scratch folders,
// and whole-file reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KMCommon/common/ScopedEnv_test.h"

namespace vex::test {

// Folder of the shared test movies; empty when it is not there.
std::string FixturesDir();

// The repository's folder, ending in '/' (__FILE__ may be relative to the
// build folder, which is not where the tests run).
std::string SourceDir();

// Full path of a fixture file (relative to the fixtures folder); empty when the
// fixtures folder is missing.
std::string Fixture(const std::string& relative);

// Every file below the fixtures folder whose name ends in `extension`
// (".swf"), by path; empty when the folder is missing.
std::vector<std::string> FixtureFiles(const std::string& extension);

// Reads a whole file; empty on failure.
std::vector<uint8_t> ReadFile(const std::string& path);

// A fresh folder under the system temp folder, removed with its contents when
// the object dies. Path ends with '/'.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// A scratch home for code that keeps user files: HOME is scratch + "home"
// (with Desktop, Documents and Downloads unless told otherwise) and
// XDG_CONFIG_HOME is scratch + "config" (not created); both are restored when
// the object dies.
class ScratchHome {
public:
    explicit ScratchHome(bool withPlaceFolders = true);
    const std::string& home() const { return m_home; }    // no trailing '/'
    const std::string& config() const { return m_config; }  // no trailing '/'
    const ScratchDir& dir() const { return m_dir; }

private:
    ScratchDir m_dir;
    std::string m_home;
    std::string m_config;
    ScopedEnv m_envHome;
    ScopedEnv m_envConfig;
};

}  // namespace vex::test

// Skips the current test, saying why, when the shared fixtures are absent.
#define VEX_REQUIRE_FIXTURES()                                                    \
    do {                                                                          \
        if (::vex::test::FixturesDir().empty())                                   \
            GTEST_SKIP() << "shared test movies not found (set VEX_FIXTURES_DIR)"; \
    } while (0)
