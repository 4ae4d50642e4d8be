#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace parrox::test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The tick wakes the sleeping loop, so a condition changed by another thread without posting
    // an event is still seen; processEvents with a time limit would spin instead of sleeping.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace parrox::test
