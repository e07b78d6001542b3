#pragma once

#include <QObject>

// One readable, writable and notifying property backed by the member m_<name>; the setter stores
// the value and always emits <name>Changed, also when the value did not change. Used by the plain
// record and list-item classes, whose properties all have that shape. The member is placed in the
// private section, so the macro leaves the class in its private section.
#define KESTRANEL_PROPERTY(Type, name, setter)                                                      \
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
    Type m_##name{};
