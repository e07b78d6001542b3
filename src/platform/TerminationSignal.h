#pragma once

#include <QObject>

class QSocketNotifier;

// Tells the GUI thread that the system asks the process to end: a logout or a shutdown sends it
// SIGTERM, which would otherwise kill it at once, with no record closed and no settings written.
// The signal's handler only wakes this object's notifier; `requested` is then emitted on the thread
// that made it, where the program quits as its user would have it quit. One object at a time
// watches (a second one does not, and says so); its end gives the signal back its former handling.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    // Whether this object took the signal over.
    bool watching() const { return m_notifier != nullptr; }

signals:
    // Once for each burst of the signal that arrived since the last.
    void requested();

private:
    void onWoken();

    QSocketNotifier *m_notifier = nullptr;
};
