#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <typeinfo>

// Publishes some of an object's own member fields by number (and by the field's address) so
// that a list model can read and write them as QVariant without knowing their types.
//
// A field is registered from its member expression, written "this->name"; the stored name is
// the member's name alone. Types read and written here: int, unsigned int, unsigned short,
// short, long long, bool, float, double. A subclass handles types of its own by overriding
// the four accessors.
class ReflectModel
{
public:
    // The key of the by-key registry: the field's own address in the object.
    using Key = quintptr;

    ReflectModel() = default;
    // The registries hold addresses inside this object; a copy would point into the original.
    ReflectModel(const ReflectModel &) = delete;
    ReflectModel &operator=(const ReflectModel &) = delete;
    virtual ~ReflectModel() = default;

    virtual bool setValue(int number, const QVariant &value);
    virtual QVariant value(int number) const;
    virtual bool setKeyValue(Key key, const QVariant &value);
    virtual QVariant keyValue(Key key) const;
    virtual void registerFields(bool withKeys);

    QMap<int, QString> fieldNames() const { return m_names; }

    template<typename T>
    static Key keyOf(const T *member)
    {
        return reinterpret_cast<Key>(member);
    }

protected:
    struct Field
    {
        const std::type_info *type = nullptr;
        void *place = nullptr;
        bool isValid() const { return place != nullptr; }
    };

    template<typename T>
    void registerField(int number, const char *expression, T *place, bool withKeys)
    {
        registerPlace(number, expression, &typeid(T), place, withKeys);
    }

    Field fieldAt(int number) const;
    Field fieldAtKey(Key key) const;

    // The base reading and writing of the types listed above; an invalid variant or false for
    // any other type.
    static QVariant readField(const Field &field);
    static bool writeField(const Field &field, const QVariant &value);

private:
    void registerPlace(int number, const char *expression, const std::type_info *type, void *place,
                       bool withKeys);

    QMap<int, QString> m_names;
    QMap<int, const std::type_info *> m_types;
    QMap<int, void *> m_places;
    QMap<Key, QString> m_keyNames;
    QMap<Key, const std::type_info *> m_keyTypes;
    QMap<Key, void *> m_keyPlaces;
};

// Registers a member under a number: REFLECT_FIELD(0, this->graphicType, withKeys).
#define REFLECT_FIELD(number, member, withKeys) registerField((number), #member, &(member), (withKeys))
