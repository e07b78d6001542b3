#pragma once

#include <QObject>
#include <QString>

// One vote option as QML shows it, on the seat and on the central; `count` (the seats that chose
// it) and `isRight` are the central's result.
class VoteOption_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool isRight READ isRight WRITE setIsRight NOTIFY isRightChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)
public:
    explicit VoteOption_VModel(QObject *parent = nullptr) : QObject(parent) {}

    int index() const { return m_index; }
    void setIndex(int v) { m_index = v; emit indexChanged(); }
    QString content() const { return m_content; }
    void setContent(const QString &v) { m_content = v; emit contentChanged(); }
    bool isRight() const { return m_isRight; }
    void setIsRight(bool v) { m_isRight = v; emit isRightChanged(); }
    int count() const { return m_count; }
    void setCount(int v) { m_count = v; emit countChanged(); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool v) { m_isSelected = v; emit isSelectedChanged(); }

    // All five values of another option, each with its signal.
    void copyFrom(const VoteOption_VModel &other)
    {
        setIndex(other.m_index);
        setContent(other.m_content);
        setIsRight(other.m_isRight);
        setCount(other.m_count);
        setIsSelected(other.m_isSelected);
    }

signals:
    void indexChanged();
    void contentChanged();
    void isRightChanged();
    void countChanged();
    void isSelectedChanged();

private:
    int m_index = 0;
    QString m_content;
    bool m_isRight = false;
    int m_count = 0;
    bool m_isSelected = false;
};
