#include "core/CaptchaPaintedItem.h"

#include <QMutex>
#include <QPainter>
#include <QRandomGenerator>
#include <QDateTime>

#include <algorithm>

QString randomCode(int count)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    static QMutex mutex; // guards previous
    static qint64 previous = 0;
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        // Any call no later than the previous one counts 1 ms after it, so that a burst of calls in
        // one millisecond gets as many seeds, not two that alternate.
        QMutexLocker lock(&mutex);
        if (now <= previous)
            now = previous + 1;
        previous = now;
    }
    QRandomGenerator generator(quint32(now % 1000));
    QString code;
    for (int i = 0; i < count; ++i)
        code += alphabet.at(int(generator.bounded(quint32(alphabet.size()))));
    return code;
}

CaptchaPaintedItem::CaptchaPaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
}

void CaptchaPaintedItem::setCode(const QString &code)
{
    m_code = code;
    emit codeChanged();
    update();
}

void CaptchaPaintedItem::setRadius(double radius)
{
    m_radius = radius;
    emit radiusChanged();
}

void CaptchaPaintedItem::setPointCount(int count)
{
    m_pointCount = count;
    emit pointCountChanged();
}

void CaptchaPaintedItem::setLineCount(int count)
{
    m_lineCount = count;
    emit lineCountChanged();
}

void CaptchaPaintedItem::setBorderWidth(double width)
{
    m_borderWidth = width;
    emit borderWidthChanged();
}

void CaptchaPaintedItem::setCodeLength(int length)
{
    m_codeLength = length;
    emit codeLengthChanged();
}

void CaptchaPaintedItem::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    emit backgroundColorChanged();
}

void CaptchaPaintedItem::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    emit borderColorChanged();
}

QColor CaptchaPaintedItem::randomColor()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return QColor(int(random->bounded(256)), int(random->bounded(256)), int(random->bounded(256)));
}

void CaptchaPaintedItem::paint(QPainter *painter)
{
    if (m_code.isEmpty())
        return;
    QRandomGenerator *random = QRandomGenerator::global();

    const QBrush brush = m_backgroundDrawn ? QBrush(m_backgroundColor) : QBrush(Qt::transparent);
    const QPen pen = m_borderDrawn
                         ? QPen(QBrush(m_borderColor), m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
                         : QPen(Qt::NoPen);
    const QRectF box = boundingRect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    const qreal r = height() * m_radius;
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(box, r, r);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box, r, r);

    const QRectF inner = box.adjusted(m_borderWidth + r, m_borderWidth, -(m_borderWidth + r), -m_borderWidth);
    const int m = int(m_borderWidth + 1);
    // The random ranges of the positions. A range of 1 or less (a box too small for its margins)
    // leaves nothing to choose from, so those dots and lines are left out.
    const int xFrom = int(inner.left() + m);
    const int xRange = int(inner.right()) - xFrom;
    const int dotYRange = int(inner.height() - m) - m;
    const int lineYRange = int(inner.height()) - m;

    painter->setPen(Qt::NoPen);
    painter->setBrush(m_pointColor);
    const qreal largestDot = std::max<qreal>(m_pointSizeRandom ? inner.height() * 0.125 : m_pointSize, 1);
    qreal dotSize = m_pointSize < 0.75 ? 1 : m_pointSize;
    for (int i = 0; i < m_pointCount; ++i) {
        if (m_pointColorRandom)
            painter->setBrush(randomColor());
        if (m_pointSizeRandom) {
            dotSize = random->generateDouble() * largestDot;
            if (dotSize < 0.75)
                dotSize = 1;
        }
        if (dotYRange <= 1 || xRange <= 1)
            continue;
        const int y = m + int(random->bounded(dotYRange));
        const int x = xFrom + int(random->bounded(xRange));
        painter->drawEllipse(x, y, int(dotSize), int(dotSize));
    }

    QPen linePen(m_lineColor);
    linePen.setWidthF(m_lineWidth < 0.75 ? 1 : m_lineWidth);
    painter->setBrush(Qt::NoBrush);
    const qreal largestWidth = m_lineWidthRandom ? inner.height() / 20 : m_lineWidth;
    for (int i = 0; i < m_lineCount; ++i) {
        if (m_lineColorRandom)
            linePen.setColor(randomColor());
        linePen.setStyle(Qt::PenStyle(1 + random->bounded(7)));
        if (m_lineWidthRandom) {
            qreal width = random->generateDouble() * largestWidth;
            linePen.setWidthF(width < 0.75 ? 1 : width);
        }
        if (lineYRange <= 1 || xRange <= 1)
            continue;
        const int x1 = xFrom + int(random->bounded(xRange));
        const int y1 = m + int(random->bounded(lineYRange));
        const int x2 = xFrom + int(random->bounded(xRange));
        const int y2 = m + int(random->bounded(lineYRange));
        painter->setPen(linePen);
        painter->drawLine(x1, y1, x2, y2);
    }

    const QRectF textArea = inner.adjusted(2, 2, -2, -2);
    const int fontSize = int(textArea.height() * 7 / 10);
    QFont font = painter->font();
    font.setWeight(75);
    if (fontSize > 0)
        font.setPointSize(fontSize);
    linePen.setColor(m_textColor);
    linePen.setStyle(Qt::SolidLine);

    if (m_code.size() != m_codeLength)
        m_code = QString(std::max(0, m_codeLength), QLatin1Char('0')); // no signal: the bound text stays
    const int smallest = int(fontSize * 2 / 3.0);
    const int sizeRange = fontSize - smallest;
    for (int i = 0; i < m_code.size(); ++i) {
        if (m_textColorRandom)
            linePen.setColor(randomColor());
        if (m_fontSizeRandom && sizeRange > 1)
            font.setPointSize(smallest + int(random->bounded(sizeRange)));
        const float cellWidth = float(textArea.width()) / float(m_codeLength);
        const QRectF cell(float(textArea.left()) + cellWidth * float(i), float(textArea.top()), cellWidth,
                          float(textArea.height()));
        painter->setFont(font);
        painter->setPen(linePen);
        painter->drawText(cell, Qt::AlignCenter, QString(m_code.at(i)));
    }
}
