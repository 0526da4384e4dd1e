// The batch loop: the movies of a run converted one after the other on a
// worker thread with a large stack. Everything the worker needs is copied in
// before it starts; it hands its progress to the calling thread as updates,
// in order, and stops between movies when cancelled.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Vexorin/MultiExport.h"

// Starts `entry(arg)` on a joinable thread whose stack is at least 8 MiB.
// 0, or the error code of the first call that failed.
int CreateThreadWithLargeStack(void* (*entry)(void*), void* arg, pthread_t* thread);

// Adds the movies under `path` to `rows` in order. A folder is walked to all
// depths: files whose extension is exactly "swf" are taken; folders named
// "*.app" or "*.rtfd" and links to folders are not entered, and a folder met
// twice (same device and inode) is walked once. A file is taken when its
// extension is "swf", or always with `anyFile` (a file the user named).
// A path already listed is not added again.
void AddMovieFiles(std::vector<std::string>& rows, const std::string& path, bool anyFile);

// "a/b/" for "a/b" and "a/b/"; a relative folder is made absolute.
std::string OutputFolderOf(const std::string& folder);

struct MultiExportInputs {
    std::vector<std::string> movies;  // the ticked rows, in order
    bool exportResources = true;
    std::string outputFolder;
    _MultiExportPara_ para;           // defaults, settings and code style filled in
    int codeForm = 0;                 // 0 source, 1 P-code, 2 raw data
    bool writeLog = false;
    // Called on the worker when a movie's resource step begins (tests).
    std::function<void(const std::string& movie)> onResourceStep;
};

struct MultiExportUpdate {
    enum Kind {
        kModal,        // value 1: the run began; 0: it ended
        kTips,         // the step in progress
        kProgress,     // movies done (value) of the run's movies
        kMovieFailed,  // text: the movie; detail: why
        kFileFailed,   // text: a file that could not be written
        kFinished,     // text: the summary
    };
    Kind kind;
    std::string text;
    std::string detail;
    int value = 0;
};

struct MultiExportSummary {
    int converted = 0;
    int interrupted = 0;
    int failed = 0;
    int notConverted = 0;  // not begun: the run was cancelled first
    int filesNotWritten = 0;
    bool cancelled = false;
    std::string text;
};

// The run-log and summary texts.
std::string MultiExportSummaryText(const MultiExportSummary& summary);

class CMultiExportRun {
public:
    explicit CMultiExportRun(MultiExportInputs inputs);
    // Waits for the worker.
    ~CMultiExportRun();
    CMultiExportRun(const CMultiExportRun&) = delete;
    CMultiExportRun& operator=(const CMultiExportRun&) = delete;

    // Starts the worker; on failure the run flags are cleared, the failure
    // logged and its code answered.
    int Start();
    // Like the Cancel button: the current step ends, then the run stops.
    void Cancel();
    bool Exporting() const { return m_bExporting.load(); }
    bool Canceling() const { return m_bCanceling.load(); }

    // The next update, waiting at most `wait`; false when none came.
    bool TakeUpdate(MultiExportUpdate& out, std::chrono::milliseconds wait);
    // Waits for the worker to end (all its updates are then queued).
    void Join();
    // The run's result once kFinished has been taken.
    MultiExportSummary Summary() const;

private:
    static void* MultExportThread(void* self);
    void MultExportFunction();
    void Post(MultiExportUpdate update);
    void Log(const std::string& line) const;

    const MultiExportInputs m_inputs;
    std::atomic<bool> m_bExporting{false};
    std::atomic<bool> m_bCanceling{false};
    pthread_t m_thread{};
    bool m_started = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MultiExportUpdate> m_updates;
    MultiExportSummary m_summary;
};
