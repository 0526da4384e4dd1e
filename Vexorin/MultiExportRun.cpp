/*
 * Runs a batch export on its own thread and reports to the window through a queue of updates.
 * Start launches MultExportFunction on a thread with a raised stack. The worker parses and exports
 * each movie through the per-thread CMultiExportCenter under a kroConversionGuard, and posts tips,
 * failures and progress. Cancel clears m_bExporting, which the policy polls through SetGoing, and
 * the worker stops after the current movie. The window drains updates with TakeUpdate, and reads
 * Summary once kFinished arrives. AddMovieFiles builds the movie list by walking folders.
 */
#include "Vexorin/MultiExportRun.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/LogWriter.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"

namespace {

// 8 MiB; applied only when the default stack is smaller.
constexpr size_t kLargeStack = 0x800000;
// Folder trees deeper than this are not walked further.
constexpr int kMaxWalkDepth = 64;

std::string Local(const char* key)
{
    return my_GetLocalString(key);
}

std::string ExtensionOf(const std::string& name)
{
    // "a.tar.swf" gives "swf", and a name without a dot gives an empty string. The callers compare
    // against "swf" exactly, so case matters.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A linear duplicate check keeps the first place of each path.
void AddRow(std::vector<std::string>& rows, const std::string& path)
{
    if (std::find(rows.begin(), rows.end(), path) == rows.end())
        rows.push_back(path);
}

using FolderId = std::pair<dev_t, ino_t>;

// seen holds the device and inode of each folder walked, so a folder reached twice is walked once.
// Folders beyond kMaxWalkDepth levels are dropped.
void WalkFolder(std::vector<std::string>& rows, const std::string& folder, std::set<FolderId>& seen,
                int depth)
{
    struct stat st;
    if (depth > kMaxWalkDepth || ::stat(folder.c_str(), &st) != 0 ||
        !seen.insert({st.st_dev, st.st_ino}).second)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    // Names are gathered and the handle is closed before recursing, so open handles don't grow
    // with depth; sorting makes the order repeatable.
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = base + name;
        struct stat own;
        // lstat reports a link as a link, so a link to a folder fails S_ISDIR below and is never
        // entered.
        if (::lstat(path.c_str(), &own) != 0)
            continue;
        const std::string ext = ExtensionOf(name);
        if (S_ISDIR(own.st_mode)) {
            // Folders with the extension "app" or "rtfd" are not searched.
            if (ext != "app" && ext != "rtfd")
                WalkFolder(rows, path, seen, depth + 1);
            continue;
        }
        // A link is taken when it leads to a file; links to folders are not entered.
        struct stat target;
        if (ext == "swf" && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
            AddRow(rows, path);
    }
}

}  // namespace

// Returns 0 or a pthread error code; the attribute object is destroyed on every path after a
// successful init.
int CreateThreadWithLargeStack(void* (*entry)(void*), void* arg, pthread_t* thread)
{
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0)
        return rc;
    size_t stack = 0;
    rc = pthread_attr_getstacksize(&attr, &stack);
    // The stack is only raised, never lowered.
    if (rc == 0 && stack < kLargeStack)
        rc = pthread_attr_setstacksize(&attr, kLargeStack);
    if (rc == 0)
        rc = pthread_create(thread, &attr, entry, arg);
    pthread_attr_destroy(&attr);
    return rc;
}

void AddMovieFiles(std::vector<std::string>& rows, const std::string& path, bool anyFile)
{
    if (path.empty())
        return;
    if (PathIsDirectory(path)) {
        std::set<FolderId> seen;
        WalkFolder(rows, path, seen, 0);
        return;
    }
    const size_t slash = path.rfind('/');
    // The extension is taken from the last component only, so "/a.swf/b" is not matched.
    if (anyFile || ExtensionOf(slash == std::string::npos ? path : path.substr(slash + 1)) == "swf")
        AddRow(rows, path);
}

// "out" with the working folder "/home/x" becomes "/home/x/out/". If getcwd fails, the result is
// empty, and the worker then skips the resource step.
std::string OutputFolderOf(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string out = folder;
    if (out.front() != '/') {
        char here[4096];
        if (!::getcwd(here, sizeof here))
            return {};
        std::string cwd = here;
        out = (cwd.back() == '/' ? cwd : cwd + "/") + out;
    }
    if (out.back() != '/')
        out += '/';
    return out;
}

std::string MultiExportSummaryText(const MultiExportSummary& s)
{
    // The three counts are always written, each followed by its localized label; the two counts
    // below appear only when positive.
    std::string text = std::to_string(s.converted) + Local("Multi-Export : Export Complete") +
                       std::to_string(s.interrupted) + Local("Multi-Export : Export Uncompleted") +
                       std::to_string(s.failed) + " " + Local("Multi-Export : Export Crashed") + ".";
    // GCC 12 false positive (-Wrestrict) inside std::string: a literal put before a temporary string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (s.notConverted > 0)
        text += " " + std::to_string(s.notConverted) + " " + Local("Multi-Export : Not Converted") + ".";
    if (s.filesNotWritten > 0)
        text += " " + std::to_string(s.filesNotWritten) + " " +
                Local("Multi-Export : Files Not Written") + ".";
#pragma GCC diagnostic pop
    return text;
}

CMultiExportRun::CMultiExportRun(MultiExportInputs inputs) : m_inputs(std::move(inputs)) {}

// Joining here keeps the worker from outliving the object it uses.
CMultiExportRun::~CMultiExportRun()
{
    Join();
}

void CMultiExportRun::Log(const std::string& line) const
{
    if (m_inputs.writeLog)
        CLogWriter::Instance()->WriteLog(line);
}

int CMultiExportRun::Start()
{
    // m_started stays true until Join, so a second Start on the same object returns EBUSY until
    // Join has run.
    if (m_started || m_bExporting.load())
        return EBUSY;
    // Set before the thread exists, so the worker sees a live run from its first check.
    m_bExporting = true;
    m_bCanceling = false;
    Log(Local("Multi-Export : CreateThreadWithLargeStack"));
    const int rc = CreateThreadWithLargeStack(&CMultiExportRun::MultExportThread, this, &m_thread);
    if (rc != 0) {
        // Nothing runs: the window goes back to idle at once.
        m_bExporting = false;
        m_bCanceling = false;
        Log(Local("Multi-Export : CreateFailed"));
        return rc;
    }
    m_started = true;
    return 0;
}

void CMultiExportRun::Cancel()
{
    // Acts only during a run that isn't already cancelling. Clearing m_bExporting is what the
    // policy and the loop observe; m_bCanceling marks the summary as cancelled.
    if (m_bCanceling.load() || !m_bExporting.load())
        return;
    m_bExporting = false;
    m_bCanceling = true;
}

void CMultiExportRun::Join()
{
    if (m_started) {
        pthread_join(m_thread, nullptr);
        m_started = false;
    }
}

bool CMultiExportRun::TakeUpdate(MultiExportUpdate& out, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits at most `wait`; on timeout, returns false with `out` unchanged. Updates come out in
    // posting order.
    if (!m_changed.wait_for(lock, wait, [this] { return !m_updates.empty(); }))
        return false;
    out = std::move(m_updates.front());
    m_updates.pop_front();
    return true;
}

MultiExportSummary CMultiExportRun::Summary() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_summary;
}

void CMultiExportRun::Post(MultiExportUpdate update)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates.push_back(std::move(update));
    }
    // Notifies after the lock is dropped, so a woken reader can take the mutex at once.
    m_changed.notify_all();
}

void* CMultiExportRun::MultExportThread(void* self)
{
    static_cast<CMultiExportRun*>(self)->MultExportFunction();
    return nullptr;
}

void CMultiExportRun::MultExportFunction()
{
    // The colouring switch is the worker's own; the resource step sets it.
    CHTMLScope colours(false);
    MultiExportSummary summary;
    const std::string out = OutputFolderOf(m_inputs.outputFolder);
    // Without the resource step or with no usable output folder, all counts stay zero and the
    // closing updates are still posted.
    if (m_inputs.exportResources && !out.empty()) {
        Post({MultiExportUpdate::kModal, {}, {}, 1});
        CMultiExportCenter* engine = CMultiExportCenter::Instance();
        engine->SetExportPath(out);
        engine->SetMultiExportParam(m_inputs.para);
        engine->SetCodeForm(m_inputs.codeForm);
        engine->SetGoing(&m_bExporting);
        int done = 0;
        for (const std::string& movie : m_inputs.movies) {
            engine->SetFlexFullName(movie);
            Log(Local("Multi-Export : Parsing file") + movie);
            bool ok = false;
            bool cut = false;  // cancelled halfway through its resources
            {
                // One conversion at a time in the process: the writers keep statics.
                kroConversionGuard guard;
                ok = engine->ParseTheFile(movie);
                if (ok) {
                    std::string tips = Local("Multi-Export : Export Resources") + " : " + movie;
                    const std::string& folder = engine->MovieFolderName();
                    // The folder is named only when it differs from the plain name, e.g. a second
                    // "clip" going into "clip 2".
                    if (folder != SafePathComponent(engine->m_fileName))
                        tips += " (" + Local("Multi-Export : Into Folder") + " \"" + folder + "\")";
                    Post({MultiExportUpdate::kTips, tips, {}, 0});
                    Log(tips);
                    if (m_inputs.onResourceStep)
                        m_inputs.onResourceStep(movie);
                    engine->ExportResource();
                    // This movie's failed files; the list is reset by SetPara for the next movie.
                    for (const std::string& file : engine->Policy().FailedFiles()) {
                        ++summary.filesNotWritten;
                        Post({MultiExportUpdate::kFileFailed, file, {}, 0});
                        Log(file + " : " + Local("Multi-Export : Write Failed"));
                    }
                    cut = engine->Policy().Interrupted();
                }
                // Released inside the guard after every movie, whether or not it parsed.
                CMultiSWFParse::ReleaseInstance();
            }
            if (cut) {
                ++summary.interrupted;
            } else if (ok) {
                ++summary.converted;
            } else {
                Post({MultiExportUpdate::kMovieFailed, movie, engine->LastError(), 0});
                Log(movie + Local("Multi-Export : Crashed"));
                CheckPathAndCreate(out);
            }
            ++done;
            Post({MultiExportUpdate::kProgress, {}, {}, done});
            // Checked after the movie's progress update, so a cancel ends the loop at a movie
            // boundary; the rest count as not converted.
            if (!m_bExporting.load())
                break;
        }
        // With 5 done, 3 converted and 1 interrupted, 1 movie is counted as failed.
        summary.failed = done - summary.converted - summary.interrupted;
        summary.notConverted = static_cast<int>(m_inputs.movies.size()) - done;
        CMultiExportCenter::ReleaseInstance();
    }
    summary.cancelled = m_bCanceling.load();
    summary.text = MultiExportSummaryText(summary);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored before kFinished is posted, so a reader acting on kFinished gets the final
        // Summary().
        m_summary = summary;
    }
    m_bCanceling = false;
    m_bExporting = false;
    Post({MultiExportUpdate::kModal, {}, {}, 0});
    Post({MultiExportUpdate::kFinished, summary.text, {}, 0});
    Log(Local("Multi-Export : finished"));
}
