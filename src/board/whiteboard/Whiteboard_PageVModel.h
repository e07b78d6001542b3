#pragma once

#include "board/ink/IInkObserver.h"
#include "board/ink/IPenObserver.h"
#include "board/ink/IShapeObserver.h"
#include "board/ink/InkManager.h"
#include "board/whiteboard/CanvasIdGenerator.h"
#include "board/whiteboard/CanvasMenu_VModel.h"
#include "board/whiteboard/CanvasRecord.h"
#include "board/whiteboard/Canvas_VModel.h"
#include "board/whiteboard/IWhiteboardPage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <memory>
#include <vector>

class IWhiteboardActivities;
class InkStoreWorker;
#include "core/Notice_Floating.h"
struct InkSavePlan;

// The whiteboard page: an ordered set of pages of ink, each stored as one "Ink" row and its undo
// records as encrypted "InkOperation" rows. Pages load on the store's thread the first time they
// become current and are rebuilt with their undo and redo stacks; a save writes only what changed
// since the last one, in one transaction on the store's thread, and the page counts as saved only
// once that transaction committed.
class Whiteboard_PageVModel : public QObject,
                              public IWhiteboardPage,
                              public IInkObserver,
                              public IPenObserver,
                              public IShapeObserver
{
    Q_OBJECT
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(int maxPageCount READ maxPageCount CONSTANT)
    Q_PROPERTY(int maxPlayGap READ maxPlayGap CONSTANT)
    Q_PROPERTY(bool imageExist READ imageExist NOTIFY imageExistChanged)
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(int imageFillMode READ imageFillMode NOTIFY imageFillModeChanged)
    Q_PROPERTY(QVariantList imageFillModes READ imageFillModes CONSTANT)
    Q_PROPERTY(InkManager *ink READ ink CONSTANT)
    Q_PROPERTY(QVariantList canvasList READ canvasList NOTIFY canvasListChanged)
    Q_PROPERTY(int canvasEditCount READ canvasEditCount NOTIFY canvasEditCountChanged)
    Q_PROPERTY(Canvas_VModel *currentCanvas READ currentCanvas NOTIFY currentCanvasChanged)
    Q_PROPERTY(CanvasMenu_VModel *canvasMenu READ canvasMenu CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit Whiteboard_PageVModel(QObject *parent = nullptr);
    ~Whiteboard_PageVModel() override;

    int pageNumber() const { return m_pageNumber; }
    int pageCount() const { return int(m_pages.size()); }
    int maxPageCount() const { return 100; }
    int maxPlayGap() const { return 500; }
    bool imageExist() const { return m_imageExist; }
    QString imagePath() const { return m_imagePath; }
    int imageFillMode() const { return m_imageFillMode; }
    QVariantList imageFillModes() const { return {0, 1, 2, 3, 4, 5, 6}; }
    InkManager *ink() { return &m_ink; }
    QVariantList canvasList() const;
    int canvasEditCount() const override { return m_canvasEditCount; }
    Canvas_VModel *currentCanvas() const { return m_currentCanvas; }
    CanvasMenu_VModel *canvasMenu() { return &m_canvasMenu; }
    bool loading() const { return m_loading; }

    // For the host and for tests: the database file and connection options of the store's
    // thread (default: the process's database), where notices go, and where pictures go.
    void setStore(const QString &databaseFile, const QString &connectOptions = QString());
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    void setActivities(IWhiteboardActivities *activities) { m_activities = activities; }
    // What pages made from now on hand their pictures to; the host sets it while its session
    // modules live.
    static void setHostActivities(IWhiteboardActivities *activities);
    void setCanvasIdClock(CanvasIdGenerator::Clock clock) { m_ids = CanvasIdGenerator(std::move(clock)); }
    // Blocks until every save, shift, deletion and load posted so far has run and its result was
    // taken in (runs the GUI thread's events); false when that took longer than timeoutMs.
    bool waitForStore(int timeoutMs);
    // Reads the page list from the database and binds the first page.
    void loadPages();
    // The first load of a process run renumbers the stored pages 1, 2, 3...
    static void resetRenumbering();

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void componentUnload();
    Q_INVOKABLE void addPage();
    Q_INVOKABLE void deletePage();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void skipPage(int n);
    Q_INVOKABLE void savePage();
    Q_INVOKABLE void reloadPage();
    Q_INVOKABLE void saveAll() override;
    Q_INVOKABLE void editPlayGap(int msInterval);
    Q_INVOKABLE void tryImgOpen(QString path);
    Q_INVOKABLE void tryImgClear();
    Q_INVOKABLE void tryImgFillMode(int mode);
    Q_INVOKABLE QString generateSaveName() const;
    Q_INVOKABLE void saveImage(QObject *i, int x1, int x2, int y1, int y2, QString path, bool toDistribute);
    Q_INVOKABLE void responder(QObject *i, int x1, int x2, int y1, int y2);
    Q_INVOKABLE void vote(QObject *i, int x1, int x2, int y1, int y2);
    Q_INVOKABLE void trueOfFalse(QObject *i, int x1, int x2, int y1, int y2);

    // IInkObserver, IPenObserver, IShapeObserver
    void inkEdited(int inkIndex) override;
    void penColorEdited(QString color, int customIndex) override;
    void borderColorEdited(QString color, int customIndex) override;
    void fillColorEdited(QString color, int customIndex) override;

signals:
    void pageNumberChanged();
    void pageCountChanged();
    void imageExistChanged();
    void imagePathChanged();
    void imageFillModeChanged();
    void canvasListChanged();
    void canvasEditCountChanged();
    void currentCanvasChanged();
    void loadingChanged();

public slots:
    void onPlayGapTimeout();

private:
    using PagePtr = std::shared_ptr<CanvasRecord>;

    InkStoreWorker &store();
    void saveCanvas(int index);
    void onSaved(const PagePtr &page, const InkSavePlan &plan, bool ok, const QString &error);
    QList<InkItem *> layersOf(const CanvasRecord &page) const;
    bool pageDiffers(const CanvasRecord &page) const;
    void setEdited(int index, bool edited);
    int indexOf(const CanvasRecord *page) const;
    void setPageNumber(int number);
    void setLoading(bool loading);
    void stopReplay();
    // Hands the bound page's layers back to it.
    void unbind();
    // Loads the current page when it is not loaded yet and binds it.
    void bindCurrent();
    void bindPage(const PagePtr &page);
    void notice(const QString &text);
    QImage cut(QObject *grab, int x1, int x2, int y1, int y2) const;
    QString saveActivityPicture(QObject *grab, int x1, int x2, int y1, int y2);
    void writeColor(int firstKey, const QString &color, int customIndex);

    InkManager m_ink;
    CanvasMenu_VModel m_canvasMenu;
    std::vector<PagePtr> m_pages;
    // The entries of the page list, same order as m_pages, children of this object.
    QList<Canvas_VModel *> m_canvasList;
    PagePtr m_bound;
    int m_pageNumber = 0;
    int m_canvasEditCount = 0;
    Canvas_VModel *m_currentCanvas = nullptr;
    bool m_loading = false;
    bool m_imageExist = false;
    QString m_imagePath;
    int m_imageFillMode = 1;
    QTimer m_playGapTimer;
    bool m_playGapDirty = false;
    CanvasIdGenerator m_ids;
    QString m_databaseFile;
    QString m_connectOptions;
    std::unique_ptr<InkStoreWorker> m_store;
    QPointer<Notice_Floating> m_notice;
    IWhiteboardActivities *m_activities = nullptr;
    // Results of the store's thread not yet taken in by the GUI thread.
    int m_pendingResults = 0;
};
