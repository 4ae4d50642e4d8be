#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread. The handler only writes the
// signal's number into a pipe; the main loop reads it and reports the request. SIGHUP ends the
// program like the others, or, for a service, asks it to read its files again. One watcher per
// process.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    enum class HangUp { Ends, Reloads };

    explicit TerminationWatcher(HangUp hangUp = HangUp::Ends, QObject* parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested();
    void reloadRequested();

private:
    void Drain();

    HangUp hangUp_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
