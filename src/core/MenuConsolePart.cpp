#include "core/MenuConsolePart.h"

int MenuConsolePart::qmlTypeId = -1;

void MenuConsolePart::setNavRight(bool value)
{
    m_navRight = value;
    emit navRightChanged();
}

void MenuConsolePart::setNavNumber(int value)
{
    m_navNumber = value;
    emit navNumberChanged();
}

void MenuConsolePart::initMenu(int fileReceiveNumber)
{
    m_fileReceiveNumber = fileReceiveNumber;
}

void MenuConsolePart::jumpFileReceive()
{
    if (m_navNumber != m_fileReceiveNumber)
        setNavNumber(m_fileReceiveNumber);
}
