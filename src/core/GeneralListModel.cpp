#include "core/GeneralListModel.h"

#include <QMetaType>

GeneralListModelBase::GeneralListModelBase(const QMetaEnum &roles)
    : QAbstractListModel(nullptr), m_roles(roles)
{
    qRegisterMetaType<QAbstractListModel *>();
}

GeneralListModelBase::~GeneralListModelBase() = default;

int GeneralListModelBase::rowCount(const QModelIndex &) const
{
    return itemCount();
}

const char *GeneralListModelBase::keyOfRole(int role) const
{
    for (int i = 0; i < m_roles.keyCount(); ++i) {
        if (m_roles.value(i) == role)
            return m_roles.key(i);
    }
    return nullptr;
}

QVariant GeneralListModelBase::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= itemCount())
        return QVariant();
    const char *key = keyOfRole(role);
    if (!key)
        return QVariant();
    return itemAt(row)->property(key);
}

bool GeneralListModelBase::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= itemCount())
        return false;
    const char *key = keyOfRole(role);
    if (!key)
        return false;
    // The item may refuse the value; the view re-reads the row either way.
    itemAt(index.row())->setProperty(key, value);
    emit dataChanged(index, index, QVector<int>());
    return true;
}

QHash<int, QByteArray> GeneralListModelBase::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.keyCount(); ++i)
        names.insert(m_roles.value(i), QByteArray(m_roles.key(i)));
    return names;
}

QVariant GeneralListModelBase::toVariant()
{
    return QVariant::fromValue(static_cast<QAbstractListModel *>(this));
}
