#pragma once

#include <QProcess>
#include <QString>

namespace parrox::test {

// A real X server (Xvfb) on a free display, and optionally the openbox window manager on it,
// started and stopped by the test.
class XServerSession {
public:
    enum class WindowManager { None, Openbox };

    explicit XServerSession(WindowManager manager);
    ~XServerSession();
    XServerSession(const XServerSession&) = delete;
    XServerSession& operator=(const XServerSession&) = delete;

    // Empty when the server could not be started.
    QString Display() const { return display_; }

private:
    QProcess server_;
    QProcess manager_;
    QString display_;
};

}  // namespace parrox::test
