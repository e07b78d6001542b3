#pragma once

#include "core/PropertyMacro.h"

#include <QObject>

// The canvas size, its scale and the menu state of the whiteboard page; all writable from the user
// interface, each setter emitting every time.
class CanvasMenu_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, showPlayBar, setShowPlayBar)
    KESTRANEL_PROPERTY(bool, snipping, setSnipping)
    KESTRANEL_PROPERTY(int, inkWidth, setInkWidth)
    KESTRANEL_PROPERTY(int, inkHeight, setInkHeight)
    KESTRANEL_PROPERTY(double, scale, setScale)
public:
    explicit CanvasMenu_VModel(QObject *parent = nullptr) : QObject(parent) { m_scale = 1.0; }
};
