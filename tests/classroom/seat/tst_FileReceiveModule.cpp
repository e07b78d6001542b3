// The seat's received-files list over a real database file and real folders: rows of the rounds,
// saved names, names the central sent that must not name files elsewhere, failed copies, the
// background delete and a reload after a restart. The table is read back with the sqlite3 tool.
#include "FileBytes.h"
#include "ReceiveFixture.h"

#include "classroom/seat/ReceivedFileName.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>

#include <unistd.h>

namespace {

QByteArray content(const QString &tag, int size = 3000)
{
    QByteArray bytes = tag.toUtf8();
    while (bytes.size() < size)
        bytes += bytes;
    return bytes.left(size);
}

QStringList namesOf(const QList<FileReceive_VModel *> &rows)
{
    QStringList names;
    for (const FileReceive_VModel *row : rows)
        names << row->receivedName();
    return names;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class tst_FileReceiveModule : public QObject
{
    Q_OBJECT
private slots:
    // Rows come newest round first; in a round the file whose progress came last is on top. A
    // file received again (same content and name) keeps its row, saved state included, and moves
    // up; a new file takes the id of a soft-deleted row.
    void roundsListNewestFirst()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        QSignalSpy begun(list.get(), &FileReceiveModule::beginReceive);
        f.deliver(*list, {{"a.txt", content("a")}, {"b.txt", content("b")}});
        QCOMPARE(begun.count(), 1);
        QCOMPARE(f.folders, QStringList{"Default"});
        f.deliver(*list, {{"c.txt", content("c")}});
        QCOMPARE(namesOf(list->shownRows()), (QStringList{"c.txt", "b.txt", "a.txt"}));
        QCOMPARE(list->fileCount(), 3);
        QCOMPARE(f.rows("select receivedName, round, number, receivedCount, stockCount, currentSize, totalSize, "
                        "isDeleted from FileReceive order by id"),
                 (QStringList{"a.txt|1|1|3|3|3000|3000|0", "b.txt|1|2|3|3|3000|3000|0",
                              "c.txt|1|3|3|3|3000|3000|0"}));
        // The row's hex digests are those of the content.
        const FileReceive_VModel *a = list->allRows().last();
        QCOMPARE(a->md5Hex() + a->sha256Hex(), ReceiveFixture::hexKey(content("a")));

        list->saveOrOpen(a->id());
        QVERIFY(a->saved());
        const qlonglong aId = a->id();
        const qlonglong cId = list->allRows().first()->id();
        list->deleteSingleFile(cId);
        QCOMPARE(f.rows("select isDeleted from FileReceive where id = " + QString::number(cId)), QStringList{"1"});

        // The next run: a.txt again, and a new file that reuses c's id.
        list = f.makeList();
        f.deliver(*list, {{"a.txt", content("a")}, {"d.txt", content("d")}});
        QCOMPARE(namesOf(list->shownRows()), (QStringList{"d.txt", "a.txt", "b.txt"}));
        QCOMPARE(list->shownRows().at(1)->id(), aId);
        QVERIFY(list->shownRows().at(1)->saved());
        QCOMPARE(list->shownRows().at(0)->id(), cId);
        QCOMPARE(f.rows("select id, receivedName, round, number, saved, isDeleted from FileReceive order by id"),
                 (QStringList{QStringLiteral("%1|a.txt|2|1|1|0").arg(aId), "2|b.txt|1|2|0|0",
                              QStringLiteral("%1|d.txt|2|2|0|0").arg(cId)}));
    }

    // While the round runs, each report that advances a file updates its row; a complete file is
    // written at once, an incomplete one when the round ends.
    void progressIsStored()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        const QByteArray big = content("big", 1280 * 10);
        f.deliver(*list, {{"big.bin", big, 1280 * 4}, {"small.txt", content("s", 100)}}, false);
        FileReceive_VModel *row = list->allRows().last();
        QCOMPARE(row->receivedName(), QStringLiteral("big.bin"));
        QVERIFY(row->showProgress());
        QCOMPARE(row->receivedCount(), 4u);
        list->onFileProgressed(1, 3, 1280 * 3); // a report that does not advance is dropped
        QCOMPARE(row->receivedCount(), 4u);
        list->onFileProgressed(1, 6, 1280 * 6);
        QCOMPARE(f.rows("select receivedName, receivedCount from FileReceive order by id"),
                 (QStringList{"big.bin|0", "small.txt|1"}));
        f.stage = 0;
        list->End();
        QVERIFY(!row->showProgress());
        QCOMPARE(f.rows("select receivedName, receivedCount, currentSize from FileReceive order by id"),
                 (QStringList{"big.bin|6|7680", "small.txt|1|100"}));
        // An incomplete file cannot be saved.
        list->saveOrOpen(row->id());
        QVERIFY(!row->saved());
        QVERIFY(filesIn(f.contentDir).isEmpty());
    }

    // A round that opens while the rows of an earlier one still follow progress ends that one
    // first, and gets rows of its own.
    void newRoundEndsAnUnfinishedOne()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{"first.bin", content("1", 1280 * 8), 1280 * 2}}, false);
        f.deliver(*list, {{"second.txt", content("2")}}, false);
        QCOMPARE(namesOf(list->shownRows()), (QStringList{"second.txt", "first.bin"}));
        QVERIFY(!list->allRows().at(1)->showProgress());
        QVERIFY(list->allRows().at(0)->showProgress());
        QVERIFY(list->allRows().at(0)->isComplete());
        QCOMPARE(f.rows("select receivedName, receivedCount from FileReceive order by id"),
                 (QStringList{"first.bin|2", "second.txt|3"}));
    }

    // Saving the same name from several rounds (different content, earlier copies left in place)
    // takes the first free name.
    void savedCopiesAreNumbered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("a.txt") << "a.txt" << QStringList{"a.txt", "a_Copy1_.txt", "a_Copy2_.txt"};
        QTest::newRow("no suffix") << "README" << QStringList{"README", "README_Copy1_", "README_Copy2_"};
        QTest::newRow("two dots") << "x.tar.gz" << QStringList{"x.tar.gz", "x.tar_Copy1_.gz", "x.tar_Copy2_.gz"};
    }
    void savedCopiesAreNumbered()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, saved);
        ReceiveFixture f;
        auto list = f.makeList();
        for (int i = 0; i < 3; ++i)
            f.deliver(*list, {{name, content(QStringLiteral("round %1 ").arg(i))}});
        QCOMPARE(list->allRows().size(), 3);
        // Oldest first, so that the names are handed out in the order of the rounds.
        for (int i = 2; i >= 0; --i)
            list->saveOrOpen(list->allRows().at(i)->id());
        QCOMPARE(filesIn(f.contentDir), QStringList(saved).mid(0, 3));
        for (int i = 0; i < 3; ++i) {
            const FileReceive_VModel *row = list->allRows().at(2 - i);
            QCOMPARE(row->savedName(), saved.at(i));
            QCOMPARE(readAll(f.contentDir + QLatin1Char('/') + saved.at(i)),
                     content(QStringLiteral("round %1 ").arg(i)));
        }
        QStringList stored;
        for (int i = 0; i < 3; ++i) {
            const FileReceive_VModel *row = list->allRows().at(2 - i);
            stored << row->savedBaseName() + QLatin1Char('|') + row->savedCopy() + QLatin1Char('|') + row->savedExt()
                    + QStringLiteral("|1");
        }
        QCOMPARE(f.rows("select savedBaseName, savedCopy, savedExt, saved from FileReceive order by id"), stored);
    }

    // A name the central sent is shown as it came; the saved copy gets a plain leaf name inside
    // the receive folder (the digests when nothing usable is left), and nothing is written outside.
    void receivedNamesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("saved"); // empty: the digests
        QTest::newRow("../../x.sh") << "../../x.sh" << "x.sh";
        QTest::newRow("..") << ".." << "";
        QTest::newRow(".") << "." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("control character") << QStringLiteral("a\u0001b") << "ab";
        QTest::newRow("windows path") << "C:\\dir\\y.txt" << "y.txt";
        QTest::newRow("absolute path") << "/etc/passwd" << "passwd";
        QTest::newRow("trailing separator") << "dir/" << "";
        QTest::newRow("reserved characters") << "a<b>:c|d?e*f\".txt" << "abcdef.txt";
        QTest::newRow("newline") << "re\nport.pdf" << "report.pdf";
    }
    void receivedNamesStayInsideTheFolder()
    {
        QFETCH(QString, received);
        QFETCH(QString, saved);
        ReceiveFixture f;
        auto list = f.makeList();
        const QByteArray bytes = content("payload");
        f.deliver(*list, {{received, bytes}});
        FileReceive_VModel *row = list->allRows().first();
        QCOMPARE(row->receivedName(), received);
        list->saveOrOpen(row->id());
        QVERIFY(row->saved());
        const QString expected = saved.isEmpty() ? ReceiveFixture::hexKey(bytes) : saved;
        QCOMPARE(row->savedName(), expected);
        QCOMPARE(filesIn(f.contentDir), QStringList{expected});
        QCOMPARE(readAll(f.contentDir + QLatin1Char('/') + expected), bytes);
        // Nothing beside the folders the fixture made.
        QCOMPARE(QDir(f.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 (QStringList{"Content", "FileReceive", "kestranel.db"}));
        QCOMPARE(f.rows("select hex(receivedName) from FileReceive"),
                 received.isEmpty() ? QStringList() : QStringList{QString::fromLatin1(received.toUtf8().toHex().toUpper())});
    }

    // A name longer than a file system takes is shortened to fit, with its extension kept.
    void longNamesAreShortened()
    {
        QString name;
        for (int i = 0; i < 120; ++i)
            name += QChar(0x4e00 + i);
        name += QStringLiteral(".docx");
        const QString leaf = ReceivedFileName::safeLeaf(name, QStringLiteral("fallback"));
        QVERIFY(leaf.toUtf8().size() <= ReceivedFileName::MaxLeafBytes);
        QVERIFY(leaf.endsWith(QStringLiteral(".docx")));
        QVERIFY(name.startsWith(leaf.left(leaf.size() - 5)));
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{name, content("long")}});
        list->saveOrOpen(list->allRows().first()->id());
        QCOMPARE(filesIn(f.contentDir), QStringList{leaf});
    }

    // A copy that cannot be made leaves the row not saved, in memory and in the table.
    void failedCopyIsNotSaved_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only receive folder") << "readonly";
        QTest::newRow("receive folder under a file") << "blocked";
        QTest::newRow("received data gone") << "nodata";
    }
    void failedCopyIsNotSaved()
    {
        QFETCH(QString, how);
        ReceiveFixture f;
        const QByteArray bytes = content("doc");
        if (how == QLatin1String("readonly")) {
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only folders; the other rows cover a failing copy");
            QDir().mkpath(f.contentDir);
            QFile::setPermissions(f.contentDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (how == QLatin1String("blocked")) {
            QFile blocker(f.root.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            f.contentDir = blocker.fileName() + QStringLiteral("/Content");
        }
        auto list = f.makeList();
        f.deliver(*list, {{"doc.pdf", bytes}});
        FileReceive_VModel *row = list->allRows().first();
        if (how == QLatin1String("nodata"))
            QVERIFY(QFile::remove(f.dataFile(bytes)));
        list->saveOrOpen(row->id());
        QVERIFY(!row->saved());
        QVERIFY(!list->reSave(row->id()));
        QVERIFY(!row->saved());
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.rows("select saved, savedBaseName, savedCopy from FileReceive"), QStringList{"0||"});
        QFile::setPermissions(f.contentDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A saved row opens its copy; when the copy was removed by hand the row is not saved any more,
    // and the next call saves it again. Re-saving replaces the copy.
    void savedCopyOpensOrIsSavedAgain()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        const QByteArray bytes = content("notes");
        f.deliver(*list, {{"notes.txt", bytes}});
        FileReceive_VModel *row = list->allRows().first();
        list->saveOrOpen(row->id());
        const QString copy = f.contentDir + QStringLiteral("/notes.txt");
        list->saveOrOpen(row->id());
        QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(copy)});
        list->share(row->id());
        QCOMPARE(f.shared, QStringList{copy});

        QVERIFY(QFile::remove(copy));
        list->saveOrOpen(row->id());
        QVERIFY(!row->saved());
        QCOMPARE(row->searchName, QStringLiteral("notes.txt"));
        QCOMPARE(f.rows("select saved from FileReceive"), QStringList{"0"});
        QCOMPARE(f.opened.size(), 1);
        list->saveOrOpen(row->id());
        QVERIFY(row->saved());
        QCOMPARE(readAll(copy), bytes);

        QFile changed(copy);
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("edited");
        changed.close();
        QVERIFY(list->reSave(row->id()));
        QCOMPARE(readAll(copy), bytes);
        QVERIFY(!list->reSave(12345));

        // Save as: a chosen path, an existing file is not overwritten.
        const QString other = f.root.filePath(QStringLiteral("elsewhere.txt"));
        list->saveAs(row->id(), QStringLiteral("file://") + other);
        QCOMPARE(readAll(other), bytes);
        QFile::remove(copy);
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("mine");
        changed.close();
        list->saveAs(row->id(), copy);
        QCOMPARE(readAll(copy), QByteArray("mine"));
    }

    // The filter matches the saved or received name, never hides the running round, and an empty
    // filter shows every row again.
    void filterKeepsTheRunningRound()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{"alpha.txt", content("1")}, {"beta.txt", content("2")}});
        list->filtering(QStringLiteral("alpha"));
        QCOMPARE(namesOf(list->shownRows()), QStringList{"alpha.txt"});
        QCOMPARE(list->allRows().at(0)->displayIndex, -1);
        f.deliver(*list, {{"gamma.txt", content("3")}}, false);
        QCOMPARE(namesOf(list->shownRows()), (QStringList{"gamma.txt", "alpha.txt"}));
        list->filtering(QStringLiteral("Alpha")); // case counts
        QCOMPARE(namesOf(list->shownRows()), QStringList{"gamma.txt"});
        f.stage = 0;
        list->End();
        list->filtering(QString());
        QCOMPARE(namesOf(list->shownRows()), (QStringList{"gamma.txt", "beta.txt", "alpha.txt"}));
        QCOMPARE(list->fileCount(), 3);
    }

    // Check boxes: one row, all shown rows, and the two flags the page binds to.
    void checkBoxes()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{"1.txt", content("1")}, {"2.txt", content("2")}});
        list->changeItemCheck(0, true);
        QVERIFY(list->anyChildChecked());
        QVERIFY(!list->allChildrenChecked());
        list->changeItemCheck(7, true);
        list->changeItemCheck(1, true);
        QVERIFY(list->allChildrenChecked());
        list->updateAllCheck();
        QVERIFY(!list->anyChildChecked());
        QVERIFY(!list->shownRows().at(0)->isSelected());
        list->updateAllCheck();
        QVERIFY(list->allChildrenChecked());
        QVERIFY(list->shownRows().at(1)->isSelected());
    }

    // Deleting one row removes its data, progress file and saved copy, and marks the row; a row
    // of the running round stays; data that another row holds too stays; a row whose data is
    // already gone can still be deleted.
    void deleteSingleRow()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        const QByteArray same = content("same");
        f.deliver(*list, {{"one.txt", same}, {"two.txt", same}, {"own.txt", content("own")}});
        const QString meta = f.receiveDir() + QStringLiteral("/Default/FileMeta/") + ReceiveFixture::hexKey(same);
        QDir().mkpath(QFileInfo(meta).path());
        QFile(meta).open(QIODevice::WriteOnly);
        FileReceive_VModel *one = list->allRows().at(2);
        QCOMPARE(one->receivedName(), QStringLiteral("one.txt"));
        list->saveOrOpen(one->id());
        const qlonglong oneId = one->id();
        list->deleteSingleFile(oneId);
        QVERIFY(QFileInfo::exists(f.dataFile(same)));
        QVERIFY(filesIn(f.contentDir).isEmpty());
        QCOMPARE(namesOf(list->shownRows()), (QStringList{"own.txt", "two.txt"}));
        QCOMPARE(list->fileCount(), 2);
        QCOMPARE(list->shownRows().at(1)->displayIndex, 1);

        list->deleteSingleFile(list->shownRows().at(1)->id());
        QVERIFY(!QFileInfo::exists(f.dataFile(same)));
        QVERIFY(!QFileInfo::exists(meta));

        QVERIFY(QFile::remove(f.dataFile(content("own"))));
        list->deleteSingleFile(list->shownRows().at(0)->id());
        QVERIFY(list->allRows().isEmpty());
        QCOMPARE(f.rows("select receivedName, isDeleted from FileReceive order by id"),
                 (QStringList{"one.txt|1", "two.txt|1", "own.txt|1"}));

        f.deliver(*list, {{"live.txt", content("live")}}, false);
        list->deleteSingleFile(list->allRows().first()->id());
        QCOMPARE(list->fileCount(), 1);
        QVERIFY(QFileInfo::exists(f.dataFile(content("live"))));
    }

    // The checked rows go on the list's thread, from the bottom of the shown rows up; a job
    // stopped half way keeps the rows it deleted and leaves the others, in the list, on disk and
    // in the table.
    void deleteCheckedRows_data()
    {
        QTest::addColumn<int>("stopAfter"); // 0: runs to the end
        QTest::addColumn<QStringList>("left");
        QTest::newRow("whole") << 0 << QStringList{"f4.txt"};
        QTest::newRow("stopped after two") << 2 << QStringList{"f4.txt", "f3.txt", "f2.txt"};
    }
    void deleteCheckedRows()
    {
        QFETCH(int, stopAfter);
        QFETCH(QStringList, left);
        ReceiveFixture f;
        auto list = f.makeList();
        QList<ReceiveFixture::File> files;
        for (int i = 0; i < 5; ++i)
            files << ReceiveFixture::File{QStringLiteral("f%1.txt").arg(i), content(QString::number(i))};
        f.deliver(*list, files);
        list->updateAllCheck();
        list->changeItemCheck(0, false); // f4.txt stays
        QSemaphore reached;
        list->setDeleteStepHook([&, stopAfter](int deleted) {
            if (deleted != stopAfter)
                return;
            reached.release();
            for (int i = 0; i < 1000 && !list->deleteStopRequested(); ++i)
                QThread::msleep(5);
        });
        QSignalSpy deleting(list.get(), &FileReceiveModule::isFileDeletingChanged);
        list->deleteSelectedFiles();
        QVERIFY(list->isFileDeleting());
        if (stopAfter > 0) {
            QVERIFY(reached.tryAcquire(1, 10000));
            list->stopDeleteFiles();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!list->isFileDeleting(), 10000);
        }
        QVERIFY(!list->isFileDeleting());
        QCOMPARE(deleting.count(), 2);
        QCOMPARE(namesOf(list->shownRows()), left);
        QCOMPARE(list->fileCount(), left.size());
        for (int i = 0; i < list->shownRows().size(); ++i)
            QCOMPARE(list->shownRows().at(i)->displayIndex, i);
        QStringList stored;
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            const bool kept = left.contains(name);
            QCOMPARE(QFileInfo::exists(f.dataFile(content(QString::number(i)))), kept);
            stored << name + (kept ? QStringLiteral("|0") : QStringLiteral("|1"));
        }
        QCOMPARE(f.rows("select receivedName, isDeleted from FileReceive order by id"), stored);

        // A restart shows the same.
        list = f.makeList();
        QCOMPARE(namesOf(list->shownRows()), left);
    }

    // After a restart the whole list is loaded at once (no paging), newest round first, and the
    // next round is numbered after the last.
    void restartReloadsWhole()
    {
        ReceiveFixture f;
        QStringList expected;
        {
            auto list = f.makeList();
            for (int r = 0; r < 3; ++r) {
                QList<ReceiveFixture::File> files;
                for (int i = 0; i < 9; ++i) {
                    const QString name = QStringLiteral("r%1-%2.txt").arg(r).arg(i);
                    files << ReceiveFixture::File{name, content(name)};
                    expected.prepend(name);
                }
                f.deliver(*list, files);
            }
            list->saveOrOpen(list->allRows().at(4)->id());
            list->release(true);
        }
        auto list = f.makeList();
        QCOMPARE(list->fileCount(), 27);
        QCOMPARE(namesOf(list->shownRows()), expected);
        QVERIFY(list->allRows().at(4)->saved());
        QCOMPARE(list->allRows().at(4)->searchName, list->allRows().at(4)->savedName());
        QCOMPARE(list->allRows().at(5)->savedExt(), QStringLiteral(".txt"));
        f.deliver(*list, {{"next.txt", content("next")}});
        QCOMPARE(f.rows("select round, number from FileReceive where receivedName = 'next.txt'"), QStringList{"2|1"});
    }
};

QTEST_MAIN(tst_FileReceiveModule)
#include "tst_FileReceiveModule.moc"
