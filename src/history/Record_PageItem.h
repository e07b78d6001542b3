#pragma once

#include "history/LogItem.h"

#include <QString>

// One row of the records list: a history entry with the user's check mark, its identity as text
// and whether it is an activity that an interruption ended (from its stored type, role and edit
// time). It reads and deletes in table LogItem with LogItem's columns; the extra properties are
// never stored.
class Record_PageItem : public LogItem
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(QString identityStr READ identityStr WRITE setIdentityStr NOTIFY identityStrChanged)
    Q_PROPERTY(bool interrupted READ interrupted NOTIFY interruptedChanged)
public:
    // Scoped, so that the role names do not hide the getters of the same names.
    enum class RecordDataType {
        id = 1,
        isDeleted = 2,
        identity = 3,
        batch = 4,
        number = 5,
        cooperation = 6,
        logType = 7,
        logTime = 8,
        fileExist = 9,
        fileName = 10,
        checked = 11,
        identityStr = 12,
        interrupted = 13
    };
    Q_ENUM(RecordDataType)

    explicit Record_PageItem(QObject *parent = nullptr);

    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    QString identityStr() const { return m_identityStr; }
    void setIdentityStr(const QString &identityStr);
    bool interrupted() const;

signals:
    void checkedChanged();
    void identityStrChanged();
    void interruptedChanged();

private:
    bool m_checked = false;
    QString m_identityStr;
};
