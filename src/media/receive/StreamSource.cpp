#include "media/receive/StreamSource.h"

#include "media/rtp/RtpSeq.h"

#include <QDebug>
#include <QHostAddress>

#include <algorithm>
#include <iterator>

StreamSource StreamSource::fixed(quint32 address)
{
    StreamSource source;
    source.m_kind = Kind::Fixed;
    source.m_address = address;
    source.m_known = address != 0;
    return source;
}

StreamSource StreamSource::fixed(const QString &address)
{
    return fixed(addressOf(address));
}

StreamSource StreamSource::learned()
{
    StreamSource source;
    source.m_kind = Kind::Learned;
    return source;
}

StreamSource StreamSource::knownOrLearned(const QString &address)
{
    const quint32 known = addressOf(address);
    return known != 0 ? fixed(known) : learned();
}

quint32 StreamSource::addressOf(const QString &text)
{
    bool ok = false;
    const quint32 address = QHostAddress(text).toIPv4Address(&ok);
    return ok ? address : 0;
}

StreamSource::Verdict StreamSource::admit(quint32 address, quint16 sequence, bool startsStream, qint64 now)
{
    const auto takenIf = [](bool take) { return take ? Verdict::Take : Verdict::Drop; };
    switch (m_kind) {
    case Kind::Any:
        return Verdict::Take;
    case Kind::Fixed:
        return takenIf(m_known && address == m_address);
    case Kind::Learned:
        break;
    }
    if (m_known) {
        if (address == m_address) {
            m_lastTaken = now;
            if (m_relearning) {
                m_relearning = false;
                forgetRuns();
            }
            return Verdict::Take;
        }
        if (now - m_lastTaken < RelearnQuietMs)
            return Verdict::Drop;
        m_relearning = true;
    }
    Run *run = nullptr;
    for (Run &r : m_runs) {
        if (r.packets > 0 && r.address == address)
            run = &r;
    }
    int step = 0;
    if (run && RtpSeq::after(sequence, run->sequence, step) && step < LearnSequenceGap) {
        ++run->packets;
    } else if (m_known && !startsStream) {
        // Taking over from a sender that went quiet begins at a key frame: a run broken here is
        // over, and nothing before the next key frame counts.
        if (run)
            *run = Run();
        return Verdict::Drop;
    } else {
        if (!run) {
            // The shortest run gives way.
            run = &m_runs[0];
            for (Run &r : m_runs) {
                if (r.packets < run->packets)
                    run = &r;
            }
        }
        run->address = address;
        run->packets = 1;
    }
    run->sequence = sequence;
    if (run->packets < LearnRun)
        return Verdict::Hold;
    qDebug() << (m_known ? "stream source learned again" : "stream source learned") << QHostAddress(address).toString();
    m_address = address;
    m_known = true;
    m_lastTaken = now;
    m_relearning = false;
    forgetRuns();
    return Verdict::Take;
}

void StreamSource::forgetRuns()
{
    std::fill(std::begin(m_runs), std::end(m_runs), Run());
}
