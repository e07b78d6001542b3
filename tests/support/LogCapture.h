#pragma once

// Collects the log lines written while it lives (from any thread), so a test can count what a
// flood of bad input wrote. Lines are kept as the message text alone.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

class LogCapture
{
public:
    LogCapture()
    {
        instance() = this;
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        instance() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines that begin with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const
    {
        QMutexLocker lock(&mutex);
        QStringList out;
        for (const QString &line : lines)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    int count(const QString &prefix) const { return linesStartingWith(prefix).size(); }
    void clear()
    {
        QMutexLocker lock(&mutex);
        lines.clear();
    }

private:
    static std::atomic<LogCapture *> &instance()
    {
        static std::atomic<LogCapture *> current{nullptr};
        return current;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (LogCapture *self = instance()) {
            QMutexLocker lock(&self->mutex);
            self->lines << text;
        }
    }

    QtMessageHandler previous = nullptr;
    mutable QMutex mutex;
    QStringList lines;
};
