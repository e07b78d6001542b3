#include "board/tools/ScreenShot_PageVModel.h"

#include "board/ink/DragGraphicBar.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"
#include "board/tools/ScreenShotModule.h"
#include "board/tools/ScreenToolPictures.h"
#include "core/ConfigHelper.h"
#include "core/PixelPaintedItem.h"
#include "core/QmlSingleton.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

using namespace ScreenToolPictures;
using ShotKey = ConfigHelper::ScreenShotInfoTypes;

ScreenShot_PageVModel::ScreenShot_PageVModel(QObject *parent) : QObject(parent) {}

ScreenShot_PageVModel::~ScreenShot_PageVModel()
{
    if (m_module && m_module->ink() == &m_ink)
        m_module->setInk(nullptr);
    m_ink.setPainter(nullptr);
    m_ink.clearInkItems(nullptr);
}

void ScreenShot_PageVModel::setHtmlDisplayed(bool value)
{
    m_htmlDisplayed = value;
    emit htmlDisplayedChanged();
}

void ScreenShot_PageVModel::componentLoad()
{
    if (!m_module)
        m_module = qmlSingletonOf<ScreenShotModule>(this, "ScreenShotModule");
    if (m_ink.layerCount() == 0) {
        m_ink.inkTestAdd();
        m_ink.menuPen()->setPenObserver(this);
        m_ink.dragGraphicBar()->setShapeObserver(this);
        m_ink.menuShape()->setShapes({6, 8, 2, 3});
        const auto config = ConfigHelper::of<ShotKey>();
        QStringList colors;
        for (int key = 1; key <= 9; ++key)
            colors << config->read(key);
        m_ink.menuPen()->setCustomColors(colors[0], colors[1], colors[2]);
        m_ink.dragGraphicBar()->setCustomColors(colors[3], colors[4], colors[5], colors[6], colors[7], colors[8]);
    }
    if (!m_module)
        return;
    m_imageKey = m_module->screenshotId();
    emit imageKeyChanged();
    const QPixmap *capture = m_module->pixmap(m_imageKey);
    m_imageData.clear();
    if (capture) {
        QBuffer buffer(&m_imageData);
        buffer.open(QIODevice::WriteOnly);
        capture->save(&buffer, "PNG");
        m_shotWidth = capture->width();
        m_shotHeight = capture->height();
    }
    emit imageDataChanged();
    emit shotWidthChanged();
    emit shotHeightChanged();
}

QString ScreenShot_PageVModel::generateSaveName() const
{
    return timedName(QStringLiteral("ScreenShot_"), QStringLiteral(".png"));
}

QImage ScreenShot_PageVModel::cut(int x1, int x2, int y1, int y2) const
{
    const QPixmap *capture = m_module ? m_module->pixmap(m_imageKey) : nullptr;
    if (!capture)
        return QImage();
    QImage picture = capture->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    paintInk(&picture, const_cast<InkManager *>(&m_ink));
    const QRect area(x1, y1, x2 - x1, y2 - y1);
    // Only a real selection is cut: an empty rectangle would give the whole capture.
    if (area.width() <= 0 || area.height() <= 0)
        return QImage();
    return picture.copy(area);
}

bool ScreenShot_PageVModel::copy(int x1, int x2, int y1, int y2)
{
    const int minSize = m_module ? m_module->minSize() : 10;
    const QImage picture = cut(x1, x2, y1, y2);
    if (!bigEnough(picture, minSize)) {
        tellTooSmall(m_module ? m_module->notice() : nullptr, minSize);
        return false;
    }
    QGuiApplication::clipboard()->setImage(picture);
    closeWindow();
    return true;
}

bool ScreenShot_PageVModel::save(int x1, int x2, int y1, int y2, QString path)
{
    Notice_Floating *notice = m_module ? m_module->notice() : nullptr;
    const int minSize = m_module ? m_module->minSize() : 10;
    const QImage picture = cut(x1, x2, y1, y2);
    if (!bigEnough(picture, minSize)) {
        tellTooSmall(notice, minSize);
        return false;
    }
    const QString target = localPath(path);
    if (!savePicture(picture, target)) {
        // The window stays, so that the selection and the drawing are not lost.
        tellSaveFailed(notice, target);
        return false;
    }
    closeWindow();
    return true;
}

bool ScreenShot_PageVModel::handOver(int kind, int x1, int x2, int y1, int y2, const QString &path)
{
    if (!m_module)
        return false;
    const Outcome outcome =
        ScreenToolPictures::handOver(static_cast<Handover>(kind), cut(x1, x2, y1, y2), m_module->minSize(), path,
                                     QStringLiteral("ScreenShot_"), QStringLiteral(".png"), m_module->activities(),
                                     m_module->notice());
    if (outcome != Outcome::Done)
        return false;
    closeWindow();
    return true;
}

bool ScreenShot_PageVModel::distribute(int x1, int x2, int y1, int y2, QString path)
{
    return handOver(int(Handover::Distribute), x1, x2, y1, y2, path);
}

bool ScreenShot_PageVModel::responder(int x1, int x2, int y1, int y2)
{
    return handOver(int(Handover::Responder), x1, x2, y1, y2, QString());
}

bool ScreenShot_PageVModel::vote(int x1, int x2, int y1, int y2)
{
    return handOver(int(Handover::Vote), x1, x2, y1, y2, QString());
}

bool ScreenShot_PageVModel::trueOfFalse(int x1, int x2, int y1, int y2)
{
    return handOver(int(Handover::TrueOrFalse), x1, x2, y1, y2, QString());
}

void ScreenShot_PageVModel::pixelMove(int step, bool vertical)
{
    const QPoint at = QCursor::pos();
    QCursor::setPos(vertical ? QPoint(at.x(), at.y() + step) : QPoint(at.x() + step, at.y()));
}

void ScreenShot_PageVModel::pixelCopy(PixelPaintedItem *item)
{
    if (!item)
        return;
    QGuiApplication::clipboard()->setText(
        m_htmlDisplayed ? item->htmlColor()
                        : QStringLiteral("rgb(%1,%2,%3)").arg(item->rColor()).arg(item->gColor()).arg(item->bColor()));
}

void ScreenShot_PageVModel::closeWindow()
{
    if (m_module)
        m_module->closeWindow(m_imageKey);
}

void ScreenShot_PageVModel::writeColor(int key, const QString &color)
{
    ConfigHelper::of<ShotKey>()->write(key, color, true);
}

void ScreenShot_PageVModel::penColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(customIndex, color);
}

void ScreenShot_PageVModel::borderColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(3 + customIndex, color);
}

void ScreenShot_PageVModel::fillColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(6 + customIndex, color);
}
