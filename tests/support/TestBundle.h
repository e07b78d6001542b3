#pragma once

// The tests of one folder are linked into one executable, a bundle, that runs the test named by
// its first argument. Each test file keeps its own main (QTEST_MAIN or its own): the build renames
// it, and the entry below registers the renamed function under the file's name.

using KestranelTestMain = int (*)(int, char **);

struct KestranelTestEntry
{
    KestranelTestEntry(const char *file, KestranelTestMain run);

    // The entry of the test named name (its file name without the extension), or none.
    static KestranelTestMain find(const char *name);
    static void list(const char *bundle);
};

// Replaces the name `main` in a test file: the declaration that follows the file's `int` becomes
// a harmless declaration, then the renamed function is declared, registered and defined.
#define KESTRANEL_TEST_ENTRY_AT(n)                                                                 \
    kestranel_test_unused_##n();                                                                   \
    static int kestranel_test_main_##n(int, char **);                                               \
    static const KestranelTestEntry kestranel_test_entry_##n(__FILE__, kestranel_test_main_##n);    \
    int kestranel_test_main_##n
#define KESTRANEL_TEST_ENTRY(n) KESTRANEL_TEST_ENTRY_AT(n)
