#pragma once

#include <QObject>

// One readable, writable and notifying property backed by the member m_<name>, which starts at
// `init`; the setter stores the value and always emits <name>Changed, also when the value did not
// change. Used by the stored records and the plain list-item classes, whose properties all have
// that shape: the properties keep the order in which the class lists them, which for a record is
// the order of its columns. The member is placed in the private section, so the macro leaves the
// class in its private section.
#define KESTRANEL_PROPERTY_INIT(Type, name, setter, init)                                           \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                               \
public:                                                                                             \
    Type name() const { return m_##name; }                                                          \
    void setter(const Type &value)                                                                  \
    {                                                                                               \
        m_##name = value;                                                                           \
        emit name##Changed();                                                                       \
    }                                                                                               \
    Q_SIGNAL void name##Changed();                                                                  \
                                                                                                    \
private:                                                                                            \
    Type m_##name{init};

// The same property starting at the type's default value (0, false, an empty string).
#define KESTRANEL_PROPERTY(Type, name, setter) KESTRANEL_PROPERTY_INIT(Type, name, setter, )
