#pragma once

#include <QPixmap>
#include <QQuickImageProvider>

#include <map>
#include <memory>

// Pixmaps held in memory under int keys, served as "image://<id>/<key>". The module it is handed to
// fills and clears it; the engine owns it.
class DictImageProvider : public QQuickImageProvider
{
public:
    DictImageProvider();
    ~DictImageProvider() override;

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Takes the pixmap; a pixmap already stored under the key is replaced and freed.
    void insert(int key, const QPixmap &pixmap);
    void remove(int key);
    bool contains(int key) const;
    // The stored pixmap, still owned by the provider; null when the key holds none.
    QPixmap *pixmap(int key) const;
    void clear();
    int count() const { return static_cast<int>(m_pixmaps.size()); }

private:
    std::map<int, std::unique_ptr<QPixmap>> m_pixmaps;
};
