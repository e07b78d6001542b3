#include "core/ImagePaintedItem.h"

#include "core/FileUrl.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

int grayOf(QRgb pixel)
{
    return (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
}

QVector<QRgb> grayTable()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}

QImage decoded(QIODevice *device, const QString &ext)
{
    // A given format is forced; an empty one lets the reader guess from the data.
    QImageReader reader(device, ext.toUtf8());
    return reader.read();
}

} // namespace

ImagePaintedItem::ImagePaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
}

void ImagePaintedItem::paint(QPainter *painter)
{
    if (m_shown.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setOpacity(opacity());
    painter->drawImage(QRectF(0, 0, width(), height()), m_shown);
}

void ImagePaintedItem::setExt(const QString &value)
{
    m_ext = value;
    emit extChanged();
}

void ImagePaintedItem::setScale(double value)
{
    m_scale = value;
    emit scaleChanged();
}

void ImagePaintedItem::setMaxScale(double value)
{
    m_maxScale = value;
    emit maxScaleChanged();
}

void ImagePaintedItem::setCenterX(float value)
{
    m_centerX = value;
    emit centerXChanged();
}

void ImagePaintedItem::setCenterY(float value)
{
    m_centerY = value;
    emit centerYChanged();
}

void ImagePaintedItem::setRotateType(int value)
{
    if (m_rotateType == value)
        return;
    const int old = m_rotateType;
    m_rotateType = value;
    emit rotateTypeChanged();
    if (std::abs(value - old) % 2 == 1)
        setImageSize(m_imageHeight, m_imageWidth);
    refreshShown();
}

void ImagePaintedItem::setFlipHorizontal(bool value)
{
    if (m_flipHorizontal == value)
        return;
    m_flipHorizontal = value;
    emit flipHorizontalChanged();
    refreshShown();
}

void ImagePaintedItem::setFlipVertical(bool value)
{
    if (m_flipVertical == value)
        return;
    m_flipVertical = value;
    emit flipVerticalChanged();
    refreshShown();
}

void ImagePaintedItem::grayScale(bool flag)
{
    m_gray = flag;
    emit grayChanged();
    refreshShown();
}

void ImagePaintedItem::setImageSize(int width, int height)
{
    m_imageWidth = width;
    emit imageWidthChanged();
    m_imageHeight = height;
    emit imageHeightChanged();
}

void ImagePaintedItem::dropPicture()
{
    m_loaded = QImage();
    m_grayImage = QImage();
    m_shown = QImage();
    setImageSize(0, 0);
}

void ImagePaintedItem::loadImage(const QString &imagePath, int clipX, int clipY, int clipWidth, int clipHeight)
{
    if (imagePath.isEmpty()) {
        dropPicture();
        return;
    }
    const QString path = FileUrl::toLocalPath(imagePath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QImage image = decoded(&file, m_ext);
    if (image.isNull())
        return;
    takePicture(std::move(image), path, clipX, clipY, clipWidth, clipHeight);
}

void ImagePaintedItem::loadImageData(const QByteArray &imageData, int clipX, int clipY, int clipWidth,
                                     int clipHeight)
{
    if (imageData.isEmpty()) {
        dropPicture();
        return;
    }
    QByteArray bytes = imageData;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image = decoded(&buffer, m_ext);
    if (image.isNull())
        return;
    takePicture(std::move(image), QString(), clipX, clipY, clipWidth, clipHeight);
}

void ImagePaintedItem::takePicture(QImage image, const QString &uri, int clipX, int clipY, int clipWidth,
                                   int clipHeight)
{
    m_grayImage = QImage();
    m_shown = QImage();
    if (clipWidth > 0 && clipHeight > 0)
        image = image.copy(clipX, clipY, clipWidth, clipHeight);
    m_loaded = image;
    m_shown = image;
    m_imageUri = uri;
    emit imageUriChanged();
    setImageSize(image.width(), image.height());
    m_rotateType = Rotation0;
    emit rotateTypeChanged();
    m_scale = 1.0;
    emit scaleChanged();
    m_centerX = 0.5f;
    emit centerXChanged();
    m_centerY = 0.5f;
    emit centerYChanged();
}

QImage ImagePaintedItem::toGray(const QImage &source)
{
    QImage gray(source.size(), QImage::Format_Indexed8);
    gray.setColorTable(grayTable());
    if (source.isNull())
        return gray;
    if (source.format() == QImage::Format_Indexed8) {
        // Index bytes name palette entries, not grey levels: map each entry through its colour.
        const QVector<QRgb> palette = source.colorTable();
        QVector<uchar> levels(256, 0);
        for (int i = 0; i < palette.size() && i < 256; ++i)
            levels[i] = static_cast<uchar>(grayOf(palette.at(i)));
        for (int y = 0; y < source.height(); ++y) {
            const uchar *in = source.constScanLine(y);
            uchar *out = gray.scanLine(y);
            for (int x = 0; x < source.width(); ++x)
                out[x] = levels[in[x]];
        }
        return gray;
    }
    QImage rgb = source;
    const QImage::Format f = source.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        rgb = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = gray.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = static_cast<uchar>(grayOf(in[x]));
    }
    return gray;
}

void ImagePaintedItem::refreshShown()
{
    if (m_loaded.isNull())
        return;
    if (m_gray && m_grayImage.isNull())
        m_grayImage = toGray(m_loaded);
    QImage source = m_gray ? m_grayImage : m_loaded;
    if (m_flipHorizontal || m_flipVertical)
        source = source.mirrored(m_flipHorizontal, m_flipVertical);
    if (m_rotateType != Rotation0) {
        QTransform turn;
        turn.rotate(90.0 * m_rotateType);
        source = source.transformed(turn, Qt::SmoothTransformation);
    }
    m_shown = source;
}

double ImagePaintedItem::fitOf(double vesselWidth, double vesselHeight) const
{
    if (m_imageWidth <= 0 || m_imageHeight <= 0)
        return 0;
    return std::min(vesselHeight / m_imageHeight, vesselWidth / m_imageWidth);
}

void ImagePaintedItem::zoomAbout(double s0, double s1, double mouseX, double mouseY, double imageX, double imageY,
                                 double vesselWidth, double vesselHeight)
{
    m_scale = s1;
    const double fit = fitOf(vesselWidth, vesselHeight);
    const double shownWidth = m_imageWidth * fit * s1;
    const double shownHeight = m_imageHeight * fit * s1;
    if (s1 == 1.0 || shownWidth <= 0 || shownHeight <= 0 || s0 == 0) {
        m_centerX = 0.5f;
        m_centerY = 0.5f;
    } else {
        m_centerX = static_cast<float>((vesselWidth / 2 - mouseX + (s1 / s0) * imageX) / shownWidth);
        m_centerY = static_cast<float>((vesselHeight / 2 - mouseY + (s1 / s0) * imageY) / shownHeight);
    }
    emit scaleChanged();
    emit centerXChanged();
    emit centerYChanged();
}

void ImagePaintedItem::toWheel(double mouseX, double mouseY, double imageX, double imageY, double vesselWidth,
                               double vesselHeight, bool isZoomIn)
{
    const double s0 = m_scale;
    double s1;
    if (isZoomIn && m_scale < m_maxScale)
        s1 = m_scale + 0.1;
    else if (!isZoomIn && m_scale > 1.0)
        s1 = m_scale - 0.1;
    else
        return;
    zoomAbout(s0, s1, mouseX, mouseY, imageX, imageY, vesselWidth, vesselHeight);
}

void ImagePaintedItem::toPinchStart()
{
    m_pinchStartScale = m_scale;
}

void ImagePaintedItem::toPinchUpdate(double pinchScale, double mouseX, double mouseY, double imageX, double imageY,
                                     double vesselWidth, double vesselHeight)
{
    const float wanted = static_cast<float>(m_pinchStartScale * pinchScale);
    const double s1 = std::clamp(static_cast<double>(wanted), 1.0, std::max(1.0, m_maxScale));
    if (s1 == m_scale)
        return;
    zoomAbout(m_scale, s1, mouseX, mouseY, imageX, imageY, vesselWidth, vesselHeight);
}

void ImagePaintedItem::toPinchEnd(double mouseX, double mouseY, double imageX, double imageY, double vesselWidth,
                                  double vesselHeight)
{
    const double rounded = std::round(m_scale * 10.0) / 10.0;
    const double s1 = std::clamp(rounded, 1.0, std::max(1.0, m_maxScale));
    if (s1 == m_scale)
        return;
    zoomAbout(m_scale, s1, mouseX, mouseY, imageX, imageY, vesselWidth, vesselHeight);
}

void ImagePaintedItem::zoomIn(double, double)
{
    if (m_scale < m_maxScale) {
        m_scale += 0.1;
        emit scaleChanged();
    }
}

void ImagePaintedItem::zoomOut(double vesselWidth, double vesselHeight)
{
    if (m_scale <= 1.0)
        return;
    m_scale -= 0.1;
    if (m_scale > 1.0) {
        const double fit = fitOf(vesselWidth, vesselHeight);
        // Keep the picture covering the vessel on each axis where it is larger than the vessel.
        auto bounded = [](float centre, double vessel, double shown) {
            if (vessel < shown) {
                const double edge = std::clamp(vessel / 2 - centre * shown, vessel - shown, 0.0);
                return static_cast<float>((vessel / 2 - edge) / shown);
            }
            return 0.5f;
        };
        const float x = bounded(m_centerX, vesselWidth, m_imageWidth * fit * m_scale);
        const float y = bounded(m_centerY, vesselHeight, m_imageHeight * fit * m_scale);
        const bool xMoved = x != m_centerX;
        const bool yMoved = y != m_centerY;
        m_centerX = x;
        m_centerY = y;
        emit scaleChanged();
        // The page places the picture from the centres, so it must hear of a moved centre too.
        if (xMoved)
            emit centerXChanged();
        if (yMoved)
            emit centerYChanged();
        return;
    }
    m_centerX = 0.5f;
    m_centerY = 0.5f;
    emit scaleChanged();
    emit centerXChanged();
    emit centerYChanged();
}

void ImagePaintedItem::zoomRestore()
{
    if (m_scale == 1.0)
        return;
    m_scale = 1.0;
    m_centerX = 0.5f;
    m_centerY = 0.5f;
    emit scaleChanged();
    emit centerXChanged();
    emit centerYChanged();
}

void ImagePaintedItem::toPressed(double mouseX, double mouseY)
{
    m_pressX = mouseX;
    m_pressY = mouseY;
    m_centreAtPressX = m_centerX;
    m_centreAtPressY = m_centerY;
}

float ImagePaintedItem::dragAxis(float centreAtPress, float current, double mouse, double press, double render,
                                 double vessel)
{
    if (render <= 0)
        return current;
    const double f = centreAtPress - (mouse - press) / render;
    if (render > vessel) {
        const double low = (vessel / 2) / render;
        const double high = (render - vessel / 2) / render;
        if (f < current && f < low)
            return static_cast<float>(std::min(static_cast<double>(current), low));
        if (f > current && f > high)
            return static_cast<float>(std::max(static_cast<double>(current), high));
        return static_cast<float>(f);
    }
    // A picture no larger than the vessel may only drift back to the middle, never away from it.
    if (current > 0.5f) {
        const double towards = std::max(0.5, f);
        return towards < current ? static_cast<float>(towards) : current;
    }
    if (current < 0.5f) {
        const double towards = std::min(0.5, f);
        return towards > current ? static_cast<float>(towards) : current;
    }
    return current;
}

void ImagePaintedItem::toMove(double mouseX, double mouseY, double renderWidth, double renderHeight,
                              double vesselWidth, double vesselHeight)
{
    m_centerX = dragAxis(static_cast<float>(m_centreAtPressX), m_centerX, mouseX, m_pressX, renderWidth, vesselWidth);
    m_centerY = dragAxis(static_cast<float>(m_centreAtPressY), m_centerY, mouseY, m_pressY, renderHeight, vesselHeight);
    emit centerXChanged();
    emit centerYChanged();
}
