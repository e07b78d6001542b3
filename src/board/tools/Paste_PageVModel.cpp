#include "board/tools/Paste_PageVModel.h"

#include "board/ink/DragGraphicBar.h"
#include "board/ink/InkPaintedItem.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"
#include "board/tools/ScreenShotModule.h"
#include "board/tools/ScreenToolPictures.h"
#include "core/ConfigHelper.h"
#include "core/ImagePaintedItem.h"
#include "core/QmlSingleton.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QTransform>

#include <algorithm>
#include <cmath>

using namespace ScreenToolPictures;
using PasteKey = ConfigHelper::PasteInfoTypes;

namespace {
// The shadow margin on every side of the picture, in window pixels.
constexpr double Margin = 15.0;

// The whole pixels a length needs; the noise of decimal steps (200 x 1.1 = 220.00000000000003)
// does not add a pixel.
int wholePixels(double length)
{
    return int(std::ceil(length - 1e-6));
}

// The whole pixel a position starts in, with the same allowance.
int pixelStart(double position)
{
    return int(std::floor(position + 1e-6));
}
}

Paste_PageVModel::Paste_PageVModel(QObject *parent) : QObject(parent)
{
    m_markTimer.setInterval(3000);
    m_markTimer.setSingleShot(true);
    connect(&m_markTimer, &QTimer::timeout, this, &Paste_PageVModel::markTick);
}

Paste_PageVModel::~Paste_PageVModel()
{
    m_ink.setPainter(nullptr);
    m_ink.clearInkItems(nullptr);
}

void Paste_PageVModel::setShadowDisplayed(bool value)
{
    m_shadowDisplayed = value;
    emit shadowDisplayedChanged();
}

void Paste_PageVModel::setShadowColor(const QString &value)
{
    m_shadowColor = value;
    emit shadowColorChanged();
}

void Paste_PageVModel::setMarkMode(int value)
{
    m_markMode = value;
    emit markModeChanged();
}

void Paste_PageVModel::setInkBarMaxWidth(int value)
{
    m_inkBarMaxWidth = value;
    emit inkBarMaxWidthChanged();
}

void Paste_PageVModel::markTick()
{
    setMarkMode(0);
}

void Paste_PageVModel::componentLoad()
{
    if (!m_module)
        m_module = qmlSingletonOf<ScreenShotModule>(this, "ScreenShotModule");
    if (!m_module)
        return;
    const int id = m_module->pastingId();
    m_imageData.clear();
    if (const QPixmap *picture = m_module->pixmap(id)) {
        QBuffer buffer(&m_imageData);
        buffer.open(QIODevice::WriteOnly);
        picture->save(&buffer, "PNG");
    }
    emit imageDataChanged();
    m_module->setPastingId(0);
    m_imageKey = id;
    emit imageKeyChanged();

    const QRect rect = m_module->pasteRect();
    m_pasteX = rect.x();
    emit pasteXChanged();
    m_pasteY = rect.y();
    emit pasteYChanged();
    m_pasteWidth = rect.width();
    emit pasteWidthChanged();
    m_pasteHeight = rect.height();
    emit pasteHeightChanged();
    m_leftMargin = m_topMargin = m_rightMargin = m_bottomMargin = Margin;
    emitMargins();
    setShadowDisplayed(true);
    findWindow();

    if (m_ink.layerCount() == 0) {
        m_ink.inkTestAdd();
        m_ink.menuPen()->setPenObserver(this);
        m_ink.dragGraphicBar()->setShapeObserver(this);
        m_ink.menuShape()->setShapes({6, 8, 2, 3});
        const auto config = ConfigHelper::of<PasteKey>();
        QStringList colors;
        for (int key = 1; key <= 9; ++key)
            colors << config->read(key);
        m_ink.menuPen()->setCustomColors(colors[0], colors[1], colors[2]);
        m_ink.dragGraphicBar()->setCustomColors(colors[3], colors[4], colors[5], colors[6], colors[7], colors[8]);
    }
}

QWindow *Paste_PageVModel::findWindow()
{
    if (!m_window && m_module)
        m_window = m_module->window(m_imageKey);
    return m_window;
}

int Paste_PageVModel::winX()
{
    return findWindow() ? m_window->x() : 0;
}

int Paste_PageVModel::winY()
{
    return findWindow() ? m_window->y() : 0;
}

int Paste_PageVModel::screenHeight()
{
    return findWindow() && m_window->screen() ? m_window->screen()->availableSize().height() : 0;
}

int Paste_PageVModel::minSize() const
{
    return m_module ? m_module->minSize() : 10;
}

void Paste_PageVModel::hideInkBarForGesture()
{
    if (!m_inkBarHide) {
        m_inkBarHide = true;
        emit inkBarHideChanged();
    }
    m_restoreInkBar = true;
}

void Paste_PageVModel::emitMargins()
{
    emit leftMarginChanged();
    emit topMarginChanged();
    emit rightMarginChanged();
    emit bottomMarginChanged();
}

void Paste_PageVModel::keepMinimum(double *w, double *h)
{
    if (m_pasteWidth <= 0 || m_pasteHeight <= 0)
        return;
    if (*w < minSize() || *h < minSize()) {
        // The smallest whole percent at which both sides reach the minimum.
        const double percent = std::max(std::ceil(minSize() * 100.0 / m_pasteWidth),
                                        std::ceil(minSize() * 100.0 / m_pasteHeight));
        m_scale = percent / 100.0;
        *w = m_pasteWidth * m_scale;
        *h = m_pasteHeight * m_scale;
    }
}

void Paste_PageVModel::winMove(int deX, int deY)
{
    if (!findWindow())
        return;
    hideInkBarForGesture();
    m_window->setPosition(m_window->x() + deX, m_window->y() + deY);
}

void Paste_PageVModel::winScale(int zoom, double mouseX, double mouseY)
{
    if (!findWindow())
        return;
    hideInkBarForGesture();
    const double w0 = m_window->width() - m_leftMargin - m_rightMargin;
    const double h0 = m_window->height() - m_topMargin - m_bottomMargin;
    if (zoom < 0)
        m_scale = std::max(0.1, m_scale - 0.1);
    else if (zoom > 0)
        m_scale += 0.1;
    else
        m_scale = 1.0;
    double w = m_pasteWidth * m_scale;
    double h = m_pasteHeight * m_scale;
    keepMinimum(&w, &h);

    const int width = wholePixels(w + 2 * Margin);
    const int height = wholePixels(h + 2 * Margin);
    // The point under the pointer keeps its place relative to the picture.
    const double left = m_window->x() + m_leftMargin + mouseX - (w0 > 0 ? mouseX * w / w0 : 0);
    const double top = m_window->y() + m_topMargin + mouseY - (h0 > 0 ? mouseY * h / h0 : 0);
    const int x = pixelStart(left - Margin);
    const int y = pixelStart(top - Margin);
    m_leftMargin = left - x;
    m_rightMargin = width - w - m_leftMargin;
    m_topMargin = top - y;
    m_bottomMargin = height - h - m_topMargin;
    emitMargins();
    m_window->setGeometry(x, y, width, height);
    emit scaleChanged();
    m_markTimer.start();
    setMarkMode(1);
    winCompleted();
}

void Paste_PageVModel::resizeStart(double mouseX, double mouseY)
{
    m_pictureRect = QRectF(m_window->x() + m_leftMargin, m_window->y() + m_topMargin,
                           m_window->width() - m_leftMargin - m_rightMargin,
                           m_window->height() - m_topMargin - m_bottomMargin);
    m_anchor = QPointF(mouseX, mouseY);
    hideInkBarForGesture();
}

void Paste_PageVModel::resizeTo(double scale, bool moveX, bool keepRight, bool moveY, bool keepBottom)
{
    m_scale = scale;
    double w = m_pasteWidth * m_scale;
    double h = m_pasteHeight * m_scale;
    keepMinimum(&w, &h);
    const int width = wholePixels(w + 2 * Margin);
    const int height = wholePixels(h + 2 * Margin);
    const double left = moveX && keepRight ? m_pictureRect.left() + m_pictureRect.width() - w : m_pictureRect.left();
    const double top = moveY && keepBottom ? m_pictureRect.top() + m_pictureRect.height() - h : m_pictureRect.top();
    const int x = pixelStart(left - Margin);
    const int y = pixelStart(top - Margin);
    m_leftMargin = left - x;
    m_rightMargin = width - w - m_leftMargin;
    m_topMargin = top - y;
    m_bottomMargin = height - h - m_topMargin;
    m_window->setGeometry(x, y, width, height);
    emitMargins();
    emit scaleChanged();
}

// The resize calls take the pointer in screen coordinates; its way from the press is the edge's.
void Paste_PageVModel::resizeHorizontal(bool isLeft, double mouseX, int count)
{
    if (!findWindow() || m_pasteWidth <= 0)
        return;
    if (count == 0)
        return resizeStart(mouseX, 0);
    if (count < 0)
        return winCompleted();
    const double dx = mouseX - m_anchor.x();
    double width = m_pictureRect.width() + (isLeft ? -dx : dx);
    if (width < 0)
        width = minSize();
    resizeTo(std::floor(width / m_pasteWidth * 100) / 100, true, isLeft, false, false);
}

void Paste_PageVModel::resizeVertical(bool isTop, double mouseY, int count)
{
    if (!findWindow() || m_pasteHeight <= 0)
        return;
    if (count == 0)
        return resizeStart(0, mouseY);
    if (count < 0)
        return winCompleted();
    const double dy = mouseY - m_anchor.y();
    double height = m_pictureRect.height() + (isTop ? -dy : dy);
    if (height < 0)
        height = minSize();
    resizeTo(std::floor(height / m_pasteHeight * 100) / 100, false, false, true, isTop);
}

void Paste_PageVModel::resizeDiag(bool isLeft, bool isTop, double mouseX, double mouseY, int count)
{
    if (!findWindow() || m_pasteWidth <= 0 || m_pasteHeight <= 0)
        return;
    if (count == 0)
        return resizeStart(mouseX, mouseY);
    if (count < 0)
        return winCompleted();
    const double dx = mouseX - m_anchor.x();
    const double dy = mouseY - m_anchor.y();
    double width = m_pictureRect.width() + (isLeft ? -dx : dx);
    double height = m_pictureRect.height() + (isTop ? -dy : dy);
    if (width < 0)
        width = minSize();
    if (height < 0)
        height = minSize();
    const double scale = std::min(std::floor(width / m_pasteWidth * 100) / 100,
                                  std::floor(height / m_pasteHeight * 100) / 100);
    resizeTo(scale, true, isLeft, true, isTop);
}

void Paste_PageVModel::rotateImage(int value)
{
    hideInkBarForGesture();
    const int previous = m_imageRotateType;
    m_imageRotateType = value;
    emit imageRotateTypeChanged();
    if (!findWindow())
        return;
    const double w0 = m_window->width() - m_leftMargin - m_rightMargin;
    const double h0 = m_window->height() - m_topMargin - m_bottomMargin;
    const int delta = value - previous;
    const bool odd = delta % 2 != 0;
    const double vesselWidth = (odd ? h0 : w0) / m_scale;
    const double vesselHeight = (odd ? w0 : h0) / m_scale;
    m_ink.turnNinety(delta, int(std::lround(vesselWidth)), int(std::lround(vesselHeight)));
    if (odd) {
        const int width = wholePixels(h0 + 2 * Margin);
        const int height = wholePixels(w0 + 2 * Margin);
        const double left = m_window->x() + m_leftMargin + w0 / 2 - h0 / 2;
        const double top = m_window->y() + m_topMargin + h0 / 2 - w0 / 2;
        const int x = pixelStart(left - Margin);
        const int y = pixelStart(top - Margin);
        m_leftMargin = left - x;
        m_rightMargin = width - h0 - m_leftMargin;
        m_topMargin = top - y;
        m_bottomMargin = height - w0 - m_topMargin;
        m_window->setGeometry(x, y, width, height);
        emitMargins();
    }
    winCompleted();
}

void Paste_PageVModel::winCompleted(bool force)
{
    if (!m_restoreInkBar && !force)
        return;
    m_restoreInkBar = false;
    m_inkBarHide = false;
    emit inkBarHideChanged();
    if (!findWindow())
        return;
    const QSize available = m_window->screen() ? m_window->screen()->availableSize() : QSize();
    const int W = available.width();
    const int H = available.height();
    const int x = m_window->x();
    const int y = m_window->y();
    const int width = m_window->width();
    const int height = m_window->height();
    if (H - y - height < 0) {
        m_inkBarTop = true;
        m_inkBarY = int(y + m_topMargin) - inkBarLineNumber() * inkBarBtnHeight() -
                    (inkBarLineNumber() - 1) * inkBarLineSpace();
    } else {
        m_inkBarTop = false;
        m_inkBarY = int(y + height - m_bottomMargin);
    }
    if (W < x + m_inkBarMaxWidth) {
        m_inkBarRight = true;
        m_inkBarX = W - m_inkBarMaxWidth;
    } else {
        m_inkBarRight = false;
        m_inkBarX = m_inkBarMaxWidth < width ? int(x + width - m_rightMargin - m_inkBarMaxWidth)
                                             : int(x + m_leftMargin);
    }
    emit inkBarXChanged();
    emit inkBarYChanged();
    emit inkBarTopChanged();
    emit inkBarRightChanged();
}

QString Paste_PageVModel::generateSaveName() const
{
    return timedName(m_picturePrefix, m_pictureExt);
}

QImage Paste_PageVModel::exported(const QImage &loaded, bool withInk) const
{
    if (loaded.isNull())
        return QImage();
    QImage picture = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The ink was turned with the picture, so the picture turns first and the ink goes on top.
    const int quarters = ((m_imageRotateType % 4) + 4) % 4;
    if (quarters != 0)
        picture = picture.transformed(QTransform().rotate(90.0 * quarters));
    if (withInk)
        paintInk(&picture, const_cast<InkManager *>(&m_ink));
    return picture;
}

void Paste_PageVModel::copy(ImagePaintedItem *imageRender, InkPaintedItem *ink)
{
    if (!imageRender)
        return;
    const QImage picture = exported(imageRender->loadedImage(), ink != nullptr);
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

bool Paste_PageVModel::saveAs(ImagePaintedItem *imageRender, InkPaintedItem *ink, QString filePath)
{
    if (!imageRender)
        return false;
    const QString target = localPath(filePath);
    if (!savePicture(exported(imageRender->loadedImage(), ink != nullptr), target)) {
        tellSaveFailed(m_module ? m_module->notice() : nullptr, target);
        return false;
    }
    return true;
}

void Paste_PageVModel::writeColor(int key, const QString &color)
{
    ConfigHelper::of<PasteKey>()->write(key, color, true);
}

void Paste_PageVModel::penColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(customIndex, color);
}

void Paste_PageVModel::borderColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(3 + customIndex, color);
}

void Paste_PageVModel::fillColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(6 + customIndex, color);
}
