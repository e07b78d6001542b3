#include "core/ToolBoItemDBModel.h"

ToolBoItemDBModel::ToolBoItemDBModel(QObject *parent) : BaseDBModel(parent) {}

#define KESTRANEL_SETTER(Setter, Type, member, signal) \
    void ToolBoItemDBModel::Setter(Type value)         \
    {                                                  \
        member = value;                                \
        emit signal();                                 \
    }

KESTRANEL_SETTER(setOpenByAdmin, bool, m_openByAdmin, openByAdminChanged)
KESTRANEL_SETTER(setPath, const QString &, m_path, pathChanged)
KESTRANEL_SETTER(setParameter, const QString &, m_parameter, parameterChanged)
KESTRANEL_SETTER(setWorkDir, const QString &, m_workDir, workDirChanged)
KESTRANEL_SETTER(setName, const QString &, m_name, nameChanged)
KESTRANEL_SETTER(setImageData, const QString &, m_imageData, imageDataChanged)
KESTRANEL_SETTER(setNumber, int, m_number, numberChanged)
KESTRANEL_SETTER(setPage, int, m_page, pageChanged)
KESTRANEL_SETTER(setRemark, const QString &, m_remark, remarkChanged)

#undef KESTRANEL_SETTER
