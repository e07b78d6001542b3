#pragma once

#include <QByteArray>
#include <QQuickImageProvider>

// A picture file decoded with one fixed format whatever its name, served as "image://png/<path>".
class ExtImageProvider : public QQuickImageProvider
{
public:
    explicit ExtImageProvider(const QString &format);

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QByteArray m_format;
};
