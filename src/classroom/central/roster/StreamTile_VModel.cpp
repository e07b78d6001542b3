#include "classroom/central/roster/StreamTile_VModel.h"

#include <QMetaMethod>

#include <limits>

void StreamTile_VModel::setStarted(bool started)
{
    if (started == m_started)
        return;
    m_started = started;
    if (!started)
        m_frameSize = QSize();
    emit startedChanged();
}

void StreamTile_VModel::setStream(quint16 payloadSize, quint32 groupAddress)
{
    m_payloadSize = payloadSize;
    m_groupAddress = groupAddress;
    m_runNumber = m_runNumber == std::numeric_limits<int>::max() ? 1 : m_runNumber + 1;
    m_groupText = QStringLiteral("%1.%2.%3.%4")
                      .arg(groupAddress >> 24)
                      .arg((groupAddress >> 16) & 0xFF)
                      .arg((groupAddress >> 8) & 0xFF)
                      .arg(groupAddress & 0xFF);
}

void StreamTile_VModel::present(int width, int height, const QByteArray &data)
{
    m_frameSize = QSize(width, height);
    emit receiveFrame(width, height, data);
}

void StreamTile_VModel::attachRender(QObject *render)
{
    disconnect(m_render);
    // By name: the renderer lives in the media library, which the roster does not use.
    const int method = render ? render->metaObject()->indexOfMethod("render(int,int,QByteArray)") : -1;
    if (method >= 0)
        m_render = connect(this, QMetaMethod::fromSignal(&StreamTile_VModel::receiveFrame), render,
                           render->metaObject()->method(method));
}
