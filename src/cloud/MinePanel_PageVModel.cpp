#include "cloud/MinePanel_PageVModel.h"

#include "cloud/AppGlobal.h"
#include "cloud/CloudUrl.h"
#include "core/AppConst.h"
#include "core/AppSettings.h"

MinePanel_PageVModel::MinePanel_PageVModel(QObject *parent) : MinePanel_PageVModel(&AppGlobal::instance(), parent) {}

MinePanel_PageVModel::MinePanel_PageVModel(AppGlobal *app, QObject *parent) : QObject(parent), m_app(app)
{
    m_webSite = AppSettings::webSite();
    m_version = AppConst::appVersion().toString();
}

MinePanel_PageVModel::~MinePanel_PageVModel()
{
    componentUnload();
}

void MinePanel_PageVModel::componentLoad()
{
    m_app->setObserver(this);
    m_observing = true;
    appInfoChanged();
}

void MinePanel_PageVModel::componentUnload()
{
    if (!m_observing)
        return;
    m_observing = false;
    if (m_app->observer() == this)
        m_app->setObserver(nullptr);
}

void MinePanel_PageVModel::appInfoChanged()
{
    setVersionInvalid(m_app->versionInvalid());
    setNewVersion(m_app->latestVersion());
    AppVersion latest;
    latest.parse(m_newVersion);
    AppVersion own;
    own.parse(m_version);
    setNewVersionDetected(latest > own);
    setNewVersionUrl(m_app->downloadUrl());
}

void MinePanel_PageVModel::openWebsite()
{
    CloudUrl::openWebAddress(m_webSite);
}

void MinePanel_PageVModel::openNewVersion()
{
    CloudUrl::openWebAddress(m_newVersionUrl);
}
