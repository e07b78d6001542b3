#pragma once

#include <QString>

// Which fixed drive holds the data root when it is not in the documents folder.
namespace Drives {
// The first fixed drive after the one the system lists first, or empty when there is none.
// Linux lists a single root, so this is always empty there and the data root goes to the
// documents folder.
QString firstFixedDriveAfterSystem();
} // namespace Drives
