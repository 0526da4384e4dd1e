/*
 * Tests the user folders against a scratch home provided by the fixture: which places are listed
 * and in what order, how user-dirs.dirs moves the named folders, which settings lines are refused,
 * and where the configuration folder is.
 */
#include "Platform/Base/UserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Platform/testsupport/TestSupport.h"

namespace vex::platform {
namespace {

class UserFoldersTest : public ::testing::Test {
protected:
    // Creates a folder under the scratch home so that PathIsDirectory finds it.
    void Make(const std::string& sub) { ::mkdir((m_home + "/" + sub).c_str(), 0700); }
    void Settings(const std::string& text)
    {
        ::mkdir(m_scratch.config().c_str(), 0700);
        std::ofstream(m_scratch.config() + "/user-dirs.dirs") << text;
    }

    // m_scratch is declared before m_home, so it is built first and m_home can read from it.
    vex::test::ScratchHome m_scratch{false};
    const std::string m_home = m_scratch.home();
};

TEST_F(UserFoldersTest, PlacePathsListTheFoldersThatExistInOrder)
{
    // No named folder exists yet, so home is the only place listed.
    EXPECT_EQ(PlacePaths(), std::vector<std::string>{m_home});
    // Created in reverse order, to show that the listed order comes from PlacePaths and not from
    // creation.
    Make("Downloads");
    Make("Documents");
    Make("Desktop");
    EXPECT_EQ(PlacePaths(), (std::vector<std::string>{m_home + "/Desktop", m_home,
                                                      m_home + "/Documents", m_home + "/Downloads"}));
}

TEST_F(UserFoldersTest, FolderSettingsMoveTheNamedFolders)
{
    EXPECT_EQ(UserFolderPath(UserFolder::kDesktop), m_home + "/Desktop");
    // The music line has no row and is ignored, "/srv/docs/" loses its trailing slash, and the
    // escaped quote stays in the name.
    Settings("# written by the desktop\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/Down\\\"loads\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(UserFolderPath(UserFolder::kDesktop), m_home + "/Schreibtisch");
    EXPECT_EQ(UserFolderPath(UserFolder::kDocuments), "/srv/docs");
    EXPECT_EQ(UserFolderPath(UserFolder::kDownload), m_home + "/Down\"loads");
}

TEST_F(UserFoldersTest, UnusableSettingsFallBack)
{
    // Each line is unusable for a different reason: no quotes, "$HOMEWORK" instead of "$HOME", and
    // no closing quote.
    Settings("XDG_DESKTOP_DIR=relative/path\n"
             "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n"
             "XDG_DOWNLOAD_DIR=\"/unterminated\n");
    EXPECT_EQ(UserFolderPath(UserFolder::kDesktop), m_home + "/Desktop");
    EXPECT_EQ(UserFolderPath(UserFolder::kDocuments), m_home + "/Documents");
    EXPECT_EQ(UserFolderPath(UserFolder::kDownload), m_home + "/Downloads");
}

TEST_F(UserFoldersTest, ConfigHome)
{
    EXPECT_EQ(ConfigHome(), m_scratch.config());
    // An empty value is not absolute, so ConfigHome falls back to home.
    vex::test::ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(ConfigHome(), m_home + "/.config");
}

}  // namespace
}  // namespace vex::platform
