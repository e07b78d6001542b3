#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class FramelessWindow;
class QQmlEngine;
class QQuickCloseEvent;

// Owns the launcher and the console window, creates each on first use and knows which console
// page opens at launch.
class MenuToolPart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int bootWidth READ bootWidth CONSTANT)
    Q_PROPERTY(int bootHeight READ bootHeight CONSTANT)
    Q_PROPERTY(int bootMenuNumber READ bootMenuNumber WRITE setBootMenuNumber NOTIFY bootMenuNumberChanged)
    Q_PROPERTY(QVariant bootWindow READ bootWindow NOTIFY bootWindowChanged)
    Q_PROPERTY(int launchNumber READ launchNumber WRITE setLaunchNumber NOTIFY launchNumberChanged)
    Q_PROPERTY(QVariant consoleWindow READ consoleWindow NOTIFY consoleWindowChanged)
    Q_PROPERTY(int consoleHeaderHeight READ consoleHeaderHeight CONSTANT)
public:
    static int qmlTypeId;

    MenuToolPart(const QString &bootUrl, const QString &consoleUrl, QObject *parent = nullptr);
    ~MenuToolPart() override;

    void setEngine(QQmlEngine *engine);

    int bootWidth() const { return m_bootWidth; }
    int bootHeight() const { return m_bootHeight; }
    int bootMenuNumber() const { return m_bootMenuNumber; }
    void setBootMenuNumber(int value);
    QVariant bootWindow() const;
    QVariant consoleWindow() const;
    FramelessWindow *bootWindowObject() const { return m_bootWindow; }
    FramelessWindow *consoleWindowObject() const { return m_consoleWindow; }
    // Read from the settings file on first use, clamped to the eight console pages.
    int launchNumber();
    void setLaunchNumber(int value);
    int consoleHeaderHeight() const { return 30; }

    Q_INVOKABLE void toBoot();
    Q_INVOKABLE void toConsole();
    Q_INVOKABLE void mineReturn();
    Q_INVOKABLE void jumpHotkeySetting();

    // The stored launch page as the console opens it: 1 when missing, not a number or below 1.
    static int clampLaunchNumber(const QString &stored);

public slots:
    void onBootClosing(QQuickCloseEvent *event);
    void onConsoleClosing(QQuickCloseEvent *event);

signals:
    void bootMenuNumberChanged();
    void bootWindowChanged();
    void launchNumberChanged();
    void consoleWindowChanged();
    void hotkeySetting();
    void mineReturned();

private:
    FramelessWindow *createWindow(const QString &url);
    static void present(FramelessWindow *window);
    void closeFloatingWhenLast();

    int m_bootWidth = 355;
    int m_bootHeight = 666;
    int m_bootMenuNumber = 1;
    QPointer<FramelessWindow> m_bootWindow;
    int m_launchNumber = 0;
    QPointer<FramelessWindow> m_consoleWindow;
    QPointer<QQmlEngine> m_engine;
    QString m_bootUrl;
    QString m_consoleUrl;
};
