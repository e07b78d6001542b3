#include "board/whiteboard/Whiteboard_PageVModel.h"

#include "board/BoardLogging.h"
#include "board/ink/InkItem.h"
#include "board/whiteboard/IWhiteboardActivities.h"
#include "board/whiteboard/InkCanvasStore.h"
#include "board/whiteboard/InkStoreWorker.h"
#include "core/AppSettings.h"
#include "core/ConfigHelper.h"
#include "core/DbSession.h"
#include "core/MenuConsolePart.h"
#include "core/FileUrl.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItemGrabResult>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

using WhiteboardKeys = ConfigHelper::WhiteboardInfoTypes;

namespace {

std::atomic<bool> g_renumbered{false};
// Set and read on the GUI thread only.
IWhiteboardActivities *g_hostActivities = nullptr;

} // namespace

CanvasRecord::~CanvasRecord()
{
    qDeleteAll(layers);
}

Whiteboard_PageVModel::Whiteboard_PageVModel(QObject *parent) : QObject(parent), m_activities(g_hostActivities)
{
    m_ink.menuPen()->setPenObserver(this);
    m_ink.dragGraphicBar()->setShapeObserver(this);
    m_ink.setInkObserver(this);
    m_playGapTimer.setInterval(200);
    m_playGapTimer.setSingleShot(true);
    connect(&m_playGapTimer, &QTimer::timeout, this, &Whiteboard_PageVModel::onPlayGapTimeout);
}

Whiteboard_PageVModel::~Whiteboard_PageVModel()
{
    // Saves already posted reach the disk before the pages go.
    m_store.reset();
    m_ink.setInkObserver(nullptr);
    unbind();
    m_pages.clear();
}

void Whiteboard_PageVModel::setHostActivities(IWhiteboardActivities *activities)
{
    g_hostActivities = activities;
}

void Whiteboard_PageVModel::resetRenumbering()
{
    g_renumbered = false;
}

QVariantList Whiteboard_PageVModel::canvasList() const
{
    QVariantList list;
    for (Canvas_VModel *entry : m_canvasList)
        list << QVariant::fromValue(entry);
    return list;
}

void Whiteboard_PageVModel::setStore(const QString &databaseFile, const QString &connectOptions)
{
    m_store.reset();
    m_databaseFile = databaseFile;
    m_connectOptions = connectOptions;
}

InkStoreWorker &Whiteboard_PageVModel::store()
{
    if (!m_store) {
        if (m_databaseFile.isEmpty())
            m_databaseFile = StorageGlobal::instance().databasePath();
        m_store = std::make_unique<InkStoreWorker>(m_databaseFile, m_connectOptions);
    }
    return *m_store;
}

bool Whiteboard_PageVModel::waitForStore(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_pendingResults > 0 || m_loading) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Sleeps until the store's result arrives as an event, or a short while.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// --- opening and loading ---

void Whiteboard_PageVModel::componentLoad()
{
    m_notice = qmlSingletonOf<Notice_Floating>(this, "NoticeConsole_Floating");
    auto *menuTool = qmlSingletonOf<MenuToolPart>(this, "MenuToolPart");
    auto *menuConsole = qmlSingletonOf<MenuConsolePart>(this, "MenuConsolePart");
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_canvasMenu.setInkHeight(area.height() - (menuTool ? menuTool->consoleHeaderHeight() : 30));
        m_canvasMenu.setInkWidth(area.width() - (menuConsole ? menuConsole->navWidth() : 60));
    }
    auto settings = ConfigHelper::of<WhiteboardKeys>();
    m_ink.menuPen()->setCustomColors(settings->read(WhiteboardKeys::PenCustomColor1),
                                     settings->read(WhiteboardKeys::PenCustomColor2),
                                     settings->read(WhiteboardKeys::PenCustomColor3));
    m_ink.dragGraphicBar()->setCustomColors(settings->read(WhiteboardKeys::ShapeBorderCustomColor1),
                                            settings->read(WhiteboardKeys::ShapeBorderCustomColor2),
                                            settings->read(WhiteboardKeys::ShapeBorderCustomColor3),
                                            settings->read(WhiteboardKeys::ShapeFillCustomColor1),
                                            settings->read(WhiteboardKeys::ShapeFillCustomColor2),
                                            settings->read(WhiteboardKeys::ShapeFillCustomColor3));
    bool ok = false;
    const int gap = settings->read(WhiteboardKeys::PlayGap).toInt(&ok);
    if (ok && gap >= 1 && gap < maxPlayGap())
        m_ink.inkPlayer()->speed(gap);
    loadPages();
}

void Whiteboard_PageVModel::componentUnload()
{
    qCDebug(lcBoard) << "Whiteboard componentUnload";
}

void Whiteboard_PageVModel::loadPages()
{
    QSqlDatabase db = StorageGlobal::instance().database();
    if (!m_databaseFile.isEmpty() && m_databaseFile != StorageGlobal::instance().databasePath()) {
        db = QSqlDatabase::database(QStringLiteral("whiteboardPages"), false);
        if (!db.isValid())
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("whiteboardPages"));
        db.setDatabaseName(m_databaseFile);
    }
    struct Row
    {
        qlonglong id, canvasId, number;
        int inkCount;
    };
    QVector<Row> rows;
    qlonglong largestId = 0;
    {
        db.open();
        QSqlQuery query(db);
        DbSession(db).search(query, QStringLiteral("Ink"),
                             {QStringLiteral("id"), QStringLiteral("canvasId"), QStringLiteral("number"),
                              QStringLiteral("inkCount")},
                             QStringLiteral(" order by number asc "), {});
        while (query.next()) {
            rows.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                         query.value(3).toInt()});
            largestId = std::max(largestId, rows.last().canvasId);
        }
        if (!g_renumbered.exchange(true)) {
            db.transaction();
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i].number == i + 1)
                    continue;
                rows[i].number = i + 1;
                QSqlQuery update(db);
                update.prepare(QStringLiteral("update Ink set number = :number where id = :id"));
                update.bindValue(QStringLiteral(":number"), i + 1);
                update.bindValue(QStringLiteral(":id"), rows[i].id);
                if (!update.exec())
                    qWarning() << "Whiteboard: page renumbering failed" << update.lastError().text();
            }
            db.commit();
        }
        query.finish();
        db.close();
    }
    m_ids.seed(largestId);

    unbind();
    m_pages.clear();
    qDeleteAll(m_canvasList);
    m_canvasList.clear();
    m_canvasEditCount = 0;
    for (const Row &row : qAsConst(rows)) {
        auto page = std::make_shared<CanvasRecord>();
        page->canvasId = row.canvasId;
        page->number = row.number;
        page->inkCount = row.inkCount;
        m_pages.push_back(page);
        auto *entry = new Canvas_VModel(this);
        entry->setNumber(InkCanvasStore::numberText(row.canvasId));
        m_canvasList.append(entry);
    }
    if (m_pages.empty()) {
        auto page = std::make_shared<CanvasRecord>();
        page->number = 1;
        m_pages.push_back(page);
        m_canvasList.append(new Canvas_VModel(this));
    }
    emit canvasListChanged();
    emit canvasEditCountChanged();
    m_pageNumber = 0;
    setPageNumber(1);
    emit pageCountChanged();
    bindCurrent();
}

void Whiteboard_PageVModel::bindCurrent()
{
    if (m_loading || m_pageNumber < 1 || m_pageNumber > pageCount())
        return;
    const PagePtr page = m_pages[size_t(m_pageNumber - 1)];
    if (!page->layers.isEmpty() || page->inkCount < 1) {
        if (page->layers.isEmpty()) {
            auto *layer = new InkItem;
            page->layers.append(layer);
            page->marks.insert(layer, LayerMark());
        }
        bindPage(page);
        return;
    }
    setLoading(true);
    ++m_pendingResults;
    const QString key = AppSettings::inkKey();
    const qlonglong canvasId = page->canvasId;
    const int inkCount = page->inkCount;
    QThread *gui = thread();
    QPointer<Whiteboard_PageVModel> self(this);
    // Only the GUI thread holds pages, so that the last one to let a page go never is this thread.
    const std::weak_ptr<CanvasRecord> weakPage = page;
    store().post([self, weakPage, canvasId, inkCount, key, gui](QSqlDatabase &db) {
        QElapsedTimer timer;
        timer.start();
        QVector<InkCanvasStore::StoredRow> rows;
        QString error;
        if (!InkCanvasStore::readRows(db, canvasId, &rows, &error))
            qWarning() << "Whiteboard: page rows do not read" << error;
        auto loaded = std::make_shared<InkCanvasStore::LoadedPage>(InkCanvasStore::rebuild(rows, inkCount, key));
        for (auto &layer : loaded->layers) {
            layer->model()->moveToThread(gui);
            layer->moveToThread(gui);
        }
        qCDebug(lcBoard) << "loadInks ms:" << timer.elapsed();
        QMetaObject::invokeMethod(
            self.data(),
            [self, weakPage, loaded] {
                if (!self)
                    return;
                --self->m_pendingResults;
                const PagePtr page = weakPage.lock();
                if (page && page->layers.isEmpty()) {
                    for (size_t i = 0; i < loaded->layers.size(); ++i) {
                        InkItem *layer = loaded->layers[i].release();
                        page->layers.append(layer);
                        page->marks.insert(layer, loaded->marks.at(int(i)));
                    }
                }
                self->setLoading(false);
                // The user may have moved on while the page loaded.
                self->bindCurrent();
            },
            Qt::QueuedConnection);
    });
}

void Whiteboard_PageVModel::bindPage(const PagePtr &page)
{
    if (m_bound != page) {
        unbind();
        m_bound = page;
        m_ink.appendInkItems(page->layers);
    }
    const int index = indexOf(page.get());
    m_currentCanvas = index >= 0 ? m_canvasList.at(index) : nullptr;
    emit currentCanvasChanged();
}

void Whiteboard_PageVModel::unbind()
{
    if (!m_bound)
        return;
    QList<InkItem *> layers;
    m_ink.clearInkItems(&layers);
    m_bound->layers = layers;
    m_bound.reset();
}

// --- page changes ---

void Whiteboard_PageVModel::stopReplay()
{
    if (m_ink.playing())
        m_ink.inkPlayer()->stop();
}

void Whiteboard_PageVModel::setPageNumber(int number)
{
    m_pageNumber = number;
    emit pageNumberChanged();
}

void Whiteboard_PageVModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void Whiteboard_PageVModel::previousPage()
{
    if (m_pageNumber >= 2)
        skipPage(m_pageNumber - 1);
}

void Whiteboard_PageVModel::nextPage()
{
    if (m_pageNumber < pageCount())
        skipPage(m_pageNumber + 1);
}

void Whiteboard_PageVModel::skipPage(int n)
{
    if (n > pageCount() || n <= 0 || n == m_pageNumber)
        return;
    stopReplay();
    setPageNumber(n);
    bindCurrent();
}

void Whiteboard_PageVModel::reloadPage()
{
    if (m_pageNumber < 1 || m_loading)
        return;
    stopReplay();
    const PagePtr page = m_pages[size_t(m_pageNumber - 1)];
    if (m_bound == page)
        unbind();
    qDeleteAll(page->layers);
    page->layers.clear();
    page->marks.clear();
    setEdited(m_pageNumber - 1, false);
    // The load runs after any save of the page already posted, so it reads what that save wrote.
    bindCurrent();
}

void Whiteboard_PageVModel::addPage()
{
    if (pageCount() >= maxPageCount() || m_pageNumber < 1)
        return;
    stopReplay();
    const qlonglong currentNumber = m_pages[size_t(m_pageNumber - 1)]->number;
    if (m_pageNumber < pageCount()) {
        for (size_t i = size_t(m_pageNumber); i < m_pages.size(); ++i)
            m_pages[i]->number += 1;
        const qlonglong now = QDateTime::currentMSecsSinceEpoch();
        ++m_pendingResults;
        QPointer<Whiteboard_PageVModel> self(this);
        store().post([self, currentNumber, now](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("update Ink set number = number + 1, editTime = :editTime where number > :number"));
            query.bindValue(QStringLiteral(":editTime"), now);
            query.bindValue(QStringLiteral(":number"), currentNumber);
            const bool ok = query.exec();
            const QString error = query.lastError().text();
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, error] {
                    if (!self)
                        return;
                    --self->m_pendingResults;
                    if (!ok)
                        self->notice(QStringLiteral("页码更新失败：") + error);
                },
                Qt::QueuedConnection);
        });
    }
    auto page = std::make_shared<CanvasRecord>();
    page->number = currentNumber + 1;
    auto *layer = new InkItem;
    page->layers.append(layer);
    page->marks.insert(layer, LayerMark());
    m_pages.insert(m_pages.begin() + m_pageNumber, page);
    m_canvasList.insert(m_pageNumber, new Canvas_VModel(this));
    emit canvasListChanged();
    setPageNumber(m_pageNumber + 1);
    emit pageCountChanged();
    bindCurrent();
}

void Whiteboard_PageVModel::deletePage()
{
    if (pageCount() < 2 || m_pageNumber < 1 || m_loading)
        return;
    stopReplay();
    const int index = m_pageNumber - 1;
    const PagePtr page = m_pages[size_t(index)];
    if (m_bound == page)
        unbind();
    const qlonglong canvasId = page->canvasId > 0 ? page->canvasId : page->pendingCanvasId;
    if (canvasId > 0) {
        ++m_pendingResults;
        QPointer<Whiteboard_PageVModel> self(this);
        store().post([self, canvasId](QSqlDatabase &db) {
            bool ok = db.transaction();
            QString error = db.lastError().text();
            for (const QString &table : {QStringLiteral("Ink"), QStringLiteral("InkOperation")}) {
                if (!ok)
                    break;
                QSqlQuery query(db);
                query.prepare(QStringLiteral("delete from ") + table + QStringLiteral(" where canvasId = :canvasId"));
                query.bindValue(QStringLiteral(":canvasId"), canvasId);
                ok = query.exec();
                error = query.lastError().text();
            }
            ok = ok && db.commit();
            if (!ok) {
                error = error.isEmpty() ? db.lastError().text() : error;
                db.rollback();
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, error] {
                    if (!self)
                        return;
                    --self->m_pendingResults;
                    if (!ok)
                        self->notice(QStringLiteral("删除页面失败：") + error);
                },
                Qt::QueuedConnection);
        });
    }
    Canvas_VModel *entry = m_canvasList.takeAt(index);
    const bool edited = entry->edit();
    if (m_currentCanvas == entry) {
        m_currentCanvas = nullptr;
        emit currentCanvasChanged();
    }
    delete entry;
    m_pages.erase(m_pages.begin() + index);
    emit canvasListChanged();
    if (edited) {
        --m_canvasEditCount;
        emit canvasEditCountChanged();
    }
    emit pageCountChanged();
    if (pageCount() < m_pageNumber)
        setPageNumber(pageCount());
    bindCurrent();
}

int Whiteboard_PageVModel::indexOf(const CanvasRecord *page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].get() == page)
            return int(i);
    return -1;
}

// --- edit tracking ---

QList<InkItem *> Whiteboard_PageVModel::layersOf(const CanvasRecord &page) const
{
    return m_bound.get() == &page ? m_ink.layers() : page.layers;
}

bool Whiteboard_PageVModel::pageDiffers(const CanvasRecord &page) const
{
    const QList<InkItem *> layers = layersOf(page);
    for (InkItem *layer : layers) {
        const LayerMark mark = page.marks.value(layer);
        const int now[4] = {
            layer->undoStack().empty() ? 0 : layer->undoStack().back()->number(),
            layer->undoStack().empty() ? 0 : layer->undoStack().front()->number(),
            layer->redoStack().empty() ? 0 : layer->redoStack().front()->number(),
            layer->redoStack().empty() ? 0 : layer->redoStack().back()->number(),
        };
        const int was[4] = {mark.undoLast, mark.undoFirst, mark.redoFirst, mark.redoLast};
        const bool allZero = !(now[0] | now[1] | now[2] | now[3] | was[0] | was[1] | was[2] | was[3]);
        if (allZero)
            continue;
        if (mark.clearCount > 0 || !std::equal(now, now + 4, was))
            return true;
    }
    return false;
}

void Whiteboard_PageVModel::setEdited(int index, bool edited)
{
    if (index < 0 || index >= m_canvasList.size())
        return;
    Canvas_VModel *entry = m_canvasList.at(index);
    if (entry->edit() == edited)
        return;
    entry->setEdit(edited);
    m_canvasEditCount += edited ? 1 : -1;
    emit canvasEditCountChanged();
}

void Whiteboard_PageVModel::inkEdited(int inkIndex)
{
    if (!m_bound)
        return;
    const QList<InkItem *> &layers = m_ink.layers();
    if (inkIndex >= 0 && inkIndex < layers.size()) {
        InkItem *layer = layers.at(inkIndex);
        if (layer->undoStack().empty() && layer->redoStack().empty())
            ++m_bound->marks[layer].clearCount;
    }
    setEdited(indexOf(m_bound.get()), pageDiffers(*m_bound));
}

// --- saving ---

void Whiteboard_PageVModel::savePage()
{
    saveCanvas(m_pageNumber - 1);
}

void Whiteboard_PageVModel::saveAll()
{
    for (int i = 0; i < pageCount(); ++i)
        saveCanvas(i);
}

void Whiteboard_PageVModel::saveCanvas(int index)
{
    if (index < 0 || index >= pageCount() || !m_canvasList.at(index)->edit())
        return;
    const PagePtr page = m_pages[size_t(index)];
    if (page->saving) {
        // The plan of a second save depends on what the first one stored.
        page->saveAgain = true;
        return;
    }
    const QList<InkItem *> layers = layersOf(*page);
    InkSavePlan plan;
    plan.insertPage = page->canvasId == 0;
    plan.canvasId = plan.insertPage ? m_ids.next() : page->canvasId;
    plan.number = page->number;
    plan.inkCount = layers.size();
    plan.editTime = QDateTime::currentMSecsSinceEpoch();
    for (int j = 0; j < layers.size(); ++j) {
        const LayerMark mark = page->marks.value(layers.at(j));
        if (mark.inkNumber > 0)
            plan.keptInkNumbers.append(mark.inkNumber);
        plan.layers.append(InkSavePlan::planLayer(*layers.at(j), mark, j));
    }
    page->saving = true;
    page->pendingCanvasId = plan.insertPage ? plan.canvasId : 0;
    ++m_pendingResults;
    const QString key = AppSettings::inkKey();
    QPointer<Whiteboard_PageVModel> self(this);
    auto shared = std::make_shared<InkSavePlan>(std::move(plan));
    const std::weak_ptr<CanvasRecord> weakPage = page;
    store().post([self, weakPage, shared, key](QSqlDatabase &db) {
        QString error;
        const bool ok = db.isOpen() ? InkCanvasStore::save(db, *shared, key, &error) : false;
        if (!db.isOpen())
            error = db.lastError().text();
        QMetaObject::invokeMethod(
            self.data(),
            [self, weakPage, shared, ok, error] {
                if (self)
                    self->onSaved(weakPage.lock(), *shared, ok, error);
            },
            Qt::QueuedConnection);
    });
}

void Whiteboard_PageVModel::onSaved(const PagePtr &page, const InkSavePlan &plan, bool ok, const QString &error)
{
    --m_pendingResults;
    if (!page) {
        // The page was deleted while its save ran; its rows go with the deletion that followed.
        if (!ok)
            notice(QStringLiteral("白板保存失败：") + error);
        return;
    }
    page->saving = false;
    page->pendingCanvasId = 0;
    const int index = indexOf(page.get());
    if (!ok) {
        qWarning() << "Whiteboard: page save failed" << error;
        notice(QStringLiteral("白板保存失败，页面仍未保存：") + error);
    } else {
        if (plan.insertPage) {
            page->canvasId = plan.canvasId;
            if (index >= 0)
                m_canvasList.at(index)->setNumber(InkCanvasStore::numberText(plan.canvasId));
        }
        page->inkCount = plan.inkCount;
        const QList<InkItem *> layers = layersOf(*page);
        for (const InkLayerPlan &layerPlan : plan.layers) {
            auto *layer = const_cast<InkItem *>(layerPlan.layer);
            if (!layers.contains(layer))
                continue;
            LayerMark mark = layerPlan.mark;
            // Clears made while the save ran still count.
            mark.clearCount = std::max(0, page->marks.value(layer).clearCount - layerPlan.mark.clearCount);
            page->marks.insert(layer, mark);
        }
        if (index >= 0)
            setEdited(index, pageDiffers(*page));
    }
    if (page->saveAgain && index >= 0) {
        page->saveAgain = false;
        saveCanvas(index);
    }
}

void Whiteboard_PageVModel::notice(const QString &text)
{
    if (m_notice)
        m_notice->notice(QStringLiteral("白板"), text, Notice_Floating::Error, 5000);
}

// --- settings ---

void Whiteboard_PageVModel::editPlayGap(int msInterval)
{
    m_ink.inkPlayer()->speed(msInterval);
    m_playGapDirty = true;
    m_playGapTimer.start();
}

void Whiteboard_PageVModel::onPlayGapTimeout()
{
    if (!m_playGapDirty)
        return;
    ConfigHelper::of<WhiteboardKeys>()->write(WhiteboardKeys::PlayGap,
                                              QString::number(m_ink.inkPlayer()->playInterval()), true);
    m_playGapDirty = false;
}

void Whiteboard_PageVModel::writeColor(int firstKey, const QString &color, int customIndex)
{
    if (customIndex < 1 || customIndex > 3)
        return;
    ConfigHelper::of<WhiteboardKeys>()->write(firstKey + customIndex - 1, color, true);
}

void Whiteboard_PageVModel::penColorEdited(QString color, int customIndex)
{
    writeColor(int(WhiteboardKeys::PenCustomColor1), color, customIndex);
}

void Whiteboard_PageVModel::borderColorEdited(QString color, int customIndex)
{
    writeColor(int(WhiteboardKeys::ShapeBorderCustomColor1), color, customIndex);
}

void Whiteboard_PageVModel::fillColorEdited(QString color, int customIndex)
{
    writeColor(int(WhiteboardKeys::ShapeFillCustomColor1), color, customIndex);
}

// --- background picture ---

void Whiteboard_PageVModel::tryImgOpen(QString path)
{
    path = FileUrl::toLocalPath(path);
    if (QFile::exists(path)) {
        if (!m_imageExist) {
            m_imageExist = true;
            emit imageExistChanged();
        }
        m_imagePath = path;
        emit imagePathChanged();
    } else if (m_imageExist) {
        m_imageExist = false;
        emit imageExistChanged();
    }
}

void Whiteboard_PageVModel::tryImgClear()
{
    if (m_imagePath.isEmpty())
        return;
    m_imagePath.clear();
    emit imagePathChanged();
}

void Whiteboard_PageVModel::tryImgFillMode(int mode)
{
    m_imageFillMode = mode;
    emit imageFillModeChanged();
}

// --- pictures cut from the page ---

QString Whiteboard_PageVModel::generateSaveName() const
{
    return QStringLiteral("Whiteboard_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz"))
        + QStringLiteral(".jpg");
}

QImage Whiteboard_PageVModel::cut(QObject *grab, int x1, int x2, int y1, int y2) const
{
    auto *result = qobject_cast<QQuickItemGrabResult *>(grab);
    if (!result)
        return {};
    return result->image().copy(x1, y1, x2 - x1, y2 - y1);
}

void Whiteboard_PageVModel::saveImage(QObject *i, int x1, int x2, int y1, int y2, QString path, bool toDistribute)
{
    path = FileUrl::toLocalPath(path);
    if (!cut(i, x1, x2, y1, y2).save(path)) {
        notice(QStringLiteral("图片保存失败：") + path);
        return;
    }
    if (toDistribute && m_activities && m_activities->sessionRunning())
        m_activities->distribute(path);
}

QString Whiteboard_PageVModel::saveActivityPicture(QObject *grab, int x1, int x2, int y1, int y2)
{
    const QString folder = QDir::cleanPath(StorageGlobal::instance().collectContent()->activityPicturesDir());
    QDir().mkpath(folder);
    QString path;
    do {
        path = folder + QDir::separator() + generateSaveName();
    } while (QFile::exists(path));
    if (!cut(grab, x1, x2, y1, y2).save(path)) {
        notice(QStringLiteral("图片保存失败：") + path);
        return {};
    }
    return path;
}

void Whiteboard_PageVModel::responder(QObject *i, int x1, int x2, int y1, int y2)
{
    if (!m_activities || !m_activities->sessionRunning())
        return;
    const QString path = saveActivityPicture(i, x1, x2, y1, y2);
    if (!path.isEmpty())
        m_activities->startResponder(path);
}

void Whiteboard_PageVModel::vote(QObject *i, int x1, int x2, int y1, int y2)
{
    if (!m_activities || !m_activities->sessionRunning())
        return;
    const QString path = saveActivityPicture(i, x1, x2, y1, y2);
    if (!path.isEmpty())
        m_activities->startVote(path);
}

void Whiteboard_PageVModel::trueOfFalse(QObject *i, int x1, int x2, int y1, int y2)
{
    if (!m_activities || !m_activities->sessionRunning())
        return;
    const QString path = saveActivityPicture(i, x1, x2, y1, y2);
    if (!path.isEmpty())
        m_activities->startTrueOrFalse(path);
}
