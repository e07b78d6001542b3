#pragma once

#include "core/ToolBoItemDBModel.h"

// One slot of the tool box page: a stored entry, or an empty placeholder (id 0) for its slot. The
// modified flag marks what the next save writes.
class ToolBox_PageItem : public ToolBoItemDBModel
{
    Q_OBJECT
public:
    // Scoped, so that the role names do not hide the getters of the same names.
    enum class ToolBoItemType { openByAdmin = 1, path, parameter, workDir, name, imageData, number, page, remark };
    Q_ENUM(ToolBoItemType)

    explicit ToolBox_PageItem(QObject *parent = nullptr);

    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

private:
    bool m_modified = false;
};
