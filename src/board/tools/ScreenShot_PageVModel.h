#pragma once

#include "board/ink/IPenObserver.h"
#include "board/ink/IShapeObserver.h"
#include "board/ink/InkManager.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class PixelPaintedItem;
class ScreenShotModule;

// The page in the full-screen screenshot window: the frozen screen, the page's own ink over it, and
// what to do with the selection (copy, save, hand to the file distribution or to a question
// activity). A selection smaller than the module's minimum size on a side is refused with a
// notice; a picture that could not be saved is neither handed on nor used to start an activity.
class ScreenShot_PageVModel : public QObject, public IPenObserver, public IShapeObserver
{
    Q_OBJECT
    Q_PROPERTY(int imageKey READ imageKey NOTIFY imageKeyChanged)
    Q_PROPERTY(QByteArray imageData READ imageData NOTIFY imageDataChanged)
    Q_PROPERTY(QString imageExt READ imageExt CONSTANT)
    Q_PROPERTY(int shotWidth READ shotWidth NOTIFY shotWidthChanged)
    Q_PROPERTY(int shotHeight READ shotHeight NOTIFY shotHeightChanged)
    Q_PROPERTY(InkManager *ink READ ink CONSTANT)
    Q_PROPERTY(bool htmlDisplayed READ htmlDisplayed WRITE setHtmlDisplayed NOTIFY htmlDisplayedChanged)

public:
    explicit ScreenShot_PageVModel(QObject *parent = nullptr);
    ~ScreenShot_PageVModel() override;

    int imageKey() const { return m_imageKey; }
    QByteArray imageData() const { return m_imageData; }
    QString imageExt() const { return QStringLiteral("png"); }
    int shotWidth() const { return m_shotWidth; }
    int shotHeight() const { return m_shotHeight; }
    InkManager *ink() { return &m_ink; }
    bool htmlDisplayed() const { return m_htmlDisplayed; }
    void setHtmlDisplayed(bool value);

    // For native callers; componentLoad takes the QML singleton when none was set.
    void setModule(ScreenShotModule *module) { m_module = module; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE QString generateSaveName() const;
    // Each returns whether it was done (and the window closed).
    Q_INVOKABLE bool copy(int x1, int x2, int y1, int y2);
    Q_INVOKABLE bool save(int x1, int x2, int y1, int y2, QString path);
    Q_INVOKABLE bool distribute(int x1, int x2, int y1, int y2, QString path);
    Q_INVOKABLE bool responder(int x1, int x2, int y1, int y2);
    Q_INVOKABLE bool vote(int x1, int x2, int y1, int y2);
    Q_INVOKABLE bool trueOfFalse(int x1, int x2, int y1, int y2);
    Q_INVOKABLE void pixelMove(int step, bool vertical);
    Q_INVOKABLE void pixelCopy(PixelPaintedItem *item);

    // The capture with the ink, cut to (x1, y1)-(x2, y2); null when the capture is gone.
    QImage cut(int x1, int x2, int y1, int y2) const;

    void penColorEdited(QString color, int customIndex) override;
    void borderColorEdited(QString color, int customIndex) override;
    void fillColorEdited(QString color, int customIndex) override;

signals:
    void imageKeyChanged();
    void imageDataChanged();
    void shotWidthChanged();
    void shotHeightChanged();
    void htmlDisplayedChanged();

private:
    bool handOver(int kind, int x1, int x2, int y1, int y2, const QString &path);
    void closeWindow();
    void writeColor(int key, const QString &color);

    int m_imageKey = 0;
    QByteArray m_imageData;
    int m_shotWidth = 1280;
    int m_shotHeight = 720;
    InkManager m_ink;
    bool m_htmlDisplayed = true;
    ScreenShotModule *m_module = nullptr;
};
