#pragma once

#include <QObject>
#include <QTimer>

// A timer of an activity controller (a countdown step, a delayed publication). The program's runs
// on a QTimer in the GUI thread; tests put one in its place that fires when they move its clock.
class ActivityTimer : public QObject
{
    Q_OBJECT
public:
    ActivityTimer(int intervalMs, bool singleShot, QObject *parent = nullptr);
    ~ActivityTimer() override;

    int interval() const { return m_interval; }
    bool isSingleShot() const { return m_singleShot; }

    // Starts, or restarts from now when running.
    virtual void start();
    virtual void stop();
    virtual bool isActive() const;

signals:
    void timeout();

private:
    int m_interval;
    bool m_singleShot;
    QTimer m_timer;
};
