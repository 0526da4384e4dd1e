// Path, file, folder and time helpers. Paths are UTF-8 byte strings with '/'
// separators; folder paths handed out end with '/'. Failures are reported by
// the results, never by exceptions or messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

// UTF-8 byte-order mark that UA_WriteFile puts before text.
extern const unsigned char _g_mac_maccommon_utf8header[3];

struct DMac_DayDate {
    int32_t year;   // four digits
    int32_t month;  // 1 to 12
    int32_t day;
    int32_t hour;   // 0 to 23
};

struct DMac_DayTime {
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// --- Temporary names. Each name is reserved by creating its file (mode 0600)
// exclusively, so two threads or processes never get the same one.

// dir + prefix + six characters + ".tmp"; nonzero on success (`out` empty on
// failure). `number` is ignored.
int GetTempFileName(const std::string& dir, const std::string& prefix, unsigned number,
                    std::string& out);
// (dir or the temporary folder) + prefix + six characters + suffix, each of
// the three optional (null). 0 on success, -1 with `out` empty on failure.
int GetTempFileNameSuffix(const char* dir, const char* prefix, const char* suffix, std::string& out);
// A fresh folder (mode 0700) dir + prefix + six characters + "/"; empty on failure.
std::string CreateTempFolder(const std::string& dir, const std::string& prefix);

// --- Queries.
bool PathIsDirectory(const std::string& path);
bool PathFileExists(const std::string& path);
// True when a folder along the path (up to its last '/') does not exist yet.
bool HaveCreateTips(const std::string& path);
// The part after the last '/' when the path exists; empty otherwise.
std::string FileStripPath(const std::string& path);

// --- Folders. Every folder along the path up to its last '/' is created, so a
// folder path must end with '/' to be created whole. Folders inside the
// application's own folders get mode 0700, others 0777 (before the umask).
// True when the folder up to the last '/' exists afterwards.
bool CheckPathAndCreate(const std::string& path);
// 1 on success, 0 when a folder could not be made.
int CreateDirectory(const std::string& path);

// --- Files.
// Writes `size` bytes to a temporary name in the same folder and renames it
// over `path`; nothing is left behind on failure. A new file gets `newMode`
// (0600 for private settings) less the umask; a replaced one keeps its bits.
// A symbolic link is followed and the file it leads to is replaced; a FIFO, a
// character device or a socket is written directly.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size,
                     unsigned newMode = 0666);
// Writes a new file dir + prefix + four random letters or digits + suffix
// ("dir" ends with '/' or is empty) holding `size` bytes, and returns its
// path. An existing file is never replaced: a taken name is retried with new
// letters, a bounded number of times. The file appears whole (written under a
// hidden temporary name first). Empty on failure, with nothing left behind.
std::string WriteNewSideFile(const std::string& dir, const std::string& prefix, const std::string& suffix,
                             const void* data, size_t size);
// Bytes the atomic writes of this process may still put out in one export
// run: while an OutputBudget lives, a write that would pass it fails and marks
// the budget spent, so a movie cannot make a run write without end.
class OutputBudget {
public:
    explicit OutputBudget(uint64_t bytes);
    ~OutputBudget();
    OutputBudget(const OutputBudget&) = delete;
    OutputBudget& operator=(const OutputBudget&) = delete;
    // The budget for a run over movies of `movieBytes` in all: 256 times
    // that, and at least 1 GiB.
    static uint64_t ForMovies(uint64_t movieBytes);
    // True once a write was refused for the budget.
    static bool Spent();
    static uint64_t Limit();

private:
    bool m_outer;
};

// Marks a temporary file of this process as in use while the process lives:
// `fd` stays open with an advisory lock, so RemoveStaleTempFiles elsewhere
// leaves the file.
void HoldTempFile(int fd);
// Removes temporary files of ours whose process has ended from `folder` and
// its subfolders down to `depth` levels: hidden ".vextmp-XXXXXX" files and,
// with `cacheNames` (for the cache folder only), "Temp~<name><number>.<ext>".
// A file that a running process holds, or written in the last minute, stays.
// Answers how many were removed.
size_t RemoveStaleTempFiles(const std::string& folder, int depth, bool cacheNames);
// Reads a whole file into `out`; false (out empty) when it cannot be opened
// or read, or holds more than `maxBytes`.
bool ReadFileBounded(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out);
// Writes every byte to an open descriptor, going on after short writes and
// interruptions; false on an error.
bool WriteAllToDescriptor(int fd, const void* data, size_t size);
// 1 when every byte was written, 0 otherwise (also on a short write).
int UA_WriteFile(const std::string& path, const void* bytes, size_t size);
// The text, preceded by EF BB BF when `bom` is set.
int UA_WriteFile(const std::string& path, const std::string& text, bool bom);
// Creates the folders of the path and writes the text as the whole file.
bool CreateFlashTrustCFG(const std::string& text, const std::string& path);

// 0 when removed, -1 on failure.
int DeleteFile(const std::string& path);
// 0 when the path does not exist or was removed; -1 when removing failed.
int DeleteIfExist(const std::string& path);
// Removes a folder tree, but only one inside (or equal to) the application's
// own folders (temporary, log, Caches and Application Support); refuses an
// empty path. Symbolic links are removed, not followed. True when the tree is
// gone afterwards.
bool DeleteAppFolderTree(const std::string& path);

int UA_DeleteFile(const std::string& path);
int UA_CreateDirectory(const std::string& path);
bool UA_PathFileExists(const std::string& path);
unsigned UA_RegisterClipboardFormat(const char* name);

// The temporary and log folders (from the hooks) with a trailing '/' when not
// empty.
std::string UA_GetTempPath();
std::string UA_GetLogPath();

// The value of HOME; null when unset.
const char* GetUsrHomeDirectory();
// A per-user log file in the log folder, created empty when missing.
std::string GetLogsFile();

// --- Safety for names taken from movies.

// Turns a name from a movie into one path component: '/', '\\', NUL, control
// characters (C0 and C1), characters other systems refuse (<>:"|?*) and
// invalid UTF-8 bytes become '_', leading dots become '_', an empty name
// becomes "_", and a name longer than 200 bytes is cut (on a character
// boundary) and given a hash of the whole name so different long names stay
// different. Same input, same output.
std::string SafePathComponent(std::string_view nameFromMovie);
// True when `path`, with ".", ".." and symbolic links of its existing part
// resolved, is `root` or lies inside it. False for empty arguments.
bool IsPathUnder(const std::string& root, const std::string& path);

// --- Time.
int32_t GetSysTimeSince1970();
// Replaces the clock behind GetSysTimeSince1970 (null restores the system's),
// so that writers that stamp their records give stable bytes under test.
using SysTimeSource = int32_t (*)();
void SetSysTimeSource(SysTimeSource source);
void GetCurDMacDate(DMac_DayDate& date);
void GetCurDMacTime(DMac_DayTime& time);
// The same for a given moment (local time zone).
void GetDMacDateTime(int64_t secondsSince1970, DMac_DayDate* date, DMac_DayTime* time);
