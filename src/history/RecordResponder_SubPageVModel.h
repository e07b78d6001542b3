#pragma once

#include "history/LogResponder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/MenuArgPart.h"

// The detail page of a seat's own responder answer, with the question's picture.
class RecordResponder_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(LogResponder *logResponder READ logResponder CONSTANT)
public:
    explicit RecordResponder_SubPageVModel(QObject *parent = nullptr);
    ~RecordResponder_SubPageVModel() override;

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    QString imagePath() const { return m_imagePath; }
    LogResponder *logResponder() { return &m_logResponder; }

    Q_INVOKABLE void componentLoad();

signals:
    void imagePathChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogResponder m_logResponder;
    QString m_imagePath;
};
