#include "classroom/seat/ReceivedFileName.h"

#include <QDir>
#include <QFileInfo>

namespace ReceivedFileName {

namespace {

bool isRefused(QChar c)
{
    if (c.category() == QChar::Other_Control || c.unicode() < 0x20 || c.unicode() == 0x7f)
        return true;
    switch (c.unicode()) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return false;
    }
}

// Drops whole characters from the end of the base name until the name fits; a surrogate pair
// goes as one.
QString shortened(const QString &leaf)
{
    if (leaf.toUtf8().size() <= MaxLeafBytes)
        return leaf;
    QString base;
    QString ext;
    split(leaf, &base, &ext);
    if (ext.toUtf8().size() > MaxLeafBytes / 4) {
        base = leaf;
        ext.clear();
    }
    while (!base.isEmpty() && (base + ext).toUtf8().size() > MaxLeafBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.at(base.size() - 1).isHighSurrogate())
            base.chop(1);
    }
    return base.isEmpty() ? QString() : base + ext;
}

} // namespace

QString safeLeaf(const QString &received, const QString &fallback)
{
    const int slash = std::max(received.lastIndexOf(QLatin1Char('/')), received.lastIndexOf(QLatin1Char('\\')));
    const QString tail = received.mid(slash + 1);
    QString leaf;
    leaf.reserve(tail.size());
    for (const QChar c : tail) {
        if (!isRefused(c))
            leaf.append(c);
    }
    leaf = shortened(leaf);
    if (leaf.isEmpty() || leaf == QLatin1String(".") || leaf == QLatin1String(".."))
        return fallback;
    return leaf;
}

bool isSafeLeaf(const QString &name)
{
    return !name.isEmpty() && safeLeaf(name, QString()) == name;
}

void split(const QString &leaf, QString *baseName, QString *ext)
{
    const int dot = leaf.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        *baseName = leaf;
        ext->clear();
        return;
    }
    *baseName = leaf.left(dot);
    const QString suffix = leaf.mid(dot + 1);
    *ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

QString copyMark(int n)
{
    return QStringLiteral("_Copy%1_").arg(n);
}

QString joinInside(const QString &folder, const QString &leaf)
{
    if (folder.isEmpty() || !isSafeLeaf(leaf))
        return QString();
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + leaf);
    if (QFileInfo(path).absolutePath() != root)
        return QString();
    return path;
}

} // namespace ReceivedFileName
