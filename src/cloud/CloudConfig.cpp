#include "cloud/CloudConfig.h"

#include "core/AppSettings.h"

CloudConfig CloudConfig::fromSettings()
{
    CloudConfig config;
    config.baseUrl = AppSettings::cloudBaseUrl();
    if (!config.baseUrl.endsWith(QLatin1Char('/')))
        config.baseUrl += QLatin1Char('/');
    config.codeKey = AppSettings::cloudCodeKey();
    config.signKey = AppSettings::cloudSignKey();
    return config;
}
