#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/CommandFactory.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <typeinfo>

// Walks every command code (0 to 255) through a table of command routes. Each routed code must
// take the class CommandFactory makes for it. Given the codes an end reads off the wire
// (`readsOffWire`), each of them must also be routed, unless the end handles it before its table
// (`handledBefore`). One line per fault; none when the table is sound.
template<typename Table>
QStringList routeFaults(const Table &table, bool (*readsOffWire)(quint32) = nullptr,
                        const std::set<quint32> &handledBefore = {})
{
    QStringList faults;
    for (quint32 code = 0; code <= 255; ++code) {
        const std::unique_ptr<BasicCommand> made(CommandFactory::createForCode(code));
        if (table.routes(code)) {
            if (!made)
                faults << QStringLiteral("%1: routed, but the factory has no class for it").arg(code);
            else if (!table.accepts(code, *made)) {
                const BasicCommand &instance = *made;
                faults << QStringLiteral("%1: the route takes %2, the factory makes %3")
                              .arg(code)
                              .arg(QString::fromLatin1(table.typeOf(code)->name()))
                              .arg(QString::fromLatin1(typeid(instance).name()));
            }
        } else if (readsOffWire && readsOffWire(code) && !handledBefore.count(code)) {
            faults << QStringLiteral("%1: read off the wire, but not routed").arg(code);
        }
    }
    return faults;
}
