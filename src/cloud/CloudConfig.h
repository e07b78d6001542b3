#pragma once

#include "cloud/CloudConst.h"

#include <QString>

// Where the cloud service is and the two secrets the requests are made with. The program takes
// them from the settings; a test points them at its own server.
struct CloudConfig
{
    QString baseUrl;  // ends in "/"; the request paths are appended
    QString codeKey;  // the shared secret: the info query's field key, the HOTP key otherwise
    QString signKey;  // the HMAC-SHA256 key of the request signature
    int replyBudgetMs = CloudConst::ReplyBudgetMs;

    static CloudConfig fromSettings();
};
