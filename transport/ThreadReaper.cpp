/*
 * Keeps the threads handed over by Adopt in one process-wide list guarded by a mutex. Each Adopt
 * first joins the threads whose Finished callback reports true. JoinAll joins the rest; it is
 * registered as a Qt post routine once an application object exists.
 */
#include "transport/ThreadReaper.h"

#include <QCoreApplication>

#include <list>
#include <mutex>
#include <utility>

namespace {

struct Orphan {
    std::thread worker;
    std::function<bool()> finished;
};

struct Orphans {
    std::mutex mutex;
    std::list<Orphan> threads;
    bool joinAtExit = false;

    // Without an application object nothing else joins them.
    ~Orphans()
    {
        for (Orphan& orphan : threads)
            orphan.worker.join();
    }
};

Orphans& TheOrphans()
{
    static Orphans orphans;
    return orphans;
}

void JoinAtApplicationEnd()
{
    ThreadReaper::JoinAll();
}

}  // namespace

void ThreadReaper::Adopt(std::thread Worker, std::function<bool()> Finished)
{
    Orphans& orphans = TheOrphans();
    // Finished threads are moved here and joined after the lock is released, so a join that waits
    // never holds the mutex.
    std::list<Orphan> done;
    {
        std::lock_guard lock(orphans.mutex);
        for (auto next = orphans.threads.begin(); next != orphans.threads.end();) {
            // next is advanced before the splice, because the splice moves current out of the
            // list.
            auto current = next++;
            if (current->finished())
                done.splice(done.end(), orphans.threads, current);
        }
        orphans.threads.push_back(Orphan{std::move(Worker), std::move(Finished)});
        if (!orphans.joinAtExit && QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(JoinAtApplicationEnd);
            orphans.joinAtExit = true;
        }
    }
    for (Orphan& orphan : done)
        orphan.worker.join();
}

void ThreadReaper::JoinAll()
{
    Orphans& orphans = TheOrphans();
    std::list<Orphan> all;
    {
        std::lock_guard lock(orphans.mutex);
        all.swap(orphans.threads);
        // Cleared so that the next Adopt registers the post routine again.
        orphans.joinAtExit = false;
    }
    for (Orphan& orphan : all)
        orphan.worker.join();
}
