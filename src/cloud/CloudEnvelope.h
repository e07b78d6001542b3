#pragma once

#include <QString>

class QObject;

// The JSON object every cloud reply is: an integer "code" and, for some replies, "data", the
// AES-encrypted (PKCS#7) JSON text of a reply record.
struct CloudEnvelope
{
    bool hasCode = false; // "code" was present and an integer
    int code = 0;
    QString data;

    // A body that is not a JSON object gives an envelope without code.
    static CloudEnvelope parse(const QString &body);
    // Decrypts data with the key and fills the record's properties from the JSON object inside.
    // False when data is empty, does not decrypt or is not a JSON object; the record is then
    // left as it was.
    bool decryptInto(const QString &key, QObject *record) const;
};
