#pragma once

#include "history/LogVote.h"
#include "history/LogVoteOption.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a seat's own vote: the question, its picture and the options with the seat's
// choices.
class RecordVote_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(LogVote *logVote READ logVote CONSTANT)
    Q_PROPERTY(QVariantList voteOptions READ voteOptions NOTIFY voteOptionsChanged)
public:
    explicit RecordVote_SubPageVModel(QObject *parent = nullptr);
    ~RecordVote_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    QString imagePath() const { return m_imagePath; }
    LogVote *logVote() { return &m_logVote; }
    QVariantList voteOptions() const;

    Q_INVOKABLE void componentLoad();

signals:
    void imagePathChanged();
    void voteOptionsChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogVote m_logVote;
    QList<LogVoteOption *> m_voteOptions; // owned
    QString m_imagePath;
};
