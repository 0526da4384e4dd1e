/*
 * Manages the desktop program's folders. Clean-ups list their matches first, then remove each one
 * through RemoveEntry. Other helpers test movie extensions and list device folders below mount
 * roots. InstanceLock holds a flock lock on a ".running" file in the cache root: Acquire takes it
 * shared, TryExclusive and Shared switch its mode, and Release (also run by the destructor) closes
 * the descriptor.
 */
#include "Vexorin/AppFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"

namespace fs = std::filesystem;

namespace vex::app {

namespace {

// A file or a link goes by unlink, which never follows; a folder through the
// guarded delete.
bool RemoveEntry(const std::string& path)
{
    struct stat st {};
    // lstat describes a link itself, so a link to a folder is unlinked instead of being deleted
    // through.
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return DeleteAppFolderTree(path);
    return unlink(path.c_str()) == 0;
}

std::string UserName()
{
    const char* user = std::getenv("USER");
    // An unset or empty USER, or one holding '/', gives "". This way the /media paths built from
    // it stay below their parent.
    return user && *user && std::string(user).find('/') == std::string::npos ? user : "";
}

}  // namespace

std::string CacheRoot() { return GetAppCachesFolder(); }

int RemoveStalePreviewFolders(const std::string& root)
{
    if (root.empty())
        return 0;
    std::vector<fs::path> stale;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    // Matches are only collected here, because removing during the walk would disturb the
    // recursive iterator. An error while opening or stepping ends the walk and keeps what was
    // found.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "ResourcePreview" || name == "swfTemp" || name == "mSwfTemp")
            stale.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& path : stale)
        if (RemoveEntry(path.string()))
            ++removed;
    return removed;
}

int RemoveVisibleEntries(const std::string& folder)
{
    if (folder.empty())
        return 0;
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A leading dot spares hidden entries, such as the ".running" lock file when the folder is
        // the cache root.
        if (!name.empty() && name[0] != '.')
            entries.push_back(it->path().string());
    }
    int removed = 0;
    for (const std::string& path : entries)
        if (RemoveEntry(path))
            ++removed;
    return removed;
}

bool RemoveAppFolder(const std::string& folder) { return DeleteAppFolderTree(folder); }

bool IsMovieFileForOpen(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must come after the last slash: "/m.swf/movie" has no extension, and neither has
    // "/m/swf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "swf" || ext == "flv" || ext == "f4v";
}

std::vector<std::string> DevicePathsUnder(const std::vector<std::string>& roots)
{
    std::vector<std::string> paths;
    for (const std::string& root : roots) {
        std::error_code ec;
        for (fs::directory_iterator it(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code statError;
            // is_directory follows links. A broken link or a stat error gives false, so the entry
            // is skipped.
            if (fs::is_directory(it->path(), statError))
                paths.push_back(it->path().string());
        }
    }
    return paths;
}

std::vector<std::string> DevicePaths()
{
    std::vector<std::string> roots;
    if (const std::string user = UserName(); !user.empty()) {
        roots.push_back("/media/" + user);
        roots.push_back("/run/media/" + user);
    }
    roots.push_back("/mnt");
    return DevicePathsUnder(roots);
}

bool InstanceLock::Acquire(const std::string& cacheRoot)
{
    // Releasing first keeps a second Acquire from leaving the earlier descriptor open.
    Release();
    if (cacheRoot.empty() || !CheckPathAndCreate(cacheRoot + "/"))
        return false;
    const std::string path = cacheRoot + "/.running";
    // A program quitting may remove the root (and the file) between our open
    // and our lock: then lock the new file instead.
    for (int attempt = 0; attempt < 8; ++attempt) {
        CheckPathAndCreate(cacheRoot + "/");
        // O_NOFOLLOW refuses a link placed at ".running". O_CLOEXEC keeps started programs from
        // inheriting the descriptor, and with it the lock.
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        // This call waits while another program holds the lock exclusively.
        if (flock(fd, LOCK_SH) != 0) {
            close(fd);
            return false;
        }
        struct stat held {}, named {};
        // The same inode and device mean the locked file is still the one at the path. Otherwise
        // it was removed or replaced, and the loop tries again, up to 8 times.
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            m_fd = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

bool InstanceLock::TryExclusive()
{
    if (m_fd < 0)
        return false;
    // LOCK_NB makes the request return at once instead of waiting for the other holders.
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // A refused conversion may have dropped the shared lock: take it again.
    flock(m_fd, LOCK_SH);
    return false;
}

void InstanceLock::Shared()
{
    if (m_fd >= 0)
        flock(m_fd, LOCK_SH);
}

void InstanceLock::Release()
{
    if (m_fd >= 0) {
        close(m_fd);
        // Setting -1 makes Held false and makes a second Release do nothing.
        m_fd = -1;
    }
}

}  // namespace vex::app
