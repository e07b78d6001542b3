#pragma once

#include <QObject>

// Maximum lengths of the classroom text fields; QML binds maximumLength to them.
class CoopLimit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int teamNameLength READ teamNameLength CONSTANT)
    Q_PROPERTY(int teamPasswordLength READ teamPasswordLength CONSTANT)
    Q_PROPERTY(int userNameLength READ userNameLength CONSTANT)
    Q_PROPERTY(int seatNameLength READ seatNameLength CONSTANT)
    Q_PROPERTY(int activityContentLength READ activityContentLength CONSTANT)
    Q_PROPERTY(int optionLength READ optionLength CONSTANT)
public:
    explicit CoopLimit(QObject *parent = nullptr) : QObject(parent) {}
    int teamNameLength() const { return 20; }
    int teamPasswordLength() const { return 10; }
    int userNameLength() const { return 20; }
    int seatNameLength() const { return 20; }
    int activityContentLength() const { return 200; }
    int optionLength() const { return 100; }
};
