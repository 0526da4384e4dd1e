/*
 * Finds the user's home, configuration folder and named user folders from the environment, the
 * account database and user-dirs.dirs. HomeFolder falls back from $HOME to the account's entry;
 * ConfigHome and UserFolderPath build on it, and PlacePaths keeps only the results that are
 * existing folders. Nothing is cached: each call reads the environment, and UserFolderPath reads
 * the settings file again.
 */
#include "Platform/Base/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "KMCommon/MacCommon/FileUtil.h"

namespace vex::platform {

namespace {

// The settings file is a few lines; anything longer is not ours to read whole.
constexpr size_t kMaxSettingsLine = 4096;
// At most 256 lines are looked at, and a longer line is skipped rather than parsed.
constexpr int kMaxSettingsLines = 256;

struct FolderRow {
    UserFolder which;
    const char* settingsKey;
    const char* fallbackName;
};

// Each UserFolder value maps to its settings key and its fallback name under home.
constexpr FolderRow kFolders[] = {
    {UserFolder::kDesktop, "XDG_DESKTOP_DIR", "Desktop"},
    {UserFolder::kDocuments, "XDG_DOCUMENTS_DIR", "Documents"},
    {UserFolder::kDownload, "XDG_DOWNLOAD_DIR", "Downloads"},
};

std::string StripTrailingSlashes(std::string path)
{
    // A lone "/" is kept as the root; "/srv/docs/" becomes "/srv/docs".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The value of `key` in user-dirs.dirs: lines KEY="$HOME/sub" or KEY="/abs",
// with backslash escapes. Empty when the file or a usable line is missing.
std::string ReadFolderSetting(const std::string& file, const std::string& key, const std::string& home)
{
    std::ifstream in(file);
    std::string line;
    for (int n = 0; n < kMaxSettingsLines && std::getline(in, line); ++n) {
        if (line.size() > kMaxSettingsLine)
            continue;
        size_t p = line.find_first_not_of(" \t");
        // Leading blanks are allowed; the key must be followed directly by `="`, so
        // "XDG_DESKTOP_DIRX=..." fails the next check.
        if (p == std::string::npos || line.compare(p, key.size(), key) != 0)
            continue;
        p += key.size();
        if (line.compare(p, 2, "=\"") != 0)
            continue;
        std::string value;
        bool closed = false;
        for (p += 2; p < line.size(); ++p) {
            // A backslash takes the next character literally; one at the very end of the line is
            // kept as itself.
            if (line[p] == '\\' && p + 1 < line.size()) {
                value += line[++p];
            } else if (line[p] == '"') {
                closed = true;
                break;
            } else {
                value += line[p];
            }
        }
        // A line without its closing quote is skipped, and later lines may still supply the key.
        if (!closed)
            continue;
        // "$HOME" counts only alone or before '/', so "$HOMEWORK/x" is refused; with home "/h",
        // "$HOME/Desk/" gives "/h/Desk". The first usable line wins.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            return StripTrailingSlashes(home + value.substr(5));
        // Any other value must be absolute; relative values are skipped.
        if (!value.empty() && value[0] == '/')
            return StripTrailingSlashes(value);
    }
    return std::string();
}

}  // namespace

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return StripTrailingSlashes(home);
    // sysconf answers -1 when there is no set limit, so a 16384-byte buffer is used instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    struct passwd pw;
    struct passwd* found = nullptr;
    // `found` stays null when the account has no entry, and an empty home directory also counts as
    // none.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return StripTrailingSlashes(found->pw_dir);
    return std::string();
}

std::string ConfigHome()
{
    // Only an absolute value counts; an empty or relative one falls back to home + "/.config".
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v == '/')
        return StripTrailingSlashes(v);
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.config";
}

std::string UserFolderPath(UserFolder which)
{
    const std::string home = HomeFolder();
    if (home.empty())
        return home;
    for (const FolderRow& row : kFolders) {
        if (row.which != which)
            continue;
        std::string set = ReadFolderSetting(ConfigHome() + "/user-dirs.dirs", row.settingsKey, home);
        return set.empty() ? home + "/" + row.fallbackName : set;
    }
    // Reached only for a UserFolder value that has no row in kFolders.
    return std::string();
}

std::vector<std::string> PlacePaths()
{
    std::vector<std::string> places;
    // The list order fixes the order of the places; PathIsDirectory drops the paths that are
    // missing or not folders.
    for (const std::string& p : {UserFolderPath(UserFolder::kDesktop), HomeFolder(),
                                 UserFolderPath(UserFolder::kDocuments),
                                 UserFolderPath(UserFolder::kDownload)}) {
        if (!p.empty() && PathIsDirectory(p))
            places.push_back(p);
    }
    return places;
}

}  // namespace vex::platform
