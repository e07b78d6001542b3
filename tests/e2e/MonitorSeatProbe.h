#pragma once

// The seat's desktop for the monitor tests: a window of one colour over the whole screen (so that
// the teacher's picture of this seat is known), which prints what the teacher's remote input did
// to it, and what the seat's monitor sender does:
//   probe press <x> <y> <button>      a pointer press, in screen pixels
//   probe key <text>                  a key press with its text
//   monitor started <0|1>             the seat's desktop stream starting and stopping
// It stays in front of the program's own windows, but gives way to the full-screen view of a
// shared desktop.

#include "app/AppComposition.h"
#include "share/seat/MonitorSlaveModule.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <functional>

class MonitorSeatProbe : public QRasterWindow
{
public:
    using Say = std::function<void(const QString &)>;

    MonitorSeatProbe(AppComposition &composition, const QColor &colour, Say say) : m_colour(colour), m_say(say)
    {
        MonitorSlaveModule *sender = composition.monitorSlaveModule();
        QObject::connect(sender, &MonitorSlaveModule::startedChanged, this,
                         [this, sender] { m_say(QStringLiteral("monitor started %1").arg(sender->started() ? 1 : 0)); });
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(screen()->geometry());
        show();
        requestActivate();
        QObject::connect(&m_front, &QTimer::timeout, this, [this] {
            if (!sharedViewOpen())
                raise();
        });
        m_front.start(500);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), m_colour);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        requestActivate();
        m_say(QStringLiteral("probe press %1 %2 %3")
                  .arg(event->globalPos().x())
                  .arg(event->globalPos().y())
                  .arg(event->button() == Qt::LeftButton ? 1 : 3));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->text().isEmpty())
            m_say(QStringLiteral("probe key %1").arg(event->text()));
    }

private:
    static bool sharedViewOpen()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("screenShareWindow") && window->isVisible())
                return true;
        return false;
    }

    QColor m_colour;
    Say m_say;
    QTimer m_front;
};
