#include "media/audio/VolumeControl.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

// Volume to gain, gain and mute on 16-bit and float buffers, the level meter's smoothing, and the
// stereo copy of the first channel.
class tst_VolumeControl : public QObject
{
    Q_OBJECT

    static std::vector<qint16> sine(int frames, int channels, double amplitude)
    {
        std::vector<qint16> s(size_t(frames * channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s[size_t(i * channels + c)] = qint16(amplitude * std::sin(2 * M_PI * 1000.0 * i / 48000.0) * (c ? -1 : 1));
        return s;
    }
    static unsigned char *bytes(std::vector<qint16> &s) { return reinterpret_cast<unsigned char *>(s.data()); }

private slots:
    void volumeToGain_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("gain");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("-6 dB -> 0.501") << -6.0 << -6.0 << 0.501;
        QTest::newRow("0 dB -> 1") << 0.0 << 0.0 << 1.0;
        QTest::newRow("-20 dB -> 0.1") << -20.0 << -20.0 << 0.1;
        QTest::newRow("+6 dB is held at 0") << 6.0 << 0.0 << 1.0;
        QTest::newRow("-200 dB is held at -96") << -200.0 << -96.0 << std::pow(10.0, -96.0 / 20);
        // Not finite: ignored, the earlier -10 dB stays.
        QTest::newRow("NaN is ignored") << nan << -10.0 << std::pow(10.0, -0.5);
        QTest::newRow("+inf is ignored") << inf << -10.0 << std::pow(10.0, -0.5);
        QTest::newRow("-inf is ignored") << -inf << -10.0 << std::pow(10.0, -0.5);
    }
    void volumeToGain()
    {
        QFETCH(double, asked);
        QFETCH(double, volume);
        QFETCH(double, gain);
        VolumeControl control;
        control.setVolume(-10);
        QSignalSpy changed(&control, &VolumeControl::volumeChanged);
        control.setVolume(asked);
        QCOMPARE(changed.count(), std::isfinite(asked) ? 1 : 0);
        QCOMPARE(control.volume(), volume);
        QVERIFY2(std::abs(control.gain() - gain) < 0.0005, qPrintable(QString::number(control.gain())));
    }

    // 16-bit mono: what is written, and what the meter measures.
    void process16_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<double>("writtenScale"); // of the input; 0 = silence
        QTest::newRow("0 dB leaves samples unchanged") << 0.0 << false << 1.0;
        QTest::newRow("-6 dB scales by 0.501") << -6.0 << false << 0.501187;
        QTest::newRow("mute at 0 dB writes silence") << 0.0 << true << 0.0;
        QTest::newRow("mute at -6 dB writes silence") << -6.0 << true << 0.0;
    }
    void process16()
    {
        QFETCH(double, volume);
        QFETCH(bool, mute);
        QFETCH(double, writtenScale);
        VolumeControl control;
        control.setFormat(false, 1);
        control.setVolume(volume);
        control.setMute(mute);
        const std::vector<qint16> input = sine(960, 1, 16000);
        std::vector<qint16> buffer = input;
        QSignalSpy level(&control, &VolumeControl::levelChanged);
        control.process(bytes(buffer), int(buffer.size() * 2));
        QCOMPARE(level.count(), 1);
        for (size_t i = 0; i < input.size(); ++i)
            QVERIFY(std::abs(buffer[i] - qint16(input[i] * writtenScale)) <= 1);
        // The meter follows the signal whether or not it is muted: rms of a sine of 16000 is
        // 16000/sqrt(2) (-6.2 dBFS), times the gain; the first buffer moves level by 0.15 of it.
        const double rms = 20 * std::log10(16000 / std::sqrt(2.0) / 32767 * std::pow(10.0, volume / 20));
        const double expected = 0.85 * -96 + 0.15 * rms;
        QVERIFY2(std::abs(control.level() - expected) < 0.05, qPrintable(QString::number(control.level())));
        QVERIFY(control.maxLevel() > -7 + volume && control.maxLevel() < -5 + volume);
    }

    // Loud then silent buffers: the meter falls by the 0.85 / 0.15 weights toward -96.
    void meterFallsAfterSilence()
    {
        VolumeControl control;
        control.setFormat(false, 1);
        std::vector<qint16> loud = sine(960, 1, 30000);
        for (int i = 0; i < 40; ++i) {
            std::vector<qint16> b = loud;
            control.process(bytes(b), int(b.size() * 2));
        }
        const double peak = control.maxLevel();
        const double level = control.level();
        QVERIFY(peak > -1.0);
        std::vector<qint16> silence(960, 0);
        control.process(bytes(silence), int(silence.size() * 2));
        QCOMPARE(control.maxLevel(), double(0.85f) * peak + double(0.15f) * -96.0);
        QCOMPARE(control.level(), double(0.85f) * level + double(0.15f) * -96.0);
    }

    // Stereo: the first channel is written to both channels, scaled.
    void stereoCopiesTheFirstChannel()
    {
        VolumeControl control;
        control.setFormat(false, 2);
        control.setVolume(-6);
        std::vector<qint16> b = sine(480, 2, 20000);
        const std::vector<qint16> in = b;
        control.process(bytes(b), int(b.size() * 2));
        for (size_t i = 0; i < in.size(); i += 2) {
            QCOMPARE(b[i], qint16(in[i] * control.gain()));
            QCOMPARE(b[i + 1], b[i]);
        }
    }

    void floatSamples()
    {
        VolumeControl control;
        control.setFormat(true, 1);
        control.setVolume(-6);
        std::vector<float> b = {0.5f, -0.5f, 1.0f, 0.0f};
        control.process(reinterpret_cast<unsigned char *>(b.data()), int(b.size() * 4));
        QVERIFY(std::abs(b[0] - 0.5 * 0.501187) < 1e-5);
        QVERIFY(std::abs(b[2] - 0.501187) < 1e-5);
        control.setMute(true);
        control.process(reinterpret_cast<unsigned char *>(b.data()), int(b.size() * 4));
        QCOMPARE(b[0], 0.0f);
        QVERIFY(control.level() > -96.0);
    }

    void nullBufferIsIgnored()
    {
        VolumeControl control;
        QSignalSpy level(&control, &VolumeControl::levelChanged);
        control.process(nullptr, 100);
        QCOMPARE(level.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_VolumeControl)
#include "tst_VolumeControl.moc"
