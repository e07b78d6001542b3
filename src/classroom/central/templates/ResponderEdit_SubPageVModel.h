#pragma once

#include "classroom/central/templates/TemplateEdit_SubPageVModel.h"

// The responder template editor (kind 1).
class ResponderEdit_SubPageVModel : public TemplateEdit_SubPageVModel
{
    Q_OBJECT
public:
    explicit ResponderEdit_SubPageVModel(QObject *parent = nullptr) : TemplateEdit_SubPageVModel(1, parent) {}
};
