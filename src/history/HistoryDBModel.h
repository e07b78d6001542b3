#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One row of the short typed lists the user picks from again (table History).
class HistoryDBModel : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool flag READ flag WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(qlonglong createTime READ createTime WRITE setCreateTime NOTIFY createTimeChanged)
    Q_PROPERTY(qlonglong editTime READ editTime WRITE setEditTime NOTIFY editTimeChanged)
    Q_PROPERTY(qlonglong number READ number WRITE setNumber NOTIFY numberChanged)
public:
    explicit HistoryDBModel(QObject *parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    bool flag() const { return m_flag; }
    void setFlag(bool flag);
    qlonglong createTime() const { return m_createTime; }
    void setCreateTime(qlonglong createTime);
    qlonglong editTime() const { return m_editTime; }
    void setEditTime(qlonglong editTime);
    qlonglong number() const { return m_number; }
    void setNumber(qlonglong number);

signals:
    void typeChanged();
    void titleChanged();
    void contentChanged();
    void flagChanged();
    void createTimeChanged();
    void editTimeChanged();
    void numberChanged();

private:
    int m_type = 0;
    QString m_title;
    QString m_content;
    bool m_flag = false;
    qlonglong m_createTime = 0;
    qlonglong m_editTime = 0;
    qlonglong m_number = 0;
};
