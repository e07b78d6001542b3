#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>

class PostilModule;
#include <QQuickWindow>

// The page of the annotation window: the round menu's window and its elliptic mask, and the cut of
// a region of the frozen desktop with the ink on it, saved or handed to an activity. A region
// smaller than the minimum size on a side is refused with a notice; a picture that could not be
// saved is neither handed on nor used to start an activity, and the window stays open.
class Postil_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant diskWindow READ diskWindowVariant WRITE setDiskWindow NOTIFY diskWindowChanged)

public:
    explicit Postil_PageVModel(QObject *parent = nullptr);
    ~Postil_PageVModel() override;

    QVariant diskWindowVariant() const;
    void setDiskWindow(const QVariant &window);
    // For native callers; componentLoad takes the QML singleton when none was set.
    void setModule(PostilModule *module) { m_module = module; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void diskOwned();
    Q_INVOKABLE void diskAlone();
    Q_INVOKABLE void maskEllipse(int x, int y, int width, int height);
    Q_INVOKABLE void maskApply(QVariant win);
    Q_INVOKABLE void maskClear();
    Q_INVOKABLE QString generateSaveName() const;
    // Each returns whether it was done (and the annotation window closed).
    Q_INVOKABLE bool save(int x1, int x2, int y1, int y2, QString path);
    Q_INVOKABLE bool distribute(int x1, int x2, int y1, int y2, QString path);
    Q_INVOKABLE bool responder(int x1, int x2, int y1, int y2);
    Q_INVOKABLE bool vote(int x1, int x2, int y1, int y2);
    Q_INVOKABLE bool trueOfFalse(int x1, int x2, int y1, int y2);

    // The snip with the ink, cut to (x1, y1)-(x2, y2); null without a snip or for an empty region.
    QImage renderCut(int x1, int x2, int y1, int y2) const;
    const QList<QRect> &maskRects() const { return m_masks; }

signals:
    void diskWindowChanged();

private:
    bool handOver(int kind, int x1, int x2, int y1, int y2, const QString &path);
    void closeWindow();

    QPointer<QQuickWindow> m_diskWindow;
    QList<QRect> m_masks;
    PostilModule *m_module = nullptr;
};
