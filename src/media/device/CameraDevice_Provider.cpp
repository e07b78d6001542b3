#include "media/device/CameraDevice_Provider.h"

#include "core/ConfigHelper.h"
#include "media/camera/NativeCameraReader.h"
#include "media/device/CameraDevice_Model.h"
#include "media/device/ICameraDeviceWatcher.h"

#include <QCoreApplication>
#include <QDebug>

extern "C" {
#include <libavutil/pixfmt.h>
}

CameraDevice_Provider::CameraDevice_Provider(QObject *parent) : DeviceListProvider(parent)
{
}

CameraDevice_Provider::~CameraDevice_Provider()
{
    stopForDestruction();
    qDeleteAll(m_working);
    qDeleteAll(m_published);
}

CameraMode CameraDevice_Provider::chooseMode(const QVector<CameraMode> &modes)
{
    CameraMode chosen;
    for (const CameraMode &m : modes) {
        if (!(m.maxFrameRate > 0) || !(m.minFrameRate > 0))
            continue;
        if (chosen.maxFrameRate <= 0 || m.maxFrameRate > chosen.maxFrameRate) {
            chosen = m;
        } else if (m.maxFrameRate == chosen.maxFrameRate && m.minFrameRate == chosen.minFrameRate
                   && m.width > chosen.width && m.height > chosen.height) {
            chosen.width = m.width;
            chosen.height = m.height;
        }
    }
    return chosen;
}

QVector<CameraDevice_Provider::TestSource> CameraDevice_Provider::parseTestSources(const QString &setting)
{
    QVector<TestSource> sources;
    const QStringList entries = setting.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const int cut = entry.indexOf(QLatin1Char('='));
        if (cut <= 0)
            continue;
        QString name = entry.left(cut).trimmed();
        const QString graph = entry.mid(cut + 1).trimmed();
        int position = 0;
        for (const auto &[suffix, value] : {std::pair<QLatin1String, int>{QLatin1String("@front"), 2},
                                            std::pair<QLatin1String, int>{QLatin1String("@back"), 1}}) {
            if (name.endsWith(suffix)) {
                name.chop(suffix.size());
                name = name.trimmed();
                position = value;
            }
        }
        if (!name.isEmpty() && !graph.isEmpty())
            sources.append({name, graph, position});
    }
    return sources;
}

void CameraDevice_Provider::prepareRefresh()
{
    m_testSources.clear();
    if (ConfigHelper::processSettingsFile().isEmpty())
        return;
    m_testSources = parseTestSources(ConfigHelper::of<ConfigHelper::CameraInfoTypes>()->read(
        ConfigHelper::CameraInfoTypes::TestSources));
}

void CameraDevice_Provider::addCamera(const CameraDeviceInfo &info)
{
    qDebug() << "camera device " << info.device << "QCamera::" << info.position << info.name;
    const CameraMode mode = chooseMode(info.modes);
    if (!(mode.maxFrameRate > 0))
        return;
    auto *model = new CameraDevice_Model;
    model->setName(info.name);
    model->setPosition(info.position);
    model->setInputFormat(info.inputFormat);
    model->setDevice(info.device);
    model->setWidth(mode.width);
    model->setHeight(mode.height);
    model->setMinFrameRate(mode.minFrameRate);
    model->setMaxFrameRate(mode.maxFrameRate);
    if (QCoreApplication::instance())
        model->moveToThread(QCoreApplication::instance()->thread());
    m_working.append(model);
}

void CameraDevice_Provider::enumerate()
{
    const QVector<CameraDeviceInfo> system = CameraDevices::systemCameras();
    for (const CameraDeviceInfo &info : system) {
        if (!keepGoing())
            return;
        addCamera(info);
    }
    // A test picture is opened once through the same reader a camera is, which tells its mode.
    for (const TestSource &source : qAsConst(m_testSources)) {
        if (!keepGoing())
            return;
        NativeCameraReader probe;
        CameraDeviceInfo info;
        info.name = source.name;
        info.position = source.position;
        info.inputFormat = QStringLiteral("lavfi");
        info.device = source.graph;
        if (probe.open(source.graph, 0, 0, 0, 16, 16, AV_PIX_FMT_YUV420P, info.inputFormat)) {
            const double rate = probe.sourceFrameRate();
            info.modes.append({probe.sourceWidth(), probe.sourceHeight(), rate, rate});
        } else {
            qWarning() << "camera: test source" << source.name << "does not open";
        }
        addCamera(info);
    }
}

void CameraDevice_Provider::dropWorking()
{
    qDeleteAll(m_working);
    m_working.clear();
}

void CameraDevice_Provider::publishWorking()
{
    qDeleteAll(m_published);
    m_published = m_working;
    m_working.clear();
}

void CameraDevice_Provider::notifyWatchers()
{
    const QList<ICameraDeviceWatcher *> watchers = m_watchers.values();
    for (ICameraDeviceWatcher *watcher : watchers)
        watcher->onCameraListChanged(m_published);
}

void CameraDevice_Provider::bindWatcher(ICameraDeviceWatcher *watcher)
{
    if (!watcher)
        return;
    m_watchers.insert(watcher);
    watcher->onCameraListChanged(m_published);
}

void CameraDevice_Provider::unbindWatcher(ICameraDeviceWatcher *watcher)
{
    m_watchers.remove(watcher);
}
