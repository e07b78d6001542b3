#include "core/ConsolePanel_PageVModel.h"

#include "core/ConfigHelper.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "core/QmlSingleton.h"

ConsolePanel_PageVModel::ConsolePanel_PageVModel(QObject *parent) : QObject(parent)
{
}

void ConsolePanel_PageVModel::setEditLaunchNumber(int number)
{
    m_editLaunchNumber = number;
    emit editLaunchNumberChanged();
}

void ConsolePanel_PageVModel::componentLoad()
{
    if (!m_menuTool)
        m_menuTool = qmlSingletonOf<MenuToolPart>(this, "MenuToolPart");
    if (m_menuTool)
        setEditLaunchNumber(m_menuTool->launchNumber());
}

void ConsolePanel_PageVModel::saveNumber()
{
    const auto config = ConfigHelper::of<ConfigHelper::NavigationInfoTypes>();
    config->write(ConfigHelper::NavigationInfoTypes::LaunchNumber, QStringLiteral("%1").arg(m_editLaunchNumber), true);
    if (m_menuTool)
        m_menuTool->setLaunchNumber(m_editLaunchNumber);
}

void ConsolePanel_PageVModel::cancelNumber()
{
    if (m_menuTool)
        setEditLaunchNumber(m_menuTool->launchNumber());
}
