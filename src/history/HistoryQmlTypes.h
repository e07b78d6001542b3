#pragma once

// Registers every history record type and the records pages' view models as a creatable QML type, each as its own module
// (URI = class name, version 1.0).
void registerHistoryQmlTypes();
