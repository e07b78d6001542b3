#pragma once

#include "history/TemplateItem.h"

// One entry of the template list: a stored template and whether the user checked it. Reads and
// writes table TemplateItem; `checked` is not stored.
class TemplateQuery_PageItem : public TemplateItem
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
public:
    explicit TemplateQuery_PageItem(QObject *parent = nullptr);

    bool checked() const { return m_checked; }
    void setChecked(bool checked);

signals:
    void checkedChanged();

private:
    bool m_checked = false;
};
