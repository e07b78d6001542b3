#pragma once

class MemberPart;
class MenuArgPart;
class NetHostPart;
class QObject;
class SeatDispatchService;
class SeatHostWorker;

// The process-wide central services a page model works with. They are built by the start-up
// before any page and outlive every page, so a page model borrows them.
struct CentralParts
{
    SeatDispatchService *session = nullptr;
    MemberPart *roster = nullptr;
    NetHostPart *netHost = nullptr;
    MenuArgPart *menuArg = nullptr;

    // The session's link worker (null without a session service).
    SeatHostWorker *seatHost() const;
    bool complete() const { return session && roster && netHost && menuArg; }
    bool sessionRunning() const;

    // The singletons of the QML engine that created the page model; none outside QML.
    static CentralParts fromEngine(const QObject *pageModel);
};
