#include "classroom/central/templates/TemplatePanel_PageVModel.h"

#include "classroom/central/templates/TemplateQuery_PageItem.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <cmath>

TemplatePanel_PageVModel::TemplatePanel_PageVModel(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TemplateQuery_PageItem *>();
}

TemplatePanel_PageVModel::~TemplatePanel_PageVModel()
{
    clearEntries();
}

QVariantList TemplatePanel_PageVModel::items() const
{
    QVariantList list;
    for (TemplateQuery_PageItem *entry : m_entries)
        list << QVariant::fromValue(entry);
    return list;
}

void TemplatePanel_PageVModel::clearEntries()
{
    qDeleteAll(m_entries);
    m_entries.clear();
}

void TemplatePanel_PageVModel::loadPage()
{
    clearEntries();
    QSqlDatabase db = StorageGlobal::instance().database();
    const QString condition = QStringLiteral(" and isDeleted = :isDeleted and type=:type");
    const DbBinds binds{{QStringLiteral(":isDeleted"), false}, {QStringLiteral(":type"), m_templateType}};
    const int count = DbSession(db).count(QStringLiteral("TemplateItem"), condition, binds);
    m_pageCount = int(std::ceil(count / double(PageSize)));
    if (m_pageCount == 0)
        m_pageCount = 1;
    emit pageCountChanged();
    if (m_pageNumber > m_pageCount) {
        m_pageNumber = m_pageCount;
        emit pageNumberChanged();
    }

    DbBinds pageBinds = binds;
    pageBinds.insert(QStringLiteral(":limit"), PageSize);
    pageBinds.insert(QStringLiteral(":offset"), (m_pageNumber - 1) * PageSize);
    db.open();
    {
        TemplateItem record;
        const QStringList columns = record.columnNames();
        DbSession session(db);
        session.setOpenClose(false);
        QSqlQuery query(db);
        session.search(query, record.tableName(), columns,
                       condition + QStringLiteral(" order by [rank] desc LIMIT :limit OFFSET :offset"), pageBinds);
        while (query.next()) {
            auto *entry = new TemplateQuery_PageItem;
            DbSession::fillFromQuery(query, columns, *entry);
            m_entries.append(entry);
        }
    }
    db.close();
    emit itemsChanged();
    updateAllCheckStatus();
}

void TemplatePanel_PageVModel::componentLoad()
{
    m_templateType = 1;
    emit templateTypeChanged();
    m_pageNumber = 1;
    emit pageNumberChanged();
    loadPage();
}

void TemplatePanel_PageVModel::switchType(int _type)
{
    m_templateType = _type;
    emit templateTypeChanged();
    m_pageNumber = 1;
    emit pageNumberChanged();
    loadPage();
}

void TemplatePanel_PageVModel::pageNext()
{
    if (m_pageNumber >= m_pageCount)
        return;
    ++m_pageNumber;
    emit pageNumberChanged();
    loadPage();
    updateAllCheckStatus();
}

void TemplatePanel_PageVModel::pagePrevious()
{
    if (m_pageNumber < 2)
        return;
    --m_pageNumber;
    emit pageNumberChanged();
    loadPage();
    updateAllCheckStatus();
}

void TemplatePanel_PageVModel::pageSkip(int _number)
{
    qDebug() << "TemplatePanel pageSkip" << _number;
    if (!((_number > 0 && m_pageCount >= _number) || (m_pageCount == 0 && _number == 1)))
        return;
    m_pageNumber = _number;
    emit pageNumberChanged();
    loadPage();
    updateAllCheckStatus();
}

void TemplatePanel_PageVModel::changeItemCheck(int _index, bool _flag)
{
    if (_index < 0 || _index >= m_entries.size())
        return;
    m_entries.at(_index)->setChecked(_flag);
    updateAllCheckStatus();
}

void TemplatePanel_PageVModel::setAllChildrenChecked(bool value)
{
    if (m_allChildrenChecked == value)
        return;
    m_allChildrenChecked = value;
    emit allChildrenCheckedChanged();
}

void TemplatePanel_PageVModel::setAnyChildChecked(bool value)
{
    if (m_anyChildChecked == value)
        return;
    m_anyChildChecked = value;
    emit anyChildCheckedChanged();
}

void TemplatePanel_PageVModel::updateAllCheckStatus()
{
    bool all = !m_entries.isEmpty();
    bool any = false;
    for (const TemplateQuery_PageItem *entry : qAsConst(m_entries)) {
        all = all && entry->checked();
        any = any || entry->checked();
    }
    setAllChildrenChecked(all);
    setAnyChildChecked(any);
}

void TemplatePanel_PageVModel::updateAllCheck()
{
    const bool check = !m_allChildrenChecked;
    m_allChildrenChecked = check;
    emit allChildrenCheckedChanged();
    setAnyChildChecked(check);
    for (TemplateQuery_PageItem *entry : qAsConst(m_entries))
        entry->setChecked(check);
}

void TemplatePanel_PageVModel::deleteItems()
{
    const QString folder = StorageGlobal::instance().collectContent()->activityTemplatesDir();
    DbSession session(StorageGlobal::instance().database());
    for (int i = 0; i < m_entries.size();) {
        TemplateQuery_PageItem *entry = m_entries.at(i);
        if (!entry->checked()) {
            ++i;
            continue;
        }
        m_entries.removeAt(i);
        entry->setIsDeleted(true);
        session.update(*entry, {QStringLiteral("isDeleted")});
        if (!entry->imageName().isEmpty())
            QFile::remove(QDir::cleanPath(folder + QDir::separator() + entry->imageName()));
        delete entry;
    }
    emit itemsChanged();
    updateAllCheckStatus();
}
