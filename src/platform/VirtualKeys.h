#pragma once

#include <QtGlobal>

// The key codes a remote keyboard travels in: the desktop platform's virtual-key codes.
namespace VirtualKeys {
constexpr int Comma = 0xBC;
// Older senders put the comma key on this code; a seat takes it as the comma too.
constexpr int CommaLegacy = 0xE2;
} // namespace VirtualKeys

// The virtual-key code of a Qt key code (Qt::Key), 0 when the key has none. Lower-case letter
// codes and keys outside the remote keyboard's table give 0, so no remote key is sent for them.
int qtKeyToVirtualKey(int qtKey);
