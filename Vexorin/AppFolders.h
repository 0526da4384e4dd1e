// The desktop program's folders and their clean-ups: the cache root (which
// holds the temporary folder), the start-up and quit removals, the lock that
// keeps one running program from removing another's files, and the folders
// the file navigator lists.
#pragma once

#include <string>
#include <vector>

namespace vex::app {

// The cache root (the user's cache folder + "/vexorin"); empty without a home.
std::string CacheRoot();

// Removes, below `root`, every folder or file named exactly "ResourcePreview",
// "swfTemp" or "mSwfTemp" with everything below it. The whole listing is made
// before anything is removed; errors are ignored. Answers how many went.
int RemoveStalePreviewFolders(const std::string& root);

// Removes every entry of `folder` whose name does not begin with "." (a link
// is removed, never followed). Folders go through the guarded delete, so only
// ones inside the application's folders are removed. Answers how many went.
int RemoveVisibleEntries(const std::string& folder);

// Removes a whole application folder through the guarded delete.
bool RemoveAppFolder(const std::string& folder);

// True for a path whose extension is swf, flv or f4v in any case.
bool IsMovieFileForOpen(const std::string& path);

// Device folders: every folder (after following links) directly below each
// of `roots`, roots in order, entries in the order the listing gives.
std::vector<std::string> DevicePathsUnder(const std::vector<std::string>& roots);
// The same below /media/$USER, /run/media/$USER and /mnt.
std::vector<std::string> DevicePaths();

// Held while the program runs: a shared lock on a file in the cache root.
// Clean-ups of shared folders ask for it exclusively first, which succeeds
// only when no other running program holds it.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the cache root when missing and takes the shared lock; false
    // when that is not possible (clean-ups are then skipped).
    bool Acquire(const std::string& cacheRoot);
    // Turns the shared lock exclusive when no one else holds it; false
    // otherwise (the shared lock is kept).
    bool TryExclusive();
    // Back to shared after an exclusive clean-up.
    void Shared();
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace vex::app
