#pragma once

#include "net/wire/ByteBuffer.h"
#include "net/wire/IDataStream.h"

#include <QByteArray>
#include <QString>

// The string of every wire format: a u16 byte count (at most 32767) and that many UTF-8 bytes.
class TextStream : public ByteBuffer, public IDataStream
{
public:
    TextStream() = default;
    explicit TextStream(const QString &text) { setText(text); }
    TextStream(const TextStream &other);
    TextStream &operator=(const TextStream &other);
    TextStream(TextStream &&) noexcept = default;
    TextStream &operator=(TextStream &&) noexcept = default;

    // 2 + the byte count; a text that was too long to hold counts as empty here and fails write.
    int size() const override;
    bool write(uint8_t *buffer, int bufferLength) const override;
    bool read(const uint8_t *buffer, int bufferLength) override;

    // False when the UTF-8 form exceeds 32767 bytes: the stream then holds nothing and its
    // write fails, so an oversized text never goes out truncated.
    bool setText(const QString &text);
    bool setBytes(const QByteArray &bytes);
    QString toString() const;
    QByteArray bytes() const;
    bool isValid() const { return length >= 0; }
};
