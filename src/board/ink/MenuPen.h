#pragma once

#include <QObject>
#include <QStringList>

class IPenObserver;

// The pen tool: width and colour, and a 13-colour palette whose last three are the user's.
// Setters store and emit every time, also when the value stays.
class MenuPen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int penSize READ penSize WRITE setPenSize NOTIFY penSizeChanged)
    Q_PROPERTY(QString penColor READ penColor WRITE setPenColor NOTIFY penColorChanged)
    Q_PROPERTY(QStringList penColors READ penColors NOTIFY penColorsChanged)
    Q_PROPERTY(int penColorFixedCount READ penColorFixedCount CONSTANT)

public:
    explicit MenuPen(QObject *parent = nullptr);

    int penSize() const { return m_penSize; }
    void setPenSize(int size);
    QString penColor() const { return m_penColor; }
    void setPenColor(const QString &color);
    QStringList penColors() const { return m_penColors; }
    int penColorFixedCount() const { return m_penColorFixedCount; }

    // Sets palette entry index (0 to 12); a user colour (10 to 12) is also told to the observer.
    // The current colour stays.
    Q_INVOKABLE void editPenColor(QString color, int index);
    // The stored user colours; an empty text keeps the default entry.
    void setCustomColors(QString c1, QString c2, QString c3);
    // Borrowed; the page that embeds the ink outlives its menus.
    void setPenObserver(IPenObserver *observer) { m_penObserver = observer; }

signals:
    void penSizeChanged();
    void penColorChanged();
    void penColorsChanged();

private:
    int m_penSize = 6;
    QString m_penColor = QStringLiteral("#ed1c24");
    QStringList m_penColors;
    int m_penColorFixedCount;
    IPenObserver *m_penObserver = nullptr;
};
