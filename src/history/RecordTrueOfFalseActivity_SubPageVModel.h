#pragma once

#include "history/LogTrueOrFalseActivity.h"
#include "history/LogTrueOrFalseActivitySubmit.h"
#include "history/RecordSeatNames.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a true/false run on the central: statement, picture, counts and the answering
// seats by rank.
class RecordTrueOfFalseActivity_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(LogTrueOrFalseActivity *logTrueOrFalseActivity READ logTrueOrFalseActivity CONSTANT)
    Q_PROPERTY(QVariantList trueOrFalseSubmits READ trueOrFalseSubmits NOTIFY trueOrFalseSubmitsChanged)
public:
    explicit RecordTrueOfFalseActivity_SubPageVModel(QObject *parent = nullptr);
    ~RecordTrueOfFalseActivity_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    QString imagePath() const { return m_imagePath; }
    LogTrueOrFalseActivity *logTrueOrFalseActivity() { return &m_logTrueOrFalseActivity; }
    QVariantList trueOrFalseSubmits() const;
    const QList<LogTrueOrFalseActivitySubmit *> &trueOrFalseSubmitsList() const { return m_trueOrFalseSubmits; }

    Q_INVOKABLE void componentLoad();
    // The name of the batch's member at the seat; empty when the seat is not in the batch.
    Q_INVOKABLE QString findName(int row, int column) const;

signals:
    void trueOrFalseSubmitsChanged();
    void imagePathChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogTrueOrFalseActivity m_logTrueOrFalseActivity;
    RecordSeatNames m_names;
    QList<LogTrueOrFalseActivitySubmit *> m_trueOrFalseSubmits; // owned
    QString m_imagePath;
};
