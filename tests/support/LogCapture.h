#pragma once

// Collects the log lines written while it lives (from any thread), so a test can count what a
// flood of bad input wrote. Lines are kept as the message text alone.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class LogCapture
{
public:
    LogCapture()
    {
        {
            std::lock_guard<std::mutex> lock(guard());
            instance() = this;
        }
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Other threads may still be logging: once the instance is cleared under the lock, none of
    // them can reach this object any more.
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        std::lock_guard<std::mutex> lock(guard());
        instance() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines that begin with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const
    {
        std::lock_guard<std::mutex> lock(guard());
        QStringList out;
        for (const QString &line : lines)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    int count(const QString &prefix) const { return linesStartingWith(prefix).size(); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(guard());
        lines.clear();
    }

private:
    // Guards the instance pointer and its lines. std::mutex rather than QMutex: ThreadSanitizer
    // sees its hand-over between threads.
    static std::mutex &guard()
    {
        static std::mutex m;
        return m;
    }
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        std::lock_guard<std::mutex> lock(guard());
        if (LogCapture *self = instance())
            self->lines << text;
    }

    QtMessageHandler previous = nullptr;
    QStringList lines;
};
