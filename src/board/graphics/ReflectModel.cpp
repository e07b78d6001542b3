#include "board/graphics/ReflectModel.h"

namespace {

QString memberName(const char *expression)
{
    QString name = QString::fromLatin1(expression).trimmed();
    const QString prefix = QStringLiteral("this->");
    if (name.startsWith(prefix))
        name.remove(0, prefix.size());
    return name;
}

template<typename T>
bool isType(const std::type_info *type)
{
    return type && *type == typeid(T);
}

} // namespace

void ReflectModel::registerPlace(int number, const char *expression, const std::type_info *type, void *place,
                                 bool withKeys)
{
    const QString name = memberName(expression);
    m_names.insert(number, name);
    m_types.insert(number, type);
    m_places.insert(number, place);
    if (!withKeys)
        return;
    const Key key = reinterpret_cast<Key>(place);
    m_keyNames.insert(key, name);
    m_keyTypes.insert(key, type);
    m_keyPlaces.insert(key, place);
}

ReflectModel::Field ReflectModel::fieldAt(int number) const
{
    return {m_types.value(number, nullptr), m_places.value(number, nullptr)};
}

ReflectModel::Field ReflectModel::fieldAtKey(Key key) const
{
    return {m_keyTypes.value(key, nullptr), m_keyPlaces.value(key, nullptr)};
}

QVariant ReflectModel::readField(const Field &field)
{
    if (!field.isValid())
        return {};
    const std::type_info *t = field.type;
    void *p = field.place;
    if (isType<int>(t))
        return QVariant(*static_cast<int *>(p));
    if (isType<unsigned int>(t))
        return QVariant(*static_cast<unsigned int *>(p));
    if (isType<unsigned short>(t))
        return QVariant(int(*static_cast<unsigned short *>(p)));
    if (isType<short>(t))
        return QVariant(int(*static_cast<short *>(p)));
    if (isType<long long>(t))
        return QVariant(qlonglong(*static_cast<long long *>(p)));
    if (isType<bool>(t))
        return QVariant(*static_cast<bool *>(p));
    if (isType<float>(t))
        return QVariant(*static_cast<float *>(p));
    if (isType<double>(t))
        return QVariant(*static_cast<double *>(p));
    return {};
}

bool ReflectModel::writeField(const Field &field, const QVariant &value)
{
    if (!field.isValid())
        return false;
    const std::type_info *t = field.type;
    void *p = field.place;
    if (isType<int>(t))
        *static_cast<int *>(p) = value.toInt();
    else if (isType<unsigned int>(t))
        *static_cast<unsigned int *>(p) = value.toUInt();
    else if (isType<unsigned short>(t))
        *static_cast<unsigned short *>(p) = static_cast<unsigned short>(value.toUInt());
    else if (isType<short>(t))
        *static_cast<short *>(p) = static_cast<short>(value.toInt());
    else if (isType<long long>(t))
        *static_cast<long long *>(p) = value.toLongLong();
    else if (isType<bool>(t))
        *static_cast<bool *>(p) = value.toBool();
    else if (isType<float>(t))
        *static_cast<float *>(p) = value.toFloat();
    else if (isType<double>(t))
        *static_cast<double *>(p) = value.toDouble();
    else
        return false;
    return true;
}

bool ReflectModel::setValue(int number, const QVariant &value)
{
    return writeField(fieldAt(number), value);
}

QVariant ReflectModel::value(int number) const
{
    return readField(fieldAt(number));
}

bool ReflectModel::setKeyValue(Key key, const QVariant &value)
{
    return writeField(fieldAtKey(key), value);
}

QVariant ReflectModel::keyValue(Key key) const
{
    return readField(fieldAtKey(key));
}

void ReflectModel::registerFields(bool)
{
}
