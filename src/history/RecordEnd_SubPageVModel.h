#pragma once

#include "history/LogEnd.h"
#include "history/LogItem.h"

#include <QObject>
#include <QPointer>

#include "core/MenuArgPart.h"

// The detail page of a session's End entry: its length and the files collected in it.
class RecordEnd_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogEnd *logEnd READ logEnd CONSTANT)
    Q_PROPERTY(LogItem *logItem READ logItem CONSTANT)
public:
    explicit RecordEnd_SubPageVModel(QObject *parent = nullptr);

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    LogEnd *logEnd() { return &m_logEnd; }
    LogItem *logItem() { return &m_logItem; }

    Q_INVOKABLE void componentLoad();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogEnd m_logEnd;
    LogItem m_logItem;
};
