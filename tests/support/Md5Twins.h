#pragma once

// Two contents with the same MD5 and different SHA-256: the content a check was announced for
// and a "twin" that only the SHA-256 half of a content check tells apart.
//
// The two 128-byte blocks below are a published MD5 collision. MD5 reads its input in 64-byte
// blocks from a state that depends only on the blocks before, so the blocks followed by the
// same bytes still collide.

#include <QByteArray>

namespace Md5Twins {

inline QByteArray firstBlock()
{
    return QByteArray::fromHex("d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f89"
                               "55ad340609f4b30283e488832571415a085125e8f7cdc99fd91dbdf280373c5b"
                               "d8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d248cda0"
                               "e99f33420f577ee8ce54b67080a80d1ec69821bcb6a8839396f9652b6ff72a70");
}

inline QByteArray secondBlock()
{
    return QByteArray::fromHex("d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f89"
                               "55ad340609f4b30283e4888325f1415a085125e8f7cdc99fd91dbd7280373c5b"
                               "d8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d248cda0"
                               "e99f33420f577ee8ce54b67080280d1ec69821bcb6a8839396f965ab6ff72a70");
}

// `content` with its first 128 bytes made the first block: the content to announce.
inline QByteArray original(QByteArray content)
{
    content.replace(0, 128, firstBlock());
    return content;
}

// The same content with the second block in front: same MD5, other SHA-256.
inline QByteArray twin(QByteArray content)
{
    content.replace(0, 128, secondBlock());
    return content;
}

} // namespace Md5Twins
