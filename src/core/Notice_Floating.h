#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Relays toast notices to the window that listens to this instance. Two instances exist: one for
// the launcher, one for the console.
class Notice_Floating : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
public:
    enum NoticeType { None = 0, Success = 1, Warning = 2, Message = 3, Error = 4 };
    Q_ENUM(NoticeType)

    // QML type ids of the notice singletons in registration order: the launcher's first, the
    // console's last.
    static QList<int> &qmlTypeIds();

    explicit Notice_Floating(QObject *parent = nullptr) : QObject(parent) {}

    QString backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QString &value);

    Q_INVOKABLE void notice(const QString &title, const QString &text, int type, int timeout);
    Q_INVOKABLE void notice(const QString &title, const QString &text, int type);

signals:
    void backgroundColorChanged();
    void notify(const QString &title, const QString &text, int type, int timeout);

private:
    QString m_backgroundColor = QStringLiteral("#a0c4d6ff");
};
