#include "core/ToolBoxPanel_PageVModel.h"

#include "core/ConfigHelper.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "platform/RunExe.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSqlQuery>

namespace {
using Key = ConfigHelper::ToolBoxInfoTypes;
} // namespace

ToolBoxPanel_PageVModel::ToolBoxPanel_PageVModel(QObject *parent)
    : QObject(parent),
      m_model(std::make_unique<GeneralListModel<ToolBox_PageItem>>(&m_items, "ToolBoItemType")),
      m_launcher(&RunExe),
      m_urlOpener(&QDesktopServices::openUrl)
{
}

ToolBoxPanel_PageVModel::~ToolBoxPanel_PageVModel()
{
    clearList();
}

void ToolBoxPanel_PageVModel::clearList()
{
    m_model->beginResetModel();
    qDeleteAll(m_items);
    m_items.clear();
    m_editToolBox = nullptr;
    m_model->endResetModel();
}

void ToolBoxPanel_PageVModel::loadPage()
{
    ToolBox_PageItem *bySlot[SlotCount] = {};
    QSqlDatabase db = StorageGlobal::instance().database();
    db.open();
    {
        ToolBox_PageItem prototype;
        const QStringList columns = prototype.columnNames();
        DbSession session(db);
        session.setOpenClose(false);
        QSqlQuery query(db);
        session.search(query, prototype.tableName(), columns,
                       QStringLiteral(" and isDeleted = :isDeleted and page=:page order by [number] asc "),
                       {{QStringLiteral(":isDeleted"), false}, {QStringLiteral(":page"), m_pageNumber}});
        while (query.next()) {
            auto *item = new ToolBox_PageItem;
            DbSession::fillFromQuery(query, columns, *item);
            const int number = item->number();
            if (number < 1 || number > SlotCount) {
                delete item;
                continue;
            }
            delete bySlot[number - 1];
            bySlot[number - 1] = item;
        }
    }
    db.close();
    m_model->beginResetModel();
    for (int i = 0; i < SlotCount; ++i) {
        if (!bySlot[i]) {
            bySlot[i] = new ToolBox_PageItem;
            bySlot[i]->setPage(m_pageNumber);
            bySlot[i]->setNumber(i + 1);
        }
        m_items.append(bySlot[i]);
    }
    m_model->endResetModel();
}

void ToolBoxPanel_PageVModel::writePages(bool count)
{
    const auto config = ConfigHelper::of<ConfigHelper::ToolBoxInfoTypes>();
    if (count)
        config->write(Key::PageCount, QStringLiteral("%1").arg(m_pageCount));
    config->write(Key::PageNumber, QStringLiteral("%1").arg(m_pageNumber), true);
}

void ToolBoxPanel_PageVModel::componentLoad()
{
    const auto config = ConfigHelper::of<ConfigHelper::ToolBoxInfoTypes>();
    m_pageNumber = config->read(Key::PageNumber).toInt();
    if (m_pageNumber <= 0)
        m_pageNumber = 1;
    m_pageCount = config->read(Key::PageCount).toInt();
    if (m_pageCount < 1)
        m_pageCount = 1;
    if (m_pageNumber > m_pageCount)
        m_pageNumber = m_pageCount;
    emit pageNumberChanged();
    emit pageCountChanged();
    clearList();
    loadPage();
}

void ToolBoxPanel_PageVModel::pageReload()
{
    clearList();
    loadPage();
}

void ToolBoxPanel_PageVModel::pageSkip(int _pageNumber)
{
    if (_pageNumber > m_pageCount || _pageNumber <= 0 || _pageNumber == m_pageNumber)
        return;
    m_pageNumber = _pageNumber;
    emit pageNumberChanged();
    clearList();
    loadPage();
    writePages(false);
}

void ToolBoxPanel_PageVModel::pagePrevious()
{
    if (m_pageNumber >= 2)
        pageSkip(m_pageNumber - 1);
}

void ToolBoxPanel_PageVModel::pageNext()
{
    if (m_pageNumber < m_pageCount)
        pageSkip(m_pageNumber + 1);
}

bool ToolBoxPanel_PageVModel::shiftPages(int fromPage, int by)
{
    QSqlDatabase db = StorageGlobal::instance().database();
    db.open();
    bool ok = false;
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("update ToolBoItem set [page] = [page] + :by where [page] >= :page"));
        query.bindValue(QStringLiteral(":by"), by);
        query.bindValue(QStringLiteral(":page"), fromPage);
        ok = query.exec();
    }
    db.close();
    return ok;
}

void ToolBoxPanel_PageVModel::pageInsert()
{
    if (m_pageNumber >= m_pageMaxCount)
        return;
    shiftPages(m_pageNumber, 1);
    ++m_pageNumber;
    ++m_pageCount;
    emit pageNumberChanged();
    emit pageCountChanged();
    clearList();
    loadPage();
    writePages(true);
}

void ToolBoxPanel_PageVModel::pageRemove()
{
    if (m_pageNumber < 2)
        return;
    DbSession(StorageGlobal::instance().database())
        .deleteWhere(QStringLiteral("ToolBoItem"), QStringLiteral(" and page=:page"),
                     {{QStringLiteral(":page"), m_pageNumber}});
    shiftPages(m_pageNumber + 1, -1);
    --m_pageNumber;
    --m_pageCount;
    emit pageNumberChanged();
    emit pageCountChanged();
    clearList();
    loadPage();
    writePages(true);
}

void ToolBoxPanel_PageVModel::pageSave()
{
    QList<ToolBox_PageItem *> added;
    QList<ToolBox_PageItem *> edited;
    for (ToolBox_PageItem *item : qAsConst(m_items)) {
        if (!item->modified())
            continue;
        (item->id() <= 0 ? added : edited).append(item);
        item->setModified(false);
    }
    qDebug() << "addList" << added.size() << "editList" << edited.size();
    QSqlDatabase db = StorageGlobal::instance().database();
    db.open();
    db.transaction();
    DbSession session(db);
    session.setOpenClose(false);
    for (ToolBox_PageItem *item : qAsConst(added)) {
        qlonglong id = 0;
        session.insert(*item, &id);
        item->setId(id);
    }
    for (ToolBox_PageItem *item : qAsConst(edited))
        session.update(*item);
    db.commit();
    db.close();
}

void ToolBoxPanel_PageVModel::itemExchange(int _srcNumber, int _dstNumber)
{
    // Slots outside the page would index past the list.
    if (_srcNumber < 1 || _dstNumber < 1 || _srcNumber > m_items.size() || _dstNumber > m_items.size())
        return;
    if (_srcNumber == _dstNumber) {
        const int row = _srcNumber - 1;
        m_model->beginRemoveRows(QModelIndex(), row, row);
        ToolBox_PageItem *item = m_items.takeAt(row);
        m_model->endRemoveRows();
        m_model->beginInsertRows(QModelIndex(), row, row);
        m_items.insert(row, item);
        m_model->endInsertRows();
        return;
    }
    const int lo = qMin(_srcNumber, _dstNumber);
    const int hi = qMax(_srcNumber, _dstNumber);
    ToolBox_PageItem *loItem = m_items.at(lo - 1);
    ToolBox_PageItem *hiItem = m_items.at(hi - 1);
    const int loNumber = loItem->number();
    loItem->setNumber(hiItem->number());
    hiItem->setNumber(loNumber);
    loItem->setModified(true);
    hiItem->setModified(true);

    m_model->beginRemoveRows(QModelIndex(), lo - 1, lo - 1);
    m_items.removeAt(lo - 1);
    m_model->endRemoveRows();
    m_model->beginRemoveRows(QModelIndex(), hi - 2, hi - 2);
    m_items.removeAt(hi - 2);
    m_model->endRemoveRows();
    m_model->beginInsertRows(QModelIndex(), lo - 1, lo - 1);
    m_items.insert(lo - 1, hiItem);
    m_model->endInsertRows();
    m_model->beginInsertRows(QModelIndex(), hi - 1, hi - 1);
    m_items.insert(hi - 1, loItem);
    m_model->endInsertRows();
}

void ToolBoxPanel_PageVModel::itemEdit(int _index)
{
    if (_index < 0 || _index >= m_items.size())
        return;
    m_editToolBox = m_items.at(_index);
    emit editToolBoxChanged();
}

void ToolBoxPanel_PageVModel::itemModified()
{
    if (!m_editToolBox)
        return;
    const int row = m_editToolBox->number() - 1;
    if (row < 0 || row >= m_items.size())
        return;
    const QModelIndex index = m_model->index(row, 0);
    emit m_model->dataChanged(index, index);
}

void ToolBoxPanel_PageVModel::itemOpen(int _index)
{
    if (_index < 0 || _index >= m_items.size())
        return;
    const ToolBoItemDBModel *item = m_items.at(_index);
    if (item->path().isEmpty())
        return; // an empty slot
    if (QFileInfo(item->path()).isFile())
        m_launcher(item->path(), item->parameter(), item->openByAdmin(), item->workDir());
    else
        m_urlOpener(QUrl::fromLocalFile(item->path()));
}
