#include "platform/Drives.h"

namespace Drives {

QString firstFixedDriveAfterSystem()
{
    return QString();
}

} // namespace Drives
