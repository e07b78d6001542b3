#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// A saved activity template: type 1 responder, 2 true/false, 3 vote.
class TemplateItem : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName NOTIFY imageNameChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(qlonglong createTime READ createTime WRITE setCreateTime NOTIFY createTimeChanged)
public:
    explicit TemplateItem(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    int rank() const { return m_rank; }
    void setRank(int rank);
    QString imageName() const { return m_imageName; }
    void setImageName(const QString &imageName);
    int type() const { return m_type; }
    void setType(int type);
    qlonglong createTime() const { return m_createTime; }
    void setCreateTime(qlonglong createTime);

signals:
    void nameChanged();
    void titleChanged();
    void rankChanged();
    void imageNameChanged();
    void typeChanged();
    void createTimeChanged();

private:
    QString m_name;
    QString m_title;
    int m_rank = 0;
    QString m_imageName;
    int m_type = 0;
    qlonglong m_createTime = 0;
};
