#include "core/Screenshot_SubPageVModel.h"

#include "core/ConfigHelper.h"
#include "core/IScreenShotHotkeys.h"
#include "core/QmlSingleton.h"
#include "platform/VirtualKeys.h"

namespace {
using Key = ConfigHelper::SnipPasteInfoTypes;
constexpr quint32 ModAlt = 1;
constexpr quint32 ModControl = 2;
constexpr quint32 ModShift = 4;
} // namespace

Screenshot_SubPageVModel::Screenshot_SubPageVModel(QObject *parent) : QObject(parent)
{
}

QString Screenshot_SubPageVModel::shortcutText(const HotkeyCode &key)
{
    QString text;
    const auto append = [&text](const char *part) {
        if (!text.isEmpty())
            text += QLatin1Char('+');
        text += QLatin1String(part);
    };
    if (key.modifiers & ModControl)
        append("Ctrl");
    if (key.modifiers & ModShift)
        append("Shift");
    if (key.modifiers & ModAlt)
        append("Alt");
    const bool letterOrDigit = (key.virtualKey >= '0' && key.virtualKey <= '9')
                               || (key.virtualKey >= 'A' && key.virtualKey <= 'Z');
    if (text.isEmpty() || !letterOrDigit)
        return QString();
    return text + QLatin1Char('+') + QChar(char16_t(key.virtualKey));
}

HotkeyCode Screenshot_SubPageVModel::hotkeyOfQtKey(int qKey, int qModifiers)
{
    HotkeyCode key;
    key.virtualKey = quint32(qtKeyToVirtualKey(qKey));
    if (qModifiers & Qt::AltModifier)
        key.modifiers += ModAlt;
    if (qModifiers & Qt::ControlModifier)
        key.modifiers += ModControl;
    if (qModifiers & Qt::ShiftModifier)
        key.modifiers += ModShift;
    return key;
}

void Screenshot_SubPageVModel::componentLoad()
{
    configRead();
    if (!m_module)
        m_module = dynamic_cast<IScreenShotHotkeys *>(qmlSingletonOf<QObject>(this, "ScreenShotModule"));
}

void Screenshot_SubPageVModel::configRead()
{
    const auto config = ConfigHelper::of<ConfigHelper::SnipPasteInfoTypes>();
    m_snip.virtualKey = config->read(Key::SnipKey).toUInt();
    m_snip.modifiers = config->read(Key::SnipModifiers).toUInt();
    m_paste.virtualKey = config->read(Key::PasteKey).toUInt();
    m_paste.modifiers = config->read(Key::PasteModifiers).toUInt();
    m_textOfSnip = shortcutText(m_snip);
    m_textOfPaste = shortcutText(m_paste);
    emit textOfSnipChanged();
    emit textOfPasteChanged();
}

void Screenshot_SubPageVModel::configWrite()
{
    const auto config = ConfigHelper::of<ConfigHelper::SnipPasteInfoTypes>();
    config->write(Key::SnipKey, QStringLiteral("%1").arg(m_snip.virtualKey));
    config->write(Key::SnipModifiers, QStringLiteral("%1").arg(m_snip.modifiers));
    config->write(Key::PasteKey, QStringLiteral("%1").arg(m_paste.virtualKey));
    config->write(Key::PasteModifiers, QStringLiteral("%1").arg(m_paste.modifiers), true);
    if (m_module)
        m_module->registerHotkeys();
}

void Screenshot_SubPageVModel::editSnipKey(int qKey, int qModifiers)
{
    m_snip = hotkeyOfQtKey(qKey, qModifiers);
    m_textOfSnip = shortcutText(m_snip);
    emit textOfSnipChanged();
}

void Screenshot_SubPageVModel::editPasteKey(int qKey, int qModifiers)
{
    m_paste = hotkeyOfQtKey(qKey, qModifiers);
    m_textOfPaste = shortcutText(m_paste);
    emit textOfPasteChanged();
}
