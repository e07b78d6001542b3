#pragma once

#include <QObject>

// The received-files page binds to FileReceiveModule directly; the page model only says which
// build it serves.
class FileRecieve_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDesktop READ isDesktop CONSTANT)
public:
    explicit FileRecieve_PageVModel(QObject *parent = nullptr) : QObject(parent) {}
    bool isDesktop() const { return true; }
};
