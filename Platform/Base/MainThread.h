// Work handed to the main thread. The window layer installs a dispatcher that
// queues a closure on its event loop; without one (headless commands, tests
// without windows) closures run at once on the calling thread.
#pragma once

#include <functional>

namespace vex::platform {

// Queues `work` on the main thread; the dispatcher must be callable from any thread.
using MainThreadDispatcher = std::function<void(std::function<void()> work)>;

// Marks the calling thread as the main thread and installs the dispatcher
// (empty: none). Called once when the event loop is created, before workers start.
void SetMainThreadDispatcher(MainThreadDispatcher dispatcher);

bool IsMainThread();

// Runs `work` on the main thread later; on the main thread itself it is
// queued too, so the caller's frame ends first.
void RunOnMainThread(std::function<void()> work);

// Runs `work` on the main thread and returns when it has run. Called on the
// main thread it runs directly, so asking from there never waits for itself.
void RunOnMainThreadAndWait(const std::function<void()>& work);

}  // namespace vex::platform
