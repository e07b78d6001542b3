#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// The vote settings of a vote template.
class TemplateVote : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, templateId, setTemplateId)
    KESTRANEL_PROPERTY(int, optionCount, setOptionCount)
    KESTRANEL_PROPERTY(int, minAnswerCount, setMinAnswerCount)
    KESTRANEL_PROPERTY(int, maxAnswerCount, setMaxAnswerCount)

public:
    explicit TemplateVote(QObject *parent = nullptr);
};
