#pragma once

#include <QQmlPropertyMap>
#include <QString>

// What the teacher's pages read of the class session, whether a class runs (the session's
// `started`), as a test sets it: registered under the session's singleton name in place of the
// session, whose start needs a network card of its own.
struct ClassState
{
    ClassState() { setStarted(false); }
    void setStarted(bool on) { map.insert(QStringLiteral("started"), on); }

    QQmlPropertyMap map;
};
