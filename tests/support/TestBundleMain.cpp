#include "TestBundle.h"

#include "platform/ProcessExit.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, KestranelTestMain> &entries()
{
    static std::map<std::string, KestranelTestMain> all;
    return all;
}

std::string testName(const char *file)
{
    std::string name(file);
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// A test that starts itself again as a child process (applicationFilePath() with its own
// arguments) reaches the same test through this variable.
constexpr const char *RunningTest = "KESTRANEL_BUNDLED_TEST";

} // namespace

KestranelTestEntry::KestranelTestEntry(const char *file, KestranelTestMain run)
{
    entries()[testName(file)] = run;
}

KestranelTestMain KestranelTestEntry::find(const char *name)
{
    const auto it = entries().find(name);
    return it == entries().end() ? nullptr : it->second;
}

void KestranelTestEntry::list(const char *bundle)
{
    std::fprintf(stderr, "usage: %s <test> [test arguments]\ntests:\n", bundle);
    for (const auto &entry : entries())
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
}

int main(int argc, char *argv[])
{
    if (argc >= 2) {
        if (KestranelTestMain run = KestranelTestEntry::find(argv[1])) {
            ::setenv(RunningTest, argv[1], 1);
            // The test sees its own name, as its own executable did: its settings, data folders
            // and test output keep their places.
            QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
            argv[1] = argv[0];
            // A test ends as the program does: its application object is gone when run returns.
            ProcessExit::leave(run(argc - 1, argv + 1));
        }
    }
    if (const char *running = std::getenv(RunningTest)) {
        if (KestranelTestMain run = KestranelTestEntry::find(running)) {
            QCoreApplication::setApplicationName(QString::fromLocal8Bit(running));
            ProcessExit::leave(run(argc, argv));
        }
    }
    KestranelTestEntry::list(argc > 0 ? argv[0] : "bundle");
    return 2;
}
