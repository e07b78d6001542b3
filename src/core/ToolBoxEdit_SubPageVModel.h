#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Notice_Floating;
class ToolBox_PageItem;

// The tool box entry dialog: a copy of one entry's fields, written back into the entry by confirm.
class ToolBoxEdit_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool openByAdmin READ openByAdmin WRITE setOpenByAdmin NOTIFY openByAdminChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString parameter READ parameter WRITE setParameter NOTIFY parameterChanged)
    Q_PROPERTY(QString workDir READ workDir WRITE setWorkDir NOTIFY workDirChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString imageData READ imageData WRITE setImageData NOTIFY imageDataChanged)
    Q_PROPERTY(QString remark READ remark WRITE setRemark NOTIFY remarkChanged)
public:
    static constexpr qint64 MaxImageBytes = 102400;

    explicit ToolBoxEdit_SubPageVModel(QObject *parent = nullptr);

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
    QString imageData() const { return m_imageData; }
    void setImageData(const QString &value);
    QString remark() const { return m_remark; }
    void setRemark(const QString &value);

    // The launcher's notice window; when none is set, componentLoad takes the QML singleton.
    void setNotice(Notice_Floating *notice) { m_notice = notice; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void load(ToolBox_PageItem *item);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void selectFile(const QString &filePath);
    Q_INVOKABLE void selectImage(const QString &filePath);
    Q_INVOKABLE void clearImage();

signals:
    void openByAdminChanged();
    void pathChanged();
    void parameterChanged();
    void workDirChanged();
    void nameChanged();
    void imageDataChanged();
    void remarkChanged();

private:
    bool m_openByAdmin = false;
    QString m_path;
    QString m_parameter;
    QString m_workDir;
    QString m_imageData;
    QString m_name;
    QString m_remark;
    QPointer<ToolBox_PageItem> m_item; // the page's entry; the page may clear its list first
    QPointer<Notice_Floating> m_notice;
};
