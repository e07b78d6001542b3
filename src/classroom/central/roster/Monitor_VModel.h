#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// A seat tile's desktop-monitor tile. Its run number, counted up at every start of a stream for
// the seat, is the activity number of the remote-input commands, so that the seat drops input
// meant for an earlier watch. The receive chain (decoder, presenter, retransmission) joins with
// desktop monitoring; until then the tile keeps only its state and run number.
class Monitor_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    KESTRANEL_PROPERTY(int, status, setStatus)
    KESTRANEL_PROPERTY(int, shareRow, setShareRow)
    KESTRANEL_PROPERTY(int, shareColumn, setShareColumn)
    KESTRANEL_PROPERTY(bool, shareChecked, setShareChecked)
    KESTRANEL_PROPERTY(bool, controllable, setControllable)
public:
    explicit Monitor_VModel(QObject *parent = nullptr) : QObject(parent) {}

    bool started() const { return m_started; }
    int runNumber() const { return m_runNumber; }
    quint16 payloadSize() const { return m_payloadSize; }
    QString groupText() const { return m_groupText; }

    // A new stream for the seat: the next run number (after the largest int comes 1).
    void setStream(quint16 payloadSize, quint32 groupAddress);

signals:
    void startedChanged();

private:
    bool m_started = false;
    int m_runNumber = 0;
    quint16 m_payloadSize = 0;
    QString m_groupText;
};
