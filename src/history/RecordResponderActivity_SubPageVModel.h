#pragma once

#include "history/LogResponderActivity.h"
#include "history/LogResponderActivitySubmit.h"
#include "history/RecordSeatNames.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a responder run on the central: the question, its picture and the answering seats by rank.
class RecordResponderActivity_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(LogResponderActivity *logResponderActivity READ logResponderActivity CONSTANT)
    Q_PROPERTY(QVariantList responderSubmits READ responderSubmits NOTIFY responderSubmitsChanged)
public:
    explicit RecordResponderActivity_SubPageVModel(QObject *parent = nullptr);
    ~RecordResponderActivity_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    QString imagePath() const { return m_imagePath; }
    LogResponderActivity *logResponderActivity() { return &m_logResponderActivity; }
    QVariantList responderSubmits() const;
    const QList<LogResponderActivitySubmit *> &responderSubmitsList() const { return m_responderSubmits; }

    Q_INVOKABLE void componentLoad();
    // The name of the batch's member at the seat; empty when the seat is not in the batch.
    Q_INVOKABLE QString findName(int row, int column) const;

signals:
    void imagePathChanged();
    void responderSubmitsChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogResponderActivity m_logResponderActivity;
    RecordSeatNames m_names;
    QList<LogResponderActivitySubmit *> m_responderSubmits; // owned
    QString m_imagePath;
};
