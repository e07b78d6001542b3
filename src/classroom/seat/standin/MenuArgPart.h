#pragma once

#include <QObject>

// Stand-in for the shell's navigation state: only the `logining` flag that keeps the central
// session and a seat login apart.
class MenuArgPart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool logining READ logining WRITE setLogining NOTIFY loginingChanged)
public:
    using QObject::QObject;
    bool logining() const { return m_logining; }
    void setLogining(bool v)
    {
        m_logining = v;
        emit loginingChanged();
    }
signals:
    void loginingChanged();

private:
    bool m_logining = false;
};
