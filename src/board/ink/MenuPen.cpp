#include "board/ink/MenuPen.h"

#include "board/ink/IPenObserver.h"
#include "board/ink/InkPalette.h"

MenuPen::MenuPen(QObject *parent)
    : QObject(parent)
    , m_penColors(InkPalette::penColors())
    , m_penColorFixedCount(InkPalette::kFixedCount)
{
}

void MenuPen::setPenSize(int size)
{
    m_penSize = size;
    emit penSizeChanged();
}

void MenuPen::setPenColor(const QString &color)
{
    m_penColor = color;
    emit penColorChanged();
}

void MenuPen::editPenColor(QString color, int index)
{
    const int custom = InkPalette::edit(m_penColors, color, index);
    if (custom < 0)
        return;
    emit penColorsChanged();
    if (custom > 0 && m_penObserver)
        m_penObserver->penColorEdited(color, custom);
}

void MenuPen::setCustomColors(QString c1, QString c2, QString c3)
{
    if (InkPalette::setCustom(m_penColors, c1, c2, c3))
        emit penColorsChanged();
}
