#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One option of a vote template; read in choiceIndex order.
class TemplateVoteOption : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, templateId, setTemplateId)
    KESTRANEL_PROPERTY(int, choiceIndex, setChoiceIndex)
    KESTRANEL_PROPERTY(QString, content, setContent)

public:
    explicit TemplateVoteOption(QObject *parent = nullptr);
};
