#include "board/tools/Postil_PageVModel.h"

#include "board/BoardLogging.h"
#include "board/tools/PostilModule.h"
#include "board/tools/ScreenToolPictures.h"
#include "core/QmlSingleton.h"

#include <QDebug>
#include <QQuickWindow>
#include <QRegion>

using namespace ScreenToolPictures;

Postil_PageVModel::Postil_PageVModel(QObject *parent) : QObject(parent) {}

Postil_PageVModel::~Postil_PageVModel() = default;

QVariant Postil_PageVModel::diskWindowVariant() const
{
    return m_diskWindow ? QVariant::fromValue<QObject *>(m_diskWindow.data()) : QVariant();
}

void Postil_PageVModel::setDiskWindow(const QVariant &window)
{
    m_diskWindow = qobject_cast<QQuickWindow *>(window.value<QObject *>());
    emit diskWindowChanged();
}

void Postil_PageVModel::componentLoad()
{
    if (!m_module)
        m_module = qmlSingletonOf<PostilModule>(this, "PostilModule");
}

void Postil_PageVModel::diskOwned()
{
    QQuickWindow *owner = m_module ? m_module->postilWindow() : nullptr;
    if (!m_diskWindow || m_diskWindow->parent() || !owner)
        return;
    m_diskWindow->setTransientParent(owner);
    m_diskWindow->setPosition(m_diskWindow->x() + 1, m_diskWindow->y() + 1);
}

void Postil_PageVModel::diskAlone()
{
    if (!m_diskWindow || !m_diskWindow->transientParent())
        return;
    m_diskWindow->setTransientParent(nullptr);
    m_diskWindow->setPosition(m_diskWindow->x() - 1, m_diskWindow->y() - 1);
}

void Postil_PageVModel::maskEllipse(int x, int y, int width, int height)
{
    m_masks.append(QRect(x, y, width, height));
}

void Postil_PageVModel::maskApply(QVariant win)
{
    qCDebug(lcBoard) << "maskApply";
    auto *window = qobject_cast<QWindow *>(win.value<QObject *>());
    if (!window)
        return;
    QRegion region;
    for (const QRect &rect : qAsConst(m_masks))
        region = region.united(QRegion(rect, QRegion::Ellipse));
    window->setMask(region);
}

void Postil_PageVModel::maskClear()
{
    qCDebug(lcBoard) << "maskClear";
    m_masks.clear();
}

QString Postil_PageVModel::generateSaveName() const
{
    return timedName(QStringLiteral("Postil_"), QStringLiteral(".jpg"));
}

QImage Postil_PageVModel::renderCut(int x1, int x2, int y1, int y2) const
{
    const QPixmap *snip = m_module ? m_module->pixmap(m_module->imageKey()) : nullptr;
    if (!snip)
        return QImage();
    const QRect area(x1, y1, x2 - x1, y2 - y1);
    // An empty region cuts nothing (rather than the whole snip).
    if (area.width() <= 0 || area.height() <= 0)
        return QImage();
    QImage picture = snip->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    paintInk(&picture, m_module->ink());
    return picture.copy(area);
}

bool Postil_PageVModel::save(int x1, int x2, int y1, int y2, QString path)
{
    if (!m_module)
        return false;
    const QImage picture = renderCut(x1, x2, y1, y2);
    if (!bigEnough(picture, m_module->minSize())) {
        tellTooSmall(m_module->notice(), m_module->minSize());
        return false;
    }
    const QString target = localPath(path);
    if (!savePicture(picture, target)) {
        tellSaveFailed(m_module->notice(), target);
        return false;
    }
    closeWindow();
    return true;
}

bool Postil_PageVModel::handOver(int kind, int x1, int x2, int y1, int y2, const QString &path)
{
    if (!m_module)
        return false;
    const Outcome outcome = ScreenToolPictures::handOver(
        static_cast<Handover>(kind), renderCut(x1, x2, y1, y2), m_module->minSize(), path, QStringLiteral("Postil_"),
        QStringLiteral(".jpg"), m_module->activities(), m_module->notice());
    if (outcome != Outcome::Done)
        return false;
    closeWindow();
    return true;
}

bool Postil_PageVModel::distribute(int x1, int x2, int y1, int y2, QString path)
{
    return handOver(int(Handover::Distribute), x1, x2, y1, y2, path);
}

bool Postil_PageVModel::responder(int x1, int x2, int y1, int y2)
{
    return handOver(int(Handover::Responder), x1, x2, y1, y2, QString());
}

bool Postil_PageVModel::vote(int x1, int x2, int y1, int y2)
{
    return handOver(int(Handover::Vote), x1, x2, y1, y2, QString());
}

bool Postil_PageVModel::trueOfFalse(int x1, int x2, int y1, int y2)
{
    return handOver(int(Handover::TrueOrFalse), x1, x2, y1, y2, QString());
}

void Postil_PageVModel::closeWindow()
{
    if (QQuickWindow *window = m_module ? m_module->postilWindow() : nullptr)
        window->close();
}
