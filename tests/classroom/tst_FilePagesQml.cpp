// The seat's upload view and the console's collected-files page on a real X server, bound to their
// real models over a test database: they load without a QML warning, show their rows, and are
// written out as screenshots under <build>/screenshots.
#include "app/AppQmlTypes.h"
#include "QuickItems.h"
#include "TestStore.h"

#include "classroom/central/collection/FileCollectionDBModel.h"
#include "classroom/central/collection/FileCollectionModule.h"
#include "classroom/central/collection/FileCollection_PageVModel.h"
#include "classroom/central/collection/FileCollection_VModel.h"
#include "classroom/seat/FileUploadModule.h"
#include "classroom/seat/FileUpload_VModel.h"
#include "classroom/seat/SeatLoginPart.h"
#include "core/DbSession.h"
#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"
#include "net/link/ISeatClocker.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include "KestranelTestPaths.h"

namespace {

constexpr qint64 Session = 20240510090000123;

struct FixedClocker : ISeatClocker
{
    qint64 identity() override { return Session; }
    qint64 clockMSecs() override { return 0; }
};

bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QByteArray(int(size), 'x')) == size;
}

} // namespace

class tst_FilePagesQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    SeatLoginPart m_login;
    FixedClocker m_clocker;
    std::unique_ptr<FileUploadModule> m_upload;
    std::unique_ptr<FileCollectionModule> m_collection;
    QTemporaryDir m_desk;
    QString m_outDir;
    QStringList m_warnings;

    // The page in a window of the console's size; every warning the engine gives is kept.
    std::unique_ptr<QQuickView> show(const QString &url) { return showPage(url, QSize(1180, 690), &m_warnings); }
    void shoot(QQuickView &view, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);
        const QImage shot = view.grabWindow();
        QCOMPARE(shot.size(), QSize(1180, 690));
        QVERIFY(shot.save(m_outDir + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(m_outDir));
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{new FileCollectionDBModel});
        m_upload = std::make_unique<FileUploadModule>(&m_login, &m_clocker);
        m_collection = std::make_unique<FileCollectionModule>(nullptr);
        ThemeSingletons::registerTypes();
        registerQmlSingleton("SeatLoginPart", &m_login);
        registerQmlSingleton("FileUploadModule", m_upload.get());
        registerQmlSingleton("FileCollectionModule", m_collection.get());
        registerAppQmlTypes();
    }
    void init() { m_warnings.clear(); }

    void uploadViewShowsEveryState()
    {
        m_login.setRow(2);
        m_login.setColumn(3);
        m_login.setLoginStatus(1);
        // Added through the model as the file dialog does, once as a URL: the same file stays one row.
        const QStringList names{"作业一.docx", "notes.txt", "photo.png", "report.pdf"};
        for (const QString &name : names) {
            const QString path = m_desk.filePath(QStringLiteral("desk/") + name);
            QVERIFY(writeFile(path, 3000 + 90000 * name.size()));
            m_upload->fileOpen(QStringLiteral("file://") + path);
        }
        m_upload->fileOpen(m_desk.filePath(QStringLiteral("desk/notes.txt")));
        const QList<FileUpload_VModel *> &rows = m_upload->rows();
        QCOMPARE(rows.size(), 4);
        // A finished upload that the host stored under a second name, a failed one and a running one.
        rows[0]->setUploadStatus(1);
        rows[0]->setIdentity(Session);
        rows[0]->setIdentityStr(QString::number(Session));
        rows[0]->setRow(2);
        rows[0]->setColumn(3);
        rows[0]->setFileCopy(QStringLiteral("_2"));
        rows[0]->setCurrentPosition(rows[0]->totalSize());
        rows[0]->setUploadTime(1715302800000);
        rows[1]->setUploadStatus(-2);
        rows[1]->setUploadTime(1715302860000);
        rows[2]->setIsUploading(true);
        rows[2]->setCurrentPosition(rows[2]->totalSize() / 3);
        m_upload->changeItemCheck(1, true);

        auto view = show(QStringLiteral("qrc:///Coop/CoopSection/FileUpload_View.qml"));
        QCOMPARE(view->status(), QQuickView::Ready);
        QQuickItem *root = view->rootObject();
        // An idle upload service is no failure: the line says what the teacher allows.
        QVERIFY(showsText(root, QStringLiteral("禁止上传")));
        QVERIFY(!showsText(root, QStringLiteral("服务停止")));
        shoot(*view, QStringLiteral("file-upload-stopped.png"));
        for (const char *word : {"上传完成", "文件不匹配", "上传中", "2行 3 列", "作业一", "report"})
            QVERIFY2(showsText(root, QString::fromUtf8(word)), word);
        QVERIFY(showsText(root, QStringLiteral("_2")));

        // Uploading is allowed, the run waits for the host's port: the service line says so.
        m_upload->configAllowUpload(true);
        m_upload->beginUpload();
        QVERIFY(m_upload->running());
        QTRY_VERIFY(showsText(root, QStringLiteral("允许上传")));
        QVERIFY(showsText(root, QStringLiteral("准备上传")));
        shoot(*view, QStringLiteral("file-upload.png"));
        m_upload->configAllowUpload(false);
        QVERIFY(!m_upload->running());
        QVERIFY(showsText(root, QStringLiteral("禁止上传")));
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    void collectionPageListsUploads()
    {
        {
            DbSession session(StorageGlobal::instance().database());
            // A seat names its own files: one of them in markup.
            const char *names[] = {"作业一", "notes", "photo", "<b>Zed</b><i>2</i>", "slides"};
            for (int i = 0; i < 5; ++i) {
                FileCollectionDBModel row;
                row.setIdentity(Session);
                row.setRow(1 + i / 3);
                row.setColumn(1 + i % 3);
                row.setSeatName(i % 2 ? QStringLiteral("李雷") : QStringLiteral("韩梅梅"));
                row.setFileBaseName(QString::fromUtf8(names[i]));
                row.setFileExt(QStringLiteral(".pdf"));
                row.setFileName(QString::fromUtf8(names[i]) + QStringLiteral(".pdf"));
                row.setTotalSize(250000 * (i + 1));
                row.setCurrentPosition(i == 4 ? 0 : row.totalSize());
                row.setStatus(i == 4 ? 0 : 1);
                row.setSaved(i == 1);
                row.setBatch(7);
                row.setNumber(i + 1);
                row.setEditTime(1715302800000 + 60000 * i);
                qlonglong id = 0;
                QVERIFY(session.insert(row, &id));
            }
        }
        auto view = show(QStringLiteral("qrc:///CentralControl/Page/FileCollection_Page.qml"));
        QCOMPARE(view->status(), QQuickView::Ready);
        QQuickItem *root = view->rootObject();
        auto *vmodel = root->findChild<FileCollection_PageVModel *>();
        QVERIFY(vmodel);
        QCOMPARE(vmodel->rows().size(), 5);
        QVERIFY(vmodel->endOfData());
        // Newest first; the last upload is still running and moves live.
        QCOMPARE(vmodel->rows().first()->fileName(), QStringLiteral("slides.pdf"));
        FileCollection_VModel *running = vmodel->rows().first();
        running->setIsCollecting(true);
        running->setCurrentPosition(running->totalSize() * 2 / 5);
        vmodel->updateRow(0, {int(FileCollection_VModel::FileCollectionDataType::currentPosition),
                              int(FileCollection_VModel::FileCollectionDataType::isCollecting)});
        vmodel->selectItem(2, true);
        QTRY_VERIFY(showsText(root, QStringLiteral("上传中")));
        for (const char *word : {"作业一.pdf", "韩梅梅", "已保存", "没有更多数据", "上传信息"})
            QVERIFY2(showsText(root, QString::fromUtf8(word)), word);
        const QList<QQuickItem *> marked = textItemsShowing(root, QStringLiteral("<b>Zed</b><i>2</i>.pdf"));
        QCOMPARE(marked.size(), 1);
        QVERIFY2(drawsItsCharacters(marked.first()), "the file's name is drawn as its characters");
        QVERIFY(!showsText(root, QStringLiteral("起止日期")));
        vmodel->setMoreCondition(true);
        QTRY_VERIFY(showsText(root, QStringLiteral("起止日期")));
        shoot(*view, QStringLiteral("file-collection.png"));

        // Only the matching uploader stays after a search.
        vmodel->setSeatName(QStringLiteral("李雷"));
        vmodel->setMoreCondition(false);
        QMetaObject::invokeMethod(vmodel, "refresh");
        QCOMPARE(vmodel->rows().size(), 2);
        QTRY_VERIFY(!showsText(root, QStringLiteral("韩梅梅")));
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        m_upload.reset();
        m_collection.reset();
    }
};

QTEST_MAIN(tst_FilePagesQml)
#include "tst_FilePagesQml.moc"
