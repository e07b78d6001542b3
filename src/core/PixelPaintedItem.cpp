#include "core/PixelPaintedItem.h"

#include "core/FileUrl.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QPainter>

PixelPaintedItem::PixelPaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
}

void PixelPaintedItem::setPixelX(int value)
{
    m_pixelX = value;
    emit pixelXChanged();
}

void PixelPaintedItem::setPixelY(int value)
{
    m_pixelY = value;
    emit pixelYChanged();
}

void PixelPaintedItem::setWindowSize(int imageWidth, int imageHeight)
{
    m_imageWidth = imageWidth % 2 == 0 ? imageWidth + 1 : imageWidth;
    emit imageWidthChanged();
    m_imageHeight = imageHeight % 2 == 0 ? imageHeight + 1 : imageHeight;
    emit imageHeightChanged();
}

void PixelPaintedItem::loadImage(const QString &imagePath, const QString &ext, int imageWidth, int imageHeight)
{
    qDebug() << "Pixel loadImage";
    QFile file(FileUrl::toLocalPath(imagePath));
    m_image = file.open(QIODevice::ReadOnly) ? QImageReader(&file, ext.toUtf8()).read() : QImage();
    setWindowSize(imageWidth, imageHeight);
}

void PixelPaintedItem::loadImageData(const QByteArray &imageData, const QString &ext, int imageWidth,
                                     int imageHeight)
{
    qDebug() << "Pixel loadImageData";
    QByteArray bytes = imageData;
    QBuffer buffer(&bytes);
    m_image = buffer.open(QIODevice::ReadOnly) ? QImageReader(&buffer, ext.toUtf8()).read() : QImage();
    setWindowSize(imageWidth, imageHeight);
}

void PixelPaintedItem::calcPixel()
{
    // A pixel outside the picture has no colour; the last one read stays shown.
    if (!m_image.valid(m_pixelX, m_pixelY))
        return;
    const QColor colour = m_image.pixelColor(m_pixelX, m_pixelY);
    m_rColor = colour.red();
    emit rColorChanged();
    m_gColor = colour.green();
    emit gColorChanged();
    m_bColor = colour.blue();
    emit bColorChanged();
    m_htmlColor = colour.name(QColor::HexRgb);
    emit htmlColorChanged();
}

void PixelPaintedItem::windowRects(QRect *source, QRectF *target) const
{
    const int hw = m_imageWidth / 2;
    const int hh = m_imageHeight / 2;
    int x1 = m_pixelX - hw;
    int x2 = m_pixelX + hw;
    int y1 = m_pixelY - hh;
    int y2 = m_pixelY + hh;
    if (x2 > m_image.width())
        x2 = m_image.width();
    if (y2 > m_image.height())
        y2 = m_image.height();
    double left = 0;
    double top = 0;
    if (x1 < 0) {
        left = static_cast<double>(-x1) / m_imageWidth;
        x1 = 0;
    }
    if (y1 < 0) {
        top = static_cast<double>(-y1) / m_imageHeight;
        y1 = 0;
    }
    const int sourceWidth = x2 - x1 + 1;
    const int sourceHeight = y2 - y1 + 1;
    *source = QRect(x1, y1, sourceWidth, sourceHeight);
    *target = QRectF(width() * left, height() * top, width() * sourceWidth / m_imageWidth,
                     height() * sourceHeight / m_imageHeight);
}

void PixelPaintedItem::paint(QPainter *painter)
{
    if (m_image.isNull() || m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    QRect source;
    QRectF target;
    windowRects(&source, &target);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, m_image, source);
}
