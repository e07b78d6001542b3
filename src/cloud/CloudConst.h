#pragma once

#include <QLatin1String>

#include <limits>

// The cloud account service's paths, reply codes and the client's time limits.
namespace CloudConst {

inline const QLatin1String LoginPath("api/app/auth/login");
inline const QLatin1String TokenLoginPath("api/app/auth/loginByToken");
inline const QLatin1String LogoutPath("api/app/auth/logout");
inline const QLatin1String InfoPath("api/app/info/query");
inline const QLatin1String RegisterPage("register.html");
inline const QLatin1String FindPasswordPage("findPassword.html");
inline const QLatin1String AccountPage("account.html");

// Reply codes.
constexpr int CodeOk = 0;
constexpr int CodeRetry = -2;          // the field key was stale: ask the time again, once
constexpr int CodeUnknownAccount = -3; // login; for the info query: version known, time not given
constexpr int CodeWrongPassword = -4;
constexpr int CodeDeviceBound = -5;
constexpr int CodePasswordExpired = -6;
constexpr int CodeMaintenance = 500;
// Not sent by the service: a reply without an integer code, or a successful login whose account
// record is missing or unreadable.
constexpr int CodeMalformed = std::numeric_limits<int>::min();

// The field key of the account requests: an HOTP of the shared secret over 30-second steps.
constexpr int HotpDigits = 8;
constexpr int HotpStepSeconds = 30;

// A reply is awaited this long, in slices, so that a cleared running flag ends the wait soon.
constexpr int ReplyBudgetMs = 10000;
constexpr int ReplySliceMs = 100;

// The account session.
constexpr int RefreshMs = 300000;
constexpr int RefreshAfterNoReplyMs = 120000;
constexpr qint64 SessionExpiryMs = 3600000;
constexpr int GraphicLength = 4;
constexpr int NoticeMs = 3000;

} // namespace CloudConst
