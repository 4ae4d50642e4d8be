#include "transport/MainThreadCall.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using parrox::test::WaitUntil;

TEST(MainThreadCall, WorkerCallRunsOnTheMainThreadWhileTheWorkerWaits)
{
    MainThreadCall events;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int written = 0;  // plain memory: the worker may read it only because it waited
    int seenByWorker = 0;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        const bool ran = events.Run([&] {
            ranOn = std::this_thread::get_id();
            written = 42;
        });
        seenByWorker = ran ? written : -1;
        returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(seenByWorker, 42);
}

TEST(MainThreadCall, CallOnTheMainThreadRunsAtOnce)
{
    MainThreadCall events;
    bool ran = false;
    EXPECT_TRUE(events.Run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(MainThreadCall, CancelReleasesAWaitingWorkerAndTheCallNeverRuns)
{
    MainThreadCall events;
    std::atomic<bool> ran{false};
    bool result = true;
    std::thread worker([&] { result = events.Run([&] { ran = true; }); });
    events.Cancel();
    worker.join();  // must not hang although the main loop never ran
    EXPECT_FALSE(result);
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(ran);
}

TEST(MainThreadCall, CancelFromInsideTheRunningCallLetsItFinish)
{
    MainThreadCall events;
    bool result = false;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = events.Run([&] { events.Cancel(); });
        returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(events.Run([] {}));
}

}  // namespace
