#pragma once

#include "cloud/IAppObserver.h"
#include "core/PropertyMacro.h"

#include <QObject>

class AppGlobal;

// The "mine" page: this build's version, the web site, and a newer version when the info query
// reported one. Observes AppGlobal from componentLoad to componentUnload.
class MinePanel_PageVModel : public QObject, public IAppObserver
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, webSite, setWebSite)
    KESTRANEL_PROPERTY(QString, version, setVersion)
    KESTRANEL_PROPERTY(bool, versionInvalid, setVersionInvalid)
    KESTRANEL_PROPERTY(QString, newVersion, setNewVersion)
    KESTRANEL_PROPERTY(bool, newVersionDetected, setNewVersionDetected)
    KESTRANEL_PROPERTY(QString, newVersionUrl, setNewVersionUrl)
public:
    explicit MinePanel_PageVModel(QObject *parent = nullptr);
    // A test hands in its own AppGlobal; QML uses the process's.
    explicit MinePanel_PageVModel(AppGlobal *app, QObject *parent = nullptr);
    ~MinePanel_PageVModel() override;

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void componentUnload();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openNewVersion();

    void appInfoChanged() override;

private:
    AppGlobal *m_app;
    bool m_observing = false;
};
