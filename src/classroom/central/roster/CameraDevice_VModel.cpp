#include "classroom/central/roster/CameraDevice_VModel.h"

void CameraDevice_VModel::updateDisplayName(int monitoredIndex)
{
    QString text = m_name;
    switch (m_position) {
    case 0:
        text += QStringLiteral(" (-)");
        break;
    case 1:
        text += QStringLiteral(" (背面)");
        break;
    case 2:
        text += QStringLiteral(" (正面)");
        break;
    default:
        break;
    }
    if (monitoredIndex == m_rank)
        text += QStringLiteral(" 监控中");
    setDisplayName(text);
}
