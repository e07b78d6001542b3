#include "classroom/central/templates/TemplateEdit_SubPageVModel.h"

#include "core/DbSession.h"
#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>

namespace {
QString pngBase64(const QImage &image)
{
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}
} // namespace

TemplateEdit_SubPageVModel::TemplateEdit_SubPageVModel(int kind, QObject *parent) : QObject(parent), m_kind(kind)
{
}

void TemplateEdit_SubPageVModel::setName(const QString &name)
{
    m_name = name;
    emit nameChanged();
}

void TemplateEdit_SubPageVModel::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void TemplateEdit_SubPageVModel::setTitle(const QString &title)
{
    m_title = title;
    emit titleChanged();
}

void TemplateEdit_SubPageVModel::setImageData(const QString &data)
{
    m_imageData = data;
    emit imageDataChanged();
}

QString TemplateEdit_SubPageVModel::templatesFolder() const
{
    return StorageGlobal::instance().collectContent()->activityTemplatesDir();
}

QString TemplateEdit_SubPageVModel::picturePath(const QString &imageName) const
{
    return QDir::cleanPath(templatesFolder() + QDir::separator() + imageName);
}

QString TemplateEdit_SubPageVModel::freshImageName(const QString &folder, QDateTime stamp)
{
    const auto nameOf = [](const QDateTime &t) {
        return QStringLiteral("TemplateImage") + t.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz"))
               + QStringLiteral(".png");
    };
    QString name = nameOf(stamp);
    while (QFileInfo::exists(QDir::cleanPath(folder + QDir::separator() + name))) {
        stamp = stamp.addMSecs(1);
        name = nameOf(stamp);
    }
    return name;
}

void TemplateEdit_SubPageVModel::componentLoad()
{
    m_item.tableName();
    m_item.columnNames();
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
}

bool TemplateEdit_SubPageVModel::openCommon()
{
    // Start from an empty record, so that nothing of the template opened before (its picture
    // name above all) carries over into this one.
    m_item.setName(QString());
    m_item.setTitle(QString());
    m_item.setRank(0);
    m_item.setImageName(QString());
    m_item.setType(0);
    m_item.setCreateTime(0);
    m_item.setIsDeleted(false);
    m_item.setId(m_menuArg ? m_menuArg->editTemplateId() : 0);

    QSqlDatabase db = StorageGlobal::instance().database();
    if (m_item.id() > 0) {
        DbSession(db).selectById(m_item);
        m_isEdit = true;
        emit isEditChanged();
        setName(m_item.name());
        setTitle(m_item.title());
        setRank(m_item.rank());
        const QString image = m_item.imageName().isEmpty() ? QString() : pngBase64(QImage(picturePath(m_item.imageName())));
        setImageData(image);
        return true;
    }
    m_isEdit = false;
    emit isEditChanged();
    setName(QString());
    setTitle(QString());
    int highest = 0;
    db.open();
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select max(rank) from ") + m_item.tableName() + QStringLiteral(" where type=:type"));
        query.bindValue(QStringLiteral(":type"), m_kind);
        if (query.exec() && query.next())
            highest = query.value(0).toInt(); // NULL when the kind has no rows: 0
    }
    db.close();
    setRank(highest + 1);
    setImageData(QString());
    return false;
}

void TemplateEdit_SubPageVModel::onOpened()
{
    openCommon();
}

void TemplateEdit_SubPageVModel::selectImage(const QString &imgPath)
{
    QString path = imgPath;
    if (path.startsWith(QLatin1String("file:///")))
        path = path.mid(7); // keeps the leading slash of the local path
    setImageData(pngBase64(QImage(path)));
}

void TemplateEdit_SubPageVModel::clearImage()
{
    setImageData(QString());
}

void TemplateEdit_SubPageVModel::prepareSave()
{
    if (m_item.id() > 0 && !m_item.imageName().isEmpty()) {
        QFile::remove(picturePath(m_item.imageName()));
        m_item.setImageName(QString());
    }
    if (!m_imageData.isEmpty()) {
        const QImage image = QImage::fromData(QByteArray::fromBase64(m_imageData.toLatin1()), "PNG");
        if (!image.isNull()) {
            const QString folder = templatesFolder();
            const QString name = freshImageName(folder, QDateTime::currentDateTime());
            if (image.save(QDir::cleanPath(folder + QDir::separator() + name), "PNG"))
                m_item.setImageName(name);
        }
    }
    m_item.setName(m_name);
    m_item.setRank(m_rank);
    m_item.setType(m_kind);
    m_item.setTitle(m_title);
}

void TemplateEdit_SubPageVModel::save()
{
    prepareSave();
    DbSession session(StorageGlobal::instance().database());
    if (m_item.id() > 0) {
        session.update(m_item);
    } else {
        qlonglong id = 0;
        if (session.insert(m_item, &id))
            m_item.setId(id);
    }
}
