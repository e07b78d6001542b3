#pragma once

#include "history/LogSignInActivity.h"
#include "history/LogSignInActivitySubmit.h"
#include "history/RecordSeatNames.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a sign-in run on the central: how many signed in and who, by rank.
class RecordSignInActivity_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogSignInActivity *logSignInActivity READ logSignInActivity CONSTANT)
    Q_PROPERTY(QVariantList signInSubmits READ signInSubmits NOTIFY signInSubmitsChanged)
public:
    explicit RecordSignInActivity_SubPageVModel(QObject *parent = nullptr);
    ~RecordSignInActivity_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    LogSignInActivity *logSignInActivity() { return &m_logSignInActivity; }
    QVariantList signInSubmits() const;
    const QList<LogSignInActivitySubmit *> &signInSubmitsList() const { return m_signInSubmits; }

    Q_INVOKABLE void componentLoad();
    // The name of the batch's member at the seat; empty when the seat is not in the batch.
    Q_INVOKABLE QString findName(int row, int column) const;

signals:
    void signInSubmitsChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogSignInActivity m_logSignInActivity;
    RecordSeatNames m_names;
    QList<LogSignInActivitySubmit *> m_signInSubmits; // owned
};
