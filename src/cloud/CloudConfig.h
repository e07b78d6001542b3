#pragma once

#include "cloud/CloudConst.h"

#include <QString>

#include <functional>

// Where the cloud service is and the two secrets the requests are made with. The program takes
// them from the settings; a test points them at its own server.
struct CloudConfig
{
    QString baseUrl;  // ends in "/"; the request paths are appended
    QString codeKey;  // the shared secret: the info query's field key, the HOTP key otherwise
    QString signKey;  // the HMAC-SHA256 key of the request signature
    // How long a request waits for its reply, and the clock that wait runs on (ms, monotonic;
    // empty: the steady clock). A test sets the wait long and steps the clock to end it.
    int replyBudgetMs = CloudConst::ReplyBudgetMs;
    std::function<qint64()> replyClock;

    static CloudConfig fromSettings();
};
