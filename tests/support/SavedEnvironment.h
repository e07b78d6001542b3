#pragma once

// Environment variables as they were when it was made, put back when it goes: a test's init()
// makes one for the variables its cases change, its cleanup() drops it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtGlobal>

class SavedEnvironment
{
public:
    explicit SavedEnvironment(const QList<QByteArray> &names) : m_names(names)
    {
        for (const QByteArray &name : m_names) {
            if (qEnvironmentVariableIsSet(name.constData()))
                m_saved.insert(name, qgetenv(name.constData()));
        }
    }
    ~SavedEnvironment()
    {
        for (const QByteArray &name : m_names)
            setOrUnset(name, m_saved.value(name), m_saved.contains(name));
    }
    SavedEnvironment(const SavedEnvironment &) = delete;
    SavedEnvironment &operator=(const SavedEnvironment &) = delete;

    // The value a variable had (empty when it was unset).
    QByteArray value(const QByteArray &name) const { return m_saved.value(name); }

    static void setOrUnset(const QByteArray &name, const QByteArray &value, bool set)
    {
        if (set)
            qputenv(name.constData(), value);
        else
            qunsetenv(name.constData());
    }

private:
    const QList<QByteArray> m_names;
    QHash<QByteArray, QByteArray> m_saved; // a missing entry: unset
};
