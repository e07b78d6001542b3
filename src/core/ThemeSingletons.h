#pragma once

// Registers what every page may use: the two theme files of the QML tree as the singletons
// ColorTheme and ButtonExTheme, and the singleton UserFolders (where file dialogs open).
namespace ThemeSingletons {
void registerTypes();
} // namespace ThemeSingletons
