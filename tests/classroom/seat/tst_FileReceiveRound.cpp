// A distribution round reaching the received-files list through the real seat receiver: the
// files are announced, their pieces arrive through the multicast queue and the recorder, the
// receiver checks them, and the list turns them into stored rows that can be saved.
#include "IdleSeatAgent.h"
#include "PieceDatagram.h"
#include "ReceiveFixture.h"

#include "files/receive/FileReceiveHelper.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"

namespace {

const QString Central = QStringLiteral("127.0.0.1");

QByteArray contentOf(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) % 251);
    return bytes;
}

} // namespace

class tst_FileReceiveRound : public QObject
{
    Q_OBJECT

    IdleSeatAgent m_agent;

    static void drain(SeatLinkWorker &link)
    {
        while (BasicCommand *command = link.outbox().take())
            delete command;
    }

private slots:
    void roundBecomesRows()
    {
        ReceiveFixture f;
        SeatLinkWorker link(1u << 16, 0);
        link.begin(&m_agent, Central, 1, 1, 1, false, QString());
        link.outbox().open();
        TransUdper udper(true);
        udper.setWatchAdapters(false);
        FileReceiveHelper receiver(&link, &udper, f.receiveDir(), QStringLiteral("FileMeta"));
        auto list = f.makeList(&receiver);

        const QList<QPair<QString, QByteArray>> files{{"../../x.sh", contentOf(1280 * 3 + 7, 1)},
                                                      {"report.pdf", contentOf(5000, 2)}};
        receiver.setMulticastAddress(QStringLiteral("239.1.2.3"));
        list->Begin({21, 22}, 7);
        receiver.ChangeStage(1, 7, 0);
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray &bytes = files.at(i).second;
            receiver.AppendFile(quint32(21 + i), quint64(bytes.size()),
                                QCryptographicHash::hash(bytes, QCryptographicHash::Md5),
                                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), files.at(i).first, 7);
            drain(link);
        }
        QVERIFY(list->allRows().isEmpty()); // prepare: the rows wait for the multicast stage
        receiver.ChangeStage(2, 7, 2);
        QCOMPARE(list->stage(), 2);
        QCOMPARE(namesOf(*list), (QStringList{"report.pdf", "../../x.sh"}));
        QVERIFY(list->allRows().at(0)->showProgress());
        QCOMPARE(list->allRows().at(0)->receivedCount(), 0u);

        DistributeAskCommand ask;
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray &bytes = files.at(i).second;
            const quint32 pieces = quint32((bytes.size() + 1279) / 1280);
            for (quint32 n = 1; n <= pieces; ++n)
                QVERIFY(udper.pieceQueue().push(pieceItem(quint32(21 + i), n, bytes.mid(int((n - 1) * 1280), 1280), Central)));
            ask.identities.push_back(quint32(21 + i));
            ask.firstPieces.push_back(1);
            ask.lastPieces.push_back(pieces);
        }
        receiver.AnswerAsk(&ask);
        // The receiver reports a whole file once its digests are checked.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(list->allRows().cbegin(), list->allRows().cend(),
                                             [](const FileReceive_VModel *row) { return row->isComplete(); }),
                                 10000);
        drain(link);
        receiver.ChangeStage(0, 0, 0);
        list->End();
        drain(link);
        QCOMPARE(list->stage(), 0);
        QCOMPARE(f.rows("select receivedName, round, number, receivedCount, stockCount, currentSize, totalSize, saved "
                        "from FileReceive order by id"),
                 (QStringList{"../../x.sh|1|1|4|4|3847|3847|0", "report.pdf|1|2|4|4|5000|5000|0"}));

        for (FileReceive_VModel *row : list->allRows())
            list->saveOrOpen(row->id());
        QCOMPARE(QDir(f.contentDir).entryList(QDir::Files, QDir::Name), (QStringList{"report.pdf", "x.sh"}));
        QFile saved(f.contentDir + QStringLiteral("/x.sh"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), files.at(0).second);
        link.end();
    }

private:
    static QStringList namesOf(const FileReceiveModule &list)
    {
        QStringList names;
        for (const FileReceive_VModel *row : list.shownRows())
            names << row->receivedName();
        return names;
    }
};

QTEST_MAIN(tst_FileReceiveRound)
#include "tst_FileReceiveRound.moc"
