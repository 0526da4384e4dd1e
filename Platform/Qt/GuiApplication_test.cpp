/*
 * Tests main-thread dispatching: a call made on the main thread runs at once, a worker's calls
 * wait for the main thread, and queued work runs later in the order it was posted.
 */
#include "Platform/Qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <thread>

#include "Platform/Base/MainThread.h"

namespace {

using vex::platform::IsMainThread;
using vex::platform::RunOnMainThread;
using vex::platform::RunOnMainThreadAndWait;

TEST(MainThread, WorkersAskAndWaitWhileTheMainThreadAsksDirectly)
{
    ASSERT_TRUE(IsMainThread());
    bool direct = false;
    // On the main thread the work runs inside this call, so `direct` is already set on return.
    RunOnMainThreadAndWait([&] { direct = IsMainThread(); });
    EXPECT_TRUE(direct) << "on the main thread the call runs at once";

    std::atomic<int> ranOnMain{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            RunOnMainThreadAndWait([&] {
                if (IsMainThread())
                    ++ranOnMain;
                // Asking again from the main thread does not wait for itself.
                RunOnMainThreadAndWait([&] { ++ranOnMain; });
            });
        workerDone = true;
    });
    // qWaitFor runs the event loop, which is what serves the worker's posted calls while the
    // worker blocks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workerDone.load(); }, 10000));
    worker.join();
    // Three rounds, each counting once on the main thread and once in the nested call, give 6.
    EXPECT_EQ(ranOnMain.load(), 6);

    // Queued work runs after the caller's frame, in order.
    std::vector<int> order;
    RunOnMainThread([&] { order.push_back(1); });
    RunOnMainThread([&] { order.push_back(2); });
    // This runs before either queued call, so 0 comes first.
    order.push_back(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 10000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
