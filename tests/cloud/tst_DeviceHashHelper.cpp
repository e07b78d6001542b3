#include "FixedDeviceAdapters.h"

#include "cloud/DeviceHashHelper.h"
#include "platform/WmicQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct Digest
{
    bool ok = false;
    QByteArray sha256;
    QByteArray md5;
};

Digest readFrom(DeviceHashHelper &helper, const std::atomic_bool &running, int generation)
{
    quint8 sha[32];
    quint8 md5[16];
    Digest digest;
    digest.ok = helper.read(sha, md5, &running, generation);
    digest.sha256 = QByteArray(reinterpret_cast<const char *>(sha), 32).toHex();
    digest.md5 = QByteArray(reinterpret_cast<const char *>(md5), 16).toHex();
    return digest;
}

} // namespace

// The fingerprint of a machine described by a fake firmware tree and two adapters: a fixed value,
// whatever order the system lists the adapters in; readers wait for the first run.
class tst_DeviceHashHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        writeFile(m_root.filePath("etc/machine-id"), "5d41402abc4b2a76b9719d911017c592\n");
        writeFile(m_root.filePath("sys/class/dmi/id/board_serial"), "BRD-4411-77\n");
        writeFile(m_root.filePath("sys/class/dmi/id/product_serial"), "  SYS-9072-A \n");
    }

    void fingerprintOfAFakeMachine()
    {
        WmicQuery wmic(m_root.path());
        FixedDeviceAdapters adapters(FixedDeviceAdapters::twoCards());
        DeviceHashHelper helper;
        helper.setWmicQuery(&wmic);
        helper.setAdapters(&adapters);

        // A worker's read asks for the first run and waits for it; the run is started from this
        // (the owner's) thread.
        std::atomic_bool running{true};
        auto first = std::async(std::launch::async, [&] { return readFrom(helper, running, 0); });
        QTRY_COMPARE_WITH_TIMEOUT(helper.generation(), 1, 20000);
        const Digest digest = first.get();
        QVERIFY(digest.ok);
        // SHA-256 of "5d41…c592" "BRD-4411-77" "SYS-9072-A" "00:1A:2B:00:00:02" "0C:22:38:00:00:01".
        QCOMPARE(digest.sha256, QByteArray("ccdcdc9a122bd872b01c5562a46a7760651cf72515c43ec25590ad2a74a5b0a4"));
        QCOMPARE(digest.md5, QByteArray("23839aa3ebed9588221457695e9f2490"));
        QCOMPARE(helper.adapterMacs(), (QStringList{"00:1A:2B:00:00:02", "0C:22:38:00:00:01"}));

        // Later reads with generation 0 return the cached value at once, from any thread.
        const Digest again = std::async(std::launch::async, [&] { return readFrom(helper, running, 0); }).get();
        QCOMPARE(again.sha256, digest.sha256);
        QCOMPARE(helper.generation(), 1);
    }

    // A reader whose running flag clears before any run has finished gets nothing; after a run it
    // gets the earlier result.
    void cancelledReader()
    {
        WmicQuery wmic(m_root.path());
        FixedDeviceAdapters adapters({});
        DeviceHashHelper helper;
        helper.setWmicQuery(&wmic);
        helper.setAdapters(&adapters);
        std::atomic_bool stopped{false};
        QVERIFY(!readFrom(helper, stopped, 0).ok);

        QTRY_COMPARE_WITH_TIMEOUT(helper.generation(), 1, 20000);
        const Digest earlier = readFrom(helper, stopped, 1);
        QVERIFY(earlier.ok);
        QCOMPARE(earlier.sha256, QCryptographicHash::hash("5d41402abc4b2a76b9719d911017c592BRD-4411-77SYS-9072-A",
                                                          QCryptographicHash::Sha256).toHex());
    }
};

QTEST_GUILESS_MAIN(tst_DeviceHashHelper)
#include "tst_DeviceHashHelper.moc"
