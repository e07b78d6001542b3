#include "classroom/central/roster/Monitor_VModel.h"

#include <limits>

void Monitor_VModel::setStarted(bool started)
{
    if (started == m_started)
        return;
    m_started = started;
    emit startedChanged();
}

void Monitor_VModel::setStream(quint16 payloadSize, quint32 groupAddress)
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
