#include "board/tools/ScreenToolPictures.h"

#include "board/ink/InkManager.h"
#include "board/ink/InkRender.h"
#include "board/tools/IPictureActivities.h"
#include "core/Notice_Floating.h"
#include "core/StorageGlobal.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

namespace ScreenToolPictures {

QString localPath(const QString &path)
{
    static const QString scheme = QStringLiteral("file:///");
    // "file:///home/x" names "/home/x": the third slash is the path's own.
    return path.startsWith(scheme) ? path.mid(scheme.size() - 1) : path;
}

QString timedName(const QString &prefix, const QString &ext)
{
    return prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz")) + ext;
}

QString freeActivityPath(const QString &folder, const QString &prefix, const QString &ext)
{
    QString path;
    do {
        path = QDir::cleanPath(folder + QDir::separator() + timedName(prefix, ext));
    } while (QFileInfo::exists(path));
    return path;
}

void paintInk(QImage *picture, InkManager *ink)
{
    if (!picture || picture->isNull() || !ink)
        return;
    if (picture->format() != QImage::Format_ARGB32_Premultiplied && picture->format() != QImage::Format_RGB32)
        *picture = picture->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(picture);
    painter.setRenderHint(QPainter::Antialiasing);
    render(&painter, ink->currentItemIndex(), ink->layers(), 1.0);
}

bool savePicture(const QImage &picture, const QString &path)
{
    if (picture.isNull() || path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    const char *format = suffix.isEmpty() ? "PNG" : suffix.constData();
    if (!picture.save(&file, format)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void tellTooSmall(Notice_Floating *notice, int minSize)
{
    if (notice)
        notice->notice(QStringLiteral("提示"), QStringLiteral("选区太小，至少 %1×%1 像素").arg(minSize),
                       Notice_Floating::Warning);
}

void tellSaveFailed(Notice_Floating *notice, const QString &path)
{
    qWarning() << "screen tool: could not save" << path;
    if (notice)
        notice->notice(QStringLiteral("提示"), QStringLiteral("图片保存失败：%1").arg(path), Notice_Floating::Error);
}

void tellNoSession(Notice_Floating *notice, Handover kind)
{
    static const char *const actions[] = {"下发文件", "发起抢答", "发起投票", "发起判断"};
    if (notice)
        notice->notice(QStringLiteral("未上课"),
                       QStringLiteral("%1需要先上课：在“集控”页加载班级后再试").arg(QString::fromUtf8(actions[int(kind)])),
                       Notice_Floating::Warning);
}

Outcome handOver(Handover kind, const QImage &picture, int minSize, const QString &path, const QString &prefix,
                 const QString &ext, IPictureActivities *activities, Notice_Floating *notice)
{
    if (!activities || !activities->isSessionRunning()) {
        tellNoSession(notice, kind);
        return Outcome::NoSession;
    }
    if (!bigEnough(picture, minSize)) {
        tellTooSmall(notice, minSize);
        return Outcome::TooSmall;
    }
    const QString target = kind == Handover::Distribute
        ? localPath(path)
        : freeActivityPath(StorageGlobal::instance().collectContent()->activityPicturesDir(), prefix, ext);
    if (!savePicture(picture, target)) {
        tellSaveFailed(notice, target);
        return Outcome::SaveFailed;
    }
    switch (kind) {
    case Handover::Distribute:
        if (!activities->isDistributionShown())
            activities->distributionEnter(true);
        activities->distributionFileAppend(target);
        break;
    case Handover::Responder:
        activities->responderStart(target);
        break;
    case Handover::Vote:
        activities->voteInit(target);
        break;
    case Handover::TrueOrFalse:
        activities->trueOrFalseInit(target);
        break;
    }
    return Outcome::Done;
}

} // namespace ScreenToolPictures
