#pragma once

// Registers the view models of the screen tools' pages as creatable QML types (module and type
// named after the class, version 1.0).
void registerScreenToolQmlTypes();
