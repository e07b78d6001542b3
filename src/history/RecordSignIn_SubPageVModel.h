#pragma once

#include "history/LogSignIn.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a seat's own sign-in: its rank and time.
class RecordSignIn_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogSignIn *logSignIn READ logSignIn CONSTANT)
public:
    explicit RecordSignIn_SubPageVModel(QObject *parent = nullptr);
    ~RecordSignIn_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    LogSignIn *logSignIn() { return &m_logSignIn; }

    Q_INVOKABLE void componentLoad();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogSignIn m_logSignIn;
};
