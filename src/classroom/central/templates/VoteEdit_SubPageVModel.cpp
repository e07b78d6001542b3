#include "classroom/central/templates/VoteEdit_SubPageVModel.h"

#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "history/TemplateVoteOption.h"

#include <QDebug>
#include <QSqlQuery>

namespace {
const QString ByTemplate = QStringLiteral(" and templateId=:templateId");
} // namespace

VoteEdit_SubPageVModel::VoteEdit_SubPageVModel(QObject *parent) : TemplateEdit_SubPageVModel(3, parent)
{
    qRegisterMetaType<TemplateVoteOption *>();
}

VoteEdit_SubPageVModel::~VoteEdit_SubPageVModel()
{
    qDeleteAll(m_options);
}

QVariantList VoteEdit_SubPageVModel::configOptions() const
{
    QVariantList list;
    for (TemplateVoteOption *option : m_options)
        list << QVariant::fromValue(option);
    return list;
}

void VoteEdit_SubPageVModel::setMinChoiceIndex(int index)
{
    m_configMinChoiceIndex = index;
    emit configMinChoiceIndexChanged();
}

void VoteEdit_SubPageVModel::setMaxChoiceIndex(int index)
{
    m_configMaxChoiceIndex = index;
    emit configMaxChoiceIndexChanged();
}

void VoteEdit_SubPageVModel::updateChoiceBounds()
{
    const int minCount = m_configOptionCount - 1;
    if (minCount != m_configMinChoiceCount) {
        m_configMinChoiceCount = minCount;
        emit configMinChoiceCountChanged();
    }
    m_configMaxChoiceCount = m_configOptionCount;
    emit configMaxChoiceCountChanged();
    if (m_configMinChoiceIndex >= m_configMinChoiceCount)
        setMinChoiceIndex(0);
    if (m_configMaxChoiceIndex >= m_configOptionCount)
        setMaxChoiceIndex(0);
}

void VoteEdit_SubPageVModel::changeOptionCount(int count)
{
    count = qMax(0, count);
    if (count != m_configOptionCount) {
        while (m_options.size() < count) {
            auto *option = new TemplateVoteOption;
            option->setChoiceIndex(m_options.size());
            m_options.append(option);
        }
        while (m_options.size() > count)
            delete m_options.takeLast();
        emit configOptionsChanged();
        m_configOptionCount = count;
        emit configOptionCountChanged();
    }
    if (m_configMultiChoice)
        updateChoiceBounds();
}

void VoteEdit_SubPageVModel::changeMultiChoice(bool flag)
{
    m_configMultiChoice = flag;
    emit configMultiChoiceChanged();
    if (flag)
        updateChoiceBounds();
}

void VoteEdit_SubPageVModel::changeMinChoice(int index)
{
    setMinChoiceIndex(index);
    if (m_configMultiChoice)
        updateChoiceBounds();
}

void VoteEdit_SubPageVModel::changeMaxChoice(int index)
{
    setMaxChoiceIndex(index);
}

void VoteEdit_SubPageVModel::clearContents()
{
    for (TemplateVoteOption *option : qAsConst(m_options))
        option->setContent(QString());
}

void VoteEdit_SubPageVModel::readOptions()
{
    QSqlDatabase db = StorageGlobal::instance().database();
    db.open();
    {
        TemplateVoteOption record;
        const QStringList columns = record.columnNames();
        DbSession session(db);
        session.setOpenClose(false);
        QSqlQuery query(db);
        session.search(query, record.tableName(), columns, ByTemplate + QStringLiteral(" order by [choiceIndex] asc "),
                       {{QStringLiteral(":templateId"), m_item.id()}});
        for (int position = 0; query.next(); ++position) {
            qDebug() << "options Assign" << position;
            if (position >= m_options.size())
                continue; // rows beyond the option count
            m_options.at(position)->setContent(query.value(QStringLiteral("content")).toString());
        }
    }
    db.close();
}

void VoteEdit_SubPageVModel::onOpened()
{
    if (openCommon()) {
        m_vote.setId(0);
        m_vote.setOptionCount(0);
        m_vote.setMinAnswerCount(0);
        m_vote.setMaxAnswerCount(0);
        m_vote.setTemplateId(m_item.id());
        DbSession(StorageGlobal::instance().database())
            .selectOne(m_vote, ByTemplate, {{QStringLiteral(":templateId"), m_item.id()}});
        if (m_vote.minAnswerCount() == m_vote.maxAnswerCount() && m_vote.minAnswerCount() == 1) {
            m_configMultiChoice = false;
            emit configMultiChoiceChanged();
            changeOptionCount(m_vote.optionCount());
        } else {
            m_configMultiChoice = true;
            emit configMultiChoiceChanged();
            changeOptionCount(m_vote.optionCount());
            updateChoiceBounds();
            setMaxChoiceIndex(m_vote.maxAnswerCount() - 2);
            setMinChoiceIndex(m_vote.minAnswerCount() - 1);
        }
        clearContents();
        readOptions();
        return;
    }
    changeOptionCount(4);
    clearContents();
    m_configMultiChoice = false;
    emit configMultiChoiceChanged();
    setMinChoiceIndex(0);
    m_configMinChoiceCount = 4;
    emit configMinChoiceCountChanged();
    setMaxChoiceIndex(0);
    m_configMaxChoiceCount = 4;
    emit configMaxChoiceCountChanged();
}

void VoteEdit_SubPageVModel::save()
{
    prepareSave();
    m_vote.setOptionCount(m_configOptionCount);
    if (m_configMultiChoice) {
        m_vote.setMinAnswerCount(m_configMinChoiceIndex + 1);
        m_vote.setMaxAnswerCount(m_configMaxChoiceIndex + 2);
    } else {
        m_vote.setMinAnswerCount(1);
        m_vote.setMaxAnswerCount(1);
    }

    QSqlDatabase db = StorageGlobal::instance().database();
    DbSession session(db);
    if (m_item.id() > 0) {
        session.update(m_item);
        m_vote.setTemplateId(m_item.id());
        if (m_vote.id() > 0) {
            session.update(m_vote);
        } else {
            // A template whose settings row is missing gets one, rather than losing them.
            qlonglong voteId = 0;
            if (session.insert(m_vote, &voteId))
                m_vote.setId(voteId);
        }
        session.deleteWhere(QStringLiteral("TemplateVoteOption"), ByTemplate,
                            {{QStringLiteral(":templateId"), m_item.id()}});
    } else {
        qlonglong id = 0;
        session.insert(m_item, &id);
        m_item.setId(id);
        m_vote.setTemplateId(id);
        qlonglong voteId = 0;
        if (session.insert(m_vote, &voteId))
            m_vote.setId(voteId);
    }

    db.open();
    db.transaction();
    session.setOpenClose(false);
    for (TemplateVoteOption *option : qAsConst(m_options)) {
        option->setTemplateId(m_item.id());
        option->setId(0);
        session.insert(*option, nullptr);
    }
    db.commit();
    db.close();
}
