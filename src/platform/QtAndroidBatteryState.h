#pragma once

#include <QObject>

// Battery notices of a phone; on the desktop nothing is ever signalled.
class QtAndroidBatteryState : public QObject
{
    Q_OBJECT
public:
    explicit QtAndroidBatteryState(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    void onApplicationStateChanged(Qt::ApplicationState state) { Q_UNUSED(state) }

signals:
    void levelChanged();
    void chargeChanged();
};
