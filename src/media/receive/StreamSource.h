#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <vector>

// Where the packets of one received stream may come from. A datagram's source address is all that
// tells a stream's sender from any other host of the LAN (nothing in a packet is signed), so a
// receiver takes its stream from one address: the one its owner knows (the central's link address
// for what the central sends, the watched seat's for its desktop or camera), or, where the owner is
// not told it (a seat presenting another seat's stream), the first address that sends a run of the
// stream's packets in sequence. A learned address keeps the stream while it sends, however slowly;
// once it has sent nothing for longer than any running stream leaves between two packets, another
// address takes the stream with a run that begins as a stream begins, at a key frame (so a host
// that sent a run before the real sender began does not keep the stream, and the real sender's
// first frame after the change is one a decoder can start from). Repairs come over the
// retransmission link and are not filtered here.
// Without a rule (a driver that a test or a benchmark feeds itself) every address is taken.
class StreamSource
{
public:
    // Consecutive packets, in sequence, that make an address the stream's when it is learned.
    static constexpr int LearnRun = 8;
    static constexpr int LearnSequenceGap = 64;
    // How long a learned address sends nothing before another address may take the stream. A
    // still desktop repeats its last picture once it has queued nothing for a second, at the next
    // capture turn (a third of a second apart at the slowest rate), so it leaves gaps of up to
    // about 1.4 s; a camera and a moving desktop send far more often. Three seconds is more than
    // two such gaps: one lost repeat does not open the stream to another address.
    static constexpr int RelearnQuietMs = 3000;

    StreamSource() = default;
    // The IPv4 address (host order) every packet must come from; 0 takes none.
    static StreamSource fixed(quint32 address);
    // The same from its text (dotted IPv4, also IPv4-mapped IPv6); an address that does not read
    // takes none.
    static StreamSource fixed(const QString &address);
    static StreamSource learned();
    // fixed(address) for an address that reads, learned() for none (an owner that has no link to
    // the sender, as in a test that feeds the stream itself).
    static StreamSource knownOrLearned(const QString &address);

    // The address of a datagram as the transport hands it on: IPv4, host order; 0 when not IPv4.
    static quint32 addressOf(const QString &text);

    // What becomes of a packet of the stream: taken, dropped (another address's), or held while the
    // address is learned: the packet that completes a run is taken, and the held packets of its
    // address are the stream's too (StreamSourceGate keeps them). startsStream: the packet may begin
    // a stream (a key frame's data packet; any packet of a kind without key frames), which a run
    // that takes the stream from a learned address must begin with. now: the receiver's clock, ms.
    enum class Verdict { Take, Hold, Drop };
    Verdict admit(quint32 address, quint16 sequence, bool startsStream, qint64 now);

    bool filters() const { return m_kind != Kind::Any; }
    // The address taken from; 0 while none is known.
    quint32 address() const { return m_address; }
    // Another address sends while the learned one has gone quiet: the stream goes to it only from
    // its next key frame, which the receiver may ask for.
    bool awaitsKeyFrame() const { return m_relearning; }

private:
    enum class Kind { Any, Fixed, Learned };

    // A run counted while learning, or while the learned address was quiet, is not carried over:
    // the next quiet needs a whole run again.
    void forgetRuns();

    Kind m_kind = Kind::Any;
    quint32 m_address = 0;
    bool m_known = false;
    qint64 m_lastTaken = 0;   // of the learned address's newest packet
    bool m_relearning = false; // another address was heard while the learned one was quiet
    // The runs of the addresses heard while learning: another host's packets between the sender's
    // do not break the sender's run.
    struct Run
    {
        quint32 address = 0;
        quint16 sequence = 0;
        int packets = 0;
    };
    static constexpr int Candidates = 4;
    Run m_runs[Candidates];
};

// A stream's source rule and the packets it holds while it learns the sender's address: once a run
// makes an address the stream's, that run's packets are the stream's too, so none of the stream's
// first packets (its key frame) is lost to the learning. Packet is a received packet record (its
// `source`, and its RTP header's sequence number). One thread.
template <typename Packet>
class StreamSourceGate
{
public:
    static constexpr size_t HeldLimit = size_t(StreamSource::LearnRun) * 4;

    void setRule(const StreamSource &source)
    {
        m_source = source;
        m_held.clear();
    }
    // Moves the packets to store now into `out`, in the order they came (the packet itself, or
    // nothing when it was held or dropped). startsStream as for StreamSource::admit.
    void pass(std::unique_ptr<Packet> &packet, std::vector<std::unique_ptr<Packet>> &out, bool startsStream,
              qint64 now)
    {
        switch (m_source.admit(packet->source, packet->header.sequenceNumber, startsStream, now)) {
        case StreamSource::Verdict::Drop:
            packet.reset();
            ++m_foreign;
            return;
        case StreamSource::Verdict::Hold:
            m_held.push_back(std::move(packet));
            if (m_held.size() > HeldLimit) {
                m_held.pop_front();
                ++m_foreign;
            }
            return;
        case StreamSource::Verdict::Take:
            break;
        }
        for (std::unique_ptr<Packet> &held : m_held) {
            if (held->source == packet->source)
                out.push_back(std::move(held));
            else
                ++m_foreign;
        }
        m_held.clear();
        out.push_back(std::move(packet));
    }
    // Packets dropped as another address's.
    int foreignCount() const { return m_foreign; }
    bool awaitsKeyFrame() const { return m_source.awaitsKeyFrame(); }

private:
    StreamSource m_source;
    std::deque<std::unique_ptr<Packet>> m_held;
    int m_foreign = 0;
};
