#include "transport/MainThreadCall.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

// One handed-over call. It owns everything it touches, so the dispatcher may still hold it after
// the worker that made it has given up and gone. The waiter is woken after the lock is released,
// so it does not wake only to wait for the lock; whoever wakes it holds a reference meanwhile.
struct MainThreadCall::Pending {
    enum class State { Queued, Running, Done, Dropped };

    explicit Pending(std::function<void()> work) : call(std::move(work)) {}

    // Main thread.
    void Execute()
    {
        {
            std::lock_guard lock(mutex);
            if (state != State::Queued)
                return;
            state = State::Running;
        }
        call();
        {
            std::lock_guard lock(mutex);
            state = State::Done;
        }
        changed.notify_all();
    }

    void Drop()
    {
        {
            std::lock_guard lock(mutex);
            if (state != State::Queued)
                return;
            state = State::Dropped;
        }
        changed.notify_all();
    }

    bool Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return state == State::Done || state == State::Dropped; });
        return state == State::Done;
    }

    bool IsRunning() const
    {
        std::lock_guard lock(mutex);
        return state == State::Running;
    }

    std::function<void()> call;
    mutable std::mutex mutex;
    std::condition_variable changed;
    State state = State::Queued;
};

namespace {

// Lives on the main thread as a child of the application object. Workers queue calls under the
// registry lock and ring an eventfd; the main loop's notifier runs them. Nothing of Qt's is
// touched by a worker thread. The eventfd lives as long as the process and is rung after the lock
// is released, so the woken main thread does not find the lock still held.
class Dispatcher : public QObject {
public:
    explicit Dispatcher(int bell);
    ~Dispatcher() override;

private:
    void RunQueued();

    int bell;
    QSocketNotifier notifier;
};

struct Registry {
    std::mutex mutex;
    Dispatcher* dispatcher = nullptr;
    std::thread::id mainThread;
    int bell = -1;
    std::deque<std::shared_ptr<MainThreadCall::Pending>> queue;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

Dispatcher::Dispatcher(int bell) : QObject(QCoreApplication::instance()), bell(bell), notifier(bell, QSocketNotifier::Read)
{
    QObject::connect(&notifier, &QSocketNotifier::activated, this, [this] { RunQueued(); });
}

// The application object is going: release every waiting worker and refuse further calls.
Dispatcher::~Dispatcher()
{
    notifier.setEnabled(false);
    std::deque<std::shared_ptr<MainThreadCall::Pending>> abandoned;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        registry.dispatcher = nullptr;
        abandoned.swap(registry.queue);
    }
    for (const auto& pending : abandoned)
        pending->Drop();
}

void Dispatcher::RunQueued()
{
    eventfd_t rings = 0;
    eventfd_read(bell, &rings);
    Registry& registry = TheRegistry();
    for (;;) {
        std::shared_ptr<MainThreadCall::Pending> next;
        {
            std::lock_guard lock(registry.mutex);
            if (registry.queue.empty())
                return;
            next = std::move(registry.queue.front());
            registry.queue.pop_front();
        }
        next->Execute();
    }
}

void EnsureDispatcher()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread())
        return;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.dispatcher != nullptr)
        return;
    if (registry.bell < 0)
        registry.bell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (registry.bell < 0)
        return;
    registry.mainThread = std::this_thread::get_id();
    registry.dispatcher = new Dispatcher(registry.bell);
}

bool OnMainThread()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.dispatcher != nullptr && registry.mainThread == std::this_thread::get_id();
}

// The bell rings only for a call that finds the queue empty: the main thread runs everything
// queued before it looks again.
bool Post(const std::shared_ptr<MainThreadCall::Pending>& pending)
{
    Registry& registry = TheRegistry();
    {
        std::lock_guard lock(registry.mutex);
        if (registry.dispatcher == nullptr)
            return false;
        registry.queue.push_back(pending);
        if (registry.queue.size() > 1)
            return true;
    }
    eventfd_write(registry.bell, 1);
    return true;
}

}  // namespace

MainThreadCall::MainThreadCall()
{
    EnsureDispatcher();
}

MainThreadCall::~MainThreadCall()
{
    Cancel();
}

bool MainThreadCall::Run(std::function<void()> Call)
{
    std::shared_ptr<Pending> handedOver;
    {
        std::lock_guard lock(mutex);
        if (cancelled)
            return false;
    }
    if (OnMainThread()) {
        Call();
        return true;
    }
    {
        std::lock_guard lock(mutex);
        if (cancelled)
            return false;
        pending = std::make_shared<Pending>(std::move(Call));
        handedOver = pending;
    }
    const bool ran = Post(handedOver) && handedOver->Wait();
    std::lock_guard lock(mutex);
    pending.reset();
    return ran;
}

void MainThreadCall::Cancel()
{
    std::shared_ptr<Pending> waiting;
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        waiting = pending;
    }
    if (waiting)
        waiting->Drop();
}

bool MainThreadCall::Running() const
{
    std::lock_guard lock(mutex);
    return pending && pending->IsRunning();
}
