#include "media/device/AudioDevice_Model.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/device/IAudioDeviceWatcher.h"

#include <QProcessEnvironment>
#include <QtTest>

namespace {

class ListWatcher : public IAudioDeviceWatcher
{
public:
    void onDeviceListChanged(const QList<AudioDevice_Model *> &devices) override
    {
        ++calls;
        names.clear();
        for (const AudioDevice_Model *d : devices)
            names.append(d->name());
    }
    int calls = 0;
    QStringList names;
};

using Entries = QList<AudioOutputDevice_Provider::Entry>;

} // namespace

Q_DECLARE_METATYPE(Entries)

// The order and merging rule on tables, the format choice against a made-up device, and the live
// list of a private sound server with two null sinks, the second being the default
// (tests/support/pulse-sinks.sh).
class tst_AudioOutputDevice_Provider : public QObject
{
    Q_OBJECT

private slots:
    void arrange_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QList<int>>("order");
        const QString pa = QStringLiteral("pulseaudio");
        QTest::newRow("two sinks of one realm: both kept, the default first")
            << Entries{{pa, "sinkOne"}, {pa, "sinkTwo"}} << "sinkTwo" << QList<int>{1, 0};
        QTest::newRow("a true duplicate of the default is merged")
            << Entries{{pa, "sinkOne"}, {pa, "sinkTwo"}, {pa, "sinkTwo"}} << "sinkTwo" << QList<int>{1, 0};
        QTest::newRow("same name in another realm is another device")
            << Entries{{"alsa", "sinkTwo"}, {pa, "sinkOne"}, {pa, "sinkTwo"}} << "sinkTwo" << QList<int>{0, 1, 2};
        QTest::newRow("a single output stays") << Entries{{pa, "sinkTwo"}} << "sinkTwo" << QList<int>{0};
        QTest::newRow("no default among them: order kept")
            << Entries{{pa, "a"}, {pa, "b"}, {pa, "c"}} << "x" << QList<int>{0, 1, 2};
    }
    void arrange()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, defaultName);
        QFETCH(QList<int>, order);
        QCOMPARE(AudioOutputDevice_Provider::arrange(entries, {QStringLiteral("pulseaudio"), defaultName}), order);
    }

    void chooseFormat_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("gotChannels");
        QTest::addColumn<int>("gotRate");
        // The device takes stereo at 48000 only.
        QTest::newRow("as asked") << 2 << 48000 << true << 2 << 48000;
        QTest::newRow("stereo at another rate: the preferred rate") << 2 << 16000 << true << 2 << 48000;
        QTest::newRow("mono: stereo at the preferred rate") << 1 << 16000 << true << 2 << 48000;
        QTest::newRow("six channels: nothing fits") << 6 << 16000 << false << 6 << 48000;
    }
    void chooseFormat()
    {
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(bool, ok);
        QFETCH(int, gotChannels);
        QFETCH(int, gotRate);
        QList<QAudioFormat> tried;
        auto stereo48k = [&tried](const QAudioFormat &f) {
            tried.append(f);
            return f.channelCount() == 2 && f.sampleRate() == 48000;
        };
        QAudioFormat format;
        QCOMPARE(chooseAudioOutputFormat(false, channels, rate, 48000, stereo48k, format), ok);
        QCOMPARE(format.channelCount(), gotChannels);
        QCOMPARE(format.sampleRate(), gotRate);
        QCOMPARE(format.sampleSize(), 16);
        QCOMPARE(format.sampleType(), QAudioFormat::SignedInt);
        QCOMPARE(format.byteOrder(), QAudioFormat::LittleEndian);
        QCOMPARE(format.codec(), QStringLiteral("audio/pcm"));
        QVERIFY(tried.size() <= 4);
        QAudioFormat floatFormat;
        chooseAudioOutputFormat(true, 2, 48000, 48000, stereo48k, floatFormat);
        QCOMPARE(floatFormat.sampleSize(), 32);
        QCOMPARE(floatFormat.sampleType(), QAudioFormat::Float);
    }

    void listsBothSinksWithTheDefaultFirst()
    {
        if (!QProcessEnvironment::systemEnvironment().contains(QStringLiteral("PULSE_SERVER")))
            QSKIP("needs the private sound server of tests/support/pulse-sinks.sh");
        AudioOutputDevice_Provider provider;
        ListWatcher watcher;
        provider.bindWatcher(&watcher);
        provider.bindWatcher(&watcher); // the audio list tells a watcher once
        QCOMPARE(watcher.calls, 1);
        provider.beginRefresh();
        QVERIFY(provider.running());
        provider.beginRefresh(); // ignored while one runs
        QTRY_VERIFY_WITH_TIMEOUT(provider.inited(), 90000);
        QVERIFY(!provider.running());
        QCOMPARE(watcher.calls, 2);
        qInfo() << "outputs:" << watcher.names;
        QVERIFY(watcher.names.contains(QStringLiteral("sinkOne")));
        QVERIFY(watcher.names.contains(QStringLiteral("sinkTwo")));
        QCOMPARE(watcher.names.first(), QStringLiteral("sinkTwo"));
        QCOMPARE(watcher.names.count(QStringLiteral("sinkTwo")), 1);

        // The model's index opens that very device, with the preferred format of the null sink.
        const AudioDevice_Model *second = provider.published().first();
        QCOMPARE(second->defaultSampleRate(), 44100.0);
        QAudioDeviceInfo device;
        QAudioFormat format;
        QVERIFY(selectAudioOutputFormat(second->deviceIndex(), false, 2, 44100, device, format));
        QCOMPARE(device.deviceName(), QStringLiteral("sinkTwo"));
        QVERIFY(!selectAudioOutputFormat(1000, false, 2, 44100, device, format));
        provider.unbindWatcher(&watcher);
    }
};

QTEST_GUILESS_MAIN(tst_AudioOutputDevice_Provider)
#include "tst_AudioOutputDevice_Provider.moc"
