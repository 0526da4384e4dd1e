/*
 * Routes work to the main thread through a dispatcher and a main-thread id, both guarded by one
 * mutex. Without a dispatcher, or when called on the main thread, the waiting call runs work
 * directly.
 */
#include "Platform/Base/MainThread.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vex::platform {

namespace {

std::mutex g_mutex;
MainThreadDispatcher g_dispatcher;
// Starts as the thread that runs static initialisation; SetMainThreadDispatcher replaces it.
std::thread::id g_mainThread = std::this_thread::get_id();

MainThreadDispatcher CurrentDispatcher()
{
    std::lock_guard lock(g_mutex);
    return g_dispatcher;
}

}  // namespace

void SetMainThreadDispatcher(MainThreadDispatcher dispatcher)
{
    std::lock_guard lock(g_mutex);
    g_dispatcher = std::move(dispatcher);
    g_mainThread = std::this_thread::get_id();
}

bool IsMainThread()
{
    std::lock_guard lock(g_mutex);
    return g_mainThread == std::this_thread::get_id();
}

void RunOnMainThread(std::function<void()> work)
{
    if (!work)
        return;
    if (MainThreadDispatcher dispatch = CurrentDispatcher())
        dispatch(std::move(work));
    else
        work();
}

void RunOnMainThreadAndWait(const std::function<void()>& work)
{
    if (!work)
        return;
    MainThreadDispatcher dispatch = CurrentDispatcher();
    // Running directly on the main thread avoids waiting on a closure that only this thread could
    // run.
    if (!dispatch || IsMainThread()) {
        work();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared so the closure keeps the flag alive however it is run; work is captured by reference
    // because this call blocks until it has run.
    auto done = std::make_shared<Done>();
    dispatch([&work, done] {
        work();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock lock(done->mutex);
    done->cv.wait(lock, [&] { return done->done; });
}

}  // namespace vex::platform
