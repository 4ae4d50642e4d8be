#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread. The handler only writes a
// byte into a pipe; the main loop reads it and reports the request. One watcher per process.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested();

private:
    void Drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};
