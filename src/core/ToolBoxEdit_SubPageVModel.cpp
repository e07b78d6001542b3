#include "core/ToolBoxEdit_SubPageVModel.h"

#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/ToolBox_PageItem.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImage>

namespace {
QString withoutFileScheme(const QString &path)
{
    static const QString scheme = QStringLiteral("file:///");
    if (!path.startsWith(scheme))
        return path;
    // A local address keeps its leading slash here: "file:///home/x" names "/home/x".
    return path.mid(scheme.size() - 1);
}
} // namespace

ToolBoxEdit_SubPageVModel::ToolBoxEdit_SubPageVModel(QObject *parent) : QObject(parent)
{
}

#define KESTRANEL_SETTER(Setter, Type, member, signal) \
    void ToolBoxEdit_SubPageVModel::Setter(Type value) \
    {                                                  \
        member = value;                                \
        emit signal();                                 \
    }

KESTRANEL_SETTER(setOpenByAdmin, bool, m_openByAdmin, openByAdminChanged)
KESTRANEL_SETTER(setPath, const QString &, m_path, pathChanged)
KESTRANEL_SETTER(setParameter, const QString &, m_parameter, parameterChanged)
KESTRANEL_SETTER(setWorkDir, const QString &, m_workDir, workDirChanged)
KESTRANEL_SETTER(setName, const QString &, m_name, nameChanged)
KESTRANEL_SETTER(setImageData, const QString &, m_imageData, imageDataChanged)
KESTRANEL_SETTER(setRemark, const QString &, m_remark, remarkChanged)

#undef KESTRANEL_SETTER

void ToolBoxEdit_SubPageVModel::componentLoad()
{
    if (!m_notice)
        m_notice = qmlSingletonOf<Notice_Floating>(this, "NoticeBoot_Floating");
}

void ToolBoxEdit_SubPageVModel::load(ToolBox_PageItem *item)
{
    m_item = item;
    if (!item)
        return;
    const ToolBoItemDBModel &entry = *item;
    setOpenByAdmin(entry.openByAdmin());
    setPath(entry.path());
    setParameter(entry.parameter());
    setWorkDir(entry.workDir());
    setImageData(entry.imageData());
    setName(entry.name());
    setRemark(entry.remark());
}

void ToolBoxEdit_SubPageVModel::confirm()
{
    if (!m_item)
        return;
    m_item->setModified(true);
    ToolBoItemDBModel &entry = *m_item;
    entry.setOpenByAdmin(m_openByAdmin);
    entry.setPath(m_path);
    entry.setParameter(m_parameter);
    entry.setWorkDir(m_workDir);
    entry.setImageData(m_imageData);
    entry.setName(m_name);
    entry.setRemark(m_remark);
}

void ToolBoxEdit_SubPageVModel::selectFile(const QString &filePath)
{
    setPath(withoutFileScheme(filePath));
    qDebug() << "imageData len" << m_imageData.size();
}

void ToolBoxEdit_SubPageVModel::selectImage(const QString &filePath)
{
    const QString path = withoutFileScheme(filePath);
    if (QFileInfo(path).size() > MaxImageBytes) {
        if (m_notice)
            m_notice->notice(QStringLiteral("提示"), QStringLiteral("图片大于100k"), Notice_Floating::Error, 3000);
        return;
    }
    QImage image;
    if (!image.load(path))
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool saved = image.save(&buffer, "PNG");
    setImageData(QString::fromLatin1(bytes.toBase64()));
    qDebug() << "toolBox save imageData" << saved;
}

void ToolBoxEdit_SubPageVModel::clearImage()
{
    setImageData(QString());
}
