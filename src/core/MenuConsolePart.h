#pragma once

#include <QObject>

// The console's navigation: which page shows and on which side the navigation column sits.
class MenuConsolePart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool navRight READ navRight WRITE setNavRight NOTIFY navRightChanged)
    Q_PROPERTY(int navNumber READ navNumber WRITE setNavNumber NOTIFY navNumberChanged)
    Q_PROPERTY(int navWidth READ navWidth CONSTANT)
    Q_PROPERTY(int vorelindWidth READ vorelindWidth CONSTANT)
public:
    static int qmlTypeId;

    explicit MenuConsolePart(QObject *parent = nullptr) : QObject(parent) {}

    bool navRight() const { return m_navRight; }
    void setNavRight(bool value);
    int navNumber() const { return m_navNumber; }
    void setNavNumber(int value);
    int navWidth() const { return 60; }
    int vorelindWidth() const { return 330; }
    int fileReceiveNumber() const { return m_fileReceiveNumber; }

    Q_INVOKABLE void initMenu(int fileReceiveNumber);
    // A distribution beginning on the seat brings the received-files page forward.
    Q_INVOKABLE void jumpFileReceive();

signals:
    void navRightChanged();
    void navNumberChanged();

private:
    bool m_navRight = false;
    int m_navNumber = 1;
    int m_fileReceiveNumber = 0;
};
