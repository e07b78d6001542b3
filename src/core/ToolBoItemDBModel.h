#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One shortcut of the tool box (table "ToolBoItem"): a program, file or folder in slot `number`
// (1 to 15) of page `page` (from 1).
class ToolBoItemDBModel : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(bool openByAdmin READ openByAdmin WRITE setOpenByAdmin NOTIFY openByAdminChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString parameter READ parameter WRITE setParameter NOTIFY parameterChanged)
    Q_PROPERTY(QString workDir READ workDir WRITE setWorkDir NOTIFY workDirChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString imageData READ imageData WRITE setImageData NOTIFY imageDataChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString remark READ remark WRITE setRemark NOTIFY remarkChanged)
public:
    explicit ToolBoItemDBModel(QObject *parent = nullptr);

    bool openByAdmin() const { return m_openByAdmin; }
    void setOpenByAdmin(bool value);
    QString path() const { return m_path; }
    void setPath(const QString &value);
    QString parameter() const { return m_parameter; }
    void setParameter(const QString &value);
    QString workDir() const { return m_workDir; }
    void setWorkDir(const QString &value);
    QString name() const { return m_name; }
    void setName(const QString &value);
    // A custom icon: PNG bytes in Base64; empty shows the file's own icon.
    QString imageData() const { return m_imageData; }
    void setImageData(const QString &value);
    int number() const { return m_number; }
    void setNumber(int value);
    int page() const { return m_page; }
    void setPage(int value);
    QString remark() const { return m_remark; }
    void setRemark(const QString &value);

signals:
    void openByAdminChanged();
    void pathChanged();
    void parameterChanged();
    void workDirChanged();
    void nameChanged();
    void imageDataChanged();
    void numberChanged();
    void pageChanged();
    void remarkChanged();

private:
    bool m_openByAdmin = false;
    QString m_path;
    QString m_parameter;
    QString m_workDir;
    QString m_name;
    QString m_imageData;
    int m_number = 0;
    int m_page = 0;
    QString m_remark;
};
