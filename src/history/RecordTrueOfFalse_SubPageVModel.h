#pragma once

#include "history/LogTrueOrFalse.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a seat's own true/false answer, with the statement's picture.
class RecordTrueOfFalse_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(LogTrueOrFalse *logTrueOrFalse READ logTrueOrFalse CONSTANT)
public:
    explicit RecordTrueOfFalse_SubPageVModel(QObject *parent = nullptr);
    ~RecordTrueOfFalse_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    QString imagePath() const { return m_imagePath; }
    LogTrueOrFalse *logTrueOrFalse() { return &m_logTrueOrFalse; }

    Q_INVOKABLE void componentLoad();

signals:
    void imagePathChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogTrueOrFalse m_logTrueOrFalse;
    QString m_imagePath;
};
