#pragma once

#include "classroom/central/templates/TemplateEdit_SubPageVModel.h"

// The true/false template editor (kind 2).
class TrueOrFalseEdit_SubPageVModel : public TemplateEdit_SubPageVModel
{
    Q_OBJECT
public:
    explicit TrueOrFalseEdit_SubPageVModel(QObject *parent = nullptr) : TemplateEdit_SubPageVModel(2, parent) {}
};
