#pragma once

#include <QByteArray>
#include <QString>

// Keys and addresses that a deployment may set in the sections Keys and Maker of "config.ini".
// Each falls back to a fixed default; the defaults never change, since values stored under them
// (encrypted settings, ink records, link tags) must stay readable. None is ever logged.
namespace AppSettings {
QString settingsKey();     // 16 characters: encrypted settings values
QString inkKey();          // 6 characters: stored ink records
QString cloudCodeKey();    // 6 characters: the cloud request code
QString cloudSignKey();    // the cloud request signature
QByteArray linkKey();      // 75 bytes: link verification tags
QString webSite();
QString webDomain();
QString downloadPageUrl();
QString cloudBaseUrl();
} // namespace AppSettings
