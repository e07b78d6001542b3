#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class FramelessWindow;
class QQmlEngine;
class QQuickCloseEvent;

// Opens the floating image viewer on a picture file, one viewer at a time.
class ImageScan_Floating : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int minWindowWidth READ minWindowWidth CONSTANT)
    Q_PROPERTY(int minWindowHeight READ minWindowHeight CONSTANT)
    Q_PROPERTY(QString ext READ ext NOTIFY extChanged)
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(QString imageName READ imageName NOTIFY imageNameChanged)
    Q_PROPERTY(int number READ number NOTIFY numberChanged)
public:
    static int qmlTypeId;
    static const char *windowUrl();

    explicit ImageScan_Floating(QObject *parent = nullptr);
    ~ImageScan_Floating() override;

    // The engine that exposes this object to QML; the viewer is created in it.
    void setEngine(QQmlEngine *engine);

    int minWindowWidth() const { return m_minWindowWidth; }
    int minWindowHeight() const { return m_minWindowHeight; }
    QString ext() const { return m_ext; }
    QString imagePath() const { return m_imagePath; }
    QString imageName() const { return m_imageName; }
    int number() const { return m_number; }
    FramelessWindow *window() const { return m_window; }

    // isLeft: below 0 centres the viewer, 0 puts its top-left corner at (px, py), 1 its top-right.
    Q_INVOKABLE int showImageWindow(const QString &imagePath, const QString &ext, const QString &imageName,
                                    int isLeft, double px, double py);
    Q_INVOKABLE void closeImageWindow();

public slots:
    void onImageScanClosing(QQuickCloseEvent *event);

signals:
    void extChanged();
    void imagePathChanged();
    void imageNameChanged();
    void numberChanged();

private:
    void closeWindow();

    QPointer<FramelessWindow> m_window;
    int m_minWindowWidth = 800;
    int m_minWindowHeight = 600;
    QString m_ext;
    QString m_imagePath;
    QString m_imageName;
    int m_number = 0;
    QPointer<QQmlEngine> m_engine;
};
