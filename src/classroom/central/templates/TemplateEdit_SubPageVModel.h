#pragma once

#include "core/MenuArgPart.h"
#include "history/TemplateItem.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

// What the three template editors share: the template's name, rank, title and picture, opened from
// MenuArgPart.editTemplateId (0 or less: a new template) and saved into table TemplateItem with the
// picture as a PNG file in the "ActivityTemplates" folder.
class TemplateEdit_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEdit READ isEdit NOTIFY isEditChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString imageData READ imageData NOTIFY imageDataChanged)
public:
    TemplateEdit_SubPageVModel(int kind, QObject *parent);

    bool isEdit() const { return m_isEdit; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    int rank() const { return m_rank; }
    void setRank(int rank);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The picture as Base64 text of PNG bytes; empty when there is none.
    QString imageData() const { return m_imageData; }
    const TemplateItem &item() const { return m_item; }

    // The navigation arguments; when none is set, componentLoad takes the QML singleton.
    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE virtual void onOpened();
    Q_INVOKABLE void selectImage(const QString &imgPath);
    Q_INVOKABLE void clearImage();
    Q_INVOKABLE virtual void save();

    // A free name "TemplateImage<yyyy_MM_dd_hh_mm_ss_zzz>.png" in the folder, moved on by 1 ms while
    // a file of that name exists.
    static QString freshImageName(const QString &folder, QDateTime stamp);

signals:
    void isEditChanged();
    void nameChanged();
    void rankChanged();
    void titleChanged();
    void imageDataChanged();

protected:
    // The steps every editor opens with; false for a new template.
    bool openCommon();
    // Replaces the stored picture by the current one and copies the fields into the item.
    void prepareSave();
    QString templatesFolder() const;
    QString picturePath(const QString &imageName) const;
    void setImageData(const QString &data);

    const int m_kind;
    TemplateItem m_item;

private:
    bool m_isEdit = false;
    QString m_name;
    int m_rank = 0;
    QString m_title;
    QString m_imageData;
    QPointer<MenuArgPart> m_menuArg;
};
