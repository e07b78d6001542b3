#pragma once

#include <QObject>
#include <QString>

// One seat of the chart the student picks a seat from.
class CoopSeat_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY onlineChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
public:
    explicit CoopSeat_VModel(QObject *parent = nullptr) : QObject(parent) {}
    CoopSeat_VModel(int row, int column, const QString &name, bool online, QObject *parent = nullptr)
        : QObject(parent), m_name(name), m_online(online), m_row(row), m_column(column)
    {
    }

    QString name() const { return m_name; }
    void setName(const QString &name)
    {
        m_name = name;
        emit nameChanged();
    }
    bool online() const { return m_online; }
    void setOnline(bool online)
    {
        m_online = online;
        emit onlineChanged();
    }
    int row() const { return m_row; }
    void setRow(int row)
    {
        m_row = row;
        emit rowChanged();
    }
    int column() const { return m_column; }
    void setColumn(int column)
    {
        m_column = column;
        emit columnChanged();
    }

signals:
    void nameChanged();
    void onlineChanged();
    void rowChanged();
    void columnChanged();

private:
    QString m_name;
    bool m_online = false;
    int m_row = 0;
    int m_column = 0;
};
