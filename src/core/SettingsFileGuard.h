#pragma once

#include <QString>

// The settings file is written by Qt under a lock file beside it ("config.ini.lock", holding the
// writer's process id, program and host names) through a temporary file that is renamed over it
// ("config.ini.XXXXXX"). A writer killed between creating the lock and writing its name into it
// leaves an empty lock, which Qt waits for until it is 30 s old, holding up every later save and
// the start with it; a writer killed before its rename leaves its temporary file behind.
namespace SettingsFileGuard {
// Removes the lock of `settingsFile` when its owner is gone: nobody holds the lock file open with
// a lock (a live writer always does), and it is empty, unreadable, or names a process of this
// host that no longer runs. A lock held or naming a live process stays. True when it was removed.
bool releaseOrphanedLock(const QString &settingsFile);
// Removes the temporary files a killed writer left beside `settingsFile`. Only while holding the
// settings lock, so that a writer at work keeps its file. Returns how many were removed.
int removeStrayTemporaries(const QString &settingsFile);
// Both, as the start does before anything reads or writes the settings.
void tidy(const QString &settingsFile);
} // namespace SettingsFileGuard
