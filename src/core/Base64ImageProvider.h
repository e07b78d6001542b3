#pragma once

#include <QQuickImageProvider>

// A picture carried in the address itself as standard base64, served as "image://base64Image/<data>".
class Base64ImageProvider : public QQuickImageProvider
{
public:
    Base64ImageProvider();

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;
};
