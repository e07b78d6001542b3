#include "net/wire/TextStream.h"

#include "core/ByteCodec.h"

#include <cstring>

TextStream::TextStream(const TextStream &other)
    : ByteBuffer(), IDataStream()
{
    *this = other;
}

TextStream &TextStream::operator=(const TextStream &other)
{
    if (this != &other) {
        if (other.length >= 0)
            assign(other.data, other.length);
        else
            resize(other.length);
    }
    return *this;
}

int TextStream::size() const
{
    return 2 + (length > 0 ? length : 0);
}

bool TextStream::write(uint8_t *buffer, int bufferLength) const
{
    if (length < 0 || !buffer || bufferLength < size())
        return false;
    writeUShortBE(buffer, static_cast<quint32>(length));
    if (length > 0)
        std::memcpy(buffer + 2, data, static_cast<size_t>(length));
    return true;
}

bool TextStream::read(const uint8_t *buffer, int bufferLength)
{
    if (!buffer || bufferLength < 2)
        return false;
    const int count = static_cast<int16_t>(readShortBE(buffer));
    if (count < 0 || bufferLength < count + 2)
        return false;
    return assign(buffer + 2, count);
}

bool TextStream::setText(const QString &text)
{
    return setBytes(text.toUtf8());
}

bool TextStream::setBytes(const QByteArray &bytes)
{
    return assign(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
}

QString TextStream::toString() const
{
    if (length <= 0)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(data), length);
}

QByteArray TextStream::bytes() const
{
    if (length <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(data), length);
}
