#pragma once

#include <QObject>
#include <QString>

// One entry of the page list: whether the page has unsaved edits and its number text (empty for a
// page never saved). Read-only to the user interface; the setters emit every time.
class Canvas_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool edit READ edit NOTIFY editChanged)
    Q_PROPERTY(QString number READ number NOTIFY numberChanged)
public:
    explicit Canvas_VModel(QObject *parent = nullptr) : QObject(parent) {}

    bool edit() const { return m_edit; }
    void setEdit(bool edit)
    {
        m_edit = edit;
        emit editChanged();
    }
    QString number() const { return m_number; }
    void setNumber(const QString &number)
    {
        m_number = number;
        emit numberChanged();
    }

signals:
    void editChanged();
    void numberChanged();

private:
    bool m_edit = false;
    QString m_number;
};
