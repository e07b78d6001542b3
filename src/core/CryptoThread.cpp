#include "core/CryptoThread.h"

#include <openssl/crypto.h>

void CryptoThread::release()
{
    OPENSSL_thread_stop();
}
