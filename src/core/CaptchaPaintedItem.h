#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

// `count` characters of A-Z, a-z and 0-9 from a generator seeded with the millisecond of the current
// time; a call no later than the previous one counts one millisecond after it, so quick calls never
// share a seed (up to a thousand in a row).
QString randomCode(int count);

// Draws `code` as a picture that is hard to read by machine: a rounded box, random dots and lines,
// and the characters in random colours and sizes. A code whose length differs from `codeLength`
// is drawn as that many zeros.
class CaptchaPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(int pointCount READ pointCount WRITE setPointCount NOTIFY pointCountChanged)
    Q_PROPERTY(int lineCount READ lineCount WRITE setLineCount NOTIFY lineCountChanged)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(int codeLength READ codeLength WRITE setCodeLength NOTIFY codeLengthChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
public:
    explicit CaptchaPaintedItem(QQuickItem *parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString &code);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    int pointCount() const { return m_pointCount; }
    void setPointCount(int count);
    int lineCount() const { return m_lineCount; }
    void setLineCount(int count);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    int codeLength() const { return m_codeLength; }
    void setCodeLength(int length);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void codeChanged();
    void radiusChanged();
    void pointCountChanged();
    void lineCountChanged();
    void borderWidthChanged();
    void codeLengthChanged();
    void backgroundColorChanged();
    void borderColorChanged();

private:
    static QColor randomColor();

    QString m_code;
    double m_radius = 0;
    int m_pointCount = 50;
    double m_pointSize = 2.0;
    bool m_pointSizeRandom = true;
    bool m_pointColorRandom = true;
    QColor m_pointColor = QColor(235, 98, 30);
    int m_lineCount = 5;
    double m_lineWidth = 2.0;
    bool m_lineWidthRandom = true;
    bool m_lineColorRandom = true;
    QColor m_lineColor = QColor(53, 177, 146);
    bool m_backgroundDrawn = true;
    bool m_borderDrawn = true;
    double m_borderWidth = 1.0;
    int m_codeLength = 6;
    bool m_textColorRandom = true;
    QColor m_textColor = QColor(11, 11, 29);
    QColor m_backgroundColor = QColor(220, 220, 220);
    QColor m_borderColor = QColor(192, 192, 192);
    bool m_fontSizeRandom = true;
};
