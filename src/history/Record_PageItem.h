#pragma once

#include "history/LogItem.h"

#include <QString>

// One row of the records list: a history entry with the user's check mark and its identity as
// text. It reads and deletes in table LogItem with LogItem's columns; the two extra properties
// are never stored.
class Record_PageItem : public LogItem
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(QString identityStr READ identityStr WRITE setIdentityStr NOTIFY identityStrChanged)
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
        identityStr = 12
    };
    Q_ENUM(RecordDataType)

    explicit Record_PageItem(QObject *parent = nullptr);

    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    QString identityStr() const { return m_identityStr; }
    void setIdentityStr(const QString &identityStr);

signals:
    void checkedChanged();
    void identityStrChanged();

private:
    bool m_checked = false;
    QString m_identityStr;
};
