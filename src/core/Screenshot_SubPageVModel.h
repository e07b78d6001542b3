#pragma once

#include "core/QHotkeyFilter.h"

#include <QObject>
#include <QString>

class IScreenShotHotkeys;

// The global shortcuts for snipping and pasting, kept in the settings group SnipPasteInfoTypes as
// virtual-key codes and modifier bits (1 Alt, 2 Control, 4 Shift).
class Screenshot_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString textOfSnip READ textOfSnip NOTIFY textOfSnipChanged)
    Q_PROPERTY(QString textOfPaste READ textOfPaste NOTIFY textOfPasteChanged)
public:
    explicit Screenshot_SubPageVModel(QObject *parent = nullptr);

    QString textOfSnip() const { return m_textOfSnip; }
    QString textOfPaste() const { return m_textOfPaste; }
    HotkeyCode snipKey() const { return m_snip; }
    HotkeyCode pasteKey() const { return m_paste; }

    // The screen-shot module; when none is set, componentLoad takes the QML singleton
    // "ScreenShotModule" of the engine that created this page.
    void setScreenShotModule(IScreenShotHotkeys *module) { m_module = module; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void configRead();
    Q_INVOKABLE void configWrite();
    Q_INVOKABLE void editSnipKey(int qKey, int qModifiers);
    Q_INVOKABLE void editPasteKey(int qKey, int qModifiers);

    // "Ctrl+Shift+S": the modifiers in the order Ctrl, Shift, Alt, then a letter or digit; empty
    // unless at least one modifier goes with a letter or a digit.
    static QString shortcutText(const HotkeyCode &key);
    static HotkeyCode hotkeyOfQtKey(int qKey, int qModifiers);

signals:
    void textOfSnipChanged();
    void textOfPasteChanged();

private:
    QString m_textOfSnip;
    QString m_textOfPaste;
    HotkeyCode m_snip;
    HotkeyCode m_paste;
    IScreenShotHotkeys *m_module = nullptr; // borrowed: a service that main keeps until exit
};
