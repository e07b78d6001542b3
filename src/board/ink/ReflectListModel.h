#pragma once

#include <QAbstractListModel>
#include <QList>

// A list model over a list of reflected objects (ReflectModel): one row per object, one role per
// published field, the role number being the field's number. The list belongs to someone else
// (the ink layer); the model only reads it and is told of changes through the row signals,
// which it makes public so that the operation records and the gestures can announce the changes
// they make to the list.
//
// Element is the type the list holds, Fields the class whose published fields name the roles.
template<typename Element, typename Fields = Element>
class ReflectListModel : public QAbstractListModel
{
public:
    explicit ReflectListModel(const QList<Element *> *list, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_list(list)
    {
        const Fields prototype;
        const auto names = prototype.fieldNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_roles.insert(it.key(), it.value().toUtf8());
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_list->size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_list->size())
            return {};
        const Element *element = m_list->at(index.row());
        return element ? element->value(role) : QVariant();
    }

    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    // Every role of one row changed.
    void rowChanged(int row)
    {
        if (row < 0 || row >= m_list->size())
            return;
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    const QList<Element *> *m_list;
    QHash<int, QByteArray> m_roles;
};
