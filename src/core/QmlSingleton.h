#pragma once

#include <QQmlEngine>

// Registers a service built by main as a QML singleton, module URI and type name both `name`,
// version 1.0. The provider hands out the instance without giving it to the engine: main deletes the
// services itself, before the engine. Returns the type id for QQmlEngine::singletonInstance.
template<typename T>
int registerQmlSingleton(const char *name, T *instance)
{
    return qmlRegisterSingletonType<T>(name, 1, 0, name, [instance](QQmlEngine *, QJSEngine *) -> QObject * {
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    });
}

// The singleton registered under `name` (module and type) in the engine that created `owner`; null
// when the owner was not created by QML or nothing is registered under that name.
template<typename T>
T *qmlSingletonOf(QObject *owner, const char *name)
{
    QQmlEngine *engine = owner ? qmlEngine(owner) : nullptr;
    if (!engine)
        return nullptr;
    const int id = qmlTypeId(name, 1, 0, name);
    return id < 0 ? nullptr : engine->singletonInstance<T *>(id);
}
