#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamIdentity.h"
#include "share/stream/StreamOffer.h"

#include "LogCapture.h"

#include <QtTest>

// The small rules every picture stream follows: which offers a seat presents, the bitrate the
// settings choose, and the identifiers the central gives its streams.
class tst_StreamRules : public QObject
{
    Q_OBJECT

private slots:
    void offer_data()
    {
        QTest::addColumn<quint32>("ssrc");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<quint32>("group");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("text");
        const quint32 g230 = (230u << 24) | (5u << 16) | (6u << 8) | 7u;
        QTest::newRow("230.5.6.7, 1022") << 9u << 1022 << g230 << int(StreamOffer::None) << "230.5.6.7";
        QTest::newRow("payload 64") << 9u << 64 << g230 << int(StreamOffer::None) << "230.5.6.7";
        QTest::newRow("payload 1400") << 9u << 1400 << g230 << int(StreamOffer::None) << "230.5.6.7";
        QTest::newRow("payload 63") << 9u << 63 << g230 << int(StreamOffer::PayloadSize) << "230.5.6.7";
        QTest::newRow("payload 1401") << 9u << 1401 << g230 << int(StreamOffer::PayloadSize) << "230.5.6.7";
        QTest::newRow("payload 0") << 9u << 0 << g230 << int(StreamOffer::PayloadSize) << "230.5.6.7";
        QTest::newRow("224.0.0.0") << 9u << 1022 << (224u << 24) << int(StreamOffer::None) << "224.0.0.0";
        QTest::newRow("239.255.255.255") << 9u << 1022 << 0xEFFFFFFFu << int(StreamOffer::None) << "239.255.255.255";
        QTest::newRow("223.255.255.255") << 9u << 1022 << 0xDFFFFFFFu << int(StreamOffer::NotMulticast)
                                         << "223.255.255.255";
        QTest::newRow("240.0.0.1") << 9u << 1022 << 0xF0000001u << int(StreamOffer::NotMulticast) << "240.0.0.1";
        QTest::newRow("group 0") << 9u << 1022 << 0u << int(StreamOffer::NotMulticast) << "0.0.0.0";
        QTest::newRow("10.0.0.1") << 9u << 1022 << 0x0A000001u << int(StreamOffer::NotMulticast) << "10.0.0.1";
        QTest::newRow("stream id 0") << 0u << 1022 << g230 << int(StreamOffer::NoStream) << "230.5.6.7";
    }

    void offer()
    {
        QFETCH(quint32, ssrc);
        QFETCH(int, payloadSize);
        QFETCH(quint32, group);
        QFETCH(int, fault);
        QFETCH(QString, text);
        StreamOffer offer;
        offer.ssrc = ssrc;
        offer.payloadSize = quint16(payloadSize);
        offer.group = group;
        QCOMPARE(int(offer.fault()), fault);
        QCOMPARE(offer.groupText(), text);
    }

    // A peer repeating a bad offer writes one line per fault, then is only counted.
    void gateLogsEachFaultOnce()
    {
        LogCapture log;
        StreamOfferGate gate(QStringLiteral("72"));
        StreamOffer bad;
        bad.ssrc = 5;
        bad.payloadSize = 2000;
        bad.group = 0xE1020304;
        StreamOffer local = bad;
        local.payloadSize = 1022;
        local.group = 0x0A000001;
        StreamOffer good = local;
        good.group = 0xE1020304;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(!gate.admit(bad));
            QVERIFY(!gate.admit(local));
        }
        QVERIFY(gate.admit(good));
        QCOMPARE(gate.refusedCount(), 100);
        QCOMPARE(log.linesStartingWith(QStringLiteral("stream offer with a payload size out of range")).size(), 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("stream offer with a group that is no multicast")).size(), 1);
    }

    void bitrate_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("kbits");
        QTest::newRow("high: 1920 x 1080") << "1" << 1920 << 1080 << 4050;
        QTest::newRow("normal: 1920 x 1080") << "0" << 1920 << 1080 << 3038;
        QTest::newRow("2 is normal") << "2" << 1920 << 1080 << 3038;
        QTest::newRow("empty is normal") << "" << 1920 << 1080 << 3038;
        QTest::newRow("text is normal") << "high" << 1920 << 1080 << 3038;
        QTest::newRow("normal: 1280 x 720") << "0" << 1280 << 720 << 1350;
        QTest::newRow("high: 640 x 480") << "1" << 640 << 480 << 600;
        QTest::newRow("normal: 640 x 480") << "" << 640 << 480 << 450;
        QTest::newRow("no picture") << "1" << 0 << 480 << 0;
    }

    void bitrate()
    {
        QFETCH(QString, setting);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, kbits);
        QCOMPARE(StreamBitrate::kbits(width, height, StreamBitrate::factorFromText(setting)), kbits);
    }

    void identifiers_data()
    {
        QTest::addColumn<int>("kind"); // 0 watch, 1 live video
        QTest::addColumn<quint32>("previous");
        QTest::addColumn<quint32>("lowest");
        QTest::addColumn<quint32>("highest");
        QTest::newRow("watch: small") << 0 << 7u << 8u << 107u;
        QTest::newRow("watch: at its restart point") << 0 << 4294967195u << 4294967196u << 4294967295u;
        QTest::newRow("watch: above it") << 0 << 4294967196u << 1u << 100u;
        QTest::newRow("watch: the top") << 0 << 0xFFFFFFFFu << 1u << 100u;
        QTest::newRow("live: small") << 1 << 7u << 8u << 17u;
        QTest::newRow("live: at its restart point") << 1 << 4294967285u << 4294967286u << 4294967295u;
        QTest::newRow("live: above it") << 1 << 4294967286u << 1u << 10u;
    }

    // The next identifier lies 1..100 (watches) or 1..10 (live video) ahead; near 2^32 the count
    // starts again from 0, so it never wraps onto 0. Every step of the range is drawn.
    void identifiers()
    {
        QFETCH(int, kind);
        QFETCH(quint32, previous);
        QFETCH(quint32, lowest);
        QFETCH(quint32, highest);
        const StreamIdentity::Steps steps = kind == 0 ? StreamIdentity::Watch : StreamIdentity::LiveVideo;
        QSet<quint32> seen;
        for (int i = 0; i < 5000; ++i) {
            const quint32 next = StreamIdentity::next(previous, steps);
            QVERIFY2(next >= lowest && next <= highest, qPrintable(QString::number(next)));
            seen.insert(next);
            QVERIFY(StreamIdentity::fresh() != 0);
        }
        QCOMPARE(quint32(seen.size()), highest - lowest + 1);
    }
};

QTEST_GUILESS_MAIN(tst_StreamRules)
#include "tst_StreamRules.moc"
