#pragma once

#include "core/PropertyMacro.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

// What a seat tile's desktop tile and camera tile share as the central watches the seat's stream:
// whether the teacher watches the seat (status 1), shares its stream with other seats (2) or
// shares it with the window hidden (3), which watched seat's stream this seat presents (shareRow,
// shareColumn; 0, 0 none), and the current stream's run number, stream id and group. The run
// number, counted up at every new stream of the seat, is the activity number of every command
// about the stream, so that either end drops what was meant for an earlier one. The receive chain
// lives with the watching module, which hands the decoded pictures on through present().
class StreamTile_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    KESTRANEL_PROPERTY(int, status, setStatus)
    KESTRANEL_PROPERTY(int, shareRow, setShareRow)
    KESTRANEL_PROPERTY(int, shareColumn, setShareColumn)
    KESTRANEL_PROPERTY(bool, shareChecked, setShareChecked)
public:
    enum Status { Idle = 0, Watched = 1, Shared = 2, SharedHidden = 3 };

    explicit StreamTile_VModel(QObject *parent = nullptr) : QObject(parent) {}

    bool started() const { return m_started; }
    // Set by the receive chain's owner as it starts and stops it.
    void setStarted(bool started);

    int runNumber() const { return m_runNumber; }
    quint16 payloadSize() const { return m_payloadSize; }
    quint32 groupAddress() const { return m_groupAddress; }
    QString groupText() const { return m_groupText; }
    quint32 streamId() const { return m_streamId; }
    int order() const { return m_order; }
    void setOrder(int order) { m_order = order; }
    // Presents another seat's stream.
    bool presents() const { return m_shareRow != 0 || m_shareColumn != 0; }
    bool presents(int row, int column) const { return m_shareRow == row && m_shareColumn == column && presents(); }

    // A new stream for the seat: the next run number (after the largest int comes 1).
    void setStream(quint16 payloadSize, quint32 groupAddress);
    // The stream id the central gave the seat's stream; 0 = none.
    void setStreamId(quint32 streamId) { m_streamId = streamId; }
    // The size of the last picture shown; empty before the first of the current watch.
    QSize frameSize() const { return m_frameSize; }

    // Hands every picture from here straight to a YUV420_Render (no picture passes through script);
    // a later call replaces the earlier target, null ends it.
    Q_INVOKABLE void attachRender(QObject *render);

public slots:
    // A decoded picture of the watched stream: noted and handed on to the window.
    void present(int width, int height, const QByteArray &data);

signals:
    void startedChanged();
    // data wraps the decoded picture's buffer, valid until the next receiveFrame or the stop.
    void receiveFrame(int width, int height, const QByteArray &data);

private:
    bool m_started = false;
    int m_runNumber = 0;
    int m_order = 0;
    quint16 m_payloadSize = 0;
    quint32 m_groupAddress = 0;
    quint32 m_streamId = 0;
    QString m_groupText;
    QSize m_frameSize;
    QMetaObject::Connection m_render;
};
