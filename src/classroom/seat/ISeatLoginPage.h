#pragma once

// The seat home page's view model, told when the announcement it shows may have changed.
class ISeatLoginPage
{
public:
    virtual ~ISeatLoginPage() = default;
    virtual void onAnnouncementReady() = 0;
};
