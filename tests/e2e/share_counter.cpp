// Reads the share tests' frame counter (ShareCounter.h) back from screenshots: one line per file,
// "<file> <counter>", with -1 where no counter can be read.
//   share_counter FILE...
#include "ShareCounter.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QImage shot(QString::fromLocal8Bit(argv[i]));
        std::printf("%s %d\n", argv[i], ShareCounter::readImage(shot));
    }
    return 0;
}
