#pragma once

#include <QObject>

// The seat's top layer over the console: the activity views, the black-screen cover and the
// remote power countdown bind to the seat services directly; the page model only says which
// build it serves.
class CoopTop_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDesktop READ isDesktop CONSTANT)
public:
    explicit CoopTop_PageVModel(QObject *parent = nullptr) : QObject(parent) {}
    bool isDesktop() const { return true; }
};
