#pragma once

// Registers the two theme files of the QML tree as the singletons ColorTheme and ButtonExTheme.
namespace ThemeSingletons {
void registerTypes();
} // namespace ThemeSingletons
