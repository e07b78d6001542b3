#pragma once

#include <QObject>
#include <QPointer>

class MenuToolPart;

// Which console page opens at launch (1 to 8, the console's navigation order).
class ConsolePanel_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int editLaunchNumber READ editLaunchNumber WRITE setEditLaunchNumber NOTIFY editLaunchNumberChanged)
public:
    explicit ConsolePanel_PageVModel(QObject *parent = nullptr);

    int editLaunchNumber() const { return m_editLaunchNumber; }
    void setEditLaunchNumber(int number);

    // The navigation part; when none is set, componentLoad takes the QML singleton.
    void setMenuTool(MenuToolPart *menuTool) { m_menuTool = menuTool; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void saveNumber();
    Q_INVOKABLE void cancelNumber();

signals:
    void editLaunchNumberChanged();

private:
    int m_editLaunchNumber = 0;
    QPointer<MenuToolPart> m_menuTool;
};
