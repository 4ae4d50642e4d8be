/*
 * Captures Qt log output by installing a process-wide message handler. The handler appends each
 * message to a static list guarded by a mutex, so messages from any thread are gathered. The
 * constructor empties that list before installing the handler, which means each capture starts
 * fresh. Lines copies the list under the lock, and All and Has then work on that copy.
 */
#include "support/LogCapture.h"

#include <QLoggingCategory>

#include <mutex>

namespace parrox::test {

namespace {

std::mutex linesLock;
std::vector<LogCapture::Line> captured;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::lock_guard guard(linesLock);
    // A message without a category is recorded with an empty category.
    captured.push_back({context.category ? context.category : "", type, text.toStdString()});
}

}  // namespace

LogCapture::LogCapture(const char* Rules)
{
    {
        std::lock_guard guard(linesLock);
        captured.clear();
    }
    // The handler that was installed before is kept so the destructor can put it back.
    previous = qInstallMessageHandler(Record);
    QLoggingCategory::setFilterRules(QString::fromUtf8(Rules));
}

LogCapture::~LogCapture()
{
    // The rules are set to an empty string here rather than saved and restored.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}

std::vector<LogCapture::Line> LogCapture::Lines() const
{
    std::lock_guard guard(linesLock);
    return captured;
}

std::string LogCapture::All() const
{
    std::string all;
    for (const Line& line : Lines())
        all += line.Category + ": " + line.Text + "\n";
    return all;
}

bool LogCapture::Has(QtMsgType Type, const std::string& Part) const
{
    for (const Line& line : Lines())
        if (line.Type == Type && line.Text.find(Part) != std::string::npos)
            return true;
    return false;
}

}  // namespace parrox::test
