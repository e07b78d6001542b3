#pragma once

#include <QTimer>

#include <functional>
#include <memory>

// The repeating timer that steps a replay. The player owns one; a test hands it one it fires by
// hand.
class PlayTimer
{
public:
    virtual ~PlayTimer() = default;

    virtual void setTimeout(std::function<void()> timeout) = 0;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The timer of the GUI thread's event loop.
class QtPlayTimer : public PlayTimer
{
public:
    QtPlayTimer();

    void setTimeout(std::function<void()> timeout) override;
    void setInterval(int milliseconds) override { m_timer.setInterval(milliseconds); }
    int interval() const override { return m_timer.interval(); }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};
