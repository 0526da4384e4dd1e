/*
 * Gives file-system helpers built on POSIX calls: temporary names from the mk*temp family, folder
 * creation that gives the app's own folders owner-only mode, writes that replace a file through a
 * same-folder temporary and rename, and removal of temporaries abandoned by earlier runs. Writers
 * lock their ".vextmp-" temporaries with flock; the cleanup only removes unlocked, old ones, and
 * HoldTempFile keeps a descriptor locked for the process's life. An OutputBudget scope sets
 * process-wide atomics that WriteFileAtomic and WriteNewSideFile draw from; once spent, every
 * later write fails until a new outermost budget begins. Path sanitising, containment checks and
 * date helpers complete it.
 */
#include "KMCommon/MacCommon/FileUtil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "KMCommon/common/AppHooks.h"

namespace fs = std::filesystem;

// Prepended by UA_WriteFile when its bom flag is set.
const unsigned char _g_mac_maccommon_utf8header[3] = {0xEF, 0xBB, 0xBF};

namespace {

// SafePathComponent cuts longer results to 200 - 9 = 191 bytes, or less to keep characters whole,
// then appends the 9-byte hash suffix, so no result exceeds 200 bytes.
constexpr size_t kMaxComponentBytes = 200;
constexpr size_t kHashSuffixBytes = 9;  // '_' and eight hex digits

// Writable copy of a template for the mk*temp family.
std::vector<char> Template(const std::string& s)
{
    // mkstemp and its relatives rewrite the X's in place, so they need a mutable, NUL-terminated
    // buffer rather than a string's storage.
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    return buf;
}

mode_t ProcessUmask()
{
    // umask() can only be read by changing it, which races with other
    // threads; the kernel reports it here instead.
    static mode_t mask = [] {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// The application's own folders, as absolute paths.
std::vector<std::string> AppOwnFolders()
{
    // Empty or relative entries are dropped, so that containment checks only compare absolute
    // roots.
    std::vector<std::string> roots;
    for (std::string r : {ForLib_GetTempPath(), ForLib_GetLogPath(), GetAppCachesFolder(),
                          GetAppSupportFolder()}) {
        if (!r.empty() && r[0] == '/')
            roots.push_back(std::move(r));
    }
    return roots;
}

bool IsInAppFolder(const std::string& path, const std::vector<std::string>& roots)
{
    for (const std::string& root : roots) {
        if (IsPathUnder(root, path))
            return true;
    }
    return false;
}

// Number of non-root components: "/" has none, "/a/b/" two.
size_t Depth(const fs::path& p)
{
    // "/home/user" counts 2. The empty element that a trailing separator yields is skipped.
    size_t n = 0;
    for (const auto& part : p.relative_path()) {
        if (!part.empty())
            ++n;
    }
    return n;
}

// Absolute, normalised form with symbolic links of the existing part
// resolved; empty when the system cannot tell.
fs::path Resolve(const std::string& p)
{
    // weakly_canonical resolves links only in the leading part that exists. The rest is kept and
    // normalised lexically, so paths not yet created can still be compared.
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec)
        return {};
    fs::path r = fs::weakly_canonical(abs, ec);
    if (ec)
        return {};
    return r.lexically_normal();
}

// Calls act(prefix) for every prefix of the path that ends before a '/';
// stops when act returns false.
template <typename Act>
bool ForEachFolderPrefix(const std::string& path, Act act)
{
    // "/a/b/c" yields "/a" and "/a/b". The last component is visited only when the path ends with
    // '/'. A relative "a/b" yields "a".
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (slash == 0 || path[slash - 1] == '/')
            continue;  // the root, or a doubled separator
        if (!act(path.substr(0, slash)))
            return false;
    }
    return true;
}

// Requires left >= 1. Gives the length of a well-formed UTF-8 sequence at p, or 0. Lead bytes C0,
// C1 and F5 and above are rejected, as is any continuation byte outside 80 to BF.
size_t Utf8SequenceLen(const unsigned char* p, size_t left)
{
    const unsigned char b = p[0];
    size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
             : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (n == 0 || n > left)
        return 0;
    // Second-byte limits that rule out over-long forms, surrogates and values
    // above U+10FFFF.
    const unsigned char c = n > 1 ? p[1] : 0;
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) ||
        (b == 0xF4 && c > 0x8F))
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

uint32_t Fnv1a(std::string_view s)
{
    // Each byte is xored in and then multiplied, giving a 32-bit hash used only to tell truncated
    // names apart.
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

// The unsigned argument is ignored. Four trailing characters (".tmp") stay fixed. The created file
// is closed but left on disk, so the name stays reserved. Returns 1 on success and 0 on failure.
int GetTempFileName(const std::string& dir, const std::string& prefix, unsigned, std::string& out)
{
    out.clear();
    std::vector<char> buf = Template(dir + prefix + "XXXXXX.tmp");
    int fd = mkostemps(buf.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return 0;
    ::close(fd);
    out = buf.data();
    return 1;
}

// Unlike GetTempFileName, returns 0 on success and -1 on failure. With no dir, the app temp folder
// is created first and used.
int GetTempFileNameSuffix(const char* dir, const char* prefix, const char* suffix, std::string& out)
{
    out.clear();
    std::string base;
    if (dir) {
        base = dir;
    } else {
        base = UA_GetTempPath();
        CheckPathAndCreate(base);
    }
    if (prefix)
        base += prefix;
    const std::string tail = suffix ? suffix : "";
    std::vector<char> buf = Template(base + "XXXXXX" + tail);
    int fd = mkostemps(buf.data(), static_cast<int>(tail.size()), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::close(fd);
    out = buf.data();
    return 0;
}

// Returns the new folder with a trailing '/', or an empty string when mkdtemp fails.
std::string CreateTempFolder(const std::string& dir, const std::string& prefix)
{
    std::vector<char> buf = Template(dir + prefix + "XXXXXX");
    if (!mkdtemp(buf.data()))
        return std::string();
    return std::string(buf.data()) + "/";
}

bool PathIsDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathFileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// True when some folder prefix of the path is missing, so creating the path would have to make
// folders.
bool HaveCreateTips(const std::string& path)
{
    return !ForEachFolderPrefix(path, [](const std::string& prefix) { return PathFileExists(prefix); });
}

// Returns an empty string for a path that does not exist; otherwise the part after the last '/'.
std::string FileStripPath(const std::string& path)
{
    if (!PathFileExists(path))
        return std::string();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates each missing folder prefix in order. The final component is made only when the path ends
// in '/', so a file path gets just its parent folders. App roots are looked up once, and only when
// something must be made. The requested mode is further narrowed by the umask.
bool CheckPathAndCreate(const std::string& path)
{
    std::vector<std::string> roots;
    bool rootsKnown = false;
    return ForEachFolderPrefix(path, [&](const std::string& prefix) {
        if (PathIsDirectory(prefix))
            return true;
        if (!rootsKnown) {
            roots = AppOwnFolders();
            rootsKnown = true;
        }
        const mode_t mode = IsInAppFolder(prefix, roots) ? 0700 : 0777;
        if (::mkdir(prefix.c_str(), mode) == 0)
            return true;
        // Another process may create the folder between the check and mkdir; that counts as
        // success if it is a folder.
        return errno == EEXIST && PathIsDirectory(prefix);
    });
}

int CreateDirectory(const std::string& path)
{
    return CheckPathAndCreate(path) ? 1 : 0;
}

namespace {

// Symbolic links are followed this many times at most (as the kernel does).
constexpr int kMaxLinkHops = 40;

// The path a chain of symbolic links ends at; a link to nothing yet ends at
// the name it points to. Empty when the chain is too long or unreadable.
std::string FollowLinks(std::string path)
{
    // A relative link target is joined to the folder of the link that holds it. A name that does
    // not exist ends the chain as it stands.
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // lstat can report a size of 0 for a link, so 255 is used instead. A result that fills the
        // buffer is taken as truncated.
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
        if (n < 0 || static_cast<size_t>(n) >= buf.size() - 1)
            return std::string();
        std::string next(buf.data(), static_cast<size_t>(n));
        if (next.empty())
            return std::string();
        if (next[0] != '/') {
            const size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = std::move(next);
    }
    return std::string();
}

// A FIFO, a terminal or other character device, or a socket takes the bytes
// as they come; a rename over it would replace the node instead.
bool WriteToStream(const std::string& path, const struct stat& st, const void* data, size_t size)
{
    // The zero-initialised address keeps a terminating NUL, because paths that would fill sun_path
    // are refused.
    int fd = -1;
    if (S_ISSOCK(st.st_mode)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path)
            return false;
        std::copy(path.begin(), path.end(), addr.sun_path);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return false;
        }
    } else {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0)
        return false;
    // A failed close also fails the write, since a stream may report errors only then.
    bool ok = WriteAllToDescriptor(fd, data, size);
    return ::close(fd) == 0 && ok;
}

}  // namespace

namespace {

// Shared by every thread. A new outermost OutputBudget resets all three.
std::atomic<uint64_t> g_budgetLimit{0};  // 0: no budget
std::atomic<uint64_t> g_budgetUsed{0};
std::atomic<bool> g_budgetSpent{false};

// Takes `size` bytes from the budget; false (and spent) when they do not fit.
bool TakeOutput(uint64_t size)
{
    const uint64_t limit = g_budgetLimit.load();
    if (limit == 0)
        return true;
    if (g_budgetSpent.load())
        return false;
    const uint64_t used = g_budgetUsed.fetch_add(size) + size;
    if (used <= limit)
        return true;
    g_budgetSpent = true;
    return false;
}

}  // namespace

// Only the outermost budget sets and clears the limit. A nested one records that it is inner and
// changes nothing.
OutputBudget::OutputBudget(uint64_t bytes) : m_outer(g_budgetLimit.load() != 0)
{
    // Within a budget already set (a caller's smaller one), that one holds.
    if (m_outer)
        return;
    g_budgetUsed = 0;
    g_budgetSpent = false;
    g_budgetLimit = bytes;
}

OutputBudget::~OutputBudget()
{
    if (!m_outer)
        g_budgetLimit = 0;
}

uint64_t OutputBudget::ForMovies(uint64_t movieBytes)
{
    // 1 GiB at least, else 256 times the movie size once that is larger. A 10 MiB movie gets 2.5
    // GiB; a 1 MiB one gets 1 GiB.
    constexpr uint64_t kFloor = uint64_t(1) << 30;
    return movieBytes > kFloor / 256 ? std::max(kFloor, movieBytes * 256) : kFloor;
}

bool OutputBudget::Spent() { return g_budgetSpent.load(); }

uint64_t OutputBudget::Limit() { return g_budgetLimit.load(); }

// A descriptor that is locked is kept open and locked for the rest of the process, so the
// stale-file cleanup sees its lock and skips the file. One that cannot be locked is closed.
void HoldTempFile(int fd)
{
    static std::mutex mutex;
    static std::vector<int> held;
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    held.push_back(fd);
}

namespace {

bool IsStaleTempName(const std::string& name, bool cacheNames)
{
    // ".vextmp-" plus six template characters is 14 bytes, the name the writers in this file give
    // their temporaries.
    if (name.size() == 14 && name.rfind(".vextmp-", 0) == 0) return true;
    if (!cacheNames || name.rfind("Temp~", 0) != 0) return false;
    // "Temp~" prefix, a number, "." and an extension of letters.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size() || !std::isdigit(static_cast<unsigned char>(name[dot - 1])))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// True when the file is ours to remove: a regular file, not written in the last
// minute and locked by no running process (a live one holds its lock).
bool IsAbandoned(const std::string& path)
{
    // O_NOFOLLOW skips links, and O_NONBLOCK keeps a FIFO from blocking the open. A successful
    // flock shows no one else holds the lock, and closing the descriptor releases it again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + 60 < std::time(nullptr) &&
                     ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

}  // namespace

size_t RemoveStaleTempFiles(const std::string& folder, int depth, bool cacheNames)
{
    // Bounded: a folder of the user's may be large.
    constexpr size_t kMaxEntries = 100000;
    namespace fs = std::filesystem;
    // symlink_status keeps links from being followed. Folders at the given depth or deeper are not
    // entered, so depth 0 looks only at direct entries. Any error ends the walk. The count
    // returned is of removed files.
    std::error_code ec;
    size_t removed = 0, seen = 0;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    for (; !ec && it != end && ++seen <= kMaxEntries; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(st)) {
            if (it.depth() >= depth) it.disable_recursion_pending();
            continue;
        }
        const std::string path = it->path().string();
        if (fs::is_regular_file(st) && IsStaleTempName(it->path().filename().string(), cacheNames) &&
            IsAbandoned(path) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

bool ReadFileBounded(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out)
{
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // out.size() never exceeds maxBytes, so the subtraction cannot wrap. A file of exactly
    // maxBytes fits; one more byte fails and clears out.
    uint8_t buf[65536];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (n > maxBytes - out.size()) {
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

// Takes the budget before the temporary exists, so bytes are charged even if the write later
// fails. The temporary is made in the target's folder so that rename stays within one file system
// and replaces the target in one step.
bool WriteFileAtomic(const std::string& requested, const void* data, size_t size, unsigned newMode)
{
    if (requested.empty() || requested.back() == '/' || (!data && size > 0))
        return false;
    struct stat st;
    if (::stat(requested.c_str(), &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)))
        return WriteToStream(requested, st, data, size);
    // A symbolic link stays; the file it leads to is replaced.
    const std::string path = FollowLinks(requested);
    if (path.empty() || path.back() == '/' || !TakeOutput(size))
        return false;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::vector<char> tmp = Template(dir + ".vextmp-XXXXXX");
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Locked while written, so a cleanup of another run leaves it.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // A file that is replaced keeps its permission bits.
    mode_t mode = (newMode & 0777) & ~ProcessUmask();
    struct stat old;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    bool ok = WriteAllToDescriptor(fd, data, size) && ::fchmod(fd, mode) == 0;
    ok = ::close(fd) == 0 && ok;
    // On any failure the temporary is unlinked and the target is left untouched.
    if (ok && ::rename(tmp.data(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.data());
    return false;
}

// dir is concatenated directly, so it must end in '/' or be empty. The data is written once to a
// temporary, then hard-linked under a name with four random characters. Up to 64 names are tried.
// The temporary is always unlinked, leaving only the new name. Returns that name, or an empty
// string.
std::string WriteNewSideFile(const std::string& dir, const std::string& prefix, const std::string& suffix,
                             const void* data, size_t size)
{
    constexpr int kAttempts = 64;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if ((!data && size > 0) || !TakeOutput(size))
        return std::string();
    std::vector<char> tmp = Template(dir + ".vextmp-XXXXXX");
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    ::flock(fd, LOCK_EX | LOCK_NB);
    const mode_t mode = 0666 & ~ProcessUmask();
    bool ok = WriteAllToDescriptor(fd, data, size) && ::fchmod(fd, mode) == 0;
    ok = ::close(fd) == 0 && ok;
    std::string result;
    if (ok) {
        thread_local std::mt19937 rng{std::random_device{}()};
        // sizeof counts the array's closing NUL, so the range 0 to sizeof - 2 covers exactly the
        // 62 letters and digits.
        std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string name = dir + prefix;
            for (int i = 0; i < 4; ++i)
                name += kLetters[pick(rng)];
            name += suffix;
            // link() fails on an existing name, so nothing is ever replaced.
            if (::link(tmp.data(), name.c_str()) == 0) {
                result = name;
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
    ::unlink(tmp.data());
    return result;
}

// Loops over partial writes and retries EINTR. A write of 0 bytes counts as failure so the loop
// cannot spin.
bool WriteAllToDescriptor(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int UA_WriteFile(const std::string& path, const void* bytes, size_t size)
{
    return WriteFileAtomic(path, bytes, size) ? 1 : 0;
}

// With bom set, the three header bytes are written before the text in one replacement.
int UA_WriteFile(const std::string& path, const std::string& text, bool bom)
{
    if (!bom)
        return UA_WriteFile(path, text.data(), text.size());
    std::string all(reinterpret_cast<const char*>(_g_mac_maccommon_utf8header), 3);
    all += text;
    return UA_WriteFile(path, all.data(), all.size());
}

bool CreateFlashTrustCFG(const std::string& text, const std::string& path)
{
    // Only the parent folders are created, because the last component has no trailing '/'. A
    // failure there shows up in the write.
    CheckPathAndCreate(path);
    return WriteFileAtomic(path, text.data(), text.size());
}

// Returns 0 on success and -1 on failure.
int DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

// lstat lets a dangling link still be found and removed itself. A missing path or an empty one
// counts as success.
int DeleteIfExist(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return path.empty() || errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    return DeleteFile(path);
}

// Deletes a tree only under an app root at least two components deep. Remove_all deletes links
// rather than following them. Success means nothing, not even a dangling link, is left at path.
bool DeleteAppFolderTree(const std::string& path)
{
    if (path.empty())
        return false;
    bool allowed = false;
    for (const std::string& root : AppOwnFolders()) {
        // A root as shallow as "/" or "/home" would let anything through.
        if (Depth(Resolve(root)) >= 2 && IsPathUnder(root, path)) {
            allowed = true;
            break;
        }
    }
    if (!allowed)
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec && !fs::exists(fs::symlink_status(path, ec));
}

int UA_DeleteFile(const std::string& path)
{
    return DeleteFile(path);
}

int UA_CreateDirectory(const std::string& path)
{
    return CreateDirectory(path);
}

bool UA_PathFileExists(const std::string& path)
{
    return PathFileExists(path);
}

// Returns 0 for every name.
unsigned UA_RegisterClipboardFormat(const char*)
{
    return 0;
}

// An empty folder stays empty instead of becoming "/".
static std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string UA_GetTempPath()
{
    return WithTrailingSlash(ForLib_GetTempPath());
}

std::string UA_GetLogPath()
{
    return WithTrailingSlash(ForLib_GetLogPath());
}

// Null when HOME is unset.
const char* GetUsrHomeDirectory()
{
    return std::getenv("HOME");
}

// Creates the log folder, and creates the file with mode 0600 if it is missing. Without O_TRUNC an
// existing log keeps its contents. The path is returned even if the open failed.
std::string GetLogsFile()
{
    const std::string path = UA_GetLogPath() + "RunLogs.log";
    CheckPathAndCreate(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return path;
}

// Each invalid byte becomes one '_'. ASCII controls, DEL and the listed separators become '_', and
// so does each two-byte C1 control. Other valid UTF-8 is copied whole.
std::string SafePathComponent(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t i = 0; i < name.size();) {
        const size_t n = Utf8SequenceLen(p + i, name.size() - i);
        if (n == 0) {
            out += '_';
            ++i;
            continue;
        }
        if (n == 1) {
            const unsigned char c = p[i];
            const bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '<' || c == '>' ||
                             c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
            out += bad ? '_' : static_cast<char>(c);
        } else if (n == 2 && p[i] == 0xC2 && p[i + 1] < 0xA0) {
            out += '_';  // C1 control characters
        } else {
            out.append(name.data() + i, n);
        }
        i += n;
    }
    // Leading dots become '_', so "." and ".." give "_" and "__", and ".hidden" gives "_hidden".
    for (char& c : out) {
        if (c != '.')
            break;
        c = '_';
    }
    if (out.empty())
        return "_";
    // Example: 300 'a' bytes become 191 'a's, then '_' and eight hex digits of the hash of the
    // original name. The cut steps back over continuation bytes, so no character is split.
    if (out.size() > kMaxComponentBytes) {
        size_t cut = kMaxComponentBytes - kHashSuffixBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;  // keep whole characters
        char hash[16];
        std::snprintf(hash, sizeof hash, "_%08x", Fnv1a(name));
        out.resize(cut);
        out += hash;
    }
    return out;
}

// Both paths are resolved, then compared component by component. "/a/bc" is not under "/a/b", and
// a path equal to the root counts as under it. Either side failing to resolve gives false.
bool IsPathUnder(const std::string& root, const std::string& path)
{
    if (root.empty() || path.empty())
        return false;
    const fs::path r = Resolve(root);
    const fs::path p = Resolve(path);
    if (r.empty() || p.empty())
        return false;
    auto ri = r.begin(), pi = p.begin();
    for (; ri != r.end(); ++ri) {
        if (ri->empty())
            continue;  // trailing separator
        while (pi != p.end() && pi->empty())
            ++pi;
        if (pi == p.end() || *pi != *ri)
            return false;
        ++pi;
    }
    return true;
}

namespace {
std::atomic<SysTimeSource> g_sysTimeSource{nullptr};
}  // namespace

// A null source restores the system clock.
void SetSysTimeSource(SysTimeSource source)
{
    g_sysTimeSource.store(source);
}

int32_t GetSysTimeSince1970()
{
    if (const SysTimeSource source = g_sysTimeSource.load())
        return source();
    // Truncated to 32 bits.
    return static_cast<int32_t>(std::time(nullptr));
}

// Uses the local time zone. The date gets year, 1-based month, day of month and hour in that
// order; the time gets day, hour, minute and second. A null output is skipped.
void GetDMacDateTime(int64_t secondsSince1970, DMac_DayDate* date, DMac_DayTime* time)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (date)
        *date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour};
    if (time)
        *time = {tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void GetCurDMacDate(DMac_DayDate& date)
{
    // Reads the clock directly, so a source set with SetSysTimeSource does not apply here.
    GetDMacDateTime(std::time(nullptr), &date, nullptr);
}

void GetCurDMacTime(DMac_DayTime& time)
{
    GetDMacDateTime(std::time(nullptr), nullptr, &time);
}
