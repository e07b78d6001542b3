// The seat's upload list against the real file host on loopback.
#include "FakeSeatAddressBook.h"
#include "FileBytes.h"

#include "classroom/seat/FileUploadModule.h"
#include "classroom/seat/FileUpload_VModel.h"
#include "classroom/seat/SeatLoginPart.h"
#include "files/link/FtpHostWorker.h"
#include "net/link/ISeatClocker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Local = QStringLiteral("127.0.0.1");
constexpr qint64 Session = 20240510090000123;

struct FixedClocker : ISeatClocker
{
    qint64 identity() override { return session; }
    qint64 clockMSecs() override { return 0; }
    qint64 session = Session;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A seat logged in at 1,1 to a central whose file host runs a session that takes its uploads.
struct Rig
{
    Rig()
    {
        QDir().mkpath(collection());
        seats.setRunning(true);
        seats.link(1, 1, Local);
        host = std::make_unique<FtpHostWorker>(Local, 0, root.filePath(QStringLiteral("FtpServer")), collection(),
                                               QStringLiteral("Seat_%1_%2"), &seats);
        QSignalSpy launched(host.get(), &FtpHostWorker::launched);
        host->startHost(0);
        if (launched.isEmpty())
            launched.wait(5000);
        host->registerSeat(1, 1);
        host->configureSeats(Session);
        QObject::connect(host.get(), &FtpHostWorker::uploadProgressed, host.get(), [this](uint, char, qlonglong) {
            while (UploadEvent *event = host->events().pop())
                delete event;
        });
        login.setRow(1);
        login.setColumn(1);
        login.setLoginStatus(1);
        login.setFileHost(Local, host->port());
    }
    ~Rig() { host->stopHost(); }
    QString collection() const { return root.filePath(QStringLiteral("FileCollection")); }
    QString stored(const QString &name) const
    {
        return collection() + QStringLiteral("/%1/Seat_1_1/").arg(Session) + name;
    }
    QString addFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = root.filePath(QStringLiteral("desk/") + name);
        writeFile(path, bytes);
        module.fileOpen(path);
        return path;
    }

    QTemporaryDir root;
    FakeSeatAddressBook seats;
    std::unique_ptr<FtpHostWorker> host;
    SeatLoginPart login;
    FixedClocker clocker;
    FileUploadModule module{&login, &clocker};
};

} // namespace

class tst_FileUploadModule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void rowsUploadInTurn()
    {
        Rig rig;
        QStringList order;
        const QByteArray a(3000, 'a');
        const QByteArray b(100, 'b');
        const QByteArray c(70000, 'c');
        rig.addFile(QStringLiteral("a.txt"), a);
        rig.addFile(QStringLiteral("b.txt"), b);
        rig.addFile(QStringLiteral("c"), c);
        rig.addFile(QStringLiteral("a.txt"), a); // the same path again is one row
        QCOMPARE(rig.module.rows().size(), 3);
        for (FileUpload_VModel *row : rig.module.rows())
            connect(row, &FileUpload_VModel::isUploadingChanged, this, [&order, row] {
                if (row->isUploading())
                    order << QFileInfo(row->fileFullPath()).fileName();
            });
        rig.module.configAllowUpload(true);
        rig.module.beginUpload();
        QVERIFY(rig.module.running());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        QCOMPARE(order, QStringList({"a.txt", "b.txt", "c"}));
        for (FileUpload_VModel *row : rig.module.rows()) {
            QCOMPARE(row->uploadStatus(), 1);
            QCOMPARE(row->identity(), Session);
            QCOMPARE(row->row(), 1);
            QCOMPARE(row->fileCopy(), QString());
        }
        QCOMPARE(readAll(rig.stored(QStringLiteral("c"))), c);

        // Sent once per session: a second run finds nothing to send; a reset row goes again.
        rig.module.beginUpload();
        QVERIFY(!rig.module.running());
        rig.module.resetFile(1);
        rig.module.beginUpload();
        QVERIFY(rig.module.running());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        QCOMPARE(rig.module.rows().at(1)->uploadStatus(), 1);
    }

    // A host that already holds another file under the name stores a numbered copy.
    void differentFileOfSameNameGetsCopyNumber()
    {
        Rig rig;
        QVERIFY(writeFile(rig.stored(QStringLiteral("notes.txt")), "older"));
        {
            // The host's copy is complete with other hashes.
            rig.addFile(QStringLiteral("first/notes.txt"), "older");
            rig.module.configAllowUpload(true);
            rig.module.beginUpload();
            QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        }
        rig.addFile(QStringLiteral("second/notes.txt"), "newer content");
        rig.module.beginUpload();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        FileUpload_VModel *second = rig.module.rows().last();
        QCOMPARE(second->uploadStatus(), 1);
        QCOMPARE(second->uploadName(), QStringLiteral("notes1.txt"));
        QCOMPARE(second->fileCopy(), QStringLiteral("1"));
        QCOMPARE(readAll(rig.stored(QStringLiteral("notes1.txt"))), QByteArray("newer content"));
    }

    // Command 22 with false while a file is being sent ends the run; allowing again does not
    // restart it.
    void forbiddingEndsTheRun()
    {
        Rig rig;
        rig.addFile(QStringLiteral("big.bin"), QByteArray(48 * 1024 * 1024, 'x'));
        rig.addFile(QStringLiteral("small.txt"), "small");
        rig.module.configAllowUpload(true);
        rig.module.beginUpload();
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.ftpUploader()->currentSize() > 0, 30000);
        rig.module.configAllowUpload(false);
        QVERIFY(!rig.module.running());
        QVERIFY(!rig.module.ftpUploader()->started());
        QVERIFY(!rig.module.rows().first()->isUploading());
        rig.module.configAllowUpload(true);
        // Whatever the ended upload posted to the module before it stopped is taken in before
        // this marker, and none of it starts an upload.
        bool marked = false;
        QMetaObject::invokeMethod(&rig.module, [&marked] { marked = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(marked);
        QVERIFY(!rig.module.running());
        QVERIFY(!rig.module.ftpUploader()->started());
        QVERIFY(!QFile::exists(rig.stored(QStringLiteral("small.txt"))));
    }

    // A file gone from the disk fails once with -6 and the run moves on; it is not tried again.
    void vanishedFileFailsOnce()
    {
        Rig rig;
        const QString gone = rig.addFile(QStringLiteral("gone.txt"), "soon gone");
        rig.addFile(QStringLiteral("kept.txt"), "kept");
        QVERIFY(QFile::remove(gone));
        QSignalSpy begun(rig.module.ftpUploader(), &FileClientWorker::startedChanged);
        rig.module.configAllowUpload(true);
        rig.module.beginUpload();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        QCOMPARE(rig.module.rows().at(0)->uploadStatus(), -6);
        QCOMPARE(rig.module.rows().at(1)->uploadStatus(), 1);
        // Two uploads, each started and ended once.
        QCOMPARE(begun.count(), 4);
        rig.module.beginUpload();
        QVERIFY(!rig.module.running());
    }

    // No host answering: the row is tried again after the pause, a bounded number of times, and
    // the run then ends instead of spinning.
    void noConnectionIsRetriedBounded()
    {
        Rig rig;
        QTcpServer closed;
        closed.listen(QHostAddress(Local), 0);
        const quint16 port = closed.serverPort();
        closed.close();
        rig.login.setFileHost(Local, port);
        rig.module.setRetryDelay(50);
        rig.addFile(QStringLiteral("a.txt"), "a");
        QSignalSpy begun(rig.module.ftpUploader(), &FileClientWorker::startedChanged);
        rig.module.configAllowUpload(true);
        rig.module.beginUpload();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        QCOMPARE(begun.count(), 2 * (1 + FileUploadModule::MaxConnectRetries));
        QCOMPARE(rig.module.rows().first()->uploadStatus(), 0);
    }

    void deletingTheRowBeingSentStartsTheNext()
    {
        Rig rig;
        rig.addFile(QStringLiteral("big.bin"), QByteArray(48 * 1024 * 1024, 'y'));
        rig.addFile(QStringLiteral("next.txt"), "next");
        rig.module.configAllowUpload(true);
        rig.module.beginUpload();
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.ftpUploader()->currentSize() > 0, 30000);
        rig.module.deleteSingleFile(0);
        QCOMPARE(rig.module.rows().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.module.running(), 30000);
        QCOMPARE(rig.module.rows().first()->uploadStatus(), 1);
    }
};

QTEST_MAIN(tst_FileUploadModule)
#include "tst_FileUploadModule.moc"
