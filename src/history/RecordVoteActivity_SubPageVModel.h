#pragma once

#include "history/LogVoteActivity.h"
#include "history/LogVoteActivitySubmit.h"
#include "history/LogVoteActivityOption.h"
#include "history/RecordSeatNames.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a vote run on the central: topic, picture, options with their counts and
// the voting seats by rank.
class RecordVoteActivity_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(LogVoteActivity *logVoteActivity READ logVoteActivity CONSTANT)
    Q_PROPERTY(QVariantList voteSubmits READ voteSubmits NOTIFY voteSubmitsChanged)
    Q_PROPERTY(QVariantList voteOptions READ voteOptions NOTIFY voteOptionsChanged)
public:
    explicit RecordVoteActivity_SubPageVModel(QObject *parent = nullptr);
    ~RecordVoteActivity_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    QString imagePath() const { return m_imagePath; }
    LogVoteActivity *logVoteActivity() { return &m_logVoteActivity; }
    QVariantList voteSubmits() const;
    const QList<LogVoteActivitySubmit *> &voteSubmitsList() const { return m_voteSubmits; }
    QVariantList voteOptions() const;

    Q_INVOKABLE void componentLoad();
    // The name of the batch's member at the seat; empty when the seat is not in the batch.
    Q_INVOKABLE QString findName(int row, int column) const;
    // The letters of the options a submit chose, "A" to "J", joined by ",".
    Q_INVOKABLE QString convertChoice(int choiceBuffer) const;

signals:
    void voteSubmitsChanged();
    void voteOptionsChanged();
    void imagePathChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogVoteActivity m_logVoteActivity;
    RecordSeatNames m_names;
    QList<LogVoteActivitySubmit *> m_voteSubmits; // owned
    QList<LogVoteActivityOption *> m_voteOptions; // owned
    QString m_imagePath;
};
