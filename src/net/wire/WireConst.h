#pragma once

#include <QtGlobal>

// Codes, sizes and limits of the seat control link and the two-byte-header links.
// Both ends compile against this one header, so a code or a limit changes in one place.
namespace WireConst {

// Control-link command codes (the `type` of `HeadData`).
enum CommandCode : quint32 {
    KeepAlive = 0,
    Login = 1,
    LoginResult = 2,
    LoggedOut = 3,
    LoginConfirm = 4,
    AnnouncementKey = 13,
    BlackScreen = 14,
    AllowExit = 15,
    FilePort = 16,
    MulticastGroup = 19,
    SyncVideoState = 20,
    MonitorState = 21,
    AllowUpload = 22,
    HandsUp = 31,
    HandsDown = 32,
    NameEditRequest = 33,
    NameEditAccepted = 34,
    NameEditCancel = 35,
    ScreenReport = 41,
    PowerReport = 42,
    DistributeStage = 51,
    DistributeAttribute = 52,
    DistributeAsk = 53,
    DistributeReport = 54,
    DistributeNeed = 55,
    DistributePeer = 56,
    DistributeProgress = 57,
    VorelindFinish = 70,
    DistributeFiles = 71,
    ScreenShare = 72,
    ResponderOpen = 81,
    ResponderQuestion = 82,
    ResponderActivate = 83,
    ResponderAnswer = 84,
    ResponderReply = 85,
    ResponderGrade = 86,
    VoteOpen = 91,
    VoteContent = 92,
    VoteBegin = 93,
    VoteAnswer = 94,
    VoteReply = 95,
    VoteCollect = 96,
    VoteEnd = 97,
    VoteRight = 98,
    RtpReport = 101,
    RtpReportKeyFrame = 102,
    RtpPeer = 103,
    KeyFrameRequest = 104,
    TrueOrFalseOpen = 111,
    TrueOrFalseQuestion = 112,
    TrueOrFalseBegin = 113,
    TrueOrFalseAnswer = 114,
    TrueOrFalseReply = 115,
    TrueOrFalseCollect = 116,
    TrueOrFalseEnd = 117,
    TrueOrFalseRight = 118,
    MonitorRequest = 121,
    MonitorResponse = 122,
    MonitorMouseMove = 123,
    MonitorMouseClick = 124,
    MonitorKeyboard = 125,
    PowerShutdown = 141,
    PowerRestart = 142,
    PowerCancel = 143,
    VideoLive = 161,
    VideoLiveSession = 162,
    CameraQuery = 171,
    CameraState = 172,
    CameraPending = 173,
    CameraReportGrant = 174,
    CameraReport = 175,
    CameraRequest = 176,
    CameraResponse = 177,
    CameraFocus = 178,
    CameraFocusEnd = 179,
    CoopName = 181,
    SignInStart = 191,
    SignIn = 192,
    SignInReply = 193,
    SignInStop = 194,
};

// The highest code the central looks at; anything above is ignored unread. Which codes each end
// reads follows from its tables of routes (SeatHostWorker::takesFromSeat,
// SeatLinkWorker::takesFromCentral).
constexpr quint32 MaxCommandCode = 192;

// Activity kinds (the value of code 70 and the central's running kind).
enum VorelindKind : int {
    KindNone = 0,
    KindResponder = 1,
    KindVote = 2,
    KindTrueOrFalse = 3,
    KindFileDistribute = 5,
    KindScreenShare = 6,
    KindDesktopMonitor = 7,
    KindVideoLive = 8,
    KindCameraMonitor = 9,
};

// Refusal codes of a login (the negative `result` of code 2).
enum LoginRefusal : int {
    RefusedSeatLinked = -1,
    RefusedPassword = -2,
    RefusedAddress = -3,
    RefusedMac = -4,
    RefusedVersion = -5,
    RefusedNoSuchSeat = -6,
    RefusedInboundFull = -7,
    RefusedNoFreeSeat = -8,
};

constexpr quint8 SystemTypeThisBuild = 1;

// Record and buffer sizes.
constexpr int HeadDataSize = 8;
constexpr int TypeHeadDataSize = 2;
constexpr int MaxByteBuffer = 32767;
constexpr int MaxTextBytes = 32767;
constexpr int TypeHeadMaxType = 31;
constexpr int TypeHeadMaxLength = 2047;
constexpr int SeatFileKeySize = 48;
constexpr int Md5Size = 16;
constexpr int Sha256Size = 32;

// Framers: the length prefix of the control link, the two-byte header of the other links.
constexpr int ControlFrameLimit = 60000;   // payloads of ControlFrameLimit - 2 or more are refused
constexpr int TypeHeadFrameLimit = 4096;
constexpr int ParseCarryInitial = 2048;

// Control-link timing, in milliseconds.
constexpr int KeepAliveAfterMs = 12000;
constexpr int LinkSilentMs = 25000;
constexpr int ConnectTimeoutMs = 3000;
constexpr int LoginAnswerTimeoutMs = 10000;
constexpr int WorkerSliceMs = 100;
constexpr int SeatRetryMs = 5000;        // a seat's next connection attempt after a drop
constexpr int SeatPortPollMs = 100;      // a seat asks for the central's port this often
constexpr int AdmitWithinMs = 10000;     // a connection not admitted by then is closed
constexpr int FlushTokens = 5;            // backlog replays running at once after logins
constexpr int UnadmittedPerAddress = 3;   // connections from one address waiting for admission
constexpr int UnadmittedThreads = 8;      // threads at once for connections that began with no login
constexpr int GarbageFrameLimit = 32;     // unreadable frames that end a link sending mostly those

// Ring capacities (a ring of n holds n - 1 items).
constexpr int AgentQueueCapacity = 500;
constexpr int OutboxCommandCapacity = 10;
constexpr int OutboxReportCapacity = 10;
constexpr int FrameRingCapacity = 5;
constexpr int DirectRingCapacity = 100;
constexpr int VorelindRingCapacity = 100;
constexpr int StateRingCapacity = 20;
constexpr int CoopNameRingCapacity = 1000;
constexpr int SignInRingCapacity = 100;
constexpr int InboundRingCapacity = 200;
constexpr int ExchangeRingCapacity = 200;
constexpr int PairRingCapacity = 200;

// Per-seat boxes of the central.
constexpr int CameraReportLimit = 5;        // seats reporting their cameras at the same time
constexpr int DirectPostWaitMs = LinkSilentMs; // a must-reach post gives up after this long
constexpr int MaxReportPieces = 1000;       // pieces one code 54 may cover

// UDP transport and discovery.
constexpr quint8 DatagramAnnouncement = 10;
constexpr quint8 DatagramFilePiece = 11;
constexpr quint8 DatagramRtp = 0x90;          // RTP version 2 with the header-extension bit
constexpr int RtpFixedHeaderSize = 12;
constexpr int RtpPayloadVideo = 96;
constexpr int RtpPayloadParity = 97;
constexpr int RtpPayloadAudio = 98;
constexpr int FilePieceHeaderSize = 9;        // kind, u32 file identity, u32 piece number
constexpr int FilePieceDataSize = 1280;
constexpr int MaxDatagram = 65507;

constexpr const char *DiscoveryGroup = "236.18.17.16";
constexpr quint16 DiscoveryPort = 26789;
constexpr int CastIntervalMs = 3000;
constexpr int DiscoveryPollMs = 100;
constexpr int RejoinSilenceMs = 60000;
constexpr int UdpSliceMs = 100;
constexpr int MediaPayloadSize = 1022;

constexpr int AnnouncementQueueCapacity = 200;
// File pieces between the receiver and the recorder: about 170 ms of a full gigabit link, so that
// a recorder held up by its disk for a moment drops nothing.
constexpr int PieceQueueCapacity = 16384;
constexpr int VideoQueueCapacity = 500;
constexpr int AudioQueueCapacity = 500;
constexpr int GroupRequestCapacity = 100;

// The announcement datagram: kind, identity, seat info, notice (14 + host-name bytes).
constexpr int DnsIdentitySize = 48;
constexpr int DnsSeatInfoSize = 78;
constexpr int DnsNoticeFixedSize = 14;
constexpr int DnsIdentityOffset = 1;
constexpr int DnsSeatInfoOffset = 49;
constexpr int DnsNoticeOffset = 127;
constexpr int DnsAnnouncementFixedSize = 1 + DnsIdentitySize + DnsSeatInfoSize + DnsNoticeFixedSize; // 141
constexpr int CasterIdSize = 16;
constexpr int VerifyTagSize = 32;
constexpr int SeatBitmapSize = 13;
constexpr int SeatBitmapBits = SeatBitmapSize * 8;
constexpr int MaxSeatGrid = 10;               // rows and columns of a seat map
constexpr int MaxClassSeats = MaxSeatGrid * MaxSeatGrid;
constexpr int LinkKeySize = 75;

} // namespace WireConst
