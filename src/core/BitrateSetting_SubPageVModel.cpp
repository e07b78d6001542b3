#include "core/BitrateSetting_SubPageVModel.h"

#include "core/ConfigHelper.h"

namespace {
using Key = ConfigHelper::BitrateInfoTypes;
constexpr Key Keys[5] = {Key::ScreenShare, Key::CameraShare, Key::ScreenMonitor, Key::CameraMonitor, Key::VideoLive};
} // namespace

BitrateSetting_SubPageVModel::BitrateSetting_SubPageVModel(QObject *parent) : QObject(parent)
{
}

void BitrateSetting_SubPageVModel::setIndex(int slot, int index)
{
    m_indexes[slot] = index;
    switch (slot) {
    case 0: emit screenShareBitrateIndexChanged(); break;
    case 1: emit cameraShareBitrateIndexChanged(); break;
    case 2: emit screenMonitorBitrateIndexChanged(); break;
    case 3: emit cameraMonitorBitrateIndexChanged(); break;
    default: emit videoLiveBitrateIndexChanged(); break;
    }
}

void BitrateSetting_SubPageVModel::setScreenShareBitrateIndex(int index) { setIndex(0, index); }
void BitrateSetting_SubPageVModel::setCameraShareBitrateIndex(int index) { setIndex(1, index); }
void BitrateSetting_SubPageVModel::setScreenMonitorBitrateIndex(int index) { setIndex(2, index); }
void BitrateSetting_SubPageVModel::setCameraMonitorBitrateIndex(int index) { setIndex(3, index); }
void BitrateSetting_SubPageVModel::setVideoLiveBitrateIndex(int index) { setIndex(4, index); }

void BitrateSetting_SubPageVModel::componentLoad()
{
    configRead();
}

void BitrateSetting_SubPageVModel::configRead()
{
    const auto config = ConfigHelper::of<ConfigHelper::BitrateInfoTypes>();
    for (int slot = 0; slot < 5; ++slot) {
        const QString value = config->read(Keys[slot]);
        bool ok = false;
        const int number = value.toInt(&ok);
        setIndex(slot, !value.isEmpty() && ok && number != 0 ? 1 : 0);
    }
}

void BitrateSetting_SubPageVModel::configWrite()
{
    const auto config = ConfigHelper::of<ConfigHelper::BitrateInfoTypes>();
    for (int slot = 0; slot < 5; ++slot)
        config->write(Keys[slot], QStringLiteral("%1").arg(m_indexes[slot]), slot == 4);
}
