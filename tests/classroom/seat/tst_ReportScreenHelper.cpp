#include "FakeScreenGrabber.h"
#include "LoopbackFileHost.h"

#include "classroom/seat/reports/ReportScreenHelper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

// The screen reporter on a stepped clock: a fake monitor, uploads to a file host on the loopback.
class tst_ReportScreenHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LoopbackFileHost> m_host;
    FakeScreenGrabber::State m_screen;
    std::atomic<qint64> m_now{0};

    QString reportDir() const { return m_dir->filePath(QStringLiteral("DataCatalog/ScreenReport")); }
    void prepare(ReportScreenHelper &helper)
    {
        helper.setClock([this] { return m_now.load(); });
        helper.setGrabberFactory([this] { return std::make_unique<FakeScreenGrabber>(80, 60, &m_screen); });
    }
    // One tick at `at`: whether it started a report; a started one is waited for.
    bool tickAt(ReportScreenHelper &helper, qint64 at)
    {
        m_now = at;
        helper.onTimeout();
        if (!helper.running())
            return false;
        // The thread's end is waited for here; its notice (queued to this thread) clears running.
        if (!helper.wait(15000))
            qWarning() << "report did not finish";
        for (int i = 0; i < 500 && helper.running(); ++i)
            QTest::qWait(10);
        return true;
    }
    QStringList screens() const
    {
        return QDir(m_host->published + "/Screen").entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(reportDir());
        m_host = std::make_unique<LoopbackFileHost>(m_dir->filePath(QStringLiteral("central")));
        m_now = 0;
        m_screen.unavailable = false;
    }
    void cleanup()
    {
        m_host.reset();
        m_dir.reset();
    }

    // The folder the reporter empties must be the data catalog's own, given whole.
    void configureRefuses_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("configured");
        QTest::newRow("the report folder") << "DataCatalog/ScreenReport" << 7000 << true;
        QTest::newRow("empty folder") << "" << 7000 << false;
        QTest::newRow("relative folder") << "relative/ScreenReport" << 7000 << false;
        QTest::newRow("another folder") << "DataCatalog" << 7000 << false;
        QTest::newRow("a folder that climbs out") << "DataCatalog/ScreenReport/.." << 7000 << false;
        QTest::newRow("no file host port") << "DataCatalog/ScreenReport" << 0 << false;
    }
    void configureRefuses()
    {
        QFETCH(QString, folder);
        QFETCH(int, port);
        QFETCH(bool, configured);
        const QString path = folder.isEmpty() || folder.startsWith("relative") ? folder : m_dir->filePath(folder);
        ReportScreenHelper helper;
        helper.configure(2, 3, path, QStringLiteral("Screen"), LoopbackFileHost::local(), quint16(port));
        QCOMPARE(helper.configured(), configured);
    }

    // First report after 10 s empties what an earlier login left and uploads count 1; the next
    // waits 120 s after it; the remote names count on, the local name stays; nothing is left locally.
    void reportsUploadAndCount()
    {
        QFile old(reportDir() + "/left_over.jpg");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("x") == 1);
        old.close();
        QDir().mkpath(reportDir() + "/FileMeta");
        ReportScreenHelper helper;
        prepare(helper);
        helper.configure(1, 1, reportDir(), QStringLiteral("Screen"), LoopbackFileHost::local(), m_host->port);
        helper.start();
        const QString local = helper.localName();
        QVERIFY(local.endsWith(QStringLiteral("_1_1.jpg")));
        QCOMPARE(local.size(), 32 + 8);
        QVERIFY(!tickAt(helper, 10000));
        QVERIFY(tickAt(helper, 10001));
        QCOMPARE(helper.uploadedName(), local.left(32) + QStringLiteral("_1_1_1.jpg"));
        QVERIFY(!QFile::exists(reportDir() + "/left_over.jpg"));
        QVERIFY(!QFile::exists(reportDir() + "/" + local));
        QCOMPARE(screens(), QStringList{helper.uploadedName()});
        QCOMPARE(QImage(m_host->published + "/Screen/" + helper.uploadedName()).size(), QSize(80, 60));

        QVERIFY(!tickAt(helper, 10001 + 120000));
        QVERIFY(tickAt(helper, 10001 + 120001));
        QCOMPARE(helper.uploadedName(), local.left(32) + QStringLiteral("_1_1_2.jpg"));
        QCOMPARE(helper.localName(), local);

        // A second configure in the same login changes nothing.
        helper.configure(4, 4, reportDir(), QStringLiteral("Screen"), LoopbackFileHost::local(), 1);
        QCOMPARE(helper.localName(), local);
        // After stop and start a new file host configures a new prefix, counting from 1 again.
        helper.stop();
        QVERIFY(!helper.configured());
        helper.configure(1, 1, reportDir(), QStringLiteral("Screen"), LoopbackFileHost::local(), m_host->port);
        helper.start();
        QVERIFY(helper.localName() != local);
        QVERIFY(tickAt(helper, 10001 + 120001 + 10001));
        QCOMPARE(helper.uploadedName(), helper.localName().left(32) + QStringLiteral("_1_1_1.jpg"));
    }

    // A failed upload leaves no name and tries again at the next tick; a picture that could not
    // be taken waits the whole period; paused, nothing is taken.
    void failuresAndPause()
    {
        ReportScreenHelper helper;
        prepare(helper);
        helper.configure(1, 1, reportDir(), QStringLiteral("Screen"), LoopbackFileHost::local(), m_host->port);
        helper.start();
        m_host->stop();
        QVERIFY(tickAt(helper, 10001));
        QCOMPARE(helper.uploadedName(), QString());
        m_host->start();
        helper.stop();
        helper.configure(1, 1, reportDir(), QStringLiteral("Screen"), LoopbackFileHost::local(), m_host->port);
        helper.start();
        const qint64 base = m_now; // configure restarted the clock here
        QVERIFY(tickAt(helper, base + 10001));
        QVERIFY(!helper.uploadedName().isEmpty());

        m_screen.unavailable = true;
        QVERIFY(tickAt(helper, base + 10001 + 120001));
        QCOMPARE(helper.uploadedName(), QString());
        m_screen.unavailable = false;
        QVERIFY(!tickAt(helper, base + 10001 + 120002));
        helper.pause();
        QVERIFY(!tickAt(helper, base + 10001 + 240003));
        helper.resume();
        QVERIFY(tickAt(helper, base + 10001 + 240004));
        QVERIFY(!helper.uploadedName().isEmpty());
    }

    // A failed upload is retried at the very next tick.
    void failedUploadRetriesAtOnce()
    {
        ReportScreenHelper helper;
        prepare(helper);
        const quint16 port = m_host->port;
        m_host->stop();
        helper.configure(1, 1, reportDir(), QStringLiteral("Screen"), LoopbackFileHost::local(), port);
        helper.start();
        QVERIFY(tickAt(helper, 10001));
        QCOMPARE(helper.uploadedName(), QString());
        QVERIFY(tickAt(helper, 11001));
        QCOMPARE(helper.uploadedName(), QString());
        QCOMPARE(helper.reportCount(), 2);
    }
};

QTEST_MAIN(tst_ReportScreenHelper)
#include "tst_ReportScreenHelper.moc"
