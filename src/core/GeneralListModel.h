#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaEnum>
#include <QVariant>

// The list model behind every QML list. Roles are the enumerators of an enumeration of the item
// class; each role reads and writes the item property named by its key. The rows are the holder's
// list: the holder keeps it alive, owns the items and brackets its changes with the notifications
// made public below. Nothing in the bodies depends on the item class, so they live in this base.
class GeneralListModelBase : public QAbstractListModel
{
public:
    explicit GeneralListModelBase(const QMetaEnum &roles);
    ~GeneralListModelBase() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // How a holder hands the model to QML: a QVariant holding a QAbstractListModel pointer.
    QVariant toVariant();

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginMoveRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::createIndex;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endMoveRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

protected:
    virtual int itemCount() const = 0;
    virtual QObject *itemAt(int row) const = 0;

private:
    const char *keyOfRole(int role) const;

    QMetaEnum m_roles;
};

template<typename T>
class GeneralListModel : public GeneralListModelBase
{
public:
    // The enumeration is taken from T's static meta-object by its name, e.g. "ToolBoItemType".
    GeneralListModel(QList<T *> *items, const char *roleEnumName)
        : GeneralListModelBase(roleEnum(roleEnumName)), m_items(items)
    {
    }

    static QMetaEnum roleEnum(const char *roleEnumName)
    {
        const QMetaObject &meta = T::staticMetaObject;
        const int index = meta.indexOfEnumerator(roleEnumName);
        Q_ASSERT_X(index >= 0, "GeneralListModel", roleEnumName);
        return index >= 0 ? meta.enumerator(index) : QMetaEnum();
    }

protected:
    int itemCount() const override { return m_items ? m_items->size() : 0; }
    QObject *itemAt(int row) const override { return m_items->at(row); }

private:
    QList<T *> *m_items;
};
